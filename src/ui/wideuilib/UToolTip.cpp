#include "UToolTip.h"

#include <new>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "UNGdiHelpers.h"

CUToolTip::CUToolTip() = default;

CUToolTip::~CUToolTip()
{
    delete[] m_pText;
    if (m_hWnd != nullptr) {
        KillTimer(kTimerId);
    }
}

int CUToolTip::SetTipText(const WCHAR* aText)
{
    size_t length = aText != nullptr ? std::char_traits<WCHAR>::length(aText) : 0;
    if (length == 0) {
        delete[] m_pText;
        m_pText = nullptr;
        return 0;
    }
    auto* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy == nullptr) {
        return 0;
    }
    std::char_traits<WCHAR>::copy(copy, aText, length + 1);
    delete[] m_pText;
    m_pText = copy;
    return 1;
}

void CUToolTip::SetBKColor(COLORREF aColor)
{
    m_BkColor = aColor;
    if (m_hWnd != nullptr) {
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CUToolTip::SetParent(HWND aAnchor)
{
    m_hAnchor = aAnchor;
}

void CUToolTip::Show()
{
    if (m_bShow || m_hAnchor == nullptr) {
        return;
    }
    m_ShowCalled = GetTickCount64();
    if (m_hWnd != nullptr) {
        SetTimer(kTimerId, kTimerPeriod);
    }
}

void CUToolTip::Hide()
{
    if (m_hWnd != nullptr) {
        ShowWindow(SW_HIDE);
        KillTimer(kTimerId);
    }
    m_bShow = FALSE;
}

BOOL CUToolTip::IsShow() const
{
    return IsWindow() ? m_bShow : FALSE;
}

SIZE CUToolTip::TextExtent()
{
    SIZE size{0, 0};
    if (m_pText == nullptr) {
        return size;
    }
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, m_pText, static_cast<int>(std::char_traits<WCHAR>::length(m_pText)), &size);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return size;
}

int CUToolTip::GetTipTextWidth()
{
    return TextExtent().cx;
}

int CUToolTip::GetTipTextHeight()
{
    return TextExtent().cy;
}

LRESULT CUToolTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT r;
    GetClientRect(&r);
    HBRUSH back = CreateSolidBrush(m_BkColor);
    FillRect(dc, &r, back);
    DeleteObject(back);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (m_pText != nullptr) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 4, 2, m_pText, static_cast<int>(std::char_traits<WCHAR>::length(m_pText)));
        SelectObject(dc, old);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CUToolTip::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bShow) {
        Hide();
    }
    return 0;
}

LRESULT CUToolTip::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    Show();
    return 0;
}

LRESULT CUToolTip::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    Hide();
    return 0;
}

LRESULT CUToolTip::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    const ULONGLONG now = GetTickCount64();
    const int step = UNTipTick(m_hAnchor, pointer, m_bShow != FALSE, m_pText != nullptr && IsWindow(), now,
                               m_ShowCalled, m_Shown, m_DisplayTime);
    if (step == UN_TIP_SHOW) {
        const RECT r = UNTipRect(pointer, TextExtent(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
        m_bShow = TRUE;
        m_Shown = now;
    } else if (step == UN_TIP_HIDE) {
        Hide();
    }
    return 0;
}

LRESULT CUToolTip::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}
