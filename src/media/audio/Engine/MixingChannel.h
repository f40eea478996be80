#pragma once
// The receiving half of the engine. Received packets are repaired for the jitter buffer and handed to their play
// channel on the channel's own thread, which also mixes 10 ms of every playing channel into one block whenever
// the playback asks for one; the playback thread takes the oldest mixed block, conceals a missing one, converts
// it to the device rate and gives what was just played to the record channel as the echo reference.
//
// Threads: the engine's calls on the host's thread; packet delivery, mixing and channel removal on the channel's
// thread; the playback sink on the playback thread. Only the output queue is shared between the last two (under
// m_queueLock); the playing flag and the channels' active and listed flags are atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "AudioEventThread.h"
#include "AudioLevelMeter.h"
#include "AudioMix.h"
#include "AudioPlayback.h"
#include "AudioQosMeter.h"
#include "PlcState.h"

class PlayChannel;
class SoundEngine;
class ZrSimpleRtpHeader;
struct SpeexResamplerState_;

class MixingChannel
{
public:
    static constexpr int kMaxChannels = 16;
    static constexpr int kStartAttempts = 5;

    static void* operator new(size_t aSize) noexcept;
    static void operator delete(void* aBlock);
    explicit MixingChannel(SoundEngine* aOwner);
    ~MixingChannel();
    MixingChannel(const MixingChannel&) = delete;
    MixingChannel& operator=(const MixingChannel&) = delete;

    // Starts the thread when it is not running, then DoInitialize. 0, 8212, 8214.
    int Init();
    // Puts one channel (or, with null, every channel of the engine) into the mix and starts the playback. 0, 8200,
    // or the device's error.
    int StartPlay(PlayChannel* aChannel);
    // 0, 8200 without a thread, 8209 when not playing.
    int StopPlayback();
    // Takes the channel out of the mix and deletes it on the channel's thread.
    void DeletePlayChannel(PlayChannel* aChannel);
    // aChannel -1: the source number of the payload head. 8209 when not playing, else 0 (dropped packets too).
    int ReceivePacket(int aChannel, const uint8_t* aPacket, int aLength);
    // Closes the playback device when not playing.
    bool ReleasePlaybackDevice();
    void Term();

    bool IsPlaying() const { return m_playing.load() == 1; }
    bool IsPlayingDeviceOpen() const { return m_playback && m_playback->State() != AUDIO_STATE_CLOSED; }
    int Level() const { return m_meter.Level(); }
    int PlaybackRate() const { return m_playbackRate; }
    std::atomic<int> m_exportMixed{0};

    // For tests: the playback, the blocks the playback sink filled, the blocks mixed, and the channel thread's id.
    AudioPlayback* Playback() { return m_playback; }
    uint64_t BlocksPlayed() const { return m_blocksPlayed.load(); }
    uint64_t BlocksMixed() const { return m_blocksMixed.load(); }
    DWORD ThreadId() const { return m_worker.ThreadId(); }
    // Returns once the channel's thread has run everything posted before.
    void Sync()
    {
        m_worker.Run([] {});
    }

private:
    static void OnPlayback(void* aSelf, int16_t* aBuffer, const int16_t* aPlayed, int aSamples);
    int DoInitialize();
    int OnStart();
    void Release();
    void OnMixingData();
    void OnReceivePacket(int aChannel, uint8_t* aPacket, int aLength);
    void List(PlayChannel* aChannel);
    void Unlist(size_t aIndex);
    void Deliver(int aChannel, ZrSimpleRtpHeader& aPacket);
    void QosStep(int aChannel, const ZrSimpleRtpHeader& aHeader, int aDurationMs);
    void Convert(const int16_t* aBlock, int16_t* aOut, int aSamples);

    SoundEngine* m_owner;
    AudioEventThread m_worker;
    AudioPlayback* m_playback = nullptr;
    SpeexResamplerState_* m_resampler = nullptr;
    AudioLevelMeter m_meter;
    PlcState m_plc;
    AudioQosMeter m_qos;
    G729Renumbering m_renumbering;

    std::mutex m_queueLock;
    std::deque<std::vector<int16_t>> m_queue;

    // Channel thread only.
    std::vector<PlayChannel*> m_list;
    std::vector<int16_t> m_blocks; // one block per listed channel
    std::vector<int16_t> m_mixed;
    // Playback thread only.
    std::vector<int16_t> m_concealed;
    // The first channel of the list, for the QoS step on the engine's thread (0: none).
    std::atomic<int> m_firstId{0};

    std::atomic<int32_t> m_playing{0};
    int m_codec = 0;
    int m_codecRate = 0;
    int m_codecSamples = 0; // 10 ms at the codec rate
    int m_playbackRate = 0;
    int m_playbackSamples = 0;
    int m_frameMs = 10;
    std::atomic<uint64_t> m_blocksPlayed{0};
    std::atomic<uint64_t> m_blocksMixed{0};
};
