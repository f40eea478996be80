/*
 * Encodes 8-bit or 16-bit PCM, mono or stereo, to WMA 2 through libavcodec. OutputTypeAt lists
 * ready-made formats, probing the encoder for the block alignment and codec data of each; input
 * and output types must agree on channels and rate. Input converts samples to floats and gathers
 * them per channel in m_pending until EncodeFrame can send a full codec frame, and Drain stamps
 * and queues the packets. Times run on a sample count: m_samplesIn numbers the samples sent, while
 * m_baseSample and m_baseTime tie one of them to a stream time.
 */
#include "internal/CKwWmaEncoderDmo.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

constexpr DWORD kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr int kTypesPerRate = 4; // mono and stereo, two bit rates each

// aChannels must be 1 or 2 and aWhich 0 or 1, as they index the tables unchecked. 16000 Hz itself
// still takes the low table.
int BitRateOf(DWORD aRate, WORD aChannels, int aWhich)
{
    static const int kLow[2][2] = {{32000, 48000}, {48000, 64000}}; // [channels - 1][which], up to 16 kHz
    static const int kHigh[2][2] = {{48000, 64000}, {96000, 128000}}; // above
    return aRate <= 16000 ? kLow[aChannels - 1][aWhich] : kHigh[aChannels - 1][aWhich];
}

} // namespace

KwAvContext KwDmoOpenWmaEncoder(int aRate, int aChannels, int aBitRate)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (codec == nullptr) {
        return nullptr;
    }
    KwAvContext context(avcodec_alloc_context3(codec));
    if (!context) {
        return nullptr;
    }
    context->sample_rate = aRate;
    av_channel_layout_default(&context->ch_layout, aChannels);
    // One plane of floats per channel, the same layout as m_pending, so EncodeFrame can copy each
    // channel in one go.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->bit_rate = aBitRate;
    // One tick is one sample, so a pts is a sample number; the sums in Drain rest on this.
    context->time_base = AVRational{1, aRate};
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

// Opens an encoder just to read its block alignment and codec data, which are set by the opening.
// The outputs are written only on success; codec data larger than aExtraCapacity counts as
// failure.
bool KwDmoProbeWmaEncoder(int aRate, int aChannels, int aBitRate, int* aBlockAlign, uint8_t* aExtra, int* aExtraSize,
                          int aExtraCapacity)
{
    KwAvContext context = KwDmoOpenWmaEncoder(aRate, aChannels, aBitRate);
    if (!context || context->extradata_size > aExtraCapacity) {
        return false;
    }
    *aBlockAlign = context->block_align;
    *aExtraSize = context->extradata_size;
    if (context->extradata_size > 0) {
        std::memcpy(aExtra, context->extradata, context->extradata_size);
    }
    return true;
}

HRESULT CKwWmaEncoderDmo::Make(IUnknown** aObject)
{
    *aObject = static_cast<IMediaObject*>(new (std::nothrow) CKwWmaEncoderDmo);
    return *aObject != nullptr ? S_OK : E_OUTOFMEMORY;
}

CKwWmaEncoderDmo::CKwWmaEncoderDmo() : CKwDmoBase(false) {}

HRESULT CKwWmaEncoderDmo::OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    // Seven rates with four types each give the indexes 0 to 27.
    if (aIndex >= sizeof(kRates) / sizeof(kRates[0]) * kTypesPerRate) {
        return DMO_E_NO_MORE_ITEMS;
    }
    // Index 22 gives kRates[5] = 44100; 22 % 4 = 2 makes it stereo, and the even index picks the
    // lower bit rate, 96000, stored below as 12000 bytes a second.
    DWORD rate = kRates[aIndex / kTypesPerRate];
    WORD channels = static_cast<WORD>((aIndex % kTypesPerRate) / 2 + 1);
    int bitRate = BitRateOf(rate, channels, aIndex % 2);
    int blockAlign = 0;
    uint8_t extra[64];
    int extraSize = 0;
    if (!KwDmoProbeWmaEncoder(static_cast<int>(rate), channels, bitRate, &blockAlign, extra, &extraSize,
                              sizeof(extra))) {
        return E_FAIL;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_WMAUDIO2;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = static_cast<DWORD>(bitRate / 8);
    format.nBlockAlign = static_cast<WORD>(blockAlign);
    format.wBitsPerSample = 16;
    return KwDmoMakeWaveType(aType, MEDIASUBTYPE_WMAUDIO2, format, extra, static_cast<WORD>(extraSize));
}

