/*
 * Lets the edit control do its default work, then draws a two-pixel frame over its edge.
 * Non-client paints, hovering and leaving draw it directly, while Up, Down and vertical scrolling
 * request a repaint that comes back as WM_NCPAINT. Enter is posted to the parent, which does the
 * navigating.
 */
#include "CCBAddressEdit.h"

#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"

COLORREF CCBAddressEdit::FrameColor() const
{
    // The system's border colour serves until SetFrameColor is called.
    return m_frameSet ? m_frame : GetSysColor(COLOR_ACTIVEBORDER);
}

void CCBAddressEdit::DrawFrame()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    if (dc == nullptr)
        return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    // White one pixel in from each edge, the frame colour on the edge.
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    // Window coordinates start at 0,0: a 150 by 21 box gives 1,1,149,20 here and 0,0,150,21 for
    // the outer ring.
    RECT inner{1, 1, w - 1, h - 1};
    FrameRect(dc, &inner, white);
    DeleteObject(white);
    HBRUSH frame = CreateSolidBrush(FrameColor());
    RECT outer{0, 0, w, h};
    FrameRect(dc, &outer, frame);
    DeleteObject(frame);
    ::ReleaseDC(m_hWnd, dc);
}

LRESULT CCBAddressEdit::OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    DrawFrame();
    return result;
}

LRESULT CCBAddressEdit::OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    if (aWParam == VK_UP || aWParam == VK_DOWN) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    } else if (aWParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
        ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
    } else if (aWParam == VK_RETURN) {
        ::PostMessageW(::GetParent(m_hWnd), WM_CB_NAVIGATE, 0, 0);
    }
    return result;
}

LRESULT CCBAddressEdit::OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    return result;
}

LRESULT CCBAddressEdit::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // One request lasts until the mouse leaves, so OnMouseLeave clears the flag and the next move
    // asks again. A failed request is retried on the next move.
    if (!m_tracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 1;
        m_tracking = TrackMouseEvent(&track) != FALSE;
    }
    // Unhandled, so the edit control still gets the move for selecting text.
    aHandled = FALSE;
    return 0;
}

LRESULT CCBAddressEdit::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    DrawFrame();
    return 0;
}

LRESULT CCBAddressEdit::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tracking = false;
    DrawFrame();
    return 0;
}
