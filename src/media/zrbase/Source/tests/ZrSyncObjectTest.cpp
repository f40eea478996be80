/*
 * Checks the event, semaphore and condition wrappers by their result codes, their log lines and
 * their effect on threads that are really blocked. Waits of zero time probe an object's state
 * without blocking. Where a test needs a blocked thread, it starts one and holds back in
 * WaitersReach until the platform counts it as waiting, so that a pulse or signal is not sent too
 * early. The condition tests share a fixture that owns the external critical section, which a
 * waiter enters before Wait and must hold again when Wait returns.
 */
#include "ZrSyncObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformTestPump.h"
#include "ZrResults.h"
#include "ZrTestLogCapture.h"

namespace {

// Win32 error codes carried in an HRESULT as 0x80070000 | code: 0x12A is 298, too many posts, and
// 6 is an invalid handle. The top bit makes them negative, so a check for less than 0 catches
// them.
constexpr HRESULT kTooManyPosts = static_cast<HRESULT>(0x8007012Au);
constexpr HRESULT kInvalidHandle = static_cast<HRESULT>(0x80070006u);

// True once aCount threads are blocked on the object (real-time bound: a hang fails instead of blocking ctest).
bool WaitersReach(HANDLE aObject, DWORD aCount)
{
    return KwPlatformPumpUntil([&] { return KwPlatformWaiterCount(aObject) == aCount; }, 10000, "waiters");
}

// The second wait tells the two kinds of event apart: the first one uses up an auto-reset event's
// signal, so the second times out, while a signalled manual event answers 0 both times.
struct EventCase
{
    const char* m_name;
    int m_manual;
    int m_initial;
    const char* m_actions; // S signal, R reset, P pulse, applied in order before the two waits
    HRESULT m_firstWait;
    HRESULT m_secondWait;
};

class ZrThreadEventTableTest : public ::testing::TestWithParam<EventCase>
{};

TEST_P(ZrThreadEventTableTest, ZeroWaitsSeeTheEventsState)
{
    const EventCase& row = GetParam();
    // Built before the event, so a line logged during its creation would be caught too.
    ZrTestLogCapture log;
    ZrThreadEvent event(row.m_manual, row.m_initial, nullptr);
    for (const char* action = row.m_actions; *action != '\0'; ++action) {
        HRESULT hr = *action == 'S' ? event.Signal() : *action == 'R' ? event.Reset() : event.Pulse();
        EXPECT_EQ(hr, 0) << *action;
    }
    EXPECT_EQ(event.Wait(0), row.m_firstWait);
    EXPECT_EQ(event.Wait(0), row.m_secondWait);
    EXPECT_TRUE(log.Lines().empty()) << "a time-out is not a failure to log";
}

// In the "SP" row the pulse finds nobody waiting and still ends in the reset state, so it wipes
// out the signal set just before and both waits time out.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZrThreadEventTableTest,
    ::testing::Values(EventCase{"AutoUnsignalled", 0, 0, "", ZR_E_TIMEOUT, ZR_E_TIMEOUT},
                      EventCase{"AutoSignalledResetsOnWait", 0, 1, "", 0, ZR_E_TIMEOUT},
                      EventCase{"AutoSignalAfterCreate", 0, 0, "S", 0, ZR_E_TIMEOUT},
                      EventCase{"ManualStaysSignalled", 1, 1, "", 0, 0},
                      EventCase{"ManualReset", 1, 1, "R", ZR_E_TIMEOUT, ZR_E_TIMEOUT},
                      EventCase{"PulseWithoutWaiterLeavesItReset", 1, 0, "P", ZR_E_TIMEOUT, ZR_E_TIMEOUT},
                      EventCase{"PulseClearsASignal", 0, 0, "SP", ZR_E_TIMEOUT, ZR_E_TIMEOUT}),
    [](const ::testing::TestParamInfo<EventCase>& aInfo) { return std::string(aInfo.param.m_name); });

