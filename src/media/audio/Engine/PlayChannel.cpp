/*
 * Supplies a mixer with 10 ms blocks from one of two sources: packets decoded through a jitter
 * buffer, or PCM pulled from a user callback. Put and Get go through two member pointers that act
 * as the channel's state. Before Init, and after Release, they discard packets and yield nothing.
 * For a received stream Init arms the first-packet handler, and that packet switches both pointers
 * to steady operation. For a callback source Init sets just the getter, so packets sent to it are
 * still discarded. Each put handler ends by releasing its packet, even when insertion failed.
 */
#include "PlayChannel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "AudioCodecTable.h"
#include "AudioDecoder.h"
#include "JitterBuffer.h"
#include "KwPlatformClock.h"
#include "SoundEngine.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrSimpleRtpHeader.h"

extern "C" {
#include <speex/speex_resampler.h>
}

namespace {

// Tells Release how to dispose of m_decoder: wide band and G.729 decoders are created per channel
// and destroyed, while the A-law and u-law ones come from an Instance call and are merely
// forgotten. kNoDecoder must stay first, because m_decoderKind starts at 0.
enum DecoderKind
{
    kNoDecoder,
    kWideBand,
    kG729,
    kALaw,
    kULaw,
};

// The log text in PutPacket spells out 250, so the two must change together.
constexpr int kLogEvery = 250;

void ReleasePacket(uint8_t* aPacket, int aLength)
{
    ZrSimpleRtpHeader header;
    header.attach_packet(aPacket, aLength);
    header.free_packet();
}

} // namespace

// Acquires nothing that can fail; until Init succeeds, Put just releases packets and Get returns
// 0.
PlayChannel::PlayChannel(SoundEngine* aOwner, int aId, SoundEnginePcmDataCallback aCallback, void* aUserData,
                         int aPcmRate)
    : m_owner(aOwner), m_id(aId), m_pcmRate(aPcmRate), m_userData(aUserData), m_callback(aCallback)
{}

PlayChannel::~PlayChannel()
{
    Release();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "PlayChannel::~PlayChannel: The play channel(%d) is deleted.", m_id);
}

void PlayChannel::Release()
{
    // Back to the idle handlers, so that a later Put or Get does not reach the objects freed
    // below. Pointers and kind are cleared too, which makes a second Release harmless.
    m_put = &PlayChannel::PutNothing;
    m_get = &PlayChannel::GetNothing;
    // The jitter buffer was given the decoder in JbInitCodec, so it goes before the decoder does.
    if (m_jitterBuffer)
        JbFree(m_jitterBuffer);
    m_jitterBuffer = nullptr;
    if (m_decoderKind == kWideBand)
        WideBandDecoder_Destroy(m_decoder);
    else if (m_decoderKind == kG729)
        G729Decoder_Destroy(m_decoder);
    m_decoder = nullptr;
    m_decoderKind = kNoDecoder;
    if (m_resampler)
        speex_resampler_destroy(m_resampler);
    m_resampler = nullptr;
    delete[] m_block;
    delete[] m_pcmInput;
    m_block = nullptr;
    m_pcmInput = nullptr;
}

