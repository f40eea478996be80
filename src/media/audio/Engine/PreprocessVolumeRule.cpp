/*
 * Limits processed speech at 28000 and nudges the microphone volume by a smoothed gain that
 * carries over from one adjustment to the next. A frame over the limit is scaled down and lowers
 * the volume at once; other frames go to Step, which follows the peaks of the unprocessed input.
 * During the first 1000 frames, or with a null volume, the limiter still works but the volume is
 * left as it is.
 */
#include "PreprocessVolumeRule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLimit = 28000;
constexpr int kTarget = 15000;
constexpr int kSettleFrames = 1000;
constexpr int kDownStepGap = 20;
constexpr int kEventsPerReview = 20;
constexpr int kLowPeaksToRaise = 15;
constexpr float kLimiterStep = 0.1983642578125f;

void Move(float aGain, int aLow, int* aVolume)
{
    *aVolume = std::clamp(*aVolume + static_cast<int>(std::lround(20.0f * aGain)), aLow, 95);
}

} // namespace

int PreprocessPeak(const int16_t* aSamples, int aCount)
{
    int peak = 0;
    for (int i = 0; i < aCount; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(aSamples[i])));
    return peak;
}

void PreprocessVolumeRule::Apply(int16_t* aProcessed, int aCount, int aInputPeak, int aFrame, int* aVolume)
{
    int processedPeak = PreprocessPeak(aProcessed, aCount);
    bool steer = aVolume && aFrame > kSettleFrames;
    if (processedPeak > kLimit) {
        float scale = static_cast<float>(kLimit) / static_cast<float>(processedPeak);
        for (int i = 0; i < aCount; ++i)
            aProcessed[i] = static_cast<int16_t>(std::lround(aProcessed[i] * scale));
        if (steer) {
            m_gain = 0.5f * m_gain - kLimiterStep;
            Move(m_gain, 10, aVolume);
        }
    } else if (steer) {
        Step(aInputPeak, aFrame, aVolume);
    }
    m_previousPeak = aInputPeak;
}

void PreprocessVolumeRule::Step(int aPeak, int aFrame, int* aVolume)
{
    if (!m_armed) {
        if (aPeak >= m_previousPeak)
            m_armed = 1;
        return;
    }
    if (aPeak >= m_previousPeak)
        return;
    // The rise ended on the previous frame: that frame's peak is the event's.
    int peak = m_previousPeak;
    if (peak > kLimit && aFrame - m_lastDownFrame > kDownStepGap) {
        // An input peak of 30000 with no earlier gain gives 0.5 * (-15000 / 32768), about -0.229,
        // which Move rounds to -5 points: 50 percent becomes 45.
        m_gain = 0.5f * (m_gain + static_cast<float>(kTarget - peak) / 32768.0f);
        Move(m_gain, 12, aVolume);
        m_lastDownFrame = aFrame;
    } else if (peak < kTarget) {
        ++m_lowPeaks;
    }
    m_armed = 0;
    // Peaks are judged in runs of 20, and both counters start again after a run.
    if (++m_peakEvents % kEventsPerReview != 0)
        return;
    if (m_lowPeaks >= kLowPeaksToRaise) {
        m_gain = 0.5f * (m_gain + static_cast<float>(kTarget - aPeak) / 32768.0f);
        Move(m_gain, 12, aVolume);
    }
    m_lowPeaks = 0;
    m_peakEvents = 0;
}
