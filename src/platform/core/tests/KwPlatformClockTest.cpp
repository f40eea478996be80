#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwTestChild.h"

namespace {

ULONGLONG FileTimeValue(const FILETIME& aTime)
{
    return (static_cast<ULONGLONG>(aTime.dwHighDateTime) << 32) | aTime.dwLowDateTime;
}

LONGLONG WallMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<LONGLONG>(FileTimeValue(now) / 10000);
}

} // namespace

TEST(KwPlatformClockTest, AdvanceMovesBothClocksShiftOnlyTheWall)
{
    ULONGLONG tick = GetTickCount64();
    LONGLONG wall = WallMs();
    KwPlatformClockAdvance(5000);
    LONGLONG tickMoved = static_cast<LONGLONG>(GetTickCount64() - tick);
    LONGLONG wallMoved = WallMs() - wall;
    EXPECT_GE(tickMoved, 5000);
    EXPECT_LT(tickMoved, 5000 + 10000); // plus the real time the lines took
    EXPECT_GE(wallMoved, 5000 - 1);
    EXPECT_LT(wallMoved, 5000 + 10000);

    tick = GetTickCount64();
    wall = WallMs();
    KwPlatformWallClockShift(-3600000); // the clock was set back an hour
    EXPECT_LT(WallMs() - wall, -3600000 + 10000);
    EXPECT_LT(GetTickCount64() - tick, 10000u); // monotonic untouched
    KwPlatformWallClockShift(3600000);

    // The monotonic clock never goes back.
    tick = GetTickCount64();
    KwPlatformClockAdvance(-100000);
    EXPECT_GE(GetTickCount64(), tick);
}

TEST(KwPlatformClockTest, TickCountWrapsAt32BitsTheWideCountDoesNot)
{
    ULONGLONG now = GetTickCount64();
    ULONGLONG nextWrap = (now | 0xFFFFFFFFull) + 1;
    KwPlatformClockAdvance(static_cast<LONGLONG>(nextWrap - now) + 50);
    ULONGLONG wide = GetTickCount64();
    DWORD narrow = GetTickCount();
    EXPECT_GE(wide, nextWrap + 50);
    EXPECT_LT(narrow - static_cast<DWORD>(wide), 1000u); // the low half of the same count
    EXPECT_LT(narrow, 100000u); // wrapped to a small value
    EXPECT_GT(wide, 0xFFFFFFFFull);
    EXPECT_LT(timeGetTime() - narrow, 100000u);

    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&counter));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    EXPECT_GE(counter.QuadPart / 10000, static_cast<LONGLONG>(wide));
}

TEST(KwPlatformClockTest, ScaleWaitBySpeed)
{
    struct Case
    {
        double m_speed;
        DWORD m_virtual;
        DWORD m_real;
    };
    const Case cases[] = {
        {1.0, 0, 0},         {1.0, 1, 1},
        {1.0, 30000, 30000}, {1.0, INFINITE, INFINITE},
        {10.0, 0, 0},        {10.0, 1, 1},
        {10.0, 5, 1},        {10.0, 1000, 100},
        {10.0, 1001, 101},   {10.0, INFINITE, INFINITE},
        {0.5, 1000, 2000},   {0.5, 0xFFFFFF00u, INFINITE - 1}, // slower than real time never reaches INFINITE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_speed << " x " << c.m_virtual);
        KwPlatformClockSetSpeed(c.m_speed);
        EXPECT_DOUBLE_EQ(KwPlatformClockSpeed(), c.m_speed);
        EXPECT_EQ(KwPlatformScaleWait(c.m_virtual), c.m_real);
    }
    KwPlatformClockSetSpeed(0.0); // refused
    KwPlatformClockSetSpeed(-3.0);
    EXPECT_DOUBLE_EQ(KwPlatformClockSpeed(), 0.5);
}

TEST(KwPlatformClockTest, SpeedChangeKeepsClocksContinuousAndFast)
{
    ULONGLONG before = GetTickCount64();
    KwPlatformClockSetSpeed(1000.0);
    ULONGLONG after = GetTickCount64();
    EXPECT_LT(after - before, 5000u); // no jump at the change
    Sleep(20000); // virtual: about 20 real ms
    EXPECT_GE(GetTickCount64() - after, 20000u);
    KwPlatformClockSetSpeed(1.0);
}

TEST(KwPlatformClockTest, DISABLED_ChildSeesSpeedFromEnvironment)
{
    EXPECT_DOUBLE_EQ(KwPlatformClockSpeed(), 4.0);
    EXPECT_EQ(KwPlatformScaleWait(4000), 1000u);
}

