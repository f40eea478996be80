/*
 * Tests the periodic timer on a clock that is held still, so a tick falls due only when a test or
 * a callback moves the time and the gaps can be compared exactly. A test starts the timer, waits
 * until its thread sleeps, then advances the clock and counts the ticks that arrive. Other cases
 * look at the system timer resolution, which has to be requested at the start and ended at the
 * shutdown. The last tests cover the time value type, its normal form and its reading of the wall
 * clock.
 */
#include "ZrTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMmTimer.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"

namespace {

// A timer whose ticks the test counts, with the monotonic time of each, and whose callback can move the clock
// (a callback that takes that long).
class ZrTestTimer : public ZrTimer
{
public:
    using ZrTimer::GetStopEventHandle;

    // Runs on the timer thread while the test thread reads the ticks, hence the lock. The time is
    // noted before the clock moves, so a slow callback shows up in the gap after its own tick. The
    // exchange with 0 makes only one tick slow.
    DWORD OnTick()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ticks.push_back(GetTickCount64());
        LONGLONG block = m_blockOnce.exchange(0);
        if (block > 0)
            KwPlatformClockAdvance(block);
        return 0;
    }

    size_t TickCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ticks.size();
    }
    // Gaps between the ticks from the n-th on, in ms.
    std::vector<ULONGLONG> GapsFrom(size_t aFirst)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ULONGLONG> gaps;
        // Ticks at 10, 20 and 50 give 10 and 30 from index 0, and just 30 from index 1. With fewer
        // than two ticks left the result is empty.
        for (size_t i = aFirst + 1; i < m_ticks.size(); ++i)
            gaps.push_back(m_ticks[i] - m_ticks[i - 1]);
        return gaps;
    }

    std::atomic<LONGLONG> m_blockOnce{0};

private:
    std::mutex m_mutex;
    std::vector<ULONGLONG> m_ticks;
};

class ZrTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformTimerSetDevCaps(1, 1000000);
        KwPlatformTimerSetFails(false, false);
        ASSERT_EQ(m_timer.SetTimerCallback(MakeDelegate(&m_timer, &ZrTestTimer::OnTick)), 1);
    }
    void TearDown() override
    {
        // Stops the thread before the members of ZrTestTimer that its callback uses are destroyed,
        // and before the check that no resolution is left in force.
        m_timer.Shutdown();
        EXPECT_TRUE(KwPlatformTimerPeriodsInForce().empty()) << "a timer resolution was not ended";
        KwPlatformTimerSetDevCaps(1, 1000000);
        KwPlatformTimerSetFails(false, false);
    }

    // The timer thread waits for its next due time, every tick it owed delivered.
    bool Waiting()
    {
        // The timer thread sleeps on its stop event between ticks, so one waiter there means that
        // it has no tick in hand.
        return KwPlatformPumpUntil([this] { return KwPlatformWaiterCount(m_timer.GetStopEventHandle()) == 1; }, 10000,
                                   "the timer waits");
    }
    // Moves the held clock and waits until the ticks it makes due have come and the timer waits again; gives the
    // ticks that came.
    size_t Advance(LONGLONG aMs, size_t aExpected)
    {
        // Counted before the clock moves, or a quick tick would be missed. The result may be
        // larger than aExpected, which is how surplus ticks are found.
        size_t before = m_timer.TickCount();
        KwPlatformClockAdvance(aMs);
        KwPlatformPumpUntil([&] { return m_timer.TickCount() >= before + aExpected; }, 10000, "ticks");
        Waiting();
        return m_timer.TickCount() - before;
    }
    // Advances one period at a time, each expected to give one tick.
    void TickEvery(const std::vector<LONGLONG>& aGaps)
    {
        for (LONGLONG gap : aGaps) {
            if (gap > 1) {
                // A gap of 10 is taken as 9 ms that must bring no tick and 1 ms that must bring
                // exactly one.
                EXPECT_EQ(Advance(gap - 1, 0), 0u) << "a tick came early";
            }
            EXPECT_EQ(Advance(gap > 1 ? 1 : gap, 1), 1u) << "no single tick after " << gap << " ms";
        }
    }

    CKwTestClockHeld m_clock;
    ZrTestTimer m_timer;
};

// The device range runs from m_min to m_max, and m_expected is the resolution that should be in
// force. An interval of 0 marks the restart row and is not passed to Start.
struct ResolutionCase
{
    DWORD m_interval;
    UINT m_min;
    UINT m_max;
    UINT m_expected;
};

class ZrTimerResolutionTest : public ZrTimerTest, public ::testing::WithParamInterface<ResolutionCase>
{};

