// The processor-load sampler over an injected counter source, and over the platform's real counters.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwPlatformTestPump.h"
#include "NodeCapability.h"

namespace {

// Counters the test sets: processors, the time and the idle time of all processors (100 ns units).
struct CFakeCounters
{
    int m_processors = 2;
    unsigned long long m_time = 1000000;
    unsigned long long m_idle = 1000000;
    bool m_bFail = false;
    int m_samples = 0;
};
CFakeCounters g_counters;

LONG FakeQuery(ULONG aClass, void* aBuffer, ULONG aLength, ULONG*)
{
    if (g_counters.m_bFail)
        return STATUS_UNSUCCESSFUL;
    unsigned char* out = static_cast<unsigned char*>(aBuffer);
    memset(out, 0, aLength);
    switch (aClass) {
    case SYSTEM_BASIC_INFORMATION_CLASS:
        out[40] = (unsigned char)g_counters.m_processors;
        return 0;
    case SYSTEM_TIME_OF_DAY_INFORMATION_CLASS:
        memcpy(out + 8, &g_counters.m_time, 8);
        return 0;
    case SYSTEM_PERFORMANCE_INFORMATION_CLASS:
        ++g_counters.m_samples;
        memcpy(out, &g_counters.m_idle, 8);
        return 0;
    default:
        return STATUS_NOT_IMPLEMENTED;
    }
}

// The platform's counters, with the samples counted.
std::atomic<int> g_realSamples{0};
LONG CountingRealQuery(ULONG aClass, void* aBuffer, ULONG aLength, ULONG* aReturn)
{
    LONG status = NtQuerySystemInformation(aClass, aBuffer, aLength, aReturn);
    if (aClass == SYSTEM_PERFORMANCE_INFORMATION_CLASS && status == 0)
        ++g_realSamples;
    return status;
}

// One tick of the 2-second timer.
void Tick()
{
    const int before = g_counters.m_samples;
    KwPlatformClockAdvance(2000);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return g_counters.m_samples > before; }, 10000));
}

TEST(CNodeCapabilityTest, LoadFollowsTheIdleShareOfAllProcessors)
{
    CKwTestClockHeld clock;
    g_counters = CFakeCounters();
    CNodeCapability sampler(&FakeQuery);
    ASSERT_TRUE(sampler.Start());
    EXPECT_EQ(sampler.m_processors, 2);
    Tick(); // the first sample is only recorded
    EXPECT_EQ(sampler.m_cpuLoad, 50);

    struct Step
    {
        unsigned long long m_dTime, m_dIdle; // idle summed over both processors
        int m_load;
    } steps[] = {
        {2000000, 4000000, 0}, // idle
        {2000000, 2000000, 50}, // two processors, each idle half of the time
        {2000000, 0, 100}, // busy
        {2000000, 3000000, 25}, {0, 1000000, 25}, // the time did not advance: unchanged
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.m_load);
        g_counters.m_time += s.m_dTime;
        g_counters.m_idle += s.m_dIdle;
        Tick();
        EXPECT_EQ(sampler.m_cpuLoad, s.m_load);
    }
    // A failing tick keeps the last figure.
    g_counters.m_bFail = true;
    KwPlatformClockAdvance(2000);
    KwPlatformPumpFor(20);
    EXPECT_EQ(sampler.m_cpuLoad, 25);
}

TEST(CNodeCapabilityTest, WithoutCountersItDoesNotStartAndKeepsItsDefaults)
{
    g_counters = CFakeCounters();
    g_counters.m_bFail = true;
    CNodeCapability failing(&FakeQuery);
    EXPECT_FALSE(failing.Start());
    EXPECT_EQ(failing.m_processors, 1);
    EXPECT_EQ(failing.m_cpuLoad, 50);
    CNodeCapability none(nullptr);
    EXPECT_FALSE(none.Start());
}

TEST(CNodeCapabilityTest, TheRealCountersGiveALoadBetween0And100UnderLoad)
{
    // Virtual time four times faster: a tick every half second of real time, as the counters run in real time.
    KwPlatformClockSetSpeed(4.0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        volatile unsigned long long x = 0;
        while (!stop)
            x = x + 1;
    });
    CNodeCapability sampler(&CountingRealQuery);
    ASSERT_TRUE(sampler.Start());
    EXPECT_GE(sampler.m_processors, 1);
    // Three samples: the load has been computed twice.
    EXPECT_TRUE(KwPlatformPumpUntil([] { return g_realSamples >= 3; }, 20000));
    stop = true;
    busy.join();
    KwPlatformClockSetSpeed(1.0);
    EXPECT_GE(sampler.m_cpuLoad, 0);
    EXPECT_LE(sampler.m_cpuLoad, 100);
}

} // namespace
