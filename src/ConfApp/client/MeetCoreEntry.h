#pragma once
// The entry points the host program calls, exported undecorated. Two ways of running one meeting:
// - LaunchConf runs it whole inside the call (one client per login, its own message loop) and returns when the
//   meeting window is gone: the loop's exit code (1), or 0 when the client did not start. The two values after the
//   instance are not used.
// - LoadConf makes the meeting window hidden on the caller's thread and returns it (0 for a null host window, when
//   another client runs or the window cannot be made); the host shows it and runs its own loop. When the user asks
//   to leave, the host window is sent 0x8400 (wParam 0, lParam 0) and the meeting goes on until the host calls
//   RemoveConf on the same thread; destroying the window posts the quit message (code 1) there.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

extern "C" {
KW_MEETCORE_EXPORT int LaunchConf(HINSTANCE aInstance, DWORD aParam1, DWORD aParam2);
KW_MEETCORE_EXPORT HWND LoadConf(HINSTANCE aInstance, HWND aHostWnd);
KW_MEETCORE_EXPORT void RemoveConf();
}

class CConfManage;
// LaunchConf's controller while its meeting runs, else 0 (tests look at its state through it).
KW_MEETCORE_EXPORT CConfManage* KwMeetCoreRunningManage();
