#pragma once
// Temporal noise reduction over the media runtime's state; the parameter is the threshold (0 .. 64, 0 off).
// A frame flagged as a discontinuity passes unfiltered, and so does the next one, which restarts the history.
#include "VDVideoFilter.h"
#include "ZrPxNoiseReduction.h"

class VDNoiseFilter : public VDVideoFilter
{
public:
    VDNoiseFilter() = default;
    ~VDNoiseFilter() override;

    bool Configure(const ZrPixmapLayout& aLayout) override;
    bool GetParamRange(void* aMin, void* aMax, void* aDefault) override;
    bool SetParams(const void* aParams) override;
    const void* GetParams() override { return &m_threshold; }
    void Process(ZrPixmap** aFrame, bool aDiscontinuity) override;

private:
    int32_t m_threshold = 0;
    ZrPxNoiseReduction* m_pState = nullptr;
    bool m_bResetPending = false;
};
