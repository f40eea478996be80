#pragma once
// Bitmaps: monochrome and compatible device bitmaps, DIB sections (1, 4, 8, 24, 32 bits, top-down and bottom-up)
// whose bits the caller may touch directly, and the DIB transfers. Colour tables are RGBQUADs (DIB_RGB_COLORS).
#include "KwGdiTypes.h"

extern "C" {
// aBits (optional) holds rows padded to 16 bits, top row first. Only 1 plane of 1, 8, 24 or 32 bits.
KW_GDI_EXPORT HBITMAP CreateBitmap(int aWidth, int aHeight, UINT aPlanes, UINT aBitCount, const void* aBits);
// The format of the bitmap selected in aDc (a monochrome one for a new memory DC), or 32 bits for a view DC.
KW_GDI_EXPORT HBITMAP CreateCompatibleBitmap(HDC aDc, int aWidth, int aHeight);
// biHeight < 0 stores rows top-down. *aBits receives the pixels (zeroed); aSection must be NULL.
KW_GDI_EXPORT HBITMAP CreateDIBSection(HDC aDc, const BITMAPINFO* aInfo, UINT aUsage, void** aBits, HANDLE aSection,
                                       DWORD aOffset);
// A device bitmap of the DC's format from DIB bits (CBM_INIT in aInit copies aBits in).
KW_GDI_EXPORT HBITMAP CreateDIBitmap(HDC aDc, const BITMAPINFOHEADER* aHeader, DWORD aInit, const void* aBits,
                                     const BITMAPINFO* aInfo, UINT aUsage);
// With aBits NULL and biBitCount 0: fills the header (and for indexed bitmaps the colour table). Otherwise copies
// aLines scan lines from aStart (counted from the bottom for a bottom-up request) converted to the asked format:
// the lines copied, 0 on error.
KW_GDI_EXPORT int GetDIBits(HDC aDc, HBITMAP aBitmap, UINT aStart, UINT aLines, LPVOID aBits, LPBITMAPINFO aInfo,
                            UINT aUsage);
KW_GDI_EXPORT int SetDIBits(HDC aDc, HBITMAP aBitmap, UINT aStart, UINT aLines, const void* aBits,
                            const BITMAPINFO* aInfo, UINT aUsage);
// Copies a rectangle of DIB bits to the DC (logical coordinates, clipped); the scan lines given.
KW_GDI_EXPORT int SetDIBitsToDevice(HDC aDc, int aXDest, int aYDest, DWORD aWidth, DWORD aHeight, int aXSrc, int aYSrc,
                                    UINT aStartScan, UINT aLines, const void* aBits, const BITMAPINFO* aInfo,
                                    UINT aUsage);
KW_GDI_EXPORT LONG GetBitmapBits(HBITMAP aBitmap, LONG aSize, LPVOID aBits);
KW_GDI_EXPORT UINT GetDIBColorTable(HDC aDc, UINT aStart, UINT aCount, RGBQUAD* aColors);
KW_GDI_EXPORT UINT SetDIBColorTable(HDC aDc, UINT aStart, UINT aCount, const RGBQUAD* aColors);
}

// A 32-bit top-down DIB section over memory the caller lends (the window layer's surfaces in memory a presenter
// shares with a display server): aBytes must hold aWidth * 4 * aHeight + 16 bytes (the slack wide reads need).
// aRelease(aContext) runs once the bitmap and every copy of it are gone. NULL with ERROR_INVALID_PARAMETER for a
// bad size or too little memory (aRelease is not called then).
KW_GDI_EXPORT HBITMAP KwPlatformCreateDibOver(int aWidth, int aHeight, void* aBits, size_t aBytes,
                                              void (*aRelease)(void*), void* aContext);
// A 32-bit top-down DIB section in the layer's own memory that no DC holds takes a new size in place, its handle
// kept: the picture stays where it still fits, the rest is zero. FALSE (nothing changed) for any other bitmap.
KW_GDI_EXPORT BOOL KwPlatformResizeDib(HBITMAP aBitmap, int aWidth, int aHeight);
