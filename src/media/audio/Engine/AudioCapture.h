#pragma once
// Microphone capture through the wave-in calls: a ring of 32 buffers and a worker thread at time-critical priority
// that hands every filled buffer to the owner's sink, in ring order. Open, Start, Stop and Close come from the owner's
// control thread; the sink runs on the worker.
#include <atomic>
#include <cstddef>

#include "AudioWave.h"
#include "KwPlatformTypes.h"

class AudioCapture
{
public:
    static constexpr int kBuffers = 32;

    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // aDeviceId −1 the mapper. A device that refuses the format gets the one it offers, with the requested channel
    // count at that rate when it takes it. 0, or 8202, 8207, 8212, 8214, 8215.
    int Open(int aDeviceId, int aChannels, int aRate, int aSamples, AudioCaptureSink aSink);
    // 0, 8200 not open, 8210 running, 8212, 8214 no thread, 8201 the device refused to start.
    int Start();
    // 8209 when open (also after stopping a running capture), 8200 when closed.
    int Stop();
    int Close();

    int State() const { return m_state.load(); }
    const WAVEFORMATEX& Format() const { return m_format; }
    int Samples() const { return m_samples; }
    // The event the device sets for every returned buffer (tests wait until the worker waits on it).
    HANDLE DataEvent() const { return m_dataEvent; }
    bool BufferDone(int aIndex) const { return Done(aIndex); }

private:
    static DWORD WINAPI Entry(void* aSelf);
    void Run();
    void Release();
    bool Done(int aIndex) const { return (m_headers[aIndex].dwFlags & WHDR_DONE) != 0; }

    std::atomic<int> m_state{AUDIO_STATE_CLOSED};
    HWAVEIN m_wave = nullptr;
    int m_samples = 0;
    int m_bytes = 0;
    int m_index = 0;
    HANDLE m_dataEvent = nullptr;
    HANDLE m_startEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_thread = nullptr;
    WAVEHDR* m_headers = nullptr;
    char* m_data = nullptr;
    WAVEFORMATEX m_format{};
    AudioCaptureSink m_sink{};
};
