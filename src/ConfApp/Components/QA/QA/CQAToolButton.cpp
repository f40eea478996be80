/*
 * Turns an existing button into an owner-drawn one and paints it from a set of pictures.
 * SubclassWindow runs Init, which resets the style to 3, so a caller sets the style after
 * subclassing and the pictures after the style, because SetBitmap cuts the window region by the
 * style at that moment. Mouse messages keep the hover flag and the tooltip, reflected clicks keep
 * the checked flag, and Choose combines these with the system's item state whenever OnDrawItem
 * paints.
 */
#include "CQAToolButton.h"

#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "PellamDrawing.h"
#include "UNBitmapRegion.h"

namespace {

constexpr COLORREF kTransparent = RGB(255, 0, 255);
constexpr UINT kHoverTime = 50;
constexpr int kPlusKey = 43;

} // namespace

CQAToolButton::~CQAToolButton()
{
    // Handles are deleted only when the button owns them; otherwise they remain the caller's.
    if (m_bOwnBitmaps)
        for (HBITMAP bitmap : m_hBitmaps)
            if (bitmap != nullptr)
                ::DeleteObject(bitmap);
    // Covers a tooltip that OnDestroy has not already freed. Its window is destroyed before the
    // object that serves it is deleted.
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr && ::IsWindow(m_pToolTip->m_hWnd))
            m_pToolTip->DestroyWindow();
        delete m_pToolTip;
    }
}

BOOL CQAToolButton::SubclassWindow(HWND aWindow)
{
    if (!CWindowImpl<CQAToolButton>::SubclassWindow(aWindow))
        return FALSE;
    Init();
    return TRUE;
}

void CQAToolButton::Init()
{
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    m_nStyle = 3;
    m_nHover = 0;
    m_nTracking = 0;
    // A tooltip left from an earlier Init is kept rather than created twice.
    if (m_pToolTip == nullptr) {
        m_pToolTip = new CPellamToolTip;
        m_pToolTip->Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        m_pToolTip->SetOwner(m_hWnd);
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // GetWindowRect gives screen coordinates while MoveWindow expects the parent's, hence the
    // mapping.
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (m_bAutoHeight) {
        // Snaps to one of two heights: 20 pixels become 19, 21 become 25. m_bAutoHeight has to be
        // cleared before subclassing to keep the control's own height.
        m_nHeight = r.bottom - r.top < 21 ? 19 : 25;
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, m_nHeight, FALSE);
    } else {
        m_nHeight = r.bottom - r.top;
    }
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    // The button type is a number in the low four bits, not a set of flags. BS_OWNERDRAW is 0xB,
    // so a leftover 0x4 would turn it into 0xF.
    style &= ~static_cast<LONG>(BS_NOTIFY | 0x4);
    style |= BS_OWNERDRAW;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
}

void CQAToolButton::SetBitmap(int aSlot, HBITMAP aBitmap)
{
    // Setting the same handle again must not delete it, hence the comparison.
    if (m_hBitmaps[aSlot] != nullptr && m_hBitmaps[aSlot] != aBitmap && m_bOwnBitmaps)
        ::DeleteObject(m_hBitmaps[aSlot]);
    m_hBitmaps[aSlot] = aBitmap;
    const bool region = m_nStyle == 4 || m_nStyle == 9 || (m_nStyle == 10 && aSlot == kNormal);
    // Without a window no region is cut, and setting the picture before subclassing does not make
    // one later. A null picture leaves the present region in place.
    if (!region || aBitmap == nullptr || m_hWnd == nullptr)
        return;
    HRGN shape = BitmapToRegion(aBitmap, kTransparent, 0);
    // After a successful SetWindowRgn the system owns the region, so it is deleted here only on
    // failure.
    if (shape != nullptr && ::SetWindowRgn(m_hWnd, shape, TRUE) == 0)
        ::DeleteObject(shape);
}

BOOL CQAToolButton::SetToolTipText(const char* aText)
{
    // Null switches the tooltip off, while an empty string leaves it on with empty text. The text
    // is read at the next hover, so a tooltip already showing does not change.
    m_bTip = aText != nullptr;
    m_strTip = aText != nullptr ? aText : "";
    return TRUE;
}

void CQAToolButton::HideToolTip()
{
    if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr)
        m_pToolTip->Hide();
}

LRESULT CQAToolButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Tracking is armed once per visit; OnMouseLeave clears the flag so that the next entry arms
    // it again. If TrackMouseEvent fails the flag stays 0 and the next move retries.
    if (m_nTracking == 0) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverTime};
        m_nTracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    // Left unhandled so that the button's own procedure still sees the move.
    aHandled = FALSE;
    return 0;
}

LRESULT CQAToolButton::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nHover = 1;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_bTip && m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr) {
        m_pToolTip->SetText(m_strTip.c_str());
        m_pToolTip->Show();
    }
    return 0;
}

