/*
 * Joins a bitmap's separate pieces in one buffer, compresses them, and turns the result back into
 * a bitmap. Bit depth picks the codec: above 8 bits the JPEG library, otherwise the packer, which
 * also takes the colour table. The kind handed out with the data must be kept, since decompression
 * picks its codec by that alone. Both directions clear the output pointer and length before they
 * check anything.
 */
#include "util/QDXDib.h"

#include <cstring>
#include <vector>

#include "util/QDXJpegLib.h"
#include "util/QDXPackLib.h"
#include "util/QDXUtil.h"

bool QDXCompressDib(QDXBitmapInfoHeader* aHeader, const BYTE* aPixels, DWORD aPixelLength, int aQuality, WORD* aKind,
                    BYTE** aOut, DWORD* aOutLength)
{
    *aOut = nullptr;
    *aOutLength = 0;
    if (aHeader == nullptr || aPixels == nullptr || aHeader->biSize < 40)
        return false;
    if (aHeader->biBitCount > 8) {
        std::vector<BYTE> dib(aHeader->biSize + size_t(aPixelLength));
        std::memcpy(dib.data(), aHeader, aHeader->biSize);
        std::memcpy(dib.data() + aHeader->biSize, aPixels, aPixelLength);
        BYTE* jpeg = nullptr;
        int length = 0;
        CQDXJpegLib& lib = CQDXJpegLib::Shared();
        if (lib.BMPtoJPEG(dib.data(), int(dib.size()), aQuality, &jpeg, &length) == -1 || jpeg == nullptr ||
            length <= 0)
            return false;
        // The result is copied into QDXAlloc memory so that the codec's own buffer can go back to
        // the codec at once.
        BYTE* copy = static_cast<BYTE*>(QDXAlloc(DWORD(length)));
        if (copy != nullptr)
            std::memcpy(copy, jpeg, size_t(length));
        lib.FreeMemory(jpeg);
        if (copy == nullptr)
            return false;
        *aKind = kQDXDibJpeg;
        *aOut = copy;
        *aOutLength = DWORD(length);
        return true;
    }
    // This writes to the caller's header: a 4-bit image with a count of 0 leaves with 16, an 8-bit
    // one with 256. The table size below depends on it.
    if (aHeader->biClrUsed == 0)
        aHeader->biClrUsed = 1u << aHeader->biBitCount;
    if (aPixelLength != aHeader->biSizeImage || aHeader->biClrUsed > 256)
        return false;
    size_t table = size_t(aHeader->biClrUsed) * 4;
    std::vector<BYTE> dib(aHeader->biSize + table + aPixelLength);
    std::memcpy(dib.data(), aHeader, aHeader->biSize);
    std::memcpy(dib.data() + aHeader->biSize, reinterpret_cast<const BYTE*>(aHeader) + aHeader->biSize, table);
    std::memcpy(dib.data() + aHeader->biSize + table, aPixels, aPixelLength);
    DWORD length = 0;
    BYTE* packed = CQDXPackLib::Shared().CompressBuffer(dib.data(), DWORD(dib.size()), &length);
    if (packed == nullptr)
        return false;
    *aKind = kQDXDibPacked;
    *aOut = packed;
    *aOutLength = length;
    return true;
}

bool QDXDecompressDib(const BYTE* aData, DWORD aLength, WORD aKind, BYTE** aOut, DWORD* aOutLength)
{
    *aOut = nullptr;
    *aOutLength = 0;
    if (aKind == kQDXDibPacked) {
        *aOut = CQDXPackLib::Shared().DecompressBuffer(aData, aLength, aOutLength);
        return *aOut != nullptr && *aOutLength != 0;
    }
    if (aKind != kQDXDibJpeg || aData == nullptr || aLength == 0 || aLength > 0x7FFFFFFFu)
        return false;
    BYTE* bmp = nullptr;
    int length = 0;
    CQDXJpegLib& lib = CQDXJpegLib::Shared();
    if (lib.JPEGtoBMP(aData, int(aLength), &bmp, &length) == -1 || bmp == nullptr || length <= 14) {
        if (bmp != nullptr)
            lib.FreeMemory(bmp);
        return false;
    }
    // The codec returns a whole BMP file; its 14-byte file header is dropped, so the copy starts
    // at the info header.
    BYTE* copy = static_cast<BYTE*>(QDXAlloc(DWORD(length - 14)));
    if (copy != nullptr)
        std::memcpy(copy, bmp + 14, size_t(length - 14));
    lib.FreeMemory(bmp);
    if (copy == nullptr)
        return false;
    *aOut = copy;
    *aOutLength = DWORD(length - 14);
    return true;
}
