#include "KwUserDisplayDevices.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "KwUserScreenSource.h"
#include "KwUserSystem.h"

namespace {

std::vector<RECT> Monitors()
{
    std::vector<RECT> monitors;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR aMonitor, HDC, LPRECT, LPARAM aList) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            if (GetMonitorInfoA(aMonitor, &info))
                reinterpret_cast<std::vector<RECT>*>(aList)->push_back(info.rcMonitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

void DeviceName(int aIndex, CHAR* aName, size_t aSize)
{
    std::snprintf(aName, aSize, "\\\\.\\DISPLAY%d", aIndex + 1);
}

} // namespace

BOOL EnumDisplayDevicesA(LPCSTR aDevice, DWORD aIndex, PDISPLAY_DEVICEA aInfo, DWORD aFlags)
{
    (void)aFlags;
    if (aInfo == nullptr || aDevice != nullptr)
        return FALSE;
    const std::vector<RECT> monitors = Monitors();
    if (aIndex >= monitors.size())
        return FALSE;
    const DWORD cb = aInfo->cb;
    std::memset(aInfo, 0, sizeof(*aInfo));
    aInfo->cb = cb;
    DeviceName(static_cast<int>(aIndex), aInfo->DeviceName, sizeof(aInfo->DeviceName));
    std::snprintf(aInfo->DeviceString, sizeof(aInfo->DeviceString), "%s display", KwPlatformScreen()->m_Name);
    aInfo->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (aIndex == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0u);
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR aDevice, DWORD aMode, LPDEVMODEA aDevMode)
{
    if (aDevMode == nullptr || (aMode != ENUM_CURRENT_SETTINGS && aMode != ENUM_REGISTRY_SETTINGS))
        return FALSE;
    const std::vector<RECT> monitors = Monitors();
    size_t index = 0;
    if (aDevice != nullptr && aDevice[0] != 0) {
        for (index = 0; index < monitors.size(); ++index) {
            CHAR name[32];
            DeviceName(static_cast<int>(index), name, sizeof(name));
            if (std::strcmp(name, aDevice) == 0)
                break;
        }
    }
    if (index >= monitors.size())
        return FALSE;
    CKwScreenFormat format;
    KwPlatformScreen()->m_Format(format);
    const RECT& r = monitors[index];
    const WORD size = aDevMode->dmSize;
    std::memset(aDevMode, 0, sizeof(*aDevMode));
    aDevMode->dmSize = size != 0 ? size : static_cast<WORD>(sizeof(*aDevMode));
    DeviceName(static_cast<int>(index), aDevMode->dmDeviceName, sizeof(aDevMode->dmDeviceName));
    aDevMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_POSITION;
    aDevMode->dmPosition = POINT{r.left, r.top};
    aDevMode->dmBitsPerPel = static_cast<DWORD>(format.m_BitsPerPixel);
    aDevMode->dmPelsWidth = static_cast<DWORD>(r.right - r.left);
    aDevMode->dmPelsHeight = static_cast<DWORD>(r.bottom - r.top);
    aDevMode->dmDisplayFrequency = 60;
    return TRUE;
}
