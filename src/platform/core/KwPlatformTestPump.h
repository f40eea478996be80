#pragma once
// Pumps for tests and tools: they run the calling thread's queue the way a program's loop would, but end on a
// condition or a deadline instead of WM_QUIT. Deadlines are real milliseconds, whatever the platform clock does
// (held, manual or sped up), so a pump whose condition never comes ends instead of hanging.
#include <functional>
#include <vector>

#include "KwPlatformMsgQueue.h"

// Pumps the calling thread's queue (Peek/Translate/Dispatch) until aDone gives true or aRealMs of real time passed.
// aDone is also looked at every few real milliseconds while the queue is idle, so a condition another thread makes
// true without posting is seen soon. Gives aDone's last answer. On a time-out with aWhat given, writes
// "KwPlatformPumpUntil: <aWhat> did not happen within <n> ms" to the debug output. A WM_QUIT met while pumping is
// dropped: the test pump is not the program's loop.
KW_PLATFORM_EXPORT bool KwPlatformPumpUntil(std::function<bool()> aDone, DWORD aRealMs, const char* aWhat = nullptr);
// Pumps for aRealMs of real time, then returns.
KW_PLATFORM_EXPORT void KwPlatformPumpFor(DWORD aRealMs);

// Runs the calling thread's queue until nothing in it is ready now, and waits until each of aThreads (other threads
// with a queue) sleeps in its queue's wait with nothing ready: no message, no pending wake, none of the descriptors
// it sleeps on readable. Virtual time is not moved, so with the clock held nothing becomes due meanwhile; what a
// clock advance made due is run. Two looks in a row must find everything settled and no named thread woken in
// between. Gives false when aRealMs of real time pass first (a thread that never settles: busy, or blocked outside
// its queue), writing "KwPlatformSettle: <aWhat> did not settle within <n> ms" to the debug output when aWhat is
// given. A WM_QUIT met while pumping is dropped, as by the pump.
KW_PLATFORM_EXPORT bool KwPlatformSettle(const std::vector<DWORD>& aThreads, DWORD aRealMs,
                                         const char* aWhat = nullptr);
