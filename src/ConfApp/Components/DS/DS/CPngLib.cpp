/*
 * Converts between bitmap and PNG data through entry points of a codec library, fetched by index,
 * with -1 for a null entry. Output buffers belong to the library and are returned through
 * FreeMemory.
 */
#include "CPngLib.h"

#include "DsCodecFiles.h"

namespace {
typedef int (*PFN_PngCode)(const uint8_t*, int, uint8_t**, int*);
typedef void (*PFN_PngFree)(void*);
// The order must match the constructor's name list, since each value is used as an index into it.
enum
{
    kPngEncode,
    kPngDecode,
    kPngFree
};
} // namespace

CPngLib::CPngLib() : CDsCodecLib("kwpng.dll", {"BMPtoPNG", "PNGtoBMP", "FreeMemory"}, 3) {}

int CPngLib::BMPtoPNG(const uint8_t* aDib, int aLength, uint8_t** aOut, int* aOutLength)
{
    auto entry = reinterpret_cast<PFN_PngCode>(Entry(kPngEncode));
    return entry != nullptr ? entry(aDib, aLength, aOut, aOutLength) : -1;
}

int CPngLib::PNGtoBMP(const uint8_t* aPng, int aLength, uint8_t** aOut, int* aOutLength)
{
    auto entry = reinterpret_cast<PFN_PngCode>(Entry(kPngDecode));
    return entry != nullptr ? entry(aPng, aLength, aOut, aOutLength) : -1;
}

void CPngLib::FreeMemory(void* aBuffer)
{
    if (auto entry = reinterpret_cast<PFN_PngFree>(Entry(kPngFree)))
        entry(aBuffer);
}

int CPngLib::SaveAsFile(const uint8_t* aDib, int aLength, const char* aPath)
{
    uint8_t* out = nullptr;
    int length = 0;
    BMPtoPNG(aDib, aLength, &out, &length);
    // Both variables start empty, so an encoder that could not be bound leaves them so and no file
    // is written.
    if (out != nullptr && length != 0) {
        DsWriteWholeFile(aPath, out, length);
        FreeMemory(out);
    }
    return -1;
}

CPngLib& DsPngLib()
{
    static CPngLib lib;
    return lib;
}
