#include "VDNoiseFilter.h"

#include <cstring>

VDNoiseFilter::~VDNoiseFilter()
{
    ZrPixmap_DestroyNoiseReduction(m_pState);
}

bool VDNoiseFilter::Configure(const ZrPixmapLayout& aLayout)
{
    ZrPixmap geometry = VDLayoutPixmap(aLayout);
    if (m_pState != nullptr && ZrPixmap_ResetNoiseReduction(m_pState, &geometry) != 0)
        return true;
    ZrPixmap_DestroyNoiseReduction(m_pState);
    m_pState = ZrPixmap_CreateNoiseReduction(&geometry);
    if (m_pState != nullptr)
        ZrPixmap_SetThresholdToNR(m_pState, m_threshold);
    return m_pState != nullptr;
}

bool VDNoiseFilter::GetParamRange(void* aMin, void* aMax, void* aDefault)
{
    *static_cast<int32_t*>(aMin) = 0;
    *static_cast<int32_t*>(aMax) = 64;
    *static_cast<int32_t*>(aDefault) = 0;
    return true;
}

bool VDNoiseFilter::SetParams(const void* aParams)
{
    int32_t threshold = *static_cast<const int32_t*>(aParams);
    if (threshold < 0 || threshold > 64)
        return false;
    m_threshold = threshold;
    if (m_pState != nullptr)
        ZrPixmap_SetThresholdToNR(m_pState, threshold);
    return true;
}

void VDNoiseFilter::Process(ZrPixmap** aFrame, bool aDiscontinuity)
{
    if (m_pState == nullptr || m_threshold == 0 || aDiscontinuity) {
        if (aDiscontinuity)
            m_bResetPending = true;
        return;
    }
    if (m_bResetPending)
        std::memset(m_pState->history, 0, static_cast<size_t>(m_pState->historyWords) * 4);
    else
        m_pState->filter(m_pState, *aFrame);
    m_bResetPending = false;
}
