// Arbitrary bytes as a received G.729 payload: the decoder plug-in writes only inside its output and answers
// with a sample count that fits it, or -1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioDecoder.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 65536)
        return 0;
    // A fresh decoder per input, so that an input replays alone.
    void* instance = nullptr;
    if (G729Decoder_Create(&instance) != 0)
        return 0;
    const AudioDecoderPlugin& plugin = g_G729DecoderPlugin;
    std::vector<uint8_t> bytes(aData, aData + aSize);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    int16_t type = 0;
    int samples =
        plugin.decode(instance, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(aSize), out.data(), &type);
    KwFuzzCheck(samples >= -1 && samples <= kAudioDecoderMaxSamples);
    G729Decoder_Destroy(instance);
    return 0;
}
