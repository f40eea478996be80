/*
 * Gives the window layer the Win32 vocabulary that its callers and its own sources share: handle
 * types, records passed by pointer, callback signatures and numeric constants. It holds
 * declarations and macros only, with no state or functions. Records reach a window procedure or
 * hook through lParam, while the constants fill wParam, flag words and results. Member order and
 * numeric values form the contract here, since code written for Win32 fills records by position
 * and compares raw numbers.
 */
#pragma once
// Records, message numbers, styles and flags of the window layer with their Win32 names and values.
#include "KwGdiTypes.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserExport.h"

// Signed 16-bit pair, the same width as the coordinates packed into a mouse message's lParam, so a
// point left of or above the origin keeps its sign.
struct POINTS
{
    SHORT x;
    SHORT y;
};

// The tag structs are declared but not defined here, so each handle is a pointer type of its own:
// passing an HMONITOR where an HACCEL is wanted does not compile.
struct HHOOK__;
typedef HHOOK__* HHOOK;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HACCEL__;
typedef HACCEL__* HACCEL;
struct HRSRC__;
typedef HRSRC__* HRSRC;
// A plain HANDLE alias, so the compiler does not tell it apart from other uses of HANDLE as it
// does the tagged handles above.
typedef HANDLE HGLOBAL;

// Height comes before width and y before x, the reverse of the CreateWindowEx arguments. An
// initialiser by position must follow this order.
struct CREATESTRUCTW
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
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

struct WNDCLASSEXA
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
// The older class record: WNDCLASSEXW without cbSize in front and hIconSm at the end. The missing
// cbSize shifts the members, so one must not be cast to the other.
struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// Travels by pointer with WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. SetWindowPos keeps it on
// its stack, so a receiver may edit it during the first message but must not hold on to the
// pointer.
struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// lParam of HCBT_CREATEWND.
struct CBT_CREATEWNDA
{
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
};
// The unsuffixed name stands for the ANSI record, so lpcs leads to a CREATESTRUCTA with narrow
// strings.
typedef CBT_CREATEWNDA CBT_CREATEWND;

struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

typedef LRESULT(CALLBACK* HOOKPROC)(int aCode, WPARAM aWParam, LPARAM aLParam);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND aWindow, LPARAM aParam);

// The smallest int, so it cannot be mistaken for a real coordinate; test for it before doing
// arithmetic, as negating it or subtracting from it overflows.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Window styles: KwPlatformMsgQueue.h.

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
// Keeps both KwUserShowWindow and SetWindowPos from activating the window; showing and placing
// still work.
#define WS_EX_NOACTIVATE 0x08000000u

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_SAVEBITS 0x0800u
#define CS_DROPSHADOW 0x00020000u

// Negative, because class offsets from 0 upwards address the class's extra bytes.
#define GCL_STYLE (-26)

// Messages (those of the core are in KwPlatformMsgQueue.h).
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_ACTIVATEAPP 0x001Cu
#define WM_CANCELMODE 0x001Fu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_GETMINMAXINFO 0x0024u
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
// lParam is a WINDOWPOS*. What a receiver writes there is what SetWindowPos then applies, except
// hwnd, which is set back.
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_NOTIFY 0x004Eu
#define WM_CONTEXTMENU 0x007Bu
#define WM_STYLECHANGING 0x007Cu
#define WM_STYLECHANGED 0x007Du
#define WM_DISPLAYCHANGE 0x007Eu
#define WM_SETICON 0x0080u
#define WM_GETICON 0x007Fu
#define ICON_SMALL 0
#define ICON_BIG 1
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
// Equals WM_KEYDOWN, as WM_MOUSEFIRST equals WM_MOUSEMOVE. These are bounds for range tests; using
// a bound and its twin as cases of one switch does not compile.
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_DEADCHAR 0x0103u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_KEYLAST 0x0109u
#define WM_SYSCOMMAND 0x0112u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENU 0x0116u
#define WM_INITMENUPOPUP 0x0117u
#define WM_MENUSELECT 0x011Fu
#define WM_ENTERIDLE 0x0121u
#define WM_UNINITMENUPOPUP 0x0125u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSELAST 0x020Au
#define WM_PARENTNOTIFY 0x0210u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_CAPTURECHANGED 0x0215u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_MOUSEHOVER 0x02A1u
#define WM_MOUSELEAVE 0x02A3u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u
#define WM_PRINTCLIENT 0x0318u

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// SetWindowPos.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
// HWND_TOP is the null handle, so a null insert-after means "to the top", not "leave the order".
// Callers that want the order kept must pass SWP_NOZORDER. These four are markers, not windows,
// and must not be looked up.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// GetWindow.
#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u
#define GW_CHILD 5u
#define GW_ENABLEDPOPUP 6u

// GetAncestor.
#define GA_PARENT 1u
#define GA_ROOT 2u
#define GA_ROOTOWNER 3u

// WM_NCHITTEST results.
#define HTERROR (-2)
// The one result that makes HitAmong go on to the next window; even HTNOWHERE and HTERROR count
// there as a hit.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
// The eight sizing codes run without a gap from 10 to 17, so a range test finds them.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// WM_ACTIVATE wParam, WM_MOUSEACTIVATE results.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// Hooks.
#define WH_CBT 5
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_ACTIVATE 5
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_SETFOCUS 9

// WM_SYSCOMMAND.
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_KEYMENU 0xF100u
#define SC_RESTORE 0xF120u

// Scroll bar ids of the window scroll bars (and of WM_HSCROLL / WM_VSCROLL codes, see the controls).
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2

// The cast through SHORT restores the sign: a low word of 0xFFF6 gives -10, where LOWORD alone
// would give 65526 on a monitor left of the primary one.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))
// The step through DWORD keeps the upper half of a 64-bit value zero. MAKELPARAM(-10, 20) is
// 0x0014FFF6, from which GET_X_LPARAM reads -10 and GET_Y_LPARAM 20. Coordinates beyond 16 bits
// lose their high bits.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
