#pragma once
// Windows of the window layer with their Win32 names: classes in A and W forms, creation and destruction with
// their message order, parent, owner and Z-order, geometry, show and enable state, properties, text, window
// regions. The core's CreateWindowExA, DestroyWindow and DefWindowProcA are the one path of every window; this
// library joins it as a window observer and the window layer (KwPlatformWindowLayer.h) as soon as it is loaded.
//
// Creation sends, in this order: the WH_CBT hook HCBT_CREATEWND (non-zero refuses), WM_GETMINMAXINFO (top-level
// windows), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the parent (children
// without WS_EX_NOPARENTNOTIFY), then for WS_VISIBLE what ShowWindow sends. New children go to the bottom of their
// siblings' Z-order (so that tab order is creation order), new top-level windows to the top of theirs.
// Destruction: HCBT_DESTROYWND (non-zero refuses), WM_PARENTNOTIFY, hiding, owned windows destroyed, focus,
// activation and capture moved away, WM_DESTROY to the window then its children (parents first), WM_NCDESTROY to
// the children then the window (children first; the window's own WM_NCDESTROY is the last message it gets).
//
// Geometry: a child's rectangles are kept in its parent's client points, a top-level window's in screen points.
// The client area is the window less what its styles imply (DefWindowProc's WM_NCCALCSIZE): frame (WS_THICKFRAME
// SM_CXFRAME, WS_DLGFRAME or WS_EX_DLGMODALFRAME SM_CXDLGFRAME, WS_BORDER SM_CXBORDER), edges (WS_EX_CLIENTEDGE
// SM_CXEDGE, WS_EX_STATICEDGE SM_CXBORDER), the caption (WS_CAPTION: SM_CYCAPTION, SM_CYSMCAPTION for tool
// windows), a menu bar (SM_CYMENU) and the scroll bars (SM_CXVSCROLL / SM_CYHSCROLL). AdjustWindowRectEx uses the
// same rules. CW_USEDEFAULT places a top-level window at (kKwDefaultX, kKwDefaultY) with size kKwDefaultWidth x
// kKwDefaultHeight; a child's CW_USEDEFAULT is 0.
//
// Threads: a window belongs to the thread that created it; the calls that change it (create, destroy, show,
// position, parent, text) run its procedure and belong on that thread. The query calls may come from any thread.
// Texts: the A calls use the ANSI code page 1252; windows of ...W classes or made by CreateWindowExW get UTF-16 in
// WM_SETTEXT / WM_GETTEXT, the others ANSI.
#include "KwUserTypes.h"

constexpr int kKwDefaultX = 32;
constexpr int kKwDefaultY = 32;
constexpr int kKwDefaultWidth = 640;
constexpr int kKwDefaultHeight = 480;

extern "C" {
KW_USER_EXPORT ATOM RegisterClassW(const WNDCLASSW* aClass);
KW_USER_EXPORT ATOM RegisterClassExA(const WNDCLASSEXA* aClass);
KW_USER_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* aClass);
KW_USER_EXPORT BOOL UnregisterClassW(LPCWSTR aClassName, HINSTANCE aInstance);
KW_USER_EXPORT BOOL GetClassInfoExA(HINSTANCE aInstance, LPCSTR aClassName, WNDCLASSEXA* aClass);
KW_USER_EXPORT BOOL GetClassInfoExW(HINSTANCE aInstance, LPCWSTR aClassName, WNDCLASSEXW* aClass);
KW_USER_EXPORT int GetClassNameA(HWND aWindow, LPSTR aName, int aMax);
// GCL_STYLE of the window's class (the class is changed for all its windows); 0 with ERROR_INVALID_INDEX for
// other indexes. SetClassLong gives the old value.
KW_USER_EXPORT DWORD GetClassLongA(HWND aWindow, int aIndex);
KW_USER_EXPORT DWORD GetClassLongW(HWND aWindow, int aIndex);
KW_USER_EXPORT DWORD SetClassLongA(HWND aWindow, int aIndex, LONG aValue);
KW_USER_EXPORT DWORD SetClassLongW(HWND aWindow, int aIndex, LONG aValue);
KW_USER_EXPORT int GetClassNameW(HWND aWindow, LPWSTR aName, int aMax);

KW_USER_EXPORT HWND CreateWindowExW(DWORD aExStyle, LPCWSTR aClassName, LPCWSTR aWindowName, DWORD aStyle, int aX,
                                    int aY, int aWidth, int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance,
                                    LPVOID aParam);