TEST(KwPlatformClockTest, DISABLED_ChildIgnoresBadSpeed)
{
    EXPECT_DOUBLE_EQ(KwPlatformClockSpeed(), 1.0);
}

TEST(KwPlatformClockTest, SpeedComesFromEnvironment)
{
    EXPECT_EQ(KwTestRunChild("KwPlatformClockTest.DISABLED_ChildSeesSpeedFromEnvironment", "KW_CLOCK_SPEED", "4"), 0);
    for (const char* bad : {"0", "-2", "fast", "nan"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(KwTestRunChild("KwPlatformClockTest.DISABLED_ChildIgnoresBadSpeed", "KW_CLOCK_SPEED", bad), 0);
    }
}

TEST(KwPlatformClockTest, SystemTimeFileTimeTable)
{
    struct Case
    {
        SYSTEMTIME m_time; // year, month, day of week, day, hour, minute, second, ms
        ULONGLONG m_fileTime;
    };
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{1999, 12, 5, 31, 0, 0, 0, 0}, 125910720000000000ULL},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
        {{2026, 12, 3, 16, 23, 59, 59, 999}, 134419391999990000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_fileTime);
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.m_time, &ft));
        EXPECT_EQ(FileTimeValue(ft), c.m_fileTime);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.m_time.wYear);
        EXPECT_EQ(back.wMonth, c.m_time.wMonth);
        EXPECT_EQ(back.wDay, c.m_time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.m_time.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.m_time.wHour);
        EXPECT_EQ(back.wMinute, c.m_time.wMinute);
        EXPECT_EQ(back.wSecond, c.m_time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.m_time.wMilliseconds);
    }

    const SYSTEMTIME bad[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0}, // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0}, // century rule
        {2024, 13, 0, 1, 0, 0, 0, 0}, // month
        {2024, 4, 0, 31, 0, 0, 0, 0}, // day
        {2024, 1, 0, 0, 0, 0, 0, 0}, // day 0
        {1600, 12, 0, 31, 0, 0, 0, 0}, // before the epoch
        {2024, 1, 0, 1, 24, 0, 0, 0}, // hour
        {2024, 1, 0, 1, 0, 0, 0, 1000}, // ms
    };
    for (const SYSTEMTIME& st : bad) {
        SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay);
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SYSTEMTIME leap{2000, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
    FILETIME tooLate{0xFFFFFFFFu, 0xFFFFFFFFu};
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &out));
}

TEST(KwPlatformClockTest, WallClockAgreesWithSystemAndLocalZone)
{
    setenv("TZ", "KWT-2", 1); // two hours east of UTC, no summer time
    tzset();
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME utcFt{};
    FILETIME localFt{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFt));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localFt));
    LONGLONG difference = static_cast<LONGLONG>(FileTimeValue(localFt) - FileTimeValue(utcFt)) / 10000;
    EXPECT_NEAR(static_cast<double>(difference), 7200000.0, 5000.0);

    // The wall clock is the real time of day while nothing moved it.
    LONGLONG real = static_cast<LONGLONG>(time(nullptr)) * 1000 + 11644473600000LL;
    EXPECT_NEAR(static_cast<double>(WallMs() - real), 0.0, 5000.0);

    FILETIME localBack{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utcFt, &localBack));
    EXPECT_EQ(FileTimeValue(localBack) - FileTimeValue(utcFt), 72000000000ULL);
    FILETIME utcBack{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&localBack, &utcBack));
    EXPECT_EQ(CompareFileTime(&utcBack, &utcFt), 0);
    EXPECT_EQ(CompareFileTime(&utcFt, &localBack), -1);
    EXPECT_EQ(CompareFileTime(&localBack, &utcFt), 1);
}

// Local time keeps each thread's date between calls: moving the wall clock across midnight, a month's or a year's
// end, or back a day, still gives the date and time of the local file time.
TEST(KwPlatformClockTest, LocalTimeFollowsTheWallClockAcrossDays)
{
    setenv("TZ", "KWT-2", 1);
    tzset();
    KwPlatformClockSetManual(true);
    const LONGLONG shifts[] = {
        0, 1, 999, 3600000, 86400000, -86400000, 31LL * 86400000, 366LL * 86400000, -400LL * 86400000, 59999, 1};
    for (LONGLONG shift : shifts) {
        KwPlatformWallClockShift(shift);
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " step " << step);
            FILETIME utc{};
            GetSystemTimeAsFileTime(&utc);
            FILETIME local{};
            ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
            SYSTEMTIME expected{};
            ASSERT_TRUE(FileTimeToSystemTime(&local, &expected));
            SYSTEMTIME got{};
            GetLocalTime(&got);
            EXPECT_EQ(expected.wYear, got.wYear);
            EXPECT_EQ(expected.wMonth, got.wMonth);
            EXPECT_EQ(expected.wDay, got.wDay);
            EXPECT_EQ(expected.wDayOfWeek, got.wDayOfWeek);
            EXPECT_EQ(expected.wHour, got.wHour);
            EXPECT_EQ(expected.wMinute, got.wMinute);
            EXPECT_EQ(expected.wSecond, got.wSecond);
            EXPECT_EQ(expected.wMilliseconds, got.wMilliseconds);
            KwPlatformClockAdvance(6 * 3600000 + 7); // a quarter of a day on: the date changes within the loop
        }
    }
    KwPlatformClockSetManual(false);
}

