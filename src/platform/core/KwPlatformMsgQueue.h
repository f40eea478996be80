#pragma once
// Per-thread message queues, window classes and hidden windows with their Win32 names.
//
// Threads: every thread gets its own queue the first time it calls any function here (or a window or timer is made
// for it). A window belongs to the thread that created it: only that thread dispatches its messages, destroys it or
// runs its window procedure. PostMessageA, PostThreadMessageA, SendMessageA, IsWindow and the window-long calls may
// come from any thread. When a thread ends, its windows are destroyed (without calls into their procedures), its
// timers dropped and every SendMessageA still waiting on it completes with 0.
//
// Order in which GetMessageA / PeekMessageA hand messages out (see MessageOrder.md):
//   messages sent from other threads (run at once, never returned) -> posted messages, first in first out ->
//   input of the window layer (KwPlatformWindowLayer.h), first in first out -> WM_PAINT of invalidated windows -> WM_TIMER of due timers (only when nothing matching is posted; one pending per
//   timer, however many periods passed) -> WM_QUIT of PostQuitMessage (last).
// A nested GetMessageA/DispatchMessageA loop (a modal loop) works on the same queue the same way.
//
// Handles: HWND values are small ids from a counter, never handed out again, so a stale HWND fails with
// ERROR_INVALID_WINDOW_HANDLE instead of reaching a new window.
//
// Time: timer periods and every time-out here are virtual milliseconds of the platform clock (KwPlatformClock.h).
#include "KwPlatformErrors.h"
#include "KwPlatformTypes.h"

typedef WORD ATOM;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HMENU__;
typedef HMENU__* HMENU;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Shared with the window modules that come later: they include this header for MSG and POINT.
struct POINT
{
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // GetTickCount when the message was posted (or synthesised)
    POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

struct WNDCLASSA
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra; // rounded up to whole pointer-sized slots, so index 0 always holds a LONG_PTR
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName; // a name, or MAKEINTATOM of a registered atom
};
typedef WNDCLASSA* LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTA
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;

#define MAKEINTATOM(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

// Window styles (the window table keeps them; the window layer gives them their meaning).
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_CLOSE 0x0010u
#define WM_PAINT 0x000Fu
#define WM_QUIT 0x0012u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// Window longs: index >= 0 addresses the window's extra bytes; these are the fixed slots.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_USERDATA GWLP_USERDATA

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Queue-status bits for MsgWaitForMultipleObjects. Every kind of message this stand-in makes wakes the wait.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define USER_TIMER_MINIMUM 0x0000000Au // shorter periods are raised to this
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

