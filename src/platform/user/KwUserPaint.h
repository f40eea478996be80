#pragma once
// Painting windows: every top-level window owns a 32-bit surface the size of its window rectangle; a window's DC
// (client or whole window) is a view into its top-level's surface at the window's place, limited to what its
// ancestors, its clip styles and its top-level's window region leave visible. Update regions, WM_PAINT with
// BeginPaint/EndPaint, WM_ERASEBKGND with the class brush, the classic frame on WM_NCPAINT, and the virtual screen
// (GetDC(NULL)) composed from the visible top-level surfaces in Z order. A window's DC is used on its thread.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// ScrollWindowEx
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
#define SW_ERASE 0x0004u
#define SW_SMOOTHSCROLL 0x0010u

#define PRF_CHECKVISIBLE 0x00000001u
#define PRF_NONCLIENT 0x00000002u
#define PRF_CLIENT 0x00000004u
#define PRF_ERASEBKGND 0x00000008u
#define PRF_CHILDREN 0x00000010u

extern "C" {
KW_USER_EXPORT HDC BeginPaint(HWND aWindow, LPPAINTSTRUCT aPaint);
KW_USER_EXPORT BOOL EndPaint(HWND aWindow, const PAINTSTRUCT* aPaint);
// NULL: the virtual screen, composed now from the visible top-level windows.
KW_USER_EXPORT HDC GetDC(HWND aWindow);
KW_USER_EXPORT HDC GetWindowDC(HWND aWindow);
KW_USER_EXPORT int ReleaseDC(HWND aWindow, HDC aDc);
// aWindow NULL: every top-level window. A NULL rectangle or region: the whole client area.
KW_USER_EXPORT BOOL InvalidateRect(HWND aWindow, const RECT* aRect, BOOL aErase);
KW_USER_EXPORT BOOL InvalidateRgn(HWND aWindow, HRGN aRegion, BOOL aErase);
KW_USER_EXPORT BOOL ValidateRect(HWND aWindow, const RECT* aRect);
KW_USER_EXPORT BOOL ValidateRgn(HWND aWindow, HRGN aRegion);
KW_USER_EXPORT BOOL GetUpdateRect(HWND aWindow, LPRECT aRect, BOOL aErase);
KW_USER_EXPORT int GetUpdateRgn(HWND aWindow, HRGN aRegion, BOOL aErase);
// Sends WM_PAINT now when the window has something to paint.
KW_USER_EXPORT BOOL UpdateWindow(HWND aWindow);
KW_USER_EXPORT BOOL RedrawWindow(HWND aWindow, const RECT* aRect, HRGN aRegion, UINT aFlags);
KW_USER_EXPORT HBRUSH GetSysColorBrush(int aIndex);
// Moves the client area's pixels in aScroll (NULL: all of it) by (aDx, aDy), drawing only inside aClip (NULL: the
// client area); the band it uncovers, with any waiting update moved along, goes to aUpdate and aUpdateRect
// (optional) and with SW_INVALIDATE into the update region (SW_ERASE: erased first). SW_SCROLLCHILDREN moves the
// children too (those meeting aScroll when one is given). The kind of the uncovered region, or ERROR.
KW_USER_EXPORT int ScrollWindowEx(HWND aWindow, int aDx, int aDy, const RECT* aScroll, const RECT* aClip, HRGN aUpdate,
                                  LPRECT aUpdateRect, UINT aFlags);

// Pictures of a window (its part of its top-level's surface, frame included) and of the virtual screen.
KW_USER_EXPORT BOOL KwPlatformSaveWindowPng(HWND aWindow, const char* aPath);
KW_USER_EXPORT BOOL KwPlatformSaveScreenPng(const char* aPath);
// The surface of a top-level window (made or resized to its window rectangle now); NULL for other windows.
KW_USER_EXPORT HBITMAP KwPlatformWindowSurface(HWND aWindow);
}
