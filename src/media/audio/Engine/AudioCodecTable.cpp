#include "AudioCodecTable.h"

namespace {

const AudioCodecInfo kCodecs[] = {
    {40, "G.729", 80, 8000, 160, 8000, 8000, 8000, 18},
    {41, "VXWC_8K", 160, 8000, 80, 0, 0, 0, 41},
    {42, "VXWC_16K_20MS", 320, 16000, 320, 3950, 42200, 27800, 97},
    {43, "VXWC_16K_30MS", 480, 16000, 160, 10000, 32000, 32000, 103},
    {44, "VXWC_32K_20MS", 640, 32000, 320, 0, 0, 0, 44},
    {45, "PCMA", 80, 8000, 160, 8000, 8000, 8000, 8},
    {46, "PCMU", 80, 8000, 160, 8000, 8000, 8000, 0},
};
constexpr int32_t kFirst = 40;
constexpr int32_t kLast = 46;
const AudioCodecInfo kNone = {0, "Unknown Codec Type", 0, 0, 0, 0, 0, 0, 0};

const AudioCodecInfo& Row(int32_t aType)
{
    return AudioCodec_IsValid(aType) ? kCodecs[aType - kFirst] : kNone;
}

} // namespace

bool AudioCodec_IsValid(int32_t aType)
{
    return aType >= kFirst && aType <= kLast;
}

const AudioCodecInfo* AudioCodec_Info(int32_t aType)
{
    return AudioCodec_IsValid(aType) ? &kCodecs[aType - kFirst] : nullptr;
}

const char* AudioCodec_GetName(int32_t aType)
{
    return Row(aType).name;
}

int32_t AudioCodec_GetFrameSamples(int32_t aType)
{
    return Row(aType).frameSamples;
}

int32_t AudioCodec_GetSampleRate(int32_t aType)
{
    return Row(aType).sampleRate;
}

int32_t AudioCodec_GetUnitSamples(int32_t aType)
{
    return Row(aType).unitSamples;
}

int32_t AudioCodec_GetMinBitRate(int32_t aType)
{
    return Row(aType).minBitRate;
}

int32_t AudioCodec_GetMaxBitRate(int32_t aType)
{
    return Row(aType).maxBitRate;
}

int32_t AudioCodec_GetDefaultBitRate(int32_t aType)
{
    return Row(aType).defaultBitRate;
}

int32_t AudioCodec_GetJitterBufferPayloadType(int32_t aType)
{
    return Row(aType).jitterBufferPayloadType;
}
