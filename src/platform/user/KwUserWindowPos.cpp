/*
 * Shows, hides, places and enables windows, converts between their coordinates and finds the
 * window under a point. Placement runs through SetWindowPos, which KwUserShowWindow, MoveWindow
 * and BringWindowToTop call: it announces the change, lets ApplyPos write the window record, has
 * RedrawPlaced repaint, then reports the result and activates if asked. Records are shared between
 * threads and are read and written under KwUserLock, a plain std::mutex that cannot be taken
 * twice. So messages are sent with the lock released, and whatever a window procedure may have
 * changed meanwhile is read again afterwards.
 */
#include "KwUserWindows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "internal/KwUserInternal.h"
#include "KwUserScrollBars.h"
#include "KwUserSystem.h"
#include "internal/KwUserWindowParts.h"

namespace {

// Applies a position change; fills aPos->flags with SWP_NOMOVE / SWP_NOSIZE where nothing changed. Gives false
// when the window is gone.
bool ApplyPos(HWND aWindow, WINDOWPOS* aPos)
{
    // The shared_ptr keeps the record alive for the whole call, even if the window is destroyed
    // meanwhile.
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    bool frame = (aPos->flags & SWP_FRAMECHANGED) != 0;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        RECT old = KwUserMakeRect(wnd->m_Rect);
        RECT rect = old;
        if (!(aPos->flags & SWP_NOMOVE)) {
            rect.left = aPos->x;
            rect.top = aPos->y;
        }
        // A negative width or height becomes 0, so the stored rectangle is never inverted by the
        // request.
        LONG cx = (aPos->flags & SWP_NOSIZE) ? old.right - old.left : std::max(aPos->cx, 0);
        LONG cy = (aPos->flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(aPos->cy, 0);
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
        // Marks a move to the same place as no move, so that RedrawPlaced and the receiver of
        // WM_WINDOWPOSCHANGED see only real changes.
        if (rect.left == old.left && rect.top == old.top) {
            aPos->flags |= SWP_NOMOVE;
        }
        // With a frame change the size does not get marked as unchanged, since the client area may
        // differ though the outer size is the same.
        if (cx == old.right - old.left && cy == old.bottom - old.top && !frame) {
            aPos->flags |= SWP_NOSIZE;
        }
        // The client area keeps its insets; a frame change asks for them again below.
        RECT client = KwUserMakeRect(wnd->m_Client);
        // Insets are the frame's width on each side. Window {100,100,300,200} with client
        // {104,120,296,196} has insets {4,20,4,4}; resized to 150 by 80 it becomes
        // {100,100,250,180} with client {104,120,246,176}.
        RECT in{client.left - old.left, client.top - old.top, old.right - client.right, old.bottom - client.bottom};
        KwUserStoreRect(wnd->m_Rect, rect);
        RECT fresh{rect.left + in.left, rect.top + in.top, rect.right - in.right, rect.bottom - in.bottom};
        // A window smaller than its frame would get an inverted client area; it gets an empty one
        // instead.
        fresh.right = std::max(fresh.right, fresh.left);
        fresh.bottom = std::max(fresh.bottom, fresh.top);
        KwUserStoreRect(wnd->m_Client, fresh);
        // m_Normal is the rectangle SW_RESTORE goes back to. KwUserShowWindow sets the maximised
        // or minimised flag before it calls SetWindowPos, so those placements do not overwrite it.
        if (!wnd->m_Maximized && !wnd->m_Minimized) {
            KwUserStoreRect(wnd->m_Normal, rect);
        }
        if (!(aPos->flags & SWP_NOZORDER)) {
            KwUserPlaceLocked(*wnd, aPos->hwndInsertAfter);
        }
        if (aPos->flags & SWP_SHOWWINDOW) {
            wnd->m_Style |= WS_VISIBLE;
        }
        if (aPos->flags & SWP_HIDEWINDOW) {
            wnd->m_Style &= ~WS_VISIBLE;
        }
    }
    // Runs after the lock's scope has closed. The frame test stands apart from the flag because a
    // caller may pass SWP_NOSIZE together with SWP_FRAMECHANGED.
    if (frame || !(aPos->flags & SWP_NOSIZE)) {
        KwUserRecalcClient(aWindow);
    }
    return true;
}

// A window placed anew without SWP_NOREDRAW paints again where it stands, or on a plain move its bits come along
// (a top-level window's surface goes with it anyway); what a child showed and no longer covers, its parent and the
// windows under it there paint again.
void RedrawPlaced(HWND aWindow, HWND aParent, UINT aFlags, HRGN aWasShown, const RECT& aBefore)
{
    // Both this and aBefore come from GetWindowRect, so their difference is the distance moved in
    // screen pixels.
    RECT now{};
    GetWindowRect(aWindow, &now);
    bool shown = IsWindowVisible(aWindow) != FALSE;
    if (aParent != nullptr && aWasShown != nullptr) {
        // CombineRgn needs an existing region to write to, hence the empty one. The work is done
        // on this copy because aWasShown stays the caller's and is used again below.
        HRGN left = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(left, aWasShown, nullptr, RGN_COPY);
        // A child 100 wide moved from x 0 to x 30 leaves the strip 0 to 30. If it is now hidden,
        // nothing is subtracted and all it showed is uncovered.
        if (shown) {
            HRGN covered = CreateRectRgnIndirect(&now);
            CombineRgn(left, left, covered, RGN_DIFF);
            DeleteObject(covered);
        }
        KwUserInvalidateUncovered(aParent, left, aWindow);
        DeleteObject(left);
    }
    bool moved = !(aFlags & SWP_NOMOVE);
    // A new size, showing, a frame change or a move with SWP_NOCOPYBITS repaints the whole window.
    // A plain move of a child carries its pixels along, while a plain move of a top-level window
    // and a change of Z-order alone do neither.
    if (!(aFlags & SWP_NOSIZE) || (aFlags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) ||
        (moved && (aFlags & SWP_NOCOPYBITS))) {
        KwUserInvalidateAll(aWindow);
    } else if (moved && aParent != nullptr && aWasShown != nullptr) {
        KwUserMoveBits(aWindow, aWasShown, now.left - aBefore.left, now.top - aBefore.top);
    }
}

// Right and bottom edges are outside: {0,0,10,10} holds (9,9) but not (10,10). Windows that touch
// therefore never share a point, and an empty rectangle holds none.
bool ContainsLocked(const RECT& aRect, POINT aPoint)
{
    return aPoint.x >= aRect.left && aPoint.x < aRect.right && aPoint.y >= aRect.top && aPoint.y < aRect.bottom;
}

// The deepest visible window under the screen point among aList (Z-order), asking WM_NCHITTEST. A disabled child
// is passed over, as the system's is: its parent takes the point (and the mouse there).
HWND HitAmong(const std::vector<HWND>& aList, POINT aPoint)
{
    for (HWND h : aList) {
        // The list is a copy, so a window in it may be gone by now; it is passed over.
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (!wnd) {
            continue;
        }
        // Copied under the lock, because the recursion below sends messages and must run without
        // it.
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> lock(KwUserLock());
            if (!(wnd->m_Style & WS_VISIBLE) || !ContainsLocked(KwUserWindowRectLocked(*wnd), aPoint) ||
                (wnd->m_Style & (WS_CHILD | WS_DISABLED)) == (WS_CHILD | WS_DISABLED)) {
                continue;
            }
            children = wnd->m_Children;
            // Children are searched only where the point is in the client area of an enabled
            // window. A disabled top-level window is not passed over as a disabled child is; it
            // takes the point itself, without its children being asked.
            if (!(wnd->m_Style & WS_DISABLED) && ContainsLocked(KwUserClientRectLocked(*wnd), aPoint)) {
                // children first
            } else {
                children.clear();
            }
        }
        // Asked before the window itself, so a parent gets WM_NCHITTEST only when none of its
        // children took the point. An empty list ends the recursion with null.
        HWND deeper = HitAmong(children, aPoint);
        if (deeper != nullptr) {
            return deeper;
        }
        LRESULT hit = KwUserSend(h, WM_NCHITTEST, 0, MAKELPARAM(aPoint.x, aPoint.y));
        // The search goes on with the next window of the same list; when a child list runs out,
        // the parent is asked.
        if (hit == HTTRANSPARENT) {
            continue;
        }
        return h;
    }
    return nullptr;
}

} // namespace

