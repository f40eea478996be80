#pragma once
// The window library of our own, header-only: window objects over handles (CWindow), window classes with message
// maps (CWindowImpl, DECLARE_WND_CLASS, DECLARE_WND_SUPERCLASS), windows that route their messages to another
// object's map (CContainedWindowT), dialogs (CDialogImpl), notification reflection (message + OCM_BASE back to the
// child that sent it), owner draw (COwnerDraw), the module object, and the message loop with its filters and idle
// handlers. Written for the way the system's windows use it.
//
// An object meets its window on the first message the window gets: the object is handed to the creating thread's
// window procedure before CreateWindowEx, which keeps the handle in the object and then sends every message to its
// ProcessWindowMessage. The map answers a message by returning TRUE with lResult; what no entry takes goes to the
// superclass's procedure (DefWindowProc, or the system class's for a superclass). After WM_NCDESTROY the object lets
// go of the handle and OnFinalMessage runs (an object may delete itself there).
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KwControls.h"
#include "KwControlsWindowObjects.h"
#include "KwPlatformThreads.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

#define OCM_BASE (WM_USER + 0x1C00)
#define OCM_COMMAND (OCM_BASE + WM_COMMAND)
#define OCM_CTLCOLORBTN (OCM_BASE + WM_CTLCOLORBTN)
#define OCM_CTLCOLOREDIT (OCM_BASE + WM_CTLCOLOREDIT)
#define OCM_CTLCOLORDLG (OCM_BASE + WM_CTLCOLORDLG)
#define OCM_CTLCOLORLISTBOX (OCM_BASE + WM_CTLCOLORLISTBOX)
#define OCM_CTLCOLORMSGBOX (OCM_BASE + WM_CTLCOLORMSGBOX)
#define OCM_CTLCOLORSCROLLBAR (OCM_BASE + WM_CTLCOLORSCROLLBAR)
#define OCM_CTLCOLORSTATIC (OCM_BASE + WM_CTLCOLORSTATIC)
#define OCM_DRAWITEM (OCM_BASE + WM_DRAWITEM)
#define OCM_MEASUREITEM (OCM_BASE + WM_MEASUREITEM)
#define OCM_DELETEITEM (OCM_BASE + WM_DELETEITEM)
#define OCM_COMPAREITEM (OCM_BASE + WM_COMPAREITEM)
#define OCM_HSCROLL (OCM_BASE + WM_HSCROLL)
#define OCM_VSCROLL (OCM_BASE + WM_VSCROLL)
#define OCM_PARENTNOTIFY (OCM_BASE + WM_PARENTNOTIFY)
#define OCM_NOTIFY (OCM_BASE + WM_NOTIFY)

namespace KwAtl {

// --- the module ----------------------------------------------------------------------------------------------------

class CMessageLoop;

// The program's module object: its instance, the instance resources come from, and the message loops by thread.
class CAppModule
{
public:
    CAppModule() { Current() = this; }
    ~CAppModule()
    {
        if (Current() == this) {
            Current() = nullptr;
        }
    }
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;

    HRESULT Init(void* /*aObjectMap*/, HINSTANCE aInstance, const void* /*aLibId*/ = nullptr)
    {
        m_Instance = aInstance;
        m_Resources = aInstance;
        return S_OK;
    }
    void Term()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Loops.clear();
    }
    HINSTANCE GetModuleInstance() const { return m_Instance; }
    HINSTANCE GetResourceInstance() const { return m_Resources; }
    HINSTANCE SetResourceInstance(HINSTANCE aInstance)
    {
        HINSTANCE old = m_Resources;
        m_Resources = aInstance;
        return old;
    }
    BOOL AddMessageLoop(CMessageLoop* aLoop)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Loops.emplace(GetCurrentThreadId(), aLoop).second ? TRUE : FALSE;
    }
    BOOL RemoveMessageLoop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Loops.erase(GetCurrentThreadId()) != 0 ? TRUE : FALSE;
    }
    CMessageLoop* GetMessageLoop(DWORD aThread = GetCurrentThreadId())
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Loops.find(aThread);
        return it != m_Loops.end() ? it->second : nullptr;
    }

    // The module object of the program (the last one made), or NULL.
    static CAppModule*& Current()
    {
        static CAppModule* current = nullptr;
        return current;
    }

private:
    HINSTANCE m_Instance = nullptr;
    HINSTANCE m_Resources = nullptr;
    std::mutex m_Mutex;
    std::map<DWORD, CMessageLoop*> m_Loops;
};
typedef CAppModule CComModule;

inline HINSTANCE ResourceInstance()
{
    CAppModule* module = CAppModule::Current();
    return module != nullptr ? module->GetResourceInstance() : nullptr;
}

// --- the message loop ----------------------------------------------------------------------------------------------

class CMessageFilter
{
public:
    virtual ~CMessageFilter() = default;
    virtual BOOL PreTranslateMessage(MSG* aMsg) = 0;
};

class CIdleHandler
{
public:
    virtual ~CIdleHandler() = default;
    virtual BOOL OnIdle() = 0;
};

