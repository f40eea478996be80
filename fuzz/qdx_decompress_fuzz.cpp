// Fuzz target: the input as a packed stream and as a compressed bitmap of both kinds.
#include <cstdint>

#include "util/QDXDib.h"
#include "util/QDXPackLib.h"
#include "util/QDXUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    DWORD length = 0;
    QDXFree(CQDXPackLib::Shared().DecompressBuffer(aData, DWORD(aSize), &length));
    BYTE* out = nullptr;
    QDXDecompressDib(aData, DWORD(aSize), 3, &out, &length);
    QDXFree(out);
    return 0;
}
