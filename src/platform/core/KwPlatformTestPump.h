#pragma once
// Pumps for tests and tools: they run the calling thread's queue the way a program's loop would, but end on a
// condition or a time-out instead of WM_QUIT.
#include <functional>

#include "KwPlatformMsgQueue.h"

// Pumps the calling thread's queue (Peek/Translate/Dispatch) until aDone gives true or the time-out (virtual ms,
// scaled like every wait and measured in real time, so a clock advance does not cut it short) runs out. Gives
// aDone's last answer. A WM_QUIT met while pumping is dropped: the test pump is not the program's loop.
KW_PLATFORM_EXPORT bool KwPlatformPumpUntil(std::function<bool()> aDone, DWORD aTimeoutMs);
// Pumps for the given virtual time, then returns.
KW_PLATFORM_EXPORT void KwPlatformPumpFor(DWORD aMs);
