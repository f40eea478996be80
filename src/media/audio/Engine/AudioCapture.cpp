#include "AudioCapture.h"

#include <cstring>

#include "AudioCaptureForTesting.h"

#include "KwPlatformThreads.h"
#include "SoundEngineModule.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

void (*g_runHook)(AudioCapture*) = nullptr;

} // namespace

void AudioCapture_SetRunHookForTesting(void (*aHook)(AudioCapture*))
{
    g_runHook = aHook;
}

AudioCapture::~AudioCapture()
{
    Close();
}

void AudioCapture::Release()
{
    for (HANDLE* event : {&m_dataEvent, &m_startEvent, &m_stopEvent}) {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
    Zr_MempoolFree(nullptr, m_headers);
    Zr_MempoolFree(nullptr, m_data);
    m_headers = nullptr;
    m_data = nullptr;
}

int AudioCapture::Open(int aDeviceId, int aChannels, int aRate, int aSamples, AudioCaptureSink aSink)
{
    if (!aSink.call)
        return AUDIO_ERR_NO_SINK;
    if (m_state.load() != AUDIO_STATE_CLOSED)
        return 0;
    int chosen = AudioWave_ChooseFormat(true, aDeviceId, aChannels, aRate, &m_format);
    if (chosen != 0)
        return chosen;
    m_samples = aSamples;
    m_bytes = m_format.nChannels * 2 * aSamples;
    const char* texts[3] = {"AudioCapture::Open(): 1.CreateEvent", "AudioCapture::Open(): 2.CreateEvent",
                            "AudioCapture::Open(): 3.CreateEvent"};
    HANDLE* events[3] = {&m_dataEvent, &m_startEvent, &m_stopEvent};
    for (int i = 0; i < 3; ++i) {
        *events[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!*events[i]) {
            ZR_DBGLOG_WRITE_API_ERROR_IMPL("audioCapture", __LINE__, texts[i], GetLastError());
            Release();
            return AUDIO_ERR_RESOURCE;
        }
    }
    if (AudioWave_AllocateRing("AudioCapture", aDeviceId, kBuffers, m_bytes, &m_headers, &m_data) != 0) {
        Release();
        return AUDIO_ERR_RESOURCE;
    }
    if (waveInOpen(&m_wave, static_cast<UINT>(aDeviceId), &m_format, reinterpret_cast<DWORD_PTR>(m_dataEvent), 0,
                   CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        m_wave = nullptr;
        Release();
        return AUDIO_ERR_OPEN;
    }
    for (int i = 0; i < kBuffers; ++i) {
        if (waveInPrepareHeader(m_wave, &m_headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            for (int j = 0; j < i; ++j)
                (void)waveInUnprepareHeader(m_wave, &m_headers[j], sizeof(WAVEHDR));
            (void)waveInClose(m_wave);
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

int AudioCapture::Start()
{
    int state = m_state.load();
    if (state == AUDIO_STATE_CLOSED)
        return AUDIO_ERR_NOT_OPEN;
    if (state == AUDIO_STATE_RUNNING)
        return AUDIO_RUNNING;
    std::memset(m_data, 0, static_cast<size_t>(kBuffers * m_bytes));
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = m_headers[i];
        if (header.dwUser >= AUDIO_HEADER_PREPARED) {
            header.dwFlags &= ~WHDR_DONE;
        } else {
            if (waveInPrepareHeader(m_wave, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                return AUDIO_ERR_RESOURCE;
            header.dwUser = AUDIO_HEADER_PREPARED;
        }
        if (waveInAddBuffer(m_wave, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return AUDIO_ERR_RESOURCE;
        header.dwUser = AUDIO_HEADER_QUEUED;
    }
    m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    if (!m_thread) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "AudioCapture::Start: Failed to start capture thread.");
        (void)waveInReset(m_wave);
        return AUDIO_ERR_OPEN;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_TIME_CRITICAL);
    if (waveInStart(m_wave) != MMSYSERR_NOERROR) {
        SetEvent(m_stopEvent);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        // The buffers come back, so that the next start queues them again.
        (void)waveInReset(m_wave);
        return AUDIO_ERR_START;
    }
    m_state.store(AUDIO_STATE_RUNNING);
    SetEvent(m_startEvent);
    return 0;
}

DWORD WINAPI AudioCapture::Entry(void* aSelf)
{
    static_cast<AudioCapture*>(aSelf)->Run();
    return 0;
}

void AudioCapture::Run()
{
    HANDLE events[2] = {m_startEvent, m_stopEvent};
    DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1)
        return;
    if (woken != WAIT_OBJECT_0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "AudioCapture::Run: Error to WaitForMultipleObjects.");
        return;
    }
    if (g_runHook)
        g_runHook(this);
    // The first buffer the device has not returned yet; one it returned before this look is taken over below.
    m_index = 1;
    for (int i = 0; i < kBuffers; ++i) {
        if (!Done(i)) {
            m_index = i;
            break;
        }
    }
    while (m_state.load() == AUDIO_STATE_RUNNING) {
        while (!Done(m_index) && m_state.load() == AUDIO_STATE_RUNNING) {
            if (WaitForSingleObject(m_dataEvent, kAudioWaitMs) != WAIT_TIMEOUT)
                continue;
            // A lost notification: the buffer before this one may be the one the device returned.
            int previous = (m_index + kBuffers - 1) % kBuffers;
            if (Done(previous)) {
                m_index = previous;
                break;
            }
        }
        if (!Done(m_index))
            break;
        WAVEHDR& header = m_headers[m_index];
        SoundEngine_Guard("AudioCapture::Sink", [&] {
            m_sink.call(m_sink.owner, reinterpret_cast<const int16_t*>(header.lpData), m_samples);
        });
        header.dwFlags &= ~WHDR_DONE;
        if (m_state.load() == AUDIO_STATE_RUNNING)
            (void)waveInAddBuffer(m_wave, &header, sizeof(WAVEHDR));
        m_index = (m_index + 1) % kBuffers;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioCapture::Run: Exit record thread");
}

int AudioCapture::Stop()
{
    if (m_state.load() == AUDIO_STATE_RUNNING) {
        m_state.exchange(AUDIO_STATE_OPEN);
        // The device gives every buffer back first, so the worker never waits for buffers that would come only as
        // the device goes on recording.
        MMRESULT result = waveInStop(m_wave);
        if (result != MMSYSERR_NOERROR)
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioCapture::Stop: waveInStop error, code = %u", result);
        result = waveInReset(m_wave);
        if (result != MMSYSERR_NOERROR)
            ZR_LOG_WRITE_A(ZrLogLevelError, "AudioCapture::Stop: waveInReset error, code = %u", result);
        SetEvent(m_dataEvent);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        for (int i = 0; i < kBuffers; ++i) {
            if (m_headers[i].dwUser >= AUDIO_HEADER_PREPARED) {
                (void)waveInUnprepareHeader(m_wave, &m_headers[i], sizeof(WAVEHDR));
                m_headers[i].dwUser = AUDIO_HEADER_FREE;
            }
        }
        std::memset(m_data, 0, static_cast<size_t>(kBuffers * m_bytes));
    }
    return m_state.load() == AUDIO_STATE_CLOSED ? AUDIO_ERR_NOT_OPEN : AUDIO_NOT_RUNNING;
}

int AudioCapture::Close()
{
    if (m_state.load() == AUDIO_STATE_CLOSED)
        return 0;
    (void)Stop();
    for (int i = 0; i < kBuffers; ++i) {
        if (m_headers[i].dwUser >= AUDIO_HEADER_PREPARED)
            (void)waveInUnprepareHeader(m_wave, &m_headers[i], sizeof(WAVEHDR));
    }
    (void)waveInClose(m_wave);
    m_wave = nullptr;
    Release();
    m_state.store(AUDIO_STATE_CLOSED);
    return 0;
}
