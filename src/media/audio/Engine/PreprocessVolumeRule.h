#pragma once
// The gain control's steering of the microphone volume, applied after each preprocessed speech frame: a limiter at
// 28000 that also lowers the volume, and a peak tracker that lowers it after loud peaks and raises it after a run
// of quiet ones. The volume is left alone for the first 1000 frames. One thread (the record channel's).
#include <cstdint>

class PreprocessVolumeRule
{
public:
    // One speech frame: aProcessed (aCount samples, limited in place) and the input's peak before processing.
    // aFrame is the frames processed so far, this one included; aVolume in percent, or null.
    void Apply(int16_t* aProcessed, int aCount, int aInputPeak, int aFrame, int* aVolume);
    // The counter's wrap (see SpeexPreprocessor) lowers the last downward step with it.
    void Lower(int aFrames) { m_lastDownFrame -= aFrames; }
    void Reset() { *this = PreprocessVolumeRule(); }

    float Gain() const { return m_gain; }

private:
    void Step(int aPeak, int aFrame, int* aVolume);

    float m_gain = 0;
    int m_previousPeak = 0;
    int m_lastDownFrame = 0;
    int m_lowPeaks = 0;
    int m_peakEvents = 0;
    int m_armed = 0;
};

int PreprocessPeak(const int16_t* aSamples, int aCount);
