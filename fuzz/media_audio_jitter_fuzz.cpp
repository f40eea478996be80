// Arbitrary bytes as a run of received packets into one jitter buffer with every codec registered, each followed
// by a few blocks of playout: two bytes of length and one of blocks ahead of every packet.
#include <cstddef>
#include <cstdint>

#include "AudioDecoder.h"
#include "JitterBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    JbInstance* jb = nullptr;
    if (JbCreate(&jb) != 0)
        return 0;
    void* wideBand = nullptr;
    void* g729 = nullptr;
    WideBandDecoder_Create(&wideBand);
    G729Decoder_Create(&g729);
    const JbDecoder ulaw{&g_ULawDecoderPlugin, ULawDecoder_Instance()};
    const JbDecoder alaw{&g_ALawDecoderPlugin, ALawDecoder_Instance()};
    const JbDecoder wide{&g_WideBandDecoderPlugin, wideBand};
    const JbDecoder g729Decoder{&g_G729DecoderPlugin, g729};
    JbInitCodec(jb, &ulaw, 8000, 0);
    JbRegisterCodec(jb, "G711a", 8000, 8, &alaw);
    JbRegisterCodec(jb, "G729", 8000, 18, &g729Decoder);
    JbRegisterCodec(jb, "IPCMWB", 16000, 97, &wide);
    JbRegisterCodec(jb, "VX30", 16000, 98, nullptr);

    int16_t block[160];
    uint32_t arrival = 0;
    size_t at = 0;
    while (at + 3 <= aSize) {
        const size_t length = ((size_t{aData[at]} << 8) | aData[at + 1]) % 1200;
        const int blocks = aData[at + 2] % 5;
        at += 3;
        const size_t take = length < aSize - at ? length : aSize - at;
        arrival += 160;
        JbRecIn(jb, aData + at, static_cast<int>(take), arrival);
        at += take;
        for (int i = 0; i < blocks; ++i) {
            int produced = 0;
            uint32_t ssrc = 0;
            if (JbRecOut(jb, block, &produced, &ssrc) == 0 && produced != 80 && produced != 160)
                __builtin_trap();
        }
    }
    JbFree(jb);
    WideBandDecoder_Destroy(wideBand);
    G729Decoder_Destroy(g729);
    return 0;
}
