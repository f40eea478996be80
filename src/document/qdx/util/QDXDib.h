#pragma once
// Compressing device-independent bitmaps for bitmap records: palette images packed (kind 2), true-colour images
// as JPEG (kind 3). Input and output are packed bitmaps (header, colour table, rows).
#include <cstdint>

#include "KwPlatformTypes.h"

struct QDXBitmapInfoHeader
{
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(QDXBitmapInfoHeader) == 40, "bitmap header is 40 bytes");

constexpr WORD kQDXDibUncompressed = 0;
constexpr WORD kQDXDibPacked = 2;
constexpr WORD kQDXDibJpeg = 3;

// aHeader is followed in memory by its colour table (biClrUsed entries, set to 2^bits when 0). False when the
// bitmap stays uncompressed (kind 0).
bool QDXCompressDib(QDXBitmapInfoHeader* aHeader, const BYTE* aPixels, DWORD aPixelLength, int aQuality, WORD* aKind,
                    BYTE** aOut, DWORD* aOutLength);
bool QDXDecompressDib(const BYTE* aData, DWORD aLength, WORD aKind, BYTE** aOut, DWORD* aOutLength);
