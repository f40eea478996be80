/*
 * Hands the caller's function to EnumDisplayMonitors as its LPARAM, and ReportMonitor casts it
 * back and calls it for each monitor.
 */
#include "DualScreen.h"

namespace {

BOOL CALLBACK ReportMonitor(HMONITOR aMonitor, HDC, LPRECT aRect, LPARAM aParam)
{
    reinterpret_cast<LPDUALSCREENPROC>(aParam)(aMonitor, aRect);
    // TRUE whatever the callback answered, because FALSE would end the enumeration.
    return TRUE;
}

} // namespace

BOOL GetDualScreen(LPDUALSCREENPROC aCallback)
{
    if (aCallback == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return EnumDisplayMonitors(nullptr, nullptr, ReportMonitor, reinterpret_cast<LPARAM>(aCallback));
}

HMONITOR GetMonitorFromWindow(HWND aWindow, DWORD aFlags)
{
    return MonitorFromWindow(aWindow, aFlags);
}
