#include "ZrTimer.h"

#include "KwPlatformClock.h"
#include "KwPlatformMmTimer.h"
#include "ZrResults.h"

namespace {

constexpr DWORD kUnitsPerMs = 10000; // 100 ns units
constexpr DWORD kMaxResolutionMs = 10;

} // namespace

ZrTimer::ZrTimer()
    : m_uResolution(0), m_uBasePeriod(0), m_lRateDelta(0), m_lPendingAdjustment(0), m_stopEvent(0, 0, nullptr),
      m_bRunning(0)
{
    SetThreadProc(MakeDelegate(this, &ZrTimer::Run));
}

ZrTimer::~ZrTimer()
{
    Shutdown();
}

int ZrTimer::SetTimerCallback(FastDelegate0 aCallback)
{
    if (IsThreadActive())
        return 0;
    m_callback = aCallback;
    return 1;
}

void ZrTimer::StopThread()
{
    if (IsThreadActive()) {
        __atomic_store_n(&m_bRunning, 0, __ATOMIC_SEQ_CST);
        m_stopEvent.Signal();
        WaitForExit(INFINITE);
    }
    if (m_uResolution != 0) {
        timeEndPeriod(m_uResolution);
        m_uResolution = 0;
    }
}

int ZrTimer::Start(DWORD aIntervalMs)
{
    if (m_callback.empty())
        return 0;
    StopThread();
    if (aIntervalMs > kMaxIntervalMs)
        return 0;
    DWORD resolution = aIntervalMs / 2 < kMaxResolutionMs ? aIntervalMs / 2 : kMaxResolutionMs;
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR) {
        if (resolution < caps.wPeriodMin)
            resolution = caps.wPeriodMin;
        if (resolution > caps.wPeriodMax)
            resolution = caps.wPeriodMax;
    }
    if (timeBeginPeriod(resolution) != TIMERR_NOERROR) {
        StopThread();
        return 0;
    }
    m_uResolution = resolution;
    __atomic_store_n(&m_bRunning, 1, __ATOMIC_SEQ_CST);
    m_uBasePeriod = aIntervalMs * kUnitsPerMs;
    __atomic_store_n(&m_lPendingAdjustment, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_lRateDelta, 0, __ATOMIC_SEQ_CST);
    // A stop signalled to a thread that had already ended would end the new one at once.
    m_stopEvent.Reset();
    if (StartThread(0, THREAD_PRIORITY_HIGHEST, 0))
        return 1;
    StopThread();
    return 0;
}

void ZrTimer::AdjustRate(LONG aAmount)
{
    __atomic_add_fetch(&m_lPendingAdjustment, aAmount, __ATOMIC_SEQ_CST);
}

void ZrTimer::SetRateDelta(LONG aDelta)
{
    __atomic_exchange_n(&m_lRateDelta, aDelta, __ATOMIC_SEQ_CST);
}

void ZrTimer::Shutdown()
{
    StopThread();
}

int ZrTimer::IsTimerRunning()
{
    return IsThreadActive();
}

DWORD ZrTimer::Run()
{
    const DWORD firstPeriod = m_uBasePeriod;
    const LONGLONG catchUpLimit = firstPeriod / 2000; // five periods, in ms
    DWORD whole = firstPeriod / kUnitsPerMs;
    DWORD fraction = firstPeriod % kUnitsPerMs;
    // 64-bit milliseconds: no wrap to care about.
    LONGLONG due = static_cast<LONGLONG>(GetTickCount64()) + whole;
    DWORD accumulated = fraction;
    LONG lastDelta = 0;
    while (__atomic_load_n(&m_bRunning, __ATOMIC_SEQ_CST)) {
        LONGLONG now = static_cast<LONGLONG>(GetTickCount64());
        LONGLONG remaining = due - now;
        bool resync;
        if (remaining > 0) {
            resync = remaining > catchUpLimit;
            if (m_stopEvent.Wait(static_cast<DWORD>(resync ? catchUpLimit : remaining)) != ZR_E_TIMEOUT)
                break; // stopped, or the wait failed
        } else {
            resync = -remaining > catchUpLimit;
        }
        if (resync) {
            due = now + whole;
            accumulated = fraction;
        } else {
            due += whole;
            accumulated += fraction;
            if (accumulated >= kUnitsPerMs) {
                accumulated -= kUnitsPerMs;
                due += 1;
            }
        }
        m_callback();
        LONG adjustment = __atomic_exchange_n(&m_lPendingAdjustment, 0, __ATOMIC_SEQ_CST);
        LONG delta = __atomic_load_n(&m_lRateDelta, __ATOMIC_SEQ_CST);
        // A delta set back to 0 brings the base period back (the period is not left at its last delta).
        if (adjustment != 0 || delta != 0 || delta != lastDelta) {
            lastDelta = delta;
            m_uBasePeriod += static_cast<DWORD>(adjustment);
            LONGLONG period = static_cast<LONGLONG>(m_uBasePeriod) + delta;
            // A delta that would make the period negative gives a period of 0, not one of 119 hours.
            DWORD next = period < 0 ? 0 : static_cast<DWORD>(period);
            whole = next / kUnitsPerMs;
            fraction = next % kUnitsPerMs;
        }
    }
    return 0;
}

ZrTimeValue ZrTimeValue::GetTimeOfDay()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG t = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    ZrTimeValue value;
    value.m_usec = static_cast<int32_t>((t / 10) % 1000000);
    value.m_sec = static_cast<int64_t>((t - 116444736000000000ull) / 10000000);
    return value;
}

void ZrTimeValue::Normalize()
{
    while (m_usec >= 1000000) {
        m_usec -= 1000000;
        ++m_sec;
    }
    while (m_usec <= -1000000) {
        m_usec += 1000000;
        --m_sec;
    }
    if (m_sec > 0 && m_usec < 0) {
        m_usec += 1000000;
        --m_sec;
    } else if (m_sec < 0 && m_usec > 0) {
        m_usec -= 1000000;
        ++m_sec;
    }
}
