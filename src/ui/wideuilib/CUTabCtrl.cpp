/*
 * Draws a strip of tabs in its own window and turns clicks into WM_NOTIFY messages for the parent.
 * Painting does the layout: it stores a rectangle in each tab and one for the add-new area, and
 * the mouse handlers test clicks against these, so they match what was last painted. m_Items owns
 * the tabs, and m_pActiveItem points to one of them or is null. Code that changes the tabs ends in
 * Repaint as a rule, which brings the rectangles up to date. The settings for the kind, the
 * tooltip and the add-new button must be made before the window is created.
 */
#include "CUTabCtrl.h"

#include <algorithm>

#include "KwControlsStandard.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "internal/CUTabAddNewBtn.h"
#include "UNGdiHelpers.h"

namespace {

// Side in pixels of the square add-new area, used for both the bitmap and the button window.
constexpr int kAddNewSize = 18;
// The colour key handed to UNTransparentBlt for the close bitmap.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// A null pointer counts as an empty text and gives 0, so DrawItemText can pass on a tab without a
// name.
size_t Length(const WCHAR* aText)
{
    size_t n = 0;
    while (aText != nullptr && aText[n] != 0) {
        ++n;
    }
    return n;
}

// Gives 0 by 0 for a null handle or a failed query. SetTabCloseBtnBmp relies on this to reset the
// stored size when the bitmap is taken away.
SIZE BitmapSize(HBITMAP aBitmap)
{
    BITMAP info{};
    if (aBitmap == nullptr || GetObjectW(aBitmap, sizeof(info), &info) == 0) {
        return SIZE{0, 0};
    }
    return SIZE{info.bmWidth, info.bmHeight};
}

void StretchBitmap(HDC aDc, HBITMAP aBitmap, const RECT& aRect)
{
    SIZE size = BitmapSize(aBitmap);
    HDC memory = CreateCompatibleDC(aDc);
    HGDIOBJ old = SelectObject(memory, aBitmap);
    StretchBlt(aDc, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, memory, 0, 0, size.cx,
               size.cy, SRCCOPY);
    // The DC's own bitmap goes back before DeleteDC, so that the caller's bitmap is free to be
    // selected again at the next paint.
    SelectObject(memory, old);
    DeleteDC(memory);
}

} // namespace

CWndClassInfo& CUTabCtrl::GetWndClassInfo()
{
    // CS_HREDRAW and CS_VREDRAW invalidate the whole window on a size change, and the paint that
    // follows lays the tabs out again. That is why OnSize has no need to repaint.
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, StartWindowProc, 0, 0,
                                nullptr, nullptr, nullptr,
                                reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)), nullptr,
                                reinterpret_cast<LPCWSTR>(u"CUTabCtrl"), nullptr},
                               nullptr,
                               StartWindowProc,
                               reinterpret_cast<LPCWSTR>(IDC_ARROW),
                               TRUE,
                               0,
                               {}};
    return wc;
}

CUTabCtrl::CUTabCtrl(UINT aId, COLORREF aBackground, COLORREF aItemBackground, COLORREF aSelectedItemBackground,
                     COLORREF aItemTopHead, COLORREF aSplitLine)
    : m_nID(aId), m_crBackground(aBackground), m_crItemBackground(aItemBackground),
      m_crSelectedItemBackground(aSelectedItemBackground), m_crItemTopHead(aItemTopHead), m_crSplitLine(aSplitLine)
{
    // The brushes and the pen live as long as the object, not the window, so colours can be
    // changed before Create and are kept after the window is destroyed.
    m_hBackground = CreateSolidBrush(aBackground);
    m_hItemBackground = CreateSolidBrush(aItemBackground);
    m_hSelectedItemBackground = CreateSolidBrush(aSelectedItemBackground);
    m_hItemTopHead = CreateSolidBrush(aItemTopHead);
    m_hSplitLine = CreatePen(PS_SOLID, 1, aSplitLine);
}