TEST(ZrThreadEventTest, PulseReleasesTheThreadWaitingThenAndLeavesTheEventReset)
{
    ZrThreadEvent event;
    // Starts at 1, which is neither success nor a failure code, so the check for 0 passes only if
    // Wait really stored its result.
    std::atomic<HRESULT> result{1};
    std::thread waiter([&] { result = event.Wait(INFINITE); });
    // A pulse reaches only threads already waiting. Sent earlier it would be lost, and the waiter
    // with no time limit would never be joined.
    ASSERT_TRUE(WaitersReach(event.GetHandle(), 1));
    EXPECT_EQ(event.Pulse(), 0);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(event.Wait(0), ZR_E_TIMEOUT);
}

TEST(ZrThreadEventTest, NamedEventsShareOneObject)
{
    ZrThreadEvent first(1, 0, "zr-sync-test-event");
    ZrThreadEvent second(1, 0, "zr-sync-test-event");
    EXPECT_EQ(first.Signal(), 0);
    EXPECT_EQ(second.Wait(0), 0);
}

TEST(ZrThreadSemaphoreTest, FailuresAreLoggedWithTheirSystemCode)
{
    ZrTestLogCapture log;
    ZrThreadSemaphore semaphore(0, 2, nullptr);
    // Unlike the event's Wait, the semaphore's Lock does log a time-out.
    EXPECT_EQ(semaphore.Lock(0), ZR_E_TIMEOUT);
    EXPECT_EQ(log.Count("'ZrThreadSemaphore::Lock' failed with error 0x800705b4"), 1u);

    EXPECT_EQ(semaphore.PostN(2), 0);
    EXPECT_EQ(semaphore.Unlock(), kTooManyPosts);
    EXPECT_EQ(log.Count("'ZrThreadSemaphore::Unlock' failed with error 0x8007012a"), 1u);
    EXPECT_EQ(semaphore.Lock(0), 0);
    // The count is 1 here, and 1 + 2 would pass the maximum of 2, so the whole release is refused.
    // The two locks below show it: one succeeds and the next fails, which it would not if one post
    // had been let through.
    EXPECT_EQ(semaphore.PostN(2), kTooManyPosts) << "a release past the maximum changes nothing";
    EXPECT_EQ(log.Count("'ZrThreadSemaphore::PostN' failed"), 1u);
    EXPECT_EQ(semaphore.Lock(0), 0);
    EXPECT_LT(semaphore.Lock(0), 0);
}

