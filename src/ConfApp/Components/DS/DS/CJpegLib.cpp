/*
 * Forwards JPEG work to entry points fetched by index from a codec library, answering -1 when the
 * entry is null. The encoder allocates its output, which goes back through FreeMemory of the same
 * library.
 */
#include "CJpegLib.h"

#include "DsCodecFiles.h"

namespace {
typedef int (*PFN_JpegEncode)(const uint8_t*, int, int, uint8_t**, int*);
typedef int (*PFN_JpegDecode)(const uint8_t*, int, uint8_t**, int*);
typedef void (*PFN_JpegFree)(void*);
// These values index the name list passed by the constructor, so both must keep the same order.
enum
{
    kJpegEncode,
    kJpegDecode,
    kJpegFree
};
} // namespace

CJpegLib::CJpegLib()
    : CDsCodecLib("kwjpeg.dll", {"BMPtoJPEG", "JPEGtoBMP", "FreeMemory", "GetJpegInfo", "ScaleJpeg", "BreakJpeg"}, 3)
{}

int CJpegLib::BMPtoJPEG(const uint8_t* aDib, int aLength, int aQuality, uint8_t** aOut, int* aOutLength)
{
    auto entry = reinterpret_cast<PFN_JpegEncode>(Entry(kJpegEncode));
    return entry != nullptr ? entry(aDib, aLength, aQuality, aOut, aOutLength) : -1;
}

int CJpegLib::JPEGtoBMP(const uint8_t* aJpeg, int aLength, uint8_t** aOut, int* aOutLength)
{
    auto entry = reinterpret_cast<PFN_JpegDecode>(Entry(kJpegDecode));
    return entry != nullptr ? entry(aJpeg, aLength, aOut, aOutLength) : -1;
}

void CJpegLib::FreeMemory(void* aBuffer)
{
    if (auto entry = reinterpret_cast<PFN_JpegFree>(Entry(kJpegFree)))
        entry(aBuffer);
}

int CJpegLib::SaveAsFile(const uint8_t* aDib, int aLength, const char* aPath, int aQuality)
{
    uint8_t* out = nullptr;
    int length = 0;
    int result = BMPtoJPEG(aDib, aLength, aQuality, &out, &length);
    // Whether a file is written depends on the buffer and length alone; the encoder's result is
    // only passed on to the caller.
    if (out != nullptr && length != 0) {
        DsWriteWholeFile(aPath, out, length);
        FreeMemory(out);
    }
    return result;
}

CJpegLib& DsPageJpegLib()
{
    // Built on the first call; the import loader below is a separate object with its own binding
    // state.
    static CJpegLib lib;
    return lib;
}

CJpegLib& DsImportJpegLib()
{
    static CJpegLib lib;
    return lib;
}
