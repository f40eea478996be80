#pragma once
// Block transfers with the full ternary raster operations (pattern = the destination DC's brush). Between
// formats: a colour source becomes monochrome by its DC's background colour (that colour 1, all else 0); a
// monochrome device bitmap becomes colour by the destination DC's colours (0 the text colour, 1 the background
// colour); a monochrome DIB section uses its colour table. Pixels whose source lies outside the source are left.
#include "KwGdiTypes.h"

struct BLENDFUNCTION
{
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
#define AC_SRC_OVER 0x00u
#define AC_SRC_ALPHA 0x01u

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
// Source over destination, stretched by the nearest pixel: with AC_SRC_ALPHA the source is premultiplied 32-bit
// BGRA and each channel is S * C + D * (1 - Sa * C), else S * C + D * (1 - C), C the constant alpha / 255; a 32-bit
// destination's fourth byte is blended the same way. FALSE with ERROR_INVALID_PARAMETER for negative sizes, a
// source rectangle outside its bitmap or an operation other than AC_SRC_OVER.
KW_GDI_EXPORT BOOL AlphaBlend(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc,
                              int aWidthSrc, int aHeightSrc, BLENDFUNCTION aBlend);
// The source stretched by the nearest pixel, its pixels of the key colour left out.
KW_GDI_EXPORT BOOL TransparentBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc,
                                  int aWidthSrc, int aHeightSrc, UINT aKey);
// The source rectangle onto the parallelogram whose upper-left, upper-right and lower-left corners aPoints gives.
// Only the right-angle turns and mirrors of the same size are served, each pixel onto one pixel; any other
// parallelogram, a mask or a turning transform is refused with ERROR_INVALID_PARAMETER.
KW_GDI_EXPORT BOOL PlgBlt(HDC aDest, const POINT* aPoints, HDC aSrc, int aXSrc, int aYSrc, int aWidth, int aHeight,
                          HBITMAP aMask, int aXMask, int aYMask);
// Whether 32-bit transfers take their row forms (on by default): a stretched copy gathers a row once and copies it
// for the destination rows that repeat it, an operation under a solid brush and an unstretched AlphaBlend run four
// pixels at a time. Off, every pixel is mapped and operated on alone; both give the same pixels.
KW_GDI_EXPORT void KwGdiUseBlitRows(bool aOn);
// Test hook: the row forms that have a 256-bit form keep to their 128-bit one even where the processor has AVX2.
KW_GDI_EXPORT void KwGdiKeepRowsToSse2(bool aOn);
}
