#pragma once
// Metafile page pictures as 24-bit packed bitmaps (the 40-byte header, then bottom-up rows padded to 4 bytes), and
// the smooth drawing of enhanced metafiles.
#include <cstdint>
#include <vector>

#include "KwGdiMetafile.h"

// Pixels of the device for a size in millimetres; a device that reports 0 mm counts as 320 by 240 mm.
SIZE MillimetresToPixels(HDC aDc, SIZE aMillimetres);
// 20 logical units to the millimetre, both origins 0.
void SetTwentiethMillimetreMapping(HDC aDc);
// 1 with the packed bitmap of the whole bitmap, 0 when it cannot be read.
int BitmapToPackedDib(HDC aDc, HBITMAP aBitmap, std::vector<uint8_t>& aOut);
// Only bytes whose first record is the header of the signature with a total size equal to aSize; 1 on success.
int EmfToPackedDib(const uint8_t* aBytes, uint32_t aSize, std::vector<uint8_t>& aOut);
// A Windows metafile page (placeable header or not) drawn at its size in twentieths of a millimetre.
int WmfPageToPackedDib(const uint8_t* aBytes, uint32_t aSize, std::vector<uint8_t>& aOut);
// 1 when GDI+ drew the metafile into the rectangle; 0 at once without GDI+, and the caller plays it with plain GDI.
// This system has no GDI+ drawing, so the answer is always 0.
int DrawEmfSmooth(HDC aDc, HENHMETAFILE aEmf, const RECT* aRect);

// The enhanced metafile of a Windows metafile page, with the picture size its placeable header gives (both
// extents 0 without one); NULL for bytes too short for their header or a placeable header of 0 units per inch.
HENHMETAFILE DsWmfPageToEmf(const uint8_t* aBytes, uint32_t aSize);
// The device capability a drawing of the component relies on; memory DCs answer for the screen, as on Windows.
int DsDeviceCaps(HDC aDc, int aIndex);
// The component's shared reference memory DC (a 2 by 2 bitmap compatible with the screen).
HDC DsReferenceDC();
void DsReleaseReferenceDC();
