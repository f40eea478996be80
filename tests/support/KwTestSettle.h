#pragma once
// Settling for tests on the framework's threads: the test thread's queue and the network thread's run until
// neither has anything ready now. With the clock held (CKwTestClockHeld) nothing becomes due meanwhile, so a test
// moves time itself, from one due timer to the next, and every timer fires on the advance that makes it due, however
// slow the machine.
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

// Moves the held clock forward by aMs the way a simulated-time controller does: straight to the next due time that
// the window timers of every thread and the framework's timer queues give (a reactor's tick only polls its queue and
// is passed over), settling after each. So every timer due on the way fires in due order with the clock reading its
// due time, what it posts runs before the next due time is taken, and what it schedules fires at its own time; the
// clock ends aMs later.
inline void KwTestAdvance(LONGLONG aMs)
{
    KwTestSettle();
    if (aMs <= 0) {
        return;
    }
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(aMs);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG next = std::min(end, KwPlatformClockNextDue(now));
        KwPlatformClockAdvance(static_cast<LONGLONG>(next - now));
        KwTestSettle();
        if (next >= end) {
            return;
        }
    }
}

// Waits for what comes from outside the clock (a socket's answer) or one tick later (a report put on a zero-delay
// timer): moves the held clock tick by tick (or to a timer due sooner) until aDone holds, at most aMaxMs of virtual time in all, then waits in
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
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG due = KwPlatformClockNextDue(now);
        LONGLONG step = std::min(kKwTestTickMs, aMaxMs - advanced);
        if (due - now < static_cast<ULONGLONG>(step)) {
            step = static_cast<LONGLONG>(due - now);
        }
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
