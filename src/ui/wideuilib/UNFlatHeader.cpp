#include "internal/UNFlatHeader.h"

#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

void UNPaintFlatHeader(HWND aHeader, const UNFlatHeaderLook& aLook, bool aSkipLast, int aInset, UINT aFormat)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(aHeader, &ps);
    RECT client{};
    GetClientRect(aHeader, &client);
    HBRUSH back = CreateSolidBrush(aLook.m_clrBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    HBRUSH separator = CreateSolidBrush(aLook.m_clrSeparator);
    int count = static_cast<int>(SendMessageW(aHeader, HDM_GETITEMCOUNT, 0, 0));
    if (aSkipLast) {
        --count;
    }
    for (int i = 0; i < count; ++i) {
        RECT item{};
        SendMessageW(aHeader, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        RECT line{item.right, item.top, item.right + 1, item.bottom};
        FillRect(dc, &line, separator);
        InflateRect(&item, -aInset, -aInset);
        HGDIOBJ oldFont = aLook.m_hFont != nullptr ? SelectObject(dc, aLook.m_hFont) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        char16_t text[256] = {};
        HDITEMW info{};
        info.mask = HDI_TEXT;
        info.pszText = reinterpret_cast<LPWSTR>(text);
        info.cchTextMax = 256;
        SendMessageW(aHeader, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        SetTextColor(dc, aLook.m_clrText);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &item, aFormat);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    DeleteObject(separator);
    EndPaint(aHeader, &ps);
}
