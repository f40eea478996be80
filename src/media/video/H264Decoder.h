#pragma once
// The H.264 decoder behind IVideoDecoder, over libavcodec. It reads the frame numbers of the slices itself: a gap
// in them means reference pictures were lost, which the picture's flag reports in the word the encoder takes
// (bit 16 set, the first missing frame number in the low 16 bits, one bit from 17 up for each further one).
#include <cstdint>
#include <vector>

#include "H264Syntax.h"
#include "IVideoDecoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CH264Decoder : public IVideoDecoder
{
public:
    CH264Decoder();
    ~CH264Decoder() override;
    bool IsUsable() const { return m_pContext != nullptr; }

    int SetOutputFormat(int aFormat) override;
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    bool DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength, int32_t* aWidth,
                     int32_t* aHeight, uint32_t& aFlag) override;
    bool DecodeFrames(const VideoDecoderInput* aPieces, int aCount, uint8_t** aOutput, int32_t* aOutputLength,
                      int32_t* aWidth, int32_t* aHeight) override;

private:
    uint32_t CheckFrameNumbers(const uint8_t* aData, int32_t aLength);
    bool CopyOut(uint8_t** aOutput, int32_t* aOutputLength, int32_t* aWidth, int32_t* aHeight);

    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pConverter = nullptr;
    int m_nFormat = VIDEO_DECODER_OUTPUT_I420;
    std::vector<uint8_t> m_Output;
    std::vector<uint8_t> m_Joined;
    H264SequenceInfo m_Sequence;
    // The frame number of the last reference picture; -1 before the first.
    int64_t m_nLastFrameNum = -1;
};

// 1 with a new decoder in *aDecoder; 0 (and null) when none could be made or aDecoder is null.
int CreateH264Decoder(IVideoDecoder** aDecoder);
// Null accepted.
void DestroyH264Decoder(IVideoDecoder* aDecoder);
