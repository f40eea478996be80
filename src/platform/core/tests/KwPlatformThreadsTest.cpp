/*
 * Exercises Win32-style threads, waits, handles and synchronisation objects with real threads. A
 * typical test starts threads that block on an object, polls the object's waiter count until they
 * are known to be waiting, and then signals it, so the outcome does not hang on scheduling.
 * Results travel back through atomics, a "done" semaphore or the thread's exit code, and are read
 * after a wait that guarantees they are written. Time-outs run on a platform clock that the tests
 * speed up or move forward, and since that clock is shared, a changed speed is put back. Data
 * handed to a thread lives on the test's stack and must outlast the thread's use of it.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"

namespace {

// Waits (yielding) until aCount threads block on the object, so a signal reaches threads that really wait.
void AwaitWaiters(HANDLE aObject, DWORD aCount)
{
    // There is no time limit here: the caller must know that this many threads will in fact come
    // to block, or the loop does not end.
    while (KwPlatformWaiterCount(aObject) < aCount) {
        SwitchToThread();
    }
}

// Input and result of one waiting thread. The thread keeps a pointer to it, so a vector of these
// must not be resized or destroyed before the threads are joined.
struct CKwWaitJob
{
    HANDLE m_waitOn = nullptr;
    HANDLE m_done = nullptr; // semaphore released once per finished wait
    DWORD m_timeout = INFINITE;
    // Stays at 0xDEAD until the wait has returned, so an unfinished wait cannot be mistaken for
    // WAIT_OBJECT_0, which is 0.
    std::atomic<DWORD> m_result{0xDEAD};
};

unsigned __stdcall WaitThenReport(void* aJob)
{
    auto* job = static_cast<CKwWaitJob*>(aJob);
    // The result is stored before the semaphore is released, so whoever takes a count from m_done
    // knows that a result is in place.
    job->m_result = WaitForSingleObject(job->m_waitOn, job->m_timeout);
    ReleaseSemaphore(job->m_done, 1, nullptr);
    return 0;
}

// Starts aCount threads that block on aObject and report each finished wait on the returned semaphore.
std::vector<HANDLE> StartWaiters(HANDLE aObject, HANDLE aDone, std::vector<CKwWaitJob>& aJobs)
{
    std::vector<HANDLE> threads;
    // Taken by reference, because the address of the element itself goes to the thread; a copy
    // would be gone after the loop step.
    for (CKwWaitJob& job : aJobs) {
        job.m_waitOn = aObject;
        job.m_done = aDone;
        threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WaitThenReport, &job, 0, nullptr)));
    }
    // Returns only once all the threads are blocked. The count belongs to the object, so waiters
    // that were there before would be included and could end this too early.
    AwaitWaiters(aObject, static_cast<DWORD>(aJobs.size()));
    return threads;
}

// Counts what is available on the semaphore right now, taking it.
int TakeAll(HANDLE aSemaphore)
{
    int n = 0;
    // Meant for semaphores, where each successful wait uses up a count. On an object that stays
    // signalled, such as a manual-reset event, the loop would not end.
    while (WaitForSingleObject(aSemaphore, 0) == WAIT_OBJECT_0) {
        ++n;
    }
    return n;
}

// Waits without limit, so the threads must already have been released. It closes the handles as
// well, and the caller must not use them again.
void JoinAll(const std::vector<HANDLE>& aThreads)
{
    for (HANDLE thread : aThreads) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(thread));
    }
}

} // namespace

// A sleep in a thread's last destructors, after its own wake-up descriptor is closed, waits on a descriptor of its
// own: the closed number may belong to another file by then, whose data the wait would read away.
TEST(KwPlatformThreadsTest, SleepAtTheEndOfAThreadLeavesOtherDescriptorsAlone)
{
    struct CLate
    {
        int* m_pLeft = nullptr;
        ~CLate()
        {
            // The thread's wake-up descriptor went first: the lowest free number, which this one gets, was its.
            const int fd = eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC);
            Sleep(1);
            // The descriptor was made holding a count of 1, and a read takes that count away. If
            // Sleep had read it first, this non-blocking read would fail and leave -1 in place of
            // 1.
            uint64_t value = 0;
            *m_pLeft = read(fd, &value, sizeof(value)) == (ssize_t)sizeof(value) ? (int)value : -1;
            close(fd);
        }
    };
    int left = 0;
    std::thread thread([&] {
        thread_local CLate late; // made before the wake-up descriptor, so ended after it
        late.m_pLeft = &left;
        Sleep(1);
    });
    // Destructors of thread-local objects run before the thread finishes, so the join makes it
    // certain that left has been written.
    thread.join();
    EXPECT_EQ(1, left) << "the late sleep read the other descriptor's count";
}

TEST(KwPlatformThreadsTest, EventSignalReleasesWaitersByResetKind)
{
    // One way of signalling and its effect on three blocked threads. Setting leaves a manual-reset
    // event signalled, while a pulse leaves neither kind signalled.
    struct Case
    {
        const char* m_name;
        bool m_manual;
        bool m_pulse;
        int m_released; // of 3 waiters
        bool m_signalledAfter; // state seen by a wait that starts afterwards
    };
    const Case cases[] = {
        {"manual set", true, false, 3, true},
        {"auto set", false, false, 1, false},
        {"manual pulse", true, true, 3, false},
        {"auto pulse", false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        HANDLE event = CreateEventA(nullptr, c.m_manual, FALSE, nullptr);
        HANDLE done = CreateSemaphoreA(nullptr, 0, 100, nullptr);
        std::vector<CKwWaitJob> jobs(3);
        std::vector<HANDLE> threads = StartWaiters(event, done, jobs);

        if (c.m_pulse) {
            ASSERT_TRUE(PulseEvent(event));
        } else {
            ASSERT_TRUE(SetEvent(event));
        }
        // Signals go to waiters at once: those released are no longer waiting, the others still are.
        EXPECT_EQ(KwPlatformWaiterCount(event), static_cast<DWORD>(3 - c.m_released));
        // A new wait that does not block reads the state afterwards. For "auto set" it times out,
        // because the one released waiter has used up the signal; two of the three are then still
        // waiting.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.m_signalledAfter ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        for (int i = 0; i < c.m_released; ++i) {
            EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
        }
        // The loop above took exactly the expected number of reports, so an extra one here would
        // mean that too many waiters were released.
        EXPECT_EQ(TakeAll(done), 0);

        // Let the rest go: a manual-reset set releases everybody.
        ResetEvent(event);
        // An auto-reset event needs one set for each remaining waiter. Two sets in a row do not
        // merge into one, because each hands its signal straight to a waiting thread. After a
        // manual-reset case the loop runs zero times.
        for (int i = c.m_released; i < 3; ++i) {
            SetEvent(event);
        }
        JoinAll(threads);
        for (const CKwWaitJob& job : jobs) {
            EXPECT_EQ(job.m_result.load(), WAIT_OBJECT_0);
        }
        CloseHandle(done);
        CloseHandle(event);
    }
}

TEST(KwPlatformThreadsTest, PulseWithoutWaitersLeavesEventReset)
{
    for (BOOL manual : {TRUE, FALSE}) {
        // Nobody waits on this event, so the pulse has nobody to release and must not be
        // remembered for a later wait, whichever reset kind it is.
        HANDLE event = CreateEventA(nullptr, manual, FALSE, nullptr);
        EXPECT_TRUE(PulseEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        // A pulse also resets an event that was set.
        SetEvent(event);
        EXPECT_TRUE(PulseEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

TEST(KwPlatformThreadsTest, SemaphoreCountsAndLimits)
{
    // Starts with 2 of at most 3 counts, so two waits succeed and the third finds nothing.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    LONG previous = -1;
    // From a count of 0 this release gives 2 and reports 0 as the previous count. Another 2 would
    // make 4, above the maximum of 3, and is refused whole; 1 more makes exactly 3, which TakeAll
    // then collects.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    // Passing the maximum fails and changes nothing.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(TakeAll(semaphore), 3);
    // Releasing zero counts is an error and not a harmless no-op.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    CloseHandle(semaphore);

    struct Bad
    {
        LONG m_initial;
        LONG m_maximum;
    };
    // Negative start, start above the maximum, and a maximum of zero or below. All are refused
    // when the semaphore is created, which gives null and not an object that fails later.
    for (const Bad& bad : {Bad{-1, 3}, Bad{4, 3}, Bad{0, 0}, Bad{0, -5}}) {
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreA(nullptr, bad.m_initial, bad.m_maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(KwPlatformThreadsTest, SemaphoreReleaseWakesAsManyWaitersAsCounts)
{
    // The largest positive LONG must be accepted as a maximum.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 2147483647, nullptr);
    HANDLE done = CreateSemaphoreA(nullptr, 0, 100, nullptr);
    std::vector<CKwWaitJob> jobs(4);
    std::vector<HANDLE> threads = StartWaiters(semaphore, done, jobs);
    ReleaseSemaphore(semaphore, 3, nullptr);
    // The release hands its three counts to three of the four waiters before it returns, so the
    // number still waiting can be checked without a pause.
    EXPECT_EQ(KwPlatformWaiterCount(semaphore), 1u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    }
    // Each woken waiter took one count: nothing is left for a new wait.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    ReleaseSemaphore(semaphore, 1, nullptr);
    JoinAll(threads);
    CloseHandle(done);
    CloseHandle(semaphore);
}

// A release that wakes more waiters than a handful: every one of them is woken, each with its count.
TEST(KwPlatformThreadsTest, SemaphoreReleaseWakesManyWaitersAtOnce)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 100, nullptr);
    HANDLE done = CreateSemaphoreA(nullptr, 0, 100, nullptr);
    std::vector<CKwWaitJob> jobs(9);
    std::vector<HANDLE> threads = StartWaiters(semaphore, done, jobs);
    // Eight of nine waiters are released by one call. Leaving one behind shows that the call stops
    // at its count and does not simply wake everybody.
    ReleaseSemaphore(semaphore, 8, nullptr);
    EXPECT_EQ(KwPlatformWaiterCount(semaphore), 1u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    }
    // Frees the ninth waiter; without this count JoinAll would wait for ever.
    ReleaseSemaphore(semaphore, 1, nullptr);
    JoinAll(threads);
    for (const CKwWaitJob& job : jobs) {
        EXPECT_EQ(job.m_result.load(), WAIT_OBJECT_0);
    }
    CloseHandle(done);
    CloseHandle(semaphore);
}

// Waiters on shared objects, one of them listing an object twice and one leaving by its time-out from the middle of
// a list: each release goes to the first waiter still there, with the index of the object it came through.
TEST(KwPlatformThreadsTest, WaitersOfSharedObjectsAreServedInArrivalOrder)
{
    HANDLE a = CreateSemaphoreA(nullptr, 0, 10, nullptr);
    HANDLE b = CreateSemaphoreA(nullptr, 0, 10, nullptr);
    // Here the list of objects differs from thread to thread, and m_result receives the index that
    // the wait returns.
    struct Job
    {
        std::vector<HANDLE> m_objects;
        DWORD m_timeout;
        std::atomic<DWORD> m_result{0xDEAD};
    };
    // Arrival order on a is 0, 1, 2, 3, and on b it is 1, 3. Job 1 names a twice but counts as one
    // waiter, which the count of 2 after its start relies on.
    Job jobs[4] = {{{a}, INFINITE}, {{b, a, a}, INFINITE}, {{a}, 30000}, {{a, b}, INFINITE}};
    HANDLE threads[4];
    for (int i = 0; i < 4; ++i) {
        threads[i] = CreateThread(
            nullptr, 0,
            [](LPVOID aJob) -> DWORD {
                auto* j = static_cast<Job*>(aJob);
                j->m_result = WaitForMultipleObjects(static_cast<DWORD>(j->m_objects.size()), j->m_objects.data(),
                                                     FALSE, j->m_timeout);
                return 0;
            },
            &jobs[i], 0, nullptr);
        AwaitWaiters(a, static_cast<DWORD>(i + 1)); // one at a time, so the order is known
    }
    // Jobs 1 and 3 wait on b as well as on a, so leaving through one object must take them off the
    // other's list too.
    EXPECT_EQ(KwPlatformWaiterCount(b), 2u);
    // The timed waiter leaves a's list from its middle.
    while (WaitForSingleObject(threads[2], 0) == WAIT_TIMEOUT) {
        // One advance covers the 30000 ms time-out. The loop goes on because the woken thread
        // still needs time to run to its end; the other waiters have no time-out and are not
        // disturbed.
        KwPlatformClockAdvance(30000);
        SwitchToThread();
    }
    EXPECT_EQ(jobs[2].m_result.load(), WAIT_TIMEOUT);
    EXPECT_EQ(KwPlatformWaiterCount(a), 3u);

    struct Step
    {
        HANDLE m_release;
        int m_woken;
        DWORD m_result;
        DWORD m_waitersOfA;
        DWORD m_waitersOfB;
    };
    // Once job 2 has left, a has waiters 0, 1, 3 and b has 1, 3. Releasing a wakes job 0;
    // releasing b wakes job 1 and removes it from both lists; releasing b again wakes job 3, for
    // which b is the second object, hence the result WAIT_OBJECT_0 + 1.
    const Step steps[] = {
        {a, 0, WAIT_OBJECT_0, 2, 2},
        {b, 1, WAIT_OBJECT_0, 1, 1},
        {b, 3, WAIT_OBJECT_0 + 1, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.m_woken);
        ReleaseSemaphore(step.m_release, 1, nullptr);
        // Waits for the thread to end, so its result is written before it is compared.
        EXPECT_EQ(WaitForSingleObject(threads[step.m_woken], INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(jobs[step.m_woken].m_result.load(), step.m_result);
        EXPECT_EQ(KwPlatformWaiterCount(a), step.m_waitersOfA);
        EXPECT_EQ(KwPlatformWaiterCount(b), step.m_waitersOfB);
    }
    // Nothing may be left over: the three counts went to three waiters, and neither the one that
    // timed out nor the one listing a twice kept a count for itself.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }
    CloseHandle(a);
    CloseHandle(b);
}

TEST(KwPlatformThreadsTest, WaitForMultipleObjectsAnyAndAll)
{
    HANDLE first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {first, second};

    SetEvent(second);
    // Wait-all takes nothing unless it can take everything.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // The signal is still there after the failed wait-all, and the result names its position:
    // index 1 for the second object.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); // the auto-reset signal was taken

    SetEvent(first);
    SetEvent(second);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0); // lowest index first
    // The wait-any above took just the first event, so the second is still set. Setting the first
    // again lets wait-all take both, after which neither is left.
    SetEvent(first);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    // A wait-all that blocks completes when the last object comes.
    SetEvent(first);
    HANDLE done = CreateSemaphoreA(nullptr, 0, 10, nullptr);
    // Holds a pointer to the handle array, not a copy, so both must stay in place until the thread
    // has ended.
    struct Job
    {
        HANDLE* m_objects;
        HANDLE m_done;
        std::atomic<DWORD> m_result{0xDEAD};
    } job{both, done};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* aJob) -> unsigned {
            auto* j = static_cast<Job*>(aJob);
            j->m_result = WaitForMultipleObjects(2, j->m_objects, TRUE, INFINITE);
            ReleaseSemaphore(j->m_done, 1, nullptr);
            return 0;
        },
        &job, 0, nullptr));
    // The thread must be blocked before the last signal comes. Although first is already set, a
    // wait-all that cannot finish counts as a waiter on second and leaves first alone.
    AwaitWaiters(second, 1);
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(job.m_result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT); // both taken together
    CloseHandle(thread);
    CloseHandle(done);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KwPlatformThreadsTest, WaitRejectsBadArguments)
{
    // The event is manual-reset and already signalled, so a call that got past the argument checks
    // would succeed at once and could not be confused with WAIT_FAILED.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HANDLE twice[2] = {event, event};
    HANDLE withClosed[2] = {event, closed};
    // One entry more than the limit, all naming the same event. Duplicates are allowed in a
    // wait-any, so the count is the sole reason for the refusal.
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many) {
        h = event;
    }
    struct Case
    {
        const char* m_name;
        DWORD m_count;
        const HANDLE* m_objects;
        BOOL m_all;
        DWORD m_error;
    };
    // Each row breaks one rule. A repeated object is refused for wait-all alone, and one closed
    // handle spoils the whole call even though the other object is ready.
    const Case cases[] = {
        {"no objects", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
        {"same object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {"closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.m_count, c.m_objects, c.m_all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.m_error);
    }
    // The same object twice is fine for wait-any.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    CloseHandle(event);
}

TEST(KwPlatformThreadsTest, ThreadHandleSignalsAtEndAndKeepsExitCode)
{
    // Holds the thread back until the checks on a running thread are done; without it the thread
    // could end before they are made.
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Job
    {
        HANDLE m_gate;
        std::atomic<DWORD> m_seenId{0};
    } job{gate};
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* aJob) -> unsigned {
            auto* j = static_cast<Job*>(aJob);
            // The id seen inside the thread must equal the one given out by _beginthreadex and the
            // one GetThreadId finds from the handle.
            j->m_seenId = GetCurrentThreadId();
            WaitForSingleObject(j->m_gate, INFINITE);
            return 42;
        },
        &job, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // A running thread has no exit code yet, so the call succeeds and gives the STILL_ACTIVE
    // marker in its place.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(job.m_seenId.load(), id);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Signalled for good: every later wait returns at once.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    CloseHandle(gate);
}

TEST(KwPlatformThreadsTest, JoinTimeoutLeavesThreadRunningAndTerminateFails)
{
    // A join with a time-out that passes: the thread is not killed, it can be let go and ends on its own.
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The thread's handle is closed before it ends, so it cannot be joined; it reports its end
    // through m_finished.
    struct Job
    {
        HANDLE m_gate;
        HANDLE m_finished;
    } job{gate, finished};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID aJob) -> DWORD {
            auto* j = static_cast<Job*>(aJob);
            WaitForSingleObject(j->m_gate, INFINITE);
            SetEvent(j->m_finished);
            return 7;
        },
        &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    KwPlatformClockSetSpeed(100.0); // 500 virtual ms pass in about 5 real ms
    EXPECT_EQ(WaitForSingleObject(thread, 500), WAIT_TIMEOUT);
    // The clock is shared by the whole process, so the normal speed has to come back before other
    // waits are timed.
    KwPlatformClockSetSpeed(1.0);
    SetLastError(0);
    // The refusal must have no side effect: the exit code stays STILL_ACTIVE instead of 119, and
    // the thread can still signal m_finished later.
    EXPECT_FALSE(TerminateThread(thread, 119));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Detach: closing the handle of a running thread is fine.
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(gate);
    // Needed before returning, because the thread reads job from this stack frame. After
    // signalling this event it does not touch job again.
    EXPECT_EQ(WaitForSingleObject(finished, INFINITE), WAIT_OBJECT_0);
    CloseHandle(gate);
    CloseHandle(finished);
}

TEST(KwPlatformThreadsTest, ClockAdvanceEndsTimedWaitsAndSleeps)
{
    // A long wait on the virtual clock ends when a test moves the clock, not after the real time.
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Job
    {
        HANDLE m_never;
        std::atomic<DWORD> m_result{0xDEAD};
        std::atomic<bool> m_slept{false};
    } job{never};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID aJob) -> DWORD {
            auto* j = static_cast<Job*>(aJob);
            j->m_result = WaitForSingleObject(j->m_never, 30000);
            return 0;
        },
        &job, 0, nullptr);
    // The time-out must have begun before the clock moves; otherwise the 30000 ms would be counted
    // from the advanced time and the wait would not end.
    AwaitWaiters(never, 1);
    ULONGLONG before = GetTickCount64();
    KwPlatformClockAdvance(30000);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(job.m_result.load(), WAIT_TIMEOUT);
    // The advance shows in the tick count as well, so waits and tick readings share one clock.
    EXPECT_GE(GetTickCount64() - before, 30000u);

    // An advance shorter than the time-out does not end the wait.
    HANDLE sleeper = CreateThread(
        nullptr, 0,
        [](LPVOID aJob) -> DWORD {
            auto* j = static_cast<Job*>(aJob);
            Sleep(60000);
            j->m_slept = true;
            return 0;
        },
        &job, 0, nullptr);
    // Whether or not the sleeper has begun its 60000 ms, an advance of 1000 cannot complete them,
    // so this check does not depend on timing.
    KwPlatformClockAdvance(1000);
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_TIMEOUT);
    // Advance until the sleep is over (repeatedly: the sleeper may start after an advance).
    while (WaitForSingleObject(sleeper, 0) == WAIT_TIMEOUT) {
        KwPlatformClockAdvance(60000);
        SwitchToThread();
    }
    EXPECT_TRUE(job.m_slept.load());
    CloseHandle(waiter);
    CloseHandle(sleeper);
    CloseHandle(never);
}

TEST(KwPlatformThreadsTest, SuspendedThreadRunsOnlyAfterResume)
{
    std::atomic<bool> ran{false};
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID aRan) -> DWORD {
            static_cast<std::atomic<bool>*>(aRan)->store(true);
            return 0;
        },
        &ran, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The thread already has a handle and an id but has not run its function, so its handle is not
    // signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    // ResumeThread returns the suspend count from before the call: 1 here, which lets the thread
    // run, and 0 below once it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(KwPlatformThreadsTest, HandlesAreSmallIdsNotReusedSoon)
{
    // Handles from other tests may still be live, so the count is compared with this starting
    // value and not with zero.
    size_t baseline = KwPlatformLiveHandleCount();
    std::set<uintptr_t> seen;
    HANDLE firstClosed = nullptr;
    // Closing each event at once gives the table the best chance to hand out the same id again,
    // which must not happen within these 1000 rounds.
    for (int i = 0; i < 1000; ++i) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        uintptr_t value = reinterpret_cast<uintptr_t>(event);
        EXPECT_GT(value, 0u);
        // Below 0x80000000 a handle can be held in a signed 32-bit integer and widened back
        // without turning negative.
        EXPECT_LT(value, 0x80000000u);
        EXPECT_TRUE(seen.insert(value).second) << "id handed out twice: " << value;
        if (firstClosed == nullptr) {
            firstClosed = event;
        }
        EXPECT_TRUE(CloseHandle(event));
    }
    EXPECT_EQ(KwPlatformLiveHandleCount(), baseline);
    // A stale handle stays invalid although new objects were made since.
    SetLastError(0);
    // A reused id would make this call signal some unrelated new event; it has to fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetEvent(firstClosed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(firstClosed));
    // A handle of one kind is not accepted by the calls of another.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_FALSE(GetExitCodeThread(semaphore, nullptr));
    CloseHandle(semaphore);
}

TEST(KwPlatformThreadsTest, CriticalSectionIsRecursiveAndOwned)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The section is now held twice, so it takes two leaves to free it.
    EXPECT_TRUE(TryEnterCriticalSection(&section)); // the owner enters again

    // Captures nothing, so it converts to the plain function pointer that CreateThread takes. The
    // section comes in through the argument.
    auto otherTry = [](LPVOID aSection) -> DWORD {
        auto* s = static_cast<LPCRITICAL_SECTION>(aSection);
        LeaveCriticalSection(s); // not the owner: ignored
        BOOL entered = TryEnterCriticalSection(s);
        if (entered) {
            LeaveCriticalSection(s);
        }
        return static_cast<DWORD>(entered);
    };
    // Tries the section from a new thread each time and returns that thread's exit code. The 99
    // would remain if no code could be read, and it matches neither expected answer.
    auto runOther = [&]() {
        HANDLE thread = CreateThread(nullptr, 0, otherTry, &section, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        DWORD entered = 99;
        GetExitCodeThread(thread, &entered);
        CloseHandle(thread);
        return entered;
    };
    // The other thread is refused while the count is 2, refused again after one leave brings it to
    // 1, and gets in after the second leave.
    EXPECT_EQ(runOther(), 0u);
    LeaveCriticalSection(&section);
    EXPECT_EQ(runOther(), 0u); // still held once
    LeaveCriticalSection(&section);
    EXPECT_EQ(runOther(), 1u);
    DeleteCriticalSection(&section);
}

TEST(KwPlatformThreadsTest, InterlockedResultsAndAtomicity)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, while the exchange calls below return the old
    // one: adding 3 to 9 returns 9 and leaves 12.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    // The new value comes before the one to compare with: 12 is not 7, so 1 is not stored. The
    // next call compares with 12 and does store it.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
    value = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&value), static_cast<LONG>(0x80000000u)); // wraps as 32 bits

    // Static, so that the thread function can reach it without a capture.
    static LONG volatile s_counter = 0;
    std::vector<HANDLE> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                for (int i = 0; i < 20000; ++i) {
                    InterlockedIncrement(&s_counter);
                }
                return 0;
            },
            nullptr, 0, nullptr));
    }
    JoinAll(threads);
    // Four threads times 20000 steps. An update lost between a read and its write would leave the
    // sum below 80000.
    EXPECT_EQ(s_counter, 80000);
}

TEST(KwPlatformThreadsTest, TlsSlotsArePerThread)
{
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1;
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_TRUE(TlsSetValue(slot, &mine));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID aSlot) -> DWORD {
            // The slot number travels in the pointer argument itself, so no shared variable is
            // needed.
            DWORD s = static_cast<DWORD>(reinterpret_cast<uintptr_t>(aSlot));
            static int theirs = 2;
            DWORD unsetWasNull = TlsGetValue(s) == nullptr ? 1 : 0;
            TlsSetValue(s, &theirs);
            // Returns 1 only if the slot was null in this thread although the creating thread had
            // set it, and then held this thread's own pointer.
            return unsetWasNull && TlsGetValue(s) == &theirs ? 1 : 0;
        },
        reinterpret_cast<LPVOID>(static_cast<uintptr_t>(slot)), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD ok = 0;
    GetExitCodeThread(thread, &ok);
    CloseHandle(thread);
    EXPECT_EQ(ok, 1u);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    // A successful TlsGetValue clears the last error, which is how a caller tells a stored null
    // from a failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TlsFree(slot));
    // A freed slot is refused both for a second free and for a new value.
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_FALSE(TlsSetValue(slot, &mine));
    EXPECT_EQ(TlsGetValue(TLS_OUT_OF_INDEXES), nullptr);
}

TEST(KwPlatformThreadsTest, WaitObjectsOrFdReportsTheDescriptor)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(KwPlatformWaitObjectsOrFd(1, &event, FALSE, 0, fds[0], POLLIN), WAIT_TIMEOUT);
    // This byte is never read, so the pipe stays readable through the remaining waits and the
    // infinite ones can return.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // The descriptor is reported as if it followed the last object: with one object it is index 1,
    // with none it is index 0.
    EXPECT_EQ(KwPlatformWaitObjectsOrFd(1, &event, FALSE, INFINITE, fds[0], POLLIN), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(KwPlatformWaitObjectsOrFd(0, nullptr, FALSE, INFINITE, fds[0], POLLIN), WAIT_OBJECT_0);
    // The objects come first when both are ready.
    SetEvent(event);
    EXPECT_EQ(KwPlatformWaitObjectsOrFd(1, &event, FALSE, INFINITE, fds[0], POLLIN), WAIT_OBJECT_0);
    CloseHandle(event);
    close(fds[0]);
    close(fds[1]);
}

TEST(KwPlatformThreadsTest, MutexOwnershipRecursionAndAbandonment)
{
    // Created as owned by this thread, so the wait below makes it held twice and two releases are
    // needed.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // the owner takes it again

    auto tryFromOther = [](LPVOID aMutex) -> DWORD {
        HANDLE m = static_cast<HANDLE>(aMutex);
        SetLastError(0);
        BOOL released = ReleaseMutex(m); // not the owner
        DWORD releaseError = GetLastError();
        DWORD wait = WaitForSingleObject(m, 0);
        // Must give the mutex back before the thread ends, or the next owner would be told that it
        // was abandoned.
        if (wait == WAIT_OBJECT_0) {
            ReleaseMutex(m);
        }
        // Combines two checks in one exit code: the wait result passes through only if the release
        // was refused with ERROR_NOT_OWNER; otherwise 0xBAD fails the comparison.
        return released == FALSE && releaseError == ERROR_NOT_OWNER ? wait : 0xBAD;
    };
    auto runOther = [&]() {
        HANDLE thread = CreateThread(nullptr, 0, tryFromOther, mutex, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        DWORD result = 0;
        GetExitCodeThread(thread, &result);
        CloseHandle(thread);
        return result;
    };
    // The mutex is held twice, then once, then free, so the three calls give WAIT_TIMEOUT,
    // WAIT_TIMEOUT and WAIT_OBJECT_0.
    EXPECT_EQ(runOther(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(runOther(), WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(runOther(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends holding the mutex hands it over as abandoned, once.
    HANDLE quitter = CreateThread(
        nullptr, 0, [](LPVOID aMutex) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(aMutex), INFINITE); },
        mutex, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(quitter, INFINITE), WAIT_OBJECT_0);
    DWORD quitterWait = 0;
    GetExitCodeThread(quitter, &quitterWait);
    EXPECT_EQ(quitterWait, WAIT_OBJECT_0);
    // An abandoned result still grants ownership, so it has to be released like any other. The
    // mark is then used up, and the next wait is an ordinary success.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(quitter);
    CloseHandle(mutex);
}

TEST(KwPlatformThreadsTest, NamedObjectsAreSharedInTheProcess)
{
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "KwNamedEvent");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEventA(nullptr, FALSE, TRUE, "KwNamedEvent"); // settings of the existing one hold
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_NE(second, nullptr);
    // The two handles differ but lead to one object, so a signal through first is seen through
    // second.
    EXPECT_NE(first, second);
    // The second call asked for an auto-reset event that starts signalled, yet this wait times
    // out: the existing event's state and kind were kept.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0); // manual reset, as created

    // The single-instance check: a second CreateMutex of a name reports it exists and does not take it.
    HANDLE instance = CreateMutexA(nullptr, TRUE, "KwSingleInstance");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE again = CreateMutexA(nullptr, TRUE, "KwSingleInstance");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second create did not add to the ownership count, so one release through either handle
    // frees the mutex and the next one fails.
    EXPECT_TRUE(ReleaseMutex(again)); // same object, owned once by this thread
    EXPECT_FALSE(ReleaseMutex(instance));

    // Names are shared by all kinds of object, so asking for a semaphore under an event's name
    // fails and does not make a second object.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 1, "KwNamedEvent"), nullptr); // another kind
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Once every handle is closed the name is free again.
    for (HANDLE h : {first, second, instance, again}) {
        CloseHandle(h);
    }
    HANDLE fresh = CreateEventA(nullptr, FALSE, FALSE, "KwNamedEvent");
    // ERROR_SUCCESS and not ERROR_ALREADY_EXISTS tells that a new event was made; one handle left
    // open would have kept the old one alive.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(fresh);
}

TEST(KwPlatformThreadsTest, PriorityIsKeptAndExternalHandlesAreNotWaitable)
{
    // Keeps the thread alive while its priority is read and changed.
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID aGate) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(aGate), INFINITE); },
        gate, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_FALSE(SetThreadPriority(thread, 99));
    // An event is not a thread, so the call returns its error value and not a priority.
    EXPECT_EQ(GetThreadPriority(gate), THREAD_PRIORITY_ERROR_RETURN);
    SetEvent(gate);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(gate);

    // Sets a flag of the test when it is destroyed, which makes the end of the object's life
    // visible from outside.
    struct Tracked
    {
        explicit Tracked(bool* aGone) : m_gone(aGone) {}
        ~Tracked() { *m_gone = true; }
        bool* m_gone;
    };
    bool gone = false;
    HANDLE external = KwPlatformHandleInsert(std::make_shared<Tracked>(&gone), 100);
    ASSERT_NE(external, nullptr);
    // The handle table can hold an object of a caller's own, but such an object has no signalled
    // state, so a wait on it fails at once and does not time out.
    EXPECT_EQ(WaitForSingleObject(external, 0), WAIT_FAILED);
    // Lookup needs the same kind number as the insert: 101 finds nothing where 100 does.
    EXPECT_EQ(KwPlatformHandleLookup(external, 101), nullptr);
    // The lookup returns shared ownership. Closing the handle drops the table's share, and the
    // object is destroyed when this last pointer is reset.
    std::shared_ptr<void> user = KwPlatformHandleLookup(external, 100);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(CloseHandle(external));
    EXPECT_FALSE(gone); // a user still holds it
    user.reset();
    EXPECT_TRUE(gone);
    EXPECT_EQ(KwPlatformHandleLookup(external, 100), nullptr);
}

TEST(KwPlatformThreadsTest, ExitThreadEndsWithItsCodeAndUnwinds)
{
    // Static, because both the destructor in Guard and the capture-free thread function have to
    // reach it.
    static std::atomic<bool> s_unwound{false};
    struct Guard
    {
        ~Guard() { s_unwound = true; }
    };
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void*) -> unsigned {
            Guard guard;
            // Ends the thread from inside its function but still unwinds the stack, so guard's
            // destructor runs. The exit code is 77, not the 1 of the return below.
            _endthreadex(77);
            return 1; // not reached
        },
        nullptr, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_TRUE(s_unwound.load());
    CloseHandle(thread);
}

TEST(KwPlatformThreadsTest, PseudoHandlesAndDuplicates)
{
    // GetCurrentThread gives a pseudo handle that stands for whichever thread uses it, so these
    // calls act on the test's own thread.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));

    // A thread not started here gets a real handle that is signalled when it ends.
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE handed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE foreignHandle = nullptr;
    pthread_t foreign;
    // m_out points at the test's own variable; it must be filled before m_handed is set, because
    // the test reads it as soon as that event arrives.
    struct Job
    {
        HANDLE m_gate;
        HANDLE m_handed;
        HANDLE* m_out;
    } job{gate, handed, &foreignHandle};
    ASSERT_EQ(pthread_create(
                  &foreign, nullptr,
                  [](void* aJob) -> void* {
                      auto* j = static_cast<Job*>(aJob);
                      // A pseudo handle would mean the test's thread once used there. Duplicating
                      // it here, inside the thread it stands for, gives a handle that other
                      // threads can use for this one.
                      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), j->m_out, 0, FALSE,
                                      DUPLICATE_SAME_ACCESS);
                      SetEvent(j->m_handed);
                      WaitForSingleObject(j->m_gate, INFINITE);
                      return nullptr;
                  },
                  &job),
              0);
    // Without this wait foreignHandle could still be null when it is checked.
    WaitForSingleObject(handed, INFINITE);
    ASSERT_NE(foreignHandle, nullptr);
    EXPECT_EQ(WaitForSingleObject(foreignHandle, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(foreignHandle, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(gate);
    pthread_join(foreign, nullptr);
    // The platform did not start this thread, yet its handle is signalled once it has ended, just
    // like that of a thread made by CreateThread.
    EXPECT_EQ(WaitForSingleObject(foreignHandle, INFINITE), WAIT_OBJECT_0);
    CloseHandle(foreignHandle);

    // Duplicating and closing the source: the object lives on behind the new handle.
    HANDLE copy = nullptr;
    // The source handle is closed by the same call, so closing gate again fails, while copy still
    // shows the signal that was set through gate.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), gate, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_NE(copy, gate);
    EXPECT_FALSE(CloseHandle(gate));
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    // 12345 does not name a process, so the call is refused even though the handle to copy is
    // valid.
    EXPECT_FALSE(DuplicateHandle(reinterpret_cast<HANDLE>(12345), copy, GetCurrentProcess(), &gate, 0, FALSE, 0));
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), gate, GetCurrentProcess(), &copy, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(copy);
    CloseHandle(handed);
}