// GetMessage / filters / Translate / Dispatch until WM_QUIT. The filters see each message first, the latest added
// first; one that gives TRUE has taken it. Each time the queue runs dry after a message that counts (not a mouse
// move, a paint or the caret's timer) the idle handlers run.
class CMessageLoop
{
public:
    virtual ~CMessageLoop() = default;
    BOOL AddMessageFilter(CMessageFilter* aFilter)
    {
        m_Filters.push_back(aFilter);
        return TRUE;
    }
    BOOL RemoveMessageFilter(CMessageFilter* aFilter) { return Remove(m_Filters, aFilter); }
    BOOL AddIdleHandler(CIdleHandler* aHandler)
    {
        m_Idle.push_back(aHandler);
        return TRUE;
    }
    BOOL RemoveIdleHandler(CIdleHandler* aHandler) { return Remove(m_Idle, aHandler); }

    int Run()
    {
        bool idle = true;
        for (;;) {
            while (idle && !PeekMessageW(&m_Msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (!OnIdle()) {
                    idle = false;
                }
            }
            BOOL got = GetMessageW(&m_Msg, nullptr, 0, 0);
            if (got == -1) {
                continue;
            }
            if (!got) {
                break;
            }
            if (!PreTranslateMessage(&m_Msg)) {
                TranslateMessage(&m_Msg);
                DispatchMessageW(&m_Msg);
            }
            if (IsIdleMessage(&m_Msg)) {
                idle = true;
            }
        }
        return static_cast<int>(m_Msg.wParam);
    }

    virtual BOOL PreTranslateMessage(MSG* aMsg)
    {
        for (size_t i = m_Filters.size(); i-- > 0;) {
            if (m_Filters[i] != nullptr && m_Filters[i]->PreTranslateMessage(aMsg)) {
                return TRUE;
            }
        }
        return FALSE;
    }
    // TRUE while any handler wants to be called again.
    virtual BOOL OnIdle()
    {
        BOOL again = FALSE;
        std::vector<CIdleHandler*> handlers = m_Idle;
        for (CIdleHandler* handler : handlers) {
            if (handler != nullptr && handler->OnIdle()) {
                again = TRUE;
            }
        }
        return again;
    }
    static BOOL IsIdleMessage(const MSG* aMsg)
    {
        return aMsg->message != WM_MOUSEMOVE && aMsg->message != WM_NCMOUSEMOVE && aMsg->message != WM_PAINT &&
               aMsg->message != 0x0118u;
    }

    MSG m_Msg{};

private:
    template <class T>
    static BOOL Remove(std::vector<T*>& aList, T* aItem)
    {
        for (auto it = aList.begin(); it != aList.end(); ++it) {
            if (*it == aItem) {
                aList.erase(it);
                return TRUE;
            }
        }
        return FALSE;
    }
    std::vector<CMessageFilter*> m_Filters;
    std::vector<CIdleHandler*> m_Idle;
};

// --- CWindow -------------------------------------------------------------------------------------------------------

class CWindow
{
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND aWindow = nullptr) : m_hWnd(aWindow) {}
    CWindow& operator=(HWND aWindow)
    {
        m_hWnd = aWindow;
        return *this;
    }
    operator HWND() const { return m_hWnd; }
    static LPCWSTR GetWndClassName() { return nullptr; }

