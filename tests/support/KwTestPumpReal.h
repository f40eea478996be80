#pragma once
// Pumps the calling thread's messages until aDone holds or aRealMs of real time have passed. It polls, so it also
// works while the platform clock is held (CKwTestClockHeld), when a wait counted on the virtual clock never ends.
#include <chrono>
#include <functional>
#include <thread>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"

inline bool KwTestPumpUntilReal(const std::function<bool()>& aDone, int aRealMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aRealMs);
    for (;;) {
        if (KwPlatformPumpUntil(aDone, 0) || aDone())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
