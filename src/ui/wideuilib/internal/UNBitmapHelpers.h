#pragma once
// Bitmap helpers of the skinned controls (not exported): drawing with one colour left out, a window region from a
// bitmap's opaque pixels, and the class of the running system's version. Calling thread.
#include "KwGdiTypes.h"
#include "UNBitmapRegion.h"

// Draws the aWidth x aHeight part (device units) of aBitmap at (aXSrc, aYSrc) to (aX, aY) of aDc; pixels of
// aTransparent leave the target unchanged.
void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                           COLORREF aTransparent);
// 3 (95), 4 (98), 5 (Me), 2 (NT 4 or older), 6 (2000), 7 (XP, extended version information only), 8 (NT 5.2),
// 0 for any other system or when the version cannot be read.
int GetOSVersionCode();
