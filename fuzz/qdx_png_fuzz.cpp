// Fuzz target: the input as a PNG file.
#include <cstdint>

#include "util/QDXPngImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    PngImage image;
    image.Load(aData, DWORD(aSize));
    return 0;
}
