/*
 * Turns one packet's samples into payload bytes and back, through speex, bcg729 or the companding
 * functions at the end. A static table holds the codec records, and Create looks the payload type
 * up there before it picks a class. Encode replaces the payload it is given, while Decode and
 * Conceal append to the sample vector. The decoders carry state from one call to the next, so one
 * object must see a stream's packets and losses in playing order. Silence payloads are told by
 * their length alone and skip the decoder.
 */
#include "KwVoiceKitCodec.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

namespace {

// The row order is the index order that At hands out. A row holds 20 ms: 320 samples at 16000 Hz
// or 160 at 8000 Hz. A payload type added here without a case in Create gets CLog, which treats
// any type but 0 as A law.
const KwVoiceKitCodec g_codecs[] = {
    {103, "VKWIDE", 16000, 320, 1, 15000},
    {18, "VKNARROW", 8000, 160, 1, 8000},
    {0, "VKLOGU", 8000, 160, 1, 64000},
    {8, "VKLOGA", 8000, 160, 1, 64000},
};

// The wide-band codec: one 20-ms frame a packet; a 13-byte frame of zeros stands for silence.
class CWide final : public CKwVoiceKitCodec
{
public:
    explicit CWide(const KwVoiceKitCodec& aRecord) : CKwVoiceKitCodec(aRecord)
    {
        const SpeexMode* mode = speex_lib_get_mode(SPEEX_MODEID_WB);
        m_encoder = speex_encoder_init(mode);
        m_decoder = speex_decoder_init(mode);
        speex_bits_init(&m_bits);
        // Has to follow speex_encoder_init, since it sets the rate on that encoder.
        SetBitRate(aRecord.rate);
    }
    ~CWide() override
    {
        speex_bits_destroy(&m_bits);
        speex_encoder_destroy(m_encoder);
        speex_decoder_destroy(m_decoder);
    }
    void SetBitRate(int aRate) override
    {
        spx_int32_t rate = aRate;
        speex_encoder_ctl(m_encoder, SPEEX_SET_BITRATE, &rate);
    }
    void Encode(const int16_t* aSamples, std::vector<uint8_t>& aPayload) override
    {
        speex_bits_reset(&m_bits);
        // speex_encode_int takes a non-const buffer, so the caller's samples are copied instead of
        // being cast.
        std::vector<spx_int16_t> frame(aSamples, aSamples + 320);
        speex_encode_int(m_encoder, frame.data(), &m_bits);
        // Sized for all the bits first, then cut to the count of bytes that speex_bits_write
        // reports as written.
        aPayload.resize(static_cast<size_t>(speex_bits_nbytes(&m_bits)));
        aPayload.resize(static_cast<size_t>(
            speex_bits_write(&m_bits, reinterpret_cast<char*>(aPayload.data()), static_cast<int>(aPayload.size()))));
        // A coded frame of the silence frame's length would read as silence.
        if (aPayload.size() == 13)
            aPayload.push_back(0);
    }
    bool Decode(const uint8_t* aPayload, size_t aLength, std::vector<int16_t>& aSamples) override
    {
        // Must agree with SilenceBytes(103). The decoder is not run, so its state stays where the
        // last coded frame left it.
        if (aLength == 13) {
            aSamples.insert(aSamples.end(), 320, 0);
            return true;
        }
        speex_bits_read_from(&m_bits, reinterpret_cast<const char*>(aPayload), static_cast<int>(aLength));
        spx_int16_t out[320];
        // Any result but 0 means the end of the stream or corrupt data; nothing has been appended
        // by then.
        if (speex_decode_int(m_decoder, &m_bits, out) != 0)
            return false;
        aSamples.insert(aSamples.end(), out, out + 320);
        return true;
    }
    void Conceal(std::vector<int16_t>& aSamples) override
    {
        spx_int16_t out[320];
        // Null bits tell speex that the frame was lost, and it makes one up from the decoder's
        // state.
        speex_decode_int(m_decoder, nullptr, out);
        aSamples.insert(aSamples.end(), out, out + 320);
    }

private:
    void* m_encoder;
    void* m_decoder;
    SpeexBits m_bits;
};

// The narrow-band codec: two 10-byte frames a packet; a 2-byte payload stands for silence.
class CNarrow final : public CKwVoiceKitCodec
{
public:
    // The 0 leaves the encoder's own voice detection off, so each frame codes to 10 bytes and
    // Encode can put the second one at offset 10.
    explicit CNarrow(const KwVoiceKitCodec& aRecord)
        : CKwVoiceKitCodec(aRecord), m_encoder(initBcg729EncoderChannel(0)), m_decoder(initBcg729DecoderChannel())
    {}
    ~CNarrow() override
    {
        closeBcg729EncoderChannel(m_encoder);
        closeBcg729DecoderChannel(m_decoder);
    }
    void Encode(const int16_t* aSamples, std::vector<uint8_t>& aPayload) override
    {
        aPayload.assign(20, 0);
        for (int i = 0; i < 2; ++i) {
            uint8_t length = 0;
            bcg729Encoder(m_encoder, aSamples + 80 * i, aPayload.data() + 10 * i, &length);
        }
    }
    bool Decode(const uint8_t* aPayload, size_t aLength, std::vector<int16_t>& aSamples) override
    {
        if (aLength == 2) {
            aSamples.insert(aSamples.end(), 160, 0);
            return true;
        }
        // Any whole number of 10-byte frames is taken, not just two: 30 bytes give 240 samples,
        // while 32 bytes are refused before anything is decoded.
        if (aLength == 0 || aLength % 10 != 0)
            return false;
        for (size_t at = 0; at < aLength; at += 10) {
            int16_t out[80];
            bcg729Decoder(m_decoder, aPayload + at, 10, 0, 0, 0, out);
            aSamples.insert(aSamples.end(), out, out + 80);
        }
        return true;
    }
    void Conceal(std::vector<int16_t>& aSamples) override
    {
        for (int i = 0; i < 2; ++i) {
            int16_t out[80];
            // No bits and the erasure flag set: the decoder fills in 80 samples from its past,
            // twice for a packet.
            bcg729Decoder(m_decoder, nullptr, 0, 1, 0, 0, out);
            aSamples.insert(aSamples.end(), out, out + 80);
        }
    }

private:
    bcg729EncoderChannelContextStruct* m_encoder;
    bcg729DecoderChannelContextStruct* m_decoder;
};

// The logarithmic codecs: a byte a sample; a lost packet repeats the last one at half its level.
class CLog final : public CKwVoiceKitCodec
{
public:
    explicit CLog(const KwVoiceKitCodec& aRecord) : CKwVoiceKitCodec(aRecord), m_mu(aRecord.pltype == 0) {}
    void Encode(const int16_t* aSamples, std::vector<uint8_t>& aPayload) override
    {
        aPayload.resize(160);
        for (int i = 0; i < 160; ++i)
            aPayload[i] = m_mu ? KwVoiceKitLinearToMu(aSamples[i]) : KwVoiceKitLinearToA(aSamples[i]);
    }
    bool Decode(const uint8_t* aPayload, size_t aLength, std::vector<int16_t>& aSamples) override
    {
        if (aLength == 0)
            return false;
        // Kept for Conceal. A byte is a sample, so the payload's length sets how many samples come
        // out.
        m_last.clear();
        for (size_t i = 0; i < aLength; ++i)
            m_last.push_back(m_mu ? KwVoiceKitMuToLinear(aPayload[i]) : KwVoiceKitAToLinear(aPayload[i]));
        aSamples.insert(aSamples.end(), m_last.begin(), m_last.end());
        return true;
    }
    void Conceal(std::vector<int16_t>& aSamples) override
    {
        // A shorter last packet is filled up with zeros and a longer one is cut to 160; before the
        // first packet this gives silence. The halved samples stay in m_last, so losses in a row
        // fade out: 8000, 4000, 2000.
        m_last.resize(160, 0);
        for (int16_t& sample : m_last)
            sample = static_cast<int16_t>(sample / 2);
        aSamples.insert(aSamples.end(), m_last.begin(), m_last.end());
    }

private:
    bool m_mu;
    std::vector<int16_t> m_last;
};

} // namespace

