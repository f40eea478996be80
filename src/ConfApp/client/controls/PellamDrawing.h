#pragma once
// The family's drawing functions: fonts in the default language's character set, a bitmap drawn with one colour
// left out, and chosen edges of a rectangle. The logic is the control library's (one copy in each carrier). Any
// thread that owns the DC.
#include "KwGdiFonts.h"
#include "KwGdiTypes.h"

// A new font (the caller owns it) of aFaceName (ANSI) and aHeight; weight 700 when aBold is non-zero, else 400
// (aWeight is not looked at); the character set of GetLangCharset.
HFONT CreateLangFont(LPCSTR aFaceName, int aHeight, int aWeight, int aBold, BYTE aItalic, BYTE aUnderline,
                     BYTE aStrikeOut);
// By the system's default language: 1041 -> 128; 1028, 3076, 4100 -> 136; 2052 -> 134; 1042, 2066 -> 130; else 0.
BYTE GetLangCharset();
// Draws the aWidth x aHeight part (device units of aDc) of aBitmap at (aXSrc, aYSrc) to (aX, aY) of aDc; pixels of
// aTransparent leave the target as it was.
void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                           COLORREF aTransparent);
// With the DC's current pen: left (left, top)-(left, bottom), top (left, top)-(right, top), right at
// x = right - aInset, bottom at y = bottom - aInset, each when its flag is set.
void DrawRectEdges(HDC aDc, int aInset, const RECT& aRect, BOOL aLeft, BOOL aTop, BOOL aRight, BOOL aBottom);
