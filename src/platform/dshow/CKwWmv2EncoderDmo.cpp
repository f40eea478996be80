/*
 * Encodes RGB32 or I420 pictures to Windows Media video 8 through libavcodec. TypesChanged takes
 * size, orientation and frame time from the input type and opens the encoder from the output type
 * once both are set. Input converts each picture into one reused frame, sends it and queues the
 * packets that come out, matching them with times kept in m_times in the order of sending. Apart
 * from that path, SetPartialOutputType opens a second encoder just to read its codec data, which
 * GetPrivateData then hands out.
 */
#include "internal/CKwWmv2EncoderDmo.h"

#include <libyuv/convert.h>

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

constexpr int kMaxSide = 8192;
constexpr REFERENCE_TIME kDefaultFrameTime = 2000000; // 5 frames a second
constexpr int kKeySeconds = 10;

// Both sides must be even because the chroma planes have half the width and half the height. The
// height may be negative, which marks a top-down picture, so its size alone is tested.
bool EvenSize(LONG aWidth, LONG aHeight)
{
    LONG height = std::labs(aHeight);
    return aWidth > 0 && height > 0 && aWidth <= kMaxSide && height <= kMaxSide && aWidth % 2 == 0 && height % 2 == 0;
}

} // namespace

// Opens an encoder for the size, bit rate and frame time in aFormat, for encoding as well as for
// the probe in SetPartialOutputType. A missing frame time or bit rate gets a default; null means
// that the size was refused or the encoder could not be had.
KwAvContext KwDmoOpenWmv2Encoder(const VIDEOINFOHEADER& aFormat)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (codec == nullptr || !EvenSize(aFormat.bmiHeader.biWidth, aFormat.bmiHeader.biHeight)) {
        return nullptr;
    }
    KwAvContext context(avcodec_alloc_context3(codec));
    if (!context) {
        return nullptr;
    }
    REFERENCE_TIME frameTime = aFormat.AvgTimePerFrame > 0 ? aFormat.AvgTimePerFrame : kDefaultFrameTime;
    int num = 0;
    int den = 0;
    // Turns the frame time into a fraction of a second with both parts at most 65535: 400000 gives
    // 1/25, and 333333 is rounded to 1/30.
    av_reduce(&num, &den, frameTime, 10000000, 65535);
    context->width = aFormat.bmiHeader.biWidth;
    context->height = static_cast<int>(std::labs(aFormat.bmiHeader.biHeight));
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{num, den};
    context->framerate = AVRational{den, num};
    context->bit_rate = aFormat.dwBitRate > 0 ? aFormat.dwBitRate : 1000000;
    // A key frame at least every ten seconds: 1/25 gives 10 * 25 / 1 = 250 frames. The inner max
    // guards the division should num be reduced to 0.
    context->gop_size = std::max(1, kKeySeconds * den / std::max(1, num));
    // Without B-frames packets come out in the order the pictures went in, which the queue of
    // times in Input depends on.
    context->max_b_frames = 0;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

HRESULT CKwWmv2EncoderDmo::Make(IUnknown** aObject)
{
    *aObject = static_cast<IMediaObject*>(new (std::nothrow) CKwWmv2EncoderDmo);
    return *aObject != nullptr ? S_OK : E_OUTOFMEMORY;
}

CKwWmv2EncoderDmo::CKwWmv2EncoderDmo() : CKwDmoBase(false) {}

void* CKwWmv2EncoderDmo::OtherInterface(REFIID aIid)
{
    return aIid == IID_IWMCodecPrivateData ? static_cast<IWMCodecPrivateData*>(this) : nullptr;
}

HRESULT CKwWmv2EncoderDmo::InputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    if (aIndex > 1) {
        return DMO_E_NO_MORE_ITEMS;
    }
    // RGB32 comes first as the preferred type. The types are partial, so the caller still has to
    // supply the size.
    return KwDmoMakePartialType(aType, MEDIATYPE_Video, aIndex == 0 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_IYUV);
}

