// Fuzz target: the input as a run of units for a viewer engine (u16 length, then that many bytes, repeated).
#include <cstdint>

#include "engine/QDXApp.h"
#include "util/QDXTempPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXApp engine(nullptr, 2);
    size_t at = 0;
    while (at + 2 <= aSize) {
        size_t length = aData[at] | (aData[at + 1] << 8);
        at += 2;
        if (length > aSize - at)
            length = aSize - at;
        engine.PduProcess(0, int(length), aData + at);
        at += length;
    }
    return 0;
}
