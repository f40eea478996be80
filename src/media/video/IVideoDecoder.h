#pragma once
// The video decoders' interface as the play channel drives it, shared by the H.264 and H.263 wrappers. A decoder is
// used by one thread at a time (the channel's decoder lock).
#include <cstdint>

// Output formats: planar 4:2:0 (Y, U, V, contiguous) and packed 24-bit RGB.
enum
{
    VIDEO_DECODER_OUTPUT_RGB24 = 1,
    VIDEO_DECODER_OUTPUT_I420 = 24,
};

// The largest picture the decoders take (1920 x 1088).
constexpr int kVideoDecoderMaxPixels = 1920 * 1088;

// One piece of a picture for DecodeFrames.
struct VideoDecoderInput
{
    const uint8_t* pData;
    int32_t nLength;
    int32_t nReserved;
};

class IVideoDecoder
{
public:
    // The format used from now on: values outside 1 ... 24 become 24.
    virtual int SetOutputFormat(int aFormat) = 0;
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    // One coded picture of aLength bytes (set to the bytes used). With a picture out: its address (valid until the
    // next call), size, width and height, and true. aFlag: in, what the caller knows of a loss; out, the decoder's
    // lost-reference report (0 when none).
    virtual bool DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength,
                             int32_t* aWidth, int32_t* aHeight, uint32_t& aFlag) = 0;
    // The pieces of one picture decoded as one.
    virtual bool DecodeFrames(const VideoDecoderInput* aPieces, int aCount, uint8_t** aOutput, int32_t* aOutputLength,
                              int32_t* aWidth, int32_t* aHeight) = 0;
    virtual ~IVideoDecoder() = default;
};
