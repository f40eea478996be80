#pragma once
// The kit's audio thread: captures and plays 10-ms frames of 16-bit mono at 16 kHz through the sound layer, and
// runs one step for every captured frame: what was captured in, what to play out.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "KwPlatformTypes.h"
#include "KwSoundWave.h"

class CKwVoiceKitDevices
{
public:
    using Step = std::function<void(const int16_t* aCapture, int16_t* aPlayout)>;
    ~CKwVoiceKitDevices();
    // False when a device cannot be opened or started (nothing stays open then).
    bool Start(int aWaveIn, int aWaveOut, Step aStep);
    void Stop();
    bool Running() const { return m_thread.joinable(); }

private:
    void Run();
    void Close();

    static constexpr int kBuffers = 8;
    static constexpr int kSamples = 160;
    HWAVEIN m_in = nullptr;
    HWAVEOUT m_out = nullptr;
    HANDLE m_event = nullptr;
    WAVEHDR m_inHeaders[kBuffers]{};
    WAVEHDR m_outHeaders[kBuffers]{};
    std::vector<int16_t> m_inData, m_outData;
    Step m_step;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
