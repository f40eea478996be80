/*
 * Keeps the list of timer resolution requests and runs timer callbacks on one background thread.
 * timeSetEvent adds an event to a shared list and wakes the thread; Run takes the earliest due
 * event, leaves the lock and calls it; timeKillEvent removes the event and waits for a callback
 * already under way. NextDue tells the platform clock when the next timer falls due. The device
 * settings and the timer list are two separate process-wide objects, each with its own lock.
 */
#include "KwPlatformMmTimer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"

namespace {

struct CKwMmTimerState
{
    std::mutex m_lock;
    UINT m_periodMin = 1;
    UINT m_periodMax = 1000000;
    bool m_devCapsFails = false;
    bool m_beginFails = false;
    // One entry per successful begin, duplicates kept, so two begins of 5 need two ends of 5.
    std::vector<UINT> m_inForce;
};

CKwMmTimerState& MmTimerState()
{
    static CKwMmTimerState* s_state = new CKwMmTimerState; // outlives threads that end at process exit
    return *s_state;
}

} // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS aCaps, UINT aSize)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (aCaps == nullptr || aSize != sizeof(TIMECAPS) || state.m_devCapsFails) {
        return TIMERR_NOCANDO;
    }
    aCaps->wPeriodMin = state.m_periodMin;
    aCaps->wPeriodMax = state.m_periodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT aPeriod)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (state.m_beginFails || aPeriod < state.m_periodMin || aPeriod > state.m_periodMax) {
        return TIMERR_NOCANDO;
    }
    state.m_inForce.push_back(aPeriod);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT aPeriod)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    // Removes a single match: with 5, 5, 10 in force, ending 5 leaves 5, 10.
    auto it = std::find(state.m_inForce.begin(), state.m_inForce.end(), aPeriod);
    if (it == state.m_inForce.end()) {
        return TIMERR_NOCANDO;
    }
    state.m_inForce.erase(it);
    return TIMERR_NOERROR;
}

// The range also limits the delays timeSetEvent accepts, not only the periods of timeBeginPeriod.
void KwPlatformTimerSetDevCaps(UINT aPeriodMin, UINT aPeriodMax)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_periodMin = aPeriodMin;
    state.m_periodMax = aPeriodMax;
}

void KwPlatformTimerSetFails(bool aDevCapsFails, bool aBeginFails)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_devCapsFails = aDevCapsFails;
    state.m_beginFails = aBeginFails;
}

std::vector<UINT> KwPlatformTimerPeriodsInForce()
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_inForce;
}

namespace {

struct CKwMmTimerEvent
{
    UINT m_id;
    // In GetTickCount64 milliseconds.
    ULONGLONG m_due;
    UINT m_delay;
    bool m_periodic;
    LPTIMECALLBACK m_callback;
    DWORD_PTR m_user;
};

constexpr MMRESULT kInvalidParam = 11; // MMSYSERR_INVALPARAM

// One thread serves every timer. It waits on an event with the time to the next due timer: a platform wait, so a
// clock advance ends it. An advance between reading the time and entering that wait would be lost (the wait counts
// from its own start), so every advance also sets the event.
struct CKwMmTimerThread
{
    std::mutex m_lock;
    // Notified after each callback; timeKillEvent waits on it for m_running to change.
    std::condition_variable m_idle;
    std::vector<CKwMmTimerEvent> m_events;
    UINT m_nextId = 1;
    UINT m_running = 0; // the id whose callback runs now
    std::thread::id m_thread;
    HANDLE m_wake = nullptr;
    bool m_started = false;
    std::atomic<ULONGLONG> m_callbacks{0};

