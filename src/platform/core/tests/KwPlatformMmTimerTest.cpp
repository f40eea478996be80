#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMmTimer.h"
#include "KwTestClockHeld.h"

namespace {

// What the timers' callbacks saw, in order: the users they were set with.
struct CMmTimerFired
{
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DWORD_PTR> m_users;
    UINT m_killOnFire = 0; // a timer the callback kills from inside
    MMRESULT m_killResult = 0;

    // Waits for the timer thread (real time, as long as it takes: the clock does not move meanwhile).
    std::vector<DWORD_PTR> WaitFor(size_t aCount)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return m_users.size() >= aCount; });
        return m_users;
    }
};

CMmTimerFired* g_mmTimerFired = nullptr;

void CALLBACK OnMmTimer(UINT aTimerId, UINT, DWORD_PTR aUser, DWORD_PTR, DWORD_PTR)
{
    std::lock_guard<std::mutex> guard(g_mmTimerFired->m_lock);
    g_mmTimerFired->m_users.push_back(aUser);
    if (g_mmTimerFired->m_killOnFire == aTimerId) {
        g_mmTimerFired->m_killResult = timeKillEvent(aTimerId);
        g_mmTimerFired->m_killOnFire = 0;
    }
    g_mmTimerFired->m_changed.notify_all();
}

class KwPlatformMmTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { g_mmTimerFired = &m_fired; }
    void TearDown() override { g_mmTimerFired = nullptr; }
    CKwTestClockHeld m_clock;
    CMmTimerFired m_fired;
};

} // namespace

TEST_F(KwPlatformMmTimerTest, OneShotTimersFireOnceInDueOrderOnTheAdvanceThatMakesThemDue)
{
    UINT later = timeSetEvent(100, 1, OnMmTimer, 1, TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    ASSERT_NE(0u, later);
    EXPECT_EQ(GetTickCount64() + 100, KwPlatformClockNextDue(GetTickCount64()));
    KwPlatformClockAdvance(50);
    UINT sooner = timeSetEvent(10, 1, OnMmTimer, 2, TIME_ONESHOT);
    ASSERT_NE(0u, sooner);
    EXPECT_NE(later, sooner);
    KwPlatformClockAdvance(10);
    // The sooner one alone: the later one is 40 ms short of its time.
    EXPECT_EQ(std::vector<DWORD_PTR>({2}), m_fired.WaitFor(1));
    KwPlatformClockAdvance(40);
    EXPECT_EQ(std::vector<DWORD_PTR>({2, 1}), m_fired.WaitFor(2));
    // Gone once fired. The callback records before it returns, so a third timer's callback shows the thread is
    // past the second.
    ASSERT_NE(0u, timeSetEvent(1, 1, OnMmTimer, 3, TIME_ONESHOT));
    KwPlatformClockAdvance(1);
    EXPECT_EQ(3u, m_fired.WaitFor(3).size());
    EXPECT_EQ(11u, timeKillEvent(later));
    EXPECT_EQ(11u, timeKillEvent(sooner));
}

TEST_F(KwPlatformMmTimerTest, PeriodicTimersKeepTheirPaceUntilKilled)
{
    UINT periodic = timeSetEvent(100, 1, OnMmTimer, 7, TIME_PERIODIC);
    ASSERT_NE(0u, periodic);
    for (size_t i = 1; i <= 3; ++i) {
        KwPlatformClockAdvance(100);
        EXPECT_EQ(i, m_fired.WaitFor(i).size());
    }
    // One long advance is every period it passed.
    KwPlatformClockAdvance(300);
    EXPECT_EQ(std::vector<DWORD_PTR>(6, 7), m_fired.WaitFor(6));
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(periodic));
    EXPECT_EQ(11u, timeKillEvent(periodic));
    // A timer set after the kill is the only one that fires.
    ASSERT_NE(0u, timeSetEvent(100, 1, OnMmTimer, 8, TIME_ONESHOT));
    KwPlatformClockAdvance(200);
    std::vector<DWORD_PTR> expected(6, 7);
    expected.push_back(8);
    EXPECT_EQ(expected, m_fired.WaitFor(7));
}

