/*
 * Packs a decoded frame into the caller's buffer without row padding, as RGB24 or, for any other
 * format value, as planar 4:2:0. The size is computed first and checked against the capacity
 * before anything is written. Frames already in 4:2:0 are copied directly, the rest go through
 * swscale.
 */
#include "DecodedPicture.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "IVideoDecoder.h"

size_t DecodedPictureSize(int aWidth, int aHeight, int aFormat)
{
    if (aWidth <= 0 || aHeight <= 0)
        return 0;
    const size_t luma = static_cast<size_t>(aWidth) * aHeight;
    if (aFormat == VIDEO_DECODER_OUTPUT_RGB24)
        return luma * 3;
    // A 5x3 picture takes 15 luma bytes and two chroma planes of 3x2, 27 bytes in all.
    return luma + 2 * (static_cast<size_t>(aWidth + 1) / 2) * (static_cast<size_t>(aHeight + 1) / 2);
}

size_t CopyDecodedPicture(const AVFrame* aFrame, int aFormat, unsigned char* aOut, size_t aCapacity,
                          SwsContext** aConverter)
{
    const int w = aFrame->width;
    const int h = aFrame->height;
    const size_t size = DecodedPictureSize(w, h, aFormat);
    if (size == 0 || size > aCapacity)
        return 0;
    const bool rgb = aFormat == VIDEO_DECODER_OUTPUT_RGB24;
    const int cw = (w + 1) / 2;
    const AVPixelFormat from = static_cast<AVPixelFormat>(aFrame->format);
    if (!rgb && (from == AV_PIX_FMT_YUV420P || from == AV_PIX_FMT_YUVJ420P)) {
        // Row by row: the decoder's rows are wider than the picture.
        uint8_t* out = aOut;
        for (int plane = 0; plane < 3; ++plane) {
            const int pw = plane == 0 ? w : cw;
            const int ph = plane == 0 ? h : (h + 1) / 2;
            for (int y = 0; y < ph; ++y) {
                std::memcpy(out, aFrame->data[plane] + static_cast<ptrdiff_t>(y) * aFrame->linesize[plane], pw);
                out += pw;
            }
        }
        return size;
    }
    // swscale reuses the cached converter while size and formats match, and otherwise frees it and
    // makes another, so the result must replace the caller's pointer.
    const AVPixelFormat to = rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
    *aConverter = sws_getCachedContext(*aConverter, w, h, from, w, h, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (*aConverter == nullptr)
        return 0;
    const size_t luma = static_cast<size_t>(w) * h;
    const size_t chroma = static_cast<size_t>(cw) * ((h + 1) / 2);
    // The planes follow each other as in the direct copy: for 5x3 they start at 0, 15 and 21.
    uint8_t* planes[4] = {aOut, aOut + luma, aOut + luma + chroma, nullptr};
    int strides[4] = {w, cw, cw, 0};
    if (rgb) {
        strides[0] = w * 3;
        strides[1] = strides[2] = 0;
        planes[1] = planes[2] = nullptr;
    }
    // The result is the number of rows written, so zero or less means failure.
    if (sws_scale(*aConverter, aFrame->data, aFrame->linesize, 0, h, planes, strides) <= 0)
        return 0;
    return size;
}