    void Run();
};

CKwMmTimerThread& TimerThread()
{
    static CKwMmTimerThread* s_thread = new CKwMmTimerThread; // its thread runs until the process ends
    return *s_thread;
}

// Gives the earliest due time later than aAfter, or KW_CLOCK_NOTHING_DUE without timers. An
// overdue timer counts as due at the next tick: with aAfter 100 and timers due at 90 and 150 the
// result is max(90, 101) = 101.
ULONGLONG NextDue(void* aContext, ULONGLONG aAfter)
{
    auto* thread = static_cast<CKwMmTimerThread*>(aContext);
    std::lock_guard<std::mutex> guard(thread->m_lock);
    ULONGLONG best = KW_CLOCK_NOTHING_DUE;
    for (const CKwMmTimerEvent& event : thread->m_events) {
        ULONGLONG due = std::max(event.m_due, aAfter + 1);
        best = std::min(best, due);
    }
    return best;
}

void CKwMmTimerThread::Run()
{
    for (;;) {
        DWORD wait = INFINITE;
        CKwMmTimerEvent fire{};
        bool due = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ULONGLONG now = GetTickCount64();
            auto next = m_events.end();
            for (auto it = m_events.begin(); it != m_events.end(); ++it) {
                // The strict comparison keeps the first entry among equal due times, so timers due
                // together run in list order.
                if (next == m_events.end() || it->m_due < next->m_due) {
                    next = it;
                }
            }
            if (next != m_events.end()) {
                if (next->m_due <= now) {
                    // A copy, because the list may change or reallocate once the lock is released.
                    fire = *next;
                    due = true;
                    if (next->m_periodic) {
                        // Counted from the old due time, so a late thread catches up: a 10 ms
                        // timer due at 100 and seen at 125 fires for 100, 110 and 120 in a row,
                        // then waits for 130.
                        next->m_due += next->m_delay;
                    } else {
                        m_events.erase(next);
                    }
                    // Set under the same lock that removes a one-shot event, so timeKillEvent
                    // finds the timer either in the list or as the running one, with no gap
                    // between.
                    m_running = fire.m_id;
                } else {
                    // The cap keeps the value within a DWORD and different from INFINITE. A longer
                    // wait just ends early, and the loop works out the rest.
                    wait = static_cast<DWORD>(std::min<ULONGLONG>(next->m_due - now, 0x7FFFFFFF));
                }
            }
        }
        if (!due) {
            // A timeout and a wake are treated alike: the loop looks at the clock and the list
            // again.
            WaitForSingleObject(m_wake, wait);
            continue;
        }
        ++m_callbacks;
        // Called without the lock, so a callback may itself set or kill timers.
        fire.m_callback(fire.m_id, 0, fire.m_user, 0, 0);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running = 0;
        }
        m_idle.notify_all();
    }
}

} // namespace

MMRESULT timeSetEvent(UINT aDelay, UINT aResolution, LPTIMECALLBACK aCallback, DWORD_PTR aUser, UINT aEvent)
{
    (void)aResolution; // waits run at the clock's own resolution
    CKwMmTimerState& state = MmTimerState();
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        if (aCallback == nullptr || aDelay < state.m_periodMin || aDelay > state.m_periodMax ||
            (aEvent & ~TIME_PERIODIC) != TIME_CALLBACK_FUNCTION) {
            return 0;
        }
    }
    CKwMmTimerThread& thread = TimerThread();
    UINT id;
    {
        std::lock_guard<std::mutex> guard(thread.m_lock);
        if (!thread.m_started) {
            // Auto-reset and initially unset: a SetEvent that comes before the thread waits stays
            // pending and ends that wait at once.
            thread.m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            // Started under the lock on the first timer. Run takes the same lock first, so it
            // cannot go on until m_thread and the first event are stored.
            std::thread worker([&thread] { thread.Run(); });
            thread.m_thread = worker.get_id();
            worker.detach();
            KwPlatformClockAddDueSource(NextDue, &thread);
            KwPlatformClockAddHook([](void* aWake) { SetEvent(static_cast<HANDLE>(aWake)); }, thread.m_wake);
            thread.m_started = true;
        }
        id = thread.m_nextId++;
        // On wrap-around 0 is skipped, since it means failure to the caller and "no callback
        // running" in m_running.
        if (thread.m_nextId == 0) {
            thread.m_nextId = 1;
        }
        thread.m_events.push_back(
            {id, GetTickCount64() + aDelay, aDelay, (aEvent & TIME_PERIODIC) != 0, aCallback, aUser});
    }
    // The thread may be waiting for a later timer, or without limit, and must work out its wait
    // again.
    SetEvent(thread.m_wake);
    return id;
}

MMRESULT timeKillEvent(UINT aTimerId)
{
    CKwMmTimerThread& thread = TimerThread();
    std::unique_lock<std::mutex> guard(thread.m_lock);
    auto it = std::find_if(thread.m_events.begin(), thread.m_events.end(),
                           [aTimerId](const CKwMmTimerEvent& aEvent) { return aEvent.m_id == aTimerId; });
    bool found = it != thread.m_events.end();
    if (found) {
        thread.m_events.erase(it);
    }
    // An id of 0 is excluded because m_running is 0 when idle, which would look like a match.
    if (aTimerId != 0 && thread.m_running == aTimerId) {
        found = true;
        // A callback that kills its own timer must not wait here: m_running is cleared only after
        // that callback returns. On other threads the wait releases the lock, which Run needs to
        // clear it.
        if (std::this_thread::get_id() != thread.m_thread) {
            thread.m_idle.wait(guard, [&thread, aTimerId] { return thread.m_running != aTimerId; });
        }
    }
    return found ? TIMERR_NOERROR : kInvalidParam;
}

ULONGLONG KwPlatformTimerCallbacks()
{
    return TimerThread().m_callbacks.load();
}
