#pragma once
// The sending half of the engine: one microphone capture whose 10 ms blocks are brought to the codec's rate, run
// through the echo canceller and the preprocessor, encoded and packed into RTP for the engine's sink. All coding
// runs on the channel's own thread ("AudioRecordChannel"), which gets every block, far-end frame and setting change
// as a posted event; the engine's calls come from its host thread, the blocks from the capture thread.
//
// Packets: version 2, sequence 42 and timestamp 41 for the first unit, the timestamp advancing by the codec's unit
// for every coding unit (sent, gathered or suppressed), the payload type the codec type (13 for comfort noise), the
// marker on the first packet after three or more silent units. Payload: a 4-byte head (big-endian codec data
// length, then the packet's average input level, held to 65535) and the codec data.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "AudioCapture.h"
#include "AudioEventThread.h"
#include "AudioLevelMeter.h"
#include "KwPlatformTypes.h"
#include "ZrSimpleRtpHeader.h"

class AudioEncoder;
class SoundEngine;
class SpeexEchoQueue;
class SpeexPreprocessor;
struct SpeexResamplerState_;

constexpr int RECORD_CN_PAYLOAD_TYPE = 13;
constexpr uint16_t RECORD_FIRST_SEQUENCE = 42;
constexpr uint32_t RECORD_FIRST_TIMESTAMP = 41;

class RecordChannel
{
public:
    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    explicit RecordChannel(SoundEngine* aOwner);
    ~RecordChannel();
    RecordChannel(const RecordChannel&) = delete;
    RecordChannel& operator=(const RecordChannel&) = delete;

    // Starts the channel thread when it is not running, then DoInitialize. 0, 8212, 8214.
    int Init(uint32_t aSsrc);
    // 0, 8200 (not initialised), 8203 (a codec this channel cannot send), or the capture's error.
    int StartCapture();
    // 0, 8200 without a thread, 8209 when not capturing. The coding state is torn down on the channel thread.
    int Stop();
    void Term();
    // Replaces the SSRC only while it is 0.
    void SetSSRC(uint32_t aSsrc);
    void ResetPreprocessCtrl();
    void ControlEncoder(int aRequest);
    bool IsCapturing() const;
    bool ReleaseCaptureDevice();
    // The played mix of 10 ms at the capture rate, the echo canceller's far end (ignored unless capturing with echo
    // cancellation on).
    void PutEchoReference(const int16_t* aSamples, int aCount);
    // The played mix of 10 ms at the capture rate, for the conversation's export (playback thread).
    void PutMixedPlayback(const int16_t* aSamples, int aCount);
    std::atomic<int> m_export{0};
    // 0..9 from the captured blocks; 0 in silence.
    int Level() const { return m_meter.Level(); }

    // For tests: the capture, the blocks the channel thread has coded, and the channel thread's id.
    AudioCapture* Capture() { return m_capture; }
    uint64_t BlocksDone() const { return m_blocksDone.load(); }
    DWORD ThreadId() const { return m_worker.ThreadId(); }
    uint32_t Ssrc() const { return m_ssrc.load(); }
    // Returns once the channel thread has run everything posted before.
    void Sync()
    {
        m_worker.Run([] {});
    }

private:
    static void OnRecordReady(void* aSelf, const int16_t* aSamples, int aCount);
    // False once the loop has ended (the work is dropped).
    bool Post(std::function<void()> aWork);
    // Runs aWork on the channel thread and returns when it has run.
    void RunOnChannel(std::function<void()> aWork);
    int DoInitialize();
    void Release();
    void DoPacketAndSend(const int16_t* aBlock, int aLevel);
    void OnResetPreprocessCtrl();
    void DestroyEcho();
    void ResetPacket();
    void Send(int aDataBytes, int aLevel);

    SoundEngine* m_owner;
    AudioCapture* m_capture = nullptr;
    AudioEncoder* m_encoder = nullptr;
    SpeexEchoQueue* m_echo = nullptr;
    SpeexPreprocessor* m_preprocessor = nullptr;
    SpeexResamplerState_* m_resampler = nullptr;
    SpeexResamplerState_* m_referenceResampler = nullptr;
    ZrSimpleRtpHeader m_packet;
    uint8_t* m_write = nullptr;
    int16_t* m_unitBuffer = nullptr;
    int m_unitFill = 0;
    int16_t* m_echoOut = nullptr;
    int16_t* m_reference = nullptr;
    int m_referenceFill = 0;
    std::atomic<int> m_running{0};
    int m_preprocessOn = 0;
    std::atomic<uint32_t> m_ssrc{0};
    int m_codec = 0;
    int m_captureRate = 0;
    int m_codecRate = 0;
    int m_block = 0;
    int m_step = 0;
    int m_unit = 0;
    uint16_t m_sequence = RECORD_FIRST_SEQUENCE;
    uint32_t m_timestamp = RECORD_FIRST_TIMESTAMP;
    uint32_t m_packetTimestamp = RECORD_FIRST_TIMESTAMP;
    bool m_marker = false;
    unsigned m_samplesSincePacket = 0;
    unsigned m_blocks = 0;
    unsigned m_packetsSent = 0;
    int m_silentUnits = 0;
    int m_comfortNoise = 0;
    int m_volumeSum = 0;
    // 32 bits: the head's 16-bit word would overflow for loud blocks at 48 kHz over several blocks.
    uint32_t m_levelSum = 0;
    int m_budget = 10;
    // Fed on the capture thread, its level cleared on the channel thread in silence.
    AudioLevelMeter m_meter;

    AudioEventThread m_worker;
    std::atomic<uint64_t> m_blocksDone{0};
    std::mutex m_mixedLock;
    std::deque<std::vector<int16_t>> m_mixedPlayback;
};
