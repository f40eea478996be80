#pragma once
// A window region from a bitmap's opaque pixels, for the buttons shaped like their pictures. Calling thread.
#include "KwGdiTypes.h"

// A region (the caller owns it) of every pixel of aBitmap outside the transparent range: each component from
// aColor's up to aColor's plus aTolerance's (at most 255). Empty for a bitmap of that colour only; NULL for a null
// bitmap or when no DC can be made.
HRGN BitmapToRegion(HBITMAP aBitmap, COLORREF aColor, COLORREF aTolerance);
// Rectangles collected before they are joined into the region.
constexpr int kUNRegionUnionEvery = 2000;
