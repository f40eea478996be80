#pragma once
// System metrics, colours and the virtual screen of the window layer: fixed numbers of the classic look, so that a
// geometry or a pixel a test expects is the same on every machine.
//
// The virtual screen is one monitor of 1024 x 768 unless a test sets others (at most two, side by side or
// anywhere); the work area is the whole monitor. Colours are those of the classic palette. All calls may come
// from any thread.
#include "KwUserTypes.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

#define SPI_GETWORKAREA 0x0030u
#define SPI_GETMOUSEHOVERTIME 0x0066u
#define SPI_GETMENUANIMATION 0x1002u
#define SPI_SETMENUANIMATION 0x1003u
#define SPI_GETDROPSHADOW 0x1024u
#define SPI_SETDROPSHADOW 0x1025u

#define MONITOR_DEFAULTTONULL 0x00000000u
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u
#define MONITOR_DEFAULTTONEAREST 0x00000002u
#define MONITORINFOF_PRIMARY 0x00000001u

typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR aMonitor, HDC aDc, LPRECT aRect, LPARAM aParam);

struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

extern "C" {
KW_USER_EXPORT int GetSystemMetrics(int aIndex); // 0 for an unknown index
KW_USER_EXPORT COLORREF GetSysColor(int aIndex); // 0 for an unknown index
// SPI_GETWORKAREA (RECT), SPI_GETMOUSEHOVERTIME (UINT), SPI_GET/SETMENUANIMATION and SPI_GET/SETDROPSHADOW (BOOL
// in aParamPtr / by aParamPtr's value), and the screen-saver and power actions of KwPlatformScreenSaver.h; FALSE
// with ERROR_INVALID_PARAMETER for anything else. Drop shadows are off by default; while on, the menus' class
// "#32768" has CS_DROPSHADOW.
KW_USER_EXPORT BOOL SystemParametersInfoA(UINT aAction, UINT aParam, LPVOID aParamPtr, UINT aWinIni);
KW_USER_EXPORT BOOL SystemParametersInfoW(UINT aAction, UINT aParam, LPVOID aParamPtr, UINT aWinIni);
KW_USER_EXPORT HMONITOR MonitorFromPoint(POINT aPoint, DWORD aFlags);
KW_USER_EXPORT HMONITOR MonitorFromRect(LPCRECT aRect, DWORD aFlags);
KW_USER_EXPORT HMONITOR MonitorFromWindow(HWND aWindow, DWORD aFlags);
KW_USER_EXPORT BOOL GetMonitorInfoA(HMONITOR aMonitor, LPMONITORINFO aInfo);
KW_USER_EXPORT BOOL GetMonitorInfoW(HMONITOR aMonitor, LPMONITORINFO aInfo);
// Every monitor, the primary one first, with its rectangle, until the callback answers FALSE (then FALSE). Only
// the whole virtual screen: aDc and aClip must be NULL (else FALSE with ERROR_INVALID_PARAMETER).
KW_USER_EXPORT BOOL EnumDisplayMonitors(HDC aDc, LPCRECT aClip, MONITORENUMPROC aProc, LPARAM aParam);
}

// Test: the monitors of the virtual screen (1 or 2; the first is the primary one and should hold the point 0,0).
// FALSE for another count or an empty rectangle. Every top-level window gets WM_DISPLAYCHANGE.
KW_USER_EXPORT BOOL KwPlatformSetMonitors(const RECT* aMonitors, int aCount);
// Whether menus animate (SPI_SETMENUANIMATION), and how many times it was set, for tests.
KW_USER_EXPORT int KwPlatformMenuAnimationSets();
