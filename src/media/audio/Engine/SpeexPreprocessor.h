#pragma once
// The record channel's preprocessor: speexdsp's noise suppression, gain control and voice detection, plus the
// volume rule of the gain control and two private requests that speexdsp never sees (its own numbers 32 and 33
// mean other things there). One thread (the record channel's).
#include <cstddef>
#include <cstdint>

#include "PreprocessVolumeRule.h"

struct SpeexPreprocessState_;
class SpeexEchoQueue;

// Creates the echo canceller (once) and attaches it; the value is a SpeexEchoQueue** that receives it.
constexpr int SE_PREPROCESS_CREATE_ECHO = 32;
// Back to the state right after creation; the attached canceller stays attached.
constexpr int SE_PREPROCESS_RESET = 33;

class SpeexPreprocessor
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    // Null when memory or speexdsp fails.
    static SpeexPreprocessor* Create(int aFrameSize, int aRate);
    ~SpeexPreprocessor();

    // Preprocesses one frame in place and applies the volume rule; aVolume in percent, or null. The speech decision
    // when voice detection is on, else 1.
    int Run(int16_t* aFrame, int* aVolume);
    // speexdsp's requests and the two private ones; -1 (logged) for an unknown request.
    int Control(int aRequest, void* aValue);

    // Detaches the canceller and deletes it.
    void DestroyEcho();
    SpeexEchoQueue* Echo() const { return m_echo; }
    int Frames() const { return m_frames; }
    int FrameSize() const { return m_frameSize; }

private:
    SpeexPreprocessor() = default;
    bool IsSpeech();

    SpeexPreprocessState_* m_state = nullptr;
    SpeexEchoQueue* m_echo = nullptr;
    int m_frameSize = 0;
    int m_rate = 0;
    int m_frames = 0;
    bool m_previousSpeech = false;
    PreprocessVolumeRule m_volume;
};
