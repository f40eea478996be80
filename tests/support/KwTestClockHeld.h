#pragma once
// Puts the platform's clock in manual mode for one test: only KwPlatformClockAdvance moves it, so a slow machine
// cannot make a timer due between two steps, and timers fire on the advance that makes them due. Real time takes
// over again on scope exit (waits at process exit would otherwise never end).
#include "KwPlatformClock.h"

class CKwTestClockHeld
{
public:
    CKwTestClockHeld() { KwPlatformClockSetManual(true); }
    ~CKwTestClockHeld() { KwPlatformClockSetManual(false); }
    CKwTestClockHeld(const CKwTestClockHeld&) = delete;
    CKwTestClockHeld& operator=(const CKwTestClockHeld&) = delete;
};