TEST(ZrThreadSemaphoreTest, AFailedCreationLeavesNoHandleAndLaterCallsFail)
{
    ZrTestLogCapture log;
    // A start count of 3 above the maximum of 2 makes the creation fail. The object still exists
    // with a null handle, and later calls report an invalid handle.
    ZrThreadSemaphore semaphore(3, 2, nullptr);
    EXPECT_EQ(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(log.Count("'ZrThreadSemaphore::CreateSemaphore' failed"), 1u);
    EXPECT_EQ(semaphore.Unlock(), kInvalidHandle);
    EXPECT_EQ(semaphore.Lock(0), kInvalidHandle);
}

TEST(ZrThreadSemaphoreTest, DefaultSemaphoreStartsEmptyAndCountsPosts)
{
    ZrThreadSemaphore semaphore;
    EXPECT_EQ(semaphore.PostN(3), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(semaphore.Lock(0), 0);
    ZrTestLogCapture log;
    EXPECT_EQ(semaphore.Lock(0), ZR_E_TIMEOUT);
}

class ZrThreadConditionTest : public ::testing::Test
{
protected:
    void SetUp() override { Zr_InitializeCriticalSection(&m_lock, 4000); }
    void TearDown() override { DeleteCriticalSection(&m_lock); }

    // Asks about the calling thread, so a waiter must call it before leaving the section. A
    // recursion count of exactly 1 also shows that Wait entered the section again just once.
    bool HoldsLock() const { return m_lock.OwningThread == GetCurrentThreadId() && m_lock.RecursionCount == 1; }

    ZrCriticalSection m_lock;
};

TEST_F(ZrThreadConditionTest, SignalAndBroadcastWithoutWaiterReleaseNothing)
{
    ZrThreadCondition condition(&m_lock);
    EXPECT_EQ(condition.Signal(), 0);
    EXPECT_EQ(condition.Broadcast(), 0);
    ZrTestLogCapture log;
    EnterCriticalSection(&m_lock);
    EXPECT_EQ(condition.Wait(0), ZR_E_TIMEOUT) << "no count was left behind for a later waiter";
    EXPECT_TRUE(HoldsLock());
    LeaveCriticalSection(&m_lock);
    // The logged name is the semaphore's, because the condition's wait runs through a semaphore
    // Lock.
    EXPECT_EQ(log.Count("'ZrThreadSemaphore::Lock' failed"), 1u);
    EXPECT_EQ(condition.GetWaiterCount(), 0);
}

TEST_F(ZrThreadConditionTest, BroadcastWakesEveryWaiterAndReturnsAfterTheLast)
{
    ZrThreadCondition condition(&m_lock);
    constexpr int kWaiters = 3;
    std::atomic<int> woken{0};
    std::vector<HRESULT> results(kWaiters, 1);
    // Int and not bool, because vector<bool> packs neighbours together and the threads' writes
    // could collide if a waiter came back without the lock.
    std::vector<int> heldLock(kWaiters, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&, i] {
            EnterCriticalSection(&m_lock);
            results[i] = condition.Wait(INFINITE);
            heldLock[i] = HoldsLock() ? 1 : 0;
            ++woken;
            LeaveCriticalSection(&m_lock);
        });
    }
    ASSERT_TRUE(WaitersReach(condition.GetWaitHandle(), kWaiters));
    EXPECT_EQ(condition.GetWaiterCount(), kWaiters);
    EXPECT_EQ(condition.Broadcast(), 0);
    EXPECT_EQ(condition.GetWaiterCount(), 0) << "Broadcast returned before every waiter had left its wait";
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(woken.load(), kWaiters);
    for (int i = 0; i < kWaiters; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(heldLock[i], 1) << "waiter " << i << " returned without the external lock";
    }
    // With no waiter left this signal must be dropped; the zero wait below would succeed if it had
    // left a count behind.
    EXPECT_EQ(condition.Signal(), 0);
    EnterCriticalSection(&m_lock);
    EXPECT_EQ(condition.Wait(0), ZR_E_TIMEOUT) << "the later Signal released a count nobody waited for";
    LeaveCriticalSection(&m_lock);
}

TEST_F(ZrThreadConditionTest, SignalWakesOneWaiter)
{
    ZrThreadCondition condition(&m_lock);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            EnterCriticalSection(&m_lock);
            EXPECT_EQ(condition.Wait(INFINITE), 0);
            ++woken;
            LeaveCriticalSection(&m_lock);
        });
    }
    ASSERT_TRUE(WaitersReach(condition.GetWaitHandle(), 2));
    EXPECT_EQ(condition.Signal(), 0);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return woken.load() == 1; }, 10000, "one waiter woken"));
    // The second thread must still be waiting after the first signal. It takes the second signal
    // to let both joins finish.
    EXPECT_EQ(condition.GetWaiterCount(), 1);
    EXPECT_EQ(condition.Signal(), 0);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST_F(ZrThreadConditionTest, AWaiterThatTimesOutHoldsTheLockAgainAndNoLongerCounts)
{
    ZrThreadCondition condition(&m_lock);
    ZrTestLogCapture log;
    EnterCriticalSection(&m_lock);
    EXPECT_LT(condition.Wait(5), 0);
    EXPECT_TRUE(HoldsLock());
    LeaveCriticalSection(&m_lock);
    EXPECT_EQ(condition.GetWaiterCount(), 0);
    // Broadcast waits for the waiters it has counted, so a count left over from the time-out would
    // make it hang here.
    EXPECT_EQ(condition.Broadcast(), 0) << "a broadcast must not wait for a waiter that left";
}

} // namespace
