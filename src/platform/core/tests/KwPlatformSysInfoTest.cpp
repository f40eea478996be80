// The system counters over a counter file the test writes, and the refusals of the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "KwPlatformModules.h"
#include "KwPlatformSysInfo.h"
#include "KwTestTempDir.h"

namespace {

// Copies the bytes because a buffer of unsigned char need not be aligned for a 64-bit read at the
// given offset.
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
        // These overrides outlast the fixture object. Null paths and a count of 0 bring back the
        // system's own sources, so the next test does not read from a removed folder.
        KwPlatformSysInfoSetStatPath(nullptr);
        KwPlatformSysInfoSetProcPath(nullptr);
        KwPlatformSysInfoSetProcessorCount(0);
        KwTestRemoveTree(m_dir);
    }
    void WriteStat(const std::string& aText)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed over.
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
    // Idle 400 plus iowait 5 from the "cpu " line gives 405 ticks; the 200 of "cpu0" must not be
    // added. At 100 ticks a second one tick is 100,000 units of 100 ns, so the result would be
    // 40,500,000.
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
    // The count is held in a single byte at offset 40, so it stops at 255 on larger machines.
    EXPECT_EQ(basic[40], (unsigned char)(cpus > 255 ? 255 : cpus));

    unsigned char t1[32], t2[32];
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, t1, sizeof(t1), nullptr), 0);
    usleep(20000);
    ASSERT_EQ(NtQuerySystemInformation(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, t2, sizeof(t2), nullptr), 0);
    const unsigned long long d = U64At(t2, 8) - U64At(t1, 8);
    EXPECT_GE(d, 200000ull); // at least the 20 ms slept, in 100 ns units
    // The upper bound is 20 seconds, wide enough for a busy machine while still catching a value
    // in the wrong unit.
    EXPECT_LT(d, 200000000ull);
}

TEST_F(CKwPlatformSysInfoTest, ShortBuffersAndUnknownClassesAreRefused)
{
    unsigned char buf[312];
    ULONG need = 0;
    // The first three lengths are one byte short of what the other tests pass successfully: 44,
    // 312 and 32. The last row has ample room, so just its class can be the cause of the refusal.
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
    // The length is right but the buffer is null: the call fails and still reports the 44 bytes
    // needed.
    EXPECT_EQ(NtQuerySystemInformation(SYSTEM_BASIC_INFORMATION_CLASS, nullptr, 44, &need), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(need, 44u);
}

// Records of class 5: (id, user, kernel) in the order the walk by offsets meets them.
std::vector<std::vector<unsigned long long>> Walk(const std::vector<unsigned char>& aBuffer)
{
    std::vector<std::vector<unsigned long long>> out;
    // The first four bytes of a record hold the distance to the next one, counted from the record
    // itself, and 0 marks the last. The size test keeps a wrong distance from leading the
    // fixed-offset reads past the buffer.
    for (size_t at = 0; at + sizeof(KW_SYSTEM_PROCESS_RECORD) <= aBuffer.size();) {
        out.push_back({U64At(&aBuffer[at], 80), U64At(&aBuffer[at], 40), U64At(&aBuffer[at], 48)});
        ULONG next = 0;
        memcpy(&next, &aBuffer[at], 4);
        if (next == 0)
            break;
        at += next;
    }
    return out;
}

TEST_F(CKwPlatformSysInfoTest, ProcessesComeFromTheirStatFilesBoundByName)
{
    // Units of 100 ns in one clock tick. At 100 ticks a second this is 100,000, so process 17 with
    // 25 user ticks must show 2,500,000.
    const unsigned long long unit = 10000000ull / (unsigned long long)sysconf(_SC_CLK_TCK);
    // Two real records among two that must be dropped: "self" is not a number, and "400" has no
    // readable line. The name of 301 holds spaces and brackets, so fields can be counted only from
    // its last closing bracket; after that, user and kernel ticks are 7 and 3.
    const struct
    {
        const char* m_folder;
        const char* m_line;
    } files[] = {
        {"17", "17 (plain) S 1 17 17 0 -1 4194304 10 0 0 0 25 5 0 0 20 0 1 0 100"},
        {"301", "301 (odd (name) x) R 1 301 301 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 100"},
        {"self", "1 (not a process folder) S 0 0 0 0 -1 0 0 0 0 0 9 9 0 0 20 0 1 0 1"},
        {"400", "garbage"},
    };
    for (const auto& f : files) {
        std::filesystem::create_directories(m_dir + "/proc/" + f.m_folder);
        std::ofstream(m_dir + "/proc/" + f.m_folder + "/stat") << f.m_line << "\n";
    }
    KwPlatformSysInfoSetProcPath((m_dir + "/proc").c_str());
    HMODULE ntdll = LoadLibraryA("ntdll");
    ASSERT_NE(ntdll, nullptr);
    // Reaches the call by name through the module handle, as a program without a direct link to it
    // would.
    auto query = reinterpret_cast<PFN_NtQuerySystemInformation>(GetProcAddress(ntdll, "NtQuerySystemInformation"));
    ASSERT_NE(query, nullptr);
    ULONG need = 0;
    std::vector<unsigned char> buffer(4096);
    EXPECT_EQ(query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer.data(), 10, &need), STATUS_INFO_LENGTH_MISMATCH);
    // The size needed is reported even on failure, and it covers two records, so the two bad
    // folders are left out of the count as well.
    EXPECT_EQ(need, 2 * sizeof(KW_SYSTEM_PROCESS_RECORD));
    ASSERT_EQ(query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer.data(), (ULONG)buffer.size(), &need), 0);
    auto records = Walk(buffer);
    // Folders are listed in no fixed order, so the records are sorted by process id before they
    // are compared.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records,
              (std::vector<std::vector<unsigned long long>>{{17, 25 * unit, 5 * unit}, {301, 7 * unit, 3 * unit}}));

    // A fixed processor count in place of the online one.
    KwPlatformSysInfoSetProcessorCount(3);
    unsigned char basic[44];
    ASSERT_EQ(query(SYSTEM_BASIC_INFORMATION_CLASS, basic, sizeof(basic), nullptr), 0);
    EXPECT_EQ(basic[40], 3);

    // The kernel's own list holds this process.
    KwPlatformSysInfoSetProcPath(nullptr);
    // The real process list can be far longer than the two records above, so the buffer grows to
    // one mebibyte.
    buffer.assign(0x100000, 0);
    ASSERT_EQ(query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer.data(), (ULONG)buffer.size(), &need), 0);
    bool self = false;
    for (const auto& r : Walk(buffer))
        self = self || r[0] == (unsigned long long)getpid();
    EXPECT_TRUE(self);
}

} // namespace
