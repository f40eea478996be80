// The status bar's load on the kernel's own counters while stress-ng keeps every processor busy. It runs alone
// (nothing else of the suite beside it), since the busiest process must be the stress and not another test.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <string>

#include "ConfLoadMeter.h"
#include "KwPlatformTestPump.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// The idle share of top's last processor line ("%Cpu(s): ... 1.5 id, ..."): its load is what is left; -1 without
// one.
double TopLoad(const std::string& aOutput)
{
    size_t line = aOutput.rfind("%Cpu(s):");
    if (line == std::string::npos)
        return -1;
    size_t id = aOutput.find(" id,", line);
    size_t comma = aOutput.rfind(',', id);
    if (id == std::string::npos || comma == std::string::npos || comma < line)
        return -1;
    return 100.0 - std::stod(aOutput.substr(comma + 1, id - comma - 1));
}

std::string LastHighLine(CKwTestLogProbe& aLog)
{
    std::string last;
    for (const std::string& l : aLog.Lines())
        if (l.find("Max Process Name= ") != std::string::npos)
            last = l;
    return last;
}

} // namespace

TEST(ConfLoadMeterStressTest, UnderStressTheLoadFollowsTopsAndTheHighLoadLineNamesTheStress)
{
    KW_TEST_REQUIRE_TOOL("stress-ng");
    KW_TEST_REQUIRE_TOOL("top");
    CConfLoadMeter::ResetSharedSample();
    CConfLoadMeter meter;
    ASSERT_GE(meter.Sample(), 0) << "the meter reads the kernel's counters";
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    ASSERT_GT(cpus, 0);
    // One worker on every processor of the machine, not only on those this test was given: the meter and top both
    // measure the whole machine.
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    cpu_set_t every;
    CPU_ZERO(&every);
    for (long i = 0; i < cpus; ++i)
        CPU_SET(i, &every);
    ASSERT_EQ(sched_setaffinity(0, sizeof(every), &every), 0);
    CKwTestProcess stress;
    const bool started = stress.Start({"stress-ng", "--cpu", std::to_string(cpus), "--timeout", "120s", "--quiet"});
    ASSERT_EQ(sched_setaffinity(0, sizeof(own), &own), 0);
    ASSERT_TRUE(started);
    CKwTestLogProbe log;
    // Until the workers run: a high sample (the meter needs time between samples, so a short real pause each).
    ASSERT_TRUE(KwPlatformPumpUntil(
        [&] {
            usleep(200 * 1000);
            return meter.Sample() >= CConfLoadMeter::kHighLoad;
        },
        60000, "the stress to load the machine"));
    // The same second through both: top's second report covers the time from its start, and so does the meter's
    // sample after it.
    // top keeps its settings under the home folder: it gets one of its own, inside the test's folder.
    const std::string home = KwTestMakeTempDir("kwtophome");
    ASSERT_FALSE(home.empty());
    CKwTestProcess top;
    top.SetEnv("HOME", home);
    top.SetEnv("XDG_CONFIG_HOME", home + "/.config");
    ASSERT_TRUE(top.Start({"top", "-b", "-n", "2", "-d", "1"}, CKwTestProcess::PIPE_OUTPUT));
    meter.Sample();
    const std::string output = top.ReadAll(60000);
    ASSERT_TRUE(top.Wait(60000));
    const int ours = meter.Sample();
    const double theirs = TopLoad(output);
    ASSERT_GE(theirs, 0) << output;
    EXPECT_NEAR(ours, theirs, 10.0) << output;
    // Two high samples within the window write the line; the last one compares this sample's process times with
    // the previous sample's, so its busiest process is a stress worker, each of which has about one processor's share.
    // On a machine shared with other work a process as busy as a worker may be named instead: then it must have at
    // least a worker's share.
    usleep(500 * 1000);
    EXPECT_GE(meter.Sample(), CConfLoadMeter::kHighLoad);
    const std::string line = LastHighLine(log);
    const size_t use = line.find("Max CpuUse= ");
    ASSERT_NE(use, std::string::npos) << line;
    const int busiest = std::stoi(line.substr(use + 12));
    const int worker = static_cast<int>(100 / cpus);
    EXPECT_TRUE(line.find("Max Process Name= stress-ng") != std::string::npos || busiest >= worker - 2)
        << line << " (a worker's share: " << worker << "%)";
    EXPECT_GE(busiest, worker - 2) << line;
    stress.Stop();
    KwTestRemoveTree(home);
}
