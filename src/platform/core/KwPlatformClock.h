#pragma once
// Clocks: a virtual monotonic clock for timers and ages, a wall clock for stamps, and the test hooks that move them.
//
// The monotonic clock (GetTickCount64, GetTickCount, timeGetTime, QueryPerformanceCounter) starts near the real
// CLOCK_MONOTONIC reading at process start and runs KwPlatformClockSpeed() times faster than real time, plus every
// KwPlatformClockAdvance. It never goes back. The wall clock (GetSystemTimeAsFileTime, GetSystemTime, GetLocalTime)
// is the real time of day while the speed is 1; at another speed it runs at the same virtual rate from the real time
// of day at process start. It moves with KwPlatformClockAdvance and alone with KwPlatformWallClockShift.
// All calls may come from any thread.
#include "KwPlatformTypes.h"

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0u // the zone has no summer time
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

// Biases in minutes: UTC = local time + Bias (+ StandardBias or DaylightBias). The change dates are left zero:
// the zone rules of the C library decide, callers convert through GetLocalTime / FileTimeToLocalFileTime.
struct TIME_ZONE_INFORMATION
{
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

extern "C" {
KW_PLATFORM_EXPORT DWORD GetTickCount(); // low 32 bits of GetTickCount64: wraps after 2^32 ms
KW_PLATFORM_EXPORT ULONGLONG GetTickCount64(); // virtual monotonic milliseconds, a true 64-bit count
KW_PLATFORM_EXPORT DWORD timeGetTime(); // same as GetTickCount
KW_PLATFORM_EXPORT BOOL QueryPerformanceCounter(LARGE_INTEGER* aCount); // virtual monotonic, 100 ns units
KW_PLATFORM_EXPORT BOOL QueryPerformanceFrequency(LARGE_INTEGER* aFrequency); // 10000000

KW_PLATFORM_EXPORT void GetSystemTimeAsFileTime(LPFILETIME aFileTime); // UTC
KW_PLATFORM_EXPORT void GetSystemTime(LPSYSTEMTIME aSystemTime); // UTC
KW_PLATFORM_EXPORT void GetLocalTime(LPSYSTEMTIME aSystemTime); // local time zone (TZ)
// FALSE with ERROR_INVALID_PARAMETER for a null pointer, a file time past year 30827 or a field out of range.
KW_PLATFORM_EXPORT BOOL FileTimeToSystemTime(const FILETIME* aFileTime, LPSYSTEMTIME aSystemTime);
KW_PLATFORM_EXPORT BOOL SystemTimeToFileTime(const SYSTEMTIME* aSystemTime, LPFILETIME aFileTime);
KW_PLATFORM_EXPORT BOOL FileTimeToLocalFileTime(const FILETIME* aFileTime, LPFILETIME aLocalFileTime);
KW_PLATFORM_EXPORT BOOL LocalFileTimeToFileTime(const FILETIME* aLocalFileTime, LPFILETIME aFileTime);
// The zone of TZ (as the C library reads it) at the wall clock's present.
KW_PLATFORM_EXPORT DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION aZone);
KW_PLATFORM_EXPORT LONG CompareFileTime(const FILETIME* aFirst, const FILETIME* aSecond); // -1, 0, 1
}

// GetTickCount at the kernel tick's resolution (a few ms, as coarse as the system's own tick count) while the clock
// runs at real speed, exactly GetTickCount otherwise: the time of messages, read for every post.
KW_PLATFORM_EXPORT DWORD KwPlatformCoarseTickCount();
// Speed factor: read once from env KW_CLOCK_SPEED (default 1.0; values <= 0 or unreadable are 1.0). Virtual time
// runs this many times faster than real time.
KW_PLATFORM_EXPORT double KwPlatformClockSpeed();
// Test: change the factor at run time; the virtual clocks go on from where they stand (no jump).
KW_PLATFORM_EXPORT void KwPlatformClockSetSpeed(double aSpeed);
// Test: the manual clock. While it is on, the virtual clocks stand still and move only with KwPlatformClockAdvance
// (the wall clock also with KwPlatformWallClockShift), so a wait of virtual time ends only through an advance, and
// window timers and reactor ticks fire on the advance that makes them due. Off again, the clocks go on from where
// they stand at the speed factor (no jump).
KW_PLATFORM_EXPORT void KwPlatformClockSetManual(bool aManual);
KW_PLATFORM_EXPORT bool KwPlatformClockIsManual();
// Virtual ms -> real ms to wait: INFINITE stays INFINITE, 0 stays 0, anything above 0 gives at least 1 (INFINITE
// while the clock is manual). Every wait, sleep, window-timer period and poll time-out of the stand-in goes
// through it.
KW_PLATFORM_EXPORT DWORD KwPlatformScaleWait(DWORD aVirtualMs);
// Test: moves the monotonic and the wall clock forward at once (negative values are ignored: monotonic never goes
// back), then wakes every wait so it sees the new time, and calls the advance hooks.
KW_PLATFORM_EXPORT void KwPlatformClockAdvance(LONGLONG aMs);
// Test: moves only the wall clock (negative = the clock was set back). Calls the advance hooks too.
KW_PLATFORM_EXPORT void KwPlatformWallClockShift(LONGLONG aMs);

// Hooks run after every KwPlatformClockAdvance / KwPlatformWallClockShift, on the thread that made it, outside any
// clock lock (a message queue uses it to wake its poll and re-check its timers). The id removes the hook; after
// KwPlatformClockRemoveHook returns the hook is not running and will not run again; so do not remove a hook while
// holding a lock the hook takes.
typedef void (*KwPlatformClockHook)(void* aContext);
KW_PLATFORM_EXPORT int KwPlatformClockAddHook(KwPlatformClockHook aHook, void* aContext);
KW_PLATFORM_EXPORT void KwPlatformClockRemoveHook(int aHookId);

// Test: what a controller of the manual clock needs to move it from one due timer to the next instead of in small
// steps. A due source gives the earliest virtual ms (GetTickCount64) after aAfter at which one of its timers is due,
// or KW_CLOCK_NOTHING_DUE; it is called from any thread, under the sources' lock (do not remove a source while
// holding a lock it takes). After KwPlatformClockRemoveDueSource returns the source is not running.
#define KW_CLOCK_NOTHING_DUE (~0ull)
typedef ULONGLONG (*KwPlatformClockDueSource)(void* aContext, ULONGLONG aAfter);
KW_PLATFORM_EXPORT int KwPlatformClockAddDueSource(KwPlatformClockDueSource aSource, void* aContext);
KW_PLATFORM_EXPORT void KwPlatformClockRemoveDueSource(int aSourceId);
// The earliest due time after aAfter that any source gives (window timers of every thread among them), or
// KW_CLOCK_NOTHING_DUE.
KW_PLATFORM_EXPORT ULONGLONG KwPlatformClockNextDue(ULONGLONG aAfter);
// Marks a window timer of the calling thread that only polls timers kept elsewhere (a reactor's tick over its timer
// queue, itself a due source): KwPlatformClockNextDue passes over it. False when the thread has no such timer.
KW_PLATFORM_EXPORT bool KwPlatformClockMarkPollTimer(HWND aWindow, UINT_PTR aIdEvent);
