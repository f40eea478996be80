#pragma once
// Brightness and contrast. XRGB8888 frames go through the processor-chosen row routine (x * contrast / 16 +
// brightness); RGB888, Y8 and the planar YUV formats through 256-entry tables (full range, video-range luma,
// chroma). Disabled at the neutral record {0, 16}; a filter never configured does not process.
#include "VDVideoFilter.h"

struct VDBrightContParams
{
    int32_t brightness;
    int32_t contrast;
};

class VDBrightContFilter : public VDVideoFilter
{
public:
    VDBrightContFilter();

    bool Configure(const ZrPixmapLayout& aLayout) override;
    bool GetParamRange(void* aMin, void* aMax, void* aDefault) override;
    bool SetParams(const void* aParams) override;
    const void* GetParams() override { return &m_params; }
    void Process(ZrPixmap** aFrame, bool aDiscontinuity) override;

    // The tables, for tests.
    const uint8_t* TableL() const { return m_tableL; }
    const uint8_t* TableY() const { return m_tableY; }
    const uint8_t* TableC() const { return m_tableC; }

private:
    using Routine = void (VDBrightContFilter::*)(const ZrPixmap& aFrame);
    void BuildTables();
    void ProcessRgb24(const ZrPixmap& aFrame);
    void ProcessXrgb(const ZrPixmap& aFrame);
    void ProcessLuma(const ZrPixmap& aFrame);
    void ProcessPlanar(const ZrPixmap& aFrame);

    VDBrightContParams m_params{0, 16};
    bool m_bEnabled = false;
    Routine m_routine = nullptr;
    int m_chromaShiftX = 0;
    int m_chromaShiftY = 0;
    uint8_t m_tableL[256];
    uint8_t m_tableY[256];
    uint8_t m_tableC[256];
};

// The XRGB routine on a frame in place; a frame without data or with a width, height or pitch not above 0 is
// refused with a log line and left as it is.
void BrightCont_Process_32(const ZrPixmap* aFrame, int32_t aBrightness, int32_t aContrast);
