/*
 * Pairs far-end frames with captured ones through a ring of kDepth frames and runs speexdsp's echo
 * canceller on each pair. Push fills the ring, dropping the oldest frame when it is full; Cancel
 * consumes the oldest.
 */
#include "SpeexEchoQueue.h"

#include <algorithm>

#include "ZrMempool.h"

extern "C" {
#include <speex/speex_echo.h>
}

// Being noexcept, it makes a failed new yield null, which Create tests.
void* SpeexEchoQueue::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void SpeexEchoQueue::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

SpeexEchoQueue* SpeexEchoQueue::Create(int aFrameSize, int aRate)
{
    if (aFrameSize <= 0 || aRate <= 0)
        return nullptr;
    SpeexEchoQueue* queue = new SpeexEchoQueue();
    if (!queue)
        return nullptr;
    queue->m_frameSize = aFrameSize;
    queue->m_frames = static_cast<int16_t*>(
        Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(kDepth * aFrameSize * sizeof(int16_t))));
    // The filter length is in samples: 16000 Hz gives 4096.
    queue->m_state = queue->m_frames ? speex_echo_state_init(aFrameSize, aRate * 256 / 1000) : nullptr;
    if (!queue->m_state) {
        delete queue;
        return nullptr;
    }
    spx_int32_t rate = aRate;
    speex_echo_ctl(queue->m_state, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    return queue;
}

SpeexEchoQueue::~SpeexEchoQueue()
{
    if (m_state)
        speex_echo_state_destroy(m_state);
    Zr_MempoolFree(nullptr, m_frames);
}

void SpeexEchoQueue::Push(const int16_t* aFarEnd)
{
    if (!m_captureSeen)
        return;
    // In a full ring this is already the oldest slot: with m_first 1, slot 1 is overwritten and
    // m_first becomes 2.
    int slot = (m_first + m_count) % kDepth;
    if (m_count == kDepth) {
        slot = m_first;
        m_first = (m_first + 1) % kDepth;
    } else {
        ++m_count;
    }
    int16_t* frame = m_frames + slot * m_frameSize;
    if (aFarEnd)
        std::copy(aFarEnd, aFarEnd + m_frameSize, frame);
    else
        std::fill(frame, frame + m_frameSize, int16_t{0});
    // Never cleared again: cancelling goes on below four frames, and an empty ring only pauses it.
    if (m_count == kDepth)
        m_started = true;
}

int SpeexEchoQueue::Cancel(const int16_t* aCapture, int16_t* aOut)
{
    m_captureSeen = true;
    if (!m_started || m_count == 0)
        return 0;
    speex_echo_cancellation(m_state, aCapture, m_frames + m_first * m_frameSize, aOut);
    m_first = (m_first + 1) % kDepth;
    --m_count;
    return m_frameSize;
}
