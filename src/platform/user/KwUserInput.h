#pragma once
// Input of the window layer: one injection entry for the mouse and the keyboard, hit testing, capture, focus and
// activation with their messages, the key state, mouse tracking (hover and leave on the platform clock),
// TranslateMessage and cursors.
//
// There is one pointer, one keyboard and one active window for the process (no per-thread input states).
// KwPlatformInjectMouse moves the pointer to a screen point and acts there: without capture it hit-tests
// (WindowFromPoint, WM_NCHITTEST), skips disabled windows, activates an inactive top-level window on a press
// (WM_MOUSEACTIVATE: MA_ACTIVATE, MA_NOACTIVATE, ...ANDEAT eats the press) and sends WM_SETCURSOR; with capture
// the capture window gets every mouse message in its client points. The mouse message itself is queued as input
// for the window's thread: after the posted messages and before WM_PAINT (MessageOrder.md). A second press within
// the double-click time and SM_CXDOUBLECLK points on a CS_DBLCLKS window is a ...BUTTONDBLCLK.
// KwPlatformInjectKey sets the key state at once (GetKeyState gives the state after the last injected key) and
// queues WM_KEYDOWN / WM_KEYUP to the focus window (WM_SYSKEY... while Alt is down, or for F10), or WM_SYSKEY...
// to the active window when nothing has the focus.
//
// Tracking: TrackMouseEvent(TME_LEAVE) queues WM_MOUSELEAVE when the pointer leaves the client area (at once when
// it is not over it); TME_HOVER queues WM_MOUSEHOVER once the pointer rested within SM_CXDOUBLECLK points for the
// hover time (HOVER_DEFAULT 400 ms) of the platform clock, measured by a timer of the window (raised to
// USER_TIMER_MINIMUM, so a 1 ms hover comes after 10 ms). Both end the tracking of that kind.
// Threads: injection from any thread; the focus, capture and activation calls run window procedures and belong on
// the windows' threads.
#include "KwPlatformModules.h" // MAKEINTRESOURCEA
#include "KwUserTypes.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_NONCLIENT 0x00000010u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu
#define WM_NCMOUSEHOVER 0x02A0u
#define WM_NCMOUSELEAVE 0x02A2u
#define WM_NCLBUTTONDBLCLK 0x00A3u
#define WM_NCRBUTTONDOWN 0x00A4u
#define WM_NCRBUTTONUP 0x00A5u
#define WM_NCRBUTTONDBLCLK 0x00A6u
#define WM_NCMBUTTONDOWN 0x00A7u
#define WM_NCMBUTTONUP 0x00A8u
#define WM_NCMBUTTONDBLCLK 0x00A9u
#define WHEEL_DELTA 120

#define INPUT_MOUSE 0u
#define INPUT_KEYBOARD 1u
#define MOUSEEVENTF_MOVE 0x0001u
#define MOUSEEVENTF_LEFTDOWN 0x0002u
#define MOUSEEVENTF_LEFTUP 0x0004u
#define MOUSEEVENTF_RIGHTDOWN 0x0008u
#define MOUSEEVENTF_RIGHTUP 0x0010u
#define MOUSEEVENTF_MIDDLEDOWN 0x0020u
#define MOUSEEVENTF_MIDDLEUP 0x0040u
#define MOUSEEVENTF_WHEEL 0x0800u
#define MOUSEEVENTF_ABSOLUTE 0x8000u
#define KEYEVENTF_KEYUP 0x0002u

