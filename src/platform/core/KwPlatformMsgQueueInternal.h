#pragma once
// Seams between the message queue and the socket side inside kwplatform (not exported).
//
// The queue's wait polls its thread's wake-up descriptor together with the sockets selected to windows of that
// thread; the socket side says which descriptors to watch and turns their readiness into posted messages.
// None of these is called with a queue or window lock held.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwPlatformMsgQueue.h"

// Socket side, called by the queue on its own thread.
// Appends the descriptors to watch for the thread (with the socket ids they stand for) and may post notifications
// whose condition is already known to hold; cheap when no socket is selected at all.
void KwPlatformSocketsCollect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aSockets);
// Turns the readiness that poll() reported into notifications (entries with revents 0 are skipped).
void KwPlatformSocketsDispatch(const pollfd* aFds, const uintptr_t* aSockets, size_t aCount);
// The window is gone: its socket selections and host look-ups end without further messages.
void KwPlatformSocketsWindowGone(HWND aWindow);
void KwPlatformLookupsWindowGone(HWND aWindow);

// Queue side, for the socket side.
// Makes the thread's wait look at its sockets again (a selection changed from another thread).
void KwPlatformWakeThread(DWORD aThreadId);
// Removes posted messages (aWindow, aMessage, aWParam) not yet handed out (closesocket drops its notifications).
void KwPlatformDropPosted(HWND aWindow, UINT aMessage, WPARAM aWParam);
