#include "UNGdiHelpers.h"

#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformLocale.h"
#include "KwUserWindows.h"
#include "UNMaskedBlt.h"

HFONT UNCreateFont(LPCWSTR aFaceName, int aHeight, int /*aWeight*/, int aBold, BYTE aItalic, BYTE aUnderline,
                   BYTE aStrikeOut)
{
    LOGFONTW font{};
    font.lfHeight = aHeight;
    font.lfWeight = aBold != 0 ? 700 : 400;
    font.lfItalic = aItalic;
    font.lfUnderline = aUnderline;
    font.lfStrikeOut = aStrikeOut;
    font.lfCharSet = UNGetDefaultCharset();
    for (int i = 0; aFaceName != nullptr && i < LF_FACESIZE - 1 && aFaceName[i] != 0; ++i) {
        font.lfFaceName[i] = aFaceName[i];
    }
    return CreateFontIndirectW(&font);
}

BYTE UNGetDefaultCharset()
{
    return KwPlatformCharsetOfLanguage(GetSystemDefaultLangID());
}

void UNTransparentBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                      COLORREF aTransparent)
{
    UNMaskedBlt(aDc, aX, aY, aWidth, aHeight, aBitmap, aXSrc, aYSrc, aTransparent, true);
}

UINT UNStaticTextFormat(DWORD aStyle)
{
    UINT format = DT_WORDBREAK;
    if (aStyle & SS_RIGHT) {
        format = DT_RIGHT;
    } else if (aStyle & SS_CENTER) {
        format = DT_CENTER;
    }
    if (aStyle & SS_CENTERIMAGE) {
        format |= DT_VCENTER | DT_SINGLELINE;
    }
    return format | DT_NOPREFIX;
}

RECT UNTipRect(POINT aCursor, SIZE aText, int aScreenWidth, int aScreenHeight)
{
    const int width = aText.cx + 8;
    const int height = aText.cy + 4;
    int top = aCursor.y + 16;
    if (top + height > aScreenHeight) {
        top = aScreenHeight - 16;
    }
    int left = aCursor.x;
    if (left + width > aScreenWidth) {
        left = aScreenWidth - width;
    }
    return RECT{left, top, left + width, top + height};
}

int UNTipTick(HWND aOwner, POINT aCursor, bool aShown, bool aCanShow, ULONGLONG aNow, ULONGLONG aStart,
              ULONGLONG aShownAt, ULONGLONG aShowTime)
{
    constexpr ULONGLONG kShowDelay = 500;
    RECT owner{};
    const bool inside = ::IsWindow(aOwner) && ::GetWindowRect(aOwner, &owner) && aCursor.x >= owner.left &&
                        aCursor.x < owner.right && aCursor.y >= owner.top && aCursor.y < owner.bottom;
    if (!inside) {
        return UN_TIP_HIDE;
    }
    if (aNow - aStart < kShowDelay) {
        return UN_TIP_WAIT;
    }
    if (!aShown && aCanShow) {
        return UN_TIP_SHOW;
    }
    return aShown && aNow - aShownAt < aShowTime ? UN_TIP_WAIT : UN_TIP_HIDE;
}

HFONT UNCopyFont(HGDIOBJ aFont)
{
    LOGFONTW description{};
    if (aFont == nullptr || GetObjectW(aFont, sizeof(description), &description) == 0) {
        return nullptr;
    }
    return CreateFontIndirectW(&description);
}

void UNSetTransparentStyle(HWND aWindow, bool aTransparent)
{
    if (aWindow == nullptr) {
        return;
    }
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(aWindow, GWL_EXSTYLE));
    exStyle = aTransparent ? (exStyle | WS_EX_TRANSPARENT) : (exStyle & ~static_cast<DWORD>(WS_EX_TRANSPARENT));
    ::SetWindowLongW(aWindow, GWL_EXSTYLE, static_cast<LONG>(exStyle));
}
