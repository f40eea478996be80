#include "KwPack.h"

#include <zlib.h>

int Compress(const unsigned char* aIn, int aInLength, unsigned char* aOut, int* aOutLength)
{
    if (aIn == nullptr || aOut == nullptr || aOutLength == nullptr || aInLength < 0 || *aOutLength < 0)
        return -1;
    uLongf produced = uLongf(*aOutLength);
    if (compress2(aOut, &produced, aIn, uLong(aInLength), Z_DEFAULT_COMPRESSION) != Z_OK) {
        *aOutLength = 0;
        return -1;
    }
    *aOutLength = int(produced);
    return 0;
}

int Decompress(const unsigned char* aIn, int aInLength, unsigned char* aOut, int* aOutLength)
{
    if (aIn == nullptr || aOut == nullptr || aOutLength == nullptr || aInLength < 0 || *aOutLength < 0)
        return -1;
    uLongf produced = uLongf(*aOutLength);
    // A stream that claims more than the room given ends in Z_BUF_ERROR: refused, nothing written past aOut.
    if (uncompress(aOut, &produced, aIn, uLong(aInLength)) != Z_OK) {
        *aOutLength = 0;
        return -1;
    }
    *aOutLength = int(produced);
    return 0;
}
