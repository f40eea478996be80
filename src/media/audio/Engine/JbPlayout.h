#pragma once
// The playout half of the jitter buffer: every call delivers one 10 ms block decoded from the packet store at the
// playout timestamp, concealing (expansion), splicing late speech back in (merge) and removing surplus delay
// (acceleration). Fixed-size buffers only; one thread.
#include <cstdint>

#include "AudioDecoder.h"

class JbPacketStore;

class JbPlayout
{
public:
    static constexpr int kModeNormal = 0;
    static constexpr int kModeExpand = 1;
    static constexpr int kModeMerge = 2;
    static constexpr int kModeAccelerated = 3;
    static constexpr int kModeAccelerateRefused = 4;
    static constexpr int kModeExpandLong = 5;
    static constexpr int kModeCrossFaded = 6;
    static constexpr int kModeTrim = -3;

    // 1030 for a rate other than 8000 and 16000. A full init also forgets the decoder.
    int Init(int aRate, uint32_t aStartTimestamp, bool aFull);
    // The stream's decoder changed: the next fetch re-initialises at the new rate from aFirstTimestamp.
    void SetCodec(const AudioDecoderPlugin* aPlugin, void* aInstance, int aRate, uint32_t aFirstTimestamp);

    // One block of 80 << s samples into aOut; -1 with Error() 1060 when the decoder fails.
    int Output(JbPacketStore& aStore, int16_t* aOut, int* aLength);

    int Mode() const { return m_mode; }
    int ExpansionCount() const { return m_expansions; }
    uint32_t PlayoutTimestamp() const { return m_timestamp; }
    // Where the next stored packet has to lie: the new stream's start while a codec change is pending.
    uint32_t PlayoutPosition() const { return m_codecChanged ? m_pendingTimestamp : m_timestamp; }
    int SamplesPerFrame() const { return m_samplesPerFrame; }
    int Rate() const { return m_rate; }
    int Error() const { return m_error; }
    int Decisions() const { return m_decisions; }
    int MinimumLevel() const { return m_minLevel; }
    // 1 for an expansion, 2 from the 13th expansion in a row on, else 0.
    int OutputType() const;

private:
    struct Fetch
    {
        int length = -1; // payload bytes, -1 nothing taken
        uint32_t gap = 0;
        bool more = false;
    };
    Fetch FetchPacket(JbPacketStore& aStore, bool aJumpAllowed);
    int Decode(const uint8_t* aPayload, int aLength, int16_t* aOut);
    int Decide(JbPacketStore& aStore, int16_t* aOut);
    int Normal(int16_t* aSamples, int aLength);
    int Expand(int16_t* aOut);
    int Merge(JbPacketStore& aStore, const Fetch& aFetch, int16_t* aOut);
    int Accelerate(JbPacketStore& aStore, int16_t* aSamples, int aLength);
    int Splice(const int16_t* aX, int aNx, const int16_t* aY, int aNy, int64_t aThreshold, int aMinLag, int16_t* aOut,
               int* aMode) const;
    void UpdateVoiceActivity(const int16_t* aSamples, int aLength);
    void FadeIn(int16_t* aSamples, int aLength);
    void AppendHistory(const int16_t* aSamples, int aLength);
    int PitchLag() const;

    static constexpr int kSyncSize = 2 * kAudioDecoderMaxSamples + 2048;
    static constexpr int kHistory = 640;

    const AudioDecoderPlugin* m_plugin = nullptr;
    void* m_instance = nullptr;
    const AudioDecoderPlugin* m_pendingPlugin = nullptr;
    void* m_pendingInstance = nullptr;
    int m_pendingRate = 0;
    uint32_t m_pendingTimestamp = 0;
    bool m_codecChanged = false;

    int16_t m_sync[kSyncSize] = {};
    int m_buffered = 0; // samples behind the block being served
    int16_t m_ahead[kAudioDecoderMaxSamples] = {};
    int m_aheadLength = 0;
    int16_t m_history[kHistory] = {};
    int16_t m_scratch[kSyncSize] = {};
    int16_t m_decoded[kAudioDecoderMaxSamples] = {};
    uint8_t m_payload[1024] = {};

    int m_rate = 8000;
    int m_shift = 0;
    int m_block = 80;
    int m_samplesPerFrame = 480;
    uint32_t m_timestamp = 0;
    int m_mode = 0;
    int m_expansions = 0;
    int m_mute = 16384;
    int m_minLevel = 0;
    int m_storeCount = 0;
    int m_lastBuffered = -1;
    int m_sameFill = 0;
    int64_t m_longPower = 0;
    int64_t m_shortPower = 0;
    bool m_active = true;
    bool m_onset = false;
    int m_pitchLag = 50;
    bool m_firstPacket = false;
    int m_error = 0;
    int m_decisions = 0;
};
