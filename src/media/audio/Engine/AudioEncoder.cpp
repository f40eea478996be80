/*
 * Turns 16-bit samples into G.711, G.729 or Speex wide-band packets behind one interface.
 * CreateAudioEncoder builds the encoder for a codec type; each Encode call then takes one unit of
 * samples and returns 0 until enough units for a packet are gathered, when it writes the packet
 * and returns its bytes. The settings are held by pointer, so they must outlive the encoder.
 * Changes to them take effect at a reset request, which also drops a partly gathered packet.
 */
#include "AudioEncoder.h"

#include <algorithm>
#include <new>

#include "AudioCodecTable.h"
#include "G711.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

extern "C" {
#include <bcg729/encoder.h>
#include <speex/speex.h>
}

namespace {

// Room for 512 16-bit samples here and, in the wide-band buffer, 1024 floats, that is three whole
// frames of 320. Gathering does not check bounds, so the largest packet has to fit when
// kMaxFramesPerPacket or a unit grows.
constexpr int kGatherBytes = 1024;
constexpr int kWideGatherBytes = 4096;

// Missing settings mean one unit per packet. With a unit of 160, 2 frames give 320 samples and 0
// frames are raised to 1, giving 160.
int PacketSamples(const AudioEncoderSettings* aSettings, int aUnit)
{
    int frames = aSettings ? aSettings->framesPerPacket : 1;
    return std::clamp(frames, 1, kMaxFramesPerPacket) * aUnit;
}

// The part every gathering encoder shares: units appended until the packet is whole.
class GatheringEncoder : public AudioEncoder
{
public:
    GatheringEncoder(const AudioEncoderSettings* aSettings, int aUnit)
        : m_settings(aSettings), m_unit(aUnit), m_packetSamples(PacketSamples(aSettings, aUnit))
    {}
    ~GatheringEncoder() override { Zr_MempoolFree(nullptr, m_gather); }

    // Must succeed before the first Encode; the constructor leaves the buffer null.
    bool Allocate(int aBytes)
    {
        m_gather = static_cast<int16_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(aBytes)));
        return m_gather != nullptr;
    }

protected:
    // The packet size is read again only together with emptying the buffer, so it can't change
    // under a half-gathered packet.
    void Restart()
    {
        m_count = 0;
        m_packetSamples = PacketSamples(m_settings, m_unit);
    }
    // The packet's samples when this unit completes it, else null.
    const int16_t* Gather(const int16_t* aSamples)
    {
        // A one-unit packet skips the copy and hands back the caller's own samples, so the result
        // is good only during the current Encode.
        if (m_packetSamples == m_unit)
            return aSamples;
        std::copy(aSamples, aSamples + m_unit, m_gather + m_count);
        m_count += m_unit;
        if (m_count < m_packetSamples)
            return nullptr;
        // The samples stay in the buffer after the count is cleared, until the next unit
        // overwrites them. With a unit of 160 and a packet of 480, two calls give null and the
        // third returns all 480.
        m_count = 0;
        return m_gather;
    }

    const AudioEncoderSettings* m_settings;
    int m_unit;
    int m_packetSamples;
    int m_count = 0;
    int16_t* m_gather = nullptr;
};

class G711Encoder final : public GatheringEncoder
{
public:
    G711Encoder(const AudioEncoderSettings* aSettings, bool aALaw)
        : GatheringEncoder(aSettings, AudioCodec_GetUnitSamples(SE_CODEC_PCMA)), m_aLaw(aALaw)
    {}

    int Encode(const int16_t* aSamples, uint8_t* aOut) override
    {
        const int16_t* packet = Gather(aSamples);
        if (!packet)
            return 0;
        if (m_aLaw)
            G711_EncodeALaw(aOut, packet, m_packetSamples);
        else
            G711_EncodeULaw(aOut, packet, m_packetSamples);
        // G.711 makes one byte of each sample, so the sample count is also the byte count.
        return m_packetSamples;
    }
    int Control(int aRequest, void*) override
    {
        if (aRequest == SE_CODEC_CTL_RESET)
            Restart();
        return 0;
    }

private:
    bool m_aLaw;
};

