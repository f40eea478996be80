#pragma once
// Device contexts: memory DCs over a selected bitmap and view DCs (windows, children, the screen) over a surface
// at an origin and inside a visible region; their state, its save stack, coordinates and device capabilities.
// A DC is used by one thread at a time (its window's thread for a view).
#include "KwGdiTypes.h"

extern "C" {
// A memory DC holding the 1x1 monochrome stock bitmap; aDc only names the device (any DC or NULL).
KW_GDI_EXPORT HDC CreateCompatibleDC(HDC aDc);
KW_GDI_EXPORT BOOL DeleteDC(HDC aDc);
// The previous object of that kind; for a region, the clip's complexity. NULL (or HGDI_ERROR) on error; a bitmap
// selected in another DC is refused.
KW_GDI_EXPORT HGDIOBJ SelectObject(HDC aDc, HGDIOBJ aObject);
KW_GDI_EXPORT HGDIOBJ GetCurrentObject(HDC aDc, UINT aType);
KW_GDI_EXPORT int SaveDC(HDC aDc); // the new depth, 0 on error
KW_GDI_EXPORT BOOL RestoreDC(HDC aDc, int aSaved); // aSaved < 0 counts back from the top
KW_GDI_EXPORT COLORREF SetTextColor(HDC aDc, COLORREF aColor);
KW_GDI_EXPORT COLORREF GetTextColor(HDC aDc);
KW_GDI_EXPORT COLORREF SetBkColor(HDC aDc, COLORREF aColor);
KW_GDI_EXPORT COLORREF GetBkColor(HDC aDc);
KW_GDI_EXPORT int SetBkMode(HDC aDc, int aMode);
KW_GDI_EXPORT int GetBkMode(HDC aDc);
KW_GDI_EXPORT int SetPolyFillMode(HDC aDc, int aMode);
KW_GDI_EXPORT int GetPolyFillMode(HDC aDc);
KW_GDI_EXPORT int SetStretchBltMode(HDC aDc, int aMode);
KW_GDI_EXPORT int GetStretchBltMode(HDC aDc);
KW_GDI_EXPORT int SetROP2(HDC aDc, int aMode);
KW_GDI_EXPORT int GetROP2(HDC aDc);
KW_GDI_EXPORT COLORREF SetDCBrushColor(HDC aDc, COLORREF aColor);
KW_GDI_EXPORT COLORREF SetDCPenColor(HDC aDc, COLORREF aColor);
KW_GDI_EXPORT BOOL SetBrushOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld);
KW_GDI_EXPORT int SetMapMode(HDC aDc, int aMode); // MM_TEXT, MM_ISOTROPIC, MM_ANISOTROPIC
KW_GDI_EXPORT int GetMapMode(HDC aDc);
KW_GDI_EXPORT BOOL SetWindowOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld);
KW_GDI_EXPORT BOOL GetWindowOrgEx(HDC aDc, LPPOINT aOrg);
KW_GDI_EXPORT BOOL SetViewportOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld);
KW_GDI_EXPORT BOOL GetViewportOrgEx(HDC aDc, LPPOINT aOrg);
KW_GDI_EXPORT BOOL OffsetViewportOrgEx(HDC aDc, int aDx, int aDy, LPPOINT aOld);
KW_GDI_EXPORT BOOL OffsetWindowOrgEx(HDC aDc, int aDx, int aDy, LPPOINT aOld);
KW_GDI_EXPORT BOOL SetWindowExtEx(HDC aDc, int aX, int aY, LPSIZE aOld); // ignored in MM_TEXT
KW_GDI_EXPORT BOOL SetViewportExtEx(HDC aDc, int aX, int aY, LPSIZE aOld);
KW_GDI_EXPORT BOOL GetWindowExtEx(HDC aDc, LPSIZE aExt);
KW_GDI_EXPORT BOOL GetViewportExtEx(HDC aDc, LPSIZE aExt);
KW_GDI_EXPORT BOOL DPtoLP(HDC aDc, LPPOINT aPoints, int aCount);
KW_GDI_EXPORT BOOL LPtoDP(HDC aDc, LPPOINT aPoints, int aCount);
KW_GDI_EXPORT BOOL MoveToEx(HDC aDc, int aX, int aY, LPPOINT aOld);
KW_GDI_EXPORT BOOL GetCurrentPositionEx(HDC aDc, LPPOINT aPos);
KW_GDI_EXPORT int GetDeviceCaps(HDC aDc, int aIndex);
KW_GDI_EXPORT BOOL GdiFlush();
KW_GDI_EXPORT HWND WindowFromDC(HDC aDc);

// For the window layer: a DC that draws into aSurface (a 32-bit bitmap) with its origin at aOrigin, limited to
// aVisible (surface coordinates; NULL: the whole surface; the region is copied). The view holds the surface.
KW_GDI_EXPORT HDC KwPlatformCreateViewDc(HBITMAP aSurface, POINT aOrigin, HRGN aVisible, HWND aWindow);
// The bits per pixel that GetDeviceCaps(BITSPIXEL) reports for view DCs (the screen's; 32 by default, 8 for
// paths that look for a palette display). The surfaces stay 32 bits.
KW_GDI_EXPORT void KwPlatformSetScreenBitsPixel(int aBits);
}
