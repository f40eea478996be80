#pragma once
// The device-independent bitmap header and its compression codes, as picture describers read them.
#include "KwPlatformTypes.h"

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression; // BI_RGB, BI_BITFIELDS (three colour masks follow the header) or a FOURCC
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is a file and driver record");

// A FOURCC code from its four characters, the first in the lowest byte.
constexpr DWORD KwMakeFourCC(char aA, char aB, char aC, char aD)
{
    return static_cast<DWORD>(static_cast<BYTE>(aA)) | (static_cast<DWORD>(static_cast<BYTE>(aB)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(aC)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(aD)) << 24);
}
