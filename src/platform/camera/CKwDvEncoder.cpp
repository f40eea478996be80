// DV encoding for the synthetic camcorder.
#include "CKwDvEncoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

// Holds the libavcodec state behind Encode, which turns one I420 picture into one DV frame. The
// context and frame are built on the first picture and rebuilt when the height changes; the packet
// lives as long as the encoder. Encode copies the picture into the frame, resampling chroma for
// the 60 Hz layout, then sends it and takes the packet back in the same call.
struct CKwDvEncoder::Impl
{
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_height = 0; // of the open context
};

CKwDvEncoder::CKwDvEncoder() : m_impl(new Impl)
{
    // The log level is global to the process, so this silences libavutil messages for other users
    // of the library too.
    av_log_set_level(AV_LOG_QUIET);
    m_impl->m_packet = av_packet_alloc();
}

CKwDvEncoder::~CKwDvEncoder()
{
    // The libav free functions accept null members, so an encoder that never opened a context is
    // released the same way.
    avcodec_free_context(&m_impl->m_context);
    av_frame_free(&m_impl->m_frame);
    av_packet_free(&m_impl->m_packet);
    delete m_impl;
}

bool CKwDvEncoder::Encode(const uint8_t* aPicture, int aWidth, int aHeight, std::vector<uint8_t>& aFrame)
{
    if (aWidth != 720 || (aHeight != 480 && aHeight != 576) || m_impl->m_packet == nullptr) {
        return false;
    }
    const bool pal = aHeight == 576;
    // The width is fixed at 720, so the height alone tells whether the open context fits.
    if (m_impl->m_height != aHeight) {
        avcodec_free_context(&m_impl->m_context);
        av_frame_free(&m_impl->m_frame);
        // Stays 0 until the setup below has fully succeeded, so after a failure the next call
        // starts again from nothing.
        m_impl->m_height = 0;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
        if (codec == nullptr || (m_impl->m_context = avcodec_alloc_context3(codec)) == nullptr) {
            return false;
        }
        AVCodecContext* context = m_impl->m_context;
        context->width = aWidth;
        context->height = aHeight;
        context->pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        // One tick is one frame: 1/25 s, or 1001/30000 s for about 29.97 frames a second.
        context->time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
        context->sample_aspect_ratio = AVRational{1, 1};
        m_impl->m_frame = av_frame_alloc();
        if (avcodec_open2(context, codec, nullptr) < 0 || m_impl->m_frame == nullptr) {
            avcodec_free_context(&m_impl->m_context);
            return false;
        }
        m_impl->m_frame->format = context->pix_fmt;
        m_impl->m_frame->width = aWidth;
        m_impl->m_frame->height = aHeight;
        if (av_frame_get_buffer(m_impl->m_frame, 0) < 0) {
            avcodec_free_context(&m_impl->m_context);
            return false;
        }
        m_impl->m_height = aHeight;
    }
    AVFrame* frame = m_impl->m_frame;
    // The encoder may still hold a reference to the last picture; this gives the frame its own
    // buffer before it is overwritten.
    if (av_frame_make_writable(frame) < 0) {
        return false;
    }
    for (int row = 0; row < aHeight; ++row) {
        // Copied row by row because linesize may be larger than the width.
        std::copy_n(aPicture + size_t(row) * aWidth, aWidth, frame->data[0] + ptrdiff_t(row) * frame->linesize[0]);
    }
    const int cw = aWidth / 2, ch = aHeight / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        // Start of the packed chroma plane: at 720x480, U is at 345600 and V at 345600 + 360 * 240
        // = 432000.
        const uint8_t* in = aPicture + size_t(aWidth) * aHeight + size_t(plane - 1) * cw * ch;
        if (pal) {
            for (int row = 0; row < ch; ++row) {
                std::copy_n(in + size_t(row) * cw, cw, frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane]);
            }
            continue;
        }
        // 4:2:0 to 4:1:1: pairs of columns averaged, each row twice.
        for (int row = 0; row < aHeight; ++row) {
            // Rows 0 and 1 both read chroma row 0, rows 2 and 3 read row 1.
            const uint8_t* src = in + size_t(row / 2) * cw;
            uint8_t* out = frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane];
            for (int x = 0; x < aWidth / 4; ++x) {
                // Averages with rounding up: 100 and 103 give (203 + 1) / 2 = 102. This takes 360
                // columns to 180.
                out[x] = static_cast<uint8_t>((src[2 * x] + src[2 * x + 1] + 1) / 2);
            }
        }
    }
    if (avcodec_send_frame(m_impl->m_context, frame) < 0 ||
        avcodec_receive_packet(m_impl->m_context, m_impl->m_packet) < 0) {
        return false;
    }
    // The bytes are copied out before the unref gives up the packet's data.
    aFrame.assign(m_impl->m_packet->data, m_impl->m_packet->data + m_impl->m_packet->size);
    av_packet_unref(m_impl->m_packet);
    return true;
}