class G729Encoder final : public GatheringEncoder
{
public:
    explicit G729Encoder(const AudioEncoderSettings* aSettings)
        : GatheringEncoder(aSettings, AudioCodec_GetUnitSamples(SE_CODEC_G729))
    {}
    ~G729Encoder() override
    {
        if (m_codec)
            closeBcg729EncoderChannel(m_codec);
    }

    // VAD off: every frame is a whole 10-byte frame.
    bool Open()
    {
        m_codec = initBcg729EncoderChannel(0);
        return m_codec != nullptr;
    }
    int Encode(const int16_t* aSamples, uint8_t* aOut) override
    {
        const int16_t* packet = Gather(aSamples);
        if (!packet)
            return 0;
        int written = 0;
        // Encodes the packet in codec frames of 80 samples and 10 bytes, laid end to end: 320
        // samples make 4 frames and 40 bytes. The packet must be a whole number of such frames.
        for (int at = 0; at < m_packetSamples; at += kG729FrameSamples) {
            uint8_t length = 0;
            bcg729Encoder(m_codec, packet + at, aOut + written, &length);
            written += length;
        }
        return written;
    }
    int Control(int aRequest, void*) override
    {
        if (aRequest != SE_CODEC_CTL_RESET)
            return 0;
        // The codec's state is reset by replacing the channel, closing the old one first so that
        // it doesn't leak.
        if (m_codec)
            closeBcg729EncoderChannel(m_codec);
        m_codec = initBcg729EncoderChannel(0);
        Restart();
        return 0;
    }

private:
    bcg729EncoderChannelContextStruct* m_codec = nullptr;
};

class WideBandEncoder final : public AudioEncoder
{
public:
    explicit WideBandEncoder(const AudioEncoderSettings* aSettings)
        : m_settings(aSettings), m_packetSamples(PacketSamples(aSettings, kWideBandFrameSamples))
    {}
    ~WideBandEncoder() override
    {
        // The bit buffer is initialised only after the codec was created, so this one test covers
        // both.
        if (m_codec) {
            speex_encoder_destroy(m_codec);
            speex_bits_destroy(&m_bits);
        }
        Zr_MempoolFree(nullptr, m_gather);
    }

    bool Allocate()
    {
        m_gather = static_cast<float*>(Zr_MempoolAlignedAlloc(nullptr, 16, kWideGatherBytes));
        return m_gather != nullptr;
    }
    bool Open()
    {
        m_codec = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
        if (!m_codec)
            return false;
        spx_int32_t rate = 16000;
        speex_encoder_ctl(m_codec, SPEEX_SET_SAMPLING_RATE, &rate);
        speex_bits_init(&m_bits);
        return true;
    }
    int Encode(const int16_t* aSamples, uint8_t* aOut) override
    {
        // Speex takes floats in the 16-bit range, so the values are not scaled. It may also
        // overwrite its input, which is why even a single-frame packet is copied first.
        for (int i = 0; i < kWideBandFrameSamples; ++i)
            m_gather[m_count + i] = aSamples[i];
        m_count += kWideBandFrameSamples;
        if (m_count < m_packetSamples)
            return 0;
        m_count = 0;
        speex_bits_reset(&m_bits);
        // All frames go into one bit stream without padding between them; only the end of the
        // packet is filled up to a whole byte.
        for (int at = 0; at < m_packetSamples; at += kWideBandFrameSamples)
            speex_encode(m_codec, m_gather + at, &m_bits);
        // The last argument caps the bytes written: a packet of two frames can take at most 640,
        // so aOut needs that much room.
        return speex_bits_write(&m_bits, reinterpret_cast<char*>(aOut), m_packetSamples);
    }
    int Control(int aRequest, void* aArgument) override
    {
        // Other requests go to Speex unchanged, with its own request numbers and result.
        if (aRequest != SE_CODEC_CTL_RESET)
            return speex_encoder_ctl(m_codec, aRequest, aArgument);
        spx_int32_t rate = 0;
        speex_encoder_ctl(m_codec, SPEEX_GET_BITRATE, &rate);
        // The configured bit rate reaches the codec only here; Open leaves the codec's default, so
        // a reset is needed before the setting counts.
        if (m_settings && m_settings->bitRate != rate) {
            rate = m_settings->bitRate;
            speex_encoder_ctl(m_codec, SPEEX_SET_BITRATE, &rate);
        }
        m_count = 0;
        m_packetSamples = PacketSamples(m_settings, kWideBandFrameSamples);
        return speex_encoder_ctl(m_codec, SPEEX_RESET_STATE, nullptr);
    }

private:
    const AudioEncoderSettings* m_settings;
    int m_packetSamples;
    int m_count = 0;
    float* m_gather = nullptr;
    void* m_codec = nullptr;
    SpeexBits m_bits{};
};

