/*
 * Shows a small hint window below the cursor after a short delay. Show only starts a timer; the
 * timer handler measures the text, places the window and shows it without activation. Hide cancels
 * either stage.
 */
#include "palette/CPellamToolTip.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

BOOL CPellamToolTip::SetText(const char* aText)
{
    if (aText == nullptr || *aText == 0) {
        m_Text.clear();
        return FALSE;
    }
    m_Text = aText;
    return TRUE;
}

void CPellamToolTip::Show()
{
    // A repeated Show neither restarts the delay nor moves the hint; Hide has to come first.
    if (m_bShowing || m_hWnd == nullptr) {
        return;
    }
    m_bShowing = true;
    m_StartTick = GetTickCount64();
    ::SetTimer(m_hWnd, kTimerId, kTimerPeriod, nullptr);
}

void CPellamToolTip::Hide()
{
    // KillTimer does not remove a WM_TIMER already queued, so OnTimer checks this flag before
    // showing anything.
    m_bShowing = false;
    if (m_hWnd != nullptr) {
        ::KillTimer(m_hWnd, kTimerId);
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

LRESULT CPellamToolTip::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    ::KillTimer(m_hWnd, kTimerId);
    if (!m_bShowing || m_Text.empty()) {
        return 0;
    }
    HDC screen = ::GetDC(nullptr);
    // The same font as in OnPaint, or the measured size would not fit the drawn text.
    HGDIOBJ old = ::SelectObject(screen, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(screen, m_Text.c_str(), static_cast<int>(m_Text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // The extra 8 and 4 pixels give the margins of 4 and 2 at which OnPaint starts the text: a
    // text of 60 by 13 gets a window of 68 by 17.
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, cursor.x, cursor.y + 20, size.cx + 8, size.cy + 4, SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    return 0;
}

LRESULT CPellamToolTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(RGB(255, 255, 225));
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    ::FrameRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, 4, 2, m_Text.c_str(), static_cast<int>(m_Text.size()));
    ::SelectObject(dc, old);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
