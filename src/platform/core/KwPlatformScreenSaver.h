#pragma once
// The screen saver and the monitor power time-outs, as SystemParametersInfo reads and sets them (the window layer
// hands these actions here). Headless they are a record in memory that starts as a desktop user's settings
// (screen saver on, 600 s; low power after 600 s, off after 900 s); a presenter that drives a real display
// installs a back end, which is told the settings after every change. No change is written to a user profile.
// All calls may come from any thread.
#include "KwPlatformTypes.h"

#define SPI_GETSCREENSAVETIMEOUT 0x000Eu
#define SPI_SETSCREENSAVETIMEOUT 0x000Fu
#define SPI_GETSCREENSAVEACTIVE 0x0010u
#define SPI_SETSCREENSAVEACTIVE 0x0011u
#define SPI_GETLOWPOWERTIMEOUT 0x004Fu
#define SPI_GETPOWEROFFTIMEOUT 0x0050u
#define SPI_SETLOWPOWERTIMEOUT 0x0051u
#define SPI_SETPOWEROFFTIMEOUT 0x0052u

struct CKwScreenSaverState
{
    BOOL m_Active = TRUE;
    UINT m_Timeout = 600; // seconds
    UINT m_LowPowerTimeout = 600;
    UINT m_PowerOffTimeout = 900;
};

// Told the whole state after each change, on the thread that changed it.
typedef void (*KwPlatformScreenSaverBackEnd)(const CKwScreenSaverState& aState);

// The actions above: the GET ones write the value (BOOL or int) through aParamPtr, the SET ones take it in aParam.
// aHandled becomes false for any other action (the result is then FALSE). A GET with a null pointer gives FALSE
// with ERROR_INVALID_PARAMETER.
KW_PLATFORM_EXPORT BOOL KwPlatformScreenSaverParameters(UINT aAction, UINT aParam, LPVOID aParamPtr, bool& aHandled);
// Null: headless again.
KW_PLATFORM_EXPORT void KwPlatformSetScreenSaverBackEnd(KwPlatformScreenSaverBackEnd aBackEnd);
// For tests: the settings now, how many SET calls changed them, and a fresh start with the given settings.
KW_PLATFORM_EXPORT CKwScreenSaverState KwPlatformScreenSaverNow();
KW_PLATFORM_EXPORT unsigned KwPlatformScreenSaverChanges();
KW_PLATFORM_EXPORT void KwPlatformScreenSaverReset(const CKwScreenSaverState& aState);
