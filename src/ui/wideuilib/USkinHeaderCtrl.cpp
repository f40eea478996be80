#include "USkinHeaderCtrl.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"

CUSkinHeaderCtrl::CUSkinHeaderCtrl()
    : m_clrText(GetSysColor(COLOR_BTNTEXT)), m_clrBack(RGB(255, 255, 255)), m_clrSeparator(RGB(207, 228, 233))
{}

// A copy is a new, unbound header with the same look.
CUSkinHeaderCtrl::CUSkinHeaderCtrl(const CUSkinHeaderCtrl& aOther)
    : CWindowImpl<CUSkinHeaderCtrl, CWindow>(), m_hFont(aOther.m_hFont), m_clrText(aOther.m_clrText),
      m_clrBack(aOther.m_clrBack), m_clrSeparator(aOther.m_clrSeparator)
{}

CUSkinHeaderCtrl& CUSkinHeaderCtrl::operator=(const CUSkinHeaderCtrl& aOther)
{
    if (this != &aOther) {
        m_hFont = aOther.m_hFont;
        m_clrText = aOther.m_clrText;
        m_clrBack = aOther.m_clrBack;
        m_clrSeparator = aOther.m_clrSeparator;
    }
    return *this;
}

void CUSkinHeaderCtrl::Redraw()
{
    if (m_hWnd != nullptr) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CUSkinHeaderCtrl::SetFont(HFONT aFont)
{
    m_hFont = aFont;
    Redraw();
}

void CUSkinHeaderCtrl::SetFontColor(COLORREF aColor)
{
    m_clrText = aColor;
    Redraw();
}

void CUSkinHeaderCtrl::SetBackColor(COLORREF aColor)
{
    m_clrBack = aColor;
    Redraw();
}

LRESULT CUSkinHeaderCtrl::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUSkinHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    HBRUSH back = CreateSolidBrush(m_clrBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    HBRUSH separator = CreateSolidBrush(m_clrSeparator);
    int count = static_cast<int>(SendMessage(HDM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
        RECT item{};
        SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        RECT line{item.right, item.top, item.right + 1, item.bottom};
        FillRect(dc, &line, separator);
        InflateRect(&item, -2, -2);
        HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        char16_t text[256] = {};
        HDITEMW info{};
        info.mask = HDI_TEXT;
        info.pszText = reinterpret_cast<LPWSTR>(text);
        info.cchTextMax = 256;
        SendMessage(HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        SetTextColor(dc, m_clrText);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &item,
                  DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    DeleteObject(separator);
    EndPaint(m_hWnd, &ps);
    return 0;
}
