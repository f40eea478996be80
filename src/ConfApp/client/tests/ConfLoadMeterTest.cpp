// The status bar's load against fed counters: the load formula and its history, skipped samples, the busiest
// process and the two-in-a-row log line, a failing query; the graph's rows and the time and rate texts.
#include "ConfLoadMeter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <filesystem>
#include <fstream>
#include <map>

#include "KwPlatformClock.h"
#include "KwPlatformSysInfo.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"

namespace {

// The kernel's counter files as the test writes them: processor idle seconds and per-process seconds, four
// processors, the clock held.
class ConfLoadMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfLoadMeter::ResetSharedSample();
        m_Dir = KwTestMakeTempDir("kwloadmeter");
        ASSERT_FALSE(m_Dir.empty());
        m_nHz = sysconf(_SC_CLK_TCK);
        KwPlatformSysInfoSetProcessorCount(4);
        KwPlatformSysInfoSetStatPath((m_Dir + "/stat").c_str());
        KwPlatformSysInfoSetProcPath((m_Dir + "/proc").c_str());
        m_dIdle = 1000.0;
        m_Processes = {{static_cast<DWORD>(getpid()), 1.0}};
        Feed();
    }
    void TearDown() override
    {
        KwPlatformSysInfoSetStatPath(nullptr);
        KwPlatformSysInfoSetProcPath(nullptr);
        KwPlatformSysInfoSetProcessorCount(0);
        KwTestRemoveTree(m_Dir);
    }
    void Feed()
    {
        std::ofstream(m_Dir + "/stat") << "cpu  1 2 3 " << static_cast<long long>(m_dIdle * m_nHz + 0.5)
                                       << " 0 0 0 0 0 0\n";
        for (const auto& [pid, seconds] : m_Processes) {
            std::string folder = m_Dir + "/proc/" + std::to_string(pid);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/stat") << pid << " (busy (one)) R 1 1 1 0 -1 0 0 0 0 0 "
                                            << static_cast<long long>(seconds * m_nHz + 0.5) << " 0 0 0 20 0 1 0\n";
        }
    }
    // One and a half seconds on, the processors idle for aIdleSeconds of them together.
    int Step(double aIdleSeconds, CConfLoadMeter& aMeter)
    {
        m_dIdle += aIdleSeconds;
        Feed();
        KwPlatformClockAdvance(1500);
        return aMeter.Sample();
    }

    CKwTestClockHeld m_Clock;
    std::string m_Dir;
    long m_nHz = 100;
    double m_dIdle = 0;
    std::map<DWORD, double> m_Processes;
};

TEST_F(ConfLoadMeterTest, LoadComesFromIdleTimeOverElapsedTimeAndProcessors)
{
    CConfLoadMeter meter;
    ASSERT_TRUE(meter.IsMeasuring());
    EXPECT_EQ(meter.GetProcessorCount(), 4);
    EXPECT_EQ(meter.Sample(), 0); // nothing to compare with yet
    EXPECT_EQ(meter.GetHistory()[CConfLoadMeter::kHistory - 1], 0);
    const struct
    {
        double m_dIdle; // of 6 processor-seconds
        int m_nLoad;
    } steps[] = {{6.0, 0}, {3.0, 50}, {0.0, 100}, {4.5, 25}, {5.94, 1}};
    for (const auto& s : steps) {
        EXPECT_EQ(Step(s.m_dIdle, meter), s.m_nLoad) << s.m_dIdle;
    }
    const int* history = meter.GetHistory();
    EXPECT_EQ(history[CConfLoadMeter::kHistory - 5], 0);
    EXPECT_EQ(history[CConfLoadMeter::kHistory - 4], 50);
    EXPECT_EQ(history[CConfLoadMeter::kHistory - 2], 25);
    EXPECT_EQ(history[CConfLoadMeter::kHistory - 1], 1);

    // A sample with no time gone by is skipped, never divided by.
    m_dIdle += 1.0;
    Feed();
    EXPECT_EQ(meter.Sample(), 0);
    EXPECT_EQ(meter.GetHistory()[CConfLoadMeter::kHistory - 1], 1);
}

TEST_F(ConfLoadMeterTest, AFailingQueryStopsMeasuringForGood)
{
    CConfLoadMeter meter;
    meter.Sample();
    KwPlatformSysInfoSetStatPath((m_Dir + "/missing").c_str());
    EXPECT_EQ(Step(0.0, meter), 0);
    EXPECT_FALSE(meter.IsMeasuring());
    KwPlatformSysInfoSetStatPath((m_Dir + "/stat").c_str());
    EXPECT_EQ(Step(0.0, meter), -1);
}

