/*
 * Turns an existing dialog button into an owner-drawn one. Attach loads the pictures and
 * subclasses the window; from then on the mouse handlers keep a hover flag and a pressed flag,
 * which OnDrawItem combines with the item state to choose a picture. The mouse and focus handlers
 * leave aHandled FALSE, so the standard button procedure still sees those messages and produces
 * the click. Detach ends the subclassing but keeps the pictures until the next Attach or the
 * destructor.
 */
#include "CQABitmapButton.h"

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "QADialogs.h"
#include "QAResources.h"

CQABitmapButton::~CQABitmapButton()
{
    FreeBitmaps();
}

void CQABitmapButton::FreeBitmaps()
{
    for (HBITMAP& bitmap : m_hBitmaps) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
        // A cleared slot keeps a later call from deleting the same handle twice.
        bitmap = nullptr;
    }
}

void CQABitmapButton::Attach(HWND aButton, UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled, HFONT aFont)
{
    if (aButton == nullptr)
        return;
    // The loop below overwrites the handles, so the pictures of an earlier Attach have to go
    // first.
    FreeBitmaps();
    const UINT ids[4] = {aNormal, aPressed, aHover, aDisabled};
    for (int i = 0; i < 4; ++i)
        m_hBitmaps[i] = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(ids[i]));
    // The low four style bits hold the button type and are cleared before BS_OWNERDRAW (11) goes
    // in: or-ed onto BS_RADIOBUTTON (4) it would give 15, another type.
    SubclassWindow(aButton);
    ::SetWindowLongW(aButton, GWL_STYLE, (::GetWindowLongW(aButton, GWL_STYLE) & ~0xFL) | BS_OWNERDRAW);
    ::SendMessageW(aButton, WM_SETFONT, reinterpret_cast<WPARAM>(aFont), FALSE);
}

void CQABitmapButton::Detach()
{
    if (m_hWnd != nullptr)
        UnsubclassWindow();
}

LRESULT CQABitmapButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (draw == nullptr)
        return TRUE;
    // While the button has the capture, its pushed state must follow the cursor; both positions
    // are in screen coordinates. On a mismatch BM_SETSTATE corrects the state and this drawing is
    // dropped, because the state change causes a new one.
    if (m_bPressed && ::GetCapture() == m_hWnd) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        RECT own{};
        ::GetWindowRect(m_hWnd, &own);
        const bool inside = ::PtInRect(&own, cursor) != FALSE;
        const bool pushed = (::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        if (inside != pushed) {
            ::SendMessageW(m_hWnd, BM_SETSTATE, inside ? TRUE : FALSE, 0);
            return TRUE;
        }
    }
    // Selected wins over disabled, and disabled over hover. A missing hover picture falls back to
    // the normal one; another missing picture leads to the drawn face below.
    HBITMAP bitmap = nullptr;
    if ((draw->itemState & ODS_SELECTED) != 0)
        bitmap = m_hBitmaps[1];
    else if ((draw->itemState & ODS_DISABLED) != 0)
        bitmap = m_hBitmaps[3];
    else
        bitmap = m_bHover && m_hBitmaps[2] != nullptr ? m_hBitmaps[2] : m_hBitmaps[0];
    const RECT& r = draw->rcItem;
    if (bitmap != nullptr) {
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(draw->hDC);
        // The previous bitmap is selected back afterwards, since a bitmap still selected into a DC
        // cannot be deleted by FreeBitmaps.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::StretchBlt(draw->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth,
                     info.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        return TRUE;
    }
    RECT face = r;
    ::FillRect(draw->hDC, &face, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::InflateRect(&face, -1, -1);
    ::FillRect(draw->hDC, &face, ::GetSysColorBrush(COLOR_BTNFACE));
    WCHAR caption[1024] = {};
    ::GetWindowTextW(m_hWnd, caption, 1024);
    ::SetBkMode(draw->hDC, TRANSPARENT);
    ::SetTextColor(draw->hDC, (draw->itemState & ODS_DISABLED) != 0 ? 0x808080 : 0);
    RECT text = r;
    ::DrawTextW(draw->hDC, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return TRUE;
}

LRESULT CQABitmapButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Leave tracking ends with the one WM_MOUSELEAVE it delivers, so it is requested once per
    // entry; OnMouseLeave clears the flag for the next.
    if (!m_bHover) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
        m_bHover = true;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    // OnDrawItem is where the cursor is compared with the pushed state, so a drag has to force a
    // repaint on each move.
    if (m_bPressed && ::GetCapture() == m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    aHandled = FALSE;
    return 0;
}

LRESULT CQABitmapButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bHover = false;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    aHandled = FALSE;
    return 0;
}

LRESULT CQABitmapButton::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_bHover = false;
    m_bPressed = true;
    aHandled = FALSE;
    return 0;
}

LRESULT CQABitmapButton::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bPressed = false;
    aHandled = FALSE;
    return 0;
}

LRESULT CQABitmapButton::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bPressed = false;
    // Losing the focus in mid-press gives the capture back, or the button would go on receiving
    // the mouse.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    aHandled = FALSE;
    return 0;
}
