#pragma once
// The raw-data export: 10 ms blocks of 16-bit mono audio at one export rate for the sink's raw-data calls. The
// record and mixing channels post their blocks from their own threads; the indicate thread (made at the first
// enabling) converts them to the export rate and calls the sink, one block at a time, so the converters and
// buffers belong to that thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AudioEventThread.h"

class SoundEngine;
struct SpeexResamplerState_;

// The kinds of exported block (besides a positive playback channel).
constexpr int AUDIO_EXPORT_CONVERSATION = -1;
constexpr int AUDIO_EXPORT_MIXED = -2;
constexpr int AUDIO_EXPORT_RECORD = 0;
constexpr int AUDIO_EXPORT_ALL_KINDS = -3;
constexpr int AUDIO_EXPORT_PLAYBACK = 1;

class RawDataIndicator
{
public:
    explicit RawDataIndicator(SoundEngine* aOwner);
    ~RawDataIndicator();
    RawDataIndicator(const RawDataIndicator&) = delete;
    RawDataIndicator& operator=(const RawDataIndicator&) = delete;

    // False when the indicate thread cannot be had.
    bool EnsureThread();
    bool HasThread() const { return m_worker.IsRunning(); }
    // Ends the indicate thread after what is queued.
    void Stop() { m_worker.Stop(); }
    void PostUpdate(int aKind);
    // A block of aKind's channel (aSamples null: the channel produced none); dropped without the thread.
    void PostChannel(int aChannel, uint32_t aUser, bool aForUser, const int16_t* aSamples, int aCount);
    // A recorded block and the mixed playback played with it (empty when there was none).
    void PostConversation(const int16_t* aRecorded, int aCount, std::vector<int16_t> aMixed);

    int Rate() const { return m_rate.load(); }
    void SetRate(int aRate) { m_rate.store(aRate); }
    bool ExportsUser(uint32_t aUser) const;
    // True when the list changed.
    bool SetUser(uint32_t aUser, bool aOn);
    // Returns once the indicate thread has run everything posted before (tests).
    void Sync()
    {
        m_worker.Run([] {});
    }

    std::atomic<int> m_all{0}; // the whole conversation

private:
    void OnUpdate(int aKind);
    bool MakeResampler(SpeexResamplerState_** aResampler, int aFrom);
    SpeexResamplerState_** ResamplerOf(int aKind);
    const int16_t* Convert(int aKind, const int16_t* aSamples, int aCount);
    void RunChannel(int aChannel, uint32_t aUser, bool aForUser, const std::vector<int16_t>& aBlock);
    void RunConversation(std::vector<int16_t>& aRecorded, const std::vector<int16_t>& aMixed);
    void Release();

    SoundEngine* m_owner;
    AudioEventThread m_worker;
    std::atomic<int> m_rate{0};
    int m_frame = 0;
    int m_sourceRate = 0;
    int m_codecRate = 0;
    SpeexResamplerState_* m_conversation = nullptr;
    SpeexResamplerState_* m_mixed = nullptr;
    SpeexResamplerState_* m_record = nullptr;
    SpeexResamplerState_* m_playback = nullptr;
    std::vector<int16_t> m_buffer;
    std::vector<int32_t> m_mix;
    mutable std::mutex m_usersLock;
    std::vector<uint32_t> m_users;
};
