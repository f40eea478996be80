#pragma once
// Settling for tests on the framework's threads: the test thread's queue and the network thread's run until
// neither has anything ready now. With the clock held (CKwTestClockHeld) nothing becomes due meanwhile, so a test
// moves time itself, tick by tick, and every timer fires on the tick that makes it due, however slow the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwThread.h"
#include "KwThreadManager.h"

// The period of the reactors' timer checks (their window timer), in virtual ms.
constexpr LONGLONG kKwTestTickMs = 30;

// Runs this thread's queue and waits until the network thread (when the framework runs) sleeps with nothing
// ready. Not settling within aRealMs of real time fails the test.
inline bool KwTestSettle(DWORD aRealMs = 10000)
{
    std::vector<DWORD> threads;
    CKwThreadManager* manager = CKwThreadManager::Instance();
    CKwThread* network = manager != nullptr ? manager->GetThread(CKwThreadManager::TT_NETWORK) : nullptr;
    if (network != nullptr) {
        threads.push_back(network->GetThreadId());
    }
    if (KwPlatformSettle(threads, aRealMs, "the test and network threads")) {
        return true;
    }
    ADD_FAILURE() << "the test and network threads did not settle within " << aRealMs << " ms of real time";
    return false;
}

// Moves the held clock forward by aMs in steps of at least one tick (as even as they come), settling after each, so
// that every step makes the reactors' tick due: the timers due on the way fire in turn, those due by the end have
// fired, and what they schedule fires at its own time, as if the time had passed.
inline void KwTestAdvance(LONGLONG aMs)
{
    KwTestSettle();
    if (aMs <= 0) {
        return;
    }
    const LONGLONG steps = std::max<LONGLONG>(1, aMs / kKwTestTickMs);
    for (LONGLONG i = 0; i < steps; ++i) {
        KwPlatformClockAdvance(aMs / steps + (i < aMs % steps ? 1 : 0));
        KwTestSettle();
    }
}

// Waits for what comes from outside the clock (a socket's answer) or one tick later (a report put on a zero-delay
// timer): moves the held clock tick by tick until aDone holds, at most aMaxMs of virtual time in all, then waits in
// real time only, up to aRealMs. A time-out fails the test naming aWhat. aDone runs on the test thread.
inline bool KwTestAdvanceUntil(const std::function<bool()>& aDone, const char* aWhat,
                               LONGLONG aMaxMs = 2 * kKwTestTickMs, DWORD aRealMs = 10000)
{
    LONGLONG advanced = 0;
    KwTestSettle();
    for (;;) {
        if (aDone()) {
            return true;
        }
        if (advanced >= aMaxMs) {
            break;
        }
        LONGLONG step = std::min(kKwTestTickMs, aMaxMs - advanced);
        KwPlatformClockAdvance(step);
        advanced += step;
        KwTestSettle();
    }
    if (KwPlatformPumpUntil(aDone, aRealMs, aWhat)) {
        return true;
    }
    ADD_FAILURE() << aWhat << " did not happen within " << aMaxMs << " ms of held time and " << aRealMs
                  << " ms of real time";
    return false;
}
