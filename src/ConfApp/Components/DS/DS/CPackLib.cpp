/*
 * Passes buffers to a packing library's two entry points, which share one signature and are picked
 * by their position in the constructor's name list. The caller owns both buffers; a null entry
 * gives -1.
 */
#include "CPackLib.h"

namespace {
typedef int (*PFN_Pack)(const uint8_t*, int, uint8_t*, int*);
}

CPackLib::CPackLib() : CDsCodecLib("kwpack.dll", {"Compress", "Decompress"}, 2) {}

int CPackLib::Compress(const uint8_t* aSource, int aSourceLength, uint8_t* aDestination, int* aLength)
{
    auto entry = reinterpret_cast<PFN_Pack>(Entry(0));
    return entry != nullptr ? entry(aSource, aSourceLength, aDestination, aLength) : -1;
}

int CPackLib::Decompress(const uint8_t* aSource, int aSourceLength, uint8_t* aDestination, int* aLength)
{
    auto entry = reinterpret_cast<PFN_Pack>(Entry(1));
    return entry != nullptr ? entry(aSource, aSourceLength, aDestination, aLength) : -1;
}

CPackLib& DsPagePackLib()
{
    // Created on first use, separate from the import loader.
    static CPackLib lib;
    return lib;
}

CPackLib& DsImportPackLib()
{
    static CPackLib lib;
    return lib;
}
