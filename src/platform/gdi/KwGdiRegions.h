#pragma once
// Regions (sets of pixels kept as y-x banded rectangles) and the clip region of a DC. A polygon region holds the
// pixels whose centres lie inside it by the fill mode, so right and bottom edges stay outside as with rectangles.
#include "KwGdiTypes.h"

extern "C" {
KW_GDI_EXPORT HRGN CreateRectRgn(int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT HRGN CreateRectRgnIndirect(const RECT* aRect);
KW_GDI_EXPORT HRGN CreatePolygonRgn(const POINT* aPoints, int aCount, int aFillMode);
KW_GDI_EXPORT HRGN CreatePolyPolygonRgn(const POINT* aPoints, const INT* aCounts, int aPolygons, int aFillMode);
KW_GDI_EXPORT HRGN CreateEllipticRgn(int aLeft, int aTop, int aRight, int aBottom);
// A rectangle whose corners are quarters of an aWidth x aHeight ellipse (cut to the rectangle's size).
KW_GDI_EXPORT HRGN CreateRoundRectRgn(int aLeft, int aTop, int aRight, int aBottom, int aWidth, int aHeight);
// aXform must be NULL; rectangles that are empty are left out. NULL with a line for a damaged record.
KW_GDI_EXPORT HRGN ExtCreateRegion(const void* aXform, DWORD aCount, const RGNDATA* aData);
// The bytes needed (aData NULL or aCount too small) or written.
KW_GDI_EXPORT DWORD GetRegionData(HRGN aRegion, DWORD aCount, RGNDATA* aData);
KW_GDI_EXPORT int CombineRgn(HRGN aDest, HRGN aSrc1, HRGN aSrc2, int aMode);
KW_GDI_EXPORT BOOL SetRectRgn(HRGN aRegion, int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT int OffsetRgn(HRGN aRegion, int aDx, int aDy);
KW_GDI_EXPORT int GetRgnBox(HRGN aRegion, LPRECT aBox);
KW_GDI_EXPORT BOOL PtInRegion(HRGN aRegion, int aX, int aY);
KW_GDI_EXPORT BOOL RectInRegion(HRGN aRegion, const RECT* aRect);
KW_GDI_EXPORT BOOL EqualRgn(HRGN aA, HRGN aB);

// Clipping (logical coordinates as the DC maps them; the clip is kept in device coordinates).
KW_GDI_EXPORT int SelectClipRgn(HDC aDc, HRGN aRegion); // NULL clears the clip
KW_GDI_EXPORT int ExtSelectClipRgn(HDC aDc, HRGN aRegion, int aMode);
KW_GDI_EXPORT int IntersectClipRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT int ExcludeClipRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT int OffsetClipRgn(HDC aDc, int aDx, int aDy);
KW_GDI_EXPORT int GetClipBox(HDC aDc, LPRECT aBox);
KW_GDI_EXPORT int GetClipRgn(HDC aDc, HRGN aRegion); // 1 and a copy, 0 without a clip, -1 on error
KW_GDI_EXPORT BOOL PtVisible(HDC aDc, int aX, int aY);
KW_GDI_EXPORT BOOL RectVisible(HDC aDc, const RECT* aRect);
}