CUTabCtrl::~CUTabCtrl()
{
    // OnDestroy sets the button and the font to null once it has released them, so after a normal
    // window destruction nothing is freed twice here.
    delete m_pAddNewBtn;
    for (CUTabItem* item : m_Items) {
        delete item;
    }
    m_Items.clear();
    DeleteObject(m_hBackground);
    DeleteObject(m_hItemBackground);
    DeleteObject(m_hSelectedItemBackground);
    DeleteObject(m_hItemTopHead);
    DeleteObject(m_hSplitLine);
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

HWND CUTabCtrl::Create(HWND aParent, RECT aRect, LPCWSTR aName, DWORD aStyle, DWORD aExStyle, UINT_PTR aId,
                       LPVOID aParam)
{
    // A zero id means "use the one given to the constructor".
    return CWindowImpl<CUTabCtrl, CWindow, CControlWinTraits>::Create(aParent, aRect, aName, aStyle, aExStyle,
                                                                      aId != 0 ? aId : m_nID, aParam);
}

// --- messages -------------------------------------------------------------------------------------------------------

LRESULT CUTabCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The font belongs to the window's lifetime: it is made here, selected in OnPaint and deleted
    // in OnDestroy.
    m_hFont = UNCreateFont(reinterpret_cast<const WCHAR*>(u"Arial"), -12, 0, 0, 0, 0, 0);
    RECT client{};
    GetClientRect(&client);
    // Only kinds 2 and 3 get a scroll bar. It is created hidden, and Layout shows it once the tabs
    // no longer fit. SetAppType therefore has to run before Create.
    if (m_nAppType == 2 || m_nAppType == 3) {
        RECT r = ScrollBarRect(client);
        m_hScrollBar = CreateWindowExW(WS_EX_WINDOWEDGE, reinterpret_cast<LPCWSTR>(u"SCROLLBAR"),
                                       reinterpret_cast<LPCWSTR>(u"Scroll"), WS_CHILD | SBS_HORZ, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, m_hWnd, nullptr, nullptr, nullptr);
        SetScrollRange(m_hScrollBar, SB_CTL, 0, 100, FALSE);
        SetScrollPos(m_hScrollBar, SB_CTL, 0, FALSE);
    }
    if (m_bToolTip) {
        m_hToolTip =
            CreateWindowExW(WS_EX_TOPMOST, reinterpret_cast<LPCWSTR>(u"tooltips_class32"), nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
        if (m_hToolTip != nullptr) {
            ::SetWindowPos(m_hToolTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // The whole strip is registered as one tool, identified by its window handle.
            // OnMouseMove swaps the text of this one tool as the pointer goes from tab to tab, so
            // m_ToolInfo has to stay a member with the same hwnd and uId.
            m_ToolInfo = TOOLINFOW{};
            m_ToolInfo.cbSize = sizeof(m_ToolInfo);
            m_ToolInfo.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            m_ToolInfo.hwnd = m_hWnd;
            m_ToolInfo.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            m_ToolInfo.lpszText = LPSTR_TEXTCALLBACKW;
            ::SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
            ::SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
        }
    }
    // The button starts with an empty rectangle. Its place and size come from PlaceAddNewBtn after
    // the first paint.
    if (m_bAddNew) {
        m_pAddNewBtn = new CUTabAddNewBtn(m_nAddNewIds[0], m_nAddNewIds[1], m_nAddNewIds[2], m_nAddNewIds[3]);
        m_pAddNewBtn->Create(m_hWnd);
    }
    return 0;
}

LRESULT CUTabCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc != nullptr) {
        HGDIOBJ oldFont = SelectObject(dc, m_hFont);
        RECT strip{};
        GetClientRect(&strip);
        // The lowest two pixel rows stay outside the strip and show only the background.
        strip.bottom -= 2;
        // The foot line comes first, so that tabs reaching down to it are painted over it.
        PaintTabFootLine(dc, strip);
        PaintTabItems(dc, strip);
        SelectObject(dc, oldFont);
    }
    EndPaint(m_hWnd, &ps);
    // Runs after PaintTabItems has set m_rcAddNew, and outside BeginPaint and EndPaint, because it
    // may move a child window.
    PlaceAddNewBtn();
    return 0;
}

LRESULT CUTabCtrl::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    PaintTabCtrlBkgnd(reinterpret_cast<HDC>(aWParam), client);
    return 1;
}

LRESULT CUTabCtrl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // A hidden bar is left alone: Layout sets its place anyway when it shows it.
    if ((m_nAppType == 2 || m_nAppType == 3) && m_hScrollBar != nullptr && ::IsWindowVisible(m_hScrollBar)) {
        RECT client{};
        GetClientRect(&client);
        ::MoveWindow(m_hScrollBar, client.right - 35, client.top + 3, 30, client.bottom - client.top - 5, TRUE);
    }
    return 0;
}

LRESULT CUTabCtrl::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // The flag holds the result of the request, so a failed one is tried again at the next
        // move. OnMouseLeave clears it, because a leave request is used up once it has fired.
        m_bTracking = TrackMouseEvent(&track);
    }
    if (m_hToolTip != nullptr) {
        CUTabItem* item = HitTest(POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)});
        if (item != nullptr) {
            // A tab without a tip text of its own falls back to the callback value, which makes
            // the tooltip ask for the text by notification. Over no tab, the tooltip is switched
            // off below.
            m_ToolInfo.lpszText =
                (item->m_pToolTip != nullptr && item->m_pToolTip[0] != 0) ? item->m_pToolTip : LPSTR_TEXTCALLBACKW;
            ::SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
            ::SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
        } else {
            ::SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
        }
    }
    return 0;
}

LRESULT CUTabCtrl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bTracking = FALSE;
    return 0;
}

// Tests the click in a fixed order: inert or locked strip, add-new area, close sign of the active
// tab, then the tabs themselves. The close sign has to come before the tabs because it lies within
// the active tab's rectangle, where the click would otherwise count as one on the tab that is
// already active.
LRESULT CUTabCtrl::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (m_bInert || m_bLock) {
        return 0;
    }
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    // PaintTabItems sets this area with or without a button window. Where a button stands on it,
    // the click reaches the button instead and comes back through OnCommand.
    if (PtInRect(&m_rcAddNew, at)) {
        AddNewClicked();
        return 0;
    }
    if (m_pActiveItem != nullptr) {
        const RECT& rc = m_pActiveItem->m_rcItem;
        // With a 16 by 16 close bitmap and a tab from 102 to 202, the sign takes 186 to 201 across
        // and the top 16 rows, since PtInRect leaves out the right and bottom edges.
        RECT close = m_hCloseBmp != nullptr
                         ? RECT{rc.right - m_nCloseBmpWidth, rc.top, rc.right, rc.top + m_nCloseBmpHeight}
                         : RECT{rc.right - 6, rc.top, rc.right + 1, rc.top + 6};
        if (PtInRect(&close, at)) {
            if (m_bInertClose) {
                return 0;
            }
            // Worked out before the notification, because the parent's handler may remove tabs and
            // change what the last one is.
            bool last = m_pActiveItem == m_Items.back();
            LRESULT result = Notify(UN_TABN_CLOSE, m_pActiveItem->m_dwUserData);
            // The parent may have removed the tab: only the strip's own pointers are read from here on.
            if ((m_nAppType == 2 || m_nAppType == 3) && result > 0 && m_hScrollBar != nullptr &&
                ::IsWindowVisible(m_hScrollBar) && !last) {
                // A positive answer from the parent asks for one step to the left. It is posted,
                // so it runs after this handler and its repaint are done.
                PostMessage(WM_HSCROLL, SB_LINELEFT, 0);
            }
            Repaint();
            // m_pActiveItem is read afresh here: the parent may have cleared it or chosen another
            // tab, and OnClosePage then gets the tab that is active now.
            if (m_nAppType == 1 && m_pActiveItem != nullptr) {
                OnClosePage(m_pActiveItem->m_dwUserData, m_pActiveItem->m_nIndex);
            }
            return 0;
        }
    }
    // A fixed selection stops only the choice of tabs; the add-new area and the close sign above
    // still work.
    if (m_bFixedSelection) {
        return 0;
    }
    for (CUTabItem* item : m_Items) {
        if (!PtInRect(&item->m_rcItem, at)) {
            continue;
        }
        if (item != m_pActiveItem) {
            // Clearing the state of all tabs first leaves the clicked one as the only tab in state
            // 1. A click on the tab that is already active sends nothing.
            for (CUTabItem* other : m_Items) {
                other->m_nState = 0;
            }
            item->m_nState = 1;
            m_pActiveItem = item;
            SetFocus();
            Notify(UN_TABN_ACTIVATED, item->m_dwUserData);
            OnActivePage(item->m_dwUserData, 0);
            Repaint();
        }
        break;
    }
    return 0;
}

