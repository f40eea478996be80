#pragma once
// The codec table, by codec type 40..46. The name accessor answers any type; the others expect a valid one
// (AudioCodec_IsValid) and answer 0 otherwise.
#include <cstdint>

// Sizes the codecs share.
constexpr int kWideBandFrameSamples = 320;
constexpr int kG729FrameSamples = 80;
constexpr int kG729FrameBytes = 10;
constexpr int kMaxFramesPerPacket = 3;

struct AudioCodecInfo
{
    int32_t type;
    const char* name;
    int32_t frameSamples;
    int32_t sampleRate;
    int32_t unitSamples; // gathered per encoder call; the RTP timestamp step
    int32_t minBitRate;
    int32_t maxBitRate;
    int32_t defaultBitRate;
    int32_t jitterBufferPayloadType;
};

bool AudioCodec_IsValid(int32_t aType);
// Null outside 40..46.
const AudioCodecInfo* AudioCodec_Info(int32_t aType);
const char* AudioCodec_GetName(int32_t aType); // "Unknown Codec Type" outside 40..46
int32_t AudioCodec_GetFrameSamples(int32_t aType);
int32_t AudioCodec_GetSampleRate(int32_t aType);
int32_t AudioCodec_GetUnitSamples(int32_t aType);
int32_t AudioCodec_GetMinBitRate(int32_t aType);
int32_t AudioCodec_GetMaxBitRate(int32_t aType);
int32_t AudioCodec_GetDefaultBitRate(int32_t aType);
int32_t AudioCodec_GetJitterBufferPayloadType(int32_t aType);