// The result tells whether the window was visible before, not whether the call succeeded: showing
// a hidden window gives FALSE.
BOOL KwUserShowWindow(HWND aWindow, int aCommand)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible;
    bool topLevel;
    bool messageOnly;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        wasVisible = (wnd->m_Style & WS_VISIBLE) != 0;
        topLevel = wnd->m_Parent == nullptr;
        messageOnly = wnd->m_MessageOnly;
    }
    // A message-only window never appears, so no command changes it or sends it anything.
    if (messageOnly) {
        return wasVisible ? TRUE : FALSE;
    }
    if (aCommand == SW_HIDE) {
        if (!wasVisible) {
            return FALSE;
        }
        // Sent while the window still has WS_VISIBLE; SetWindowPos clears the bit afterwards.
        KwUserSend(aWindow, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Focus must not stay in a hidden window or one of its descendants. It goes to the parent
        // of a hidden child, and to no window when a top-level one is hidden.
        HWND focus = GetFocus();
        if (focus != nullptr && KwUserIsSelfOrAncestor(aWindow, focus)) {
            KwUserSetFocus(topLevel ? nullptr : KwUserParentOf(aWindow));
        }
        if (topLevel && GetActiveWindow() == aWindow) {
            KwUserSetActive(KwUserNextActivatable(aWindow), false);
        }
        return TRUE;
    }
    bool maximize = aCommand == SW_SHOWMAXIMIZED;
    bool minimize = aCommand == SW_MINIMIZE || aCommand == SW_SHOWMINIMIZED || aCommand == SW_SHOWMINNOACTIVE;
    bool restore = aCommand == SW_RESTORE || aCommand == SW_SHOWNORMAL;
    // Only top-level windows are activated. Of the three minimising commands, SW_SHOWMINIMIZED
    // alone activates.
    bool activate = topLevel && aCommand != SW_SHOWNA && aCommand != SW_SHOWNOACTIVATE &&
                    aCommand != SW_SHOWMINNOACTIVE && aCommand != SW_MINIMIZE;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        if (wnd->m_ExStyle & WS_EX_NOACTIVATE) {
            activate = false;
        }
    }
    if (!wasVisible) {
        KwUserSend(aWindow, WM_SHOWWINDOW, TRUE, 0);
    }
    // SWP_NOACTIVATE is there because this function activates at its end, by its own rule, once
    // the window is in place.
    UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
    RECT target{};
    bool stateChange = false;
    {
        // Flags and style bits change together, and before SetWindowPos, since ApplyPos reads the
        // flags to decide whether to save the normal rectangle.
        std::lock_guard<std::mutex> lock(KwUserLock());
        if (maximize && !wnd->m_Maximized) {
            // The frame lies outside the monitor, as a maximised window's does.
            RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            // Caption, scroll bars and client edge are left out of the insets so that they stay on
            // the screen. With insets of 4 on an 800 by 600 screen the target is {-4,-4,804,604}.
            RECT in = KwUserInsets(wnd->m_Style & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL),
                                   wnd->m_ExStyle & ~WS_EX_CLIENTEDGE, false);
            target = RECT{work.left - in.left, work.top - in.top, work.right + in.right, work.bottom + in.bottom};
            wnd->m_Maximized = true;
            wnd->m_Minimized = false;
            wnd->m_Style = (wnd->m_Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            stateChange = true;
        } else if (minimize && !wnd->m_Minimized) {
            // Parks the window far outside any screen, as Win32 does with minimised windows,
            // leaving a stub 160 wide and little more than a caption high.
            target = RECT{-32000, -32000, -32000 + 160, -32000 + GetSystemMetrics(SM_CYCAPTION) + 5};
            wnd->m_Minimized = true;
            wnd->m_Maximized = false;
            wnd->m_Style = (wnd->m_Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            stateChange = true;
        } else if (restore && (wnd->m_Maximized || wnd->m_Minimized)) {
            target = KwUserMakeRect(wnd->m_Normal);
            wnd->m_Maximized = false;
            wnd->m_Minimized = false;
            wnd->m_Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            stateChange = true;
        }
    }
    // A change of state also raises the window, so the flag that keeps the Z-order is dropped. A
    // window already visible and in the wanted state is not placed at all.
    if (stateChange) {
        flags &= ~SWP_NOZORDER;
        SetWindowPos(aWindow, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                     flags | SWP_FRAMECHANGED);
    } else if (!wasVisible) {
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
    // Visibility is asked again, since a handler may have hidden the window during the messages
    // above.
    if (activate && IsWindowVisible(aWindow)) {
        KwUserSetActive(aWindow, false);
    }
    return wasVisible ? TRUE : FALSE;
}

// --- geometry ----------------------------------------------------------------------------------------------------

BOOL GetWindowRect(HWND aWindow, LPRECT aRect)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The desktop is answered from the screen size, without a window record.
    if (KwUserIsDesktop(aWindow)) {
        *aRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    return KwUserWithWindow<BOOL>(aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL {
        *aRect = KwUserWindowRectLocked(aWnd);
        return TRUE;
    });
}

BOOL GetClientRect(HWND aWindow, LPRECT aRect)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (KwUserIsDesktop(aWindow)) {
        return GetWindowRect(aWindow, aRect);
    }
    // Left and top are always 0; only the size is told. A stored client area of {104,120,296,196}
    // gives {0,0,192,76}. Use ClientToScreen for the position.
    return KwUserWithWindow<BOOL>(aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL {
        *aRect = RECT{0, 0, aWnd.m_Client[2] - aWnd.m_Client[0], aWnd.m_Client[3] - aWnd.m_Client[1]};
        return TRUE;
    });
}

