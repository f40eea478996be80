#pragma once
// The second-screen helper: each monitor with its handle and rectangle, and the monitor of a window. The monitors
// are the window layer's (KwPlatformSetMonitors in tests). Calls come from the user-interface thread.
#include "KwUserSystem.h"
#include "KwUserTypes.h"

#define DUALSCREEN_EXPORT __attribute__((visibility("default")))

// Called once per monitor, the primary one first; the answer is not used (every monitor is reported).
typedef BOOL (*LPDUALSCREENPROC)(HMONITOR aMonitor, LPRECT aRect);

extern "C" {
// Calls aCallback for every monitor on the calling thread before it returns; FALSE for a null callback.
DUALSCREEN_EXPORT BOOL GetDualScreen(LPDUALSCREENPROC aCallback);
// The monitor that holds the larger part of the window (MonitorFromWindow); aFlags as there (0: none for a window
// on no monitor).
DUALSCREEN_EXPORT HMONITOR GetMonitorFromWindow(HWND aWindow, DWORD aFlags);
}