    void Attach(HWND aWindow) { m_hWnd = aWindow; }
    HWND Detach()
    {
        HWND window = m_hWnd;
        m_hWnd = nullptr;
        return window;
    }
    HWND Create(LPCWSTR aClassName, HWND aParent, const RECT* aRect = nullptr, LPCWSTR aName = nullptr,
                DWORD aStyle = 0, DWORD aExStyle = 0, UINT_PTR aId = 0, LPVOID aParam = nullptr)
    {
        RECT r = aRect != nullptr ? *aRect : RECT{0, 0, 0, 0};
        m_hWnd = CreateWindowExW(aExStyle, aClassName, aName, aStyle, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 aParent, reinterpret_cast<HMENU>(aId), ResourceInstance(), aParam);
        return m_hWnd;
    }
    BOOL DestroyWindow()
    {
        if (!::DestroyWindow(m_hWnd)) {
            return FALSE;
        }
        m_hWnd = nullptr;
        return TRUE;
    }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL aEnable = TRUE) { return ::EnableWindow(m_hWnd, aEnable); }
    BOOL ShowWindow(int aCommand) { return ::ShowWindow(m_hWnd, aCommand); }
    BOOL MoveWindow(int aX, int aY, int aWidth, int aHeight, BOOL aRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, aX, aY, aWidth, aHeight, aRepaint);
    }
    BOOL MoveWindow(const RECT* aRect, BOOL aRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, aRect->left, aRect->top, aRect->right - aRect->left, aRect->bottom - aRect->top,
                            aRepaint);
    }
    BOOL SetWindowPos(HWND aAfter, int aX, int aY, int aWidth, int aHeight, UINT aFlags)
    {
        return ::SetWindowPos(m_hWnd, aAfter, aX, aY, aWidth, aHeight, aFlags);
    }
    BOOL GetClientRect(RECT* aRect) const { return ::GetClientRect(m_hWnd, aRect); }
    BOOL GetWindowRect(RECT* aRect) const { return ::GetWindowRect(m_hWnd, aRect); }
    BOOL ScreenToClient(POINT* aPoint) const { return ::ScreenToClient(m_hWnd, aPoint); }
    BOOL ClientToScreen(POINT* aPoint) const { return ::ClientToScreen(m_hWnd, aPoint); }
    BOOL SetWindowText(LPCWSTR aText) { return ::SetWindowTextW(m_hWnd, aText); }
    int GetWindowText(LPWSTR aText, int aMax) const { return ::GetWindowTextW(m_hWnd, aText, aMax); }
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    LRESULT SendMessage(UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0) const
    {
        return ::SendMessageW(m_hWnd, aMessage, aWParam, aLParam);
    }
    BOOL PostMessage(UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0) const
    {
        return ::PostMessageW(m_hWnd, aMessage, aWParam, aLParam);
    }
    HWND GetDlgItem(int aId) const { return ::GetDlgItem(m_hWnd, aId); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetParent(HWND aParent) { return ::SetParent(m_hWnd, aParent); }
    HWND GetWindow(UINT aCommand) const { return ::GetWindow(m_hWnd, aCommand); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD aRemove, DWORD aAdd, UINT aFlags = 0)
    {
        DWORD style = GetStyle();
        DWORD changed = (style & ~aRemove) | aAdd;
        if (changed == style) {
            return FALSE;
        }
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
        if (aFlags != 0) {
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | aFlags);
        }
        return TRUE;
    }
    BOOL Invalidate(BOOL aErase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, aErase); }
    BOOL InvalidateRect(const RECT* aRect, BOOL aErase = TRUE) { return ::InvalidateRect(m_hWnd, aRect, aErase); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    void SetFont(HFONT aFont, BOOL aRedraw = TRUE)
    {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(aFont), MAKELPARAM(aRedraw, 0));
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    UINT_PTR SetTimer(UINT_PTR aId, UINT aElapse) { return ::SetTimer(m_hWnd, aId, aElapse, nullptr); }
    BOOL KillTimer(UINT_PTR aId) { return ::KillTimer(m_hWnd, aId); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    // Centres on aAround (NULL: the parent or owner, else the work area).
    BOOL CenterWindow(HWND aAround = nullptr)
    {
        RECT self{};
        GetWindowRect(&self);
        HWND around = aAround != nullptr ? aAround : ::GetParent(m_hWnd);
        RECT area{};
        bool child = (GetStyle() & WS_CHILD) != 0;
        if (around != nullptr) {
            if (child) {
                ::GetClientRect(around, &area);
            } else {
                ::GetWindowRect(around, &area);
            }
        } else {
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        }
        int width = self.right - self.left;
        int height = self.bottom - self.top;
        return SetWindowPos(nullptr, area.left + (area.right - area.left - width) / 2,
                            area.top + (area.bottom - area.top - height) / 2, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

// --- class and style traits ----------------------------------------------------------------------------------------

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CWinTraits
{
public:
    static DWORD GetWndStyle(DWORD aStyle) { return aStyle == 0 ? t_dwStyle : aStyle; }
    static DWORD GetWndExStyle(DWORD aExStyle) { return aExStyle == 0 ? t_dwExStyle : aExStyle; }
};
typedef CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0> CControlWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>
    CFrameWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_MDICHILD>
    CMDIChildWinTraits;
typedef CWinTraits<0, 0> CNullTraits;

// A window class made once per class of objects: a class of its own, or a superclass of a registered class (same
// styles, cursor and brush; the original procedure becomes the superclass procedure). Without a name the class is
// called "ATL:" and eight hex digits of its record's address.
struct CWndClassInfo
{
    WNDCLASSEXW m_wc;
    LPCWSTR m_lpszOrigName;
    WNDPROC pWndProc;
    LPCWSTR m_lpszCursorID;
    BOOL m_bSystemCursor;
    ATOM m_atom;
    WCHAR m_szAutoName[16];

    ATOM Register(WNDPROC* aSuperProc)
    {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        if (m_atom != 0) {
            *aSuperProc = m_Super;
            return m_atom;
        }
        WNDCLASSEXW wc = m_wc;
        wc.cbSize = sizeof(WNDCLASSEXW);
        if (m_lpszOrigName != nullptr) {
            WNDCLASSEXW original{};
            original.cbSize = sizeof(original);
            if (!GetClassInfoExW(nullptr, m_lpszOrigName, &original)) {
                return 0;
            }
            LPCWSTR name = wc.lpszClassName;
            wc = original;
            wc.lpszClassName = name;
            m_Super = original.lpfnWndProc;
        } else {
            m_Super = &DefWindowProcW;
        }
        if (wc.lpszClassName == nullptr) {
            char ascii[16];
            std::snprintf(ascii, sizeof(ascii), "ATL:%8.8X",
                          static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu));
            for (size_t i = 0; i < sizeof(ascii); ++i) {
                m_szAutoName[i] = static_cast<WCHAR>(static_cast<unsigned char>(ascii[i]));
            }
            wc.lpszClassName = m_szAutoName;
        }
        if (wc.hCursor == nullptr && m_lpszCursorID != nullptr) {
            wc.hCursor = LoadCursorW(nullptr, m_lpszCursorID);
        }
        wc.lpfnWndProc = pWndProc;
        wc.hInstance = ResourceInstance();
        m_wc.lpszClassName = wc.lpszClassName;
        m_atom = RegisterClassExW(&wc);
        if (m_atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            WNDCLASSEXW existing{};
            existing.cbSize = sizeof(existing);
            if (GetClassInfoExW(nullptr, wc.lpszClassName, &existing)) {
                m_atom = 0xFFFF; // registered by an earlier object of the process: use it by name
            }
        }
        *aSuperProc = m_Super;
        return m_atom;
    }
    LPCWSTR ClassName() const { return m_wc.lpszClassName; }

    WNDPROC m_Super = nullptr;
};

#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                                      \
    static ::KwAtl::CWndClassInfo& GetWndClassInfo()                                                          \
    {                                                                                                         \
        static ::KwAtl::CWndClassInfo wc = {                                                                  \
            {sizeof(WNDCLASSEXW), static_cast<UINT>(style), StartWindowProc, 0, 0, nullptr, nullptr, nullptr, \
             reinterpret_cast<HBRUSH>(static_cast<intptr_t>((bkgnd) + 1)), nullptr, WndClassName, nullptr},   \
            nullptr,                                                                                          \
            nullptr,                                                                                          \
            reinterpret_cast<LPCWSTR>(IDC_ARROW),                                                             \
            TRUE,                                                                                             \
            0,                                                                                                \
            {}};                                                                                              \
        wc.pWndProc = StartWindowProc;                                                                        \
        return wc;                                                                                            \
    }
#define DECLARE_WND_CLASS(WndClassName) \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)
#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)                                                         \
    static ::KwAtl::CWndClassInfo& GetWndClassInfo()                                                                   \
    {                                                                                                                  \
        static ::KwAtl::CWndClassInfo wc = {{sizeof(WNDCLASSEXW), 0, StartWindowProc, 0, 0, nullptr, nullptr, nullptr, \
                                             nullptr, nullptr, WndClassName, nullptr},                                 \
                                            OrigWndClassName,                                                          \
                                            nullptr,                                                                   \
                                            nullptr,                                                                   \
                                            TRUE,                                                                      \
                                            0,                                                                         \
                                            {}};                                                                       \
        wc.pWndProc = StartWindowProc;                                                                                 \
        return wc;                                                                                                     \
    }

// --- message maps --------------------------------------------------------------------------------------------------

class CMessageMap
{
public:
    virtual ~CMessageMap() = default;
    virtual BOOL ProcessWindowMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT& aResult,
                                      DWORD aMapId) = 0;
};

// The opening of a map's ProcessWindowMessage (aSpecifier: override, or nothing for a chained map): the handled
// flag and the switch on the map's id.
#define KW_ATL_BEGIN_MAP(aSpecifier)                                                                \
public:                                                                                             \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0) aSpecifier                                      \
    {                                                                                               \
        BOOL bHandled = TRUE;                                                                       \
        (void)hWnd;                                                                                 \
        (void)uMsg;                                                                                 \
        (void)wParam;                                                                               \
        (void)lParam;                                                                               \
        (void)lResult;                                                                              \
        (void)bHandled;                                                                             \
        switch (dwMsgMapID) {                                                                       \
        case 0:
// An entry that matched: its handler runs with bHandled set, and a handler that leaves it set ends the map.
#define KW_ATL_HANDLE(aCall) \
    {                        \
        bHandled = TRUE;     \
        lResult = aCall;     \
        if (bHandled)        \
            return TRUE;     \
    }
#define KW_ATL_COMMAND(func) \
    KW_ATL_HANDLE(func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled))
#define KW_ATL_NOTIFY(func) KW_ATL_HANDLE(func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled))
#define KW_ATL_NOTIFY_ID (reinterpret_cast<LPNMHDR>(lParam)->idFrom)
#define KW_ATL_NOTIFY_CODE (reinterpret_cast<LPNMHDR>(lParam)->code)

#define BEGIN_MSG_MAP(theClass) KW_ATL_BEGIN_MAP(override)
// A map of a class that is not itself a message map (chained into others): no override.
#define BEGIN_MSG_MAP_CHAINED(theClass) KW_ATL_BEGIN_MAP()
#define ALT_MSG_MAP(msgMapID) \
    break;                    \
    case msgMapID:
#define MESSAGE_HANDLER(msg, func) \
    if (uMsg == (msg))             \
    KW_ATL_HANDLE(func(uMsg, wParam, lParam, bHandled))
#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func) \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast))       \
    KW_ATL_HANDLE(func(uMsg, wParam, lParam, bHandled))
#define COMMAND_HANDLER(id, code, func)                                           \
    if (uMsg == WM_COMMAND && (id) == LOWORD(wParam) && (code) == HIWORD(wParam)) \
    KW_ATL_COMMAND(func)
#define COMMAND_ID_HANDLER(id, func)                  \
    if (uMsg == WM_COMMAND && (id) == LOWORD(wParam)) \
    KW_ATL_COMMAND(func)
#define COMMAND_CODE_HANDLER(code, func)                \
    if (uMsg == WM_COMMAND && (code) == HIWORD(wParam)) \
    KW_ATL_COMMAND(func)
#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                     \
    if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) \
    KW_ATL_COMMAND(func)
#define NOTIFY_HANDLER(id, cd, func)                                                 \
    if (uMsg == WM_NOTIFY && (id) == KW_ATL_NOTIFY_ID && (cd) == KW_ATL_NOTIFY_CODE) \
    KW_ATL_NOTIFY(func)
#define NOTIFY_ID_HANDLER(id, func)                    \
    if (uMsg == WM_NOTIFY && (id) == KW_ATL_NOTIFY_ID) \
    KW_ATL_NOTIFY(func)
#define NOTIFY_CODE_HANDLER(cd, func)                    \
    if (uMsg == WM_NOTIFY && (cd) == KW_ATL_NOTIFY_CODE) \
    KW_ATL_NOTIFY(func)
#define CHAIN_MSG_MAP(theChainClass)                                                  \
    {                                                                                 \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) \
            return TRUE;                                                              \
    }
