// The system counters over a counter file the test writes, and the refusals of the call.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

#include "KwPlatformSysInfo.h"
#include "KwTestTempDir.h"

namespace {

unsigned long long U64At(const unsigned char* aBuffer, size_t aOffset)
{
    unsigned long long v = 0;
    memcpy(&v, aBuffer + aOffset, 8);
    return v;
}

class CKwPlatformSysInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwsysinfo");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        KwPlatformSysInfoSetStatPath(nullptr);
        KwTestRemoveTree(m_dir);
    }
    void WriteStat(const std::string& aText)
    {
        std::ofstream(m_dir + "/stat") << aText;
        KwPlatformSysInfoSetStatPath((m_dir + "/stat").c_str());
    }
    std::string m_dir;
};

TEST_F(CKwPlatformSysInfoTest, IdleTimeIsIdlePlusIowaitOfTheCpuLineIn100nsUnits)
{
    const unsigned long long hz = (unsigned long long)sysconf(_SC_CLK_TCK);
    WriteStat("cpu  10 20 30 400 5 6 7 0 0 0\ncpu0 1 2 3 200 1 0 0 0 0 0\n");
    unsigned char perf[312];
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_PERFORMANCE_INFORMATION_CLASS, perf, sizeof(perf), nullptr), 0);
    EXPECT_EQ(U64At(perf, 0), 405ull * (10000000ull / hz));

    WriteStat("intr 5\n"); // no "cpu " line
    EXPECT_EQ(NtQuerySystemInformation(SYSTEM_PERFORMANCE_INFORMATION_CLASS, perf, sizeof(perf), nullptr),
              STATUS_UNSUCCESSFUL);
    KwPlatformSysInfoSetStatPath((m_dir + "/missing").c_str());
    EXPECT_EQ(NtQuerySystemInformation(SYSTEM_PERFORMANCE_INFORMATION_CLASS, perf, sizeof(perf), nullptr),
              STATUS_UNSUCCESSFUL);
}

TEST_F(CKwPlatformSysInfoTest, ProcessorsAndTimeComeFromTheSystem)
{
    unsigned char basic[44];
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_BASIC_INFORMATION_CLASS, basic, sizeof(basic), nullptr), 0);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(basic[40], (unsigned char)(cpus > 255 ? 255 : cpus));

    unsigned char t1[32], t2[32];
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, t1, sizeof(t1), nullptr), 0);
    usleep(20000);
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, t2, sizeof(t2), nullptr), 0);
    const unsigned long long d = U64At(t2, 8) - U64At(t1, 8);
    EXPECT_GE(d, 200000ull); // at least the 20 ms slept, in 100 ns units
    EXPECT_LT(d, 200000000ull);
}

TEST_F(CKwPlatformSysInfoTest, ShortBuffersAndUnknownClassesAreRefused)
{
    unsigned char buf[312];
    ULONG need = 0;
    struct Case
    {
        ULONG m_class;
        ULONG m_length;
        LONG m_status;
    } cases[] = {
        {SYSTEM_BASIC_INFORMATION_CLASS, 43, STATUS_INFO_LENGTH_MISMATCH},
        {SYSTEM_PERFORMANCE_INFORMATION_CLASS, 311, STATUS_INFO_LENGTH_MISMATCH},
        {SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, 31, STATUS_INFO_LENGTH_MISMATCH},
        {1, 312, STATUS_NOT_IMPLEMENTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NtQuerySystemInformation(c.m_class, buf, c.m_length, &need), c.m_status) << c.m_class;
    EXPECT_EQ(NtQuerySystemInformation(SYSTEM_BASIC_INFORMATION_CLASS, nullptr, 44, &need), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(need, 44u);
}

} // namespace
