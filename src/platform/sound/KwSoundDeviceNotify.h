#pragma once
// Device-interface notifications with their user32 names: windows register for a device interface class and get
// WM_DEVICECHANGE when a device of it arrives or goes (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, lParam a
// DEV_BROADCAST_DEVICEINTERFACE record of the form they registered with), and DBT_DEVNODES_CHANGED (lParam 0).
//
// The message is sent, as Windows sends it, so the record lives as long as the window procedure runs: the sender
// waits until the window's thread has handled it. The process has a module "user32" (a table of the platform's
// modules, KwPlatformModules.h) whose exports are the three calls here, so callers bind them by name as on
// Windows; tests may replace or remove that table.
// All calls may come from any thread.
#include "KwPlatformGuid.h"
#include "KwPlatformTypes.h"
#include "KwSoundExport.h"

typedef void* HDEVNOTIFY;

#define WM_DEVICECHANGE 0x0219u
#define DBT_DEVNODES_CHANGED 0x0007u
#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005u
#define DEVICE_NOTIFY_WINDOW_HANDLE 0x00000000u
#define DEVICE_NOTIFY_ALL_INTERFACE_CLASSES 0x00000004u

struct DEV_BROADCAST_HDR
{
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
typedef DEV_BROADCAST_HDR* PDEV_BROADCAST_HDR;

// A record's name runs past its declared one character; dbcc_size counts the whole record.
struct DEV_BROADCAST_DEVICEINTERFACE_A
{
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1];
};
struct DEV_BROADCAST_DEVICEINTERFACE_W
{
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    WCHAR dbcc_name[1];
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32, "the filter's size as callers fill it");
typedef DEV_BROADCAST_DEVICEINTERFACE_A* PDEV_BROADCAST_DEVICEINTERFACE_A;
typedef DEV_BROADCAST_DEVICEINTERFACE_W* PDEV_BROADCAST_DEVICEINTERFACE_W;

// The interface class of audio devices.
inline constexpr GUID KSCATEGORY_AUDIO = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

extern "C" {
// aFilter a DEV_BROADCAST_DEVICEINTERFACE record (dbcc_size at least 32, type DBT_DEVTYP_DEVICEINTERFACE); aFlags
// DEVICE_NOTIFY_WINDOW_HANDLE, with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES for every class. NULL with
// ERROR_INVALID_PARAMETER for another record or flag, ERROR_INVALID_WINDOW_HANDLE for no window.
KW_SOUND_EXPORT HDEVNOTIFY RegisterDeviceNotificationA(HANDLE aRecipient, LPVOID aFilter, DWORD aFlags);
KW_SOUND_EXPORT HDEVNOTIFY RegisterDeviceNotificationW(HANDLE aRecipient, LPVOID aFilter, DWORD aFlags);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not registered.
KW_SOUND_EXPORT BOOL UnregisterDeviceNotification(HDEVNOTIFY aHandle);
}

// Sends aEvent (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) for a device of aClass named aName to every window
// registered for that class; returns how many windows it reached.
KW_SOUND_EXPORT int KwSoundAnnounceDeviceInterface(const GUID& aClass, UINT aEvent, const char* aName);
// Sends DBT_DEVNODES_CHANGED to every registered window.
KW_SOUND_EXPORT int KwSoundAnnounceDevNodesChanged();
// Test: puts the "user32" table back as it is at start.
KW_SOUND_EXPORT void KwSoundRegisterUser32Module();