TEST_P(ZrTimerResolutionTest, RequestsHalfTheIntervalAtMostTenWithinTheDeviceRange)
{
    const ResolutionCase& row = GetParam();
    KwPlatformTimerSetDevCaps(row.m_min, row.m_max);
    ASSERT_EQ(m_timer.Start(row.m_interval == 0 ? 40 : row.m_interval), 1);
    // The first start, 40 ms in a range of 2 to 8, takes a resolution of 8. After the restart with
    // 10 ms only 5 may be in force, so the 8 must have been ended.
    if (row.m_interval == 0) {
        // A restart ends the first resolution before it asks for the next.
        KwPlatformTimerSetDevCaps(1, 1000000);
        ASSERT_EQ(m_timer.Start(10), 1);
    }
    EXPECT_EQ(KwPlatformTimerPeriodsInForce(), std::vector<UINT>{row.m_expected});
    EXPECT_EQ(m_timer.IsTimerRunning(), 1);
    m_timer.Shutdown();
    EXPECT_EQ(m_timer.IsTimerRunning(), 0);
    EXPECT_TRUE(KwPlatformTimerPeriodsInForce().empty());
}

// Half of 40 is 20, cut to 10, or to 8 where the device allows no more. Half of 3 is 1 in whole
// numbers; half of 1 is 0, raised to the minimum of 1; half of 2 is raised to 4 in the range 4 to
// 8.
INSTANTIATE_TEST_SUITE_P(Rows, ZrTimerResolutionTest,
                         ::testing::Values(ResolutionCase{10, 1, 1000000, 5}, ResolutionCase{40, 1, 1000000, 10},
                                           ResolutionCase{1, 1, 1000000, 1}, ResolutionCase{3, 1, 1000000, 1},
                                           ResolutionCase{40, 2, 8, 8}, ResolutionCase{2, 4, 8, 4},
                                           ResolutionCase{0, 2, 8, 5}));

TEST_F(ZrTimerTest, StartFailsWithoutCallbackOrResolutionAndEndsWhatItBegan)
{
    ZrTestTimer bare;
    EXPECT_EQ(bare.Start(10), 0);
    EXPECT_EQ(bare.IsTimerRunning(), 0);

    // The second flag makes the request for a resolution fail, the first one the query for the
    // device range.
    KwPlatformTimerSetFails(false, true);
    EXPECT_EQ(m_timer.Start(10), 0);
    EXPECT_EQ(m_timer.IsTimerRunning(), 0);

    KwPlatformTimerSetFails(false, false);
    ASSERT_EQ(m_timer.Start(10), 1);
    KwPlatformTimerSetFails(false, true);
    EXPECT_EQ(m_timer.Start(20), 0) << "a refused restart";
    EXPECT_EQ(m_timer.IsTimerRunning(), 0) << "the old timer was not stopped";
    EXPECT_TRUE(KwPlatformTimerPeriodsInForce().empty());

    KwPlatformTimerSetFails(true, false);
    // Half of 0 is 0, and without the range there is no minimum to raise it to.
    EXPECT_EQ(m_timer.Start(0), 0) << "without the device range, a resolution of 0 is refused";
    KwPlatformTimerSetFails(false, false);
    EXPECT_EQ(m_timer.Start(ZrTimer::kMaxIntervalMs + 1), 0) << "the period would not fit";
}

TEST_F(ZrTimerTest, SetTimerCallbackIsRefusedWhileRunning)
{
    ZrTestTimer other;
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    EXPECT_EQ(m_timer.SetTimerCallback(MakeDelegate(&other, &ZrTestTimer::OnTick)), 0);
    EXPECT_EQ(Advance(10, 1), 1u);
    EXPECT_EQ(other.TickCount(), 0u) << "the old callback must stay";
}

TEST_F(ZrTimerTest, TicksComeOncePerPeriod)
{
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    TickEvery({10, 10, 10, 10});
    EXPECT_EQ(m_timer.GapsFrom(0), (std::vector<ULONGLONG>{10, 10, 10}));
}

TEST_F(ZrTimerTest, AdjustRateMakesTheFractionAlternateTheWholeMilliseconds)
{
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    // The gaps show the unit: 10000 is one millisecond, so 5000 makes the period 10.5 ms. From the
    // tick at 20 the due times are 30.5, 41, 51.5, 62 and 72.5, and the ticks come at 30, 41, 51,
    // 62 and 72.
    m_timer.AdjustRate(5000);
    TickEvery({10}); // the adjustment is taken after this tick, when the next due time is already set
    TickEvery({10, 10, 11, 10, 11, 10});
    EXPECT_EQ(m_timer.GapsFrom(0), (std::vector<ULONGLONG>{10, 10, 11, 10, 11, 10}));
}

