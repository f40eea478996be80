#pragma once
// libavcodec objects held by the media objects, freed with them.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct KwAvContextFree
{
    void operator()(AVCodecContext* aContext) const { avcodec_free_context(&aContext); }
};
struct KwAvFrameFree
{
    void operator()(AVFrame* aFrame) const { av_frame_free(&aFrame); }
};
struct KwAvPacketFree
{
    void operator()(AVPacket* aPacket) const { av_packet_free(&aPacket); }
};
using KwAvContext = std::unique_ptr<AVCodecContext, KwAvContextFree>;
using KwAvFrame = std::unique_ptr<AVFrame, KwAvFrameFree>;
using KwAvPacket = std::unique_ptr<AVPacket, KwAvPacketFree>;

// WMA 2 encoding parameters as the encoder would open with them: block alignment and codec data, false when
// libavcodec refuses them.
bool KwDmoProbeWmaEncoder(int aRate, int aChannels, int aBitRate, int* aBlockAlign, uint8_t* aExtra, int* aExtraSize,
                          int aExtraCapacity);
KwAvContext KwDmoOpenWmaEncoder(int aRate, int aChannels, int aBitRate);
