// Arbitrary bytes as a received G.729 payload, through its decoder plug-in.
#include "AudioDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    return KwFuzzAudioDecoder(g_G729DecoderPlugin, G729Decoder_Create, G729Decoder_Destroy, nullptr, aData, aSize);
}