TEST_F(ZrTimerTest, RateDeltaLengthensEveryPeriodAfterTheNextTick)
{
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    // 20000 adds 2 ms to the base of 10. The ticks come at 10, 20, 32 and 44, then after the reset
    // at 56, 68, 78 and 88.
    m_timer.SetRateDelta(20000);
    TickEvery({10, 10, 12, 12}); // taken after the first tick, when the second is already due
    m_timer.SetRateDelta(0);
    TickEvery({12, 12, 10, 10}); // back to the base period, not left at the last delta
    EXPECT_EQ(m_timer.GapsFrom(0), (std::vector<ULONGLONG>{10, 12, 12, 12, 12, 10, 10}));
}

TEST_F(ZrTimerTest, ACallbackLateByThreePeriodsIsFollowedByTheMissedTicksAtOnce)
{
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    TickEvery({10});
    // The tick at 20 moves the clock to 50, so those due at 30, 40 and 50 all come at 50. The
    // schedule is kept, and the next tick is due at 60.
    m_timer.m_blockOnce = 30;
    EXPECT_EQ(Advance(10, 4), 4u) << "the late tick and the three it owed";
    EXPECT_EQ(m_timer.GapsFrom(1), (std::vector<ULONGLONG>{30, 0, 0}));
    TickEvery({10, 10});
}

TEST_F(ZrTimerTest, ACallbackLateByMoreThanFivePeriodsResynchronises)
{
    ASSERT_EQ(m_timer.Start(10), 1);
    ASSERT_TRUE(Waiting());
    TickEvery({10});
    // The tick at 20 moves the clock to 90, seven periods on. Past the limit of five the debt is
    // dropped: one tick comes at 90 and the next is due at 100.
    m_timer.m_blockOnce = 70;
    EXPECT_EQ(Advance(10, 2), 2u) << "the late tick and one more, not a burst of seven";
    EXPECT_EQ(m_timer.GapsFrom(1), (std::vector<ULONGLONG>{70}));
    TickEvery({10, 10});
}

TEST_F(ZrTimerTest, IntervalZeroCallsTheCallbackWithoutWaiting)
{
    ASSERT_EQ(m_timer.Start(0), 1);
    EXPECT_TRUE(KwPlatformPumpUntil([this] { return m_timer.TickCount() >= 1000; }, 10000, "1000 ticks"))
        << "the clock stands still, so every one of these ticks came without a wait";
    EXPECT_EQ(KwPlatformTimerPeriodsInForce(), std::vector<UINT>{1});
    // Has to end a thread that never sleeps between its ticks.
    m_timer.Shutdown();
    EXPECT_EQ(m_timer.IsTimerRunning(), 0);
}

TEST(ZrTimeValueTest, ValuesAreNormalised)
{
    // Normal form means that the microseconds stay below one million in size and that the two
    // parts never differ in sign: 1 s and -200000 become 0 s and 800000, while -1 s and 300000
    // become 0 s and -700000.
    struct
    {
        int64_t m_sec;
        int32_t m_usec;
        int64_t m_wantSec;
        int32_t m_wantUsec;
    } rows[] = {
        {1, -200000, 0, 800000}, {-1, 300000, 0, -700000}, {0, -2500000, -2, -500000}, {0, 2500000, 2, 500000},
        {3, 999999, 3, 999999},  {-3, -1000000, -4, 0},    {2, -1000000, 1, 0},        {0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        ZrTimeValue value(row.m_sec, row.m_usec);
        EXPECT_EQ(value.m_sec, row.m_wantSec) << row.m_sec << "," << row.m_usec;
        EXPECT_EQ(value.m_usec, row.m_wantUsec) << row.m_sec << "," << row.m_usec;
    }
}

TEST(ZrTimeValueTest, TimeOfDayFollowsTheWallClockPast2038)
{
    ZrTimeValue before = ZrTimeValue::GetTimeOfDay();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts units of 100 ns from 1601, so the offset is taken off and the rest divided
    // by 10000000 to get seconds like those of GetTimeOfDay.
    ULONGLONG t = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    int64_t seconds = static_cast<int64_t>((t - 116444736000000000ull) / 10000000);
    EXPECT_LE(before.m_sec, seconds);
    // The system time is read second, so it may be later; 5 seconds allow for a slow machine.
    EXPECT_GE(before.m_sec + 5, seconds);
    EXPECT_GE(before.m_usec, 0);
    EXPECT_LT(before.m_usec, 1000000);

    // Adds 508988800 seconds. A wall clock at 1700000000 or later then lands at 2208988800 or
    // beyond, above the 32-bit limit of 2147483647.
    constexpr LONGLONG kToYear2040Ms = (2208988800LL - 1700000000LL) * 1000;
    KwPlatformWallClockShift(kToYear2040Ms);
    ZrTimeValue later = ZrTimeValue::GetTimeOfDay();
    // Taken back at once, so that nothing after the reading sees the moved clock.
    KwPlatformWallClockShift(-kToYear2040Ms);
    EXPECT_GT(later.m_sec, 2147483647LL) << "the seconds wrapped in 2038";
}

} // namespace
