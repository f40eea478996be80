#pragma once
// The H.264 decoder library avcdec2. A decoder object takes Annex B access units and gives RGB24 pictures (3 bytes
// a pixel, blue first, rows of width x 3 bytes with no padding, the rows in the order they were coded). Each
// picture is converted from its own format and size, so a stream that changes size mid-way is followed. One thread
// at a time per object; objects are independent.
#include <cstdint>

#define ZR_AVCDEC2_EXPORT __attribute__((visibility("default")))

// The calls are bound by their places in the object's table, so their order is fixed. Objects are freed through
// Zr_DestroyH264Decoder only, hence no virtual destructor (it would take places in the table).
class IZrH264Decoder
{
public:
    // 0 on success; aMode is not read. Once only.
    virtual int Init(int aMode) = 0;
    // Places 1 and 2 are not called by anyone: they answer -1.
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    // Decodes one access unit of *aLength bytes. Nonzero when it gave a picture: *aOut / *aOutLength (owned by the
    // decoder until its next call), *aWidth, *aHeight, and *aKeyFlag 1 for a key frame, else 0. Zero for damaged
    // data and for data that completes no picture (parameter sets alone); the outputs are then null and 0.
    virtual uint8_t Decode(const uint8_t* aData, const int* aLength, uint8_t** aOut, int* aOutLength, int* aWidth,
                           int* aHeight, uint8_t* aKeyFlag) = 0;

protected:
    IZrH264Decoder() = default;
    ~IZrH264Decoder() = default;
};

extern "C" {
// Nonzero when a decoder was made and stored in *aDecoder.
ZR_AVCDEC2_EXPORT int Zr_CreateH264Decoder(IZrH264Decoder** aDecoder);
ZR_AVCDEC2_EXPORT void Zr_DestroyH264Decoder(IZrH264Decoder* aDecoder);
}
