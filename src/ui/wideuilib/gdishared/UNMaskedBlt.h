#pragma once
// The one transparent copy behind UNTransparentBlt and DrawTransparentBitmap: a monochrome mask of the key colour
// ANDed into the target, then the source with its masked pixels blackened ORed in.
#include "KwGdiTypes.h"

// aSize in device units of aDc (converted to its logical units); aCopyMapping gives the work contexts aDc's
// mapping mode and extents.
void UNMaskedBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                 COLORREF aTransparent, bool aCopyMapping);
