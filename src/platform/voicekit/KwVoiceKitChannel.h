#pragma once
// One channel of the kit: the sending side (encoder, RTP header, scripted packets) and the receiving side (a jitter
// buffer by sequence number, decoders by payload type, concealment). Its owner serialises the calls.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "KwVoiceKit.h"
#include "KwVoiceKitCodec.h"
#include "KwVoiceKitControl.h"

class CKwVoiceKitChannel
{
public:
    explicit CKwVoiceKitChannel(int aId);
    ~CKwVoiceKitChannel();

    int Id() const { return m_id; }
    bool SetSendCodec(const KwVoiceKitCodec& aCodec);
    const KwVoiceKitCodec& SendCodec() const { return m_sendCodec; }

    // Sending: one 10-ms frame at 16 kHz in; the packets it completes are appended.
    void Capture(const int16_t* aFrame, bool aVad, std::vector<std::vector<uint8_t>>& aPackets);
    std::vector<uint8_t> MakePacket(const std::vector<uint8_t>& aPayload, uint32_t aSamples);
    void ResetSend();

    // Receiving: false when the packet is refused.
    bool Receive(const uint8_t* aData, size_t aLength);
    // Adds 10 ms of played sound (160 samples at 16 kHz) to aMix.
    void Play(int32_t* aMix);
    void ResetPlay();

    KwVoiceKitChannelStats m_stats;
    std::vector<std::vector<uint8_t>> m_log;
    GIPSVE_Transport* m_transport = nullptr;
    GIPSVE_MediaProcess* m_recordProcess = nullptr;
    GIPSVE_MediaProcess* m_playProcess = nullptr;
    bool m_sending = false;
    bool m_playing = false;

private:
    struct Packet
    {
        int m_payloadType;
        std::vector<uint8_t> m_payload;
    };
    CKwVoiceKitCodec* DecoderFor(int aPayloadType);
    void AppendDecoded(const std::vector<int16_t>& aSamples, int aRate);

    int m_id;
    KwVoiceKitCodec m_sendCodec{};
    std::unique_ptr<CKwVoiceKitCodec> m_encoder;
    std::vector<int16_t> m_pending; // samples at the codec's rate not yet in a packet
    uint16_t m_sequence;
    uint32_t m_timestamp;
    uint32_t m_ssrc;

    std::map<int, std::unique_ptr<CKwVoiceKitCodec>> m_decoders;
    std::map<int64_t, Packet> m_jitter; // by extended sequence number
    bool m_haveSequence = false;
    int64_t m_highest = 0;
    bool m_started = false;
    int64_t m_next = 0;
    int m_lastPayloadType = -1;
    int m_underruns = 0;
    std::vector<int16_t> m_pcm; // decoded, at 16 kHz, not yet played
    int16_t m_lastSample = 0;
};