int PlayChannel::Init()
{
    if (!m_owner || !m_owner->IsInitialized())
        return SE_ERR_NOT_INITIALIZED;
    const int codec = m_owner->GetCodecType();
    const int codecRate = AudioCodec_GetSampleRate(codec);
    m_outputSamples = codecRate / 100;
    m_block = new (std::nothrow) int16_t[static_cast<size_t>(std::max(codecRate, 16000) / 100)]();
    if (!m_block) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "PlayChannel::Init: failed to create buffer.");
        return SE_ERR_NO_MEMORY;
    }
    if (!m_callback) {
        switch (codec) {
        case SE_CODEC_G729:
            return InitG729();
        case SE_CODEC_VXWC_8K:
        case SE_CODEC_VXWC_16K_20MS:
        case SE_CODEC_VXWC_32K_20MS:
            return InitCodec();
        case SE_CODEC_PCMA:
            return InitG711a();
        case SE_CODEC_PCMU:
            return InitG711u();
        default:
            return SE_ERR_NOT_SUPPORTED;
        }
    }
    m_pcmSamples = m_pcmRate / 100;
    if (m_pcmRate != codecRate) {
        // The size is held to at least 1 so that a zero or negative rate cannot become a huge
        // allocation; the test below then rejects it. A rate of 44100 gives 441 samples per block,
        // a rate of 50 gives 0 and fails.
        m_pcmInput = new (std::nothrow) int16_t[static_cast<size_t>(std::max(m_pcmSamples, 1))]();
        if (!m_pcmInput || m_pcmSamples <= 0) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "PlayChannel::Init: failed to create buffer.");
            return SE_ERR_NO_MEMORY;
        }
        int error = 0;
        m_resampler = speex_resampler_init(1, static_cast<spx_uint32_t>(m_pcmRate),
                                           static_cast<spx_uint32_t>(codecRate), 5, &error);
        if (!m_resampler)
            return SE_ERR_NO_MEMORY;
    }
    m_get = &PlayChannel::GetAudioData_C;
    return SE_OK;
}

int PlayChannel::Reset()
{
    // Init allocates without freeing what is already there, so Release has to come first. The id,
    // callback and started flag are kept.
    Release();
    return Init();
}

int PlayChannel::InitJitterBuffer(const char* aWhat, int aRate, int aPayloadType, int aFailure)
{
    if (JbCreate(&m_jitterBuffer) != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "PlayChannel::%s: failed to create jitter buffer", aWhat);
        Release();
        return aFailure;
    }
    JbDecoder decoder{nullptr, nullptr};
    bool made = true;
    switch (m_decoderKind) {
    case kWideBand:
        made = WideBandDecoder_Create(&m_decoder) == 0;
        decoder = {&g_WideBandDecoderPlugin, m_decoder};
        break;
    case kG729:
        made = G729Decoder_Create(&m_decoder) == 0;
        decoder = {&g_G729DecoderPlugin, m_decoder};
        break;
    case kALaw:
        m_decoder = ALawDecoder_Instance();
        decoder = {&g_ALawDecoderPlugin, m_decoder};
        break;
    default:
        m_decoder = ULawDecoder_Instance();
        decoder = {&g_ULawDecoderPlugin, m_decoder};
        break;
    }
    if (!made) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "PlayChannel::%s: failed to create decoder", aWhat);
        m_decoder = nullptr;
        // With the kind cleared, Release does not try to destroy a decoder that was never created.
        m_decoderKind = kNoDecoder;
        Release();
        return aFailure;
    }
    if (JbInitCodec(m_jitterBuffer, &decoder, aRate, aPayloadType) != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "PlayChannel::%s: failed to init jitter buffer", aWhat);
        Release();
        return aFailure;
    }
    // Nothing is pulled from the jitter buffer until the first packet has arrived; PutPacket_A
    // then installs the real getter.
    m_get = &PlayChannel::GetNothing;
    m_put = &PlayChannel::PutPacket_A;
    return SE_OK;
}

int PlayChannel::InitCodec()
{
    // The kind must be set before InitJitterBuffer, which picks the decoder by it. All three VXWC
    // codecs share this setup at 16000 Hz.
    m_decoderKind = kWideBand;
    return InitJitterBuffer("InitCodec(VXWC_16K20MS)", 16000, 97, SE_ERR_NO_MEMORY);
}

int PlayChannel::InitG729()
{
    m_decoderKind = kG729;
    return InitJitterBuffer("InitG729", 8000, 18, SE_ERR_THREAD);
}

int PlayChannel::InitG711a()
{
    m_decoderKind = kALaw;
    return InitJitterBuffer("InitG711a", 8000, 8, SE_ERR_THREAD);
}

int PlayChannel::InitG711u()
{
    m_decoderKind = kULaw;
    return InitJitterBuffer("InitG711u", 8000, 0, SE_ERR_THREAD);
}

