/*
 * Shows a number of seconds in a window that closes itself when the number runs out. Start sets
 * the count and the timer; OnTimer lowers the count and has the window erased and painted again. A
 * count that reaches zero ends in DestroyWindow, whether in Start or on a tick, and OnDestroy then
 * stops the timer.
 */
#include "CountDownWnd.h"

#include <string>

#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserWindows.h"

HWND CCountDownWnd::Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText)
{
    HWND window = CWindowImpl<CCountDownWnd>::Create(aParent, aRect, nullptr, aStyle);
    if (window != nullptr && aText != nullptr) {
        ::SetWindowTextA(window, aText);
    }
    return window;
}

void CCountDownWnd::Start(int aSeconds)
{
    if (m_hWnd == nullptr) {
        return;
    }
    m_nCount = aSeconds;
    if (m_nCount <= 0) {
        DestroyWindow();
        return;
    }
    InvalidateRect(nullptr, TRUE);
    // Setting the same id again replaces a running timer, so a repeated Start gets a full first
    // second. Start(3) shows 3, 2 and 1 and closes on the third tick.
    SetTimer(kTimerId, kSecondMs);
}

LRESULT CCountDownWnd::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    if (--m_nCount <= 0) {
        m_nCount = 0;
        DestroyWindow();
        return 0;
    }
    // Erasing is requested because OnPaint draws the digits transparently; without it 9 would
    // appear over 10.
    InvalidateRect(nullptr, TRUE);
    return 0;
}

LRESULT CCountDownWnd::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = ::CreateSolidBrush(kFace);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
    ::DeleteObject(brush);
    return 1;
}

LRESULT CCountDownWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    const std::string text = std::to_string(m_nCount);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    // The manager is used unchecked here, so it must be non-null and outlive the window.
    HGDIOBJ oldFont = m_pManage->m_hFont != nullptr ? ::SelectObject(dc, m_pManage->m_hFont) : nullptr;
    ::DrawTextA(dc, text.c_str(), -1, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
    ::SetBkMode(dc, oldMode);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CCountDownWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KillTimer(kTimerId);
    aHandled = FALSE;
    return 0;
}
