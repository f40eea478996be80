// Motion-JPEG decoding.
#include "CKwMjpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

// Holds the libavcodec state behind Decode, which sends one compressed frame and expects one
// picture back in the same call. The constructor picks the MJPEG or DV codec; if it can't be
// opened the context stays null and each Decode gives false. A decoded picture of any accepted
// chroma layout is rewritten as tightly packed I420, with full-range values scaled to studio
// range. The packet and frame are reused, so each path that has filled them unrefs them before
// returning.
struct CKwMjpegDecoder::Impl
{
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};

namespace {

// JPEG's full range to the studio range cameras' raw formats use.
uint8_t Luma(uint8_t aValue)
{
    // Maps 0..255 onto 16..235, rounding to nearest: 128 gives 16 + 28159 / 255 = 126.
    return static_cast<uint8_t>(16 + (aValue * 219 + 127) / 255);
}

uint8_t Chroma(uint8_t aValue)
{
    // Maps 0..255 onto 16..240 and keeps neutral chroma in place: 128 gives 16 + 28799 / 255 =
    // 128.
    return static_cast<uint8_t>(16 + (aValue * 224 + 127) / 255);
}

} // namespace

CKwMjpegDecoder::CKwMjpegDecoder(KwCameraPixel aCompression) : m_impl(new Impl)
{
    av_log_set_level(AV_LOG_QUIET);
    const AVCodecID id = aCompression == KwCameraPixel::Dv ? AV_CODEC_ID_DVVIDEO : AV_CODEC_ID_MJPEG;
    if (const AVCodec* codec = avcodec_find_decoder(id)) {
        m_impl->m_context = avcodec_alloc_context3(codec);
        if (m_impl->m_context != nullptr && avcodec_open2(m_impl->m_context, codec, nullptr) < 0) {
            // Also sets the pointer to null, which is what Decode tests.
            avcodec_free_context(&m_impl->m_context);
        }
    }
    m_impl->m_packet = av_packet_alloc();
    m_impl->m_frame = av_frame_alloc();
}

CKwMjpegDecoder::~CKwMjpegDecoder()
{
    avcodec_free_context(&m_impl->m_context);
    av_packet_free(&m_impl->m_packet);
    av_frame_free(&m_impl->m_frame);
    delete m_impl;
}

bool CKwMjpegDecoder::Decode(const uint8_t* aData, size_t aSize, int aWidth, int aHeight,
                             std::vector<uint8_t>& aPicture)
{
    // The upper limit keeps the size, with libavcodec's padding added, within an int.
    if (m_impl->m_context == nullptr || m_impl->m_packet == nullptr || m_impl->m_frame == nullptr || aSize == 0 ||
        aSize > (1u << 30)) {
        return false;
    }
    // The packet borrows the device's bytes; libavcodec wants padding after them, so they are copied.
    if (av_new_packet(m_impl->m_packet, static_cast<int>(aSize)) < 0) {
        return false;
    }
    std::copy(aData, aData + aSize, m_impl->m_packet->data);
    int result = avcodec_send_packet(m_impl->m_context, m_impl->m_packet);
    // The decoder keeps its own reference to what it needs, so the packet can be released whether
    // or not the send worked.
    av_packet_unref(m_impl->m_packet);
    if (result < 0) {
        return false;
    }
    // A decoder that wants more input before giving a picture also counts as a failure.
    result = avcodec_receive_frame(m_impl->m_context, m_impl->m_frame);
    if (result < 0) {
        return false;
    }
    const AVFrame* frame = m_impl->m_frame;
    // Shifts from luma to chroma coordinates: 0 for full resolution, 1 for half, 2 for a quarter.
    int chromaShiftX, chromaShiftY;
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV420P:
        chromaShiftX = chromaShiftY = 1;
        break;
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV422P:
        chromaShiftX = 1;
        chromaShiftY = 0;
        break;
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV444P:
        chromaShiftX = chromaShiftY = 0;
        break;
    case AV_PIX_FMT_YUV411P: // 60-Hz DV
        chromaShiftX = 2;
        chromaShiftY = 0;
        break;
    default:
        av_frame_unref(m_impl->m_frame);
        return false;
    }
    // I420 halves both dimensions, so odd sizes are refused along with a size other than the one
    // asked for.
    if (frame->width != aWidth || frame->height != aHeight || aWidth % 2 != 0 || aHeight % 2 != 0) {
        av_frame_unref(m_impl->m_frame);
        return false;
    }
    // The J formats imply full range; other formats say so through color_range.
    const bool full = frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
                      frame->format == AV_PIX_FMT_YUVJ444P || frame->color_range == AVCOL_RANGE_JPEG;
    // Every failure returns before this point, so aPicture is then left as it was.
    aPicture.resize(size_t(aWidth) * size_t(aHeight) * 3 / 2);
    uint8_t* y = aPicture.data();
    for (int row = 0; row < aHeight; ++row) {
        const uint8_t* in = frame->data[0] + ptrdiff_t(row) * frame->linesize[0];
        for (int x = 0; x < aWidth; ++x) {
            y[size_t(row) * aWidth + x] = full ? Luma(in[x]) : in[x];
        }
    }
    for (int plane = 1; plane <= 2; ++plane) {
        uint8_t* out = aPicture.data() + size_t(aWidth) * aHeight + size_t(plane - 1) * (aWidth / 2) * (aHeight / 2);
        for (int row = 0; row < aHeight / 2; ++row) {
            // Output row r stands for luma row 2r. With 4:2:0 it reads source row r; with 4:2:2 or
            // 4:4:4 it reads row 2r, so every second row is dropped, not averaged.
            const uint8_t* in = frame->data[plane] + ptrdiff_t((row * 2) >> chromaShiftY) * frame->linesize[plane];
            for (int x = 0; x < aWidth / 2; ++x) {
                // With 4:1:1, columns 0 and 1 both read sample 0 and columns 2 and 3 read sample
                // 1; with 4:4:4, every second sample is taken.
                const uint8_t c = in[(x * 2) >> chromaShiftX];
                out[size_t(row) * (aWidth / 2) + x] = full ? Chroma(c) : c;
            }
        }
    }
    av_frame_unref(m_impl->m_frame);
    return true;
}
