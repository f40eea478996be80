#pragma once
// The platform's test pump for a test body: a time-out fails the running test with a message naming what it
// waited for, instead of a bare false.
#include <gtest/gtest.h>

#include <functional>

#include "KwPlatformTestPump.h"

inline bool KwTestPumpUntil(const std::function<bool()>& aDone, const char* aWhat, DWORD aRealMs = 10000)
{
    if (KwPlatformPumpUntil(aDone, aRealMs, aWhat)) {
        return true;
    }
    ADD_FAILURE() << "pumped for " << aRealMs << " ms of real time, but " << aWhat << " did not happen";
    return false;
}

// Pumps until aDone holds for as long as aProgress (a count that moves while the awaited work goes on) keeps moving:
// it fails only after aStallMs of real time without progress, so a loaded machine takes longer but does not fail.
inline bool KwTestPumpWhileProgressing(const std::function<bool()>& aDone, const std::function<long long()>& aProgress,
                                       const char* aWhat, DWORD aStallMs = 10000)
{
    for (;;) {
        const long long last = aProgress();
        KwPlatformPumpUntil([&] { return aDone() || aProgress() != last; }, aStallMs);
        if (aDone()) {
            return true;
        }
        if (aProgress() == last) {
            ADD_FAILURE() << aWhat << " made no progress for " << aStallMs << " ms of real time (stuck at " << last
                          << ")";
            return false;
        }
    }
}
