#pragma once
// One input through one decoder plug-in with a fresh instance (so that an input replays alone): it writes only
// inside its output and answers with a sample count that fits it, or -1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioDecoder.h"
#include "KwFuzzCheck.h"

inline int KwFuzzAudioDecoder(const AudioDecoderPlugin& aPlugin, int (*aCreate)(void**), void (*aDestroy)(void*),
                              void* aToken, const uint8_t* aData, size_t aSize)
{
    if (aSize > 65536)
        return 0;
    void* instance = aToken;
    if (aCreate && aCreate(&instance) != 0)
        return 0;
    std::vector<uint8_t> bytes(aData, aData + aSize);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    int16_t type = 0;
    int samples =
        aPlugin.decode(instance, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(aSize), out.data(), &type);
    KwFuzzCheck(samples >= -1 && samples <= kAudioDecoderMaxSamples);
    if (aDestroy)
        aDestroy(instance);
    return 0;
}
