#include "AudioDecoder.h"

#include <cmath>
#include <new>

#include "AudioCodecTable.h"
#include "G711.h"
#include "ZrLog.h"
#include "ZrMempool.h"

extern "C" {
#include <bcg729/decoder.h>
#include <speex/speex.h>
}

namespace {

constexpr int kG711ConcealSamples = 160;

// Bits of one layer, header included, by sub-mode (the codec's own sizes); 0 marks a mode that does not exist.
constexpr int kWideLayerBits[8] = {4, 36, 112, 192, 352, 0, 0, 0};
constexpr int kNarrowFrameBits[9] = {5, 43, 119, 160, 220, 300, 364, 492, 79};
// Bits skipped after an in-band request code (mode 14).
constexpr int kInBandBits[16] = {1, 1, 4, 4, 4, 4, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64};
constexpr int kUserInBandMode = 13;
constexpr int kInBandMode = 14;
constexpr int kTerminatorMode = 15;

class BitReader
{
public:
    BitReader(const uint8_t* aBytes, int aLength) : m_bytes(aBytes), m_bits(aLength * 8) {}
    int Left() const { return m_bits - m_at; }
    int At() const { return m_at; }
    unsigned Read(int aCount)
    {
        unsigned value = 0;
        for (int i = 0; i < aCount; ++i, ++m_at)
            value = (value << 1) | ((m_bytes[m_at >> 3] >> (7 - (m_at & 7))) & 1);
        return value;
    }
    bool Skip(int aCount)
    {
        if (aCount > Left())
            return false;
        m_at += aCount;
        return true;
    }

private:
    const uint8_t* m_bytes;
    int m_bits;
    int m_at = 0;
};

struct WideBandDecoder
{
    void* codec;
    SpeexBits bits;
    float frame[480]; // 1920 bytes
};

int CheckFlag(int aFlag)
{
    return aFlag ? 0 : -1;
}

float PeakMagnitude(const float* aSamples, int aCount)
{
    float peak = 0;
    for (int i = 0; i < aCount; ++i)
        peak = std::fmax(peak, std::fabs(aSamples[i]));
    return peak;
}

int16_t Saturate(float aValue)
{
    long rounded = std::lround(aValue);
    return static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

int WideBandDecode(void* aInstance, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    WideBandDecoder* decoder = static_cast<WideBandDecoder*>(aInstance);
    if (!decoder || !aOut)
        return -1;
    if (aSpeechType)
        *aSpeechType = 1;
    if (aLength <= 0 || !aBytes) {
        speex_decode(decoder->codec, nullptr, decoder->frame);
        WideBand_FloatsToSamples(decoder->frame, aOut);
        return kWideBandFrameSamples;
    }
    int offsets[kAudioDecoderMaxFrames];
    int frames = WideBand_WalkFrames(aBytes, aLength, offsets, kAudioDecoderMaxFrames);
    if (frames < 0)
        return -1;
    int written = 0;
    for (int i = 0; i < frames; ++i) {
        speex_bits_read_from(&decoder->bits, reinterpret_cast<const char*>(aBytes), aLength);
        speex_bits_advance(&decoder->bits, offsets[i]);
        if (speex_decode(decoder->codec, &decoder->bits, decoder->frame) != 0)
            continue;
        WideBand_FloatsToSamples(decoder->frame, aOut + written);
        written += kWideBandFrameSamples;
    }
    return written;
}

int WideBandConceal(void*, int16_t*, int aFrames)
{
    return aFrames * kWideBandFrameSamples;
}

int G729Decode(void* aInstance, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    auto* codec = static_cast<bcg729DecoderChannelContextStruct*>(aInstance);
    if (!codec || !aOut || !aBytes || aLength < kG729FrameBytes)
        return -1;
    if (aSpeechType)
        *aSpeechType = 1;
    int frames = aLength / kG729FrameBytes;
    if (frames > kAudioDecoderMaxSamples / kG729FrameSamples)
        frames = kAudioDecoderMaxSamples / kG729FrameSamples;
    for (int i = 0; i < frames; ++i)
        bcg729Decoder(codec, aBytes + i * kG729FrameBytes, kG729FrameBytes, 0, 0, 0, aOut + i * kG729FrameSamples);
    return frames * kG729FrameSamples;
}

int G729Conceal(void* aInstance, int16_t* aOut, int aFrames)
{
    auto* codec = static_cast<bcg729DecoderChannelContextStruct*>(aInstance);
    if (!codec || !aOut || aFrames < 0)
        return -1;
    if (aFrames > kAudioDecoderMaxSamples / kG729FrameSamples)
        aFrames = kAudioDecoderMaxSamples / kG729FrameSamples;
    for (int i = 0; i < aFrames; ++i)
        bcg729Decoder(codec, nullptr, 0, 1, 0, 0, aOut + i * kG729FrameSamples);
    return aFrames * kG729FrameSamples;
}

int G711Decode(bool aALaw, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    if (!aOut || (aLength > 0 && !aBytes))
        return -1;
    if (aSpeechType)
        *aSpeechType = 1;
    if (aLength <= 0)
        return 0;
    if (aLength > kAudioDecoderMaxSamples)
        aLength = kAudioDecoderMaxSamples;
    if (aALaw)
        G711_DecodeALaw(aOut, aBytes, aLength);
    else
        G711_DecodeULaw(aOut, aBytes, aLength);
    return aLength;
}

int ALawDecode(void*, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    return G711Decode(true, aBytes, aLength, aOut, aSpeechType);
}

int ULawDecode(void*, const uint8_t* aBytes, int aLength, int16_t* aOut, int16_t* aSpeechType)
{
    return G711Decode(false, aBytes, aLength, aOut, aSpeechType);
}

int G711Conceal(void*, int16_t*, int aFrames)
{
    return aFrames * kG711ConcealSamples;
}

} // namespace

const AudioDecoderPlugin g_WideBandDecoderPlugin = {WideBandDecode, WideBandConceal, CheckFlag};
const AudioDecoderPlugin g_G729DecoderPlugin = {G729Decode, G729Conceal, CheckFlag};
const AudioDecoderPlugin g_ALawDecoderPlugin = {ALawDecode, G711Conceal, CheckFlag};
const AudioDecoderPlugin g_ULawDecoderPlugin = {ULawDecode, G711Conceal, CheckFlag};

// A frame louder than full scale is scaled down as a whole, not clipped sample by sample.
void WideBand_FloatsToSamples(const float* aFrame, int16_t* aOut)
{
    float peak = PeakMagnitude(aFrame, kWideBandFrameSamples);
    float scale = peak > 32768.0f ? 32767.0f / peak : 1.0f;
    for (int i = 0; i < kWideBandFrameSamples; ++i)
        aOut[i] = Saturate(aFrame[i] * scale);
}

int WideBand_WalkFrames(const uint8_t* aBytes, int aLength, int* aOffsets, int aMaxFrames)
{
    if (!aBytes || aLength <= 0)
        return -1;
    BitReader reader(aBytes, aLength);
    int frames = 0;
    int layers = 0;
    // Fewer than five bits left are the packet's terminator padding.
    while (reader.Left() >= 5) {
        int start = reader.At();
        if (reader.Read(1)) {
            int mode = static_cast<int>(reader.Read(3));
            if (kWideLayerBits[mode] == 0) {
                ZR_LOG_WRITE_A(ZrLogLevelWarning, "SPX_GETNEXT: Invalid mode encountered. The stream is corrupted.");
                return -1;
            }
            if (++layers > 2 || !reader.Skip(kWideLayerBits[mode] - 4))
                return -1;
            continue;
        }
        layers = 0;
        int mode = static_cast<int>(reader.Read(4));
        if (mode <= 8) {
            if (!reader.Skip(kNarrowFrameBits[mode] - 5))
                return -1;
            if (frames == aMaxFrames)
                return -1;
            aOffsets[frames++] = start;
        } else if (mode == kUserInBandMode) {
            if (reader.Left() < 5 || !reader.Skip(static_cast<int>(reader.Read(5)) * 8))
                return -1;
        } else if (mode == kInBandMode) {
            if (reader.Left() < 4 || !reader.Skip(kInBandBits[reader.Read(4)]))
                return -1;
        } else if (mode == kTerminatorMode) {
            break;
        } else {
            return -1;
        }
    }
    return frames;
}

int WideBandDecoder_Create(void** aInstance)
{
    if (!aInstance)
        return -1;
    *aInstance = nullptr;
    void* block = Zr_MempoolAlignedAlloc(nullptr, 16, sizeof(WideBandDecoder));
    if (!block)
        return -1;
    WideBandDecoder* decoder = new (block) WideBandDecoder{};
    decoder->codec = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    if (!decoder->codec) {
        Zr_MempoolFree(nullptr, block);
        return -1;
    }
    spx_int32_t rate = 16000;
    speex_decoder_ctl(decoder->codec, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_bits_init(&decoder->bits);
    *aInstance = decoder;
    return 0;
}

void WideBandDecoder_Destroy(void* aInstance)
{
    WideBandDecoder* decoder = static_cast<WideBandDecoder*>(aInstance);
    if (!decoder)
        return;
    speex_decoder_destroy(decoder->codec);
    speex_bits_destroy(&decoder->bits);
    Zr_MempoolFree(nullptr, decoder);
}

int G729Decoder_Create(void** aInstance)
{
    if (!aInstance)
        return -1;
    *aInstance = initBcg729DecoderChannel();
    return *aInstance ? 0 : -1;
}

void G729Decoder_Destroy(void* aInstance)
{
    if (aInstance)
        closeBcg729DecoderChannel(static_cast<bcg729DecoderChannelContextStruct*>(aInstance));
}

void* ALawDecoder_Instance()
{
    return reinterpret_cast<void*>(1);
}

void* ULawDecoder_Instance()
{
    return nullptr;
}
