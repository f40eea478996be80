#pragma once
// A periodic timer: a thread of the highest priority calls a callback once per period. The period is kept exact to
// 100 ns on average while each wait is whole milliseconds; after a late callback the missed ticks follow at once
// when they are at most five periods behind, otherwise they are dropped and the timer starts afresh from now. The
// owner may trim the period while it runs. Times are the platform's monotonic clock.
//
// Threads: Start, Shutdown and SetTimerCallback are the owner's, never the callback's (Shutdown waits for the timer
// thread). AdjustRate and SetRateDelta may come from any thread; they take effect after the next callback.
#include <cstdint>

#include "KwPlatformThreads.h"
#include "ZrSyncObject.h"
#include "ZrThread.h"
#include "ZrbaseExport.h"

class ZRBASE_EXPORT ZrTimer : public ZrThread
{
public:
    ZrTimer();
    ~ZrTimer() override;

    // 1 when stored; 0 while the timer thread runs (the old callback stays).
    int SetTimerCallback(FastDelegate0 aCallback);
    // 1 when the timer runs. A running timer restarts with the new interval. 0 without a callback, when the timer
    // resolution is refused, when the thread does not start, or for an interval above 429496 ms (the period is kept
    // in 100 ns units in 32 bits).
    int Start(DWORD aIntervalMs);
    // Adds to the base period (100 ns units).
    void AdjustRate(LONG aAmount);
    // Replaces the amount added to every period (100 ns units).
    void SetRateDelta(LONG aDelta);
    void Shutdown();
    int IsTimerRunning();

    static constexpr DWORD kMaxIntervalMs = 429496;

protected:
    HANDLE GetStopEventHandle() const { return m_stopEvent.GetHandle(); }

private:
    DWORD Run();
    void StopThread();

    DWORD m_uResolution;
    DWORD m_uBasePeriod;
    LONG m_lRateDelta;
    LONG m_lPendingAdjustment;
    FastDelegate0 m_callback;
    ZrThreadEvent m_stopEvent;
    LONG m_bRunning;
};

// Time of day since 1970-01-01 00:00 UTC. Seconds are 64-bit, so times past January 2038 are kept.
struct ZRBASE_EXPORT ZrTimeValue
{
    int64_t m_sec = 0;
    int32_t m_usec = 0;

    ZrTimeValue() = default;
    ZrTimeValue(int64_t aSeconds, int32_t aMicroseconds) : m_sec(aSeconds), m_usec(aMicroseconds) { Normalize(); }

    static ZrTimeValue GetTimeOfDay();

private:
    // Microseconds strictly inside (-1000000, 1000000), of the sign of non-zero seconds.
    void Normalize();
};