HRESULT CKwWmaEncoderDmo::InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    // The PCM type is built from the output's channels and rate, so the output type has to be set
    // first for this list.
    if (!HaveOutput()) {
        return DMO_E_TYPE_NOT_SET;
    }
    if (aIndex > 0) {
        return DMO_E_NO_MORE_ITEMS;
    }
    return KwDmoMakePcmTypeLike(aType, *KwDmoWaveFormat(OutputType()));
}

bool CKwWmaEncoderDmo::AcceptsOutput(const DMO_MEDIA_TYPE& aType)
{
    const WAVEFORMATEX* format = KwDmoWaveFormat(aType);
    // Byte rates from 3000 to 1000000 pass; at the top that is 8000000 bits a second, which still
    // fits the int handed to the encoder in TypesChanged.
    if (aType.majortype != MEDIATYPE_Audio || aType.subtype != MEDIASUBTYPE_WMAUDIO2 || format == nullptr ||
        format->wFormatTag != WAVE_FORMAT_WMAUDIO2 || format->nChannels < 1 || format->nChannels > 2 ||
        format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 48000 || format->wBitsPerSample != 16 ||
        format->nAvgBytesPerSec < 24000 / 8 || format->nAvgBytesPerSec > 1000000) {
        return false;
    }
    // Accepting does not depend on which type is set first: the later one is held to the earlier,
    // here and in AcceptsInput.
    if (HaveInput()) {
        const WAVEFORMATEX* input = KwDmoWaveFormat(InputType());
        return input->nChannels == format->nChannels && input->nSamplesPerSec == format->nSamplesPerSec;
    }
    return true;
}

bool CKwWmaEncoderDmo::AcceptsInput(const DMO_MEDIA_TYPE& aType)
{
    const WAVEFORMATEX* format = KwDmoWaveFormat(aType);
    // The block size must be exact, for example 2 * 16 / 8 = 4 bytes for 16-bit stereo, because
    // Input counts samples by it and reads them as tightly packed.
    if (aType.majortype != MEDIATYPE_Audio || aType.subtype != MEDIASUBTYPE_PCM || format == nullptr ||
        format->wFormatTag != WAVE_FORMAT_PCM || (format->wBitsPerSample != 16 && format->wBitsPerSample != 8) ||
        format->nChannels < 1 || format->nChannels > 2 ||
        format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8) {
        return false;
    }
    if (HaveOutput()) {
        const WAVEFORMATEX* output = KwDmoWaveFormat(OutputType());
        return output->nChannels == format->nChannels && output->nSamplesPerSec == format->nSamplesPerSec;
    }
    return true;
}

// Any change drops waiting samples and restarts the clock at 0, from which untimed input is then
// counted. The per-channel vectors in m_pending are made only once the encoder is ready, so Input
// must not run before both types are set.
bool CKwWmaEncoderDmo::TypesChanged()
{
    m_codec.reset();
    m_pending.clear();
    m_samplesIn = 0;
    m_baseSample = 0;
    m_baseTime = 0;
    if (!HaveInput() || !HaveOutput()) {
        return true;
    }
    const WAVEFORMATEX* output = KwDmoWaveFormat(OutputType());
    m_codec = KwDmoOpenWmaEncoder(static_cast<int>(output->nSamplesPerSec), output->nChannels,
                                  static_cast<int>(output->nAvgBytesPerSec * 8));
    if (!m_codec) {
        return false;
    }
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        m_codec.reset();
        return false;
    }
    m_pending.assign(output->nChannels, std::vector<float>());
    return true;
}

