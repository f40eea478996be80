#pragma once
// The Tab key of the polling windows: while at least one main window lives on a thread, one WH_KEYBOARD hook of
// that thread watches its keys, and a released Tab goes to the main window that holds the keyboard focus, which
// moves its editor to the next field. Windows come and go in any order: each is found by the focus, never by a
// slot of a table, so no window is called after it left. Thread: the windows' thread.
#include "KwPlatformTypes.h"

class IPollingTabTarget
{
public:
    // Tab was released while the focus was inside aWindow.
    virtual void OnTabReleased() = 0;

protected:
    ~IPollingTabTarget() = default;
};

// Registers the main window; true when the thread's hook is set (installed with the first window).
bool PollingKeyHookAdd(HWND aWindow, IPollingTabTarget* aTarget);
// Forgets the window; the thread's hook goes with its last window.
void PollingKeyHookRemove(HWND aWindow);
// Test hook: whether the calling thread holds the hook.
bool PollingKeyHookInstalled();
