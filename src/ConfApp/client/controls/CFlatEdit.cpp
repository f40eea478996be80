/*
 * Draws an edit control's frame in its non-client area and adds select-all and context menu
 * handling. The first mouse move arms tracking, whose hover and leave messages update m_bHover and
 * redraw the frame through WM_NCPAINT. Scrolling and the up and down keys invalidate the whole
 * control.
 */
#include "CFlatEdit.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

CFlatEdit::CFlatEdit() : m_BorderColor(GetSysColor(COLOR_ACTIVEBORDER)) {}

void CFlatEdit::SetSelAll(BOOL aNoScroll)
{
    ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
    if (!aNoScroll) {
        ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
    }
}

// With m_bNoContextMenu set the message ends here: the control takes the focus and no menu opens.
LRESULT CFlatEdit::OnContextMenu(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bNoContextMenu) {
        aHandled = FALSE;
        return 0;
    }
    ::SetFocus(m_hWnd);
    return 0;
}

LRESULT CFlatEdit::OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
    OffsetRect(&r, -r.left, -r.top);
    HDC dc = ::GetWindowDC(m_hWnd);
    SetBkMode(dc, TRANSPARENT);
    const bool faceRing = (GetStyle() & ES_READONLY) != 0 || !::IsWindowEnabled(m_hWnd);
    HPEN pen = CreatePen(PS_SOLID, 1, faceRing ? kReadOnlyRing : GetSysColor(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, pen);
    const int w = r.right;
    const int h = r.bottom;
    // LineTo leaves out its end point: at a width of 100 the top line covers columns 1 to 98,
    // leaving 0 and 99 for the border.
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, w - 1, 1);
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 1, h - 1);
    MoveToEx(dc, w - 2, 1, nullptr);
    LineTo(dc, w - 2, h - 1);
    MoveToEx(dc, 1, h - 2, nullptr);
    LineTo(dc, w - 1, h - 2);
    SelectObject(dc, old);
    DeleteObject(pen);
    HBRUSH border = CreateSolidBrush(m_BorderColor);
    FrameRect(dc, &r, border);
    DeleteObject(border);
    ::ReleaseDC(m_hWnd, dc);
    return result;
}

LRESULT CFlatEdit::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHover = TRUE;
    ::SendMessageW(m_hWnd, WM_NCPAINT, 1, 0);
    return 0;
}

LRESULT CFlatEdit::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHover = FALSE;
    m_bTracking = FALSE;
    ::SendMessageW(m_hWnd, WM_NCPAINT, 1, 0);
    return 0;
}

LRESULT CFlatEdit::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bTracking) {
        // Hover is reported after 1 ms. If arming fails, m_bTracking stays FALSE and the next move
        // tries again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        m_bTracking = TrackMouseEvent(&track) ? TRUE : FALSE;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFlatEdit::OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return result;
}

LRESULT CFlatEdit::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam == VK_UP || aWParam == VK_DOWN) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if ((aWParam == 'A' || aWParam == 'a') && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        SetSelAll(FALSE);
    }
    // The key still goes on to the edit control, so caret movement works as usual.
    aHandled = FALSE;
    return 0;
}