LRESULT CQAToolButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nHover = 0;
    m_nTracking = 0;
    HideToolTip();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT CQAToolButton::OnGetDlgCode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    LRESULT code = DefWindowProc(aMessage, aWParam, aLParam);
    // The parameter points to the key message being asked about, or is null for a general query.
    const MSG* message = reinterpret_cast<const MSG*>(aLParam);
    // The click is sent to the parent synchronously, as the command a real click produces, before
    // the key is claimed.
    if (message != nullptr && message->message == WM_KEYDOWN &&
        (message->wParam == VK_RETURN || message->wParam == kPlusKey)) {
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_hWnd));
        m_bEnter = TRUE;
        code |= DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT CQAToolButton::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_nStyle != 11)
        return 0;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // In style 11 the rightmost 12 pixels do not click: with a client width of 60, a release at x
    // 48 or beyond gives up the capture and is kept from the button's own procedure. The cast to
    // short keeps positions left of the button negative.
    if (static_cast<short>(LOWORD(aLParam)) >= client.right - 12) {
        ::ReleaseCapture();
        aHandled = TRUE;
    }
    return 0;
}

LRESULT CQAToolButton::OnReflectedCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (HIWORD(aWParam) == BN_CLICKED) {
        if (m_nStyle == 12) {
            // Toggled before the repaint, so Choose already sees the new checked state.
            m_bChecked = !m_bChecked;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        HideToolTip();
    }
    aHandled = FALSE;
    return 0;
}

// Later tests override earlier ones. In style 12 the checked state beats hover, hover beats
// forced, and forced beats the item state: a disabled, forced button under the pointer shows the
// focus picture, if it has one, and the pressed picture once checked. Other styles ignore
// m_bChecked, and hover does not replace the picture while the button is held down.
HBITMAP CQAToolButton::Choose(UINT aState) const
{
    HBITMAP chosen = nullptr;
    if (m_nStyle == 12) {
        if ((aState & ODS_SELECTED) != 0)
            chosen = m_hBitmaps[kPressed];
        else if ((aState & ODS_DISABLED) != 0)
            chosen = m_hBitmaps[kDisabled];
        else if ((aState & ODS_FOCUS) != 0)
            chosen = m_hBitmaps[kFocus];
        else
            chosen = m_hBitmaps[kNormal];
        if (m_bForced)
            chosen = m_hBitmaps[kForced];
        if (m_nHover != 0 && m_hBitmaps[kFocus] != nullptr)
            chosen = m_hBitmaps[kFocus];
        if (m_bChecked)
            chosen = m_hBitmaps[kPressed];
        // The last fallback is the normal picture, so null comes back only when that slot is empty
        // too.
        return chosen != nullptr ? chosen : m_hBitmaps[kNormal];
    }
    if ((aState & ODS_SELECTED) != 0)
        chosen = m_hBitmaps[kPressed];
    else if ((aState & ODS_DISABLED) != 0)
        chosen = m_hBitmaps[kDisabled];
    else if (((aState & ODS_FOCUS) != 0 && m_hBitmaps[kFocus] != nullptr) ||
             ((aState & ODS_CHECKED) != 0 && m_hBitmaps[kPressed] != nullptr))
        chosen = m_hBitmaps[kHot];
    else
        chosen = m_hBitmaps[kNormal];
    if (chosen == nullptr)
        chosen = m_hBitmaps[kNormal];
    if (m_bForced)
        chosen = m_hBitmaps[kForced];
    if (m_nHover != 0 && (aState & ODS_SELECTED) == 0 && m_hBitmaps[kHot] != nullptr)
        chosen = m_hBitmaps[kHot];
    return chosen;
}

LRESULT CQAToolButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (draw == nullptr)
        return TRUE;
    // Only styles 4 and 12 are painted here; for the others a press just hides the tooltip.
    if (m_nStyle != 4 && m_nStyle != 12) {
        if ((draw->itemState & ODS_SELECTED) != 0)
            HideToolTip();
        return TRUE;
    }
    ::SetBkMode(draw->hDC, TRANSPARENT);
    HBITMAP bitmap = Choose(draw->itemState);
    if (bitmap == nullptr)
        return TRUE;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    const RECT& r = draw->rcItem;
    // The drawn size is the smaller of picture and item: a 24 by 24 picture in a 20 by 30 item is
    // drawn 20 by 24.
    DrawTransparentBitmap(draw->hDC, r.left, r.top, std::min<int>(info.bmWidth, r.right - r.left),
                          std::min<int>(info.bmHeight, r.bottom - r.top), bitmap, 0, 0, kTransparent);
    return TRUE;
}

LRESULT CQAToolButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr && ::IsWindow(m_pToolTip->m_hWnd))
            m_pToolTip->DestroyWindow();
        delete m_pToolTip;
        // Cleared so that the destructor does not delete it again, and a later Init can create a
        // new one.
        m_pToolTip = nullptr;
    }
    aHandled = FALSE;
    return 0;
}