// The scroll position is the index of the first tab shown. Only the two line steps and SB_RIGHT
// move it; other codes, thumb drags among them, leave it as it is. The bar does not move by
// itself, so the new position is set here and the strip painted from it.
LRESULT CUTabCtrl::OnHScroll(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if ((m_nAppType != 2 && m_nAppType != 3) || m_hScrollBar == nullptr) {
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    // Passing false asks for the numbers alone, without showing, hiding or moving the bar.
    CULayout layout = Layout(client, false);
    int count = static_cast<int>(m_Items.size());
    int position = GetScrollPos(m_hScrollBar, SB_CTL);
    int moved = position;
    switch (LOWORD(aWParam)) {
    case SB_LINELEFT:
        if (position != 0) {
            moved = position - 1;
        }
        break;
    case SB_LINERIGHT:
        // m_nVisible counts the tabs after the first one shown. With 6 tabs and m_nVisible 3,
        // position 0 leaves 5 after it and may step on; position 2 leaves 3 and is the end.
        if (count - position - 1 > layout.m_nVisible) {
            moved = position + 1;
        }
        break;
    case SB_RIGHT:
        if (count - position - 1 > layout.m_nVisible) {
            // Goes straight to that same end: 6 tabs with m_nVisible 3 give position 2, which
            // shows tabs 2 to 5.
            moved = count - layout.m_nVisible - 1;
        }
        break;
    default:
        break;
    }
    if (moved != position) {
        SetScrollPos(m_hScrollBar, SB_CTL, moved, TRUE);
        Repaint();
    }
    return 0;
}

// The add-new button stands on the add-new area: its click is the area's.
LRESULT CUTabCtrl::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // Commands from other controls, and other codes from the button, are passed on as not handled.
    if (m_pAddNewBtn == nullptr || reinterpret_cast<HWND>(aLParam) != m_pAddNewBtn->m_hWnd ||
        HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    if (!m_bInert && !m_bLock) {
        AddNewClicked();
    }
    return 0;
}

void CUTabCtrl::AddNewClicked()
{
    // The parent gets the message first and may add its tab during the call; the repaint then
    // shows the result.
    Notify(UN_TABN_ADDNEW, 0);
    Repaint();
}

// The button follows the add-new area of the last paint; it moves only when the area did.
void CUTabCtrl::PlaceAddNewBtn()
{
    if (m_pAddNewBtn == nullptr || m_pAddNewBtn->m_hWnd == nullptr) {
        return;
    }
    RECT now{};
    ::GetWindowRect(m_pAddNewBtn->m_hWnd, &now);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&now), 2);
    // The button's screen rectangle was turned into strip coordinates above, so it compares
    // directly with m_rcAddNew. Skipping an equal one avoids a needless move after each paint.
    if (!EqualRect(&now, &m_rcAddNew)) {
        ::SetWindowPos(m_pAddNewBtn->m_hWnd, nullptr, m_rcAddNew.left, m_rcAddNew.top,
                       m_rcAddNew.right - m_rcAddNew.left, m_rcAddNew.bottom - m_rcAddNew.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
}

HWND CUTabCtrl::GetAddNewBtn() const
{
    return m_pAddNewBtn != nullptr ? m_pAddNewBtn->m_hWnd : nullptr;
}

// WM_DESTROY arrives while the child windows still exist, so deleting the button object can
// destroy its window in the regular way. The scroll bar is a child that Windows destroys itself,
// and only its handle is cleared. The tabs stay until the destructor runs.
LRESULT CUTabCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    delete m_pAddNewBtn; // its window goes with it
    m_pAddNewBtn = nullptr;
    if (m_hToolTip != nullptr) {
        if (m_bToolTip) {
            ::DestroyWindow(m_hToolTip);
        } else {
            ::SendMessageW(m_hToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
        }
        m_hToolTip = nullptr;
    }
    m_hScrollBar = nullptr;
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
    return 0;
}

// Nothing happens on the press: selecting, closing and adding act on the release, in OnLButtonUp.
LRESULT CUTabCtrl::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnGetDisplayText(int, LPNMHDR, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnTipShow(int, LPNMHDR, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnTipPop(int, LPNMHDR, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnRename(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnCancelRename(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnMenuRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnHitTest(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnTipLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTabCtrl::OnEditDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

// --- hooks and drawing -----------------------------------------------------------------------------------------------

int CUTabCtrl::OnClosePage(DWORD, int)
{
    // OnLButtonUp calls this in kind 1 only, after UN_TABN_CLOSE and the repaint, and does not use
    // the result.
    return 0;
}

// Called when a click changes the active tab, after UN_TABN_ACTIVATED. SetActiveItem and the other
// methods that set the active tab from code do not call it.
int CUTabCtrl::OnActivePage(DWORD, int)
{
    return 0;
}

void CUTabCtrl::PaintTabCtrlBkgnd(HDC aDc, RECT aRect)
{
    FillRect(aDc, &aRect, m_hBackground);
}

void CUTabCtrl::PaintItemSplitLine(HDC aDc, POINT aFrom, POINT aTo)
{
    HGDIOBJ old = SelectObject(aDc, m_hSplitLine);
    MoveToEx(aDc, aFrom.x, aFrom.y, nullptr);
    // LineTo leaves out its end point, so passing the right edge of a rectangle stays inside that
    // rectangle.
    LineTo(aDc, aTo.x, aTo.y);
    SelectObject(aDc, old);
}

void CUTabCtrl::PaintTabFootLine(HDC aDc, RECT aStrip)
{
    int y = aStrip.bottom - 1;
    PaintItemSplitLine(aDc, POINT{aStrip.left, y}, POINT{aStrip.right, y});
    if (m_nAppType == 1) {
        if (!m_Items.empty() && m_Items.front()->m_nHeight != 0) {
            // Kind 1 has a second line along the lower edge of the tabs, taken from the first
            // tab's height: top 0, padding 3 and height 24 put it at row 26. With no tabs, or a
            // height of 0, it falls on the first line.
            y = aStrip.top + m_nItemTopPadding + m_Items.front()->m_nHeight - 1;
        }
        PaintItemSplitLine(aDc, POINT{aStrip.left, y}, POINT{aStrip.right, y});
    }
}

RECT CUTabCtrl::ScrollBarRect(RECT aStrip)
{
    return RECT{aStrip.right - m_nSideWidth - 30, aStrip.top + 3, aStrip.right - m_nSideWidth, aStrip.bottom - 2};
}

// Decides whether the tabs fit and how many can be seen. With aMoveScrollBar it also shows, places
// or hides the scroll bar of kinds 2 and 3; without it, no window is touched.
CUTabCtrl::CULayout CUTabCtrl::Layout(RECT aStrip, bool aMoveScrollBar)
{
    CULayout layout;
    int count = static_cast<int>(m_Items.size());
    // Each tab is counted with 16 pixels to spare, so scrolling starts a little before the tabs
    // really run out of room. At width 100 and no margin, 5 tabs need 580 pixels.
    int needed = (m_nEachItemWidth + 16) * count + m_nLeftMargin;
    int width = aStrip.right - aStrip.left;
    bool scrollKind = m_nAppType == 2 || m_nAppType == 3;
    if (needed <= width) {
        if (scrollKind && m_hScrollBar != nullptr && aMoveScrollBar) {
            ::ShowWindow(m_hScrollBar, SW_HIDE);
        }
        return layout;
    }
    layout.m_bScrolling = true;
    // Takes off the side width, the 30 pixels of the bar, the margin and one whole tab, then
    // counts how many more fit. A width of 500 with tabs of 100 and no margin or side width gives
    // (500 - 30 - 100) / 104 = 3, so four tabs are shown: the first and three after it.
    layout.m_nVisible = (width - m_nSideWidth - 30 - m_nLeftMargin - m_nEachItemWidth) / (m_nEachItemWidth + 4);
    if (scrollKind && m_hScrollBar != nullptr && aMoveScrollBar) {
        RECT r = ScrollBarRect(aStrip);
        ::SetWindowPos(m_hScrollBar, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        ::ShowWindow(m_hScrollBar, SW_SHOWNA);
    }
    return layout;
}

void CUTabCtrl::PaintTabItems(HDC aDc, RECT aStrip)
{
    CULayout layout = Layout(aStrip, true);
    // The clip set below keeps a partly fitting tab from running under the scroll bar. It has to
    // be undone before the add-new area is drawn, hence the saved state.
    int saved = SaveDC(aDc);
    if (layout.m_bScrolling) {
        IntersectClipRect(aDc, m_nLeftMargin, 0, aStrip.right - m_nSideWidth - 30, aStrip.bottom);
    }
    bool scrollKind = m_nAppType == 2 || m_nAppType == 3;
    int first = scrollKind && m_hScrollBar != nullptr ? GetScrollPos(m_hScrollBar, SB_CTL) : 0;
    int running = m_nLeftMargin;
    bool drewOne = false;
    int lastRight = 0;
    for (int i = 0; i < static_cast<int>(m_Items.size()); ++i) {
        CUTabItem* item = m_Items[static_cast<size_t>(i)];
        item->m_bShow = 0;
        if (layout.m_bScrolling && (i < first || i > first + layout.m_nVisible)) {
            SetRectEmpty(&item->m_rcItem); // out of view: no clicks land on it
            continue;
        }
        item->m_bShow = 1;
        item->CutName(aDc);
        RECT r = aStrip;
        // With margin 0 and widths of 100, the tabs start at 0, 102 and 203.
        r.left = drewOne ? running + 1 : m_nLeftMargin;
        r.right = r.left + item->m_nWidth;
        DrawTab(aDc, item, r);
        // The click rectangle takes the full height of the strip, including the padding above the
        // tab that ItemArea leaves out when drawing.
        item->m_rcItem = RECT{r.left, aStrip.top, r.right, aStrip.bottom};
        running += item->m_nWidth + 1;
        drewOne = true;
        lastRight = r.right;
    }
    RestoreDC(aDc, saved);
    // The area follows the last tab drawn at a distance of 10: a right edge at 303 puts it from
    // 313 to 331. With no tab drawn it starts at 5.
    int x = drewOne ? lastRight + 10 : 5;
    m_rcAddNew = RECT{x, aStrip.top, x + kAddNewSize, aStrip.top + kAddNewSize};
    PaintAddNewBtn(aDc, m_rcAddNew);
}

void CUTabCtrl::DrawTab(HDC aDc, CUTabItem* aItem, RECT aRect)
{
    switch (aItem->m_nState) {
    case 1:
        PaintActiveTabItems(aDc, aItem, aRect);
        break;
    case 2:
        PaintDisableTabItems(aDc, aItem, aRect);
        break;
    default:
        PaintInactiveTabItems(aDc, aItem, aRect);
        break;
    }
}

// Height comes from the tab and not from the strip: a strip top of 0, padding 3 and height 24 give
// rows 3 to 26.
RECT CUTabCtrl::ItemArea(CUTabItem* aItem, RECT aRect)
{
    RECT area = aRect;
    area.top += m_nItemTopPadding;
    area.bottom = area.top + aItem->m_nHeight;
    return area;
}

void CUTabCtrl::DrawItemText(HDC aDc, CUTabItem* aItem, RECT aArea)
{
    const WCHAR* shown = aItem->m_pShowName != nullptr ? aItem->m_pShowName : aItem->m_pName;
    // Works on a copy, so shortening the text below leaves the tab's own name whole.
    std::u16string text(reinterpret_cast<const char16_t*>(shown), Length(shown));
    SIZE extent{};
    GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &extent);
    if (m_nAppType == 1 && !text.empty()) {
        // Kind 1 cuts a long text by its average character width. A text of 20 characters and 160
        // pixels averages 8; with a tab width of 100 and a close bitmap of 16 there are 84 left,
        // so 84 / 8 - 1 = 9 characters and a full stop remain.
        int available = m_nEachItemWidth - (m_hCloseBmp != nullptr ? m_nCloseBmpWidth : 0);
        if (extent.cx >= available) {
            int average = extent.cx / static_cast<int>(text.size());
            int n = average > 0 ? available / average - 1 : 0;
            // A width smaller than one average character makes n negative, and as a size_t that
            // would keep the whole text, so it is held at 0.
            text = text.substr(0, static_cast<size_t>(std::max(n, 0))) + u".";
        }
    }
    SetBkMode(aDc, TRANSPARENT);
    RECT box = aArea;
    // Centred by the measured height and then moved down by 2: a 14-pixel text in a 24-pixel area
    // starts 7 below its top.
    box.top = aArea.top + (aArea.bottom - aArea.top - extent.cy) / 2 + 2;
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &box,
              DT_CENTER | DT_SINGLELINE);
}

void CUTabCtrl::PaintActiveTabItems(HDC aDc, CUTabItem* aItem, RECT aRect)
{
    RECT area = ItemArea(aItem, aRect);
    if (m_hItemBkBmp != nullptr) {
        StretchBitmap(aDc, m_hItemBkBmp, area);
    } else {
        FillRect(aDc, &area, m_hSelectedItemBackground);
    }
    // Drawn over the background, so the three-pixel head also shows on top of a bitmap; text and
    // close sign follow on top of both.
    RECT head{area.left, area.top, area.right, area.top + 3};
    FillRect(aDc, &head, m_hItemTopHead);
    DrawItemText(aDc, aItem, area);
    if (m_bDrawCloseSign) {
        DrawCloseSignBtn(aDc, area);
    }
}

void CUTabCtrl::PaintInactiveTabItems(HDC aDc, CUTabItem* aItem, RECT aRect)
{
    RECT area = ItemArea(aItem, aRect);
    if (m_hItemBkBmp != nullptr) {
        StretchBitmap(aDc, m_hItemBkBmp, area);
    } else {
        FillRect(aDc, &area, m_hItemBackground);
    }
    DrawItemText(aDc, aItem, area);
    // In kind 2 the line runs along the bottom of the strip, in the other kinds along the bottom
    // of the tab itself.
    int y = (m_nAppType == 2 ? aRect.bottom : area.bottom) - 1;
    PaintItemSplitLine(aDc, POINT{area.left, y}, POINT{area.right, y});
}

void CUTabCtrl::PaintDisableTabItems(HDC, CUTabItem*, RECT) {}

void CUTabCtrl::PaintAddNewBtn(HDC aDc, RECT aRect)
{
    if (m_hAddNewBmp != nullptr) {
        StretchBitmap(aDc, m_hAddNewBmp, aRect);
    }
}

void CUTabCtrl::DrawCloseSignBtn(HDC aDc, RECT aArea)
{
    if (m_hCloseBmp != nullptr) {
        // The height shrinks once the tab starts lower than row 3: a 16-pixel bitmap keeps 16 rows
        // at top 3 and 14 at top 5.
        int height = std::min(m_nCloseBmpHeight, m_nCloseBmpHeight + 3 - static_cast<int>(aArea.top));
        UNTransparentBlt(aDc, aArea.right - m_nCloseBmpWidth, aArea.top, m_nCloseBmpWidth, height, m_hCloseBmp, 0, 0,
                         kTransparent);
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(aDc, pen);
    MoveToEx(aDc, aArea.right - 9, aArea.top, nullptr);
    LineTo(aDc, aArea.right - 3, aArea.top + 6);
    MoveToEx(aDc, aArea.right - 3, aArea.top, nullptr);
    LineTo(aDc, aArea.right - 9, aArea.top + 6);
    // The pen is made for this one drawing and must be out of the DC before it can be deleted.
    SelectObject(aDc, old);
    DeleteObject(pen);
}

// --- tabs ------------------------------------------------------------------------------------------------------------

LRESULT CUTabCtrl::Notify(UINT aCode, DWORD aUserData)
{
    // The header is on the stack, which is enough because SendMessage returns only when the parent
    // is done. wParam carries the tab's user data, not the control id usual for WM_NOTIFY. The
    // parent's answer goes back to the caller.
    NMHDR header{m_hWnd, m_nID, aCode};
    return ::SendMessageW(GetParent(), WM_NOTIFY, static_cast<WPARAM>(aUserData), reinterpret_cast<LPARAM>(&header));
}

void CUTabCtrl::Repaint()
{
    // Does nothing before Create, so the setters may be called early. RDW_UPDATENOW paints a
    // visible strip before the call returns, which means that the click rectangles are already
    // current for the caller.
    if (m_hWnd != nullptr) {
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// Keeps m_nIndex equal to the position in m_Items. It has to run after each removal, since the
// tabs behind the gap move up by one.
void CUTabCtrl::Renumber()
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        m_Items[i]->m_nIndex = static_cast<int>(i);
    }
}

// Creates a tab at the end, owned by the strip, and returns its index. Making it active here
// changes the state only; the parent gets no UN_TABN_ACTIVATED.
int CUTabCtrl::AddTabItem(LPCWSTR aText, DWORD aUserData, int aWidth, int aHeight, BOOL aActive)
{
    auto* item = new CUTabItem;
    item->SetName(aText);
    item->m_dwUserData = aUserData;
    item->m_nWidth = aWidth;
    item->m_nHeight = aHeight;
    item->m_nIndex = static_cast<int>(m_Items.size());
    if (m_bToolTip && aText != nullptr && aText[0] != 0) {
        item->SetToolTip(item->m_pName);
    }
    if (m_nAppType == 3) {
        item->SetShowName(item->m_pName); // full names: never shortened
    }
    m_Items.push_back(item);
    if (aActive) {
        SetActiveItemInfo(item);
    }
    if (m_hWnd != nullptr) {
        RECT client{};
        GetClientRect(&client);
        if ((static_cast<int>(m_Items.size()) + 1) * aWidth >= client.right - client.left) {
            RECT strip = client;
            strip.bottom -= 2;
            // Run ahead of the paint so that a bar needed for the first time is already shown when
            // its visibility is tested below; otherwise the strip would not scroll to the new tab.
            Layout(strip, true);
        }
        if (m_hScrollBar != nullptr && ::IsWindowVisible(m_hScrollBar)) {
            // Posted, so the scroll to the end happens after the repaint below.
            PostMessage(WM_HSCROLL, SB_RIGHT, 0);
        }
    }
    Repaint();
    return item->m_nIndex;
}

int CUTabCtrl::AddTabItem(CUTabItem* aItem, BOOL)
{
    if (aItem == nullptr) {
        return -1;
    }
    // The strip stores a copy and owns it, and the caller keeps aItem. The copy always becomes the
    // active tab.
    auto* item = new CUTabItem(*aItem);
    item->m_nIndex = static_cast<int>(m_Items.size());
    m_Items.push_back(item);
    SetActiveItemInfo(item);
    Repaint();
    return item->m_nIndex;
}

// Removes the first tab with this user data and returns the data of the tab that takes its place,
// as a hint for what to activate next. Of 10, 20 and 30, removing 20 returns 30 and removing 30
// returns 20; an emptied strip gives -1. No new active tab is chosen here.
DWORD CUTabCtrl::RemoveTabItemByUserData(DWORD aUserData)
{
    if (m_pActiveItem != nullptr && m_pActiveItem->m_dwUserData == aUserData) {
        // Cleared before the tab is deleted, and before any repaint or notification could follow
        // the pointer.
        m_pActiveItem = nullptr;
    }
    auto it = std::find_if(m_Items.begin(), m_Items.end(),
                           [aUserData](const CUTabItem* aItem) { return aItem->m_dwUserData == aUserData; });
    size_t at = static_cast<size_t>(it - m_Items.begin());
    if (it != m_Items.end()) {
        bool last = at + 1 == m_Items.size();
        bool roomRight = false;
        if (CUTabItem* shown = GetLastVisibleItem(); shown != nullptr && m_hWnd != nullptr) {
            RECT client{};
            GetClientRect(&client);
            roomRight = client.right - shown->m_rcItem.right > m_nEachItemWidth;
        }
        if (last || roomRight) {
            // One step left fills the room that the removed tab leaves. OnHScroll ignores it at
            // position 0 or without a scroll bar.
            SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
        }
        // Freed only after the scroll above, because its repaint still walks over all of m_Items.
        delete *it;
        m_Items.erase(it);
        Renumber();
    }
    Repaint();
    if (at < m_Items.size()) {
        return m_Items[at]->m_dwUserData;
    }
    return m_Items.empty() ? static_cast<DWORD>(-1) : m_Items.back()->m_dwUserData;
}

// Frees aItem, so the caller's pointer is dead after a return of 0. On -1 nothing has changed. A
// null aNewActive leaves the strip without an active tab.
int CUTabCtrl::RemoveTabItem(CUTabItem* aItem, CUTabItem* aNewActive, BOOL aRepaint)
{
    if (aItem == nullptr || aItem == aNewActive || m_Items.empty()) {
        return -1;
    }
    if (aNewActive != nullptr && std::find(m_Items.begin(), m_Items.end(), aNewActive) == m_Items.end()) {
        return -1;
    }
    auto it = std::find(m_Items.begin(), m_Items.end(), aItem);
    if (it == m_Items.end()) {
        return -1; // not one of this strip's tabs: nothing to free
    }
    m_Items.erase(it);
    if (m_pActiveItem == aItem) {
        // SetActiveItemInfo writes to the tab that was active before; without this line it would
        // write to the one just freed.
        m_pActiveItem = nullptr;
    }
    delete aItem;
    Renumber();
    SetActiveItemInfo(aNewActive);
    if (aRepaint) {
        Repaint();
    }
    return 0;
}

int CUTabCtrl::SetActiveItem(DWORD aUserData)
{
    CUTabItem* found = nullptr;
    for (CUTabItem* item : m_Items) {
        // If several tabs share the user data, the first one is taken and the others are set
        // inactive.
        bool match = found == nullptr && item->m_dwUserData == aUserData;
        item->m_nState = match ? 1 : 0;
        if (match) {
            found = item;
        }
    }
    if (found != nullptr) {
        m_pActiveItem = found;
    }
    Repaint();
    return found != nullptr ? 1 : 0;
}

int CUTabCtrl::SetCurSelByData(DWORD aUserData)
{
    return SetActiveItem(aUserData);
}

int CUTabCtrl::CloseAndSetActiveItem(int aIndex)
{
    CUTabItem* found = nullptr;
    for (CUTabItem* item : m_Items) {
        bool match = found == nullptr && item->m_nIndex == aIndex;
        item->m_nState = match ? 1 : 0;
        if (match) {
            found = item;
        }
    }
    if (found != nullptr) {
        m_pActiveItem = found;
    }
    Repaint();
    return found != nullptr ? 1 : 0;
}

// Goes by way of the user data, so with duplicates the first tab carrying the same data becomes
// active, whatever index was asked for.
int CUTabCtrl::ActiveItemByIndex(int aIndex)
{
    return SetActiveItem(GetItemDataByIndex(aIndex));
}

int CUTabCtrl::SetActiveItemInfo(CUTabItem* aItem)
{
    if (aItem == nullptr) {
        m_pActiveItem = nullptr;
        return 1;
    }
    // Takes the state back from the previous active tab only, and does not repaint; that is left
    // to the callers.
    if (m_pActiveItem != nullptr) {
        m_pActiveItem->m_nState = 0;
    }
    aItem->m_nState = 1;
    m_pActiveItem = aItem;
    return 1;
}

CUTabItem* CUTabCtrl::GetActiveItemInfo()
{
    return m_pActiveItem;
}

DWORD CUTabCtrl::GetCurSelData()
{
    // -1 stands for "no active tab", so user data should not use 0xFFFFFFFF.
    return m_pActiveItem != nullptr ? m_pActiveItem->m_dwUserData : static_cast<DWORD>(-1);
}

int CUTabCtrl::GetCurSelIndex()
{
    return m_pActiveItem != nullptr ? m_pActiveItem->m_nIndex : -1;
}

int CUTabCtrl::GetItemCount()
{
    return static_cast<int>(m_Items.size());
}

DWORD CUTabCtrl::GetItemData(int aPosition)
{
    if (aPosition < 0 || aPosition >= static_cast<int>(m_Items.size())) {
        return static_cast<DWORD>(-1);
    }
    return m_Items[static_cast<size_t>(aPosition)]->m_dwUserData;
}

// A miss gives 0, which is also the index of the first tab. Where that matters,
// GetTabItemInfoByItemUserData tells the two apart with a null pointer.
int CUTabCtrl::GetIndexByItemData(DWORD aUserData)
{
    CUTabItem* item = GetTabItemInfoByItemUserData(aUserData);
    return item != nullptr ? item->m_nIndex : 0;
}

// A miss gives 0 here, while GetItemData gives -1 for a position out of range.
DWORD CUTabCtrl::GetItemDataByIndex(int aIndex)
{
    for (CUTabItem* item : m_Items) {
        if (item->m_nIndex == aIndex) {
            return item->m_dwUserData;
        }
    }
    return 0;
}

CUTabItem* CUTabCtrl::GetTabItemInfoByItemUserData(DWORD aUserData)
{
    for (CUTabItem* item : m_Items) {
        if (item->m_dwUserData == aUserData) {
            return item;
        }
    }
    return nullptr;
}

// Null means either that no tab has this user data or that the tab is the first; PostItem does the
// same at the other end.
CUTabItem* CUTabCtrl::PreItem(DWORD aUserData)
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i]->m_dwUserData == aUserData) {
            return i > 0 ? m_Items[i - 1] : nullptr;
        }
    }
    return nullptr;
}

CUTabItem* CUTabCtrl::PostItem(DWORD aUserData)
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i]->m_dwUserData == aUserData) {
            return i + 1 < m_Items.size() ? m_Items[i + 1] : nullptr;
        }
    }
    return nullptr;
}

