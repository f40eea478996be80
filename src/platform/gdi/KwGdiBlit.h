#pragma once
// Block transfers with the full ternary raster operations (pattern = the destination DC's brush). Between
// formats: a colour source becomes monochrome by its DC's background colour (that colour 1, all else 0); a
// monochrome device bitmap becomes colour by the destination DC's colours (0 the text colour, 1 the background
// colour); a monochrome DIB section uses its colour table. Pixels whose source lies outside the source are left.
#include "KwGdiTypes.h"

extern "C" {
KW_GDI_EXPORT BOOL BitBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc,
                          DWORD aRop);
// Negative sizes mirror. Shrinking combines the dropped rows and columns by the stretch mode: AND for
// BLACKONWHITE, OR for WHITEONBLACK, dropped for COLORONCOLOR, averaged for HALFTONE.
KW_GDI_EXPORT BOOL StretchBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc,
                              int aWidthSrc, int aHeightSrc, DWORD aRop);
// ySrc counts from the bottom of a bottom-up image, as the system's call does.
KW_GDI_EXPORT int StretchDIBits(HDC aDc, int aX, int aY, int aWidth, int aHeight, int aXSrc, int aYSrc, int aWidthSrc,
                                int aHeightSrc, const void* aBits, const BITMAPINFO* aInfo, UINT aUsage, DWORD aRop);
}
