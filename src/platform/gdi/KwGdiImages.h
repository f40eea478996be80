#pragma once
// Picture files the system ships: BMP (every header from the 12-byte core one to the 124-byte one; 1, 4, 8, 16,
// 24 and 32 bits; uncompressed, bit fields or run-length coded) and ICO (DIB or PNG images). They are outside input: a damaged or
// truncated file gives NULL and a line, never a read outside its bytes.
#include <cstddef>

#include "KwGdiTypes.h"

extern "C" {
// A DIB section of the file's depth (16 bits become 32), rows as the file holds them.
KW_GDI_EXPORT HBITMAP KwPlatformReadBmp(const BYTE* aData, size_t aSize);
KW_GDI_EXPORT HBITMAP KwPlatformLoadBmpFile(const char* aPath);
// The icon image nearest to aWidth x aHeight (0: the first): a 32-bit top-down colour bitmap and a monochrome
// mask (1 = transparent). An image with alpha gets its mask from the alpha where the file's own mask is empty.
KW_GDI_EXPORT BOOL KwPlatformReadIco(const BYTE* aData, size_t aSize, int aWidth, int aHeight, HBITMAP* aColor,
                                     HBITMAP* aMask);
}
