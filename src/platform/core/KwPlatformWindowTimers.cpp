/*
 * Keeps a thread's timers as a plain list in its message queue and turns due ones into WM_TIMER
 * messages when asked; nothing fires by itself. SetTimer and KillTimer reach the list through the
 * calling thread's own queue, and the list has no lock. TakeDue hands out the earliest due timer,
 * and NextWait tells how long a wait may last. A change to the list or to a due time ends in
 * Publish, which keeps the atomic m_Earliest in step.
 */
#include "internal/KwPlatformWindowTimers.h"

#include <algorithm>
#include <atomic>

#include "KwPlatformClock.h"
#include "KwPlatformWindowRecord.h"
#include "internal/KwPlatformThreadQueue.h"

namespace {

constexpr UINT_PTR kFirstThreadTimerId = 0x00007FF0u;

// Thread timers get ids that no other thread's timer has.
std::atomic<UINT_PTR> g_NextThreadTimerId{kFirstThreadTimerId};

} // namespace

UINT_PTR CKwWindowTimers::Set(HWND aWindow, UINT_PTR aIdEvent, UINT aElapse, TIMERPROC aProc)
{
    DWORD period = std::clamp<DWORD>(aElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    ULONGLONG due = GetTickCount64() + period;
    // A window's timer is found by window and id, id 0 included, and is then restarted. A thread
    // timer is found only by the nonzero id it was given; id 0 asks for a new one.
    auto found = std::find_if(m_Timers.begin(), m_Timers.end(), [&](const CKwTimer& aTimer) {
        return aTimer.m_Hwnd == aWindow && aTimer.m_Id == aIdEvent && (aWindow != nullptr || aIdEvent != 0);
    });
    if (found != m_Timers.end()) {
        found->m_Period = period;
        found->m_Due = due;
        found->m_Proc = aProc;
        Publish();
        return aWindow != nullptr && aIdEvent == 0 ? 1 : aIdEvent;
    }
    CKwTimer timer;
    timer.m_Hwnd = aWindow;
    timer.m_Period = period;
    timer.m_Due = due;
    timer.m_Proc = aProc;
    // A new thread timer does not keep the caller's id: asking for 5 when no such timer exists
    // gives the next number of the shared counter.
    timer.m_Id = aWindow != nullptr ? aIdEvent : g_NextThreadTimerId.fetch_add(1, std::memory_order_relaxed);
    m_Timers.push_back(timer);
    Publish();
    // Zero means failure to a caller of SetTimer, so a window timer with id 0 is stored as 0 but
    // reported as 1.
    return aWindow != nullptr && timer.m_Id == 0 ? 1 : timer.m_Id;
}

bool CKwWindowTimers::Kill(HWND aWindow, UINT_PTR aIdEvent)
{
    auto found = std::find_if(m_Timers.begin(), m_Timers.end(), [&](const CKwTimer& aTimer) {
        return aTimer.m_Hwnd == aWindow && aTimer.m_Id == aIdEvent;
    });
    if (found == m_Timers.end()) {
        return false;
    }
    m_Timers.erase(found);
    Publish();
    return true;
}

bool CKwWindowTimers::MarkPoll(HWND aWindow, UINT_PTR aIdEvent)
{
    auto found = std::find_if(m_Timers.begin(), m_Timers.end(), [&](const CKwTimer& aTimer) {
        return aTimer.m_Hwnd == aWindow && aTimer.m_Id == aIdEvent;
    });
    if (found == m_Timers.end()) {
        return false;
    }
    // A marked timer still gives WM_TIMER, but Publish leaves it out of m_Earliest. The mark
    // survives a restart through Set and goes with Kill.
    found->m_Poll = true;
    Publish();
    return true;
}

void CKwWindowTimers::Publish()
{
    ULONGLONG earliest = KW_CLOCK_NOTHING_DUE;
    for (const CKwTimer& timer : m_Timers) {
        if (!timer.m_Poll) {
            earliest = std::min(earliest, timer.m_Due);
        }
    }
    m_Earliest.store(earliest, std::memory_order_release);
}

namespace {

DWORD WaitFrom(const std::vector<CKwTimer>& aTimers, const CKwFilter& aFilter, ULONGLONG aNow)
{
    ULONGLONG best = ~0ull;
    for (const CKwTimer& timer : aTimers) {
        if (!aFilter.MatchesWindow(timer.m_Hwnd)) {
            continue;
        }
        // Due at 1500 and asked at 1200 gives 300. The comparison comes first because the unsigned
        // difference would wrap for an overdue timer.
        ULONGLONG wait = timer.m_Due > aNow ? timer.m_Due - aNow : 0;
        best = std::min(best, wait);
    }
    if (best == ~0ull) {
        return INFINITE;
    }
    // The cap keeps a long but finite wait apart from INFINITE.
    return static_cast<DWORD>(std::min<ULONGLONG>(best, 0x7FFFFFFFull));
}

} // namespace

DWORD CKwWindowTimers::NextWait(const CKwFilter& aFilter) const
{
    if (!aFilter.MatchesRange(WM_TIMER) || m_Timers.empty()) {
        return INFINITE;
    }
    return WaitFrom(m_Timers, aFilter, GetTickCount64());
}

bool CKwWindowTimers::TakeDue(const CKwFilter& aFilter, bool aRemove, MSG* aMsg, DWORD* aNextWait)
{
    if (aNextWait != nullptr) {
        *aNextWait = INFINITE;
    }
    if (!aFilter.MatchesRange(WM_TIMER) || m_Timers.empty()) {
        return false; // no clock read for a thread without timers
    }
    ULONGLONG now = GetTickCount64();
    CKwTimer* due = nullptr;
    for (CKwTimer& timer : m_Timers) {
        // The comparison is strict, so of two timers due at the same time the one earlier in the
        // list goes first.
        if (timer.m_Due <= now && aFilter.MatchesWindow(timer.m_Hwnd) && (due == nullptr || timer.m_Due < due->m_Due)) {
            due = &timer;
        }
    }
    if (due == nullptr) {
        if (aNextWait != nullptr) {
            *aNextWait = WaitFrom(m_Timers, aFilter, now);
        }
        return false;
    }
    *aMsg = KwMakeMsg(due->m_Hwnd, WM_TIMER, due->m_Id, reinterpret_cast<LPARAM>(due->m_Proc));
    // Without aRemove the due time stays, and the next call finds the same timer again.
    if (aRemove) {
        // However many periods passed, one WM_TIMER: the next period starts now.
        due->m_Due = now + due->m_Period;
        // With a period of 100, a timer due at 1000 but taken at 1350 is next due at 1450, so the
        // earliest time may have moved.
        Publish();
    }
    return true;
}

// A message carries the procedure as a bare number. It is given back only while a timer still has
// it, so a message whose timer was killed or got another procedure finds nothing.
TIMERPROC CKwWindowTimers::FindProc(HWND aWindow, UINT_PTR aId, LPARAM aProc) const
{
    for (const CKwTimer& timer : m_Timers) {
        if (timer.m_Hwnd == aWindow && timer.m_Id == aId && reinterpret_cast<LPARAM>(timer.m_Proc) == aProc) {
            return timer.m_Proc;
        }
    }
    return nullptr;
}

void CKwWindowTimers::DropWindow(HWND aWindow)
{
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [aWindow](const CKwTimer& aTimer) { return aTimer.m_Hwnd == aWindow; }),
                   m_Timers.end());
    Publish();
}

UINT_PTR SetTimer(HWND aWindow, UINT_PTR aIdEvent, UINT aElapse, TIMERPROC aTimerFunc)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    if (aWindow != nullptr) {
        std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
        if (!wnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The timer would go into the calling thread's queue, so a window of another thread is
        // refused.
        if (wnd->m_ThreadId != queue->m_ThreadId) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return queue->m_Timers.Set(aWindow, aIdEvent, aElapse, aTimerFunc);
}

BOOL KillTimer(HWND aWindow, UINT_PTR aIdEvent)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return FALSE;
    }
    if (!queue->m_Timers.Kill(aWindow, aIdEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

bool KwPlatformClockMarkPollTimer(HWND aWindow, UINT_PTR aIdEvent)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    return queue != nullptr && queue->m_Timers.MarkPoll(aWindow, aIdEvent);
}
