// ScrollWindowEx over the window's surface: the scrolled part moves, what it uncovers is reported (and invalidated
// when asked), children move with it when asked.
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

int ScrollWindowEx(HWND aWindow, int aDx, int aDy, const RECT* aScroll, const RECT* aClip, HRGN aUpdate,
                   LPRECT aUpdateRect, UINT aFlags)
{
    RECT client{};
    if (!IsWindow(aWindow) || !GetClientRect(aWindow, &client))
        return ERROR;
    RECT area = client;
    if (aScroll != nullptr)
        IntersectRect(&area, aScroll, &client);
    RECT clip = client;
    if (aClip != nullptr)
        IntersectRect(&clip, aClip, &client);
    RECT visible{};
    IntersectRect(&visible, &area, &clip);
    // Where the scrolled pixels land inside what may be drawn.
    RECT landed = area;
    OffsetRect(&landed, aDx, aDy);
    IntersectRect(&landed, &landed, &visible);
    if (!IsRectEmpty(&landed)) {
        const int width = landed.right - landed.left;
        const int height = landed.bottom - landed.top;
        HDC dc = GetDC(aWindow);
        // Through a copy: source and destination overlap.
        HDC copy = CreateCompatibleDC(dc);
        HBITMAP pixels = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = SelectObject(copy, pixels);
        BitBlt(copy, 0, 0, width, height, dc, landed.left - aDx, landed.top - aDy, SRCCOPY);
        BitBlt(dc, landed.left, landed.top, width, height, copy, 0, 0, SRCCOPY);
        SelectObject(copy, old);
        DeleteObject(pixels);
        DeleteDC(copy);
        ReleaseDC(aWindow, dc);
    }
    HRGN band = CreateRectRgnIndirect(&visible);
    HRGN kept = CreateRectRgnIndirect(&landed);
    CombineRgn(band, band, kept, RGN_DIFF);
    // A part that waited to be painted moves with the pixels that were to be painted there.
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(aWindow, pending, FALSE) > NULLREGION) {
        HRGN inside = CreateRectRgnIndirect(&visible);
        CombineRgn(pending, pending, inside, RGN_AND);
        OffsetRgn(pending, aDx, aDy);
        CombineRgn(pending, pending, inside, RGN_AND);
        CombineRgn(band, band, pending, RGN_OR);
        DeleteObject(inside);
    }
    DeleteObject(pending);
    DeleteObject(kept);
    if ((aFlags & SW_SCROLLCHILDREN) != 0) {
        for (HWND child = GetWindow(aWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, aWindow, reinterpret_cast<LPPOINT>(&place), 2);
            RECT meet{};
            if (aScroll != nullptr && !IntersectRect(&meet, &place, &area))
                continue;
            SetWindowPos(child, nullptr, place.left + aDx, place.top + aDy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (aUpdate != nullptr)
        CombineRgn(aUpdate, band, nullptr, RGN_COPY);
    RECT box{};
    const int kind = GetRgnBox(band, &box);
    if (aUpdateRect != nullptr)
        *aUpdateRect = box;
    if ((aFlags & SW_INVALIDATE) != 0 && kind > NULLREGION)
        InvalidateRgn(aWindow, band, (aFlags & SW_ERASE) != 0 ? TRUE : FALSE);
    DeleteObject(band);
    return kind;
}