CUTabItem* CUTabCtrl::FrontItem()
{
    return m_Items.empty() ? nullptr : m_Items.front();
}

CUTabItem* CUTabCtrl::BackItem()
{
    return m_Items.empty() ? nullptr : m_Items.back();
}

// Searches from the end for a tab in state 1, the active state; m_bShow plays no part.
CUTabItem* CUTabCtrl::GetLastVisibleItem()
{
    for (size_t i = m_Items.size(); i-- > 0;) {
        if (m_Items[i]->m_nState == 1) {
            return m_Items[i];
        }
    }
    return nullptr;
}

CUTabItem* CUTabCtrl::HitTest()
{
    POINT at{};
    GetCursorPos(&at);
    // Gives no tab when another window lies under the pointer, the strip's own add-new button or
    // scroll bar included.
    if (WindowFromPoint(at) != m_hWnd) {
        return nullptr;
    }
    ScreenToClient(&at);
    return HitTest(at);
}

// Uses the rectangles of the last paint. Tabs scrolled out of view have an empty one, which
// contains no point.
CUTabItem* CUTabCtrl::HitTest(POINT aPoint)
{
    for (CUTabItem* item : m_Items) {
        if (PtInRect(&item->m_rcItem, aPoint)) {
            return item;
        }
    }
    return nullptr;
}

