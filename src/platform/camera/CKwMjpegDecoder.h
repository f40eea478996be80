#pragma once
// Motion-JPEG (or DV) frames to I420 (studio range) through libavcodec. Outside input: a frame that does not decode,
// or decodes to another size, gives false. One thread uses a decoder at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwCameraFormat.h"

class CKwMjpegDecoder
{
public:
    explicit CKwMjpegDecoder(KwCameraPixel aCompression = KwCameraPixel::Mjpeg);
    ~CKwMjpegDecoder();
    CKwMjpegDecoder(const CKwMjpegDecoder&) = delete;
    CKwMjpegDecoder& operator=(const CKwMjpegDecoder&) = delete;

    // aPicture gets aWidth x aHeight x 3 / 2 bytes.
    bool Decode(const uint8_t* aData, size_t aSize, int aWidth, int aHeight, std::vector<uint8_t>& aPicture);

private:
    struct Impl;
    Impl* m_impl;
};