HRESULT CKwWmv2EncoderDmo::OutputTypeAt(DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    if (aIndex > 0) {
        return DMO_E_NO_MORE_ITEMS;
    }
    HRESULT hr = MoInitMediaType(aType, sizeof(VIDEOINFOHEADER));
    if (FAILED(hr)) {
        return hr;
    }
    aType->majortype = MEDIATYPE_Video;
    aType->subtype = MEDIASUBTYPE_WMV2;
    aType->bTemporalCompression = TRUE;
    aType->formattype = FORMAT_VideoInfo;
    auto* format = reinterpret_cast<VIDEOINFOHEADER*>(aType->pbFormat);
    format->dwBitRate = 1000000;
    // This list also works without an input type. When TypesChanged has set the size to 0 by 0,
    // the offered type would fail EvenSize in AcceptsOutput until the caller fills in a size.
    format->AvgTimePerFrame = HaveInput() ? m_frameTime : kDefaultFrameTime;
    format->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format->bmiHeader.biWidth = m_width;
    format->bmiHeader.biHeight = std::labs(m_height);
    format->bmiHeader.biPlanes = 1;
    format->bmiHeader.biBitCount = 24;
    format->bmiHeader.biCompression = KwMakeFourCC('W', 'M', 'V', '2');
    return S_OK;
}

bool CKwWmv2EncoderDmo::AcceptsInput(const DMO_MEDIA_TYPE& aType)
{
    const VIDEOINFOHEADER* format = KwDmoVideoInfo(aType);
    if (aType.majortype != MEDIATYPE_Video || format == nullptr ||
        !EvenSize(format->bmiHeader.biWidth, format->bmiHeader.biHeight)) {
        return false;
    }
    // RGB32 may be bottom-up or top-down, since Input can flip it; I420 is copied as it lies and
    // must have a positive height.
    if (aType.subtype == MEDIASUBTYPE_RGB32) {
        return format->bmiHeader.biBitCount == 32;
    }
    return aType.subtype == MEDIASUBTYPE_IYUV && format->bmiHeader.biHeight > 0;
}

bool CKwWmv2EncoderDmo::AcceptsOutput(const DMO_MEDIA_TYPE& aType)
{
    const VIDEOINFOHEADER* format = KwDmoVideoInfo(aType);
    if (aType.majortype != MEDIATYPE_Video || aType.subtype != MEDIASUBTYPE_WMV2 || format == nullptr ||
        format->bmiHeader.biCompression != KwMakeFourCC('W', 'M', 'V', '2') ||
        !EvenSize(format->bmiHeader.biWidth, format->bmiHeader.biHeight)) {
        return false;
    }
    if (HaveInput()) {
        // Heights are compared without sign, as a top-down input has a negative one while the
        // output's is normally positive.
        return format->bmiHeader.biWidth == m_width && std::labs(format->bmiHeader.biHeight) == std::labs(m_height);
    }
    return true;
}

bool CKwWmv2EncoderDmo::TypesChanged()
{
    m_codec.reset();
    m_times.clear();
    m_frames = 0;
    // Done before the check for both types, because OutputTypeAt and AcceptsOutput need these
    // values as soon as the input alone is set.
    if (HaveInput()) {
        const VIDEOINFOHEADER* input = KwDmoVideoInfo(InputType());
        m_width = input->bmiHeader.biWidth;
        m_height = input->bmiHeader.biHeight;
        m_rgb = InputType().subtype == MEDIASUBTYPE_RGB32;
        m_frameTime = input->AvgTimePerFrame > 0 ? input->AvgTimePerFrame : kDefaultFrameTime;
    } else {
        m_width = 0;
        m_height = 0;
    }
    if (!HaveInput() || !HaveOutput()) {
        return true;
    }
    const VIDEOINFOHEADER* output = KwDmoVideoInfo(OutputType());
    // Works on a copy, so that an output type without a frame time can borrow the input's and the
    // stored type stays as it was.
    VIDEOINFOHEADER format = *output;
    format.AvgTimePerFrame = output->AvgTimePerFrame > 0 ? output->AvgTimePerFrame : m_frameTime;
    m_codec = KwDmoOpenWmv2Encoder(format);
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_codec || !m_frame || !m_packet) {
        // Drops the encoder as well, so a failed change does not leave one without its frame or
        // packet.
        m_codec.reset();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = m_codec->width;
    m_frame->height = m_codec->height;
    if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
        m_codec.reset();
        return false;
    }
    return true;
}