// Changes every tab with this user data, and sets name, shown name and tooltip together.
void CUTabCtrl::SetItemTextByItemUserData(LPCWSTR aText, DWORD aUserData)
{
    for (CUTabItem* item : m_Items) {
        if (item->m_dwUserData == aUserData) {
            item->SetName(aText);
            item->SetShowName(aText);
            item->SetToolTip(aText);
        }
    }
    Repaint();
}

void CUTabCtrl::SetItemText(LPCWSTR aText)
{
    if (m_pActiveItem == nullptr) {
        return;
    }
    m_pActiveItem->SetName(aText);
    m_pActiveItem->SetToolTip(aText);
    Repaint();
}

void CUTabCtrl::SetToolTip(DWORD aUserData, LPCWSTR aText)
{
    for (CUTabItem* item : m_Items) {
        if (item->m_dwUserData == aUserData) {
            // Needs no repaint: OnMouseMove picks up the new text at the next move over the tab.
            item->SetToolTip(aText);
        }
    }
}

// --- settings --------------------------------------------------------------------------------------------------------

void CUTabCtrl::ReplaceBrush(HBRUSH& aBrush, COLORREF& aColor, COLORREF aNew)
{
    // Both references are to members, so the next paint finds the new brush. The old one is
    // deleted because the strip owns it.
    HBRUSH brush = CreateSolidBrush(aNew);
    DeleteObject(aBrush);
    aBrush = brush;
    aColor = aNew;
    Repaint();
}

