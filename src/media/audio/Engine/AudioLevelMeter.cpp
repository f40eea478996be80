#include "AudioLevelMeter.h"

namespace {

const int kLevels[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                         7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

} // namespace

void AudioLevelMeter::Feed(const int16_t* aSamples, int aCount)
{
    for (int i = 0; i < aCount; ++i) {
        const int32_t magnitude = aSamples[i] < 0 ? -int32_t{aSamples[i]} : aSamples[i];
        if (magnitude > m_peak)
            m_peak = magnitude;
    }
    if (m_count < 10) {
        ++m_count;
        return;
    }
    int index = m_peak / 1000;
    if (index == 0 && m_peak > 250)
        index = 1;
    m_level.store(kLevels[index > 32 ? 32 : index]);
    m_peak /= 2;
    m_count = 0;
}

void AudioLevelMeter::Reset()
{
    m_peak = 0;
    m_count = 0;
    m_level.store(0);
}