// The parent of a child, the owner of a WS_POPUP top-level window, else NULL.
KW_USER_EXPORT HWND GetParent(HWND aWindow);
// Makes aWindow a child of aParent (NULL: of the desktop), at the top of its new siblings; its rectangle keeps its
// numbers (now in the new parent's points). Gives the old parent (the desktop handle for a top-level window).
KW_USER_EXPORT HWND SetParent(HWND aWindow, HWND aParent);
KW_USER_EXPORT HWND GetWindow(HWND aWindow, UINT aCommand);
KW_USER_EXPORT HWND GetAncestor(HWND aWindow, UINT aFlags);
KW_USER_EXPORT HWND GetTopWindow(HWND aWindow);
KW_USER_EXPORT BOOL IsChild(HWND aParent, HWND aWindow);
KW_USER_EXPORT BOOL EnumChildWindows(HWND aParent, WNDENUMPROC aProc, LPARAM aParam);
KW_USER_EXPORT BOOL EnumWindows(WNDENUMPROC aProc, LPARAM aParam);
KW_USER_EXPORT BOOL EnumThreadWindows(DWORD aThreadId, WNDENUMPROC aProc, LPARAM aParam);
KW_USER_EXPORT HWND FindWindowA(LPCSTR aClassName, LPCSTR aWindowName);
KW_USER_EXPORT HWND FindWindowW(LPCWSTR aClassName, LPCWSTR aWindowName);
KW_USER_EXPORT int GetDlgCtrlID(HWND aWindow);

KW_USER_EXPORT BOOL GetWindowRect(HWND aWindow, LPRECT aRect);
KW_USER_EXPORT BOOL GetClientRect(HWND aWindow, LPRECT aRect);
KW_USER_EXPORT BOOL AdjustWindowRect(LPRECT aRect, DWORD aStyle, BOOL aMenu);
KW_USER_EXPORT BOOL AdjustWindowRectEx(LPRECT aRect, DWORD aStyle, BOOL aMenu, DWORD aExStyle);
// Sends WM_WINDOWPOSCHANGING (DefWindowProc keeps a resizable top-level window inside its WM_GETMINMAXINFO
// limits), applies what it leaves, then WM_WINDOWPOSCHANGED (DefWindowProc sends WM_MOVE and WM_SIZE for what
// really changed). Activates a top-level window unless SWP_NOACTIVATE.
// Unless SWP_NOREDRAW (nothing is painted then): a resized, shown or frame-changed window paints again whole; a
// moved one keeps what showed of it (a child's pixels move along, the rest of its new place is invalidated), or
// paints again whole with SWP_NOCOPYBITS; what a child showed before and no longer covers (moved, shrunk, hidden)
// is invalidated in its parent and the windows under it there.
KW_USER_EXPORT BOOL SetWindowPos(HWND aWindow, HWND aInsertAfter, int aX, int aY, int aWidth, int aHeight, UINT aFlags);
KW_USER_EXPORT BOOL MoveWindow(HWND aWindow, int aX, int aY, int aWidth, int aHeight, BOOL aRepaint);
KW_USER_EXPORT BOOL BringWindowToTop(HWND aWindow);
// Client points of aFrom to client points of aTo (NULL: the screen). Gives the offset as MAKELONG(dx, dy).
KW_USER_EXPORT int MapWindowPoints(HWND aFrom, HWND aTo, LPPOINT aPoints, UINT aCount);
KW_USER_EXPORT BOOL ScreenToClient(HWND aWindow, LPPOINT aPoint);
KW_USER_EXPORT BOOL ClientToScreen(HWND aWindow, LPPOINT aPoint);
// The deepest visible window at the screen point (WM_NCHITTEST HTTRANSPARENT lets the point through to the
// windows below); NULL over no window.
KW_USER_EXPORT HWND WindowFromPoint(POINT aPoint);
KW_USER_EXPORT HWND ChildWindowFromPoint(HWND aParent, POINT aPoint);

// SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_MAXIMIZE, SW_MINIMIZE, SW_RESTORE ...
// WM_SHOWWINDOW, then the position messages; top-level windows are activated unless the command says not to.
// Gives whether the window was visible before.
KW_USER_EXPORT BOOL ShowWindow(HWND aWindow, int aCommand);
KW_USER_EXPORT BOOL IsWindowVisible(HWND aWindow); // the window and all its ancestors have WS_VISIBLE
KW_USER_EXPORT BOOL IsZoomed(HWND aWindow);
KW_USER_EXPORT BOOL IsIconic(HWND aWindow);
// WM_ENABLE to the window; disabling the focus window (or its parent) takes the focus away. Gives whether the
// window was disabled before.
KW_USER_EXPORT BOOL EnableWindow(HWND aWindow, BOOL aEnable);
KW_USER_EXPORT BOOL IsWindowEnabled(HWND aWindow);
KW_USER_EXPORT HWND GetDesktopWindow();