struct MOUSEINPUT
{
    LONG dx;
    LONG dy;
    DWORD mouseData; // MOUSEEVENTF_WHEEL: the signed distance
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT
{
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct INPUT
{
    DWORD type;
    union
    {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
    };
};
typedef INPUT* LPINPUT;

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

extern "C" {
KW_USER_EXPORT HWND SetFocus(HWND aWindow); // NULL takes the focus away; gives the previous focus window
KW_USER_EXPORT HWND GetFocus();
KW_USER_EXPORT HWND SetActiveWindow(HWND aWindow);
KW_USER_EXPORT HWND GetActiveWindow();
KW_USER_EXPORT HWND GetForegroundWindow();
KW_USER_EXPORT BOOL SetForegroundWindow(HWND aWindow);
// WM_CAPTURECHANGED goes to the window that loses the capture (lParam: the one that gets it).
KW_USER_EXPORT HWND SetCapture(HWND aWindow);
KW_USER_EXPORT BOOL ReleaseCapture();
KW_USER_EXPORT HWND GetCapture();

KW_USER_EXPORT SHORT GetKeyState(int aKey); // 0x8000 while down; bit 0 toggles with each press
KW_USER_EXPORT SHORT GetAsyncKeyState(int aKey);
KW_USER_EXPORT BOOL GetKeyboardState(BYTE* aState); // 256 bytes

KW_USER_EXPORT BOOL TrackMouseEvent(LPTRACKMOUSEEVENT aTrack);
KW_USER_EXPORT BOOL GetCursorPos(LPPOINT aPoint);
// Moves the pointer as an injected move does (on a display, its pointer too).
KW_USER_EXPORT BOOL SetCursorPos(int aX, int aY);
// Replays mouse and key records in order: headless through the injection entry, on a display through the display
// itself (XTest), whose events come back to the layer's windows as a person's would. An absolute move's 0..65535
// spans the screen; a relative one is in screen points. The count replayed; 0 with ERROR_INVALID_PARAMETER for a
// record size that is not sizeof(INPUT) or a null array.
KW_USER_EXPORT UINT SendInput(UINT aCount, LPINPUT aInputs, int aSize);
// The pointer position (screen points, x low) when the thread's last message was made; here the present one.
KW_USER_EXPORT DWORD GetMessagePos();
KW_USER_EXPORT UINT GetDoubleClickTime();

// The system cursors by IDC_ id (the module must be NULL; module cursors come with the resources).
KW_USER_EXPORT HCURSOR LoadCursorA(HINSTANCE aInstance, LPCSTR aName);
KW_USER_EXPORT HCURSOR LoadCursorW(HINSTANCE aInstance, LPCWSTR aName);
KW_USER_EXPORT HCURSOR SetCursor(HCURSOR aCursor);
KW_USER_EXPORT HCURSOR GetCursor();
KW_USER_EXPORT int ShowCursor(BOOL aShow);
}

enum KwPlatformMouseAction : UINT
{
    KW_MOUSE_MOVE = 0,
    KW_MOUSE_LEFT_DOWN,
    KW_MOUSE_LEFT_UP,
    KW_MOUSE_RIGHT_DOWN,
    KW_MOUSE_RIGHT_UP,
    KW_MOUSE_MIDDLE_DOWN,
    KW_MOUSE_MIDDLE_UP,
    KW_MOUSE_WHEEL, // aWheel: the distance, WHEEL_DELTA per notch (positive: away from the user)
};

// The pointer moves to (aX, aY) in screen points, then acts. FALSE with ERROR_INVALID_PARAMETER for an unknown
// action; TRUE otherwise, also when no window took the input.
KW_USER_EXPORT BOOL KwPlatformInjectMouse(UINT aAction, LONG aX, LONG aY, int aWheel = 0);
KW_USER_EXPORT BOOL KwPlatformInjectKey(UINT aVirtualKey, bool aDown);
// A character that no virtual key stands for (a keysym of another script, a composed one): WM_CHAR to the focus
// window, queued as input after the keys before it (an ANSI window gets it in code page 1252, '?' when it has no
// such character). FALSE with ERROR_INVALID_PARAMETER for 0.
KW_USER_EXPORT BOOL KwPlatformInjectChar(WCHAR aChar);

enum KwPlatformWindowEvent : UINT
{
    KW_WINDOW_ACTIVATE = 0, // the person activated the top-level window
    KW_WINDOW_CLOSE, // asked to close it: WM_SYSCOMMAND SC_CLOSE is posted
    KW_WINDOW_MOVED, // a window manager put it at (aX, aY), screen points
    KW_WINDOW_SIZED, // ... or made it aX x aY
};
// What a window manager did to a top-level window, as the layer's own change (SetWindowPos without activation, so
// WM_WINDOWPOSCHANGING / CHANGED come as for a call). On the window's thread; FALSE with ERROR_INVALID_PARAMETER
// for an unknown event, ERROR_INVALID_WINDOW_HANDLE for a window that is gone.
KW_USER_EXPORT BOOL KwPlatformInjectWindow(HWND aWindow, UINT aEvent, LONG aX = 0, LONG aY = 0);
// The IDC_ number of a system cursor handle (0 for another handle).
KW_USER_EXPORT UINT KwPlatformCursorId(HCURSOR aCursor);
