// Arbitrary bytes as what a camera line carries: every packet the reader gives starts with an address byte, ends
// with the terminator, fits its buffer, and its data stays inside it.
#include <cstddef>
#include <cstdint>

#include "KwFuzzCheck.h"
#include "visca/VDViscaReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    VDViscaReplyReader reader;
    VDViscaPacket packet;
    unsigned sum = 0;
    for (size_t i = 0; i < aSize; ++i) {
        if (!reader.Feed(aData[i], packet))
            continue;
        KwFuzzCheck(packet.size >= 2 && packet.size <= sizeof packet.bytes);
        KwFuzzCheck((packet.bytes[0] & 0x80) != 0 && packet.bytes[0] != 0xFF);
        KwFuzzCheck(packet.bytes[packet.size - 1] == 0xFF);
        KwFuzzCheck(packet.DataSize() + 3 <= packet.size || packet.size < 3);
        for (size_t k = 0; k < packet.DataSize(); ++k)
            sum += packet.Data()[k];
        if (packet.DataSize() >= 4)
            sum += VDViscaGetNibbles(packet.Data());
    }
    return static_cast<int>(sum & 0);
}