#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                              \
    {                                                                                           \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) \
            return TRUE;                                                                        \
    }
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                            \
    {                                                                                   \
        if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) \
            return TRUE;                                                                \
    }
#define REFLECT_NOTIFICATIONS() KW_ATL_HANDLE(::KwAtl::ReflectNotifications(hWnd, uMsg, wParam, lParam, bHandled))
#define DEFAULT_REFLECTION_HANDLER()                                            \
    if (::KwAtl::DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult)) \
        return TRUE;
#define REFLECTED_COMMAND_HANDLER(id, code, func)                                  \
    if (uMsg == OCM_COMMAND && (id) == LOWORD(wParam) && (code) == HIWORD(wParam)) \
    KW_ATL_COMMAND(func)
#define REFLECTED_COMMAND_CODE_HANDLER(code, func)       \
    if (uMsg == OCM_COMMAND && (code) == HIWORD(wParam)) \
    KW_ATL_COMMAND(func)
#define REFLECTED_NOTIFY_HANDLER(id, cd, func)                                        \
    if (uMsg == OCM_NOTIFY && (id) == KW_ATL_NOTIFY_ID && (cd) == KW_ATL_NOTIFY_CODE) \
    KW_ATL_NOTIFY(func)
#define REFLECTED_NOTIFY_CODE_HANDLER(cd, func)           \
    if (uMsg == OCM_NOTIFY && (cd) == KW_ATL_NOTIFY_CODE) \
    KW_ATL_NOTIFY(func)