TEST_F(KwPlatformMmTimerTest, APeriodicTimerMayKillItselfFromItsCallback)
{
    UINT periodic = timeSetEvent(20, 1, OnMmTimer, 3, TIME_PERIODIC);
    ASSERT_NE(0u, periodic);
    {
        std::lock_guard<std::mutex> guard(m_fired.m_lock);
        m_fired.m_killOnFire = periodic;
    }
    KwPlatformClockAdvance(20);
    EXPECT_EQ(1u, m_fired.WaitFor(1).size());
    ASSERT_NE(0u, timeSetEvent(100, 1, OnMmTimer, 4, TIME_ONESHOT));
    KwPlatformClockAdvance(100);
    EXPECT_EQ(std::vector<DWORD_PTR>({3, 4}), m_fired.WaitFor(2));
    EXPECT_EQ(TIMERR_NOERROR, m_fired.m_killResult);
}

TEST_F(KwPlatformMmTimerTest, RefusesWhatTheDeviceCannotDo)
{
    struct Case
    {
        UINT m_delay;
        LPTIMECALLBACK m_callback;
        UINT m_flags;
    };
    const Case cases[] = {
        {100, nullptr, TIME_ONESHOT}, // no callback
        {0, OnMmTimer, TIME_ONESHOT}, // below the device's minimum period
        {1000001, OnMmTimer, TIME_ONESHOT}, // above its maximum
        {100, OnMmTimer, 0x0010}, // an event to set, not a function to call
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0u, timeSetEvent(c.m_delay, 1, c.m_callback, 0, c.m_flags)) << c.m_delay << " " << c.m_flags;
    }
    EXPECT_EQ(11u, timeKillEvent(0));
    EXPECT_EQ(11u, timeKillEvent(0xFFFFFF));
}

namespace {

// A one-shot timer that sets itself again from its callback, as a frame timer does, then counts.
struct CRearming
{
    std::mutex m_lock;
    UINT m_id = 0;
    bool m_stop = false;
    std::atomic<unsigned> m_count{0};
};
CRearming g_rearming;

void CALLBACK OnRearm(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    {
        std::lock_guard<std::mutex> guard(g_rearming.m_lock);
        if (!g_rearming.m_stop)
            g_rearming.m_id = timeSetEvent(10, 1, OnRearm, 0, TIME_ONESHOT);
    }
    g_rearming.m_count.fetch_add(1);
}

} // namespace

TEST_F(KwPlatformMmTimerTest, AnAdvanceWhileTheTimerThreadGoesBackToItsWaitIsNotLost)
{
    {
        std::lock_guard<std::mutex> guard(g_rearming.m_lock);
        g_rearming.m_count = 0;
        g_rearming.m_stop = false;
        g_rearming.m_id = timeSetEvent(10, 1, OnRearm, 0, TIME_ONESHOT);
        ASSERT_NE(0u, g_rearming.m_id);
    }
    unsigned lost = 0;
    for (unsigned i = 1; i <= 4000 && lost == 0; ++i) {
        // Each advance follows the callback after a spin of its own length, so that some land while the timer
        // thread goes back to its wait; real time only bounds a failure, the clock does not move meanwhile.
        for (volatile unsigned spin = 0; spin < (i % 97) * 20; ++spin) {
        }
        KwPlatformClockAdvance(10);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_rearming.m_count.load() < i && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (g_rearming.m_count.load() < i)
            lost = i;
    }
    UINT last;
    {
        std::lock_guard<std::mutex> guard(g_rearming.m_lock);
        g_rearming.m_stop = true;
        last = g_rearming.m_id;
    }
    timeKillEvent(last);
    EXPECT_EQ(0u, lost) << "the timer missed advance " << lost;
}
