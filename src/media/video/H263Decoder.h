#pragma once
// The H.263 decoder behind IVideoDecoder, over libavcodec. A picture that fails to decode, or that the caller marks
// as lost, holds back it and every picture after it until the next intra picture decodes whole: the pictures
// between would show the damage spread by prediction.
#include <cstddef>
#include <cstdint>

#include "IVideoDecoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

extern "C" {

struct h263dec_state
{
    AVCodecContext* pContext;
    AVFrame* pFrame;
    AVPacket* pPacket;
    SwsContext* pConverter;
    // VIDEO_DECODER_OUTPUT_I420 or VIDEO_DECODER_OUTPUT_RGB24.
    int nOutputFormat;
    // Set from a damaged picture until an intra picture decodes whole.
    int bGroupDamaged;
};

// aTruncated asks for input cut anywhere; this decoder takes whole pictures only and ignores it. Null on failure.
h263dec_state* h263_create_decoder(int aTruncated);
// Decodes one picture into aOutput, whose size *aOutputLength gives on the way in; on the way out it is the
// picture's size. Returns the bytes used, or -1 with no picture (a decoding error, a damaged group, no room).
// *aLostFlag: in, the caller knows the picture is damaged; out, the picture is not to be shown.
int h263_decode(h263dec_state* aState, const uint8_t* aData, int aLength, uint8_t* aOutput, int* aOutputLength,
                int* aWidth, int* aHeight, int* aGotPicture, int* aLostFlag);
// Null accepted.
void h263_destroy_decoder(h263dec_state* aState);
}

class CH263Decoder : public IVideoDecoder
{
public:
    CH263Decoder();
    ~CH263Decoder() override;
    bool IsUsable() const { return m_pState != nullptr; }

    int SetOutputFormat(int aFormat) override;
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    bool DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength, int32_t* aWidth,
                     int32_t* aHeight, uint32_t& aFlag) override;
    // The pieces are the RTP packets (RFC 2190) of one picture, in order.
    bool DecodeFrames(const VideoDecoderInput* aPieces, int aCount, uint8_t** aOutput, int32_t* aOutputLength,
                      int32_t* aWidth, int32_t* aHeight) override;

private:
    bool AppendPacket(const uint8_t* aPacket, int32_t aLength, int& aPreviousEbit);

    h263dec_state* m_pState = nullptr;
    int m_nFormat = VIDEO_DECODER_OUTPUT_I420;
    uint8_t* m_pOutdata = nullptr;
    uint8_t* m_pJoined = nullptr;
    size_t m_nJoined = 0;
    // The sequence number of the last packet taken by DecodeFrames; -1 before the first of a picture.
    int32_t m_nLastSequence = -1;
};

// 1 with a new decoder in *aDecoder; 0 (and null) when none could be made or aDecoder is null.
int CreateH263Decoder(IVideoDecoder** aDecoder);
// Null accepted.
void DestroyH263Decoder(IVideoDecoder* aDecoder);
