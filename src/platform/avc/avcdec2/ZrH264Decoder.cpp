/*
 * Turns one H.264 access unit into one packed RGB24 picture with libavcodec, libyuv and
 * libswscale. Init has to succeed before Decode gives anything. Decode copies the input into
 * m_input, sends it to the codec, drains the frames that come out and passes each to Convert,
 * which fills m_rgb and the size and key members. The caller gets a pointer into m_rgb, so a later
 * call may overwrite or move those bytes. A non-null m_context marks an initialised object.
 */
#include "ZrH264Decoder.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>

namespace {

// Far above any picture the media player sends; keeps the RGB buffer's size in range.
constexpr int kMaxSide = 8192;

class CZrH264Decoder final : public IZrH264Decoder
{
public:
    ~CZrH264Decoder()
    {
        // These calls accept null, so an object that was never initialised is destroyed the same
        // way.
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }

    int Init(int) override
    {
        if (m_context != nullptr)
            return -1;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (codec == nullptr)
            return -1;
        m_context = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (m_context == nullptr || m_frame == nullptr || m_packet == nullptr)
            return Fail();
        // Each access unit gives its picture in the same call: no reordering delay, no frame threads.
        m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        m_context->thread_count = 1;
        if (avcodec_open2(m_context, codec, nullptr) < 0)
            return Fail();
        return 0;
    }

    int Reserved1() override { return -1; }
    int Reserved2() override { return -1; }

    uint8_t Decode(const uint8_t* aData, const int* aLength, uint8_t** aOut, int* aOutLength, int* aWidth, int* aHeight,
                   uint8_t* aKeyFlag) override
    {
        if (aOut == nullptr || aOutLength == nullptr || aWidth == nullptr || aHeight == nullptr || aKeyFlag == nullptr)
            return 0;
        *aOut = nullptr;
        *aOutLength = 0;
        *aKeyFlag = 0;
        if (m_context == nullptr || aData == nullptr || aLength == nullptr || *aLength <= 0)
            return 0;
        // The parser reads past the end in whole words: the data goes into a padded copy.
        m_input.resize(static_cast<size_t>(*aLength) + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(m_input.data(), aData, static_cast<size_t>(*aLength));
        std::memset(m_input.data() + *aLength, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        // The packet only borrows m_input and holds no buffer reference, so this resets its fields
        // and frees none of the input bytes.
        av_packet_unref(m_packet);
        m_packet->data = m_input.data();
        m_packet->size = *aLength;
        if (avcodec_send_packet(m_context, m_packet) < 0)
            return 0;
        bool got = false;
        // Draining until the codec has nothing left keeps it ready to accept the next packet.
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            // A unit holding more than one picture gives the last.
            got = Convert();
            av_frame_unref(m_frame);
        }
        if (!got)
            return 0;
        *aOut = m_rgb.data();
        *aOutLength = static_cast<int>(m_rgb.size());
        *aWidth = m_width;
        *aHeight = m_height;
        *aKeyFlag = m_key ? 1 : 0;
        return 1;
    }

private:
    // Frees whatever Init had made and leaves the three pointers null, so Decode still answers 0
    // and Init can be tried again.
    int Fail()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
        return -1;
    }

    bool Convert()
    {
        const int width = m_frame->width;
        const int height = m_frame->height;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            return false;
        // The cast makes the product size_t from the start. A 98x70 picture takes 98 * 3 = 294
        // bytes a row and 20580 in all; the largest allowed, 8192x8192, takes 201326592, which
        // still fits the int length Decode reports.
        m_rgb.resize(static_cast<size_t>(width) * height * 3);
        const int format = m_frame->format;
        // The two formats share a plane layout but differ in value range: YUVJ420P is full range,
        // so the wrong converter would shift brightness and contrast.
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
            // What the encoder makes, undone the way it was done.
            auto convert = format == AV_PIX_FMT_YUV420P ? libyuv::I420ToRGB24 : libyuv::J420ToRGB24;
            if (convert(m_frame->data[0], m_frame->linesize[0], m_frame->data[1], m_frame->linesize[1],
                        m_frame->data[2], m_frame->linesize[2], m_rgb.data(), width * 3, width, height) != 0)
                return false;
        } else {
            // Other streams' formats, through libswscale's accurate path (its fast 4:2:0 one leaves a row's last
            // pixels unwritten at widths that are no multiple of 8).
            m_scaler = sws_getCachedContext(m_scaler, width, height, static_cast<AVPixelFormat>(format), width, height,
                                            AV_PIX_FMT_BGR24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                            nullptr, nullptr, nullptr);
            if (m_scaler == nullptr)
                return false;
            uint8_t* planes[4] = {m_rgb.data(), nullptr, nullptr, nullptr};
            int strides[4] = {width * 3, 0, 0, 0};
            if (sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, height, planes, strides) != height)
                return false;
        }
        // Copied out here because Decode unreferences the frame straight after this call.
        m_width = width;
        m_height = height;
        m_key = m_frame->key_frame != 0;
        return true;
    }

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Kept between pictures: sws_getCachedContext reuses it while size and format stay the same,
    // and otherwise frees it and returns a new one, so its result must be stored back.
    SwsContext* m_scaler = nullptr;
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_rgb;
    int m_width = 0;
    int m_height = 0;
    bool m_key = false;
};

} // namespace

int Zr_CreateH264Decoder(IZrH264Decoder** aDecoder)
{
    if (aDecoder == nullptr)
        return 0;
    *aDecoder = new (std::nothrow) CZrH264Decoder;
    return *aDecoder != nullptr ? 1 : 0;
}

void Zr_DestroyH264Decoder(IZrH264Decoder* aDecoder)
{
    // The interface's destructor is protected and not virtual; the cast to the final class is what
    // runs the right one. Null is accepted.
    delete static_cast<CZrH264Decoder*>(aDecoder);
}
