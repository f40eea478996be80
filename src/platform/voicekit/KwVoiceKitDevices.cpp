/*
 * Opens a 16-bit mono input and output at 16 kHz and runs a thread that the input paces: each
 * filled capture buffer causes one step, whose output goes to a free playing buffer. Start creates
 * the thread last, when the devices, buffers and step are all in place. Stop joins it before Close
 * takes the buffers back, so no step runs on closed devices. Close copes with a half-opened state,
 * which is why the failing paths of Start use it too.
 */
#include "KwVoiceKitDevices.h"

#include <cstring>

#include "KwPlatformThreads.h"

namespace {

constexpr DWORD kWaitMs = 100;
constexpr int kPrimed = 2; // silent frames queued for playing before the first step: the output's own delay

// An index outside the device list, such as -1, falls back to the system's default device.
UINT DeviceOf(int aIndex, UINT aCount)
{
    return aIndex >= 0 && static_cast<UINT>(aIndex) < aCount ? static_cast<UINT>(aIndex) : WAVE_MAPPER;
}

} // namespace

CKwVoiceKitDevices::~CKwVoiceKitDevices()
{
    Stop();
}

bool CKwVoiceKitDevices::Start(int aWaveIn, int aWaveOut, Step aStep)
{
    // A running loop keeps its devices and its step; the new arguments are ignored.
    if (Running())
        return true;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 16000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 32000;
    // Auto-reset, and made before waveInOpen because the input signals it for each filled buffer.
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_inData.assign(kBuffers * kSamples, 0);
    m_outData.assign(kBuffers * kSamples, 0);
    if (!m_event || waveInOpen(&m_in, DeviceOf(aWaveIn, waveInGetNumDevs()), &format,
                               reinterpret_cast<DWORD_PTR>(m_event), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        m_in = nullptr;
        Close();
        return false;
    }
    if (waveOutOpen(&m_out, DeviceOf(aWaveOut, waveOutGetNumDevs()), &format, 0, 0, CALLBACK_NULL) !=
        MMSYSERR_NOERROR) {
        m_out = nullptr;
        Close();
        return false;
    }
    // Buffer i of each direction owns samples i * 160 to i * 160 + 159, so the two vectors must
    // not be resized while the devices are open.
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR* headers[2] = {&m_inHeaders[i], &m_outHeaders[i]};
        int16_t* data[2] = {&m_inData[i * kSamples], &m_outData[i * kSamples]};
        for (int k = 0; k < 2; ++k) {
            *headers[k] = WAVEHDR{};
            headers[k]->lpData = reinterpret_cast<LPSTR>(data[k]);
            headers[k]->dwBufferLength = kSamples * 2;
        }
        if (waveInPrepareHeader(m_in, headers[0], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveOutPrepareHeader(m_out, headers[1], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveInAddBuffer(m_in, headers[0], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Close();
            return false;
        }
        // Unqueued playing buffers are free.
        headers[1]->dwFlags |= WHDR_DONE;
    }
    for (int i = 0; i < kPrimed; ++i)
        (void)waveOutWrite(m_out, &m_outHeaders[i], sizeof(WAVEHDR));
    m_step = std::move(aStep);
    m_stop = false;
    if (waveInStart(m_in) != MMSYSERR_NOERROR) {
        Close();
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CKwVoiceKitDevices::Run()
{
    int next = 0;
    while (!m_stop.load()) {
        WAVEHDR& header = m_inHeaders[next];
        // The buffer's flag decides, not the event: one signal may cover several filled buffers,
        // and these are then worked off without waiting. The time limit makes the loop look at
        // m_stop even when no sound arrives.
        if (!(header.dwFlags & WHDR_DONE)) {
            (void)WaitForSingleObject(m_event, kWaitMs);
            continue;
        }
        int16_t* playout = nullptr;
        WAVEHDR* out = nullptr;
        for (WAVEHDR& candidate : m_outHeaders) {
            if ((candidate.dwFlags & WHDR_DONE) && !(candidate.dwFlags & WHDR_INQUEUE)) {
                out = &candidate;
                playout = reinterpret_cast<int16_t*>(candidate.lpData);
                break;
            }
        }
        // With no free playing buffer the step still runs, so capture goes on; its output lands
        // here and is lost.
        int16_t dropped[kSamples];
        const int16_t* captured = reinterpret_cast<const int16_t*>(header.lpData);
        int16_t frame[kSamples];
        std::memset(frame, 0, sizeof(frame));
        // A buffer that came back partly filled leaves the rest of the frame silent.
        std::memcpy(frame, captured, std::min<size_t>(header.dwBytesRecorded, sizeof(frame)));
        m_step(frame, playout ? playout : dropped);
        if (out)
            (void)waveOutWrite(m_out, out, sizeof(WAVEHDR));
        // Cleared before the buffer is queued again, or the next round would take its old sound as
        // new.
        header.dwFlags &= ~WHDR_DONE;
        header.dwBytesRecorded = 0;
        if (!m_stop.load())
            (void)waveInAddBuffer(m_in, &header, sizeof(WAVEHDR));
        next = (next + 1) % kBuffers;
    }
}

// Must not be called from the step, which runs on the thread joined here. Without a running thread
// it only closes.
void CKwVoiceKitDevices::Stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        SetEvent(m_event);
        m_thread.join();
    }
    Close();
}

void CKwVoiceKitDevices::Close()
{
    if (m_in) {
        (void)waveInReset(m_in);
        for (WAVEHDR& header : m_inHeaders)
            (void)waveInUnprepareHeader(m_in, &header, sizeof(WAVEHDR));
        (void)waveInClose(m_in);
        m_in = nullptr;
    }
    if (m_out) {
        (void)waveOutReset(m_out);
        for (WAVEHDR& header : m_outHeaders)
            (void)waveOutUnprepareHeader(m_out, &header, sizeof(WAVEHDR));
        (void)waveOutClose(m_out);
        m_out = nullptr;
    }
    if (m_event) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}
