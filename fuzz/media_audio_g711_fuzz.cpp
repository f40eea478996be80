// Arbitrary bytes as a received G.711 payload: the decoder plug-in writes only inside its output and answers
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
    static void* const instance = ALawDecoder_Instance();
    const AudioDecoderPlugin& plugin = (aSize & 1) ? g_ULawDecoderPlugin : g_ALawDecoderPlugin;
    std::vector<uint8_t> bytes(aData, aData + aSize);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    int16_t type = 0;
    int samples =
        plugin.decode(instance, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(aSize), out.data(), &type);
    KwFuzzCheck(samples >= -1 && samples <= kAudioDecoderMaxSamples);
    return 0;
}