const KwVoiceKitCodec* CKwVoiceKitCodec::Find(int aPayloadType)
{
    for (const KwVoiceKitCodec& codec : g_codecs) {
        if (codec.pltype == aPayloadType)
            return &codec;
    }
    return nullptr;
}

int CKwVoiceKitCodec::Count()
{
    return static_cast<int>(std::size(g_codecs));
}

// aIndex must lie between 0 and Count() - 1.
const KwVoiceKitCodec& CKwVoiceKitCodec::At(int aIndex)
{
    return g_codecs[aIndex];
}

// The lengths must stay equal to the ones the Decode methods compare with.
int CKwVoiceKitCodec::SilenceBytes(int aPayloadType)
{
    switch (aPayloadType) {
    case 103:
        return 13;
    case 18:
        return 2;
    default:
        return 0;
    }
}

std::unique_ptr<CKwVoiceKitCodec> CKwVoiceKitCodec::Create(int aPayloadType)
{
    const KwVoiceKitCodec* record = Find(aPayloadType);
    if (!record)
        return nullptr;
    switch (aPayloadType) {
    case 103:
        return std::make_unique<CWide>(*record);
    case 18:
        return std::make_unique<CNarrow>(*record);
    default:
        return std::make_unique<CLog>(*record);
    }
}

