#pragma once
// The multimedia timer: one-shot and periodic events on a timer thread of its own, timed by the platform clock
// (KwPlatformClock.h), so under the manual clock they fire on the advance that makes them due. The resolution calls: Waits here always run at the platform clock's own resolution, so a
// resolution request is only recorded: callers must still end every one they began. Tests set the device range and
// make the calls fail.
#include <vector>

#include "KwPlatformTypes.h"

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u

typedef void(CALLBACK* LPTIMECALLBACK)(UINT aTimerId, UINT aMsg, DWORD_PTR aUser, DWORD_PTR aReserved1,
                                       DWORD_PTR aReserved2);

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
// The timer's id (never 0), or 0 for a null callback, a delay outside the device range or flags other than
// TIME_ONESHOT / TIME_PERIODIC with TIME_CALLBACK_FUNCTION. The callback runs on the timer thread; a periodic
// timer's next time is counted from its last due time, not from when its callback ended. A one-shot timer is
// gone after its callback began (its id may then be killed from inside the callback without harm).
KW_PLATFORM_EXPORT MMRESULT timeSetEvent(UINT aDelay, UINT aResolution, LPTIMECALLBACK aCallback, DWORD_PTR aUser,
                                         UINT aEvent);
// When it returns the timer's callback is not running and will not run again (unless called from that callback).
// MMSYSERR_INVALPARAM (11) for an id that is not a timer now.
KW_PLATFORM_EXPORT MMRESULT timeKillEvent(UINT aTimerId);
}

// Test hooks: the device range, calls that fail, and the periods in force now (one entry per begin not ended yet).
KW_PLATFORM_EXPORT void KwPlatformTimerSetDevCaps(UINT aPeriodMin, UINT aPeriodMax);
KW_PLATFORM_EXPORT void KwPlatformTimerSetFails(bool aDevCapsFails, bool aBeginFails);
KW_PLATFORM_EXPORT std::vector<UINT> KwPlatformTimerPeriodsInForce();
// Test: callbacks the timer thread began so far (progress to wait on).
KW_PLATFORM_EXPORT ULONGLONG KwPlatformTimerCallbacks();