#define END_MSG_MAP() \
    break;            \
    default:          \
        break;        \
        }             \
        return FALSE; \
        }

// The child a parent's notification came from, or NULL.
inline HWND ReflectionTarget(HWND aParent, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_COMMAND:
        return aLParam != 0 ? reinterpret_cast<HWND>(aLParam) : nullptr;
    case WM_NOTIFY:
        return aLParam != 0 ? reinterpret_cast<LPNMHDR>(aLParam)->hwndFrom : nullptr;
    case WM_PARENTNOTIFY:
        return (LOWORD(aWParam) == WM_CREATE || LOWORD(aWParam) == WM_DESTROY) ? reinterpret_cast<HWND>(aLParam)
                                                                               : ::GetDlgItem(aParent, HIWORD(aWParam));
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(aLParam);
        return item != nullptr && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(aLParam);
        return item != nullptr && item->CtlType != ODT_MENU ? ::GetDlgItem(aParent, static_cast<int>(item->CtlID))
                                                            : nullptr;
    }
    case WM_COMPAREITEM:
        return aLParam != 0 ? reinterpret_cast<COMPAREITEMSTRUCT*>(aLParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return aLParam != 0 ? reinterpret_cast<DELETEITEMSTRUCT*>(aLParam)->hwndItem : nullptr;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(aLParam);
    default:
        return nullptr;
    }
}

// Sends a child's notification back to the child as message + OCM_BASE; bHandled FALSE when there is no child.
inline LRESULT ReflectNotifications(HWND aParent, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    HWND child = ReflectionTarget(aParent, aMessage, aWParam, aLParam);
    if (child == nullptr || !::IsWindow(child)) {
        aHandled = FALSE;
        return 1;
    }
    return ::SendMessageW(child, OCM_BASE + aMessage, aWParam, aLParam);
}

