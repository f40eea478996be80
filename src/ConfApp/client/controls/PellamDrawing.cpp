/*
 * Thin helpers over the shared drawing library and plain GDI. The font, character set and bitmap
 * functions forward to it, the font one after turning its ANSI face name into wide characters. The
 * edge function draws directly with the pen the caller has selected.
 */
#include "PellamDrawing.h"

#include <string>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwPlatformCodePages.h"
#include "UNGdiHelpers.h"
#include "UNMaskedBlt.h"

HFONT CreateLangFont(LPCSTR aFaceName, int aHeight, int aWeight, int aBold, BYTE aItalic, BYTE aUnderline,
                     BYTE aStrikeOut)
{
    WCHAR face[LF_FACESIZE] = {};
    if (aFaceName != nullptr && *aFaceName != '\0') {
        // The -1 converts the terminator too, so up to 31 characters fit; a longer name makes the
        // call return 0.
        int n = MultiByteToWideChar(CP_ACP, 0, aFaceName, -1, face, LF_FACESIZE);
        if (n == 0) {
            face[LF_FACESIZE - 1] = 0; // too long: what fitted
        }
    }
    return UNCreateFont(face, aHeight, aWeight, aBold, aItalic, aUnderline, aStrikeOut);
}

BYTE GetLangCharset()
{
    return UNGetDefaultCharset();
}

void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                           COLORREF aTransparent)
{
    UNMaskedBlt(aDc, aX, aY, aWidth, aHeight, aBitmap, aXSrc, aYSrc, aTransparent, false);
}

void DrawRectEdges(HDC aDc, int aInset, const RECT& aRect, BOOL aLeft, BOOL aTop, BOOL aRight, BOOL aBottom)
{
    if (aLeft) {
        MoveToEx(aDc, aRect.left, aRect.top, nullptr);
        LineTo(aDc, aRect.left, aRect.bottom);
    }
    if (aTop) {
        MoveToEx(aDc, aRect.left, aRect.top, nullptr);
        LineTo(aDc, aRect.right, aRect.top);
    }
    if (aRight) {
        // LineTo leaves out its end point. For a rectangle 0, 0, 10, 10 an inset of 1 draws x = 9
        // from y = 0 to 9, the last column inside.
        MoveToEx(aDc, aRect.right - aInset, aRect.top, nullptr);
        LineTo(aDc, aRect.right - aInset, aRect.bottom);
    }
    if (aBottom) {
        MoveToEx(aDc, aRect.left, aRect.bottom - aInset, nullptr);
        LineTo(aDc, aRect.right, aRect.bottom - aInset);
    }
}
