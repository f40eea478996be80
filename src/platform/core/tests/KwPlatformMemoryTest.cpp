#include "KwPlatformMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "KwTestTempDir.h"

namespace {

TEST(KwPlatformMemoryTest, SystemInfoGivesThePageSize)
{
    SYSTEM_INFO info;
    std::memset(&info, 0xCD, sizeof(info));
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

// The memory figures come from the two meminfo lines; a file without them gives zeros, never a division by 0.
TEST(KwPlatformMemoryTest, MemoryStatusReadsTotalAndAvailable)
{
    const std::string dir = KwTestMakeTempDir("kwmeminfo");
    ASSERT_FALSE(dir.empty());
    struct Case
    {
        const char* text;
        DWORD load;
        SIZE_T total;
    } cases[] = {
        {"MemTotal:        2000000 kB\nMemFree:  10 kB\nMemAvailable:     500000 kB\n", 75, 2048000000u},
        {"MemTotal:   800000 kB\nMemAvailable:   800000 kB\n", 0, 819200000u},
        {"MemFree:  10 kB\n", 0, 0},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(dir + "/meminfo");
            out << c.text;
        }
        KwPlatformMemorySetInfoPath((dir + "/meminfo").c_str());
        MEMORYSTATUS status;
        std::memset(&status, 0xCD, sizeof(status));
        GlobalMemoryStatus(&status);
        EXPECT_EQ(status.dwLength, sizeof(status)) << c.text;
        EXPECT_EQ(status.dwMemoryLoad, c.load) << c.text;
        EXPECT_EQ(status.dwTotalPhys, c.total) << c.text;
    }
    KwPlatformMemorySetInfoPath(nullptr);
    MEMORYSTATUS real;
    GlobalMemoryStatus(&real);
    EXPECT_GT(real.dwTotalPhys, 0u);
    EXPECT_LE(real.dwMemoryLoad, 100u);
    KwTestRemoveTree(dir);
}

// Ranges over several pages: every page is asked, the first bad one decides, and nothing is written.
TEST(KwPlatformMemoryTest, ProbesWalkEveryPageOfTheRange)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t* base =
        static_cast<uint8_t*>(mmap(nullptr, 6 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    std::memset(base, 0x77, 6 * page);
    ASSERT_EQ(mprotect(base + 2 * page, page, PROT_READ), 0);
    ASSERT_EQ(mprotect(base + 4 * page, page, PROT_NONE), 0);
    const struct
    {
        size_t offset;
        size_t size;
        BOOL badRead;
        BOOL badWrite;
    } cases[] = {
        {0, 2 * page, FALSE, FALSE},    {0, 2 * page + 1, FALSE, TRUE},   {page + 5, 3 * page - 5, FALSE, TRUE},
        {3 * page, page, FALSE, FALSE}, {3 * page, page + 1, TRUE, TRUE}, {5 * page - 1, 1, TRUE, TRUE},
        {5 * page, page, FALSE, FALSE}, {0, 6 * page, TRUE, TRUE},        {4 * page, 0, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBadReadPtr(base + c.offset, c.size), c.badRead) << c.offset << "+" << c.size;
        EXPECT_EQ(IsBadWritePtr(base + c.offset, c.size), c.badWrite) << c.offset << "+" << c.size;
    }
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    EXPECT_FALSE(IsBadWritePtr(nullptr, 0));
    for (size_t i = 0; i < 6 * page; ++i) {
        if (i / page != 4) {
            ASSERT_EQ(base[i], 0x77) << i;
        }
    }
    munmap(base, 6 * page);
}

} // namespace