// A reflected message no one took gets what the window's default procedure gives the unreflected one.
inline BOOL DefaultReflectionHandler(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT& aResult)
{
    switch (aMessage) {
    case OCM_COMMAND:
    case OCM_NOTIFY:
    case OCM_PARENTNOTIFY:
    case OCM_DRAWITEM:
    case OCM_MEASUREITEM:
    case OCM_COMPAREITEM:
    case OCM_DELETEITEM:
    case OCM_HSCROLL:
    case OCM_VSCROLL:
    case OCM_CTLCOLORBTN:
    case OCM_CTLCOLORDLG:
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORLISTBOX:
    case OCM_CTLCOLORMSGBOX:
    case OCM_CTLCOLORSCROLLBAR:
    case OCM_CTLCOLORSTATIC:
        aResult = ::DefWindowProcW(aWindow, aMessage - OCM_BASE, aWParam, aLParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- objects of windows --------------------------------------------------------------------------------------------

// Where the window procedures find their objects: the handle's entry, and the object a thread is creating now. One
// table for every library in the process (the control library's).
class CWindowObjects
{
public:
    static void Bind(HWND aWindow, void* aObject) { KwWindowObjectBind(aWindow, aObject); }
    static void* Find(HWND aWindow) { return KwWindowObjectFind(aWindow); }
    static void Unbind(HWND aWindow) { KwWindowObjectUnbind(aWindow); }
    static void*& Creating() { return KwWindowObjectCreating(); }
};

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public TBase, public CMessageMap
{
public:
    WNDPROC m_pfnSuperWindowProc = &DefWindowProcW;
    const MSG* m_pCurrentMsg = nullptr;

    virtual void OnFinalMessage(HWND /*aWindow*/) {}

    static DWORD GetWndStyle(DWORD aStyle) { return TWinTraits::GetWndStyle(aStyle); }
    static DWORD GetWndExStyle(DWORD aExStyle) { return TWinTraits::GetWndExStyle(aExStyle); }

    LRESULT DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        return ::CallWindowProcW(m_pfnSuperWindowProc, this->m_hWnd, aMessage, aWParam, aLParam);
    }
    LRESULT DefWindowProc()
    {
        const MSG* msg = m_pCurrentMsg;
        return msg != nullptr ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
    }
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    // Takes an existing window's messages (its procedure becomes the superclass procedure).
    BOOL SubclassWindow(HWND aWindow)
    {
        if (this->m_hWnd != nullptr || !::IsWindow(aWindow)) {
            return FALSE;
        }
        CWindowObjects::Bind(aWindow, static_cast<CWindowImplBaseT*>(this));
        this->m_hWnd = aWindow;
        m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(aWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
        return TRUE;
    }
    HWND UnsubclassWindow()
    {
        HWND window = this->m_hWnd;
        if (window == nullptr) {
            return nullptr;
        }
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
        m_pfnSuperWindowProc = &DefWindowProcW;
        CWindowObjects::Unbind(window);
        this->m_hWnd = nullptr;
        return window;
    }

    static LRESULT CALLBACK StartWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = static_cast<CWindowImplBaseT*>(CWindowObjects::Creating());
        if (self == nullptr) {
            return ::DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        }
        CWindowObjects::Creating() = nullptr;
        self->m_hWnd = aWindow;
        CWindowObjects::Bind(aWindow, self);
        ::SetWindowLongPtrW(aWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
        return WindowProc(aWindow, aMessage, aWParam, aLParam);
    }

    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = static_cast<CWindowImplBaseT*>(CWindowObjects::Find(aWindow));
        if (self == nullptr) {
            return ::DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        }
        MSG msg{aWindow, aMessage, aWParam, aLParam, 0, {}};
        const MSG* outer = self->m_pCurrentMsg;
        self->m_pCurrentMsg = &msg;
        LRESULT result = 0;
        BOOL handled = self->ProcessWindowMessage(aWindow, aMessage, aWParam, aLParam, result, 0);
        self->m_pCurrentMsg = outer;
        if (aMessage == WM_NCDESTROY) {
            if (!handled) {
                result = self->DefWindowProc(aMessage, aWParam, aLParam);
            }
            // The window is gone: the object lets go of it, then may delete itself.
            WNDPROC super = self->m_pfnSuperWindowProc;
            (void)super;
            CWindowObjects::Unbind(aWindow);
            self->m_hWnd = nullptr;
            self->m_pfnSuperWindowProc = &DefWindowProcW;
            self->OnFinalMessage(aWindow);
            return result;
        }
        if (!handled) {
            result = self->DefWindowProc(aMessage, aWParam, aLParam);
        }
        return result;
    }
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits>
{
public:
    using CWindowImplBaseT<TBase, TWinTraits>::StartWindowProc;
    DECLARE_WND_CLASS(nullptr)

    // A child made without an id gets the object's address as its id.
    HWND Create(HWND aParent, RECT aRect = RECT{0, 0, 0, 0}, LPCWSTR aName = nullptr, DWORD aStyle = 0,
                DWORD aExStyle = 0, UINT_PTR aId = 0, LPVOID aParam = nullptr)
    {
        CWndClassInfo& info = T::GetWndClassInfo();
        ATOM atom = info.Register(&this->m_pfnSuperWindowProc);
        if (atom == 0) {
            return nullptr;
        }
        DWORD style = T::GetWndStyle(aStyle);
        DWORD exStyle = T::GetWndExStyle(aExStyle);
        if ((style & WS_CHILD) && aId == 0) {
            aId = reinterpret_cast<UINT_PTR>(this);
        }
        CWindowObjects::Creating() = static_cast<CWindowImplBaseT<TBase, TWinTraits>*>(this);
        HWND window = ::CreateWindowExW(exStyle, info.ClassName(), aName, style, aRect.left, aRect.top,
                                        aRect.right - aRect.left, aRect.bottom - aRect.top, aParent,
                                        reinterpret_cast<HMENU>(aId), ResourceInstance(), aParam);
        CWindowObjects::Creating() = nullptr;
        return window;
    }
};

// A window whose messages go to another object's map (an alternate map id), e.g. an edit inside a combo box.
template <class TBase = CWindow>
class CContainedWindowT : public TBase
{
public:
    CMessageMap* m_pObject = nullptr;
    DWORD m_dwMsgMapID = 0;
    LPCWSTR m_lpszClassName = nullptr;
    WNDPROC m_pfnSuperWindowProc = &DefWindowProcW;
    const MSG* m_pCurrentMsg = nullptr;

    CContainedWindowT(LPCWSTR aClassName = nullptr, CMessageMap* aObject = nullptr, DWORD aMapId = 0)
        : m_pObject(aObject), m_dwMsgMapID(aMapId), m_lpszClassName(aClassName)
    {}
    CContainedWindowT(CMessageMap* aObject, DWORD aMapId) : m_pObject(aObject), m_dwMsgMapID(aMapId) {}

    void SwitchMessageMap(DWORD aMapId) { m_dwMsgMapID = aMapId; }
    LRESULT DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        return ::CallWindowProcW(m_pfnSuperWindowProc, this->m_hWnd, aMessage, aWParam, aLParam);
    }
    LRESULT DefWindowProc()
    {
        return m_pCurrentMsg != nullptr
                   ? DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam)
                   : 0;
    }
    BOOL SubclassWindow(HWND aWindow)
    {
        if (this->m_hWnd != nullptr || !::IsWindow(aWindow)) {
            return FALSE;
        }
        CWindowObjects::Bind(aWindow, this);
        this->m_hWnd = aWindow;
        m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(aWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
        return TRUE;
    }
    HWND UnsubclassWindow()
    {
        HWND window = this->m_hWnd;
        if (window == nullptr) {
            return nullptr;
        }
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
        CWindowObjects::Unbind(window);
        this->m_hWnd = nullptr;
        return window;
    }
    // Makes a window of m_lpszClassName and takes its messages.
    HWND Create(HWND aParent, RECT aRect, LPCWSTR aName = nullptr, DWORD aStyle = 0, DWORD aExStyle = 0,
                UINT_PTR aId = 0)
    {
        HWND window = ::CreateWindowExW(aExStyle, m_lpszClassName, aName, aStyle, aRect.left, aRect.top,
                                        aRect.right - aRect.left, aRect.bottom - aRect.top, aParent,
                                        reinterpret_cast<HMENU>(aId), ResourceInstance(), nullptr);
        if (window != nullptr) {
            SubclassWindow(window);
        }
        return window;
    }

    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = static_cast<CContainedWindowT*>(CWindowObjects::Find(aWindow));
        if (self == nullptr) {
            return ::DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        }
        MSG msg{aWindow, aMessage, aWParam, aLParam, 0, {}};
        const MSG* outer = self->m_pCurrentMsg;
        self->m_pCurrentMsg = &msg;
        LRESULT result = 0;
        BOOL handled =
            self->m_pObject != nullptr &&
            self->m_pObject->ProcessWindowMessage(aWindow, aMessage, aWParam, aLParam, result, self->m_dwMsgMapID);
        self->m_pCurrentMsg = outer;
        if (!handled) {
            result = self->DefWindowProc(aMessage, aWParam, aLParam);
        }
        if (aMessage == WM_NCDESTROY) {
            CWindowObjects::Unbind(aWindow);
            self->m_hWnd = nullptr;
        }
        return result;
    }
};
typedef CContainedWindowT<CWindow> CContainedWindow;

// --- dialogs -------------------------------------------------------------------------------------------------------

// T::IDD names the template in the module's resources. DoModal runs it (the window layer's modal loop, scripted in
// tests); Create makes it modeless. Messages the map takes answer through DWLP_MSGRESULT, except those whose answer
// is the procedure's own (WM_INITDIALOG, WM_CTLCOLOR..., WM_COMPAREITEM ...).
template <class T, class TBase = CWindow>
class CDialogImpl : public TBase, public CMessageMap
{
public:
    const MSG* m_pCurrentMsg = nullptr;
    bool m_bModal = false;

    virtual void OnFinalMessage(HWND /*aWindow*/) {}

    INT_PTR DoModal(HWND aParent = ::GetActiveWindow(), LPARAM aInit = 0)
    {
        m_bModal = true;
        CWindowObjects::Creating() = this;
        INT_PTR result =
            ::DialogBoxParamW(ResourceInstance(), MAKEINTRESOURCEW(T::IDD), aParent, &StartDialogProc, aInit);
        CWindowObjects::Creating() = nullptr;
        return result;
    }
    HWND Create(HWND aParent, LPARAM aInit = 0)
    {
        m_bModal = false;
        CWindowObjects::Creating() = this;
        HWND window =
            ::CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(T::IDD), aParent, &StartDialogProc, aInit);
        CWindowObjects::Creating() = nullptr;
        return window;
    }
    BOOL EndDialog(int aResult) { return ::EndDialog(this->m_hWnd, aResult); }
    LRESULT DefWindowProc() { return 0; }

    static INT_PTR CALLBACK StartDialogProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = static_cast<CDialogImpl*>(CWindowObjects::Find(aWindow));
        if (self == nullptr) {
            self = static_cast<CDialogImpl*>(CWindowObjects::Creating());
            if (self == nullptr) {
                return FALSE;
            }
            CWindowObjects::Creating() = nullptr;
            self->m_hWnd = aWindow;
            CWindowObjects::Bind(aWindow, self);
        }
        MSG msg{aWindow, aMessage, aWParam, aLParam, 0, {}};
        const MSG* outer = self->m_pCurrentMsg;
        self->m_pCurrentMsg = &msg;
        LRESULT result = 0;
        BOOL handled = self->ProcessWindowMessage(aWindow, aMessage, aWParam, aLParam, result, 0);
        self->m_pCurrentMsg = outer;
        if (aMessage == WM_NCDESTROY) {
            CWindowObjects::Unbind(aWindow);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(aWindow);
            return FALSE;
        }
        if (!handled) {
            return FALSE;
        }
        switch (aMessage) {
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM_:
        case WM_CHARTOITEM_:
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON_:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return static_cast<INT_PTR>(result);
        default:
            if (::IsWindow(aWindow)) {
                ::SetWindowLongPtrW(aWindow, DWLP_MSGRESULT, result);
            }
            return TRUE;
        }
    }

