#include "KwUserWindows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "KwUserInternal.h"
#include "KwUserScrollBars.h"
#include "KwUserSystem.h"

namespace {

constexpr uintptr_t kDesktop = 0x00010010u;

std::mutex& Lock()
{
    return KwPlatformWindowMutex();
}

// Top-level windows, top of the Z-order first (WS_EX_TOPMOST ones before the others); guarded by the table lock.
std::vector<HWND>& TopLevels()
{
    static std::vector<HWND>* list = new std::vector<HWND>;
    return *list;
}

std::atomic<void (*)(HRGN)> g_RegionDeleter{nullptr};
std::atomic<KwPlatformScrollBarHandler> g_ScrollBars{nullptr};

bool IsDesktop(HWND aWindow)
{
    return reinterpret_cast<uintptr_t>(aWindow) == kDesktop;
}

RECT MakeRect(const LONG (&aFour)[4])
{
    return RECT{aFour[0], aFour[1], aFour[2], aFour[3]};
}

void StoreRect(LONG (&aFour)[4], const RECT& aRect)
{
    aFour[0] = aRect.left;
    aFour[1] = aRect.top;
    aFour[2] = aRect.right;
    aFour[3] = aRect.bottom;
}

// What the non-client area takes from each side, by the styles.
RECT Insets(DWORD aStyle, DWORD aExStyle, bool aMenu)
{
    RECT in{0, 0, 0, 0};
    int frame = 0;
    if (aStyle & WS_THICKFRAME) {
        frame = GetSystemMetrics(SM_CXFRAME);
    } else if ((aStyle & WS_DLGFRAME) || (aExStyle & WS_EX_DLGMODALFRAME)) {
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (aStyle & WS_BORDER) {
        frame = GetSystemMetrics(SM_CXBORDER);
    }
    if (aExStyle & WS_EX_CLIENTEDGE) {
        frame += GetSystemMetrics(SM_CXEDGE);
    }
    if (aExStyle & WS_EX_STATICEDGE) {
        frame += GetSystemMetrics(SM_CXBORDER);
    }
    in.left = in.top = in.right = in.bottom = frame;
    if ((aStyle & WS_CAPTION) == WS_CAPTION) {
        in.top += GetSystemMetrics((aExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    if (aMenu) {
        in.top += GetSystemMetrics(SM_CYMENU);
    }
    if (aStyle & WS_VSCROLL) {
        in.right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (aStyle & WS_HSCROLL) {
        in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return in;
}

bool HasMenuBar(const CKwWindow& aWindow)
{
    return aWindow.m_Menu != nullptr && (aWindow.m_Style & WS_CHILD) == 0;
}

// The sibling list a window lives in; lock held. NULL for message-only windows.
std::vector<HWND>* SiblingsLocked(const CKwWindow& aWindow)
{
    if (aWindow.m_MessageOnly) {
        return nullptr;
    }
    if (aWindow.m_Parent == nullptr) {
        return &TopLevels();
    }
    std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
    return parent ? &parent->m_Children : nullptr;
}

// Drops handles of windows that went with their thread.
void PruneLocked(std::vector<HWND>& aList)
{
    aList.erase(
        std::remove_if(aList.begin(), aList.end(), [](HWND aWindow) { return !KwPlatformWindowFindLocked(aWindow); }),
        aList.end());
}

bool IsTopmostLocked(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    return wnd && (wnd->m_ExStyle & WS_EX_TOPMOST) != 0;
}

// Places the window in its sibling list: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or directly behind a
// sibling. Top-level topmost windows stay above the others. Lock held.
void PlaceLocked(CKwWindow& aWindow, HWND aAfter)
{
    std::vector<HWND>* list = SiblingsLocked(aWindow);
    if (list == nullptr) {
        return;
    }
    HWND self = KwUserHandle(aWindow);
    PruneLocked(*list);
    list->erase(std::remove(list->begin(), list->end(), self), list->end());
    bool topLevel = aWindow.m_Parent == nullptr;
    if (topLevel && aAfter == HWND_TOPMOST) {
        aWindow.m_ExStyle |= WS_EX_TOPMOST;
        aAfter = HWND_TOP;
    } else if (topLevel && aAfter == HWND_NOTOPMOST) {
        aWindow.m_ExStyle &= ~WS_EX_TOPMOST;
        aAfter = HWND_TOP;
    }
    // First and last place the band of the window allows.
    size_t first = 0;
    size_t last = list->size();
    if (topLevel) {
        size_t topmost = 0;
        while (topmost < list->size() && IsTopmostLocked((*list)[topmost])) {
            topmost++;
        }
        if (aWindow.m_ExStyle & WS_EX_TOPMOST) {
            last = topmost;
        } else {
            first = topmost;
        }
    }
    size_t at = first;
    if (aAfter == HWND_BOTTOM) {
        at = last;
    } else if (aAfter != HWND_TOP && aAfter != HWND_TOPMOST && aAfter != HWND_NOTOPMOST) {
        auto it = std::find(list->begin(), list->end(), aAfter);
        at = it == list->end() ? first : static_cast<size_t>(it - list->begin()) + 1;
    }
    at = std::clamp(at, first, last);
    list->insert(list->begin() + static_cast<long>(at), self);
}

void UnlinkLocked(CKwWindow& aWindow)
{
    std::vector<HWND>* list = SiblingsLocked(aWindow);
    if (list != nullptr) {
        HWND self = KwUserHandle(aWindow);
        list->erase(std::remove(list->begin(), list->end(), self), list->end());
    }
}

// The screen point of a window's client origin; lock held.
POINT ClientOriginLocked(const CKwWindow& aWindow)
{
    POINT origin{aWindow.m_Client[0], aWindow.m_Client[1]};
    if (aWindow.m_Parent != nullptr) {
        std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
        if (parent) {
            POINT up = ClientOriginLocked(*parent);
            origin.x += up.x;
            origin.y += up.y;
        }
    }
    return origin;
}

// The screen point of the parent's client origin (0,0 for a top-level window); lock held.
POINT ParentOriginLocked(const CKwWindow& aWindow)
{
    if (aWindow.m_Parent == nullptr) {
        return POINT{0, 0};
    }
    std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
    return parent ? ClientOriginLocked(*parent) : POINT{0, 0};
}

// The client rectangle DefWindowProc's WM_NCCALCSIZE gives for a window rectangle.
RECT DefaultClient(const CKwWindow& aWindow, const RECT& aRect)
{
    RECT in = Insets(aWindow.m_Style, aWindow.m_ExStyle, HasMenuBar(aWindow));
    RECT client{aRect.left + in.left, aRect.top + in.top, aRect.right - in.right, aRect.bottom - in.bottom};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Asks the window for its client area (WM_NCCALCSIZE) and keeps it.
void RecalcClient(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return;
    }
    RECT rect;
    {
        std::lock_guard<std::mutex> lock(Lock());
        rect = MakeRect(wnd->m_Rect);
    }
    KwUserSend(aWindow, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    std::lock_guard<std::mutex> lock(Lock());
    StoreRect(wnd->m_Client, rect);
}

void SendSizeAndMove(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return;
    }
    RECT client;
    WPARAM kind;
    {
        std::lock_guard<std::mutex> lock(Lock());
        client = MakeRect(wnd->m_Client);
        kind = wnd->m_Maximized ? SIZE_MAXIMIZED : (wnd->m_Minimized ? SIZE_MINIMIZED : SIZE_RESTORED);
    }
    KwUserSend(aWindow, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    KwUserSend(aWindow, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
}

// WM_PARENTNOTIFY up the parent chain, as long as the windows on the way are children that want it.
void NotifyParents(HWND aWindow, WORD aEvent)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    HWND child = aWindow;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (!wnd || (wnd->m_Style & WS_CHILD) == 0 || (wnd->m_ExStyle & WS_EX_NOPARENTNOTIFY)) {
            return;
        }
        id = static_cast<int>(wnd->m_CtrlId);
    }
    for (;;) {
        HWND parent = nullptr;
        bool goOn = false;
        {
            std::lock_guard<std::mutex> lock(Lock());
            std::shared_ptr<CKwWindow> c = KwPlatformWindowFindLocked(child);
            if (!c || c->m_Parent == nullptr) {
                return;
            }
            parent = c->m_Parent;
            std::shared_ptr<CKwWindow> p = KwPlatformWindowFindLocked(parent);
            goOn = p && (p->m_Style & WS_CHILD) && !(p->m_ExStyle & WS_EX_NOPARENTNOTIFY);
        }
        KwUserSend(parent, WM_PARENTNOTIFY, MAKEWPARAM(aEvent, id), reinterpret_cast<LPARAM>(aWindow));
        if (!goOn) {
            return;
        }
        child = parent;
    }
}

// The window's limits: the defaults of the screen, then what its WM_GETMINMAXINFO makes of them.
MINMAXINFO AskMinMax(HWND aWindow)
{
    MINMAXINFO info{};
    info.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    info.ptMaxPosition = POINT{-4, -4};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    KwUserSend(aWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

struct CKwCreateText
{
    std::u16string m_Name;
    std::u16string m_Class;
    std::string m_NameA;
    std::string m_ClassA;
};

HWND CreateCommon(const KwPlatformCreateArgs& aArgs, bool aWide, LPCWSTR aWideName, LPCWSTR aWideClass)
{
    HWND parent = aArgs.m_Parent;
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly || IsDesktop(parent)) {
        parent = nullptr;
    }
    bool child = (aArgs.m_Style & WS_CHILD) != 0 && !messageOnly;
    if (child && parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (parent != nullptr && !KwUserFind(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND owner = child ? nullptr : (parent != nullptr ? KwUserRoot(parent) : nullptr);
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowAdd(aArgs.m_ClassName, aArgs.m_Instance);
    if (!wnd) {
        return nullptr;
    }
    HWND hwnd = KwUserHandle(*wnd);
    int x = aArgs.m_X;
    int y = aArgs.m_Y;
    int cx = aArgs.m_Width;
    int cy = aArgs.m_Height;
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : kKwDefaultX;
        y = child ? 0 : kKwDefaultY;
    }
    if (cx == CW_USEDEFAULT) {
        cx = child ? 0 : kKwDefaultWidth;
        cy = child ? 0 : kKwDefaultHeight;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    CKwCreateText text;
    bool wideWindow = aWide;
    if (aWide) {
        text.m_Name = aWideName != nullptr ? std::u16string(aWideName) : std::u16string();
    } else {
        text.m_Name = aArgs.m_WindowName != nullptr ? KwUserFromAnsi(aArgs.m_WindowName) : std::u16string();
    }
    {
        std::lock_guard<std::mutex> lock(Lock());
        wnd->m_Style = aArgs.m_Style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        wnd->m_ExStyle = aArgs.m_ExStyle;
        wnd->m_Parent = child ? parent : nullptr;
        wnd->m_Owner = owner;
        wnd->m_MessageOnly = messageOnly;
        wnd->m_Unicode = wnd->m_Unicode || aWide;
        wideWindow = wnd->m_Unicode;
        // The class's procedure serves this window in the form it was made with, whatever subclasses do later.
        wnd->m_Props[kKwCreatedFormProp] = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wideWindow ? 1 : 2));
        wnd->m_Text = text.m_Name;
        if (child) {
            wnd->m_CtrlId = reinterpret_cast<LONG_PTR>(aArgs.m_Menu);
        } else {
            wnd->m_Menu = aArgs.m_Menu;
        }
        RECT rect{x, y, x + cx, y + cy};
        StoreRect(wnd->m_Rect, rect);
        StoreRect(wnd->m_Client, DefaultClient(*wnd, rect));
        StoreRect(wnd->m_Normal, rect);
        PlaceLocked(*wnd, child ? HWND_BOTTOM : HWND_TOP);
    }
    CREATESTRUCTA createA{aArgs.m_Param,
                          aArgs.m_Instance,
                          aArgs.m_Menu,
                          aArgs.m_Parent,
                          cy,
                          cx,
                          y,
                          x,
                          static_cast<LONG>(aArgs.m_Style),
                          aArgs.m_WindowName,
                          aArgs.m_ClassName,
                          aArgs.m_ExStyle};
    // A window of a W class made by CreateWindowExA gets the names of its CREATESTRUCT in its own form.
    LPCWSTR wideName = aWideName;
    LPCWSTR wideClass = aWideClass;
    if (!aWide && wideWindow) {
        wideName = aArgs.m_WindowName != nullptr ? text.m_Name.c_str() : nullptr;
        if ((reinterpret_cast<uintptr_t>(aArgs.m_ClassName) >> 16) != 0) {
            text.m_Class = KwUserFromAnsi(aArgs.m_ClassName);
            wideClass = text.m_Class.c_str();
        } else {
            wideClass = reinterpret_cast<LPCWSTR>(aArgs.m_ClassName);
        }
    }
    CREATESTRUCTW createW{
        aArgs.m_Param, aArgs.m_Instance, aArgs.m_Menu,   aArgs.m_Parent, cy, cx, y, x, static_cast<LONG>(aArgs.m_Style),
        wideName,      wideClass,        aArgs.m_ExStyle};
    LPARAM create = wideWindow ? reinterpret_cast<LPARAM>(&createW) : reinterpret_cast<LPARAM>(&createA);
    auto fail = [&]() -> HWND {
        {
            std::lock_guard<std::mutex> lock(Lock());
            UnlinkLocked(*wnd);
        }
        KwPlatformWindowRemove(hwnd);
        return nullptr;
    };
    CBT_CREATEWNDA cbt{&createA, child ? HWND_BOTTOM : HWND_TOP};
    if (KwUserCallCbt(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)) != 0) {
        return fail();
    }
    if (!child && !messageOnly) {
        MINMAXINFO info = AskMinMax(hwnd);
        if (aArgs.m_Style & WS_THICKFRAME) {
            std::lock_guard<std::mutex> lock(Lock());
            RECT rect = MakeRect(wnd->m_Rect);
            rect.right = rect.left + std::clamp<LONG>(rect.right - rect.left, info.ptMinTrackSize.x,
                                                      std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            rect.bottom = rect.top + std::clamp<LONG>(rect.bottom - rect.top, info.ptMinTrackSize.y,
                                                      std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
            StoreRect(wnd->m_Rect, rect);
            StoreRect(wnd->m_Normal, rect);
        }
    }
    if (!KwUserSend(hwnd, WM_NCCREATE, 0, create)) {
        return fail();
    }
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    RecalcClient(hwnd);
    if (KwUserSend(hwnd, WM_CREATE, 0, create) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(Lock());
        wnd->m_Created = true;
    }
    SendSizeAndMove(hwnd);
    NotifyParents(hwnd, WM_CREATE);
    if ((aArgs.m_Style & WS_VISIBLE) && !messageOnly && IsWindow(hwnd)) {
        int command = (aArgs.m_Style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                      : (aArgs.m_Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                      : SW_SHOW;
        ShowWindow(hwnd, command);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND LayerCreate(const KwPlatformCreateArgs& aArgs)
{
    return CreateCommon(aArgs, false, nullptr, nullptr);
}

// WM_DESTROY to the window, then to its children (parents first).
void SendDestroy(HWND aWindow)
{
    KwUserSend(aWindow, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
        if (!wnd) {
            return;
        }
        children = wnd->m_Children;
    }
    for (HWND c : children) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(c);
        if (wnd) {
            {
                std::lock_guard<std::mutex> lock(Lock());
                wnd->m_Destroying = true;
            }
            SendDestroy(c);
        }
    }
}

// WM_NCDESTROY to the children, then to the window, and each record goes after its own WM_NCDESTROY.
void FreeWindow(HWND aWindow)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
        if (!wnd) {
            return;
        }
        children = wnd->m_Children;
    }
    for (HWND c : children) {
        FreeWindow(c);
    }
    KwUserSend(aWindow, WM_NCDESTROY, 0, 0);
    uintptr_t region = 0;
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
        if (!wnd) {
            return;
        }
        UnlinkLocked(*wnd);
        region = wnd->m_Region;
        wnd->m_Region = 0;
    }
    void (*deleter)(HRGN) = g_RegionDeleter.load();
    if (region != 0 && deleter != nullptr) {
        deleter(reinterpret_cast<HRGN>(region));
    }
    KwUserPaintForget(aWindow);
    KwPlatformWindowRemove(aWindow);
}

BOOL LayerDestroy(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (wnd->m_ThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (wnd->m_Destroying) {
            return TRUE; // DestroyWindow again from inside WM_DESTROY
        }
    }
    if (KwUserCallCbt(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(aWindow), 0) != 0) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(Lock());
        wnd->m_Destroying = true;
    }
    NotifyParents(aWindow, WM_DESTROY);
    if (IsWindowVisible(aWindow)) {
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Owned windows go first.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(Lock());
        for (HWND top : TopLevels()) {
            std::shared_ptr<CKwWindow> other = KwPlatformWindowFindLocked(top);
            if (other && other->m_Owner == aWindow) {
                owned.push_back(top);
            }
        }
    }
    for (HWND o : owned) {
        std::shared_ptr<CKwWindow> other = KwUserFind(o);
        if (other && other->m_ThreadId == GetCurrentThreadId()) {
            DestroyWindow(o);
        }
    }
    KwUserInputWindowGoing(aWindow);
    SendDestroy(aWindow);
    FreeWindow(aWindow);
    return TRUE;
}

// Text of WM_SETTEXT / WM_GETTEXT in the window's own form.
LRESULT DefSetText(CKwWindow& aWindow, LPARAM aLParam)
{
    std::u16string text;
    if (aLParam != 0) {
        text = KwUserTextWide(aWindow) ? std::u16string(reinterpret_cast<LPCWSTR>(aLParam))
                                       : KwUserFromAnsi(reinterpret_cast<LPCSTR>(aLParam));
    }
    std::lock_guard<std::mutex> lock(Lock());
    aWindow.m_Text = text;
    return TRUE;
}

LRESULT DefGetText(CKwWindow& aWindow, WPARAM aMax, LPARAM aLParam)
{
    std::u16string text;
    {
        std::lock_guard<std::mutex> lock(Lock());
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
    size_t n = std::min<size_t>(ansi.size(), aMax - 1);
    auto* out = reinterpret_cast<char*>(aLParam);
    std::memcpy(out, ansi.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT DefHitTest(CKwWindow& aWindow, LPARAM aLParam)
{
    POINT pt{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    RECT win;
    RECT client;
    DWORD style;
    DWORD exStyle;
    bool menu;
    {
        std::lock_guard<std::mutex> lock(Lock());
        win = KwUserWindowRectLocked(aWindow);
        client = KwUserClientRectLocked(aWindow);
        style = aWindow.m_Style;
        exStyle = aWindow.m_ExStyle;
        menu = HasMenuBar(aWindow);
    }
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
    RECT in = Insets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
    RECT frameIn{win.left + in.left, win.top + in.left, win.right - in.right, win.bottom - in.left};
    if (!inside(frameIn)) {
        if (!(style & WS_THICKFRAME)) {
            return HTBORDER;
        }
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
    if ((style & WS_CAPTION) == WS_CAPTION) {
        y += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        if (pt.y < y) {
            return HTCAPTION;
        }
    }
    if (menu) {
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

HWND ParentOf(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return (wnd->m_Style & WS_CHILD) ? wnd->m_Parent : nullptr;
}

LRESULT LayerDefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return 0;
    }
    if (KwPlatformScrollBarHandler bars = g_ScrollBars.load(); bars != nullptr) {
        LRESULT result = 0;
        switch (aMessage) {
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCLBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (bars(aWindow, aMessage, aWParam, aLParam, &result)) {
                return result;
            }
            break;
        case WM_NCPAINT:
            result = KwUserDefaultPaint(aWindow, aMessage, aWParam);
            bars(aWindow, aMessage, aWParam, aLParam, &result);
            return result;
        default:
            break;
        }
    }
    switch (aMessage) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        // wParam TRUE: the first rectangle of NCCALCSIZE_PARAMS; the same place either way.
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect != nullptr) {
            *rect = DefaultClient(*wnd, *rect);
        }
        return 0;
    }
    case WM_NCHITTEST:
        return DefHitTest(*wnd, aLParam);
    case WM_SETTEXT:
        return DefSetText(*wnd, aLParam);
    case WM_GETTEXT:
        return DefGetText(*wnd, aWParam, aLParam);
    case WM_GETTEXTLENGTH: {
        bool wide = KwUserTextWide(*wnd);
        std::lock_guard<std::mutex> lock(Lock());
        return static_cast<LRESULT>(wide ? wnd->m_Text.size() : KwUserToAnsi(wnd->m_Text).size());
    }
    case WM_CLOSE:
        DestroyWindow(aWindow);
        return 0;
    case WM_SETICON:
    case WM_GETICON: {
        // The big and the small icon are kept with the window; WM_SETICON gives the one it replaced.
        std::string key = aWParam == 0 ? "kw:icon-small" : "kw:icon-big";
        std::lock_guard<std::mutex> lock(Lock());
        auto it = wnd->m_Props.find(key);
        HANDLE old = it != wnd->m_Props.end() ? it->second : nullptr;
        if (aMessage == WM_SETICON) {
            if (aLParam != 0) {
                wnd->m_Props[key] = reinterpret_cast<HANDLE>(aLParam);
            } else if (it != wnd->m_Props.end()) {
                wnd->m_Props.erase(it);
            }
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        return KwUserDefaultPaint(aWindow, aMessage, aWParam);
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(aLParam);
        DWORD style;
        bool topLevel;
        {
            std::lock_guard<std::mutex> lock(Lock());
            style = wnd->m_Style;
            topLevel = wnd->m_Parent == nullptr;
        }
        if (pos != nullptr && topLevel && (style & WS_THICKFRAME) && !(pos->flags & SWP_NOSIZE)) {
            MINMAXINFO info = AskMinMax(aWindow);
            pos->cx =
                std::clamp(pos->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            pos->cy =
                std::clamp(pos->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(aLParam);
        if (pos == nullptr) {
            return 0;
        }
        RECT client;
        WPARAM kind;
        {
            std::lock_guard<std::mutex> lock(Lock());
            client = MakeRect(wnd->m_Client);
            kind = wnd->m_Maximized ? SIZE_MAXIMIZED : (wnd->m_Minimized ? SIZE_MINIMIZED : SIZE_RESTORED);
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            KwUserSend(aWindow, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        if (!(pos->flags & SWP_NOMOVE)) {
            KwUserSend(aWindow, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(aWParam) != WA_INACTIVE && !IsIconic(aWindow) && !KwUserFocusPending()) {
            HWND focus = GetFocus();
            if (focus == nullptr || !KwUserIsSelfOrAncestor(aWindow, focus)) {
                KwUserSetFocus(aWindow);
            }
        }
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_MOUSEACTIVATE: {
        HWND parent = ParentOf(aWindow);
        if (parent != nullptr) {
            LRESULT answer = KwUserSend(parent, WM_MOUSEACTIVATE, aWParam, aLParam);
            if (answer != 0) {
                return answer;
            }
        }
        return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
        HWND parent = ParentOf(aWindow);
        if (parent != nullptr && KwUserSend(parent, WM_SETCURSOR, aWParam, aLParam)) {
            return TRUE;
        }
        if (static_cast<SHORT>(LOWORD(aLParam)) == HTCLIENT) {
            HCURSOR cursor;
            {
                std::lock_guard<std::mutex> lock(Lock());
                cursor = wnd->m_Class->m_Class.hCursor;
            }
            if (cursor != nullptr) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        // Children hand these to their parents.
        HWND parent = ParentOf(aWindow);
        return parent != nullptr ? KwUserSend(parent, aMessage, aWParam, aLParam) : 0;
    }
    case WM_SYSCOMMAND:
        switch (aWParam & 0xFFF0u) {
        case SC_CLOSE:
            KwUserSend(aWindow, WM_CLOSE, 0, 0);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(aWindow, SW_MAXIMIZE);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(aWindow, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(aWindow, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        if (aWParam == 0x73 /* VK_F4 */ && (HIWORD(aLParam) & 0x2000u)) {
            KwUserSend(aWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    default:
        return 0;
    }
}

BOOL LayerShowWindow(HWND aWindow, int aCommand);
HWND LayerSetFocus(HWND aWindow)
{
    return KwUserSetFocus(aWindow);
}

BOOL LayerEndDialog(HWND aDialog, INT_PTR aResult)
{
    return KwUserEndDialog(aDialog, aResult) ? TRUE : FALSE;
}

UINT LayerGetDlgItemTextA(HWND aDialog, int aItem, LPSTR aText, int aMax)
{
    HWND item = KwUserGetDlgItem(aDialog, aItem);
    if (item == nullptr) {
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, aText, aMax));
}

BOOL LayerSetDlgItemTextA(HWND aDialog, int aItem, LPCSTR aText)
{
    HWND item = KwUserGetDlgItem(aDialog, aItem);
    return item != nullptr ? SetWindowTextA(item, aText) : FALSE;
}

const KwPlatformWindowLayer kLayer{&LayerCreate,
                                   &LayerDestroy,
                                   &LayerDefProc,
                                   &KwUserTranslateMessage,
                                   &LayerShowWindow,
                                   &LayerSetFocus,
                                   &KwUserDialogBox,
                                   &LayerEndDialog,
                                   &KwUserGetDlgItem,
                                   &LayerGetDlgItemTextA,
                                   &LayerSetDlgItemTextA,
                                   [](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
                                       return KwUserSendAs(false, aWindow, aMessage, aWParam, aLParam);
                                   },
                                   [](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
                                       return KwUserPostAs(false, aWindow, aMessage, aWParam, aLParam);
                                   },
                                   [](WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
                                       return KwUserCallProcAs(false, aProc, aWindow, aMessage, aWParam, aLParam);
                                   },
                                   [](HWND aWindow, WNDPROC aProc) { KwUserSetProcForm(aWindow, aProc, false); }};

// Takes over the core's window calls as soon as the library is loaded.
__attribute__((constructor)) void RegisterLayer()
{
    KwPlatformSetWindowLayer(&kLayer);
    // Window regions are drawing objects; system colour brushes follow the layer's colours.
    KwPlatformSetRegionDeleter([](HRGN aRegion) { DeleteObject(aRegion); });
    KwPlatformSetSysColorSource(&GetSysColor);
}

// Applies a position change; fills aPos->flags with SWP_NOMOVE / SWP_NOSIZE where nothing changed. Gives false
// when the window is gone.
bool ApplyPos(HWND aWindow, WINDOWPOS* aPos)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    bool frame = (aPos->flags & SWP_FRAMECHANGED) != 0;
    {
        std::lock_guard<std::mutex> lock(Lock());
        RECT old = MakeRect(wnd->m_Rect);
        RECT rect = old;
        if (!(aPos->flags & SWP_NOMOVE)) {
            rect.left = aPos->x;
            rect.top = aPos->y;
        }
        LONG cx = (aPos->flags & SWP_NOSIZE) ? old.right - old.left : std::max(aPos->cx, 0);
        LONG cy = (aPos->flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(aPos->cy, 0);
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
        if (rect.left == old.left && rect.top == old.top) {
            aPos->flags |= SWP_NOMOVE;
        }
        if (cx == old.right - old.left && cy == old.bottom - old.top && !frame) {
            aPos->flags |= SWP_NOSIZE;
        }
        // The client area keeps its insets; a frame change asks for them again below.
        RECT client = MakeRect(wnd->m_Client);
        RECT in{client.left - old.left, client.top - old.top, old.right - client.right, old.bottom - client.bottom};
        StoreRect(wnd->m_Rect, rect);
        RECT fresh{rect.left + in.left, rect.top + in.top, rect.right - in.right, rect.bottom - in.bottom};
        fresh.right = std::max(fresh.right, fresh.left);
        fresh.bottom = std::max(fresh.bottom, fresh.top);
        StoreRect(wnd->m_Client, fresh);
        if (!wnd->m_Maximized && !wnd->m_Minimized) {
            StoreRect(wnd->m_Normal, rect);
        }
        if (!(aPos->flags & SWP_NOZORDER)) {
            PlaceLocked(*wnd, aPos->hwndInsertAfter);
        }
        if (aPos->flags & SWP_SHOWWINDOW) {
            wnd->m_Style |= WS_VISIBLE;
        }
        if (aPos->flags & SWP_HIDEWINDOW) {
            wnd->m_Style &= ~WS_VISIBLE;
        }
    }
    if (frame || !(aPos->flags & SWP_NOSIZE)) {
        RecalcClient(aWindow);
    }
    return true;
}

void Invalidate(HWND aWindow)
{
    KwUserInvalidateAll(aWindow);
}

// A window placed anew without SWP_NOREDRAW paints again where it stands, or on a plain move its bits come along
// (a top-level window's surface goes with it anyway); what a child showed and no longer covers, its parent and the
// windows under it there paint again.
void RedrawPlaced(HWND aWindow, HWND aParent, UINT aFlags, HRGN aWasShown, const RECT& aBefore)
{
    RECT now{};
    GetWindowRect(aWindow, &now);
    bool shown = IsWindowVisible(aWindow) != FALSE;
    if (aParent != nullptr && aWasShown != nullptr) {
        HRGN left = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(left, aWasShown, nullptr, RGN_COPY);
        if (shown) {
            HRGN covered = CreateRectRgnIndirect(&now);
            CombineRgn(left, left, covered, RGN_DIFF);
            DeleteObject(covered);
        }
        KwUserInvalidateUncovered(aParent, left, aWindow);
        DeleteObject(left);
    }
    bool moved = !(aFlags & SWP_NOMOVE);
    if (!(aFlags & SWP_NOSIZE) || (aFlags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) ||
        (moved && (aFlags & SWP_NOCOPYBITS))) {
        Invalidate(aWindow);
    } else if (moved && aParent != nullptr && aWasShown != nullptr) {
        KwUserMoveBits(aWindow, aWasShown, now.left - aBefore.left, now.top - aBefore.top);
    }
}

BOOL LayerShowWindow(HWND aWindow, int aCommand)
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
        std::lock_guard<std::mutex> lock(Lock());
        wasVisible = (wnd->m_Style & WS_VISIBLE) != 0;
        topLevel = wnd->m_Parent == nullptr;
        messageOnly = wnd->m_MessageOnly;
    }
    if (messageOnly) {
        return wasVisible ? TRUE : FALSE;
    }
    if (aCommand == SW_HIDE) {
        if (!wasVisible) {
            return FALSE;
        }
        KwUserSend(aWindow, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND focus = GetFocus();
        if (focus != nullptr && KwUserIsSelfOrAncestor(aWindow, focus)) {
            KwUserSetFocus(topLevel ? nullptr : ParentOf(aWindow));
        }
        if (topLevel && GetActiveWindow() == aWindow) {
            KwUserSetActive(KwUserNextActivatable(aWindow), false);
        }
        return TRUE;
    }
    bool maximize = aCommand == SW_SHOWMAXIMIZED;
    bool minimize = aCommand == SW_MINIMIZE || aCommand == SW_SHOWMINIMIZED || aCommand == SW_SHOWMINNOACTIVE;
    bool restore = aCommand == SW_RESTORE || aCommand == SW_SHOWNORMAL;
    bool activate = topLevel && aCommand != SW_SHOWNA && aCommand != SW_SHOWNOACTIVATE &&
                    aCommand != SW_SHOWMINNOACTIVE && aCommand != SW_MINIMIZE;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (wnd->m_ExStyle & WS_EX_NOACTIVATE) {
            activate = false;
        }
    }
    if (!wasVisible) {
        KwUserSend(aWindow, WM_SHOWWINDOW, TRUE, 0);
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
    RECT target{};
    bool stateChange = false;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (maximize && !wnd->m_Maximized) {
            // The frame lies outside the monitor, as a maximised window's does.
            RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            RECT in = Insets(wnd->m_Style & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), wnd->m_ExStyle & ~WS_EX_CLIENTEDGE,
                             false);
            target = RECT{work.left - in.left, work.top - in.top, work.right + in.right, work.bottom + in.bottom};
            wnd->m_Maximized = true;
            wnd->m_Minimized = false;
            wnd->m_Style = (wnd->m_Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            stateChange = true;
        } else if (minimize && !wnd->m_Minimized) {
            target = RECT{-32000, -32000, -32000 + 160, -32000 + GetSystemMetrics(SM_CYCAPTION) + 5};
            wnd->m_Minimized = true;
            wnd->m_Maximized = false;
            wnd->m_Style = (wnd->m_Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            stateChange = true;
        } else if (restore && (wnd->m_Maximized || wnd->m_Minimized)) {
            target = MakeRect(wnd->m_Normal);
            wnd->m_Maximized = false;
            wnd->m_Minimized = false;
            wnd->m_Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            stateChange = true;
        }
    }
    if (stateChange) {
        flags &= ~SWP_NOZORDER;
        SetWindowPos(aWindow, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                     flags | SWP_FRAMECHANGED);
    } else if (!wasVisible) {
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
    if (activate && IsWindowVisible(aWindow)) {
        KwUserSetActive(aWindow, false);
    }
    return wasVisible ? TRUE : FALSE;
}

std::string PropKey(LPCSTR aName)
{
    if ((reinterpret_cast<uintptr_t>(aName) >> 16) == 0) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(aName));
    }
    std::string key(aName);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

std::string PropKeyW(LPCWSTR aName)
{
    if ((reinterpret_cast<uintptr_t>(aName) >> 16) == 0) {
        return PropKey(reinterpret_cast<LPCSTR>(aName));
    }
    std::string ansi = KwUserToAnsi(aName, KwUserWideLength(aName));
    return PropKey(ansi.c_str());
}

BOOL SetProp(HWND aWindow, const std::string& aKey, HANDLE aData)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    wnd->m_Props[aKey] = aData;
    return TRUE;
}

HANDLE GetProp(HWND aWindow, const std::string& aKey, bool aRemove)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    auto it = wnd->m_Props.find(aKey);
    if (it == wnd->m_Props.end()) {
        return nullptr;
    }
    HANDLE data = it->second;
    if (aRemove) {
        wnd->m_Props.erase(it);
    }
    return data;
}

bool SameThread(const CKwWindow& aWindow)
{
    return aWindow.m_ThreadId == GetCurrentThreadId();
}

int GetTextCommon(HWND aWindow, void* aText, int aMax, bool aWide)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (aText != nullptr && aMax > 0) {
        if (aWide) {
            static_cast<WCHAR*>(aText)[0] = 0;
        } else {
            static_cast<char*>(aText)[0] = 0;
        }
    }
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aText == nullptr || aMax <= 0) {
        return 0;
    }
    std::u16string text;
    if (SameThread(*wnd)) {
        // The window's own WM_GETTEXT, in its own form.
        if (wnd->m_Unicode) {
            std::vector<WCHAR> buffer(static_cast<size_t>(aMax) + 1, 0);
            LRESULT n =
                KwUserSend(aWindow, WM_GETTEXT, static_cast<WPARAM>(aMax), reinterpret_cast<LPARAM>(buffer.data()));
            text.assign(buffer.data(), static_cast<size_t>(std::clamp<LRESULT>(n, 0, aMax)));
        } else {
            std::vector<char> buffer(static_cast<size_t>(aMax) * 2 + 1, 0);
            LRESULT n =
                KwUserSend(aWindow, WM_GETTEXT, static_cast<WPARAM>(aMax) * 2, reinterpret_cast<LPARAM>(buffer.data()));
            text = KwUserFromAnsi(buffer.data(), static_cast<size_t>(std::clamp<LRESULT>(n, 0, aMax * 2)));
        }
    } else {
        std::lock_guard<std::mutex> lock(Lock());
        text = wnd->m_Text;
    }
    if (aWide) {
        size_t n = std::min<size_t>(text.size(), static_cast<size_t>(aMax) - 1);
        std::memcpy(aText, text.data(), n * sizeof(WCHAR));
        static_cast<WCHAR*>(aText)[n] = 0;
        return static_cast<int>(n);
    }
    std::string ansi = KwUserToAnsi(text);
    size_t n = std::min<size_t>(ansi.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aText, ansi.data(), n);
    static_cast<char*>(aText)[n] = 0;
    return static_cast<int>(n);
}

BOOL SetTextCommon(HWND aWindow, const std::u16string& aText)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (wnd->m_Unicode) {
        return KwUserSend(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(aText.c_str())) ? TRUE : FALSE;
    }
    std::string ansi = KwUserToAnsi(aText);
    return KwUserSend(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str())) ? TRUE : FALSE;
}

void EnumDescendants(HWND aParent, const std::function<bool(HWND)>& aVisit, bool* aGoOn)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aParent);
        if (!wnd) {
            return;
        }
        children = wnd->m_Children;
    }
    for (HWND c : children) {
        if (!*aGoOn) {
            return;
        }
        if (!KwUserFind(c)) {
            continue;
        }
        if (!aVisit(c)) {
            *aGoOn = false;
            return;
        }
        EnumDescendants(c, aVisit, aGoOn);
    }
}

std::vector<HWND> TopLevelSnapshot()
{
    std::lock_guard<std::mutex> lock(Lock());
    PruneLocked(TopLevels());
    return TopLevels();
}

bool ContainsLocked(const RECT& aRect, POINT aPoint)
{
    return aPoint.x >= aRect.left && aPoint.x < aRect.right && aPoint.y >= aRect.top && aPoint.y < aRect.bottom;
}

// The deepest visible window under the screen point among aList (Z-order), asking WM_NCHITTEST.
HWND HitAmong(const std::vector<HWND>& aList, POINT aPoint)
{
    for (HWND h : aList) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (!wnd) {
            continue;
        }
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> lock(Lock());
            if (!(wnd->m_Style & WS_VISIBLE) || !ContainsLocked(KwUserWindowRectLocked(*wnd), aPoint)) {
                continue;
            }
            children = wnd->m_Children;
            if (!(wnd->m_Style & WS_DISABLED) && ContainsLocked(KwUserClientRectLocked(*wnd), aPoint)) {
                // children first
            } else {
                children.clear();
            }
        }
        HWND deeper = HitAmong(children, aPoint);
        if (deeper != nullptr) {
            return deeper;
        }
        LRESULT hit = KwUserSend(h, WM_NCHITTEST, 0, MAKELPARAM(aPoint.x, aPoint.y));
        if (hit == HTTRANSPARENT) {
            continue;
        }
        return h;
    }
    return nullptr;
}

} // namespace

// --- internal ----------------------------------------------------------------------------------------------------

std::shared_ptr<CKwWindow> KwUserFind(HWND aWindow)
{
    if (aWindow == nullptr || IsDesktop(aWindow)) {
        return nullptr;
    }
    return KwPlatformWindowFind(aWindow);
}

LRESULT KwUserSend(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwPlatformSendRaw(aWindow, aMessage, aWParam, aLParam);
}

RECT KwUserWindowRectLocked(const CKwWindow& aWindow)
{
    POINT origin = ParentOriginLocked(aWindow);
    RECT rect = MakeRect(aWindow.m_Rect);
    return RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

RECT KwUserClientRectLocked(const CKwWindow& aWindow)
{
    POINT origin = ParentOriginLocked(aWindow);
    RECT rect = MakeRect(aWindow.m_Client);
    return RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

bool KwUserReallyVisibleLocked(const CKwWindow& aWindow)
{
    if (!(aWindow.m_Style & WS_VISIBLE) || aWindow.m_MessageOnly) {
        return false;
    }
    if (aWindow.m_Parent == nullptr) {
        return true;
    }
    std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
    return parent && KwUserReallyVisibleLocked(*parent);
}

HWND KwUserRoot(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(Lock());
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    while (wnd && wnd->m_Parent != nullptr) {
        std::shared_ptr<CKwWindow> up = KwPlatformWindowFindLocked(wnd->m_Parent);
        if (!up) {
            break;
        }
        wnd = up;
    }
    return wnd ? KwUserHandle(*wnd) : nullptr;
}

bool KwUserIsSelfOrAncestor(HWND aAncestor, HWND aWindow)
{
    std::lock_guard<std::mutex> lock(Lock());
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    while (wnd) {
        if (KwUserHandle(*wnd) == aAncestor) {
            return true;
        }
        wnd = wnd->m_Parent != nullptr ? KwPlatformWindowFindLocked(wnd->m_Parent) : nullptr;
    }
    return false;
}

HWND KwUserNextActivatable(HWND aLeaving)
{
    HWND owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::shared_ptr<CKwWindow> leaving = KwPlatformWindowFindLocked(aLeaving);
        if (leaving) {
            owner = leaving->m_Owner;
        }
    }
    // The owner first, as Win32 does; else the next visible enabled top-level window in Z-order.
    if (owner != nullptr && IsWindowVisible(owner) && IsWindowEnabled(owner)) {
        return owner;
    }
    for (HWND h : TopLevelSnapshot()) {
        if (h == aLeaving || !IsWindowVisible(h) || !IsWindowEnabled(h)) {
            continue;
        }
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (wnd && wnd->m_Destroying) {
            continue;
        }
        return h;
    }
    return nullptr;
}

// --- classes -----------------------------------------------------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* aClass)
{
    if (aClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSA plain{aClass->style,        aClass->lpfnWndProc,  aClass->cbClsExtra, aClass->cbWndExtra,
                    aClass->hInstance,    aClass->hIcon,        aClass->hCursor,    aClass->hbrBackground,
                    aClass->lpszMenuName, aClass->lpszClassName};
    return RegisterClassA(&plain);
}

ATOM RegisterClassExW(const WNDCLASSEXW* aClass)
{
    if (aClass == nullptr || aClass->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSW plain{aClass->style,     aClass->lpfnWndProc,  aClass->cbClsExtra, aClass->cbWndExtra,
                    aClass->hInstance, aClass->hIcon,        aClass->hCursor,    aClass->hbrBackground,
                    nullptr,           aClass->lpszClassName};
    return RegisterClassW(&plain);
}

ATOM RegisterClassW(const WNDCLASSW* aClass)
{
    if (aClass == nullptr || aClass->lpszClassName == nullptr ||
        (reinterpret_cast<uintptr_t>(aClass->lpszClassName) >> 16) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = KwUserToAnsi(aClass->lpszClassName, KwUserWideLength(aClass->lpszClassName));
    WNDCLASSA plain{aClass->style,     aClass->lpfnWndProc, aClass->cbClsExtra, aClass->cbWndExtra,
                    aClass->hInstance, aClass->hIcon,       aClass->hCursor,    aClass->hbrBackground,
                    nullptr,           name.c_str()};
    ATOM atom = RegisterClassA(&plain);
    if (atom != 0) {
        std::shared_ptr<CKwWndClass> cls = KwPlatformClassFind(MAKEINTATOM(atom));
        if (cls) {
            std::lock_guard<std::mutex> lock(Lock());
            cls->m_Unicode = true;
        }
    }
    return atom;
}

namespace {

// A W class name as the core's A name (atoms pass as they are).
std::string ClassNameA(LPCWSTR aName, LPCSTR* aOut)
{
    if ((reinterpret_cast<uintptr_t>(aName) >> 16) == 0) {
        *aOut = reinterpret_cast<LPCSTR>(aName);
        return std::string();
    }
    std::string name = KwUserToAnsi(aName, KwUserWideLength(aName));
    *aOut = nullptr;
    return name;
}

} // namespace

BOOL UnregisterClassW(LPCWSTR aClassName, HINSTANCE aInstance)
{
    LPCSTR atom = nullptr;
    std::string name = ClassNameA(aClassName, &atom);
    return UnregisterClassA(atom != nullptr ? atom : name.c_str(), aInstance);
}

BOOL GetClassInfoExA(HINSTANCE aInstance, LPCSTR aClassName, WNDCLASSEXA* aClass)
{
    WNDCLASSA plain{};
    BOOL atom = GetClassInfoA(aInstance, aClassName, &plain);
    if (!atom || aClass == nullptr) {
        return FALSE;
    }
    *aClass = WNDCLASSEXA{sizeof(WNDCLASSEXA), plain.style,        plain.lpfnWndProc, plain.cbClsExtra,
                          plain.cbWndExtra,    plain.hInstance,    plain.hIcon,       plain.hCursor,
                          plain.hbrBackground, plain.lpszMenuName, aClassName,        nullptr};
    return atom;
}

BOOL GetClassInfoExW(HINSTANCE aInstance, LPCWSTR aClassName, WNDCLASSEXW* aClass)
{
    LPCSTR atom = nullptr;
    std::string name = ClassNameA(aClassName, &atom);
    WNDCLASSA plain{};
    BOOL found = GetClassInfoA(aInstance, atom != nullptr ? atom : name.c_str(), &plain);
    if (!found || aClass == nullptr) {
        return FALSE;
    }
    *aClass = WNDCLASSEXW{sizeof(WNDCLASSEXW), plain.style,     plain.lpfnWndProc, plain.cbClsExtra,
                          plain.cbWndExtra,    plain.hInstance, plain.hIcon,       plain.hCursor,
                          plain.hbrBackground, nullptr,         aClassName,        nullptr};
    return found;
}

DWORD GetClassLongA(HWND aWindow, int aIndex)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aIndex != GCL_STYLE) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return wnd->m_Class->m_Class.style;
}

DWORD GetClassLongW(HWND aWindow, int aIndex)
{
    return GetClassLongA(aWindow, aIndex);
}

DWORD SetClassLongA(HWND aWindow, int aIndex, LONG aValue)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aIndex != GCL_STYLE) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Lock());
    DWORD old = wnd->m_Class->m_Class.style;
    wnd->m_Class->m_Class.style = static_cast<UINT>(aValue);
    return old;
}

DWORD SetClassLongW(HWND aWindow, int aIndex, LONG aValue)
{
    return SetClassLongA(aWindow, aIndex, aValue);
}

int GetClassNameA(HWND aWindow, LPSTR aName, int aMax)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd || aName == nullptr || aMax <= 0) {
        SetLastError(wnd ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::string& name = wnd->m_Class->m_OriginalName;
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aName, name.data(), n);
    aName[n] = 0;
    return static_cast<int>(n);
}

int GetClassNameW(HWND aWindow, LPWSTR aName, int aMax)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd || aName == nullptr || aMax <= 0) {
        SetLastError(wnd ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::u16string name = KwUserFromAnsi(wnd->m_Class->m_OriginalName.c_str());
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aName, name.data(), n * sizeof(WCHAR));
    aName[n] = 0;
    return static_cast<int>(n);
}

// --- creation ----------------------------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD aExStyle, LPCWSTR aClassName, LPCWSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth,
                     int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    LPCSTR atom = nullptr;
    std::string name = ClassNameA(aClassName, &atom);
    std::string title = aWindowName != nullptr ? KwUserToAnsi(aWindowName, KwUserWideLength(aWindowName)) : "";
    KwPlatformCreateArgs args{aExStyle,
                              atom != nullptr ? atom : name.c_str(),
                              aWindowName != nullptr ? title.c_str() : nullptr,
                              aStyle,
                              aX,
                              aY,
                              aWidth,
                              aHeight,
                              aParent,
                              aMenu,
                              aInstance,
                              aParam};
    return CreateCommon(args, true, aWindowName, aClassName);
}

// --- tree --------------------------------------------------------------------------------------------------------

HWND GetParent(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    if (wnd->m_Style & WS_CHILD) {
        return wnd->m_Parent;
    }
    return (wnd->m_Style & WS_POPUP) ? wnd->m_Owner : nullptr;
}

HWND SetParent(HWND aWindow, HWND aParent)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (IsDesktop(aParent)) {
        aParent = nullptr;
    }
    if (!wnd || (aParent != nullptr && !KwUserFind(aParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (aParent != nullptr && KwUserIsSelfOrAncestor(aWindow, aParent)) {
        SetLastError(ERROR_INVALID_PARAMETER); // a window cannot become its own descendant
        return nullptr;
    }
    HWND old;
    bool visible;
    {
        std::lock_guard<std::mutex> lock(Lock());
        old = wnd->m_Parent;
        UnlinkLocked(*wnd);
        wnd->m_Parent = aParent;
        if (aParent == nullptr) {
            wnd->m_MessageOnly = false;
        }
        PlaceLocked(*wnd, HWND_TOP);
        visible = KwUserReallyVisibleLocked(*wnd);
    }
    if (visible) {
        KwUserInvalidateAll(aWindow);
    }
    return old != nullptr ? old : GetDesktopWindow();
}

HWND GetWindow(HWND aWindow, UINT aCommand)
{
    if (IsDesktop(aWindow)) {
        if (aCommand != GW_CHILD) {
            return nullptr;
        }
        std::vector<HWND> tops = TopLevelSnapshot();
        return tops.empty() ? nullptr : tops.front();
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    if (aCommand == GW_OWNER) {
        return wnd->m_Owner;
    }
    if (aCommand == GW_CHILD) {
        PruneLocked(wnd->m_Children);
        return wnd->m_Children.empty() ? nullptr : wnd->m_Children.front();
    }
    if (aCommand == GW_ENABLEDPOPUP) {
        for (HWND h : TopLevels()) {
            std::shared_ptr<CKwWindow> other = KwPlatformWindowFindLocked(h);
            if (other && other->m_Owner == aWindow && (other->m_Style & WS_VISIBLE) &&
                !(other->m_Style & WS_DISABLED)) {
                return h;
            }
        }
        return nullptr;
    }
    std::vector<HWND>* list = SiblingsLocked(*wnd);
    if (list == nullptr) {
        return nullptr;
    }
    PruneLocked(*list);
    auto it = std::find(list->begin(), list->end(), aWindow);
    if (it == list->end() || list->empty()) {
        return nullptr;
    }
    switch (aCommand) {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return it + 1 == list->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list->begin() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetAncestor(HWND aWindow, UINT aFlags)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    switch (aFlags) {
    case GA_PARENT: {
        std::lock_guard<std::mutex> lock(Lock());
        return wnd->m_Parent != nullptr ? wnd->m_Parent : GetDesktopWindow();
    }
    case GA_ROOT:
        return KwUserRoot(aWindow);
    case GA_ROOTOWNER: {
        HWND h = KwUserRoot(aWindow);
        for (;;) {
            HWND owner = GetWindow(h, GW_OWNER);
            if (owner == nullptr) {
                return h;
            }
            h = owner;
        }
    }
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND aWindow)
{
    return GetWindow(aWindow == nullptr ? GetDesktopWindow() : aWindow, GW_CHILD);
}

BOOL IsChild(HWND aParent, HWND aWindow)
{
    if (aParent == aWindow || !KwUserFind(aParent)) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    while (wnd && (wnd->m_Style & WS_CHILD) && wnd->m_Parent != nullptr) {
        if (wnd->m_Parent == aParent) {
            return TRUE;
        }
        wnd = KwPlatformWindowFindLocked(wnd->m_Parent);
    }
    return FALSE;
}

BOOL EnumChildWindows(HWND aParent, WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    bool goOn = true;
    if (aParent == nullptr || IsDesktop(aParent)) {
        return EnumWindows(aProc, aParam);
    }
    EnumDescendants(
        aParent, [&](HWND aWindow) { return aProc(aWindow, aParam) != FALSE; }, &goOn);
    return goOn ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    for (HWND h : TopLevelSnapshot()) {
        if (KwUserFind(h) && !aProc(h, aParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL EnumThreadWindows(DWORD aThreadId, WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    for (HWND h : TopLevelSnapshot()) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (wnd && wnd->m_ThreadId == aThreadId && !aProc(h, aParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

HWND FindTopLevel(const std::string* aClass, const std::u16string* aTitle)
{
    std::string lowered;
    if (aClass != nullptr) {
        lowered = *aClass;
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    for (HWND h : TopLevelSnapshot()) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (!wnd) {
            continue;
        }
        std::lock_guard<std::mutex> lock(Lock());
        if (aClass != nullptr && wnd->m_Class->m_Name != lowered) {
            continue;
        }
        if (aTitle != nullptr && wnd->m_Text != *aTitle) {
            continue;
        }
        return h;
    }
    return nullptr;
}

} // namespace

HWND FindWindowA(LPCSTR aClassName, LPCSTR aWindowName)
{
    std::string cls;
    if (aClassName != nullptr && (reinterpret_cast<uintptr_t>(aClassName) >> 16) != 0) {
        cls = aClassName;
    }
    std::u16string title = aWindowName != nullptr ? KwUserFromAnsi(aWindowName) : std::u16string();
    return FindTopLevel(cls.empty() ? nullptr : &cls, aWindowName != nullptr ? &title : nullptr);
}

HWND FindWindowW(LPCWSTR aClassName, LPCWSTR aWindowName)
{
    std::string cls;
    if (aClassName != nullptr && (reinterpret_cast<uintptr_t>(aClassName) >> 16) != 0) {
        cls = KwUserToAnsi(aClassName, KwUserWideLength(aClassName));
    }
    std::u16string title = aWindowName != nullptr ? std::u16string(aWindowName) : std::u16string();
    return FindTopLevel(cls.empty() ? nullptr : &cls, aWindowName != nullptr ? &title : nullptr);
}

int GetDlgCtrlID(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return (wnd->m_Style & WS_CHILD) ? static_cast<int>(wnd->m_CtrlId) : 0;
}

// --- geometry ----------------------------------------------------------------------------------------------------

BOOL GetWindowRect(HWND aWindow, LPRECT aRect)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsDesktop(aWindow)) {
        *aRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *aRect = KwUserWindowRectLocked(*wnd);
    return TRUE;
}

BOOL GetClientRect(HWND aWindow, LPRECT aRect)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsDesktop(aWindow)) {
        return GetWindowRect(aWindow, aRect);
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *aRect = RECT{0, 0, wnd->m_Client[2] - wnd->m_Client[0], wnd->m_Client[3] - wnd->m_Client[1]};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT aRect, DWORD aStyle, BOOL aMenu, DWORD aExStyle)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The scroll bars are part of the client area here, as Win32 has it.
    RECT in = Insets(aStyle & ~(WS_VSCROLL | WS_HSCROLL), aExStyle, aMenu != FALSE);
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
    if (aInsertAfter == aWindow) {
        aFlags |= SWP_NOZORDER;
    }
    bool wasVisible;
    {
        std::lock_guard<std::mutex> lock(Lock());
        wasVisible = (wnd->m_Style & WS_VISIBLE) != 0;
    }
    if ((aFlags & SWP_SHOWWINDOW) && wasVisible) {
        aFlags &= ~SWP_SHOWWINDOW;
    }
    if ((aFlags & SWP_HIDEWINDOW) && !wasVisible) {
        aFlags &= ~SWP_HIDEWINDOW;
    }
    WINDOWPOS pos{aWindow, aInsertAfter, aX, aY, aWidth, aHeight, aFlags};
    if (!(aFlags & SWP_NOSENDCHANGING)) {
        KwUserSend(aWindow, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    }
    pos.hwnd = aWindow;
    // What showed before, for a move's bits and what the window leaves; a change of Z-order or showing alone needs
    // neither.
    bool placing = (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || (pos.flags & SWP_HIDEWINDOW);
    HRGN wasShown = (pos.flags & SWP_NOREDRAW) || !placing ? nullptr : KwUserShownRegion(aWindow);
    RECT before{};
    GetWindowRect(aWindow, &before);
    if (!ApplyPos(aWindow, &pos)) {
        if (wasShown != nullptr) {
            DeleteObject(wasShown);
        }
        return FALSE;
    }
    HWND parent;
    {
        std::lock_guard<std::mutex> lock(Lock());
        RECT rect = MakeRect(wnd->m_Rect);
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
    KwUserSend(aWindow, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    bool topLevel;
    {
        std::lock_guard<std::mutex> lock(Lock());
        topLevel = wnd->m_Parent == nullptr && !wnd->m_MessageOnly && !(wnd->m_ExStyle & WS_EX_NOACTIVATE);
    }
    if (!(aFlags & SWP_NOACTIVATE) && topLevel && IsWindowVisible(aWindow)) {
        KwUserSetActive(aWindow, false);
    }
    return TRUE;
}

BOOL MoveWindow(HWND aWindow, int aX, int aY, int aWidth, int aHeight, BOOL aRepaint)
{
    return SetWindowPos(aWindow, nullptr, aX, aY, aWidth, aHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (aRepaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND aWindow)
{
    return SetWindowPos(aWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// The screen point of a window's client origin; (0,0) for NULL and the desktop. False for a bad window.
bool ClientOrigin(HWND aWindow, POINT* aOrigin)
{
    *aOrigin = POINT{0, 0};
    if (aWindow == nullptr || IsDesktop(aWindow)) {
        return true;
    }
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *aOrigin = ClientOriginLocked(*wnd);
    return true;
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
    LONG dx = from.x - to.x;
    LONG dy = from.y - to.y;
    for (UINT i = 0; aPoints != nullptr && i < aCount; ++i) {
        aPoints[i].x += dx;
        aPoints[i].y += dy;
    }
    SetLastError(0);
    return MAKELONG(dx, dy);
}

BOOL ScreenToClient(HWND aWindow, LPPOINT aPoint)
{
    POINT origin;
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
    return HitAmong(TopLevelSnapshot(), aPoint);
}

HWND ChildWindowFromPoint(HWND aParent, POINT aPoint)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aParent);
    if (!wnd) {
        return nullptr;
    }
    POINT screen = aPoint;
    ClientToScreen(aParent, &screen);
    std::lock_guard<std::mutex> lock(Lock());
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
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return KwUserReallyVisibleLocked(*wnd) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return wnd->m_Maximized ? TRUE : FALSE;
}

BOOL IsIconic(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return wnd->m_Minimized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND aWindow, BOOL aEnable)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lock(Lock());
        wasDisabled = (wnd->m_Style & WS_DISABLED) != 0;
        if (aEnable) {
            wnd->m_Style &= ~WS_DISABLED;
        } else {
            wnd->m_Style |= WS_DISABLED;
        }
    }
    if (wasDisabled == !aEnable) {
        return wasDisabled ? TRUE : FALSE;
    }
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
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return (wnd->m_Style & WS_DISABLED) ? FALSE : TRUE;
}

// --- properties and text -----------------------------------------------------------------------------------------

BOOL SetPropA(HWND aWindow, LPCSTR aName, HANDLE aData)
{
    return aName == nullptr ? FALSE : SetProp(aWindow, PropKey(aName), aData);
}

BOOL SetPropW(HWND aWindow, LPCWSTR aName, HANDLE aData)
{
    return aName == nullptr ? FALSE : SetProp(aWindow, PropKeyW(aName), aData);
}

HANDLE GetPropA(HWND aWindow, LPCSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKey(aName), false);
}

HANDLE GetPropW(HWND aWindow, LPCWSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKeyW(aName), false);
}

HANDLE RemovePropA(HWND aWindow, LPCSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKey(aName), true);
}

HANDLE RemovePropW(HWND aWindow, LPCWSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKeyW(aName), true);
}

BOOL SetWindowTextA(HWND aWindow, LPCSTR aText)
{
    return SetTextCommon(aWindow, aText != nullptr ? KwUserFromAnsi(aText) : std::u16string());
}

BOOL SetWindowTextW(HWND aWindow, LPCWSTR aText)
{
    return SetTextCommon(aWindow, aText != nullptr ? std::u16string(aText) : std::u16string());
}

int GetWindowTextA(HWND aWindow, LPSTR aText, int aMax)
{
    return GetTextCommon(aWindow, aText, aMax, false);
}

int GetWindowTextW(HWND aWindow, LPWSTR aText, int aMax)
{
    return GetTextCommon(aWindow, aText, aMax, true);
}

int GetWindowTextLengthA(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (SameThread(*wnd) && !wnd->m_Unicode) {
        return static_cast<int>(KwUserSend(aWindow, WM_GETTEXTLENGTH, 0, 0));
    }
    std::vector<char> buffer(65536);
    return GetTextCommon(aWindow, buffer.data(), static_cast<int>(buffer.size()), false);
}

int GetWindowTextLengthW(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (SameThread(*wnd) && wnd->m_Unicode) {
        return static_cast<int>(KwUserSend(aWindow, WM_GETTEXTLENGTH, 0, 0));
    }
    std::vector<WCHAR> buffer(65536);
    return GetTextCommon(aWindow, buffer.data(), static_cast<int>(buffer.size()), true);
}

// --- regions -----------------------------------------------------------------------------------------------------

int SetWindowRgn(HWND aWindow, HRGN aRegion, BOOL aRedraw)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    uintptr_t old;
    {
        std::lock_guard<std::mutex> lock(Lock());
        old = wnd->m_Region;
        wnd->m_Region = reinterpret_cast<uintptr_t>(aRegion);
    }
    void (*deleter)(HRGN) = g_RegionDeleter.load();
    if (old != 0 && old != reinterpret_cast<uintptr_t>(aRegion) && deleter != nullptr) {
        deleter(reinterpret_cast<HRGN>(old));
    }
    if (aRedraw) {
        Invalidate(aWindow);
    }
    return 1;
}

HRGN KwPlatformWindowRegion(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Lock());
    return reinterpret_cast<HRGN>(wnd->m_Region);
}

void KwPlatformSetScrollBarHandler(KwPlatformScrollBarHandler aHandler)
{
    g_ScrollBars.store(aHandler);
}

void KwPlatformSetRegionDeleter(void (*aDeleter)(HRGN aRegion))
{
    g_RegionDeleter.store(aDeleter);
}

// --- W forms of the core's calls ---------------------------------------------------------------------------------

LRESULT DefWindowProcW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

LRESULT CallWindowProcW(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwUserCallProcAs(true, aProc, aWindow, aMessage, aWParam, aLParam);
}

LRESULT SendMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwUserSendAs(true, aWindow, aMessage, aWParam, aLParam);
}

BOOL PostMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwUserPostAs(true, aWindow, aMessage, aWParam, aLParam);
}

BOOL IsWindowUnicode(HWND aWindow)
{
    return KwUserFind(aWindow) && KwUserWindowIsWide(aWindow, nullptr) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* aMsg)
{
    return DispatchMessageA(aMsg);
}

BOOL GetMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax)
{
    return GetMessageA(aMsg, aWindow, aMin, aMax);
}

BOOL PeekMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove)
{
    return PeekMessageA(aMsg, aWindow, aMin, aMax, aRemove);
}

LONG_PTR SetWindowLongPtrW(HWND aWindow, int aIndex, LONG_PTR aValue)
{
    SetLastError(ERROR_SUCCESS);
    LONG_PTR old = SetWindowLongPtrA(aWindow, aIndex, aValue);
    if (aIndex == GWLP_WNDPROC && (old != 0 || GetLastError() == ERROR_SUCCESS)) {
        KwUserSetProcForm(aWindow, reinterpret_cast<WNDPROC>(aValue), true);
    }
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND aWindow, int aIndex)
{
    return GetWindowLongPtrA(aWindow, aIndex);
}

LONG SetWindowLongW(HWND aWindow, int aIndex, LONG aValue)
{
    return SetWindowLongA(aWindow, aIndex, aValue);
}

LONG GetWindowLongW(HWND aWindow, int aIndex)
{
    return GetWindowLongA(aWindow, aIndex);
}
