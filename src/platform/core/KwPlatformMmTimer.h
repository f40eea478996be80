#pragma once
// The multimedia timer's resolution calls. Waits here always run at the platform clock's own resolution, so a
// resolution request is only recorded: callers must still end every one they began. Tests set the device range and
// make the calls fail.
#include <vector>

#include "KwPlatformTypes.h"

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u

struct TIMECAPS
{
    UINT wPeriodMin;
    UINT wPeriodMax;
};
typedef TIMECAPS* LPTIMECAPS;

extern "C" {
// TIMERR_NOCANDO for a null record or a size other than sizeof(TIMECAPS). Default range 1 to 1000000 ms.
KW_PLATFORM_EXPORT MMRESULT timeGetDevCaps(LPTIMECAPS aCaps, UINT aSize);
// TIMERR_NOCANDO for a period outside the device range.
KW_PLATFORM_EXPORT MMRESULT timeBeginPeriod(UINT aPeriod);
// TIMERR_NOCANDO for a period that was not begun (as many ends as begins).
KW_PLATFORM_EXPORT MMRESULT timeEndPeriod(UINT aPeriod);
}

// Test hooks: the device range, calls that fail, and the periods in force now (one entry per begin not ended yet).
KW_PLATFORM_EXPORT void KwPlatformTimerSetDevCaps(UINT aPeriodMin, UINT aPeriodMax);
KW_PLATFORM_EXPORT void KwPlatformTimerSetFails(bool aDevCapsFails, bool aBeginFails);
KW_PLATFORM_EXPORT std::vector<UINT> KwPlatformTimerPeriodsInForce();