// Properties by name (case-insensitive) or MAKEINTATOM.
KW_USER_EXPORT BOOL SetPropA(HWND aWindow, LPCSTR aName, HANDLE aData);
KW_USER_EXPORT BOOL SetPropW(HWND aWindow, LPCWSTR aName, HANDLE aData);
KW_USER_EXPORT HANDLE GetPropA(HWND aWindow, LPCSTR aName);
KW_USER_EXPORT HANDLE GetPropW(HWND aWindow, LPCWSTR aName);
KW_USER_EXPORT HANDLE RemovePropA(HWND aWindow, LPCSTR aName);
KW_USER_EXPORT HANDLE RemovePropW(HWND aWindow, LPCWSTR aName);

// WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH to windows of the calling thread; the kept text of other threads'
// windows is read directly.
KW_USER_EXPORT BOOL SetWindowTextA(HWND aWindow, LPCSTR aText);
KW_USER_EXPORT BOOL SetWindowTextW(HWND aWindow, LPCWSTR aText);
KW_USER_EXPORT int GetWindowTextA(HWND aWindow, LPSTR aText, int aMax);
KW_USER_EXPORT int GetWindowTextW(HWND aWindow, LPWSTR aText, int aMax);
KW_USER_EXPORT int GetWindowTextLengthA(HWND aWindow);
KW_USER_EXPORT int GetWindowTextLengthW(HWND aWindow);

// The window takes the region handle (and frees the one it had through the region deleter). NULL removes it.
KW_USER_EXPORT int SetWindowRgn(HWND aWindow, HRGN aRegion, BOOL aRedraw);
// Copies the window's region (window points) into aRegion: its kind (SIMPLEREGION, COMPLEXREGION, NULLREGION), or
// ERROR when the window has none or either handle is invalid.
KW_USER_EXPORT int GetWindowRgn(HWND aWindow, HRGN aRegion);

// The W forms of the core's calls: the same queue, the same records.
KW_USER_EXPORT LRESULT DefWindowProcW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT LRESULT CallWindowProcW(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// A caller of the other form than the window (SendMessageA to a window of a ...W class, SendMessageW to one of an
// ...A class) has the text of the system's text messages converted both ways: WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH, the characters of WM_CHAR and its kin, EM_REPLACESEL, EM_GETLINE, and the strings of list and
// combo boxes (LB_ADDSTRING, LB_GETTEXT, CB_ADDSTRING ... ; not for an owner-drawn box without ...HASSTRINGS, whose
// lParam is item data). Posted characters are converted as they are queued. Any thread.
KW_USER_EXPORT LRESULT SendMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT BOOL PostMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// The window takes UTF-16 text (its class was registered by a ...W call, or it was made by CreateWindowExW).
KW_USER_EXPORT BOOL IsWindowUnicode(HWND aWindow);
KW_USER_EXPORT LRESULT DispatchMessageW(const MSG* aMsg);
KW_USER_EXPORT BOOL GetMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax);
KW_USER_EXPORT BOOL PeekMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove);
KW_USER_EXPORT LONG_PTR SetWindowLongPtrW(HWND aWindow, int aIndex, LONG_PTR aValue);
KW_USER_EXPORT LONG_PTR GetWindowLongPtrW(HWND aWindow, int aIndex);
KW_USER_EXPORT LONG SetWindowLongW(HWND aWindow, int aIndex, LONG aValue);
KW_USER_EXPORT LONG GetWindowLongW(HWND aWindow, int aIndex);

// Draws attention to a window's top-level window: TRUE turns its caption to the other look and asks for attention
// (the presenter shows it as the display's urgency), FALSE gives it back its own look and withdraws the request;
// activating the window withdraws it too. Gives whether the window was the active one before the call.
KW_USER_EXPORT BOOL FlashWindow(HWND aWindow, BOOL aInvert);
}

// Whether the top-level window asks for attention (FlashWindow), and whether its caption shows the other look.
KW_USER_EXPORT bool KwPlatformWindowAttention(HWND aWindow);
KW_USER_EXPORT bool KwPlatformWindowFlashed(HWND aWindow);

// The region the window holds (SetWindowRgn), NULL for none.
KW_USER_EXPORT HRGN KwPlatformWindowRegion(HWND aWindow);
// The drawing layer frees regions the windows give up; until it registers, they are only forgotten.
KW_USER_EXPORT void KwPlatformSetRegionDeleter(void (*aDeleter)(HRGN aRegion));
