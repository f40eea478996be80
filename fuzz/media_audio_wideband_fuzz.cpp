// Arbitrary bytes as a received wide-band payload, through its decoder plug-in.
#include "AudioDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    return KwFuzzAudioDecoder(g_WideBandDecoderPlugin, WideBandDecoder_Create, WideBandDecoder_Destroy, nullptr, aData,
                              aSize);
}
