#pragma once
// The echo canceller with its own queue of far-end frames, so that playback (another thread and clock) and capture
// are paired frame by frame: the four most recent far-end frames are kept, and cancellation starts once four have
// been queued after the first capture frame. One thread (the record channel's, which gets the far-end frames as
// events).
#include <cstddef>
#include <cstdint>

struct SpeexEchoState_;

class SpeexEchoQueue
{
public:
    static constexpr int kDepth = 4;

    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    // A 256 ms filter; null when memory or the codec fails.
    static SpeexEchoQueue* Create(int aFrameSize, int aRate);
    ~SpeexEchoQueue();

    // A copy of the far-end frame (zeros for null); ignored until the first Cancel.
    void Push(const int16_t* aFarEnd);
    // The frame size when aOut was written, 0 when nothing was cancelled (the caller keeps its frame).
    int Cancel(const int16_t* aCapture, int16_t* aOut);

    SpeexEchoState_* State() const { return m_state; }
    int Queued() const { return m_count; }

private:
    SpeexEchoQueue() = default;

    SpeexEchoState_* m_state = nullptr;
    int m_frameSize = 0;
    int16_t* m_frames = nullptr; // kDepth frames, a ring
    int m_first = 0;
    int m_count = 0;
    bool m_captureSeen = false;
    bool m_started = false;
};
