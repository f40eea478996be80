#pragma once
// Playback through the wave-out calls: a ring of 16 buffers and a worker thread at time-critical priority that asks
// the owner's sink to fill every buffer the device can take, telling it which buffer was played last. It starts
// with three buffers of silence. Open, Start, Stop and Close come from the owner's control thread; the sink runs on
// the worker.
#include <atomic>
#include <cstddef>

#include "AudioWave.h"
#include "KwPlatformTypes.h"

class AudioPlayback
{
public:
    static constexpr int kBuffers = 16;
    static constexpr int kPriming = 3;

    AudioPlayback() = default;
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    int Open(int aDeviceId, int aChannels, int aRate, int aSamples, AudioPlaybackSink aSink);
    int Start();
    // 8209 when open (also after stopping a running playback), 8200 when closed.
    int Stop();
    int Close();

    int State() const { return m_state.load(); }
    const WAVEFORMATEX& Format() const { return m_format; }
    // The buffer index of a header, for the owner's bookkeeping.
    int IndexOf(const int16_t* aBuffer) const;
    // The event the device sets for every returned buffer (tests wait until the worker waits on it).
    HANDLE DataEvent() const { return m_dataEvent; }

private:
    static DWORD WINAPI Entry(void* aSelf);
    void Run();
    void Release();
    bool Done(int aIndex) const { return (m_headers[aIndex].dwFlags & WHDR_DONE) != 0; }
    bool Queued(int aIndex) const { return (m_headers[aIndex].dwFlags & WHDR_INQUEUE) != 0; }

    std::atomic<int> m_state{AUDIO_STATE_CLOSED};
    HWAVEOUT m_wave = nullptr;
    int m_samples = 0;
    int m_bytes = 0;
    int m_index = 0;
    HANDLE m_dataEvent = nullptr;
    HANDLE m_thread = nullptr;
    WAVEHDR* m_headers = nullptr;
    char* m_data = nullptr;
    WAVEFORMATEX m_format{};
    AudioPlaybackSink m_sink{};
};
