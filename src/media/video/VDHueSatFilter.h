#pragma once
// Hue, saturation and lightness of XRGB8888 frames, on a colour wheel of 1530 steps (six sectors of 255) with
// integer tables. All zero is neutral (the filter is then disabled and frames pass untouched).
#include "VDVideoFilter.h"

struct VDHueSatParams
{
    int32_t hue; // degrees, -180 .. 180
    int32_t saturation; // -100 .. 100
    int32_t lightness; // -100 .. 100
};

class VDHueSatFilter : public VDVideoFilter
{
public:
    VDHueSatFilter();

    // Builds the tables; answers false whatever the layout (frames are XRGB8888).
    bool Configure(const ZrPixmapLayout& aLayout) override;
    bool GetParamRange(void* aMin, void* aMax, void* aDefault) override;
    bool SetParams(const void* aParams) override;
    const void* GetParams() override { return &m_params; }
    void Process(ZrPixmap** aFrame, bool aDiscontinuity) override;

private:
    void BuildLightnessTables();

    bool m_bEnabled = false;
    VDHueSatParams m_params{0, 0, 0};
    uint32_t m_h16 = 0;
    int32_t m_s16 = 65536;
    int32_t m_l16 = 0;
    uint32_t m_reciprocal[256];
    int32_t m_lightA[512];
    int32_t m_lightB[512];
    int32_t m_sat[256];
    int32_t m_lightScale = 256;
    bool m_darken = true;
};
