#pragma once
// What the client core does to a window's queue and its dialogs when the window is about to go. UI thread only:
// the window belongs to the calling thread.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

// Posts WM_CLOSE to the window, then removes that window's queued messages without dispatching them, up to and
// including that WM_CLOSE (or until none is left): what was queued for a window that is closing is stale. Messages
// of other windows and of the thread stay queued, and a WM_QUIT met on the way is queued again. 1.
KW_MEETCORE_EXPORT int PostCloseAndFlush(HWND aWindow);

// While a modal dialog runs over the window (it is disabled), ends every visible popup it owns with 1103, walking
// the top-level windows in Z order. Nothing when the window is enabled.
KW_MEETCORE_EXPORT void EndOwnedDialogs(HWND aWindow);

// The result a dialog ended this way gives.
constexpr int KW_DIALOG_ENDED_BY_OWNER = 1103;