void CUTabCtrl::CtrlBkColor(COLORREF aColor)
{
    ReplaceBrush(m_hBackground, m_crBackground, aColor);
}

void CUTabCtrl::CtrlItemBkColor(COLORREF aColor)
{
    ReplaceBrush(m_hItemBackground, m_crItemBackground, aColor);
}

void CUTabCtrl::CtrlItemSelectedBkColor(COLORREF aColor)
{
    ReplaceBrush(m_hSelectedItemBackground, m_crSelectedItemBackground, aColor);
}

void CUTabCtrl::CtrlItemTopHeadColor(COLORREF aColor)
{
    ReplaceBrush(m_hItemTopHead, m_crItemTopHead, aColor);
}

void CUTabCtrl::CtrlSplitLineColor(COLORREF aColor)
{
    HPEN pen = CreatePen(PS_SOLID, 1, aColor);
    DeleteObject(m_hSplitLine);
    m_hSplitLine = pen;
    m_crSplitLine = aColor;
    Repaint();
}

void CUTabCtrl::CtrlEachItemWidth(int aWidth)
{
    // Feeds Layout and the shortening in kind 1. Tabs already added keep the width they were
    // given.
    m_nEachItemWidth = aWidth;
    Repaint();
}

void CUTabCtrl::CtrlLeftMargin(int aMargin)
{
    m_nLeftMargin = aMargin;
    Repaint();
}

