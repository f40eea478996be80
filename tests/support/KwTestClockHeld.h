#pragma once
// Holds the platform's virtual clock still for one test, so that only KwPlatformClockAdvance moves it and a slow
// machine cannot make a timer due between two steps. The speed comes back on scope exit: waits at process exit
// are scaled by it.
#include "KwPlatformClock.h"

class CKwTestClockHeld
{
public:
    CKwTestClockHeld() { KwPlatformClockSetSpeed(1e-9); }
    ~CKwTestClockHeld() { KwPlatformClockSetSpeed(1.0); }
    CKwTestClockHeld(const CKwTestClockHeld&) = delete;
    CKwTestClockHeld& operator=(const CKwTestClockHeld&) = delete;
};
