#include "KwUserSystem.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "KwPlatformScreenSaver.h"
#include "internal/KwUserInternal.h"
#include "KwUserWindows.h"

namespace {

struct CKwScreen
{
    std::mutex m_Mutex;
    std::vector<RECT> m_Monitors{RECT{0, 0, 1024, 768}};
    BOOL m_MenuAnimation = TRUE;
    int m_MenuAnimationSets = 0;
    BOOL m_DropShadow = FALSE;
};

CKwScreen& Screen()
{
    static CKwScreen* screen = new CKwScreen;
    return *screen;
}

// Monitor handles are 1-based indexes into the list.
HMONITOR MonitorHandle(size_t aIndex)
{
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(aIndex + 1));
}

bool Inside(const RECT& aRect, POINT aPoint)
{
    return aPoint.x >= aRect.left && aPoint.x < aRect.right && aPoint.y >= aRect.top && aPoint.y < aRect.bottom;
}

long long DistanceSquared(const RECT& aRect, POINT aPoint)
{
    long long dx =
        aPoint.x < aRect.left ? aRect.left - aPoint.x : (aPoint.x >= aRect.right ? aPoint.x - aRect.right + 1 : 0);
    long long dy =
        aPoint.y < aRect.top ? aRect.top - aPoint.y : (aPoint.y >= aRect.bottom ? aPoint.y - aRect.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

long long Overlap(const RECT& aA, const RECT& aB)
{
    long long w = std::min(aA.right, aB.right) - std::max(aA.left, aB.left);
    long long h = std::min(aA.bottom, aB.bottom) - std::max(aA.top, aB.top);
    return w > 0 && h > 0 ? w * h : 0;
}

RECT VirtualScreen(const std::vector<RECT>& aMonitors)
{
    RECT all = aMonitors.front();
    for (const RECT& m : aMonitors) {
        all.left = std::min(all.left, m.left);
        all.top = std::min(all.top, m.top);
        all.right = std::max(all.right, m.right);
        all.bottom = std::max(all.bottom, m.bottom);
    }
    return all;
}

BOOL SystemParameters(UINT aAction, UINT aParam, LPVOID aParamPtr)
{
    bool handled = false;
    BOOL result = KwPlatformScreenSaverParameters(aAction, aParam, aParamPtr, handled);
    if (handled) {
        return result;
    }
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    switch (aAction) {
    case SPI_GETWORKAREA:
        if (aParamPtr == nullptr) {
            break;
        }
        *static_cast<RECT*>(aParamPtr) = screen.m_Monitors.front();
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (aParamPtr == nullptr) {
            break;
        }
        *static_cast<UINT*>(aParamPtr) = 400;
        return TRUE;
    case SPI_GETMENUANIMATION:
        if (aParamPtr == nullptr) {
            break;
        }
        *static_cast<BOOL*>(aParamPtr) = screen.m_MenuAnimation;
        return TRUE;
    case SPI_SETMENUANIMATION:
        // The value travels in the pointer argument itself, as Win32 has it.
        screen.m_MenuAnimation = aParamPtr != nullptr ? TRUE : FALSE;
        screen.m_MenuAnimationSets++;
        return TRUE;
    case SPI_GETDROPSHADOW:
        if (aParamPtr == nullptr) {
            break;
        }
        *static_cast<BOOL*>(aParamPtr) = screen.m_DropShadow;
        return TRUE;
    case SPI_SETDROPSHADOW:
        screen.m_DropShadow = aParamPtr != nullptr ? TRUE : FALSE;
        return TRUE;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

int GetSystemMetrics(int aIndex)
{
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    const RECT& primary = screen.m_Monitors.front();
    RECT all = VirtualScreen(screen.m_Monitors);
    switch (aIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return primary.right - primary.left;
    case SM_CYSCREEN:
        return primary.bottom - primary.top;
    case SM_CYFULLSCREEN:
        return primary.bottom - primary.top - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXMAXTRACK:
        return all.right - all.left + 12;
    case SM_CYMAXTRACK:
        return all.bottom - all.top + 12;
    case SM_CXMAXIMIZED:
        return primary.right - primary.left + 8;
    case SM_CYMAXIMIZED:
        return primary.bottom - primary.top + 8;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_SWAPBUTTON:
        return 0;
    case SM_XVIRTUALSCREEN:
        return all.left;
    case SM_YVIRTUALSCREEN:
        return all.top;
    case SM_CXVIRTUALSCREEN:
        return all.right - all.left;
    case SM_CYVIRTUALSCREEN:
        return all.bottom - all.top;
    case SM_CMONITORS:
        return static_cast<int>(screen.m_Monitors.size());
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    default:
        return 0;
    }
}

COLORREF GetSysColor(int aIndex)
{
    // The classic (Windows Standard) scheme.
    static const COLORREF kColors[] = {
        RGB(212, 208, 200), // COLOR_SCROLLBAR
        RGB(58, 110, 165), // COLOR_BACKGROUND
        RGB(10, 36, 106), // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(212, 208, 200), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0), // COLOR_WINDOWFRAME
        RGB(0, 0, 0), // COLOR_MENUTEXT
        RGB(0, 0, 0), // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(212, 208, 200), // COLOR_ACTIVEBORDER
        RGB(212, 208, 200), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(10, 36, 106), // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0), // COLOR_BTNTEXT
        RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64), // COLOR_3DDKSHADOW
        RGB(212, 208, 200), // COLOR_3DLIGHT
        RGB(0, 0, 0), // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(181, 181, 181), // 25: unused
        RGB(0, 0, 128), // COLOR_HOTLIGHT
        RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106), // COLOR_MENUHILIGHT
        RGB(212, 208, 200), // COLOR_MENUBAR
    };
    if (aIndex < 0 || aIndex >= static_cast<int>(sizeof kColors / sizeof kColors[0])) {
        return 0;
    }
    return kColors[aIndex];
}

BOOL SystemParametersInfoA(UINT aAction, UINT aParam, LPVOID aParamPtr, UINT)
{
    return SystemParameters(aAction, aParam, aParamPtr);
}

BOOL SystemParametersInfoW(UINT aAction, UINT aParam, LPVOID aParamPtr, UINT)
{
    return SystemParameters(aAction, aParam, aParamPtr);
}

HMONITOR MonitorFromPoint(POINT aPoint, DWORD aFlags)
{
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    size_t nearest = 0;
    long long best = -1;
    for (size_t i = 0; i < screen.m_Monitors.size(); ++i) {
        if (Inside(screen.m_Monitors[i], aPoint)) {
            return MonitorHandle(i);
        }
        long long d = DistanceSquared(screen.m_Monitors[i], aPoint);
        if (best < 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    if (aFlags == MONITOR_DEFAULTTONULL) {
        return nullptr;
    }
    return MonitorHandle(aFlags == MONITOR_DEFAULTTONEAREST ? nearest : 0);
}

HMONITOR MonitorFromRect(LPCRECT aRect, DWORD aFlags)
{
    if (aRect == nullptr) {
        return aFlags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    }
    {
        CKwScreen& screen = Screen();
        std::lock_guard<std::mutex> lock(screen.m_Mutex);
        size_t bestIndex = 0;
        long long best = 0;
        for (size_t i = 0; i < screen.m_Monitors.size(); ++i) {
            long long o = Overlap(screen.m_Monitors[i], *aRect);
            if (o > best) {
                best = o;
                bestIndex = i;
            }
        }
        if (best > 0) {
            return MonitorHandle(bestIndex);
        }
    }
    POINT centre{(aRect->left + aRect->right) / 2, (aRect->top + aRect->bottom) / 2};
    return MonitorFromPoint(centre, aFlags);
}

HMONITOR MonitorFromWindow(HWND aWindow, DWORD aFlags)
{
    RECT rect{};
    if (!GetWindowRect(aWindow, &rect)) {
        return aFlags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    }
    return MonitorFromRect(&rect, aFlags);
}

BOOL GetMonitorInfoA(HMONITOR aMonitor, LPMONITORINFO aInfo)
{
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    uintptr_t index = reinterpret_cast<uintptr_t>(aMonitor);
    if (aInfo == nullptr || index == 0 || index > screen.m_Monitors.size() || aInfo->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    aInfo->rcMonitor = screen.m_Monitors[index - 1];
    aInfo->rcWork = screen.m_Monitors[index - 1];
    aInfo->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC aDc, LPCRECT aClip, MONITORENUMPROC aProc, LPARAM aParam)
{
    if (aDc != nullptr || aClip != nullptr || aProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<RECT> monitors;
    {
        CKwScreen& screen = Screen();
        std::lock_guard<std::mutex> lock(screen.m_Mutex);
        monitors = screen.m_Monitors;
    }
    // Outside the lock: the callback may ask about the monitors again.
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT rect = monitors[i];
        if (!aProc(MonitorHandle(i), nullptr, &rect, aParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR aMonitor, LPMONITORINFO aInfo)
{
    return GetMonitorInfoA(aMonitor, aInfo);
}

BOOL KwPlatformSetMonitors(const RECT* aMonitors, int aCount)
{
    if (aMonitors == nullptr || aCount < 1 || aCount > 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < aCount; ++i) {
        if (aMonitors[i].right <= aMonitors[i].left || aMonitors[i].bottom <= aMonitors[i].top) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    {
        CKwScreen& screen = Screen();
        std::lock_guard<std::mutex> lock(screen.m_Mutex);
        screen.m_Monitors.assign(aMonitors, aMonitors + aCount);
    }
    LPARAM size = MAKELPARAM(aMonitors[0].right - aMonitors[0].left, aMonitors[0].bottom - aMonitors[0].top);
    EnumWindows(
        [](HWND aWindow, LPARAM aSize) -> BOOL {
            PostMessageA(aWindow, WM_DISPLAYCHANGE, 32, aSize);
            return TRUE;
        },
        size);
    return TRUE;
}

bool KwUserDropShadow()
{
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    return screen.m_DropShadow != FALSE;
}

int KwPlatformMenuAnimationSets()
{
    CKwScreen& screen = Screen();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    return screen.m_MenuAnimationSets;
}