void CUTabCtrl::ItemTopPadding(int aPadding)
{
    // Takes effect at the next paint; nothing is redrawn here.
    m_nItemTopPadding = aPadding;
}

void CUTabCtrl::ItemBottonpadding(int aPadding)
{
    m_nItemBottomPadding = aPadding;
}

void CUTabCtrl::CtrlDrawCloseBtn(BOOL aDraw)
{
    m_bDrawCloseSign = aDraw;
}

// The strip borrows this bitmap, as it does the two below: it never deletes them, so the caller
// must keep them alive while the strip may paint. The size is stored here because both the drawing
// and the click test need it.
void CUTabCtrl::SetTabCloseBtnBmp(HBITMAP aBitmap)
{
    m_hCloseBmp = aBitmap;
    SIZE size = BitmapSize(aBitmap);
    m_nCloseBmpWidth = size.cx;
    m_nCloseBmpHeight = size.cy;
}

void CUTabCtrl::SetTabItemBkBmp(HBITMAP aBitmap)
{
    m_hItemBkBmp = aBitmap;
}

void CUTabCtrl::SetTabAddNewBtnBmp(HBITMAP aBitmap)
{
    m_hAddNewBmp = aBitmap;
}

void CUTabCtrl::AddNew(BOOL aAddNew)
{
    // Read in OnCreate only, together with the resource ids below; a later change does not create
    // or remove the button.
    m_bAddNew = aAddNew;
}

