/*
 * Takes memory regions through VirtualAlloc, VirtualQuery and VirtualFree and checks what each
 * call answers or refuses. A region is handled as a unit: its size is rounded up to whole pages, a
 * query inside it describes all of it, and its base address releases it. Sizes are multiples of
 * the page size read from the system, so the expectations do not depend on one machine's value.
 */
#include "KwPlatformVirtualMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

TEST(KwPlatformVirtualMemoryTest, RegionIsCommittedZeroedAndAnsweredWhole)
{
    // Three pages and one byte need four pages: with 4096-byte pages, 12289 bytes become 16384.
    // The loop and the memset below then touch the fourth page to its end, which would fault if it
    // were not committed.
    uint8_t* base = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 3 * kPage + 1, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % kPage, 0u);
    for (size_t i = 0; i < 4 * kPage; i += 512) {
        ASSERT_EQ(base[i], 0) << i;
    }
    std::memset(base, 0x5A, 4 * kPage);

    MEMORY_BASIC_INFORMATION info;
    // The address lies 17 bytes into the third page, yet the answer starts at the region's base.
    ASSERT_EQ(VirtualQuery(base + 2 * kPage + 17, &info, sizeof(info)), sizeof(info));
    EXPECT_EQ(info.BaseAddress, base);
    EXPECT_EQ(info.AllocationBase, base);
    EXPECT_EQ(info.RegionSize, 4 * kPage); // rounded up to whole pages
    EXPECT_EQ(info.State, MEM_COMMIT);
    EXPECT_EQ(info.Type, MEM_PRIVATE);

    // Only the base releases it, and only once.
    EXPECT_FALSE(VirtualFree(base + kPage, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    // A query on released memory still succeeds with the full size; the state tells that the
    // address is free.
    ASSERT_EQ(VirtualQuery(base, &info, sizeof(info)), sizeof(info));
    EXPECT_EQ(info.State, MEM_FREE);
    EXPECT_EQ(info.AllocationBase, nullptr);
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(KwPlatformVirtualMemoryTest, FormsNotSupportedAreRefused)
{
    struct Case
    {
        LPVOID address;
        SIZE_T size;
        DWORD type;
        DWORD protect;
    } cases[] = {
        {nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
        {nullptr, kPage, MEM_RESERVE, PAGE_READWRITE},
        {nullptr, kPage, MEM_COMMIT, PAGE_READWRITE},
        {nullptr, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS},
        {reinterpret_cast<LPVOID>(0x10001), kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
    };
    for (const Case& c : cases) {
        // Cleared so that the code read below was set by this row's call.
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(c.address, c.size, c.type, c.protect), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    void* base = VirtualAlloc(nullptr, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(VirtualFree(base, kPage, MEM_RELEASE)); // a release names no size
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    MEMORY_BASIC_INFORMATION info;
    // A result buffer one byte too small gives 0, unlike a free address, which gives a full
    // answer.
    EXPECT_EQ(VirtualQuery(base, &info, sizeof(info) - 1), 0u);
}

// An address asked for is taken exactly, or not at all when any page of the range is in use.
TEST(KwPlatformVirtualMemoryTest, AddressIsTakenExactlyOrRefused)
{
    // This region is taken and released just to learn a range of four free pages. Nothing else may
    // map memory there before the two calls below ask for it by address.
    uint8_t* first = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(VirtualFree(first, 0, MEM_RELEASE));
    uint8_t* low = static_cast<uint8_t*>(VirtualAlloc(first, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(low, first);
    uint8_t* high =
        static_cast<uint8_t*>(VirtualAlloc(first + 2 * kPage, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(high, first + 2 * kPage);
    // Two regions side by side stay two regions.
    MEMORY_BASIC_INFORMATION info;
    ASSERT_EQ(VirtualQuery(high, &info, sizeof(info)), sizeof(info));
    EXPECT_EQ(info.AllocationBase, high);
    EXPECT_EQ(info.RegionSize, 2 * kPage);
    SetLastError(0);
    // The range covers the second and third page, so it overlaps the end of the lower region and
    // the start of the upper one.
    EXPECT_EQ(VirtualAlloc(first + kPage, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(low, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(high, 0, MEM_RELEASE));
}

} // namespace
