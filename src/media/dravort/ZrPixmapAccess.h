#pragma once
// Making, describing, re-addressing and checking pixmaps: single-block pixmaps from the default pool, plane layouts
// over a caller's buffer (also a device-independent bitmap's), the format of a bitmap header, sub-pixmaps, vertical
// flips, fields of interlaced pictures, the end of a pixmap's memory and a readability check that logs what it
// finds. No state; any thread.
//
// Sizes are computed in 64 bits: a pixmap whose planes would not fit a 32-bit size, a negative width or height, or
// an alignment that is not a power of two is refused (null or 0, with an error line in the media log).
#include <cstdint>

#include "DravortExport.h"
#include "KwPlatformBitmap.h"
#include "ZrPixmap.h"

// Bytes before the primary plane of a single-block pixmap: the record and unused bytes, keeping the plane
// 16-byte aligned.
constexpr uint32_t kZrPixmapLinearHeader = (sizeof(ZrPixmap) + 15) & ~uint32_t{15};

// Bitmap variants that ZrPixmap_GetFormatFromBitmapInfo reports beside YUV420.
constexpr int ZR_BITMAP_VARIANT_YV12 = 1; // also every other bitmap
constexpr int ZR_BITMAP_VARIANT_I420 = 2;
constexpr int ZR_BITMAP_VARIANT_IYUV = 3;

extern "C" {
// Copy of aSrc addressed at (aX, aY); width, height and palette stay as they are. Packed formats move by whole
// blocks (aX rounded up to a block). Returns aDst.
DRAVORT_EXPORT ZrPixmap* ZrPixmap_Offset(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aX, int32_t aY);
// As ZrPixmap_Offset with every division of a position rounding up.
DRAVORT_EXPORT ZrPixmap* ZrPixmap_OffsetRoundUp(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aX, int32_t aY);
// Record, planes and palette (not initialised) in one 16-aligned block of the default pool; rows padded to
// aAlignment (a power of two). Free with ZrPixmap_DestroyLinear. Null when refused or out of memory.
DRAVORT_EXPORT ZrPixmap* ZrPixmap_CreateLinear(int32_t aFormat, int32_t aWidth, int32_t aHeight, int32_t aAlignment);
// The layout ZrPixmap_CreateLinear would make, with plane offsets from 0 and no palette; returns the plane bytes.
DRAVORT_EXPORT uint32_t ZrPixmap_CreateLinearLayout(ZrPixmapLayout* aLayout, int32_t aFormat, int32_t aWidth,
                                                    int32_t aHeight, int32_t aAlignment);
DRAVORT_EXPORT void ZrPixmap_DestroyLinear(ZrPixmap* aPixmap);
// 1 when every plane and the palette the pixmap describes can be read; otherwise 0 with error lines in the log.
DRAVORT_EXPORT int ZrPixmap_AssertValid(const ZrPixmap* aPixmap);
// Turns the pixmap upside down without moving pixels; returns it.
DRAVORT_EXPORT ZrPixmap* ZrPixmap_FlipV(ZrPixmap* aPixmap);
// The highest end address of the pixmap's planes.
DRAVORT_EXPORT uint8_t* ZrPixmap_GetMemoryEnd(const ZrPixmap* aPixmap);
// One field of an interlaced picture: every second row, from row 0 or (aBottom not 0) row 1. Returns aDst.
DRAVORT_EXPORT ZrPixmap* ZrPixmap_GetField(ZrPixmap* aDst, const ZrPixmap* aSrc, int aBottom);
// The format of a bitmap, 0 when unsupported; *aVariant is set to a ZR_BITMAP_VARIANT_* value for any header.
DRAVORT_EXPORT int32_t ZrPixmap_GetFormatFromBitmapInfo(const BITMAPINFOHEADER* aHeader, int* aVariant);
// The layout of a bitmap's pixel buffer: RGB rows bottom-up for a positive height, the Cr plane first for YV12
// (variant below 2) and YVU9. Returns the plane bytes.
DRAVORT_EXPORT uint32_t ZrPixmap_CreateBitmapLayout(ZrPixmapLayout* aLayout, int32_t aWidth, int32_t aHeight,
                                                    int32_t aFormat, int aVariant, uint32_t* aPalette);
}
