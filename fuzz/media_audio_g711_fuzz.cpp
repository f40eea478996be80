// Arbitrary bytes as a received G.711 payload, A-law or µ-law by the input's length, through their plug-ins.
#include "AudioDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    bool uLaw = (aSize & 1) != 0;
    return KwFuzzAudioDecoder(uLaw ? g_ULawDecoderPlugin : g_ALawDecoderPlugin, nullptr, nullptr,
                              uLaw ? ULawDecoder_Instance() : ALawDecoder_Instance(), aData, aSize);
}