BOOL AdjustWindowRectEx(LPRECT aRect, DWORD aStyle, BOOL aMenu, DWORD aExStyle)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The scroll bars are part of the client area here, as Win32 has it.
    RECT in = KwUserInsets(aStyle & ~(WS_VSCROLL | WS_HSCROLL), aExStyle, aMenu != FALSE);
    // Grows a wanted client rectangle to the window rectangle around it: {0,0,200,100} with insets
    // {4,23,4,4} becomes {-4,-23,204,104}. Left and top can turn negative, so callers should take
    // the size from differences.
    aRect->left -= in.left;
    aRect->top -= in.top;
    aRect->right += in.right;
    aRect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT aRect, DWORD aStyle, BOOL aMenu)
{
    return AdjustWindowRectEx(aRect, aStyle, aMenu, 0);
}

BOOL SetWindowPos(HWND aWindow, HWND aInsertAfter, int aX, int aY, int aWidth, int aHeight, UINT aFlags)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window cannot be placed behind itself; the request means that the order stays.
    if (aInsertAfter == aWindow) {
        aFlags |= SWP_NOZORDER;
    }
    bool wasVisible;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        wasVisible = (wnd->m_Style & WS_VISIBLE) != 0;
    }
    // Showing what is shown or hiding what is hidden is struck out, so that later steps, such as
    // the full repaint for SWP_SHOWWINDOW, act only on a real change.
    if ((aFlags & SWP_SHOWWINDOW) && wasVisible) {
        aFlags &= ~SWP_SHOWWINDOW;
    }
    if ((aFlags & SWP_HIDEWINDOW) && !wasVisible) {
        aFlags &= ~SWP_HIDEWINDOW;
    }
    WINDOWPOS pos{aWindow, aInsertAfter, aX, aY, aWidth, aHeight, aFlags};
    if (!(aFlags & SWP_NOSENDCHANGING)) {
        // The receiver may change position, size, order and flags, so the placing below goes by
        // pos and no longer by the arguments.
        KwUserSend(aWindow, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    }
    pos.hwnd = aWindow;
    // What showed before, for a move's bits and what the window leaves; a change of Z-order or showing alone needs
    // neither.
    bool placing = (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || (pos.flags & SWP_HIDEWINDOW);
    // Must be taken before ApplyPos, when the old area can still be worked out. The region belongs
    // to this function and is deleted on both ways out; null means that there is nothing to carry
    // along or uncover.
    HRGN wasShown = (pos.flags & SWP_NOREDRAW) || !placing ? nullptr : KwUserShownRegion(aWindow);
    RECT before{};
    GetWindowRect(aWindow, &before);
    // Fails when the window was destroyed while it handled WM_WINDOWPOSCHANGING.
    if (!ApplyPos(aWindow, &pos)) {
        if (wasShown != nullptr) {
            DeleteObject(wasShown);
        }
        return FALSE;
    }
    HWND parent;
    {
        // Replaces the request with the outcome. A caller passing SWP_NOMOVE | SWP_NOSIZE with
        // zeros still has WM_WINDOWPOSCHANGED report the true rectangle.
        std::lock_guard<std::mutex> lock(KwUserLock());
        RECT rect = KwUserMakeRect(wnd->m_Rect);
        pos.x = rect.left;
        pos.y = rect.top;
        pos.cx = rect.right - rect.left;
        pos.cy = rect.bottom - rect.top;
        parent = wnd->m_Parent;
    }
    if (!(pos.flags & SWP_NOREDRAW)) {
        RedrawPlaced(aWindow, parent, pos.flags, wasShown, before);
    }
    if (wasShown != nullptr) {
        DeleteObject(wasShown);
    }
    if ((pos.flags & SWP_HIDEWINDOW)) {
        KwPlatformValidateWindow(aWindow);
    }
    // Sent after every successful placement, even with SWP_NOSENDCHANGING or when nothing changed.
    KwUserSend(aWindow, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    bool topLevel;
    {
        // Read after the message, as its handler may have changed the parent or the extended
        // style.
        std::lock_guard<std::mutex> lock(KwUserLock());
        topLevel = wnd->m_Parent == nullptr && !wnd->m_MessageOnly && !(wnd->m_ExStyle & WS_EX_NOACTIVATE);
    }
    if (!(aFlags & SWP_NOACTIVATE) && topLevel && IsWindowVisible(aWindow)) {
        KwUserSetActive(aWindow, false);
    }
    KwUserPresentChanged(aWindow);
    return TRUE;
}

BOOL MoveWindow(HWND aWindow, int aX, int aY, int aWidth, int aHeight, BOOL aRepaint)
{
    // SWP_NOZORDER is needed because the null insert-after would otherwise mean HWND_TOP.
    return SetWindowPos(aWindow, nullptr, aX, aY, aWidth, aHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (aRepaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND aWindow)
{
    // SWP_NOACTIVATE is left out on purpose of the call's effect: a visible top-level window also
    // becomes the active one, unless it has WS_EX_NOACTIVATE.
    return SetWindowPos(aWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// The screen point of a window's client origin; (0,0) for NULL and the desktop. False for a bad window.
bool ClientOrigin(HWND aWindow, POINT* aOrigin)
{
    *aOrigin = POINT{0, 0};
    // A null window stands for the screen, which lets MapWindowPoints convert to and from screen
    // coordinates.
    if (aWindow == nullptr || KwUserIsDesktop(aWindow)) {
        return true;
    }
    return KwUserWithWindow<bool>(
        aWindow, false,
        [&](CKwWindow& aWnd) -> bool {
            *aOrigin = KwUserClientOriginLocked(aWnd);
            return true;
        },
        0);
}

} // namespace

int MapWindowPoints(HWND aFrom, HWND aTo, LPPOINT aPoints, UINT aCount)
{
    POINT from;
    POINT to;
    if (!ClientOrigin(aFrom, &from) || !ClientOrigin(aTo, &to)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // With origins (100,50) and (30,20) the offset is (70,30): point (5,5) becomes (75,35) and the
    // result is 0x001E0046. A null aPoints just yields the offset.
    LONG dx = from.x - to.x;
    LONG dy = from.y - to.y;
    for (UINT i = 0; aPoints != nullptr && i < aCount; ++i) {
        aPoints[i].x += dx;
        aPoints[i].y += dy;
    }
    // Two windows with the same origin also give 0, so a caller tells that from failure by the
    // last error.
    SetLastError(0);
    return MAKELONG(dx, dy);
}

BOOL ScreenToClient(HWND aWindow, LPPOINT aPoint)
{
    POINT origin;
    // Unlike MapWindowPoints, NULL is refused here and not taken as the screen.
    if (aPoint == nullptr || aWindow == nullptr || !ClientOrigin(aWindow, &origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    aPoint->x -= origin.x;
    aPoint->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND aWindow, LPPOINT aPoint)
{
    POINT origin;
    if (aPoint == nullptr || aWindow == nullptr || !ClientOrigin(aWindow, &origin)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    aPoint->x += origin.x;
    aPoint->y += origin.y;
    return TRUE;
}

HWND WindowFromPoint(POINT aPoint)
{
    // Works on a snapshot of the top-level windows because the search sends messages. Gives null
    // where no window takes the point.
    return HitAmong(KwUserTopLevelSnapshot(), aPoint);
}

// Looks at direct children only and sends no message; hidden and disabled children count too. The
// first match in list order wins, the parent is the answer when no child matches, and null means a
// point outside the parent.
HWND ChildWindowFromPoint(HWND aParent, POINT aPoint)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aParent);
    if (!wnd) {
        return nullptr;
    }
    POINT screen = aPoint;
    // Done before the lock is taken, since the conversion looks up the window record itself.
    ClientToScreen(aParent, &screen);
    std::lock_guard<std::mutex> lock(KwUserLock());
    if (!ContainsLocked(KwUserWindowRectLocked(*wnd), screen)) {
        return nullptr;
    }
    for (HWND c : wnd->m_Children) {
        std::shared_ptr<CKwWindow> child = KwPlatformWindowFindLocked(c);
        if (child && ContainsLocked(KwUserWindowRectLocked(*child), screen)) {
            return c;
        }
    }
    return aParent;
}

// --- state -------------------------------------------------------------------------------------------------------

BOOL IsWindowVisible(HWND aWindow)
{
    // Not the same question as the result of KwUserShowWindow, which reads the window's own
    // WS_VISIBLE bit alone.
    return KwUserWithWindow<BOOL>(
        aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL { return KwUserReallyVisibleLocked(aWnd) ? TRUE : FALSE; }, 0);
}

BOOL IsZoomed(HWND aWindow)
{
    // Reads the flag, which KwUserShowWindow keeps in step with WS_MAXIMIZE.
    return KwUserWithWindow<BOOL>(
        aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL { return aWnd.m_Maximized ? TRUE : FALSE; }, 0);
}

BOOL IsIconic(HWND aWindow)
{
    return KwUserWithWindow<BOOL>(
        aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL { return aWnd.m_Minimized ? TRUE : FALSE; }, 0);
}

// The result is the earlier state: TRUE when the window was disabled before the call.
BOOL EnableWindow(HWND aWindow, BOOL aEnable)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        wasDisabled = (wnd->m_Style & WS_DISABLED) != 0;
        if (aEnable) {
            wnd->m_Style &= ~WS_DISABLED;
        } else {
            wnd->m_Style |= WS_DISABLED;
        }
    }
    // Nothing changed, as when a disabled window is disabled again: no message goes out and focus
    // and capture stay.
    if (wasDisabled == !aEnable) {
        return wasDisabled ? TRUE : FALSE;
    }
    // The window and its descendants give up focus and mouse capture before WM_ENABLE arrives.
    // Focus goes to no window, not to the parent as when a child is hidden.
    if (!aEnable) {
        HWND focus = GetFocus();
        if (focus != nullptr && KwUserIsSelfOrAncestor(aWindow, focus)) {
            KwUserSetFocus(nullptr);
        }
        if (GetCapture() != nullptr && KwUserIsSelfOrAncestor(aWindow, GetCapture())) {
            ReleaseCapture();
        }
    }
    KwUserSend(aWindow, WM_ENABLE, aEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND aWindow)
{
    // Looks at the window's own bit only, so a child of a disabled parent can still count as
    // enabled. FALSE also comes back for a window that does not exist.
    return KwUserWithWindow<BOOL>(
        aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL { return (aWnd.m_Style & WS_DISABLED) ? FALSE : TRUE; }, 0);
}
