#include "KwVtPack.h"

#include <zlib.h>

namespace {
// Blocks are at most 64 KiB and go out five a second: the default level packs text a good deal tighter than level
// 1 at a cost far below the pump's tick (bench/FTBlockBench.cpp).
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
} // namespace

int Compress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
             uint32_t* aDestinationLength)
{
    if (aDestination == nullptr || aDestinationLength == nullptr || (aSource == nullptr && aSourceLength != 0))
        return -1;
    uLongf produced = *aDestinationLength;
    static const unsigned char kNothing = 0;
    if (compress2(aDestination, &produced, aSource != nullptr ? aSource : &kNothing, aSourceLength, kLevel) != Z_OK) {
        *aDestinationLength = 0;
        return -1;
    }
    *aDestinationLength = static_cast<uint32_t>(produced);
    return 0;
}

int Decompress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
               uint32_t* aDestinationLength)
{
    if (aSource == nullptr || aDestination == nullptr || aDestinationLength == nullptr)
        return -1;
    uLongf produced = *aDestinationLength;
    uLong consumed = aSourceLength;
    // A stream that would produce more than the room given ends in Z_BUF_ERROR with nothing written past it.
    if (uncompress2(aDestination, &produced, aSource, &consumed) != Z_OK || consumed != aSourceLength) {
        *aDestinationLength = 0;
        return -1;
    }
    *aDestinationLength = static_cast<uint32_t>(produced);
    return 0;
}
