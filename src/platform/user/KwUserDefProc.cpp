/*
 * Gives the default answer to window messages that a window's own procedure passes on.
 * KwUserDefProc finds the window, offers the message to the scroll bar handler if one is set,
 * handles painting, and then tries one family function after another until one claims the message.
 * Window fields are read and written under the user lock, which is released before messages are
 * sent to windows, because their handlers may come back here and take it again. The scroll bar
 * handler is the one piece of state kept here, as an atomic pointer.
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
#include "KwUserPresenter.h"
#include "internal/KwUserInternal.h"
#include "KwUserScrollBars.h"
#include "KwUserSystem.h"
#include "internal/KwUserWindowParts.h"

namespace {

// Null until a handler is set; while it is null, scroll bar messages go to the ordinary defaults.
std::atomic<KwPlatformScrollBarHandler> g_ScrollBars{nullptr};

// Text of WM_SETTEXT / WM_GETTEXT in the window's own form.
LRESULT DefSetText(CKwWindow& aWindow, LPARAM aLParam)
{
    std::u16string text;
    // A zero lParam sets an empty text. The conversion is done before the lock, which then covers
    // just the assignment.
    if (aLParam != 0) {
        text = KwUserTextWide(aWindow) ? std::u16string(reinterpret_cast<LPCWSTR>(aLParam))
                                       : KwUserFromAnsi(reinterpret_cast<LPCSTR>(aLParam));
    }
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        aWindow.m_Text = text;
    }
    // Called once the lock is released, so that the presenter side does not run under it.
    KwUserPresentChanged(KwUserHandle(aWindow));
    return TRUE;
}

// aMax counts characters including the terminator, and the answer leaves it out. With the text
// "Hello" and aMax 4, "Hel" and a NUL are written and 3 is returned. A zero aMax or a null buffer
// writes nothing.
LRESULT DefGetText(CKwWindow& aWindow, WPARAM aMax, LPARAM aLParam)
{
    std::u16string text;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        text = aWindow.m_Text;
    }
    if (aLParam == 0 || aMax == 0) {
        return 0;
    }
    if (KwUserTextWide(aWindow)) {
        size_t n = std::min<size_t>(text.size(), aMax - 1);
        auto* out = reinterpret_cast<WCHAR*>(aLParam);
        std::memcpy(out, text.data(), n * sizeof(WCHAR));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    std::string ansi = KwUserToAnsi(text);
    // The cut is made after the conversion, so it counts ANSI bytes, the unit of the caller's
    // buffer.
    size_t n = std::min<size_t>(ansi.size(), aMax - 1);
    auto* out = reinterpret_cast<char*>(aLParam);
    std::memcpy(out, ansi.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// Tests from the outside in: outside the window, client area, sizing frame, caption, menu bar,
// scroll bars, and what remains is border. The later tests lean on the earlier ones having failed,
// so their order matters.
LRESULT DefHitTest(CKwWindow& aWindow, LPARAM aLParam)
{
    // The signed macros are needed, as screen coordinates can be negative, for instance on a
    // monitor to the left of the main one.
    POINT pt{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    RECT win;
    RECT client;
    DWORD style;
    DWORD exStyle;
    // The window's geometry and styles are copied in one locked step, so the tests below work on
    // one consistent state.
    bool menu;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        win = KwUserWindowRectLocked(aWindow);
        client = KwUserClientRectLocked(aWindow);
        style = aWindow.m_Style;
        exStyle = aWindow.m_ExStyle;
        menu = KwUserHasMenuBar(aWindow);
    }
    // Right and bottom edges are outside, as usual for RECT: a window from 0 to 200 contains x =
    // 199 but not 200.
    auto inside = [&](const RECT& aRect) {
        return pt.x >= aRect.left && pt.x < aRect.right && pt.y >= aRect.top && pt.y < aRect.bottom;
    };
    if (!inside(win)) {
        return HTNOWHERE;
    }
    if (inside(client)) {
        return HTCLIENT;
    }
    // The frame without the scroll bars: those lie inside it, beside the client area.
    RECT in = KwUserInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
    // The left inset serves for top and bottom as well, which keeps the caption and menu strips
    // inside frameIn for the tests further down.
    RECT frameIn{win.left + in.left, win.top + in.left, win.right - in.right, win.bottom - in.left};
    if (!inside(frameIn)) {
        if (!(style & WS_THICKFRAME)) {
            return HTBORDER;
        }
        // With a window from (0,0) to (200,100) and insets of 4, the point (2,50) gives HTLEFT and
        // (2,2) gives HTTOPLEFT. A corner is where two edges overlap, so it is as large as the
        // frame is thick.
        bool l = pt.x < frameIn.left;
        bool r = pt.x >= frameIn.right;
        bool t = pt.y < frameIn.top;
        bool b = pt.y >= frameIn.bottom;
        if (t) {
            return l ? HTTOPLEFT : (r ? HTTOPRIGHT : HTTOP);
        }
        if (b) {
            return l ? HTBOTTOMLEFT : (r ? HTBOTTOMRIGHT : HTBOTTOM);
        }
        return l ? HTLEFT : HTRIGHT;
    }
    LONG y = frameIn.top;
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole value must match; a plain border
    // would otherwise count as a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        y += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        if (pt.y < y) {
            return HTCAPTION;
        }
    }
    if (menu) {
        // The strips stack: with frameIn.top at 4, a caption of 20 and a menu of 19, y from 4 to
        // 23 is caption and from 24 to 42 menu. Without a caption the menu starts at the frame.
        y += GetSystemMetrics(SM_CYMENU);
        if (pt.y < y) {
            return HTMENU;
        }
    }
    if ((style & WS_VSCROLL) && pt.x >= client.right && pt.y < client.bottom) {
        return HTVSCROLL;
    }
    if ((style & WS_HSCROLL) && pt.y >= client.bottom) {
        return HTHSCROLL;
    }
    return HTBORDER;
}

} // namespace

// Gives null for a window without WS_CHILD even when m_Parent is set, so messages handed upwards
// stop at the top-level window.
HWND KwUserParentOf(HWND aWindow)
{
    return KwUserWithWindow<HWND>(
        aWindow, nullptr, [](CKwWindow& aWnd) { return (aWnd.m_Style & WS_CHILD) ? aWnd.m_Parent : nullptr; }, 0);
}

namespace {

// The default procedure by message family: each gives true when the message is of its family and sets aResult.

// The scroll bars of the window's style, while the control library handles them.
bool DefScrollBars(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    // Loaded once into a local, so a handler cleared by another thread in the meantime cannot turn
    // into a null call.
    KwPlatformScrollBarHandler bars = g_ScrollBars.load();
    if (bars == nullptr) {
        return false;
    }
    switch (aMessage) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCLBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // The handler decides whether the message was its own; on false the message goes on to the
        // other defaults.
        return bars(aWindow, aMessage, aWParam, aLParam, aResult);
    case WM_NCPAINT:
        *aResult = KwUserDefaultPaint(aWindow, aMessage, aWParam);
        // The bars are drawn after the default frame, so the frame cannot paint over them. The
        // message counts as handled whatever the handler answers.
        bars(aWindow, aMessage, aWParam, aLParam, aResult);
        return true;
    default:
        return false;
    }
}

bool DefNonClient(CKwWindow& aWnd, UINT aMessage, LPARAM aLParam, LRESULT* aResult)
{
    switch (aMessage) {
    // Window creation goes on only when WM_NCCREATE gets a nonzero answer, so the 0 given to
    // unknown messages would stop it.
    case WM_NCCREATE:
    case WM_NCACTIVATE:
        *aResult = TRUE;
        return true;
    case WM_NCCALCSIZE: {
        // wParam TRUE: the first rectangle of NCCALCSIZE_PARAMS; the same place either way.
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        // The rectangle is changed in place: it comes in as the window's and leaves as the client
        // area's.
        if (rect != nullptr) {
            *rect = KwUserDefaultClient(aWnd, *rect);
        }
        *aResult = 0;
        return true;
    }
    case WM_NCHITTEST:
        *aResult = DefHitTest(aWnd, aLParam);
        return true;
    default:
        return false;
    }
}

bool DefText(CKwWindow& aWnd, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    switch (aMessage) {
    case WM_SETTEXT:
        *aResult = DefSetText(aWnd, aLParam);
        return true;
    case WM_GETTEXT:
        *aResult = DefGetText(aWnd, aWParam, aLParam);
        return true;
    case WM_GETTEXTLENGTH: {
        // The length is in the units WM_GETTEXT would write, without the terminator: UTF-16 units
        // for a wide window, converted bytes for an ANSI one.
        bool wide = KwUserTextWide(aWnd);
        std::lock_guard<std::mutex> lock(KwUserLock());
        *aResult = static_cast<LRESULT>(wide ? aWnd.m_Text.size() : KwUserToAnsi(aWnd.m_Text).size());
        return true;
    }
    case WM_SETICON:
    case WM_GETICON: {
        // The big and the small icon are kept with the window; WM_SETICON gives the one it replaced.
        std::string key = aWParam == 0 ? "kw:icon-small" : "kw:icon-big";
        HANDLE old;
        {
            std::lock_guard<std::mutex> lock(KwUserLock());
            auto it = aWnd.m_Props.find(key);
            old = it != aWnd.m_Props.end() ? it->second : nullptr;
            if (aMessage == WM_SETICON) {
                // A zero lParam removes the entry instead of storing a null, so
                // KwPlatformWindowIcon falls through to the next icon it looks for.
                if (aLParam != 0) {
                    aWnd.m_Props[key] = reinterpret_cast<HANDLE>(aLParam);
                } else if (it != aWnd.m_Props.end()) {
                    aWnd.m_Props.erase(it);
                }
            }
        }
        // Setting the icon that is already there, or asking with WM_GETICON, causes no notice.
        if (aMessage == WM_SETICON && old != reinterpret_cast<HANDLE>(aLParam)) {
            KwUserPresentChanged(KwUserHandle(aWnd));
        }
        *aResult = reinterpret_cast<LRESULT>(old);
        return true;
    }
    default:
        return false;
    }
}

bool DefPosition(CKwWindow& aWnd, UINT aMessage, LPARAM aLParam, LRESULT* aResult)
{
    HWND window = KwUserHandle(aWnd);
    switch (aMessage) {
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(aLParam);
        DWORD style;
        bool topLevel;
        {
            std::lock_guard<std::mutex> lock(KwUserLock());
            style = aWnd.m_Style;
            topLevel = aWnd.m_Parent == nullptr;
        }
        // Size limits apply to top-level windows with a sizing frame, and just when the size is
        // really changing.
        if (pos != nullptr && topLevel && (style & WS_THICKFRAME) && !(pos->flags & SWP_NOSIZE)) {
            MINMAXINFO info = KwUserAskMinMax(window);
            pos->cx =
                std::clamp(pos->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            pos->cy =
                std::clamp(pos->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
        }
        *aResult = 0;
        return true;
    }
    // Turns one position change into WM_SIZE and WM_MOVE, leaving out whichever the flags exclude.
    // A window procedure that handles WM_WINDOWPOSCHANGED without passing it on gets neither.
    case WM_WINDOWPOSCHANGED: {
        *aResult = 0;
        auto* pos = reinterpret_cast<WINDOWPOS*>(aLParam);
        if (pos == nullptr) {
            return true;
        }
        RECT client;
        WPARAM kind;
        {
            std::lock_guard<std::mutex> lock(KwUserLock());
            client = KwUserMakeRect(aWnd.m_Client);
            kind = aWnd.m_Maximized ? SIZE_MAXIMIZED : (aWnd.m_Minimized ? SIZE_MINIMIZED : SIZE_RESTORED);
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            KwUserSend(window, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        if (!(pos->flags & SWP_NOMOVE)) {
            KwUserSend(window, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        }
        return true;
    }
    default:
        return false;
    }
}

bool DefActivation(CKwWindow& aWnd, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    HWND window = KwUserHandle(aWnd);
    switch (aMessage) {
    case WM_ACTIVATE:
        if (LOWORD(aWParam) != WA_INACTIVE && !IsIconic(window) && !KwUserFocusPending()) {
            HWND focus = GetFocus();
            // Focus that already lies in the window or in one of its descendants is left alone, so
            // activation does not pull it out of a child control.
            if (focus == nullptr || !KwUserIsSelfOrAncestor(window, focus)) {
                KwUserSetFocus(window);
            }
        }
        *aResult = 0;
        return true;
    case WM_MOUSEACTIVATE: {
        HWND parent = KwUserParentOf(window);
        // The parent is asked first and a nonzero answer wins, which lets it keep a click from
        // activating the window. The question climbs until a procedure answers or there is no
        // parent left.
        LRESULT answer = parent != nullptr ? KwUserSend(parent, WM_MOUSEACTIVATE, aWParam, aLParam) : 0;
        *aResult = answer != 0 ? answer : MA_ACTIVATE;
        return true;
    }
    case WM_SETCURSOR: {
        HWND parent = KwUserParentOf(window);
        *aResult = TRUE;
        if (parent != nullptr && KwUserSend(parent, WM_SETCURSOR, aWParam, aLParam)) {
            return true;
        }
        if (static_cast<SHORT>(LOWORD(aLParam)) == HTCLIENT) {
            HCURSOR cursor;
            {
                std::lock_guard<std::mutex> lock(KwUserLock());
                cursor = aWnd.m_Class->m_Class.hCursor;
            }
            if (cursor != nullptr) {
                SetCursor(cursor);
                return true;
            }
        }
        *aResult = FALSE;
        return true;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        // Children hand these to their parents.
        HWND parent = KwUserParentOf(window);
        *aResult = parent != nullptr ? KwUserSend(parent, aMessage, aWParam, aLParam) : 0;
        return true;
    }
    default:
        return false;
    }
}

bool DefCommands(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    *aResult = 0;
    switch (aMessage) {
    case WM_CLOSE:
        DestroyWindow(aWindow);
        return true;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system itself, so they are masked
        // off: 0xF061 still counts as SC_CLOSE, 0xF060.
        switch (aWParam & 0xFFF0u) {
        case SC_CLOSE:
            // Goes through WM_CLOSE and does not destroy the window directly, so its procedure can
            // refuse or ask first.
            KwUserSend(aWindow, WM_CLOSE, 0, 0);
            break;
        case SC_MAXIMIZE:
            ShowWindow(aWindow, SW_MAXIMIZE);
            break;
        case SC_MINIMIZE:
            ShowWindow(aWindow, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(aWindow, SW_RESTORE);
            break;
        default:
            break;
        }
        return true;
    case WM_SYSKEYDOWN:
        // Bit 0x2000 of the high word is bit 29 of lParam, set while Alt is down; F4 without it
        // does not close the window.
        if (aWParam == 0x73 /* VK_F4 */ && (HIWORD(aLParam) & 0x2000u)) {
            KwUserSend(aWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT KwUserDefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The shared pointer keeps the window object alive to the end of the call, even when a handler
    // destroys the window, as WM_CLOSE does.
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return 0;
    }
    LRESULT result = 0;
    if (DefScrollBars(aWindow, aMessage, aWParam, aLParam, &result)) {
        return result;
    }
    switch (aMessage) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        // WM_NCPAINT gets here just when no scroll bar handler is set; otherwise DefScrollBars has
        // painted already.
        return KwUserDefaultPaint(aWindow, aMessage, aWParam);
    default:
        break;
    }
    // The || chain stops at the first family that claims the message, and the result is the one
    // that family stored.
    if (DefNonClient(*wnd, aMessage, aLParam, &result) || DefText(*wnd, aMessage, aWParam, aLParam, &result) ||
        DefPosition(*wnd, aMessage, aLParam, &result) || DefActivation(*wnd, aMessage, aWParam, aLParam, &result) ||
        DefCommands(aWindow, aMessage, aWParam, aLParam, &result)) {
        return result;
    }
    return 0;
}

void KwPlatformSetScrollBarHandler(KwPlatformScrollBarHandler aHandler)
{
    g_ScrollBars.store(aHandler);
}

HICON KwPlatformWindowIcon(HWND aWindow)
{
    return KwUserWithWindow<HICON>(aWindow, nullptr, [](CKwWindow& aWnd) -> HICON {
        // The big icon is preferred, then the small one, then the icon of the window class.
        for (const char* key : {"kw:icon-big", "kw:icon-small"}) {
            auto it = aWnd.m_Props.find(key);
            if (it != aWnd.m_Props.end()) {
                return static_cast<HICON>(it->second);
            }
        }
        return aWnd.m_Class ? aWnd.m_Class->m_Class.hIcon : nullptr;
    });
}
