#pragma once
// What the queue offers the socket side inside kwplatform (not exported). The socket side watches its descriptors
// through a wait source and hears of windows that go through an observer (KwPlatformMsgQueueHooks.h).
#include "KwPlatformMsgQueue.h"

// Makes the thread's wait look at its wait sources again (a selection changed from another thread).
void KwPlatformWakeThread(DWORD aThreadId);
// Removes posted messages (aWindow, aMessage, aWParam) not yet handed out (closesocket drops its notifications).
void KwPlatformDropPosted(HWND aWindow, UINT aMessage, WPARAM aWParam);