TEST_F(ConfLoadMeterTest, TwoHighSamplesInARowNameTheBusiestProcess)
{
    const DWORD self = static_cast<DWORD>(getpid());
    m_Processes = {{self, 10.0}, {1, 2.0}};
    Feed();
    CConfLoadMeter meter;
    meter.Sample();
    CKwTestLogProbe log;
    auto HighLines = [&] {
        int n = 0;
        for (const std::string& l : log.Lines()) {
            n += l.find("Max Process Name= ") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    // The first high sample is only remembered; the next one 1.5 s later writes the line.
    m_Processes[self] += 3.0;
    m_Processes[1] += 1.0;
    EXPECT_EQ(Step(0.3, meter), 95);
    EXPECT_EQ(HighLines(), 0);
    m_Processes[self] += 1.0;
    m_Processes[1] += 3.0;
    EXPECT_EQ(Step(0.3, meter), 95);
    ASSERT_EQ(HighLines(), 1);
    std::string line;
    for (const std::string& l : log.Lines()) {
        if (l.find("Max Process Name= ") != std::string::npos) {
            line = l;
        }
    }
    // Process 1 took three quarters of the processor time of the sample, this one a quarter.
    EXPECT_NE(line.find(" 95%, Conf= 25%, Max Process Name= "), std::string::npos) << line;
    EXPECT_NE(line.find(", Max CpuUse= 75%"), std::string::npos) << line;
    // A high sample long after the last high one is not logged.
    EXPECT_LT(Step(6.0, meter), 80);
    KwPlatformClockAdvance(5000);
    EXPECT_GE(Step(0.3, meter), 80);
    EXPECT_EQ(HighLines(), 1);
}

// A process that ends between two samples takes its time out of the total: the shares are of what the others gained,
// not of a total that went down.
TEST_F(ConfLoadMeterTest, AProcessEndingBetweenSamplesLeavesTheSharesOfTheOthers)
{
    const DWORD self = static_cast<DWORD>(getpid());
    m_Processes = {{self, 10.0}, {1, 2.0}, {4242, 50.0}};
    Feed();
    CConfLoadMeter meter;
    meter.Sample();
    CKwTestLogProbe log;
    m_Processes[self] += 3.0;
    m_Processes[1] += 1.0;
    EXPECT_EQ(Step(0.3, meter), 95);
    m_Processes.erase(4242);
    std::filesystem::remove_all(m_Dir + "/proc/4242");
    m_Processes[self] += 1.0;
    m_Processes[1] += 3.0;
    EXPECT_EQ(Step(0.3, meter), 95);
    std::string line;
    for (const std::string& l : log.Lines()) {
        if (l.find("Max Process Name= ") != std::string::npos) {
            line = l;
        }
    }
    EXPECT_NE(line.find(" 95%, Conf= 25%, Max Process Name= "), std::string::npos) << line;
    EXPECT_NE(line.find(", Max CpuUse= 75%"), std::string::npos) << line;
}

TEST(ConfLoadMeterTexts, GraphRowsTimeAndRates)
{
    const int g = 20;
    const struct
    {
        int m_nValue;
        int m_nY;
    } rows[] = {{0, 20}, {1, 19}, {4, 19}, {5, 18}, {10, 16}, {11, 17}, {20, 14}, {21, 16}, {100, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(CConfLoadMeter::GraphY(r.m_nValue, g), r.m_nY) << r.m_nValue;
    }
    EXPECT_EQ(CConfLoadMeter::GraphY(10, 50), 40); // a fifth of the height
    EXPECT_EQ(CConfLoadMeter::GraphY(20, 60), 40); // a third
    EXPECT_EQ(CConfLoadMeter::GraphY(21, 100), 79); // 21 percent
    EXPECT_EQ(CConfLoadMeter::FormatElapsed(0), "00:00");
    EXPECT_EQ(CConfLoadMeter::FormatElapsed(3725), "01:02");
    EXPECT_EQ(CConfLoadMeter::FormatRate(1023), "1023bps");
    EXPECT_EQ(CConfLoadMeter::FormatRate(1024), "1kbps");
    EXPECT_EQ(CConfLoadMeter::FormatRate(2047), "1kbps");
}

} // namespace
