#pragma once
// Drawing objects: pens, brushes, stock objects, and what the layer does for every object (handles, deletion,
// GetObject). Handles are small ids, never reused within a process. Any thread may call; the layer holds one lock.
#include "KwGdiTypes.h"

extern "C" {
KW_GDI_EXPORT HPEN CreatePen(int aStyle, int aWidth, COLORREF aColor);
KW_GDI_EXPORT HPEN CreatePenIndirect(const LOGPEN* aPen);
// A cosmetic pen (PS_COSMETIC: one pixel whatever the mapping, a solid brush, styles PS_SOLID ... PS_ALTERNATE) or
// a geometric one (PS_GEOMETRIC: aWidth logical units, painted with a solid, hatched, pattern or hollow brush, with
// its end cap and join). PS_USERSTYLE takes 1 to 16 lengths, on and off by turns: logical units for a geometric
// pen, pixels for a cosmetic one. NULL with ERROR_INVALID_PARAMETER for anything else. GetObject gives an
// EXTLOGPEN with its entries (the size needed for a NULL buffer, 0 for a buffer too small for them).
KW_GDI_EXPORT HPEN ExtCreatePen(DWORD aStyle, DWORD aWidth, const LOGBRUSH* aBrush, DWORD aStyleCount,
                                const DWORD* aStyles);
KW_GDI_EXPORT HBRUSH CreateSolidBrush(COLORREF aColor);
KW_GDI_EXPORT HBRUSH CreateHatchBrush(int aHatch, COLORREF aColor);
// A copy of the bitmap's first 8x8 pixels (or the whole bitmap when smaller than 64x64); a monochrome pattern
// takes the DC's text colour for 0 bits and its background colour for 1 bits when drawn.
KW_GDI_EXPORT HBRUSH CreatePatternBrush(HBITMAP aBitmap);
KW_GDI_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* aBrush);
KW_GDI_EXPORT HGDIOBJ GetStockObject(int aIndex);
// A selected bitmap is refused (FALSE); a selected pen, brush or font goes once its DCs let it go. Stock
// objects stay. FALSE with ERROR_INVALID_HANDLE for anything that is not an object.
KW_GDI_EXPORT BOOL DeleteObject(HGDIOBJ aObject);
KW_GDI_EXPORT DWORD GetObjectType(HGDIOBJ aObject); // OBJ_* (OBJ_EXTPEN for ExtCreatePen's), 0 for no object
// LOGPEN, LOGBRUSH, BITMAP / DIBSECTION, LOGFONT: the bytes written, the size needed for a NULL buffer, 0 on error.
KW_GDI_EXPORT int GetObjectA(HGDIOBJ aObject, int aSize, LPVOID aBuffer);
KW_GDI_EXPORT int GetObjectW(HGDIOBJ aObject, int aSize, LPVOID aBuffer);

// The window layer's system colours for system colour brushes and the classic defaults below it.
KW_GDI_EXPORT void KwPlatformSetSysColorSource(COLORREF (*aSource)(int aIndex));
// A brush of a system colour that follows the source; one per index, never deleted.
KW_GDI_EXPORT HBRUSH KwPlatformSysColorBrush(int aIndex);
}

inline int GetObject(HGDIOBJ aObject, int aSize, LPVOID aBuffer)
{
    return GetObjectA(aObject, aSize, aBuffer);
}