private:
    static constexpr UINT WM_VKEYTOITEM_ = 0x002Eu;
    static constexpr UINT WM_CHARTOITEM_ = 0x002Fu;
    static constexpr UINT WM_QUERYDRAGICON_ = 0x0037u;
};

// --- owner draw ----------------------------------------------------------------------------------------------------

// Chained into a parent's map (CHAIN_MSG_MAP(COwnerDraw<T>)) or a control's (CHAIN_MSG_MAP_ALT(COwnerDraw<T>, 1) for
// the reflected forms); T overrides DrawItem, MeasureItem, CompareItem and DeleteItem as it needs.
template <class T>
class COwnerDraw
{
public:
    BEGIN_MSG_MAP_CHAINED(COwnerDraw<T>)
    MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(WM_COMPAREITEM, OnCompareItem)
    MESSAGE_HANDLER(WM_DELETEITEM, OnDeleteItem)
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(OCM_COMPAREITEM, OnCompareItem)
    MESSAGE_HANDLER(OCM_DELETEITEM, OnDeleteItem)
    END_MSG_MAP()

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
    {
        static_cast<T*>(this)->m_bHandledOD = TRUE;
        static_cast<T*>(this)->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(aLParam));
        aHandled = static_cast<T*>(this)->m_bHandledOD;
        return TRUE;
    }
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
    {
        static_cast<T*>(this)->m_bHandledOD = TRUE;
        static_cast<T*>(this)->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(aLParam));
        aHandled = static_cast<T*>(this)->m_bHandledOD;
        return TRUE;
    }
    LRESULT OnCompareItem(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
    {
        static_cast<T*>(this)->m_bHandledOD = TRUE;
        int result = static_cast<T*>(this)->CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(aLParam));
        aHandled = static_cast<T*>(this)->m_bHandledOD;
        return result;
    }
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
    {
        static_cast<T*>(this)->m_bHandledOD = TRUE;
        static_cast<T*>(this)->DeleteItem(reinterpret_cast<DELETEITEMSTRUCT*>(aLParam));
        aHandled = static_cast<T*>(this)->m_bHandledOD;
        return TRUE;
    }

    // What a class that does not draw leaves to the default procedure.
    void DrawItem(LPDRAWITEMSTRUCT) { static_cast<T*>(this)->m_bHandledOD = FALSE; }
    void MeasureItem(LPMEASUREITEMSTRUCT) { static_cast<T*>(this)->m_bHandledOD = FALSE; }
    int CompareItem(COMPAREITEMSTRUCT*)
    {
        static_cast<T*>(this)->m_bHandledOD = FALSE;
        return 0;
    }
    void DeleteItem(DELETEITEMSTRUCT*) { static_cast<T*>(this)->m_bHandledOD = FALSE; }

    BOOL m_bHandledOD = FALSE;
};

} // namespace KwAtl

using namespace KwAtl; // the callers write the library's names as they stand