// Returns false without a jitter buffer or packet, or when the buffer refuses it; the caller still
// owns the packet. The product is formed in 64 bits because in 32 bits it would overflow after
// about 268 seconds of clock time. 20 ms correspond to 320 units.
bool PlayChannel::Insert(uint8_t* aPacket, int aLength)
{
    // Arrival in 16 kHz units, for every codec.
    const uint32_t arrival = static_cast<uint32_t>(static_cast<uint64_t>(timeGetTime()) * 16000 / 1000);
    return m_jitterBuffer && aPacket && JbRecIn(m_jitterBuffer, aPacket, aLength, arrival) == 0;
}

// Handles the first packet, then hands over to PutPacket. The switch happens even if insertion
// failed, so one bad packet does not keep the channel silent.
void PlayChannel::PutPacket_A(uint8_t* aPacket, int aLength)
{
    if (!Insert(aPacket, aLength))
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "PlayChannel::PutPacket_A: failed to put packet to jitter buffer");
    m_put = &PlayChannel::PutPacket;
    m_get = &PlayChannel::GetAudioData_A;
    m_packets = 0;
    m_started.store(1);
    ReleasePacket(aPacket, aLength);
}

void PlayChannel::PutPacket(uint8_t* aPacket, int aLength)
{
    // The logged payload type is the low seven bits of the second RTP byte, without the marker
    // bit: 0x92 gives 18. It is -1 when the packet is too short to hold that byte.
    if (!Insert(aPacket, aLength))
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "PlayChannel::PutPacket_A: failed to put packet to jitter buffer: nPacketSize = %d payload = %d",
                       aLength, aPacket && aLength > 1 ? aPacket[1] & 0x7F : -1);
    if (++m_packets >= kLogEvery) {
        m_packets = 0;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "PlayChannel::PutPacket: Receive 250 packets on channel %d", m_id);
    }
    ReleasePacket(aPacket, aLength);
}

void PlayChannel::PutNothing(uint8_t* aPacket, int aLength)
{
    ReleasePacket(aPacket, aLength);
}

int PlayChannel::GetNothing(int16_t*)
{
    return 0;
}

int PlayChannel::GetAudioData_A(int16_t* aOut)
{
    int length = 0;
    uint32_t ssrc = 0;
    if (JbRecOut(m_jitterBuffer, aOut, &length, &ssrc) != 0)
        return 0;
    // Stored before the output type is checked, so the source stays current even while the stream
    // is left out of the mix.
    m_ssrc = ssrc;
    // From the 13th concealment in a row the stream is left out of the mix.
    if (JbGetOutputType(m_jitterBuffer) == 2)
        return 0;
    return length;
}

int PlayChannel::GetAudioData_C(int16_t* aOut)
{
    if (!m_resampler) {
        const int written = m_callback(m_userData, aOut, m_outputSamples);
        // The callback wrote straight into aOut; a larger count than was asked for is cut to one
        // block, and a negative one becomes 0.
        return written > 0 ? std::min(written, m_outputSamples) : 0;
    }
    const int written = m_callback(m_userData, m_pcmInput, m_pcmSamples);
    if (written <= 0)
        return 0;
    // A short read is padded with silence so that the resampler gets a full 10 ms and its output
    // keeps pace.
    if (written < m_pcmSamples)
        std::fill(m_pcmInput + written, m_pcmInput + m_pcmSamples, int16_t{0});
    spx_uint32_t inLength = static_cast<spx_uint32_t>(m_pcmSamples);
    spx_uint32_t outLength = static_cast<spx_uint32_t>(m_outputSamples);
    speex_resampler_process_int(m_resampler, 0, m_pcmInput, &inLength, aOut, &outLength);
    // The resampler may deliver fewer samples than requested; the rest is silenced because a full
    // block is reported.
    if (static_cast<int>(outLength) < m_outputSamples)
        std::fill(aOut + outLength, aOut + m_outputSamples, int16_t{0});
    return m_outputSamples;
}
