#pragma once
// Drawing helpers that the library's controls share with the client's control family (each carrier holds a hidden
// copy): fonts in the system's default character set and bitmaps drawn with one colour left out. Any thread that
// owns the DC.
#include "KwGdiFonts.h"
#include "KwGdiTypes.h"

// A new font (the caller owns it) of the face (at most 31 characters), height, weight 700 when aBold is non-zero
// else 400 (aWeight is not looked at), the three style flags and the charset of UNGetDefaultCharset; the rest 0.
HFONT UNCreateFont(LPCWSTR aFaceName, int aHeight, int aWeight, int aBold, BYTE aItalic, BYTE aUnderline,
                   BYTE aStrikeOut);
// The character set of the system's default language: 1041 -> 128; 1028, 3076, 4100 -> 136; 2052 -> 134;
// 1042, 2066 -> 130; any other -> 0.
BYTE UNGetDefaultCharset();
// Draws the aWidth x aHeight part of aBitmap at (aXSrc, aYSrc) to (aX, aY) of aDc; pixels of aTransparent leave
// the destination as it was. The destination's mapping mode and extents are given to the work contexts.
void UNTransparentBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                      COLORREF aTransparent);
// The DrawText format of a static control's own text by its style: DT_WORDBREAK, DT_RIGHT for SS_RIGHT or DT_CENTER
// for SS_CENTER in its place; SS_CENTERIMAGE adds DT_VCENTER | DT_SINGLELINE; DT_NOPREFIX always.
UINT UNStaticTextFormat(DWORD aStyle);
// Where a pop-up hint of aText's extent (plus 8 across and 4 down) shows for the cursor at aCursor: its top 16 below
// the cursor, or 16 above the screen's bottom edge when it would pass it; moved left to end at the screen's right
// edge when it would pass that.
RECT UNTipRect(POINT aCursor, SIZE aText, int aScreenWidth, int aScreenHeight);
// What one tick of a pop-up hint's timer does (the hint of aOwner, asked for at aStart, shown at aShownAt when
// aShown): UN_TIP_WAIT while the cursor rests over aOwner less than 500 ms after aStart or less than aShowTime after
// the hint appeared; UN_TIP_SHOW when it is due and aCanShow (not shown, a text to show); else UN_TIP_HIDE.
enum
{
    UN_TIP_WAIT = 0,
    UN_TIP_SHOW = 1,
    UN_TIP_HIDE = 2,
};
int UNTipTick(HWND aOwner, POINT aCursor, bool aShown, bool aCanShow, ULONGLONG aNow, ULONGLONG aStart,
              ULONGLONG aShownAt, ULONGLONG aShowTime);
// A new font (the caller owns it) of aFont's description; NULL for none.
HFONT UNCopyFont(HGDIOBJ aFont);
// Sets or clears WS_EX_TRANSPARENT in aWindow's extended style, as a colour label's transparency asks; nothing for
// a null window.
void UNSetTransparentStyle(HWND aWindow, bool aTransparent);
