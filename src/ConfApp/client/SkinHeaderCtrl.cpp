#include "SkinHeaderCtrl.h"

#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace {

constexpr int kTitleRead = 256;

} // namespace

LRESULT CSkinHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HBRUSH back = ::CreateSolidBrush(m_clrBack);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    HBRUSH separator = ::CreateSolidBrush(m_clrSeparator);
    HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_clrText);
    const int count = static_cast<int>(SendMessage(HDM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
        RECT item{};
        SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        const RECT line{item.right, item.top, item.right + 1, item.bottom};
        ::FillRect(dc, &line, separator);
        WCHAR title[kTitleRead] = {};
        HDITEMW info{};
        info.mask = HDI_TEXT | HDI_FORMAT;
        info.pszText = title;
        info.cchTextMax = kTitleRead;
        SendMessage(HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
        if ((info.fmt & HDF_RIGHT) != 0) {
            format |= DT_RIGHT;
        } else if ((info.fmt & HDF_CENTER) != 0) {
            format |= DT_CENTER;
        }
        RECT text{item.left + 4, item.top + 2, item.right - 2, item.bottom - 2};
        ::DrawTextW(dc, title, -1, &text, format);
    }
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
    ::DeleteObject(separator);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