HRESULT CKwWmaEncoderDmo::Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime)
{
    const WAVEFORMATEX* input = KwDmoWaveFormat(InputType());
    const int channels = input->nChannels;
    const bool wide = input->wBitsPerSample == 16;
    // Bytes after the last whole block are ignored.
    const DWORD frames = aLength / input->nBlockAlign;
    // A buffer's time belongs to its first sample. It is taken only when no older samples wait;
    // otherwise the count runs on from the earlier base and the new time is ignored.
    if ((aFlags & DMO_INPUT_DATA_BUFFERF_TIME) && m_pending[0].empty()) {
        m_baseTime = aTime;
        m_baseSample = m_samplesIn;
    }
    for (DWORD i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            float value;
            if (wide) {
                int16_t sample;
                // Copied bytewise because the data need not be aligned for int16_t.
                std::memcpy(&sample, aData + (static_cast<size_t>(i) * channels + c) * 2, 2);
                value = sample / 32768.0f;
            } else {
                // 8-bit PCM is unsigned with silence at 128: 0 becomes -1.0 and 255 becomes about
                // 0.992.
                value = (aData[static_cast<size_t>(i) * channels + c] - 128) / 128.0f;
            }
            m_pending[c].push_back(value);
        }
    }
    const int frameSize = m_codec->frame_size;
    while (static_cast<int>(m_pending[0].size()) >= frameSize) {
        if (!EncodeFrame(frameSize)) {
            return E_FAIL;
        }
    }
    return S_OK;
}

// Sends one codec frame made of the first aSamples of each channel and removes them from
// m_pending. aSamples must exceed neither the codec's frame size nor what is waiting. The frame's
// fields and buffer are set up afresh each time because the unref after sending clears them.
bool CKwWmaEncoderDmo::EncodeFrame(int aSamples)
{
    const int frameSize = m_codec->frame_size;
    m_frame->nb_samples = frameSize;
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = m_codec->sample_rate;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 ||
        av_frame_get_buffer(m_frame.get(), 0) < 0) {
        return false;
    }
    for (size_t c = 0; c < m_pending.size(); ++c) {
        float* plane = reinterpret_cast<float*>(m_frame->extended_data[c]);
        std::memcpy(plane, m_pending[c].data(), sizeof(float) * aSamples);
        // Fills a short frame with silence: 500 samples in a frame of 2048 are followed by 1548
        // zeros.
        std::memset(plane + aSamples, 0, sizeof(float) * (frameSize - aSamples));
        m_pending[c].erase(m_pending[c].begin(), m_pending[c].begin() + aSamples);
    }
    m_frame->pts = m_samplesIn;
    // Counts the padding as well, so the numbering matches what the encoder was given.
    m_samplesIn += frameSize;
    int sent = avcodec_send_frame(m_codec.get(), m_frame.get());
    av_frame_unref(m_frame.get());
    if (sent < 0) {
        return false;
    }
    Drain();
    return true;
}

void CKwWmaEncoderDmo::Drain()
{
    while (avcodec_receive_packet(m_codec.get(), m_packet.get()) == 0) {
        Unit unit;
        unit.m_bytes.assign(m_packet->data, m_packet->data + m_packet->size);
        unit.m_key = true;
        unit.m_hasTime = true;
        // Packets are stamped with the time of the frame that made them, the encoder's lead-in left out.
        int64_t sample = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts + m_codec->initial_padding : m_baseSample;
        // Keeps a packet from being stamped earlier than the base time.
        if (sample < m_baseSample) {
            sample = m_baseSample;
        }
        // Converts samples to 100-nanosecond units, multiplying first to keep precision: 2048
        // samples at 44100 Hz are 464399 units, about 46 ms.
        unit.m_time = m_baseTime + (sample - m_baseSample) * 10000000 / m_codec->sample_rate;
        Queue(std::move(unit));
        av_packet_unref(m_packet.get());
    }
}

void CKwWmaEncoderDmo::OnDiscontinuity()
{
    // What is left of the input goes out padded with silence; the next input starts afresh.
    if (m_codec && !m_pending.empty() && !m_pending[0].empty()) {
        EncodeFrame(static_cast<int>(m_pending[0].size()));
    }
}

// Drops the samples not yet encoded but keeps the vectors, since Input looks at m_pending[0]. With
// nothing waiting, the next timed buffer sets a new base, while m_samplesIn runs on so that pts
// values keep rising.
void CKwWmaEncoderDmo::OnFlush()
{
    for (std::vector<float>& channel : m_pending) {
        channel.clear();
    }
}
