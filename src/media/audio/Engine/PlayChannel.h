#pragma once
// One received stream (a jitter buffer with the decoder of the engine's codec) or one local PCM source pulled from
// the user's callback. The mixing thread calls Put and Get; the engine's thread reads the active and listed flags.
#include <atomic>
#include <cstdint>

#include "ISoundEngine.h"

struct JbInstance;
struct SpeexResamplerState_;
class SoundEngine;

class PlayChannel
{
public:
    PlayChannel(SoundEngine* aOwner, int aId, SoundEnginePcmDataCallback aCallback = nullptr, void* aUserData = nullptr,
                int aPcmRate = 0);
    ~PlayChannel();
    PlayChannel(const PlayChannel&) = delete;
    PlayChannel& operator=(const PlayChannel&) = delete;

    int Init();
    int Reset();
    // Takes a packet allocated from pool 0 and always releases it.
    void Put(uint8_t* aPacket, int aLength) { (this->*m_put)(aPacket, aLength); }
    // One 10 ms block at the codec rate into aOut; its sample count, or 0 when there is nothing to play.
    int Get(int16_t* aOut) { return (this->*m_get)(aOut); }

    int Id() const { return m_id; }
    uint32_t Ssrc() const { return m_ssrc; }
    // Set by the first packet, cleared when the channel leaves the mix (engine thread reads it).
    bool IsStarted() const { return m_started.load() != 0; }
    void ClearStarted() { m_started.store(0); }
    int OutputSamples() const { return m_outputSamples; }
    std::atomic<int32_t> m_active{0};
    std::atomic<int32_t> m_listed{0};
    bool IsPcm() const { return m_callback != nullptr; }
    std::atomic<int> m_export{0};

private:
    int InitCodec();
    int InitG729();
    int InitG711a();
    int InitG711u();
    int InitJitterBuffer(const char* aWhat, int aRate, int aPayloadType, int aFailure);
    void Release();

    void PutPacket_A(uint8_t* aPacket, int aLength);
    void PutPacket(uint8_t* aPacket, int aLength);
    void PutNothing(uint8_t* aPacket, int aLength);
    int GetAudioData_A(int16_t* aOut);
    int GetAudioData_C(int16_t* aOut);
    int GetNothing(int16_t* aOut);
    bool Insert(uint8_t* aPacket, int aLength);

    void (PlayChannel::*m_put)(uint8_t*, int) = &PlayChannel::PutNothing;
    int (PlayChannel::*m_get)(int16_t*) = &PlayChannel::GetNothing;
    SoundEngine* m_owner;
    int m_id;
    uint32_t m_ssrc = 0;
    std::atomic<int> m_started{0};
    int16_t* m_block = nullptr;
    int16_t* m_pcmInput = nullptr;
    int m_packets = 0;
    int m_pcmRate = 0;
    int m_outputSamples = 0;
    int m_pcmSamples = 0;
    SpeexResamplerState_* m_resampler = nullptr;
    JbInstance* m_jitterBuffer = nullptr;
    void* m_decoder = nullptr;
    int m_decoderKind = 0;
    void* m_userData;
    SoundEnginePcmDataCallback m_callback;
};
