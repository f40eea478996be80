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
