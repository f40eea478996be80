#include "CPellamHoldButton.h"

#include "KwControls.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

// The bitmap button's fields: checked means held down, moved means hover, hovering means leave tracking armed.

LRESULT CPellamHoldButton::OnHoldMouseMove(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bChecked) {
        return 0;
    }
    if (!m_bHovering) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bHovering = TrackMouseEvent(&track) ? TRUE : FALSE;
    }
    if (!m_bMoved) {
        m_bMoved = TRUE;
        Repaint();
    }
    return 0;
}

LRESULT CPellamHoldButton::OnHoldMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHovering = FALSE;
    if (m_bMoved) {
        m_bMoved = FALSE;
        Repaint();
    }
    return 0;
}

LRESULT CPellamHoldButton::OnHoldLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bChecked) {
        return 0;
    }
    SetCapture(m_hWnd);
    m_bChecked = TRUE;
    Repaint();
    ::PostMessageW(GetParent(), kHoldMessage, 1, reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

LRESULT CPellamHoldButton::OnHoldLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_bChecked) {
        return 0;
    }
    ReleaseCapture();
    m_bChecked = FALSE;
    Repaint();
    ::PostMessageW(GetParent(), kHoldMessage, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

LRESULT CPellamHoldButton::OnHoldDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return 0;
    }
    EPicture picture = PICTURE_NORMAL;
    if (!::IsWindowEnabled(m_hWnd) && HasDisabledPicture()) {
        picture = PICTURE_DISABLED;
    } else if (m_bChecked) {
        picture = PICTURE_PRESSED;
    } else if (m_bMoved) {
        picture = PICTURE_HOVER;
    }
    DrawPicture(*item, picture);
    return 1;
}
