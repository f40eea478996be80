#pragma once
// 3x3 sharpening of XRGB8888 frames into a pixmap of the filter's own, which replaces the frame pointer. The
// parameter is the strength (0 .. 64, 0 off). Frames narrower or lower than 3 pixels pass unchanged.
#include "VDVideoFilter.h"

class VDSharpenFilter : public VDVideoFilter
{
public:
    VDSharpenFilter() = default;
    ~VDSharpenFilter() override;

    bool Configure(const ZrPixmapLayout& aLayout) override;
    bool GetParamRange(void* aMin, void* aMax, void* aDefault) override;
    bool SetParams(const void* aParams) override;
    const void* GetParams() override { return &m_strength; }
    void Process(ZrPixmap** aFrame, bool aDiscontinuity) override;

private:
    void BorderPixel(const ZrPixmap& aIn, int32_t aX, int32_t aY);

    int32_t m_strength = 0;
    int32_t m_neighbourWeight = 0;
    int32_t m_centreWeight = 256;
    int32_t m_borderBias = 0;
    ZrPixmap* m_pOutput = nullptr;
};
