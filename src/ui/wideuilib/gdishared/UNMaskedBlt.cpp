#include "UNMaskedBlt.h"

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"

namespace {

constexpr DWORD kDSna = 0x00220326u; // destination AND NOT source: blackens where the mask is white

void CopyMapping(HDC aFrom, HDC aTo)
{
    SIZE viewport{};
    SIZE window{};
    SetMapMode(aTo, GetMapMode(aFrom));
    GetViewportExtEx(aFrom, &viewport);
    GetWindowExtEx(aFrom, &window);
    SetWindowExtEx(aTo, window.cx, window.cy, nullptr);
    SetViewportExtEx(aTo, viewport.cx, viewport.cy, nullptr);
}

} // namespace

void UNMaskedBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aXSrc, int aYSrc,
                 COLORREF aTransparent, bool aCopyMapping)
{
    if (aDc == nullptr || aBitmap == nullptr || aWidth <= 0 || aHeight <= 0) {
        return;
    }
    POINT size{aWidth, aHeight};
    DPtoLP(aDc, &size, 1);

    HDC colourDc = CreateCompatibleDC(aDc);
    HDC sourceDc = CreateCompatibleDC(aDc);
    HDC maskDc = CreateCompatibleDC(aDc);
    HBITMAP colour = CreateCompatibleBitmap(aDc, aWidth, aHeight);
    HBITMAP mask = CreateBitmap(aWidth, aHeight, 1, 1, nullptr);
    if (colourDc == nullptr || sourceDc == nullptr || maskDc == nullptr || colour == nullptr || mask == nullptr) {
        DeleteDC(colourDc);
        DeleteDC(sourceDc);
        DeleteDC(maskDc);
        DeleteObject(colour);
        DeleteObject(mask);
        return;
    }
    HGDIOBJ oldColour = SelectObject(colourDc, colour);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldSource = SelectObject(sourceDc, aBitmap);
    PatBlt(colourDc, 0, 0, aWidth, aHeight, WHITENESS);
    PatBlt(maskDc, 0, 0, aWidth, aHeight, WHITENESS);

    // The mask: 1 where the source has the key colour.
    SetBkColor(sourceDc, aTransparent);
    SetTextColor(sourceDc, RGB(0, 0, 0));
    BitBlt(maskDc, 0, 0, aWidth, aHeight, sourceDc, aXSrc, aYSrc, SRCCOPY);
    BitBlt(colourDc, 0, 0, aWidth, aHeight, sourceDc, aXSrc, aYSrc, SRCCOPY);
    SetBkColor(colourDc, RGB(255, 255, 255));
    SetTextColor(colourDc, RGB(0, 0, 0));
    BitBlt(colourDc, 0, 0, aWidth, aHeight, maskDc, 0, 0, kDSna);

    if (aCopyMapping) {
        CopyMapping(aDc, colourDc);
        CopyMapping(aDc, sourceDc);
        CopyMapping(aDc, maskDc);
    }
    // The mask turns colour by the target's colours: white where it is 1, so the target stays there.
    COLORREF oldBk = SetBkColor(aDc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(aDc, RGB(0, 0, 0));
    BitBlt(aDc, aX, aY, size.x, size.y, maskDc, 0, 0, SRCAND);
    BitBlt(aDc, aX, aY, size.x, size.y, colourDc, 0, 0, SRCPAINT);
    SetBkColor(aDc, oldBk);
    SetTextColor(aDc, oldText);

    SelectObject(colourDc, oldColour);
    SelectObject(maskDc, oldMask);
    SelectObject(sourceDc, oldSource);
    DeleteObject(colour);
    DeleteObject(mask);
    DeleteDC(colourDc);
    DeleteDC(sourceDc);
    DeleteDC(maskDc);
}
