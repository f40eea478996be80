#pragma once
// Drawing with the DC's pen and brush: pixels, lines (the end point left out), rectangles, polygons, regions and
// the frame helpers. Logical coordinates; everything stays inside the DC's clip. An HBRUSH of a system colour
// index + 1 (as window classes give it) paints that system colour.
#include "KwGdiTypes.h"

extern "C" {
KW_GDI_EXPORT COLORREF SetPixel(HDC aDc, int aX, int aY, COLORREF aColor); // the colour set, or -1
KW_GDI_EXPORT COLORREF GetPixel(HDC aDc, int aX, int aY); // CLR_INVALID outside the clip
KW_GDI_EXPORT BOOL LineTo(HDC aDc, int aX, int aY);
KW_GDI_EXPORT BOOL Polyline(HDC aDc, const POINT* aPoints, int aCount);
KW_GDI_EXPORT BOOL PolylineTo(HDC aDc, const POINT* aPoints, DWORD aCount);
// The outline with the pen (left, top to right - 1, bottom - 1), the inside with the brush.
KW_GDI_EXPORT BOOL Rectangle(HDC aDc, int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT BOOL Ellipse(HDC aDc, int aLeft, int aTop, int aRight, int aBottom);
// A rectangle with corners of an aWidth x aHeight ellipse, outlined and filled as Ellipse does.
KW_GDI_EXPORT BOOL RoundRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aWidth, int aHeight);
// Arcs of the ellipse inscribed in the rectangle, from the point where the line from its centre to (aXStart,
// aYStart) meets it, counter-clockwise on the screen to where the line to (aXEnd, aYEnd) does (the same point: the
// whole ellipse). Arc draws the curve with the pen; Pie closes it through the centre and Chord by a straight line,
// both filled with the brush. Curves are drawn as short lines.
KW_GDI_EXPORT BOOL Arc(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd,
                       int aYEnd);
KW_GDI_EXPORT BOOL Pie(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd,
                       int aYEnd);
KW_GDI_EXPORT BOOL Chord(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd,
                         int aYEnd);
// Cubic Bézier curves: a start point, then three points (two controls and an end) per curve; PolyBezierTo starts
// at the current position and moves it to the last end. FALSE for a count that is not of that form.
KW_GDI_EXPORT BOOL PolyBezier(HDC aDc, const POINT* aPoints, DWORD aCount);
KW_GDI_EXPORT BOOL PolyBezierTo(HDC aDc, const POINT* aPoints, DWORD aCount);
KW_GDI_EXPORT BOOL Polygon(HDC aDc, const POINT* aPoints, int aCount);
KW_GDI_EXPORT BOOL PolyPolygon(HDC aDc, const POINT* aPoints, const INT* aCounts, int aPolygons);
KW_GDI_EXPORT int FillRect(HDC aDc, const RECT* aRect, HBRUSH aBrush);
KW_GDI_EXPORT int FrameRect(HDC aDc, const RECT* aRect, HBRUSH aBrush);
KW_GDI_EXPORT BOOL InvertRect(HDC aDc, const RECT* aRect);
// Inverts every other pixel of the rectangle's edge: drawn twice it is gone.
KW_GDI_EXPORT BOOL DrawFocusRect(HDC aDc, const RECT* aRect);
KW_GDI_EXPORT BOOL FillRgn(HDC aDc, HRGN aRegion, HBRUSH aBrush);
KW_GDI_EXPORT BOOL PaintRgn(HDC aDc, HRGN aRegion);
KW_GDI_EXPORT BOOL InvertRgn(HDC aDc, HRGN aRegion);
KW_GDI_EXPORT BOOL FrameRgn(HDC aDc, HRGN aRegion, HBRUSH aBrush, int aWidth, int aHeight);
// The DC's brush over the rectangle by a ternary operation that takes no source (PATCOPY, PATINVERT, DSTINVERT,
// BLACKNESS, WHITENESS, ...).
KW_GDI_EXPORT BOOL PatBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, DWORD aRop);

// Rectangle helpers of the window layer's family, used by every painter.
KW_GDI_EXPORT BOOL SetRect(LPRECT aRect, int aLeft, int aTop, int aRight, int aBottom);
KW_GDI_EXPORT BOOL SetRectEmpty(LPRECT aRect);
KW_GDI_EXPORT BOOL CopyRect(LPRECT aDest, const RECT* aSrc);
KW_GDI_EXPORT BOOL InflateRect(LPRECT aRect, int aDx, int aDy);
KW_GDI_EXPORT BOOL OffsetRect(LPRECT aRect, int aDx, int aDy);
KW_GDI_EXPORT BOOL IsRectEmpty(const RECT* aRect);
KW_GDI_EXPORT BOOL PtInRect(const RECT* aRect, POINT aPoint);
KW_GDI_EXPORT BOOL IntersectRect(LPRECT aDest, const RECT* aA, const RECT* aB);
KW_GDI_EXPORT BOOL UnionRect(LPRECT aDest, const RECT* aA, const RECT* aB);
KW_GDI_EXPORT BOOL EqualRect(const RECT* aA, const RECT* aB);
}