void CUTabCtrl::SetAddNewBtnResID(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled)
{
    m_nAddNewIds[0] = aNormal;
    m_nAddNewIds[1] = aPressed;
    m_nAddNewIds[2] = aHover;
    m_nAddNewIds[3] = aDisabled;
}

void CUTabCtrl::EnableToolTip(BOOL aEnable)
{
    // OnCreate makes the tooltip window only if this is on by then, and AddTabItem gives a tab its
    // name as tip only while it is on.
    m_bToolTip = aEnable;
}

BOOL CUTabCtrl::IsToolTipEnable()
{
    return m_bToolTip;
}

void CUTabCtrl::DumOperation(BOOL aInert)
{
    // An inert strip ignores clicks on tabs, close sign and add-new area, but can still be changed
    // from code.
    m_bInert = aInert;
}

BOOL CUTabCtrl::GetDummy()
{
    return m_bInert;
}

void CUTabCtrl::DumCloseOperation(BOOL aInert)
{
    // The close sign still takes the click, but the parent is not told.
    m_bInertClose = aInert;
}

BOOL CUTabCtrl::GetDummyClose()
{
    return m_bInertClose;
}

void CUTabCtrl::DumChangeItem(BOOL aInert)
{
    m_bFixedSelection = aInert;
}

BOOL CUTabCtrl::GetDummyChangeItem()
{
    return m_bFixedSelection;
}

void CUTabCtrl::Lock(BOOL aLock)
{
    // Blocks the same clicks as DumOperation through a flag of its own, so either one can be
    // lifted without touching the other.
    m_bLock = aLock;
}

void CUTabCtrl::SetAppType(int aKind)
{
    // Kind 1 shortens texts, draws a second foot line and calls OnClosePage; kinds 2 and 3 scroll,
    // and 3 also sets the full name as the shown name.
    m_nAppType = aKind;
}
