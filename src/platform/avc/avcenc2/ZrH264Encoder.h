#pragma once
// The H.264 encoder library avcenc2. An encoder object takes RGB24 pictures (3 bytes a pixel, blue first, rows of
// width x 3 bytes with no padding, in the order given: the first row in is the first row of the coded picture) and
// gives one Annex B access unit per picture, with the parameter sets before every key frame. One thread at a time
// per object; objects are independent.
#include <cstdint>

#define ZR_AVCENC2_EXPORT __attribute__((visibility("default")))

// The initialisation record: 14 words.
enum
{
    kZrH264ParamHeight = 0,
    kZrH264ParamWidth = 1,
    kZrH264ParamKeyInterval = 2, // the longest run of frames between key frames
    kZrH264ParamFramesPerSecond = 4,
    kZrH264ParamBitRate = 8, // bits per second
    kZrH264ParamWords = 14,
};

// Encode results: 0 failure, otherwise the kind of frame made.
enum
{
    kZrH264EncodeFailed = 0,
    kZrH264EncodeKeyFrame = 1,
    kZrH264EncodeFrame = 3,
};

// The calls are bound by their places in the object's table, so their order is fixed. Objects are freed through
// Zr_DestroyH264Encoder only, hence no virtual destructor (it would take places in the table).
class IZrH264Encoder
{
public:
    // 0 on success. The picture size (both even, 2 to 8192), the frame rate (1 to 240) and the bit rate (above 0)
    // are required; the other words are not read. aMode is not read. Once only.
    virtual int Init(const int32_t* aParam, int aMode) = 0;
    // Places 1 and 2 are not called by anyone: they answer -1.
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    // One picture of the initialised size in; *aOut / *aOutLength the coded frame, owned by the encoder until its
    // next call; *aKeyFlag 1 for a key frame, else 0. On failure *aOut is null and *aOutLength 0.
    virtual int Encode(const uint8_t* aPicture, uint8_t** aOut, int* aOutLength, uint8_t* aKeyFlag) = 0;
    virtual int Reserved4() = 0;
    // The next picture becomes a key frame, so a viewer that lost the stream can join again. 0.
    virtual int Reset() = 0;

protected:
    IZrH264Encoder() = default;
    ~IZrH264Encoder() = default;
};

extern "C" {
// Nonzero when an encoder was made and stored in *aEncoder.
ZR_AVCENC2_EXPORT int Zr_CreateH264Encoder(IZrH264Encoder** aEncoder);
ZR_AVCENC2_EXPORT void Zr_DestroyH264Encoder(IZrH264Encoder* aEncoder);
}
