#pragma once
// The kit's codecs: a wide-band one at 16 kHz (20-ms frames), a narrow-band one at 8 kHz (10-ms frames, two a
// packet) and the two logarithmic ones at 8 kHz. Each object encodes and decodes one direction of one channel;
// samples cross it at the codec's own rate.
#include <cstdint>
#include <memory>
#include <vector>

#include "KwVoiceKit.h"
#include "KwVoiceKitExport.h"

class KW_VOICEKIT_EXPORT CKwVoiceKitCodec
{
public:
    virtual ~CKwVoiceKitCodec() = default;
    // The codec's record in the kit's list; null when the payload type is not in it.
    static const KwVoiceKitCodec* Find(int aPayloadType);
    static int Count();
    static const KwVoiceKitCodec& At(int aIndex);
    // The payload length that stands for a silent packet, 0 where the codec has none.
    static int SilenceBytes(int aPayloadType);
    static std::unique_ptr<CKwVoiceKitCodec> Create(int aPayloadType);

    int PayloadType() const { return m_record.pltype; }
    int Rate() const { return m_record.plfreq; }
    int PacketSamples() const { return m_record.pacsize; }
    virtual void SetBitRate(int aRate) { (void)aRate; }
    // One packet's samples (PacketSamples()) in, its payload out.
    virtual void Encode(const int16_t* aSamples, std::vector<uint8_t>& aPayload) = 0;
    // A payload in, its samples appended; false when the payload is not one of this codec's.
    virtual bool Decode(const uint8_t* aPayload, size_t aLength, std::vector<int16_t>& aSamples) = 0;
    // One packet's worth of samples standing for a lost packet.
    virtual void Conceal(std::vector<int16_t>& aSamples) = 0;

protected:
    explicit CKwVoiceKitCodec(const KwVoiceKitCodec& aRecord) : m_record(aRecord) {}
    KwVoiceKitCodec m_record;
};

// The logarithmic companding of the two 8-kHz codecs (payload types 0 and 8).
KW_VOICEKIT_EXPORT uint8_t KwVoiceKitLinearToMu(int16_t aSample);
KW_VOICEKIT_EXPORT int16_t KwVoiceKitMuToLinear(uint8_t aCode);
KW_VOICEKIT_EXPORT uint8_t KwVoiceKitLinearToA(int16_t aSample);
KW_VOICEKIT_EXPORT int16_t KwVoiceKitAToLinear(uint8_t aCode);