HRESULT CKwWmv2EncoderDmo::Input(const BYTE* aData, DWORD aLength, DWORD aFlags, REFERENCE_TIME aTime)
{
    const int width = m_codec->width;
    const int height = m_codec->height;
    // RGB32 takes four bytes a pixel and I420 one and a half: 320 by 240 needs 307200 or 115200
    // bytes. A shorter buffer is refused before anything is read; extra bytes are ignored.
    const size_t need = m_rgb ? static_cast<size_t>(width) * height * 4 : static_cast<size_t>(width) * height * 3 / 2;
    if (aLength < need) {
        return E_INVALIDARG;
    }
    // The encoder may still hold a reference to the picture sent last; this gives the frame a
    // buffer of its own in that case, so the old picture is not overwritten.
    if (av_frame_make_writable(m_frame.get()) < 0) {
        return E_OUTOFMEMORY;
    }
    if (m_rgb) {
        // A negative height turns a bottom-up picture upright.
        libyuv::ARGBToI420(aData, width * 4, m_frame->data[0], m_frame->linesize[0], m_frame->data[1],
                           m_frame->linesize[1], m_frame->data[2], m_frame->linesize[2], width,
                           m_height > 0 ? -height : height);
    } else {
        // The planes follow each other without gaps: Y in full, then U and V at a quarter of its
        // size each.
        const uint8_t* u = aData + static_cast<size_t>(width) * height;
        const uint8_t* v = u + static_cast<size_t>(width / 2) * (height / 2);
        libyuv::I420Copy(aData, width, u, width / 2, v, width / 2, m_frame->data[0], m_frame->linesize[0],
                         m_frame->data[1], m_frame->linesize[1], m_frame->data[2], m_frame->linesize[2], width, height);
    }
    m_frame->pts = m_frames++;
    // A picture without a time is placed by its number: the fourth, pts 3, at 2000000 units a
    // frame gets 6000000, or 0.6 seconds.
    m_times.push_back((aFlags & DMO_INPUT_DATA_BUFFERF_TIME) ? aTime : m_frame->pts * m_frameTime);
    if (avcodec_send_frame(m_codec.get(), m_frame.get()) < 0) {
        // No packet will come for a refused picture, so its time must go too, or later packets
        // would be stamped with the wrong ones.
        m_times.pop_back();
        return E_FAIL;
    }
    while (avcodec_receive_packet(m_codec.get(), m_packet.get()) == 0) {
        Unit unit;
        unit.m_bytes.assign(m_packet->data, m_packet->data + m_packet->size);
        unit.m_key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        unit.m_hasTime = !m_times.empty();
        if (!m_times.empty()) {
            unit.m_time = m_times.front();
            m_times.pop_front();
        }
        Queue(std::move(unit));
        av_packet_unref(m_packet.get());
    }
    return S_OK;
}

// Opens an encoder for the proposed type and keeps its codec data; the encoder in use is not
// touched. The old data is dropped first, so after a refusal GetPrivateData answers
// DMO_E_TYPE_NOT_SET.
HRESULT CKwWmv2EncoderDmo::SetPartialOutputType(DMO_MEDIA_TYPE* aType)
{
    if (aType == nullptr) {
        return E_POINTER;
    }
    m_havePrivate = false;
    m_private.clear();
    if (!AcceptsOutput(*aType)) {
        return DMO_E_TYPE_NOT_ACCEPTED;
    }
    KwAvContext probe = KwDmoOpenWmv2Encoder(*KwDmoVideoInfo(*aType));
    if (!probe) {
        return DMO_E_TYPE_NOT_ACCEPTED;
    }
    m_private.assign(probe->extradata, probe->extradata + probe->extradata_size);
    m_havePrivate = true;
    return S_OK;
}

// Meant to be called twice: with a null aData to learn the size, then with a buffer of at least
// that size. On success *aSize holds the bytes written; when the buffer is too small it is left
// unchanged.
HRESULT CKwWmv2EncoderDmo::GetPrivateData(BYTE* aData, ULONG* aSize)
{
    if (aSize == nullptr) {
        return E_POINTER;
    }
    if (!m_havePrivate) {
        return DMO_E_TYPE_NOT_SET;
    }
    if (aData == nullptr) {
        *aSize = static_cast<ULONG>(m_private.size());
        return S_OK;
    }
    if (*aSize < m_private.size()) {
        return KW_E_NOT_SUFFICIENT_BUFFER;
    }
    if (!m_private.empty()) {
        std::memcpy(aData, m_private.data(), m_private.size());
    }
    *aSize = static_cast<ULONG>(m_private.size());
    return S_OK;
}
