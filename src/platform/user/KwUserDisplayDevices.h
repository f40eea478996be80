#pragma once
// The display devices and their current settings, as the monitors of the virtual screen give them: one attached
// device per monitor ("\\.\DISPLAY1" the primary one, "\\.\DISPLAY2"), at the screen source's depth. All calls
// may come from any thread.
#include "KwUserTypes.h"

#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001u
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004u
#define DISPLAY_DEVICE_MIRRORING_DRIVER 0x00000008u

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))

#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_POSITION 0x00000020u

struct DISPLAY_DEVICEA
{
    DWORD cb;
    CHAR DeviceName[32];
    CHAR DeviceString[128];
    DWORD StateFlags;
    CHAR DeviceID[128];
    CHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEA* PDISPLAY_DEVICEA;

// The display fields of a device mode (the printer fields are not kept).
struct DEVMODEA
{
    CHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINT dmPosition;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
typedef DEVMODEA* LPDEVMODEA;

extern "C" {
// aDevice NULL: the adapters, by index; FALSE past the last one or for a named device (no monitors are listed).
KW_USER_EXPORT BOOL EnumDisplayDevicesA(LPCSTR aDevice, DWORD aIndex, PDISPLAY_DEVICEA aInfo, DWORD aFlags);
// aDevice NULL: the primary device. Only ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS (the same here).
KW_USER_EXPORT BOOL EnumDisplaySettingsA(LPCSTR aDevice, DWORD aMode, LPDEVMODEA aDevMode);
}
