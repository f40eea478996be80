#pragma once
// The drawing and cursor hooks of the screen capture: the screen source's notices become the capture thread's
// registered messages. Loaded by file name ("kwhooks.dll"); its two entries are bound by name. Any thread.
#include "KwPlatformTypes.h"

#define KW_HOOKS_EXPORT __attribute__((visibility("default")))

extern "C" {
// From then on, every drawn screen rectangle is posted to aThreadId as aDrawMessage (wParam = top << 16 | left,
// lParam = bottom << 16 | right, each signed 16-bit, screen coordinates) and every cursor change as aMouseMessage
// (wParam = the cursor). aCopyMessage is kept, never posted. 1, or 0 when the thread is hooked already or the
// screen cannot be watched.
KW_HOOKS_EXPORT int SetHooks(DWORD aThreadId, UINT aDrawMessage, UINT aCopyMessage, UINT aMouseMessage);
// 1, or 0 when the thread was not hooked.
KW_HOOKS_EXPORT int UnSetHooks(DWORD aThreadId);
}
