#pragma once
// The video encoders' interface as the capture channel drives it, shared by the H.263 and H.264 wrappers, and
// the record the channel passes to Init. An encoder is used by one thread at a time (the channel's encoder lock).
#include <cstdint>

// Fourteen 32-bit words in this order.
struct VideoEncoderInitParam
{
    int32_t nHeight;
    int32_t nWidth;
    int32_t nKeyFrameInterval;
    int32_t nReferenceFrames;
    int32_t nFrameRate; // frames per second
    int32_t nInputFormat;
    int32_t nOutputFormat;
    int32_t nQp; // 0 selects rate control
    int32_t nBitrate; // bits per second
    int32_t nFramePeriod;
    int32_t nKeyInterval; // the H.263 encoder's intra period
    int32_t nField;
    int32_t nVbr;
    int32_t nCapture;
};
static_assert(sizeof(VideoEncoderInitParam) == 56);

// One packet that EncodeToRtp made: its address, its length in bytes, and 3 for an intra picture, 2 otherwise.
struct VideoEncoderPacket
{
    uint8_t* pPacket;
    int32_t nLength;
    int32_t nKind;
};

class IVideoEncoder
{
public:
    // 0 success, 1 configuration refused, 5 size refused; aReserved is ignored.
    virtual int Init(const VideoEncoderInitParam* aParam, int aReserved) = 0;
    virtual bool SetSize(int aWidth, int aHeight) = 0;
    virtual int Reserved(int aFirst, int aSecond) = 0;
    // Payload k's address and size go to entry k of the arrays (1000 entries, zeroed by the caller); aKind
    // receives 3 for an intra picture, 2 otherwise.
    virtual int Encode(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind) = 0;
    virtual int EncodeToRtp(const uint8_t* aFrame, VideoEncoderPacket** aPackets, int* aCount) = 0;
    virtual bool RequestKeyFrame() = 0;
    virtual bool SetFrameRate(int aFramesPerSecond) = 0;
    virtual int GetFrameRate() = 0;
    virtual bool SetQP(int aQp) = 0;
    virtual int GetQP() = 0;
    virtual bool AdjustBitRate(int aBitsPerSecond, int aVbr) = 0;
    virtual int GetBitRate() = 0;
    virtual bool SetInputFormat(int aFormat) = 0;
    virtual bool AdjustFramePeriod(int aPeriod) = 0;
    virtual bool IsFieldCoding() = 0;
    virtual bool MarkLostReference(uint32_t aReport) = 0;

protected:
    IVideoEncoder() = default;
    virtual ~IVideoEncoder() = default;
};
