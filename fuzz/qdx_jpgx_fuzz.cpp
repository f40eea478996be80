// Fuzz target: the input as a "JPGX" container.
#include <cstdint>

#include "util/QDXJpgxImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CJpgxImage image;
    image.Load(aData, DWORD(aSize));
    return 0;
}
