#pragma once
// The 0..9 signal level shown to the user: the peak of the blocks since the last renewal, renewed every eleventh
// block, the peak halved each time so that the level falls back slowly.
#include <atomic>
#include <cstdint>

class AudioLevelMeter
{
public:
    void Feed(const int16_t* aSamples, int aCount);
    void Reset();
    // Only the level: the peak and the count go on.
    void ResetLevel() { m_level.store(0); }
    int Level() const { return m_level.load(); }

private:
    int32_t m_peak = 0;
    int m_count = 0;
    std::atomic<int> m_level{0};
};
