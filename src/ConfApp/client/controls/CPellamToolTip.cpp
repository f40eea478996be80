/*
 * Runs the hint as a small state machine on one timer. Show only notes the start tick and starts
 * the timer; on each tick OnTimer asks UNTipTick whether to show, hide or wait, and Hide stops the
 * timer. m_bShown is the state they share. The window is sized from TextExtent, which measures in
 * the same stock font that OnPaint draws with. An owner has to be set before Show, which does
 * nothing without one.
 */
#include "CPellamToolTip.h"

#include <cstring>
#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "UNGdiHelpers.h"

CPellamToolTip::~CPellamToolTip()
{
    delete[] m_pText;
    if (m_hWnd != nullptr) {
        KillTimer(kTimerId);
    }
}

int CPellamToolTip::SetText(const char* aText)
{
    size_t length = aText != nullptr ? std::strlen(aText) : 0;
    if (length == 0) {
        delete[] m_pText;
        m_pText = nullptr;
        return 0;
    }
    // The copy is made before the old text is freed, so a failed allocation loses nothing and
    // aText may even be the current text. A hint already on the screen keeps its size, which is
    // measured only when it appears.
    auto* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return 0;
    }
    std::memcpy(copy, aText, length + 1);
    delete[] m_pText;
    m_pText = copy;
    return 1;
}

void CPellamToolTip::Show()
{
    if (m_bShown || m_hOwner == nullptr) {
        return;
    }
    // A second call before the hint is visible starts the wait again; SetTimer with the same id
    // replaces the running timer.
    m_StartTick = GetTickCount64();
    if (m_hWnd != nullptr) {
        SetTimer(kTimerId, kTimerPeriod);
    }
}

void CPellamToolTip::Hide()
{
    if (m_hWnd != nullptr) {
        ShowWindow(SW_HIDE);
        KillTimer(kTimerId);
    }
    m_bShown = FALSE;
}

BOOL CPellamToolTip::IsShown() const
{
    return IsWindow() ? m_bShown : FALSE;
}

SIZE CPellamToolTip::TextExtent() const
{
    SIZE size{0, 0};
    if (m_pText == nullptr) {
        return size;
    }
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(dc, m_pText, static_cast<int>(std::strlen(m_pText)), &size);
    SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size;
}

int CPellamToolTip::GetTextWidth() const
{
    return TextExtent().cx;
}

int CPellamToolTip::GetTextHeight() const
{
    return TextExtent().cy;
}

LRESULT CPellamToolTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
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
        // The fill is already there, so the text must not paint its own background. DT_NOPREFIX
        // below draws an ampersand as it stands.
        SetBkMode(dc, TRANSPARENT);
        RECT text{r.left + 4, r.top + 2, r.right, r.bottom};
        DrawTextA(dc, m_pText, -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CPellamToolTip::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bShown) {
        Hide();
    }
    return 0;
}

LRESULT CPellamToolTip::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    Show();
    // Left unhandled so that the default focus processing still runs.
    aHandled = FALSE;
    return 0;
}

LRESULT CPellamToolTip::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    Hide();
    aHandled = FALSE;
    return 0;
}

LRESULT CPellamToolTip::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // One reading serves both the decision and m_ShownTick, so the shown time counts from the tick
    // that made the choice.
    const ULONGLONG now = GetTickCount64();
    const int step =
        UNTipTick(m_hOwner, cursor, m_bShown != FALSE, m_pText != nullptr, now, m_StartTick, m_ShownTick, m_ShowTime);
    if (step == UN_TIP_SHOW) {
        const RECT r = UNTipRect(cursor, TextExtent(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        // SWP_NOACTIVATE leaves activation and focus where they are. The timer goes on after this,
        // because later ticks decide when to hide.
        SetWindowPos(HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        m_bShown = TRUE;
        m_ShownTick = now;
    } else if (step == UN_TIP_HIDE) {
        Hide();
    }
    return 0;
}

LRESULT CPellamToolTip::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}
