/*
 * Turns Windows Media audio packets (WMA 2 and WMA Pro) into interleaved 16-bit PCM through
 * libavcodec. The input type leads: it opens the decoder in TypesChanged, and the one output type
 * offered has the same channel count and sample rate. Input copies a buffer into a packet, sends
 * it and takes out frames until none is ready, and QueueFrame converts them to PCM for Queue. The
 * packet and frame objects are allocated in TypesChanged and reused by Input, which unreferences
 * them after use.
 */
#include "internal/CKwWmaDecoderDmo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// A damaged stream can decode to NaN, which has no integer value: it becomes silence.
int16_t ToS16(float aValue)
{
    if (std::isnan(aValue))
        return 0;
    // Full scale is 32768, so 0.5 gives 16384, while 1.0 gives 32768 and is clamped to 32767. The
    // clamp must come before the cast, as a float outside the range of int16_t has no defined
    // conversion.
    float scaled = std::nearbyint(aValue * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

// Used both to test a proposed type and to open the decoder that does the work. aExtra must point
// to at least cbSize readable bytes and is not read when cbSize is 0. Null means that the format
// was refused, memory ran out or libavcodec would not open.
KwAvContext KwDmoOpenWmaDecoder(const WAVEFORMATEX& aFormat, const BYTE* aExtra)
{
    AVCodecID id = aFormat.wFormatTag == WAVE_FORMAT_WMAUDIO2   ? AV_CODEC_ID_WMAV2
                   : aFormat.wFormatTag == WAVE_FORMAT_WMAUDIO3 ? AV_CODEC_ID_WMAPRO
                                                                : AV_CODEC_ID_NONE;
    const AVCodec* codec = avcodec_find_decoder(id);
    // An unknown format tag ends here too, since no decoder is found for AV_CODEC_ID_NONE.
    if (codec == nullptr || aFormat.nChannels < 1 || aFormat.nChannels > 8 || aFormat.nSamplesPerSec < 1000 ||
        aFormat.nSamplesPerSec > 96000 || aFormat.nBlockAlign == 0) {
        return nullptr;
    }
    KwAvContext context(avcodec_alloc_context3(codec));
    if (!context) {
        return nullptr;
    }
    context->sample_rate = static_cast<int>(aFormat.nSamplesPerSec);
    av_channel_layout_default(&context->ch_layout, aFormat.nChannels);
    context->bit_rate = static_cast<int64_t>(aFormat.nAvgBytesPerSec) * 8;
    context->block_align = aFormat.nBlockAlign;
    context->bits_per_coded_sample = aFormat.wBitsPerSample;
    if (aFormat.cbSize > 0) {
        // libavcodec may read past the end of the codec data, so the block has zeroed padding that
        // extradata_size does not count.
        context->extradata = static_cast<uint8_t*>(av_mallocz(aFormat.cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata == nullptr) {
            return nullptr;
        }
        std::memcpy(context->extradata, aExtra, aFormat.cbSize);
        context->extradata_size = aFormat.cbSize;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

HRESULT CKwWmaDecoderDmo::Make(IUnknown** aObject)
{
    *aObject = static_cast<IMediaObject*>(new (std::nothrow) CKwWmaDecoderDmo);
    return *aObject != nullptr ? S_OK : E_OUTOFMEMORY;
}

CKwWmaDecoderDmo::CKwWmaDecoderDmo() : CKwDmoBase(true) {}

HRESULT CKwWmaDecoderDmo::InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    if (aIndex > 1) {
        return DMO_E_NO_MORE_ITEMS;
    }
    return KwDmoMakePartialType(aType, MEDIATYPE_Audio, aIndex == 0 ? MEDIASUBTYPE_WMAUDIO2 : MEDIASUBTYPE_WMAUDIO3);
}

HRESULT CKwWmaDecoderDmo::OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    // Channels and rate are copied from the input type, so there is nothing to offer before it is
    // set.
    if (!HaveInput()) {
        return DMO_E_TYPE_NOT_SET;
    }
    if (aIndex > 0) {
        return DMO_E_NO_MORE_ITEMS;
    }
    return KwDmoMakePcmTypeLike(aType, *KwDmoWaveFormat(InputType()));
}

bool CKwWmaDecoderDmo::AcceptsInput(const DMO_MEDIA_TYPE& aType)
{
    const WAVEFORMATEX* format = KwDmoWaveFormat(aType);
    // Subtype and format tag must name the same codec, because the decoder is picked by the tag
    // alone.
    if (aType.majortype != MEDIATYPE_Audio || format == nullptr ||
        !((aType.subtype == MEDIASUBTYPE_WMAUDIO2 && format->wFormatTag == WAVE_FORMAT_WMAUDIO2) ||
          (aType.subtype == MEDIASUBTYPE_WMAUDIO3 && format->wFormatTag == WAVE_FORMAT_WMAUDIO3))) {
        return false;
    }
    // Whether libavcodec takes the codec data too.
    return static_cast<bool>(KwDmoOpenWmaDecoder(*format, aType.pbFormat + sizeof(WAVEFORMATEX)));
}

bool CKwWmaDecoderDmo::AcceptsOutput(const DMO_MEDIA_TYPE& aType)
{
    const WAVEFORMATEX* format = KwDmoWaveFormat(aType);
    if (aType.majortype != MEDIATYPE_Audio || aType.subtype != MEDIASUBTYPE_PCM || format == nullptr ||
        format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 || !HaveInput()) {
        return false;
    }
    const WAVEFORMATEX* input = KwDmoWaveFormat(InputType());
    // Nothing here resamples or remixes, so both counts must match; a stereo block is 2 * 2 = 4
    // bytes.
    return format->nChannels == input->nChannels && format->nSamplesPerSec == input->nSamplesPerSec &&
           format->nBlockAlign == 2 * format->nChannels;
}

// The old decoder goes first, so clearing the input type leaves none behind. The output type plays
// no part in the opening. False means that the decoder, the frame or the packet could not be had.
bool CKwWmaDecoderDmo::TypesChanged()
{
    m_codec.reset();
    if (!HaveInput()) {
        return true;
    }
    const WAVEFORMATEX* input = KwDmoWaveFormat(InputType());
    m_codec = KwDmoOpenWmaDecoder(*input, InputType().pbFormat + sizeof(WAVEFORMATEX));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    return m_codec && m_frame && m_packet;
}

HRESULT CKwWmaDecoderDmo::Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime)
{
    if (aLength == 0) {
        return S_OK;
    }
    // av_new_packet adds the padding that libavcodec needs behind the data, which the caller's
    // buffer need not have.
    if (av_new_packet(m_packet.get(), static_cast<int>(aLength)) < 0) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(m_packet->data, aData, aLength);
    bool hasTime = (aFlags & DMO_INPUT_DATA_BUFFERF_TIME) != 0;
    int sent = avcodec_send_packet(m_codec.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    HRESULT result = sent < 0 ? E_FAIL : S_OK;
    // Runs even after a refused packet, so frames that are ready still get queued although the
    // call returns E_FAIL. Emptying the decoder also makes room for the next packet; EAGAIN is the
    // normal way out.
    for (;;) {
        int got = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
            break;
        }
        if (got < 0) {
            result = E_FAIL;
            break;
        }
        QueueFrame(*m_frame, hasTime, aTime);
        hasTime = false; // later frames of the same input follow on
        av_frame_unref(m_frame.get());
    }
    return result;
}

void CKwWmaDecoderDmo::QueueFrame(const AVFrame& aFrame, bool aHasTime, REFERENCE_TIME aTime)
{
    const WAVEFORMATEX* input = KwDmoWaveFormat(InputType());
    const int channels = input->nChannels;
    if (aFrame.ch_layout.nb_channels != channels || aFrame.nb_samples <= 0) {
        return; // not the announced layout: nothing the output type can carry
    }
    Unit unit;
    // Two bytes a sample: 2048 samples in stereo take 8192 bytes.
    unit.m_bytes.resize(static_cast<size_t>(aFrame.nb_samples) * channels * 2);
    auto* out = reinterpret_cast<int16_t*>(unit.m_bytes.data());
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(aFrame.format)) != 0;
    const AVSampleFormat packed = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(aFrame.format));
    for (int i = 0; i < aFrame.nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* plane = aFrame.extended_data[planar ? c : 0];
            // Planar formats keep one plane per channel, indexed by sample alone. Packed ones
            // interleave in plane 0, where sample 10 of channel 1 in stereo is at 10 * 2 + 1 = 21.
            size_t at = planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * channels + c;
            // A sample format other than the three below leaves this 0, giving silence of the
            // right length.
            int16_t value = 0;
            if (packed == AV_SAMPLE_FMT_FLT) {
                value = ToS16(reinterpret_cast<const float*>(plane)[at]);
            } else if (packed == AV_SAMPLE_FMT_S16) {
                value = reinterpret_cast<const int16_t*>(plane)[at];
            } else if (packed == AV_SAMPLE_FMT_S32) {
                value = static_cast<int16_t>(reinterpret_cast<const int32_t*>(plane)[at] >> 16);
            }
            out[static_cast<size_t>(i) * channels + c] = value;
        }
    }
    unit.m_hasTime = aHasTime;
    unit.m_time = aTime;
    Queue(std::move(unit));
}

// Forgets what the decoder carries over from earlier packets, so that it does not mix into what
// follows. The decoder is null while no input type is set.
void CKwWmaDecoderDmo::OnFlush()
{
    if (m_codec) {
        avcodec_flush_buffers(m_codec.get());
    }
}
