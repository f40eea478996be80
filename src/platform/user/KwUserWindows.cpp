/*
 * Forms the layer that gives the core's window records their geometry, Z-order, character form and
 * class calls. A load-time constructor registers one layer object with the core, which then calls
 * it at the steps of a window's creation and destruction and for default handling, sends and
 * posts. Creation fills in rectangle, text and Z-order, asks the CBT hook, then the window's size
 * limits; destruction hides the window, takes its owned windows along and finally frees its
 * region. Records, sibling lists and the top-level list share one lock, which functions with
 * Locked in their names expect to be held. It is released before messages are sent, because window
 * procedures call back into this code.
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

// The handle value that means the desktop. No window record stands behind it, so code has to test
// for it before a lookup.
constexpr uintptr_t kDesktop = 0x00010010u;

} // namespace

// The core's own window mutex, so both sides guard the records with one lock. It is not recursive:
// a thread that holds it must not call anything that takes it again, such as IsWindowVisible, or
// send a message.
std::mutex& KwUserLock()
{
    return KwPlatformWindowMutex();
}

// Top-level windows, top of the Z-order first (WS_EX_TOPMOST ones before the others); guarded by the table lock.
std::vector<HWND>& KwUserTopLevels()
{
    // Allocated once and never freed, so the list still exists while static destructors run.
    static std::vector<HWND>* list = new std::vector<HWND>;
    return *list;
}

bool KwUserIsDesktop(HWND aWindow)
{
    return reinterpret_cast<uintptr_t>(aWindow) == kDesktop;
}

// The records keep rectangles as four numbers in the order left, top, right, bottom; this and
// KwUserStoreRect are the two directions.
RECT KwUserMakeRect(const LONG (&aFour)[4])
{
    return RECT{aFour[0], aFour[1], aFour[2], aFour[3]};
}

void KwUserStoreRect(LONG (&aFour)[4], const RECT& aRect)
{
    aFour[0] = aRect.left;
    aFour[1] = aRect.top;
    aFour[2] = aRect.right;
    aFour[3] = aRect.bottom;
}

// What the non-client area takes from each side, by the styles.
RECT KwUserInsets(DWORD aStyle, DWORD aExStyle, bool aMenu)
{
    // The frame kinds exclude each other and the widest style wins, while edges, caption, menu and
    // scroll bars add up. With a sizing frame of 4, a client edge of 2 and a caption of 19 the
    // insets are 6 left, right and bottom, and 25 on top.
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
    // WS_CAPTION consists of the WS_BORDER and WS_DLGFRAME bits, so both must be set; a plain test
    // for nonzero would give a caption to each bordered window.
    if ((aStyle & WS_CAPTION) == WS_CAPTION) {
        in.top += GetSystemMetrics((aExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    if (aMenu) {
        in.top += GetSystemMetrics(SM_CYMENU);
    }
    // The bars take their space by style alone, on the right and at the bottom.
    if (aStyle & WS_VSCROLL) {
        in.right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (aStyle & WS_HSCROLL) {
        in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return in;
}

// In Win32 the menu argument of a child window is its control id, so a WS_CHILD window is never
// given room for a bar.
bool KwUserHasMenuBar(const CKwWindow& aWindow)
{
    return aWindow.m_Menu != nullptr && (aWindow.m_Style & WS_CHILD) == 0;
}

// The sibling list a window lives in; lock held. NULL for message-only windows.
std::vector<HWND>* KwUserSiblingsLocked(const CKwWindow& aWindow)
{
    // The result points into a live list, so it may be used only while the lock is held. It is
    // also null when the parent's record no longer exists.
    if (aWindow.m_MessageOnly) {
        return nullptr;
    }
    if (aWindow.m_Parent == nullptr) {
        return &KwUserTopLevels();
    }
    std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
    return parent ? &parent->m_Children : nullptr;
}

// Drops handles of windows that went with their thread.
void KwUserPruneLocked(std::vector<HWND>& aList)
{
    // The remaining handles keep their order, which is the Z-order.
    aList.erase(
        std::remove_if(aList.begin(), aList.end(), [](HWND aWindow) { return !KwPlatformWindowFindLocked(aWindow); }),
        aList.end());
}

namespace {

bool IsTopmostLocked(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    return wnd && (wnd->m_ExStyle & WS_EX_TOPMOST) != 0;
}

} // namespace

// Places the window in its sibling list: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or directly behind a
// sibling. Top-level topmost windows stay above the others. Lock held.
void KwUserPlaceLocked(CKwWindow& aWindow, HWND aAfter)
{
    // Also used for windows not yet in the list, since removing an absent handle changes nothing.
    std::vector<HWND>* list = KwUserSiblingsLocked(aWindow);
    if (list == nullptr) {
        return;
    }
    HWND self = KwUserHandle(aWindow);
    KwUserPruneLocked(*list);
    // Taken out first, so the positions below count only the other windows and the handle cannot
    // appear twice.
    list->erase(std::remove(list->begin(), list->end(), self), list->end());
    bool topLevel = aWindow.m_Parent == nullptr;
    // Topmost is a lasting property kept in the extended style; after changing it, the window goes
    // to the top of its new band. For child windows the style is left alone.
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
        // Relies on topmost windows standing together at the front, which the clamp below
        // maintains. With T1, T2, A, B a normal window may go to positions 2 to 4 and a topmost
        // one to 0 to 2.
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
        // Directly behind the given sibling, or at the top of the band when that handle is not in
        // the list.
        at = it == list->end() ? first : static_cast<size_t>(it - list->begin()) + 1;
    }
    // Keeps the window in its band: a normal window asked to go behind T1 in T1, T2, A, B gets
    // position 1, which becomes 2, behind T2.
    at = std::clamp(at, first, last);
    list->insert(list->begin() + static_cast<long>(at), self);
}

// Finds the list through m_Parent and m_MessageOnly, so it must run before either is changed. A
// window in no list is left as it is.
void KwUserUnlinkLocked(CKwWindow& aWindow)
{
    std::vector<HWND>* list = KwUserSiblingsLocked(aWindow);
    if (list != nullptr) {
        HWND self = KwUserHandle(aWindow);
        list->erase(std::remove(list->begin(), list->end(), self), list->end());
    }
}

// The screen point of a window's client origin; lock held.
POINT KwUserClientOriginLocked(const CKwWindow& aWindow)
{
    // m_Client is relative to the parent's client area, so the origins along the chain add up: a
    // child at 10,20 in a parent whose client starts at screen point 100,80 lies at 110,100.
    POINT origin{aWindow.m_Client[0], aWindow.m_Client[1]};
    if (aWindow.m_Parent != nullptr) {
        std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
        // With the parent's record gone, the window's own offset is the result.
        if (parent) {
            POINT up = KwUserClientOriginLocked(*parent);
            origin.x += up.x;
            origin.y += up.y;
        }
    }
    return origin;
}

namespace {

// The screen point of the parent's client origin (0,0 for a top-level window); lock held.
POINT ParentOriginLocked(const CKwWindow& aWindow)
{
    if (aWindow.m_Parent == nullptr) {
        return POINT{0, 0};
    }
    std::shared_ptr<CKwWindow> parent = KwPlatformWindowFindLocked(aWindow.m_Parent);
    return parent ? KwUserClientOriginLocked(*parent) : POINT{0, 0};
}

} // namespace

// The client rectangle DefWindowProc's WM_NCCALCSIZE gives for a window rectangle.
RECT KwUserDefaultClient(const CKwWindow& aWindow, const RECT& aRect)
{
    RECT in = KwUserInsets(aWindow.m_Style, aWindow.m_ExStyle, KwUserHasMenuBar(aWindow));
    RECT client{aRect.left + in.left, aRect.top + in.top, aRect.right - in.right, aRect.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area instead of an inverted one: with a
    // width of 10 and insets of 8 on both sides, left is 8 and right would be 2, so right becomes
    // 8.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Asks the window for its client area (WM_NCCALCSIZE) and keeps it.
void KwUserRecalcClient(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return;
    }
    RECT rect;
    {
        // Held only for the copy. The window procedure runs during the send and may itself call
        // functions that take the lock.
        std::lock_guard<std::mutex> lock(KwUserLock());
        rect = KwUserMakeRect(wnd->m_Rect);
    }
    // With FALSE as wParam the message carries a single RECT: the window rectangle goes in, and
    // the procedure leaves the client rectangle in its place.
    KwUserSend(aWindow, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    std::lock_guard<std::mutex> lock(KwUserLock());
    // The shared pointer keeps the record valid here even if the window was destroyed during the
    // send.
    KwUserStoreRect(wnd->m_Client, rect);
}

namespace {

// Both messages describe the client area, with the position relative to the parent. A client of
// 4,23,204,123 gives WM_SIZE with 200 by 100 and then WM_MOVE with 4,23.
void SendSizeAndMove(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return;
    }
    RECT client;
    WPARAM kind;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        // Both messages use this one copy, so a handler that moves the window during WM_SIZE does
        // not change what the WM_MOVE below reports.
        client = KwUserMakeRect(wnd->m_Client);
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
        std::lock_guard<std::mutex> lock(KwUserLock());
        // Nothing is sent for a window that is not a child or that opted out by
        // WS_EX_NOPARENTNOTIFY.
        if (!wnd || (wnd->m_Style & WS_CHILD) == 0 || (wnd->m_ExStyle & WS_EX_NOPARENTNOTIFY)) {
            return;
        }
        id = static_cast<int>(wnd->m_CtrlId);
    }
    // For a button in a panel in a frame window, the panel hears first; being a child itself, it
    // passes the event on to the frame, where the climb ends. Each ancestor gets the id and handle
    // of the original window.
    for (;;) {
        HWND parent = nullptr;
        bool goOn = false;
        {
            std::lock_guard<std::mutex> lock(KwUserLock());
            std::shared_ptr<CKwWindow> c = KwPlatformWindowFindLocked(child);
            if (!c || c->m_Parent == nullptr) {
                return;
            }
            parent = c->m_Parent;
            std::shared_ptr<CKwWindow> p = KwPlatformWindowFindLocked(parent);
            // Decided before the send, while the lock is held, because the handler may change or
            // destroy the parent.
            goOn = p && (p->m_Style & WS_CHILD) && !(p->m_ExStyle & WS_EX_NOPARENTNOTIFY);
        }
        KwUserSend(parent, WM_PARENTNOTIFY, MAKEWPARAM(aEvent, id), reinterpret_cast<LPARAM>(aWindow));
        if (!goOn) {
            return;
        }
        child = parent;
    }
}

} // namespace

// The window's limits: the defaults of the screen, then what its WM_GETMINMAXINFO makes of them.
MINMAXINFO KwUserAskMinMax(HWND aWindow)
{
    // The procedure may change any field, and the result is returned as it left it. Callers
    // therefore cannot count on the maximum being at least the minimum.
    MINMAXINFO info{};
    info.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    info.ptMaxPosition = POINT{-4, -4};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    KwUserSend(aWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

namespace {

// The texts of a creation in the window's own form, and the CREATESTRUCTW of a window of the W form.
struct CKwCreateText
{
    // The creation struct points into these strings, so the object must stay in place and alive
    // until creation is over; OnWindowCreating hands it to the creation record for that.
    std::u16string m_Name;
    std::u16string m_Class;
    CREATESTRUCTW m_CreateW{};
};

// The window layer's part in the core's path of every window, and its answers to the core.
class CKwUserLayer final : public IKwWindowObserver, public IKwWindowLayer
{
public:
    bool OnWindowCreating(HWND aWindow, KwPlatformCreation& aCreation) override;
    // The window has a procedure that can answer by now, so the provisional client area from
    // OnWindowCreating is replaced by its own.
    void OnWindowNcCreated(HWND aWindow) override { KwUserRecalcClient(aWindow); }
    void OnWindowCreated(HWND aWindow, const KwPlatformCreation& aCreation) override;
    bool OnWindowMayDestroy(HWND aWindow) override
    {
        // A nonzero answer from the hook forbids the destruction.
        return KwUserCallCbt(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(aWindow), 0) == 0;
    }
    void OnWindowDestroying(HWND aWindow) override;
    void OnWindowNcDestroyed(HWND aWindow) override;
    // A procedure reported by the core counts as narrow; SetWindowLongPtrW marks it as wide
    // afterwards.
    void OnWindowProcSet(HWND aWindow, WNDPROC aProc) override { KwUserSetProcForm(aWindow, aProc, false); }

    bool DefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) override;
    BOOL Translate(const MSG* aMsg) override { return KwUserTranslateMessage(aMsg); }
    LRESULT SendA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) override
    {
        // False marks the caller as narrow. The W calls reach the same functions with true, so
        // conversion is decided in one place for both; PostA and CallProcA do the same.
        return KwUserSendAs(false, aWindow, aMessage, aWParam, aLParam);
    }
    BOOL PostA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) override
    {
        return KwUserPostAs(false, aWindow, aMessage, aWParam, aLParam);
    }
    LRESULT CallProcA(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) override
    {
        return KwUserCallProcAs(false, aProc, aWindow, aMessage, aWParam, aLParam);
    }
    INT_PTR DialogBox(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner,
                      INT_PTR(CALLBACK* aProc)(HWND, UINT, WPARAM, LPARAM), LPARAM aParam) override
    {
        return KwUserDialogBox(aModule, aTemplate, aOwner, aProc, aParam);
    }
    BOOL EndDialog(HWND aDialog, INT_PTR aResult) override { return KwUserEndDialog(aDialog, aResult) ? TRUE : FALSE; }
    HWND SetFocus(HWND aWindow) override { return KwUserSetFocus(aWindow); }
    int MessageBox(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType) override
    {
        return KwUserMessageBox(aOwner, aText, aCaption, aType);
    }
    BOOL ShowWindow(HWND aWindow, int aCommand) override { return KwUserShowWindow(aWindow, aCommand); }
};

// Geometry, text and Z-order of the new record, then the CBT hook and, for a top-level window, its limits.
bool CKwUserLayer::OnWindowCreating(HWND aWindow, KwPlatformCreation& aCreation)
{
    // The order matters: the record must be complete before the hook and the window procedure see
    // the window. A false result refuses the creation.
    const KwPlatformCreateArgs& args = aCreation.m_Args;
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    bool child;
    bool messageOnly;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        child = wnd->m_Parent != nullptr;
        messageOnly = wnd->m_MessageOnly;
    }
    int x = args.m_X;
    int y = args.m_Y;
    int cx = args.m_Width;
    int cy = args.m_Height;
    // The x value alone decides for both coordinates, and y is then ignored; the width does the
    // same for the height. Defaults place top-level windows only, while a child gets 0.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : kKwDefaultX;
        y = child ? 0 : kKwDefaultY;
    }
    if (cx == CW_USEDEFAULT) {
        cx = child ? 0 : kKwDefaultWidth;
        cy = child ? 0 : kKwDefaultHeight;
    }
    // A negative size counts as empty.
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    // Shared, so the creation record can keep it alive after this method returns.
    auto text = std::make_shared<CKwCreateText>();
    if (args.m_Wide) {
        text->m_Name = args.m_WideName != nullptr ? std::u16string(args.m_WideName) : std::u16string();
    } else {
        text->m_Name = args.m_WindowName != nullptr ? KwUserFromAnsi(args.m_WindowName) : std::u16string();
    }
    bool wideWindow;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        // The window is wide if its record already is or if the W call makes it; a narrow call
        // cannot turn a wide one narrow.
        wnd->m_Unicode = wnd->m_Unicode || args.m_Wide;
        wideWindow = wnd->m_Unicode;
        // The class's procedure serves this window in the form it was made with, whatever subclasses do later.
        wnd->m_Props[kKwCreatedFormProp] = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wideWindow ? 1 : 2));
        wnd->m_Text = text->m_Name;
        RECT rect{x, y, x + cx, y + cy};
        KwUserStoreRect(wnd->m_Rect, rect);
        // Provisional: computed from the styles so that the record is usable before the window has
        // answered WM_NCCALCSIZE.
        KwUserStoreRect(wnd->m_Client, KwUserDefaultClient(*wnd, rect));
        KwUserStoreRect(wnd->m_Normal, rect);
        // A new child goes behind its siblings, so children stand in the order of their creation,
        // whereas a new top-level window comes to the front.
        KwUserPlaceLocked(*wnd, child ? HWND_BOTTOM : HWND_TOP);
    }
    // Stores the resolved numbers, so CW_USEDEFAULT does not reach the hook or the window.
    CREATESTRUCTA& createA = aCreation.m_CreateA;
    createA.x = x;
    createA.y = y;
    createA.cx = cx;
    createA.cy = cy;
    if (wideWindow) {
        // A window of a W class made by CreateWindowExA gets the names of its CREATESTRUCT in its own form.
        LPCWSTR wideName = args.m_WideName;
        LPCWSTR wideClass = args.m_WideClass;
        if (!args.m_Wide) {
            // A missing name stays null and does not become an empty string.
            wideName = args.m_WindowName != nullptr ? text->m_Name.c_str() : nullptr;
            // A class given as an atom is passed on as the same small value, since there is no
            // string to convert.
            if ((reinterpret_cast<uintptr_t>(args.m_ClassName) >> 16) != 0) {
                text->m_Class = KwUserFromAnsi(args.m_ClassName);
                wideClass = text->m_Class.c_str();
            } else {
                wideClass = reinterpret_cast<LPCWSTR>(args.m_ClassName);
            }
        }
        // Win32 orders these fields height, width, y, x. Swapping them would still compile, as
        // they share one type.
        text->m_CreateW = CREATESTRUCTW{
            args.m_Param, args.m_Instance, args.m_Menu,   args.m_Parent, cy, cx, y, x, static_cast<LONG>(args.m_Style),
            wideName,     wideClass,       args.m_ExStyle};
        // From here the creation parameter points to the wide struct, which must outlive the
        // creation messages.
        aCreation.m_Create = reinterpret_cast<LPARAM>(&text->m_CreateW);
    }
    // Keeps the strings and the wide struct alive together with the creation record.
    aCreation.m_Keep = text;
    CBT_CREATEWNDA cbt{&createA, child ? HWND_BOTTOM : HWND_TOP};
    // Called without the lock, as the hook may use window functions. On refusal the window has to
    // leave the sibling list it joined above.
    if (KwUserCallCbt(HCBT_CREATEWND, reinterpret_cast<WPARAM>(aWindow), reinterpret_cast<LPARAM>(&cbt)) != 0) {
        std::lock_guard<std::mutex> lock(KwUserLock());
        KwUserUnlinkLocked(*wnd);
        return false;
    }
    // A top-level window is asked for its limits whatever its frame, but only one with a sizing
    // frame is fitted to them. Children and message-only windows are not asked.
    if (!child && !messageOnly) {
        MINMAXINFO info = KwUserAskMinMax(aWindow);
        if (args.m_Style & WS_THICKFRAME) {
            std::lock_guard<std::mutex> lock(KwUserLock());
            RECT rect = KwUserMakeRect(wnd->m_Rect);
            // std::clamp needs its lower bound not to exceed the upper one, which the inner
            // maximum ensures. A width of 50 with a minimum of 112 becomes 112, even if the window
            // reported a maximum of 80.
            rect.right = rect.left + std::clamp<LONG>(rect.right - rect.left, info.ptMinTrackSize.x,
                                                      std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            rect.bottom = rect.top + std::clamp<LONG>(rect.bottom - rect.top, info.ptMinTrackSize.y,
                                                      std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
            // The restored rectangle follows, so both start out the same.
            KwUserStoreRect(wnd->m_Rect, rect);
            KwUserStoreRect(wnd->m_Normal, rect);
        }
    }
    return true;
}

// Size and position are reported first, then the parents are told, and only then is the window
// shown.
void CKwUserLayer::OnWindowCreated(HWND aWindow, const KwPlatformCreation& aCreation)
{
    SendSizeAndMove(aWindow);
    NotifyParents(aWindow, WM_CREATE);
    DWORD style = aCreation.m_Args.m_Style;
    // Looked up only now, because the handlers above may have destroyed the window.
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if ((style & WS_VISIBLE) && wnd && !wnd->m_MessageOnly) {
        // Maximized wins when both styles are given.
        int command = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        KwUserShowWindow(aWindow, command);
    }
}

// Before WM_DESTROY: the parent hears of it, the window is hidden, its owned windows go first, focus, activation
// and capture leave it.
void CKwUserLayer::OnWindowDestroying(HWND aWindow)
{
    // Sent while the window is still linked to its parent, since the climb goes through m_Parent.
    NotifyParents(aWindow, WM_DESTROY);
    if (IsWindowVisible(aWindow)) {
        // The flags leave position, size, Z-order and activation alone, so this only hides the
        // window.
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        // The handles are collected first, because DestroyWindow comes back into this layer, takes
        // the lock and changes the list being walked.
        for (HWND top : KwUserTopLevels()) {
            std::shared_ptr<CKwWindow> other = KwPlatformWindowFindLocked(top);
            if (other && other->m_Owner == aWindow) {
                owned.push_back(top);
            }
        }
    }
    for (HWND o : owned) {
        std::shared_ptr<CKwWindow> other = KwUserFind(o);
        // Looked up again, since destroying one owned window may have taken another along. In
        // Win32 a window can be destroyed only by the thread that made it, so those of other
        // threads are passed over.
        if (other && other->m_ThreadId == GetCurrentThreadId()) {
            DestroyWindow(o);
        }
    }
    KwUserInputWindowGoing(aWindow);
    KwUserCaretWindowGoing(aWindow);
}

// After its WM_NCDESTROY: out of the Z-order, its region to the drawing layer, its update region and surface gone.
void CKwUserLayer::OnWindowNcDestroyed(HWND aWindow)
{
    uintptr_t region = 0;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
        if (!wnd) {
            return;
        }
        KwUserUnlinkLocked(*wnd);
        region = wnd->m_Region;
        // Cleared under the lock before the region is freed, so the window offers no handle that
        // is about to be deleted and the region is not freed twice.
        wnd->m_Region = 0;
    }
    KwUserFreeRegion(region);
    KwUserPaintForget(aWindow);
    KwUserForgetAttention(aWindow, false);
}

// The core answers WM_NCCREATE and WM_CLOSE itself.
bool CKwUserLayer::DefProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    // False leaves the message to the core, and aResult is then not written.
    if (aMessage == WM_NCCREATE || aMessage == WM_CLOSE || !KwUserFind(aWindow)) {
        return false;
    }
    *aResult = KwUserDefProc(aWindow, aMessage, aWParam, aLParam);
    return true;
}

// Never destroyed: windows may still come and go while static destructors run at exit.
CKwUserLayer& Layer()
{
    static CKwUserLayer* layer = new CKwUserLayer;
    return *layer;
}

// Joins the core's path of every window as soon as the library is loaded.
__attribute__((constructor)) void RegisterLayer()
{
    // Runs before main, when other static objects may not be constructed yet; Layer() builds the
    // object on first use and so does not depend on that order.
    KwPlatformAddWindowObserver(&Layer());
    KwPlatformSetWindowLayer(&Layer());
    // Window regions are drawing objects; system colour brushes follow the layer's colours.
    KwPlatformSetRegionDeleter([](HRGN aRegion) { DeleteObject(aRegion); });
    KwPlatformSetSysColorSource(&GetSysColor);
}

} // namespace

// --- internal ----------------------------------------------------------------------------------------------------

std::shared_ptr<CKwWindow> KwUserFind(HWND aWindow)
{
    // Null for a null handle, the desktop or an unknown window. The result keeps the record in
    // memory but not the window alive. Call it before taking the lock; code that holds the lock
    // uses KwPlatformWindowFindLocked instead.
    if (aWindow == nullptr || KwUserIsDesktop(aWindow)) {
        return nullptr;
    }
    return KwPlatformWindowFind(aWindow);
}

LRESULT KwUserSend(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // No character form is given along, so a caller that sends text must prepare it in the
    // window's own form, as SetTextCommon does.
    return KwPlatformSendRaw(aWindow, aMessage, aWParam, aLParam);
}

RECT KwUserWindowRectLocked(const CKwWindow& aWindow)
{
    // m_Rect is relative to the parent's client area; adding that origin gives screen coordinates.
    // A rectangle starting at 10,20 in a parent at 100,80 starts at 110,100.
    POINT origin = ParentOriginLocked(aWindow);
    RECT rect = KwUserMakeRect(aWindow.m_Rect);
    return RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

RECT KwUserClientRectLocked(const CKwWindow& aWindow)
{
    // The client area is stored relative to the parent too, not to the window's own corner, so the
    // same origin applies.
    POINT origin = ParentOriginLocked(aWindow);
    RECT rect = KwUserMakeRect(aWindow.m_Client);
    return RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

// WS_VISIBLE must be set on the window and on each ancestor: a visible child of a hidden parent is
// not shown. A child whose parent is gone counts as hidden.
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
    std::lock_guard<std::mutex> lock(KwUserLock());
    return KwPlatformWindowRootLocked(aWindow);
}

// Climbs by m_Parent whatever the styles are, while IsChild stops at the first window without
// WS_CHILD. SetParent relies on this to refuse cycles.
bool KwUserIsSelfOrAncestor(HWND aAncestor, HWND aWindow)
{
    std::lock_guard<std::mutex> lock(KwUserLock());
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    while (wnd) {
        if (KwUserHandle(*wnd) == aAncestor) {
            return true;
        }
        wnd = wnd->m_Parent != nullptr ? KwPlatformWindowFindLocked(wnd->m_Parent) : nullptr;
    }
    return false;
}

// Picks the window to activate when aLeaving gives up activation, or null when none qualifies.
HWND KwUserNextActivatable(HWND aLeaving)
{
    HWND owner = nullptr;
    {
        // Held only to read the owner; the visibility tests below are ordinary window calls made
        // without the lock.
        std::lock_guard<std::mutex> lock(KwUserLock());
        std::shared_ptr<CKwWindow> leaving = KwPlatformWindowFindLocked(aLeaving);
        if (leaving) {
            owner = leaving->m_Owner;
        }
    }
    // The owner first, as Win32 does; else the next visible enabled top-level window in Z-order.
    if (owner != nullptr && IsWindowVisible(owner) && IsWindowEnabled(owner)) {
        return owner;
    }
    for (HWND h : KwUserTopLevelSnapshot()) {
        if (h == aLeaving || !IsWindowVisible(h) || !IsWindowEnabled(h)) {
            continue;
        }
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        // A window already on its way out would lose the activation again at once.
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
    // The plain struct has no field for the small icon, so that one is not carried over.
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
    // A class is registered by a real string; an atom in place of the name is refused before
    // anything tries to read it.
    if (aClass == nullptr || aClass->lpszClassName == nullptr ||
        (reinterpret_cast<uintptr_t>(aClass->lpszClassName) >> 16) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = KwUserToAnsi(aClass->lpszClassName, KwUserWideLength(aClass->lpszClassName));
    WNDCLASSA plain{aClass->style,     aClass->lpfnWndProc, aClass->cbClsExtra, aClass->cbWndExtra,
                    aClass->hInstance, aClass->hIcon,       aClass->hCursor,    aClass->hbrBackground,
                    nullptr,           name.c_str()};
    // The narrow name is needed only during this call, which is why a local string is enough.
    ATOM atom = RegisterClassA(&plain);
    if (atom != 0) {
        std::shared_ptr<CKwWndClass> cls = KwPlatformClassFind(MAKEINTATOM(atom));
        if (cls) {
            std::lock_guard<std::mutex> lock(KwUserLock());
            // Marks the class as wide. The class is registered through the narrow call, so the
            // mark has to be added after it; the lock guards the class record as well.
            cls->m_Unicode = true;
        }
    }
    return atom;
}

namespace {

// A W class name as the core's A name (atoms pass as they are).
std::string ClassNameA(LPCWSTR aName, LPCSTR* aOut)
{
    // Gives the name in one of two ways: an atom through aOut with an empty string returned, or
    // the converted string with aOut null. Callers take aOut if it is set and the string
    // otherwise, so a null name ends up as an empty one.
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
    // The string must stay in a local variable, because the pointer from c_str is used in the call
    // that follows.
    std::string name = ClassNameA(aClassName, &atom);
    return UnregisterClassA(atom != nullptr ? atom : name.c_str(), aInstance);
}

BOOL GetClassInfoExA(HINSTANCE aInstance, LPCSTR aClassName, WNDCLASSEXA* aClass)
{
    WNDCLASSA plain{};
    BOOL atom = GetClassInfoA(aInstance, aClassName, &plain);
    // A null aClass gives FALSE even when the class exists.
    if (!atom || aClass == nullptr) {
        return FALSE;
    }
    *aClass = WNDCLASSEXA{sizeof(WNDCLASSEXA), plain.style,        plain.lpfnWndProc, plain.cbClsExtra,
                          plain.cbWndExtra,    plain.hInstance,    plain.hIcon,       plain.hCursor,
                          plain.hbrBackground, plain.lpszMenuName, aClassName,        nullptr};
    return atom;
}

// Fills the wide struct from the narrow class data. The name returned is the caller's own pointer,
// so it lives only as long as the caller's string, and the menu name is left null.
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
    return KwUserWithWindow<DWORD>(aWindow, 0, [&](CKwWindow& aWnd) -> DWORD {
        // The class style is the only value available; another index sets ERROR_INVALID_INDEX and
        // gives 0. A style of 0 also returns 0, so the error code tells them apart.
        if (aIndex != GCL_STYLE) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return aWnd.m_Class->m_Class.style;
    });
}

DWORD GetClassLongW(HWND aWindow, int aIndex)
{
    return GetClassLongA(aWindow, aIndex);
}

DWORD SetClassLongA(HWND aWindow, int aIndex, LONG aValue)
{
    return KwUserWithWindow<DWORD>(aWindow, 0, [&](CKwWindow& aWnd) -> DWORD {
        if (aIndex != GCL_STYLE) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // The style belongs to the class record, so the change reaches the other windows of the
        // class too.
        DWORD old = aWnd.m_Class->m_Class.style;
        aWnd.m_Class->m_Class.style = static_cast<UINT>(aValue);
        return old;
    });
}

DWORD SetClassLongW(HWND aWindow, int aIndex, LONG aValue)
{
    return SetClassLongA(aWindow, aIndex, aValue);
}

int GetClassNameA(HWND aWindow, LPSTR aName, int aMax)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd || aName == nullptr || aMax <= 0) {
        // A bad handle is reported ahead of a bad buffer when both are wrong.
        SetLastError(wnd ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The original spelling, not the lower-case m_Name used for searching. The result is cut to
    // fit: "Button" with aMax 4 gives "But" and returns 3.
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
    // Counts UTF-16 units after the conversion, while the copy below needs bytes.
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aName, name.data(), n * sizeof(WCHAR));
    aName[n] = 0;
    return static_cast<int>(n);
}

// --- creation ----------------------------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD aExStyle, LPCWSTR aClassName, LPCWSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth,
                     int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    // Makes a window through the core with both forms of its names: the narrow ones for the core's
    // class lookup, the wide ones for the window. OnWindowCreating takes the title from the wide
    // name, so characters the narrow form cannot hold are kept.
    LPCSTR atom = nullptr;
    std::string name = ClassNameA(aClassName, &atom);
    std::string title = aWindowName != nullptr ? KwUserToAnsi(aWindowName, KwUserWideLength(aWindowName)) : "";
    // The struct holds bare pointers into name and title, which live until this function returns.
    // A null title stays null, and the true after aParam marks the call as wide.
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
                              aParam,
                              true,
                              aWindowName,
                              aClassName};
    return KwPlatformCreateWindow(args);
}
