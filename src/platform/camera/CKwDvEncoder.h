#pragma once
// I420 pictures (studio range) to DV frames through libavcodec, as a camcorder records them: 720x480 (60 Hz,
// 4:1:1) or 720x576 (50 Hz, 4:2:0). One thread uses an encoder at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

class CKwDvEncoder
{
public:
    CKwDvEncoder();
    ~CKwDvEncoder();
    CKwDvEncoder(const CKwDvEncoder&) = delete;
    CKwDvEncoder& operator=(const CKwDvEncoder&) = delete;

    // aPicture holds aWidth x aHeight x 3 / 2 bytes; aFrame gets the DV frame. False for another size or when the
    // codec refuses.
    bool Encode(const uint8_t* aPicture, int aWidth, int aHeight, std::vector<uint8_t>& aFrame);

private:
    struct Impl;
    Impl* m_impl;
};
