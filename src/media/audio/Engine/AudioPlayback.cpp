#include "AudioPlayback.h"

#include <cstring>

#include "KwPlatformThreads.h"
#include "SoundEngineModule.h"
#include "ZrLog.h"
#include "ZrMempool.h"

AudioPlayback::~AudioPlayback()
{
    Close();
}

void AudioPlayback::Release()
{
    if (m_dataEvent)
        CloseHandle(m_dataEvent);
    m_dataEvent = nullptr;
    Zr_MempoolFree(nullptr, m_headers);
    Zr_MempoolFree(nullptr, m_data);
    m_headers = nullptr;
    m_data = nullptr;
}

int AudioPlayback::IndexOf(const int16_t* aBuffer) const
{
    if (!m_data || !aBuffer)
        return -1;
    return static_cast<int>((reinterpret_cast<const char*>(aBuffer) - m_data) / m_bytes);
}

int AudioPlayback::Open(int aDeviceId, int aChannels, int aRate, int aSamples, AudioPlaybackSink aSink)
{
    if (!aSink.call)
        return AUDIO_ERR_NO_SINK;
    if (m_state.load() != AUDIO_STATE_CLOSED)
        return 0;
    int chosen = AudioWave_ChooseFormat(false, aDeviceId, aChannels, aRate, &m_format);
    if (chosen != 0)
        return chosen;
    m_samples = aSamples;
    m_bytes = m_format.nChannels * 2 * aSamples;
    m_dataEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_dataEvent) {
        ZR_DBGLOG_WRITE_API_ERROR_IMPL("audioPlayback", __LINE__, "AudioPlayback::Open(): 1.CreateEvent",
                                       GetLastError());
        return AUDIO_ERR_RESOURCE;
    }
    if (AudioWave_AllocateRing("AudioPlayback", aDeviceId, kBuffers, m_bytes, &m_headers, &m_data) != 0) {
        Release();
        return AUDIO_ERR_RESOURCE;
    }
    if (waveOutOpen(&m_wave, static_cast<UINT>(aDeviceId), &m_format, reinterpret_cast<DWORD_PTR>(m_dataEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        m_wave = nullptr;
        Release();
        return AUDIO_ERR_OPEN;
    }
    for (int i = 0; i < kBuffers; ++i) {
        if (waveOutPrepareHeader(m_wave, &m_headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            for (int j = 0; j < i; ++j)
                (void)waveOutUnprepareHeader(m_wave, &m_headers[j], sizeof(WAVEHDR));
            (void)waveOutClose(m_wave);
            m_wave = nullptr;
            Release();
            return AUDIO_ERR_PREPARE;
        }
        m_headers[i].dwUser = AUDIO_HEADER_PREPARED;
    }
    m_sink = aSink;
    m_state.store(AUDIO_STATE_OPEN);
    return 0;
}

int AudioPlayback::Start()
{
    int state = m_state.load();
    if (state == AUDIO_STATE_CLOSED)
        return AUDIO_ERR_NOT_OPEN;
    if (state == AUDIO_STATE_RUNNING)
        return AUDIO_RUNNING;
    std::memset(m_data, 0, static_cast<size_t>(kBuffers * m_bytes));
    (void)waveOutPause(m_wave);
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = m_headers[i];
        if (header.dwUser >= AUDIO_HEADER_PREPARED) {
            header.dwFlags &= ~WHDR_DONE;
        } else {
            if (waveOutPrepareHeader(m_wave, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                return AUDIO_ERR_RESOURCE;
            header.dwUser = AUDIO_HEADER_PREPARED;
        }
    }
    m_state.store(AUDIO_STATE_RUNNING);
    m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    if (!m_thread) {
        m_state.store(AUDIO_STATE_OPEN);
        ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Start: Failed to start playback thread.");
        return AUDIO_ERR_OPEN;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_TIME_CRITICAL);
    return 0;
}

DWORD WINAPI AudioPlayback::Entry(void* aSelf)
{
    static_cast<AudioPlayback*>(aSelf)->Run();
    return 0;
}

void AudioPlayback::Run()
{
    for (int i = 0; i < kPriming; ++i) {
        if (waveOutWrite(m_wave, &m_headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Run: Failed to prepare buffer.");
            return;
        }
    }
    m_index = kPriming;
    m_headers[m_index].dwFlags |= WHDR_DONE;
    if (waveOutRestart(m_wave) != MMSYSERR_NOERROR) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Run: Failed to restart.");
        return;
    }
    while (m_state.load() == AUDIO_STATE_RUNNING) {
        bool late = Done(m_index) || !Queued(m_index);
        bool ready = late;
        while (!ready && m_state.load() == AUDIO_STATE_RUNNING) {
            if (Done(m_index)) {
                ready = true;
            } else if (WaitForSingleObject(m_dataEvent, kAudioWaitMs) == WAIT_TIMEOUT) {
                int previous = (m_index + kBuffers - 1) % kBuffers;
                if (Done(previous)) {
                    m_index = previous;
                    ready = true;
                }
            }
        }
        if (!ready)
            break;
        int played = (m_index + kBuffers - kPriming) % kBuffers;
        if (late) {
            played = (m_index + kBuffers - 1) % kBuffers;
            for (int back = 1; back < kBuffers; ++back) {
                int candidate = (m_index + kBuffers - back) % kBuffers;
                if (Done(candidate)) {
                    played = candidate;
                    break;
                }
            }
        }
        WAVEHDR& header = m_headers[m_index];
        SoundEngine_Guard("AudioPlayback::Sink", [&] {
            m_sink.call(m_sink.owner, reinterpret_cast<int16_t*>(header.lpData),
                        reinterpret_cast<const int16_t*>(m_headers[played].lpData), m_samples);
        });
        int filled = m_index;
        m_index = (m_index + 1) % kBuffers;
        if (!Queued(filled) && m_state.load() == AUDIO_STATE_RUNNING) {
            header.dwFlags &= ~WHDR_DONE;
            if (waveOutWrite(m_wave, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                // Filled and written again next time.
                m_index = filled;
            }
        }
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioPlayback::Run: Exit playback thread");
}

int AudioPlayback::Stop()
{
    if (m_state.load() == AUDIO_STATE_RUNNING) {
        m_state.exchange(AUDIO_STATE_OPEN);
        // Every queued buffer comes back first, so the worker does not wait for the device to play them out.
        MMRESULT result = waveOutReset(m_wave);
        if (result != MMSYSERR_NOERROR)
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Stop: 1.waveOutReset error, code = %u", result);
        SetEvent(m_dataEvent);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        // The worker may have written a buffer between its last look at the state and the reset above.
        result = waveOutReset(m_wave);
        if (result != MMSYSERR_NOERROR)
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Stop: 1.waveOutReset error, code = %u", result);
        for (int i = 0; i < kBuffers; ++i) {
            WAVEHDR& header = m_headers[i];
            if (header.dwUser < AUDIO_HEADER_PREPARED)
                continue;
            result = waveOutUnprepareHeader(m_wave, &header, sizeof(WAVEHDR));
            if (result != MMSYSERR_NOERROR)
                ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Stop: 1.waveOutUnprepareHeader error, code = %u",
                               result);
            // Bounded: a device that never lets go leaves the header to Close.
            for (int tries = 0; result == WAVERR_STILLPLAYING && tries < 10; ++tries) {
                MMRESULT reset = waveOutReset(m_wave);
                if (reset != MMSYSERR_NOERROR)
                    ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Stop: 2.waveOutReset error, code = %u", reset);
                Sleep(30);
                result = waveOutUnprepareHeader(m_wave, &header, sizeof(WAVEHDR));
                if (result != MMSYSERR_NOERROR)
                    ZR_LOG_WRITE_A(ZrLogLevelError, "AudioPlayback::Stop: 2.waveOutUnprepareHeader error, code = %u",
                                   result);
            }
            header.dwUser = AUDIO_HEADER_FREE;
        }
        std::memset(m_data, 0, static_cast<size_t>(kBuffers * m_bytes));
    }
    return m_state.load() == AUDIO_STATE_CLOSED ? AUDIO_ERR_NOT_OPEN : AUDIO_NOT_RUNNING;
}

int AudioPlayback::Close()
{
    if (m_state.load() == AUDIO_STATE_CLOSED)
        return 0;
    (void)Stop();
    for (int i = 0; i < kBuffers; ++i) {
        if (m_headers[i].dwUser >= AUDIO_HEADER_PREPARED)
            (void)waveOutUnprepareHeader(m_wave, &m_headers[i], sizeof(WAVEHDR));
    }
    (void)waveOutClose(m_wave);
    m_wave = nullptr;
    Release();
    m_state.store(AUDIO_STATE_CLOSED);
    return 0;
}