// The null test works because AudioEncoder's operator new is noexcept and returns null when the
// pool is exhausted.
template <class T, class... Args>
T* Make(const char* aObjectText, Args... aArgs)
{
    T* encoder = new T(aArgs...);
    if (!encoder)
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s", aObjectText);
    return encoder;
}

} // namespace

void* AudioEncoder::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(aSize));
}

void AudioEncoder::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

// Returns a ready encoder, or null for an unknown type or a failed step. An encoder that fails
// halfway is deleted, and its destructor releases what it had acquired. The caller owns the result
// and gives it to DestroyAudioEncoder.
AudioEncoder* CreateAudioEncoder(int32_t aType, const AudioEncoderSettings* aSettings)
{
    switch (aType) {
    case SE_CODEC_PCMA:
    case SE_CODEC_PCMU: {
        G711Encoder* encoder = Make<G711Encoder>("G711_CreateEncoder: Insufficient memory to allocate G711 encoder.",
                                                 aSettings, aType == SE_CODEC_PCMA);
        if (encoder && !encoder->Allocate(kGatherBytes)) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "G711_CreateEncoder: Insufficient memory to allocate G711 encoder buffer.");
            delete encoder;
            return nullptr;
        }
        return encoder;
    }
    case SE_CODEC_G729: {
        G729Encoder* encoder =
            Make<G729Encoder>("G729A_CreateEncoder: Insufficient memory to allocate G729 encoder.", aSettings);
        if (!encoder)
            return nullptr;
        if (!encoder->Open()) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "G729A_CreateEncoder: Insufficient memory to allocate G729 encoder.");
            delete encoder;
            return nullptr;
        }
        if (!encoder->Allocate(kGatherBytes)) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "G729A_CreateEncoder: Insufficient memory to allocate G729 encoder buffer.");
            delete encoder;
            return nullptr;
        }
        return encoder;
    }
    case SE_CODEC_VXWC_16K_20MS: {
        WideBandEncoder* encoder = Make<WideBandEncoder>(
            "VXWC20_CreateEncoder: Insufficient memory to allocate VXWC_16K20MS encoder buffer.", aSettings);
        if (!encoder)
            return nullptr;
        if (!encoder->Allocate()) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "VXWC20_CreateEncoder: Insufficient memory to allocate VXWC_16K20MS encoder buffer.");
            delete encoder;
            return nullptr;
        }
        if (!encoder->Open()) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "VXWC20_CreateEncoder: Insufficient memory to allocate VXWC_16K20MS encoder.");
            delete encoder;
            return nullptr;
        }
        return encoder;
    }
    default:
        return nullptr;
    }
}

// Null is accepted, since deleting null does nothing. The virtual destructor frees the codec and
// buffer of the actual encoder type.
void DestroyAudioEncoder(AudioEncoder* aEncoder)
{
    delete aEncoder;
}