// The classic companding: segment and mantissa of the biased magnitude, on 14 (mu) or 13 (A) bits,
// rounded as sox rounds.
namespace {

// Counts the segment ends below aValue, each end being twice the last plus one. With a first end
// of 63, 283 passes 63, 127 and 255 and gives 3; a result of 8 means the value lies above the last
// segment.
int SegmentOf(int aValue, int aFirstEnd)
{
    int segment = 0;
    for (int end = aFirstEnd; segment < 8 && aValue > end; end = end * 2 + 1)
        ++segment;
    return segment;
}

} // namespace

// 1000 becomes 250 on 14 bits and 283 with the bias: segment 3, mantissa 1, code 0x31, sent
// inverted as 0xCE. The clip at 8159 plus 33 makes 8192, just past the last end, so the loudest
// samples take the segment 8 branch.
uint8_t KwVoiceKitLinearToMu(int16_t aSample)
{
    int value = (aSample + 2) >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    value = std::min(value, 8159) + 0x21;
    int segment = SegmentOf(value, 0x3F);
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    return static_cast<uint8_t>(((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask);
}

// Undoes the inversion and returns the middle of the step: 0xCE gives (8 + 132) * 8 - 132 = 988.
// The largest result is 32124, so the cast loses nothing.
int16_t KwVoiceKitMuToLinear(uint8_t aCode)
{
    int code = ~aCode & 0xFF;
    int sign = code & 0x80;
    int exponent = (code >> 4) & 0x07;
    int mantissa = code & 0x0F;
    int sample = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>(sign ? -sample : sample);
}

uint8_t KwVoiceKitLinearToA(int16_t aSample)
{
    int value = (aSample + 4) >> 3;
    int mask = 0xD5;
    if (value < 0) {
        // The extra 1 folds -1 onto 0, so both signs have a full first step and no code stands for
        // zero.
        value = -value - 1;
        mask = 0x55;
    }
    int segment = SegmentOf(value, 0x1F);
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    // Segments 0 and 1 share one step size, hence the same shift. For 1000 the value is 125:
    // segment 2, mantissa 15, code 0x2F, sent as 0xFA.
    int code = (segment << 4) | ((segment < 2 ? value >> 1 : value >> segment) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t KwVoiceKitAToLinear(uint8_t aCode)
{
    int code = aCode ^ 0x55;
    int exponent = (code >> 4) & 0x07;
    int mantissa = code & 0x0F;
    // Segment 0 has no implied leading bit. 0xFA gives (240 + 264) * 2 = 1008.
    int sample = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return static_cast<int16_t>((code & 0x80) ? sample : -sample);
}
