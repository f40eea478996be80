#pragma once
// Global hot keys of the process. A registration takes a key with its modifiers for one window (or the thread,
// for NULL) under an id; a press of that combination then comes to it as WM_HOTKEY (wParam the id, lParam the
// modifiers low and the key high) posted to its queue, and the key itself goes to nobody.
//
// Presses come from the layer's key injection (the modifiers are the keys held down at the time) and, when a
// presenter is on, from the display: the presenter grabs the combination on its root window, so the person's
// press reaches us whichever program has the keyboard. A combination that another program of the display grabbed
// already, or that a window of ours holds, is refused with ERROR_HOTKEY_ALREADY_REGISTERED. A destroyed window's
// registrations end with it. Any thread.
#include "KwUserTypes.h"

#define MOD_ALT 0x0001u
#define MOD_CONTROL 0x0002u
#define MOD_SHIFT 0x0004u
#define MOD_WIN 0x0008u
#define MOD_NOREPEAT 0x4000u
#define WM_HOTKEY 0x0312u

constexpr long ERROR_HOTKEY_ALREADY_REGISTERED = 1409L;
constexpr long ERROR_HOTKEY_NOT_REGISTERED = 1419L;

extern "C" {
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that is not there or belongs to another thread,
// ERROR_INVALID_PARAMETER for a key outside 1..254 or unknown modifier bits. A second registration of the same
// window and id replaces the first.
KW_USER_EXPORT BOOL RegisterHotKey(HWND aWindow, int aId, UINT aModifiers, UINT aVirtualKey);
// FALSE with ERROR_HOTKEY_NOT_REGISTERED when the window holds no such id.
KW_USER_EXPORT BOOL UnregisterHotKey(HWND aWindow, int aId);
}

// A press of aVirtualKey with exactly the modifiers aModifiers (MOD_... without MOD_NOREPEAT): true when a
// registration took it (its WM_HOTKEY is posted). aRepeat: the key was down already, which a MOD_NOREPEAT
// registration ignores (and still takes).
KW_USER_EXPORT bool KwPlatformHotKeyPressed(UINT aModifiers, UINT aVirtualKey, bool aRepeat = false);