TEST(KwPlatformClockTest, HooksRunOnEveryMoveUntilRemoved)
{
    static int s_calls = 0;
    int id = KwPlatformClockAddHook([](void* aContext) { ++*static_cast<int*>(aContext); }, &s_calls);
    ASSERT_NE(id, 0);
    KwPlatformClockAdvance(10);
    KwPlatformWallClockShift(-10);
    EXPECT_EQ(s_calls, 2);
    KwPlatformClockRemoveHook(id);
    KwPlatformClockAdvance(10);
    EXPECT_EQ(s_calls, 2);
    EXPECT_EQ(KwPlatformClockAddHook(nullptr, nullptr), 0);
}

TEST(KwPlatformClockTest, TimeZoneBiasesTable)
{
    struct Case
    {
        const char* m_tz;
        DWORD m_kindInJanuary; // checked for the zone kind only when there is no summer time
        LONG m_bias;
        LONG m_daylightBias;
    };
    const Case cases[] = {
        {"UTC0", TIME_ZONE_ID_UNKNOWN, 0, 0},
        {"KWT-8", TIME_ZONE_ID_UNKNOWN, -480, 0},
        {"KWW+5", TIME_ZONE_ID_UNKNOWN, 300, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", TIME_ZONE_ID_STANDARD, -60, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_tz);
        setenv("TZ", c.m_tz, 1);
        tzset();
        TIME_ZONE_INFORMATION zone{};
        DWORD kind = GetTimeZoneInformation(&zone);
        EXPECT_EQ(zone.Bias, c.m_bias);
        EXPECT_EQ(zone.DaylightBias, c.m_daylightBias);
        if (c.m_kindInJanuary == TIME_ZONE_ID_UNKNOWN) {
            EXPECT_EQ(kind, TIME_ZONE_ID_UNKNOWN);
        } else {
            EXPECT_TRUE(kind == TIME_ZONE_ID_STANDARD || kind == TIME_ZONE_ID_DAYLIGHT);
        }
    }
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(KwPlatformClockTest, ManualClockMovesOnlyWithAdvances)
{
    KwPlatformClockSetManual(true);
    EXPECT_TRUE(KwPlatformClockIsManual());
    ULONGLONG tick = GetTickCount64();
    LONGLONG wall = WallMs();
    LARGE_INTEGER counter;
    ASSERT_TRUE(QueryPerformanceCounter(&counter));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // real time passes, virtual time does not
    LARGE_INTEGER counterLater;
    ASSERT_TRUE(QueryPerformanceCounter(&counterLater));
    EXPECT_EQ(tick, GetTickCount64());
    EXPECT_EQ(wall, WallMs());
    EXPECT_EQ(counter.QuadPart, counterLater.QuadPart);
    EXPECT_EQ(0u, KwPlatformScaleWait(0));
    EXPECT_EQ(INFINITE, KwPlatformScaleWait(1)) << "only an advance ends a wait";

    KwPlatformClockAdvance(250);
    EXPECT_EQ(tick + 250, GetTickCount64());
    EXPECT_EQ(wall + 250, WallMs());

    // A virtual sleep ends through advances, not by real time.
    std::atomic<bool> started{false};
    std::atomic<bool> woke{false};
    ULONGLONG slept = 0;
    std::thread sleeper([&] {
        ULONGLONG start = GetTickCount64();
        started = true;
        Sleep(1000);
        slept = GetTickCount64() - start;
        woke = true;
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(woke);
    ULONGLONG advanced = 0;
    for (int i = 0; i < 1000 && !woke; ++i) {
        KwPlatformClockAdvance(100);
        advanced += 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sleeper.join();
    EXPECT_GE(slept, 1000u);
    EXPECT_LE(slept, advanced);
    tick += 250 + advanced;

    KwPlatformClockSetManual(false);
    EXPECT_FALSE(KwPlatformClockIsManual());
    ULONGLONG resumed = GetTickCount64();
    EXPECT_GE(resumed, tick);
    EXPECT_LT(resumed, tick + 10000) << "no jump when real time takes over again";
}