extern "C" {
// Classes are process-wide, looked up by name (case-insensitive) or atom. RegisterClassA: 0 with
// ERROR_CLASS_ALREADY_EXISTS for a name in use, ERROR_INVALID_PARAMETER for a missing procedure or name.
// UnregisterClassA: FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of it live.
KW_PLATFORM_EXPORT ATOM RegisterClassA(const WNDCLASSA* aClass);
KW_PLATFORM_EXPORT BOOL UnregisterClassA(LPCSTR aClassName, HINSTANCE aInstance);
KW_PLATFORM_EXPORT BOOL GetClassInfoA(HINSTANCE aInstance, LPCSTR aClassName, LPWNDCLASSA aClass);

// Creates a window owned by the calling thread: hidden, and its sizes and menu only kept, unless the window layer is
// loaded (KwPlatformWindowLayer.h), whose observers give it the full Win32 behaviour on the same path.
// WM_NCCREATE and WM_CREATE go to the procedure before it returns; FALSE from the first or -1 from the second
// destroys the window again and gives NULL. Unknown class: NULL with ERROR_CANNOT_FIND_WND_CLASS; a parent that is
// not a window: ERROR_INVALID_WINDOW_HANDLE; WS_CHILD without a parent: ERROR_TLW_WITH_WSCHILD.
KW_PLATFORM_EXPORT HWND CreateWindowExA(DWORD aExStyle, LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX,
                                        int aY, int aWidth, int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance,
                                        LPVOID aParam);
// Owner thread only (else FALSE with ERROR_ACCESS_DENIED). Calls WM_DESTROY then WM_NCDESTROY at once (and for its
// children: WM_DESTROY parents first, WM_NCDESTROY children first), then drops
// the window's timers, its queued messages, its socket selections and pending host look-ups; the HWND is invalid
// afterwards. FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist (any more).
KW_PLATFORM_EXPORT BOOL DestroyWindow(HWND aWindow);
KW_PLATFORM_EXPORT BOOL IsWindow(HWND aWindow);
// The owner's thread id (GetCurrentThreadId of the creating thread), 0 for an invalid window.
KW_PLATFORM_EXPORT DWORD GetWindowThreadProcessId(HWND aWindow, LPDWORD aProcessId);
// Test: GetWindowThreadProcessId gives aProcessId for the window from now on (0: this process again). FALSE for
// an invalid window.
KW_PLATFORM_EXPORT BOOL KwPlatformSetWindowProcessId(HWND aWindow, DWORD aProcessId);

// Window longs. Success leaves the last error untouched, so a caller that clears it first can tell a previous
// value of 0 from a failure. Failure: 0 with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_INDEX (an index whose
// slot does not lie inside the extra bytes).
KW_PLATFORM_EXPORT LONG_PTR SetWindowLongPtrA(HWND aWindow, int aIndex, LONG_PTR aValue);
KW_PLATFORM_EXPORT LONG_PTR GetWindowLongPtrA(HWND aWindow, int aIndex);
KW_PLATFORM_EXPORT LONG SetWindowLongA(HWND aWindow, int aIndex, LONG aValue);
KW_PLATFORM_EXPORT LONG GetWindowLongA(HWND aWindow, int aIndex);

// WM_NCCREATE gives TRUE, WM_CLOSE destroys the window, WM_PAINT validates it; everything else gives 0. With the
// window layer loaded, the layer's default processing runs instead (a superset of these).
KW_PLATFORM_EXPORT LRESULT DefWindowProcA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_PLATFORM_EXPORT LRESULT CallWindowProcA(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Any thread. Queued at the end of the owner's posted messages and wakes the owner. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a destroyed window. A NULL window posts to the calling thread itself.
KW_PLATFORM_EXPORT BOOL PostMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// A message with no window to a thread's queue; FALSE with ERROR_INVALID_THREAD_ID when that thread has no queue.
KW_PLATFORM_EXPORT BOOL PostThreadMessageA(DWORD aThreadId, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Same thread: calls the procedure at once. Other thread: queues the call for the owner and blocks until the owner
// ran it; while it waits, messages sent to the waiting thread are served, so two threads sending to each other do
// not deadlock. Gives 0 with ERROR_INVALID_WINDOW_HANDLE when the window is or becomes invalid.
KW_PLATFORM_EXPORT LRESULT SendMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// TRUE while the calling thread runs a message sent from another thread.
KW_PLATFORM_EXPORT BOOL InSendMessage();
// Answers such a message now with aResult, so its sender goes on while the procedure still runs; FALSE when the
// thread is not running one or answered it already.
KW_PLATFORM_EXPORT BOOL ReplyMessage(LRESULT aResult);
// PostMessageA to a window of the calling thread, for a message that carries no text and a loop that may take it back
// itself: when nothing is posted, the message is kept aside without the queue's lock as the first posted message
// (every retrieval, a nested loop's too, hands it out first); otherwise it is posted as usual. FALSE with
// ERROR_INVALID_WINDOW_HANDLE when the window is gone or another thread's.
KW_PLATFORM_EXPORT BOOL KwPlatformPostToOwnWindow(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Takes back aWindow's aMessage kept aside by KwPlatformPostToOwnWindow when, after what GetMessageA does before it
// takes a message (messages sent from other threads run, readiness of the wait sources becomes posted messages), it
// is still the next message of the calling thread's queue: TRUE, with its parameters. The message is not dispatched.
KW_PLATFORM_EXPORT BOOL KwPlatformTakeOwnMessage(HWND aWindow, UINT aMessage, WPARAM* aWParam, LPARAM* aLParam);
// Waits for aHandle (as WaitForSingleObject, virtual ms) while serving the messages other threads send to the
// calling thread, so that a thread joined here can finish a SendMessage to it; posted messages stay queued. Without
// a queue of its own the calling thread just waits.
KW_PLATFORM_EXPORT DWORD KwPlatformWaitServingSends(HANDLE aHandle, DWORD aMilliseconds);

// Blocks until a message matching the filter is there. aWindow NULL: any window of the thread and thread messages;
// (HWND)-1: thread messages only. aMin = aMax = 0: every message. WM_QUIT is handed out whatever the filter.
// Gives 0 for WM_QUIT, -1 for an invalid window filter, else TRUE.
KW_PLATFORM_EXPORT BOOL GetMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax);
KW_PLATFORM_EXPORT BOOL PeekMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove);
// Blocks until the queue has something to hand out (or a message is sent to this thread).
KW_PLATFORM_EXPORT BOOL WaitMessage();
// Makes WM_CHAR from WM_KEYDOWN when the window layer is loaded; without it, does nothing and gives FALSE.
KW_PLATFORM_EXPORT BOOL TranslateMessage(const MSG* aMsg);
// Calls the procedure of the message's window (or the TIMERPROC of a WM_TIMER); 0 for thread messages and windows
// that are gone or belong to another thread.
KW_PLATFORM_EXPORT LRESULT DispatchMessageA(const MSG* aMsg);
// Sets the thread's quit flag: WM_QUIT with this exit code comes once nothing else is pending.
KW_PLATFORM_EXPORT void PostQuitMessage(int aExitCode);

// Timers of a window (owner thread only) or, with aWindow NULL, of the calling thread (a new id is chosen).
// Setting an existing (window, id) again restarts it with the new period. The period is raised to
// USER_TIMER_MINIMUM; the next period starts when its WM_TIMER is handed out. Gives the id, or 0 with the error.
KW_PLATFORM_EXPORT UINT_PTR SetTimer(HWND aWindow, UINT_PTR aIdEvent, UINT aElapse, TIMERPROC aTimerFunc);
KW_PLATFORM_EXPORT BOOL KillTimer(HWND aWindow, UINT_PTR aIdEvent);

// Waits for the handles (as WaitForMultipleObjects) or for the calling thread's queue: WAIT_OBJECT_0 + aCount when a
// message is there to hand out. The wake mask is accepted; every kind of message wakes the wait.
KW_PLATFORM_EXPORT DWORD MsgWaitForMultipleObjects(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll,
                                                   DWORD aMilliseconds, DWORD aWakeMask);
}

// Marks a window as needing WM_PAINT (for the window modules that come later); one WM_PAINT is handed out after the
// posted messages until the window procedure passes it to DefWindowProcA or the window is validated.
KW_PLATFORM_EXPORT BOOL KwPlatformInvalidateWindow(HWND aWindow);
KW_PLATFORM_EXPORT BOOL KwPlatformValidateWindow(HWND aWindow);

// A modal loop of the calling thread (dialog stand-ins build on it): GetMessageA/TranslateMessage/DispatchMessageA
// until aDone gives true (checked before each wait). A WM_QUIT that ends it is handed back to the enclosing loop
// (posted again with its exit code) and the result is FALSE; TRUE when aDone ended it.
KW_PLATFORM_EXPORT BOOL KwPlatformRunModalLoopWith(bool (*aDone)(void*), void* aContext);
// The same with any callable; the test is reached through a plain function pointer, so no <functional> here.
template <typename TDone>
BOOL KwPlatformRunModalLoop(TDone&& aDone)
{
    auto* done = &aDone;
    using TDonePtr = decltype(done);
    return KwPlatformRunModalLoopWith(
        [](void* aContext) -> bool { return static_cast<bool>((*static_cast<TDonePtr>(aContext))()); },
        const_cast<void*>(static_cast<const void*>(done)));
}
// Depth of the calling thread's nested KwPlatformRunModalLoop calls (0 outside any).
KW_PLATFORM_EXPORT int KwPlatformMessageLoopDepth();

// Unsuffixed names as the ANSI build spells them.
inline ATOM RegisterClass(const WNDCLASSA* aClass)
{
    return RegisterClassA(aClass);
}
inline BOOL UnregisterClass(LPCSTR aClassName, HINSTANCE aInstance)
{
    return UnregisterClassA(aClassName, aInstance);
}
inline BOOL GetClassInfo(HINSTANCE aInstance, LPCSTR aClassName, LPWNDCLASSA aClass)
{
    return GetClassInfoA(aInstance, aClassName, aClass);
}
inline HWND CreateWindowEx(DWORD aExStyle, LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX, int aY,
                           int aWidth, int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    return CreateWindowExA(aExStyle, aClassName, aWindowName, aStyle, aX, aY, aWidth, aHeight, aParent, aMenu,
                           aInstance, aParam);
}
inline HWND CreateWindowA(LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth, int aHeight,
                          HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    return CreateWindowExA(0, aClassName, aWindowName, aStyle, aX, aY, aWidth, aHeight, aParent, aMenu, aInstance,
                           aParam);
}
inline HWND CreateWindow(LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth, int aHeight,
                         HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    return CreateWindowExA(0, aClassName, aWindowName, aStyle, aX, aY, aWidth, aHeight, aParent, aMenu, aInstance,
                           aParam);
}
inline LONG_PTR SetWindowLongPtr(HWND aWindow, int aIndex, LONG_PTR aValue)
{
    return SetWindowLongPtrA(aWindow, aIndex, aValue);
}
inline LONG_PTR GetWindowLongPtr(HWND aWindow, int aIndex)
{
    return GetWindowLongPtrA(aWindow, aIndex);
}
inline LONG SetWindowLong(HWND aWindow, int aIndex, LONG aValue)
{
    return SetWindowLongA(aWindow, aIndex, aValue);
}
inline LONG GetWindowLong(HWND aWindow, int aIndex)
{
    return GetWindowLongA(aWindow, aIndex);
}
inline LRESULT DefWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}
inline LRESULT CallWindowProc(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return CallWindowProcA(aProc, aWindow, aMessage, aWParam, aLParam);
}
inline BOOL PostMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return PostMessageA(aWindow, aMessage, aWParam, aLParam);
}
inline BOOL PostThreadMessage(DWORD aThreadId, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return PostThreadMessageA(aThreadId, aMessage, aWParam, aLParam);
}
inline LRESULT SendMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return SendMessageA(aWindow, aMessage, aWParam, aLParam);
}
inline BOOL GetMessage(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax)
{
    return GetMessageA(aMsg, aWindow, aMin, aMax);
}
inline BOOL PeekMessage(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove)
{
    return PeekMessageA(aMsg, aWindow, aMin, aMax, aRemove);
}
inline LRESULT DispatchMessage(const MSG* aMsg)
{
    return DispatchMessageA(aMsg);
}
