// The pool functions: sizes, resizing, alignment, direct mappings, statistics, options, foreign and freed blocks.
#include <sys/mman.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "KwPlatformVirtualMemory.h"
#include "ZrMempoolTestSupport.h"

namespace {

// The tests drive pools through their public calls and judge them in three ways: by patterns
// written with Fill and compared with Holds, by usage figures taken before and after a step, and
// by asking the system through Committed whether an address is still backed by memory. Where exact
// figures matter, the thread cache is switched off or a small block is allocated before the first
// reading. Tests that need a thread cache of their own, or that leave a heap held, do that work on
// a separate thread and join it before the pool goes away.
bool Committed(const void* aAddress)
{
    MEMORY_BASIC_INFORMATION info;
    // The state is read only once the query has filled the whole record; a failed query counts as
    // not committed.
    return VirtualQuery(aAddress, &info, sizeof(info)) == sizeof(info) && info.State == MEM_COMMIT;
}

class ZrMempoolTest : public ZrPoolFixture
{};

TEST_F(ZrMempoolTest, EveryRequestGetsAtLeastItsSizeAlignedAndWritable)
{
    // Zero is a valid request and must still yield 16 usable bytes. The other sizes sit on and
    // around the 16-byte alignment and 8192, and the last one is large enough to be mapped
    // directly.
    const uint32_t sizes[] = {0, 1, 15, 16, 17, 24, 100, 480, 512, 4096, 5000, 8192, 8193, 20000, 65536, 300 * 1024};
    // A null pool stands for the default pool, so both kinds go through the same checks.
    for (ZrMempool* pool : {static_cast<ZrMempool*>(nullptr), m_pool}) {
        std::vector<void*> blocks;
        for (const uint32_t size : sizes) {
            SCOPED_TRACE(size);
            void* block = Zr_MempoolAlloc(pool, size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            const size_t usable = UsableSize(block);
            EXPECT_GE(usable, std::max<size_t>(size, 16));
            // The pattern covers the usable size, not just the request, so that writing up to the
            // reported end is tested too.
            Fill(block, usable, static_cast<uint8_t>(size));
            blocks.push_back(block);
        }
        // Checked only after all the blocks are filled: two blocks that overlapped would have
        // spoiled each other's pattern.
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(Holds(blocks[i], UsableSize(blocks[i]), static_cast<uint8_t>(sizes[i]))) << sizes[i];
            Zr_MempoolFree(pool, blocks[i]);
        }
    }
}

TEST_F(ZrMempoolTest, NullBlocksAndLimitRequests)
{
    Zr_MempoolFree(m_pool, nullptr);
    Zr_MempoolFree(nullptr, nullptr);
    // Resizing a null block acts as a plain allocation.
    void* fresh = Zr_MempoolRealloc(m_pool, nullptr, 40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GE(UsableSize(fresh), 40u);
    Zr_MempoolFree(m_pool, fresh);
    // Within 64 bytes of 2^32, and products past 32 bits.
    EXPECT_EQ(Zr_MempoolAlloc(m_pool, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(Zr_MempoolAlloc(m_pool, 0xFFFFFFC1u), nullptr);
    // The product is 2^32 + 65536. Cut to 32 bits it would be 65536, an ordinary size, and the
    // call would hand out a block far too small.
    EXPECT_EQ(Zr_MempoolCalloc(m_pool, 0x10000, 0x10001), nullptr);
    EXPECT_EQ(Zr_MempoolCalloc(m_pool, 0xFFFFFFFFu, 2), nullptr);
    // The size is 112 below 2^32 and so outside the refused last 64 bytes by itself; with the
    // alignment of 64 added it reaches 0xFFFFFFD0, which is inside them.
    EXPECT_EQ(Zr_MempoolAlignedAlloc(m_pool, 64, 0xFFFFFF90u), nullptr);
#if !defined(KW_TEST_RUNTIME_POOLS)
    Zr_MempoolAlignedFree(m_pool, nullptr);
    EXPECT_EQ(Zr_MemblkSize(nullptr), 0u);
#endif
}

TEST_F(ZrMempoolTest, CallocClearsReusedMemory)
{
    for (const uint32_t size : {1u, 24u, 100u, 3000u, 8192u, 20000u, 300000u}) {
        SCOPED_TRACE(size);
        void* dirty = Zr_MempoolAlloc(m_pool, size);
        ASSERT_NE(dirty, nullptr);
        // Dirtying the whole usable size and asking for the same size right after the free makes
        // it likely that the second call meets these bytes. The test does not require the same
        // address.
        std::memset(dirty, 0xAA, UsableSize(dirty));
        Zr_MempoolFree(m_pool, dirty);
        uint8_t* clean = static_cast<uint8_t*>(Zr_MempoolCalloc(m_pool, 1, size));
        ASSERT_NE(clean, nullptr);
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_EQ(clean[i], 0) << i;
        }
        Zr_MempoolFree(m_pool, clean);
    }
}

TEST_F(ZrMempoolTest, ReallocKeepsTheContents)
{
    // The pairs grow, shrink and keep the size, within the heap, within direct mappings and across
    // the two. 300000 to 600000 and 600000 to 500000 both fit in a 1 MiB mapping, which is the
    // case where MmapResize can keep the chunk in place.
    struct Case
    {
        uint32_t from;
        uint32_t to;
    } cases[] = {
        {100, 5000},    {5000, 100},    {100, 100},     {3000, 20000},    {20000, 3000},    {20000, 60000},
        {60000, 20000}, {1000, 300000}, {300000, 1000}, {300000, 600000}, {600000, 500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* block = Zr_MempoolAlloc(m_pool, c.from);
        ASSERT_NE(block, nullptr);
        Fill(block, c.from, 7);
        void* resized = Zr_MempoolRealloc(m_pool, block, c.to);
        ASSERT_NE(resized, nullptr);
        EXPECT_GE(UsableSize(resized), c.to);
        // Only the smaller of the two sizes can be compared: 100 to 5000 checks 100 bytes, and
        // 5000 to 100 checks 100 as well.
        EXPECT_TRUE(Holds(resized, std::min(c.from, c.to), 7));
        Zr_MempoolFree(m_pool, resized);
    }
    // With a thread cache a resize to 5000 is served at the cache's size.
    void* block = Zr_MempoolAlloc(m_pool, 100);
    Fill(block, 100, 3);
    void* grown = Zr_MempoolRealloc(m_pool, block, 5000);
    ASSERT_NE(grown, nullptr);
    EXPECT_GE(UsableSize(grown), 8192u);
    EXPECT_TRUE(Holds(grown, 100, 3));
    Zr_MempoolFree(m_pool, grown);
}

TEST_F(ZrMempoolTest, LargeBlocksAreMappedAndGoBackAtOnce)
{
    void* small = Zr_MempoolAlloc(m_pool, 1000); // settles the thread's state first
    const ZrMempoolUsage before = Zr_MempoolGetInfo(m_pool);
    void* block = Zr_MempoolAlloc(m_pool, 300 * 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(UsableSize(block), 300u * 1024);
    const ZrMempoolUsage during = Zr_MempoolGetInfo(m_pool);
    // Outside the segments, in whole granularity units.
    EXPECT_EQ(during.arena, before.arena);
    // MmapAlloc rounds the request and its header and foot up to the granularity: 307200 bytes and
    // a little more become one unit of 1 MiB.
    EXPECT_EQ(during.hblkhd - before.hblkhd, 0x100000u);
    ASSERT_TRUE(Committed(block));
    Zr_MempoolFree(m_pool, block);
    // Only the address is used after the free. The mapping is a whole system region, so MmapFree
    // can unmap it at once instead of keeping it as a free chunk.
    EXPECT_FALSE(Committed(block));
    EXPECT_EQ(Zr_MempoolGetInfo(m_pool).hblkhd, before.hblkhd);
    Zr_MempoolFree(m_pool, small);
}

TEST_F(ZrMempoolTest, AlignedBlocks)
{
    struct Case
    {
        uint32_t alignment;
        // Alignments below 16 are raised to 16, and one that is no power of two goes up to the
        // next: 24 gives 32 and 100 gives 128.
        uintptr_t expect; // the address is a multiple of this
    } cases[] = {{0, 16}, {4, 16}, {8, 16}, {16, 16}, {24, 32}, {32, 32}, {64, 64}, {100, 128}, {4096, 4096}};
    for (const Case& c : cases) {
        for (const uint32_t size : {1u, 100u, 5000u, 300000u}) {
            SCOPED_TRACE(testing::Message() << c.alignment << " " << size);
            void* block = Zr_MempoolAlignedAlloc(m_pool, c.alignment, size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.expect, 0u);
            EXPECT_GE(UsableSize(block), size);
            Fill(block, size, 9);
            void* other = Zr_MempoolAlloc(m_pool, 64); // the spare parts went back: still usable
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(Holds(block, size, 9));
            Zr_MempoolFree(m_pool, other);
            Zr_MempoolFree(m_pool, block);
        }
    }
}

#if !defined(KW_TEST_RUNTIME_POOLS)
TEST_F(ZrMempoolTest, AlignedReallocKeepsAlignmentAndContents)
{
    void* block = Zr_MempoolAlignedAlloc(m_pool, 64, 100);
    ASSERT_NE(block, nullptr);
    Fill(block, 100, 5);
    // The sizes take one block from the heap to a direct mapping at 400000 and back down to 50,
    // each step starting from the result of the one before.
    for (const uint32_t size : {300u, 5000u, 70000u, 400000u, 50u}) {
        SCOPED_TRACE(size);
        void* resized = Zr_MempoolAlignedRealloc(m_pool, block, 64, size);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(resized) % 64, 0u);
        // 50 is the smallest size in the list, so these bytes must survive all the steps.
        EXPECT_TRUE(Holds(resized, 50, 5));
        block = resized;
    }
    Zr_MempoolAlignedFree(m_pool, block);
    // Without an old block the call allocates, and the alignment still applies.
    void* fresh = Zr_MempoolAlignedRealloc(m_pool, nullptr, 256, 10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % 256, 0u);
    Zr_MempoolAlignedFree(m_pool, fresh);
}
#endif

TEST_F(ZrMempoolTest, IndependentBlocksAreSeparateChunks)
{
    void* given[3] = {};
    // With no elements a supplied array comes straight back; without one, the call below returns a
    // block that the caller has to free.
    EXPECT_EQ(Zr_MempoolIndependentCalloc(m_pool, 0, 10, given), given);
    void** empty = Zr_MempoolIndependentCalloc(m_pool, 0, 10, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_GE(UsableSize(empty), 16u);
    Zr_MempoolFree(m_pool, empty);

    // Leaves non-zero bytes in free memory, so that the zero check below is not met merely by
    // fresh pages.
    void* fill = Zr_MempoolAlloc(m_pool, 3000);
    std::memset(fill, 0xEE, UsableSize(fill));
    Zr_MempoolFree(m_pool, fill);
    void** zeroed = Zr_MempoolIndependentCalloc(m_pool, 5, 7, nullptr);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(zeroed[i], nullptr);
        EXPECT_GE(UsableSize(zeroed[i]), 16u);
        // The whole usable size must be zero, not only the 7 bytes asked for.
        for (size_t b = 0; b < UsableSize(zeroed[i]); ++b) {
            ASSERT_EQ(static_cast<uint8_t*>(zeroed[i])[b], 0);
        }
    }
    const uint32_t sizes[] = {1, 100, 3000, 15, 400000};
    // As no array is passed, the array of pointers is itself a block of the pool and is freed
    // separately below.
    void** parts = Zr_MempoolIndependentCoMalloc(m_pool, 5, sizes, nullptr);
    ASSERT_NE(parts, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(UsableSize(parts[i]), std::max<uint32_t>(sizes[i], 16));
        Fill(parts[i], sizes[i], static_cast<uint8_t>(i));
    }
    // All the parts are filled before the first is checked, so overlapping parts show up. Freeing
    // them one by one while later ones are still compared shows that none depends on its
    // neighbours.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Holds(parts[i], sizes[i], static_cast<uint8_t>(i))) << i;
        Zr_MempoolFree(m_pool, parts[i]);
    }
    Zr_MempoolFree(m_pool, parts);
    for (int i = 0; i < 5; ++i) {
        Zr_MempoolFree(m_pool, zeroed[i]);
    }
    Zr_MempoolFree(m_pool, zeroed);
}

TEST_F(ZrMempoolTest, OptionsRefuseBadValues)
{
    // The rows run in order and change real settings. ZrHeapParams takes no heap, so the values
    // are shared by all heaps; the row with 0x100000 puts the granularity back to the 1 MiB that
    // other tests count on. 0x180000 is refused as it is no power of two, 1024 although it is one,
    // and -4 and 0 name no option.
    struct Case
    {
        int parameter;
        int value;
        int result;
    } cases[] = {
        {ZR_MEMPOOL_OPT_GRANULARITY, 0x180000, 0},
        {ZR_MEMPOOL_OPT_GRANULARITY, 1024, 0},
        {ZR_MEMPOOL_OPT_GRANULARITY, 0x200000, 1},
        {ZR_MEMPOOL_OPT_GRANULARITY, 0x100000, 1},
        {ZR_MEMPOOL_OPT_TRIM_THRESHOLD, 0x200000, 1},
        {ZR_MEMPOOL_OPT_MMAP_THRESHOLD, 0x40000, 1},
        {-4, 1, 0},
        {0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zr_MempoolOpt(m_pool, c.parameter, c.value), c.result) << c.parameter << " " << c.value;
    }
    // A refused granularity changed nothing: a mapped block still takes one 1 MiB unit.
    Zr_MempoolOpt(nullptr, ZR_MEMPOOL_OPT_GRANULARITY, 0x180000);
    void* small = Zr_MempoolAlloc(m_pool, 1000);
    const uint32_t before = Zr_MempoolGetInfo(m_pool).hblkhd;
    void* block = Zr_MempoolAlloc(m_pool, 300000);
    // 300000 bytes with header and foot fit in one unit, so the mapped total rises by exactly the
    // granularity in force.
    EXPECT_EQ(Zr_MempoolGetInfo(m_pool).hblkhd - before, 0x100000u);
    Zr_MempoolFree(m_pool, block);
    Zr_MempoolFree(m_pool, small);
}

TEST(ZrMempoolCreateTest, HeapLimitIsClamped)
{
    struct Case
    {
        int32_t limit;
        // Limits from 1 to 16 are kept; anything outside, zero and negative values included,
        // becomes 16.
        int expect;
    } cases[] = {{0, 16}, {-3, 16}, {40, 16}, {17, 16}, {1, 1}, {5, 5}, {16, 16}};
    for (const Case& c : cases) {
        ZrMempool* pool = Zr_CreateMempool(0, c.limit);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(Zr_MempoolHeapLimitForTesting(pool), c.expect) << c.limit;
        // The limit is only an upper bound: a new pool has a single heap whatever its limit.
        EXPECT_EQ(Zr_MempoolHeapCountForTesting(pool), 1);
        Zr_DestroyMempool(pool);
    }
    // A capacity is held by the first heap at once.
    ZrMempool* big = Zr_CreateMempool(3 * 1024 * 1024, 2);
    ASSERT_NE(big, nullptr);
    EXPECT_GE(Zr_MempoolGetInfo(big).keepcost, 3u * 1024 * 1024);
    Zr_DestroyMempool(big);
}

TEST(ZrMempoolDestroyTest, EveryRegionGoesBackDirectMappingsIncluded)
{
    ZrMempool* pool = Zr_CreateMempool(0, 4);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) {
        // The sizes run from 100 to 48953 and add up to 1226325 bytes, so these blocks alone
        // outgrow one region of 1 MiB.
        blocks.push_back(Zr_MempoolAlloc(pool, 100 + i * 997));
    }
    void* mapped = Zr_MempoolAlloc(pool, 600000);
    void* grown = Zr_MempoolAlloc(pool, 200000); // past the first segment
    void* grown2 = Zr_MempoolAlloc(pool, 200000);
    void* grown3 = Zr_MempoolAlloc(pool, 200000);
    void* grown4 = Zr_MempoolAlloc(pool, 200000);
    void* grown5 = Zr_MempoolAlloc(pool, 200000);
    // Shows that the addresses are backed before the pool is destroyed; without it the check after
    // the destroy could pass for nothing. None of these blocks is freed singly, so it is the
    // destroy that has to release them.
    for (void* b : {mapped, grown, grown2, grown3, grown4, grown5, blocks[0], blocks[49]}) {
        ASSERT_TRUE(Committed(b));
    }
    Zr_MempoolFree(pool, blocks[3]); // a cached block, too
    Zr_DestroyMempool(pool);
    for (void* b : {mapped, grown, grown2, grown3, grown4, grown5, blocks[0], blocks[49]}) {
        EXPECT_FALSE(Committed(b));
    }
}

TEST_F(ZrMempoolTest, TrimGivesBackTheTop)
{
    std::vector<void*> blocks;
    // 60 blocks of 100000 bytes need at least six regions of 1 MiB.
    for (int i = 0; i < 60; ++i) {
        blocks.push_back(Zr_MempoolAlloc(m_pool, 100000)); // heap chunks, not mapped
    }
    const ZrMempoolUsage peak = Zr_MempoolGetInfo(m_pool);
    for (void* b : blocks) {
        Zr_MempoolFree(m_pool, b);
    }
    Zr_MempoolTrim(m_pool, 0);
    const ZrMempoolUsage after = Zr_MempoolGetInfo(m_pool);
    EXPECT_LT(after.arena + after.hblkhd, peak.arena + peak.hblkhd);
    // ReleaseTail leaves up to one unit in the top: with 5.5 units beyond the pad, it gives back
    // 5. Together with what the heap's first region must keep, the remainder stays within two
    // units. A second trim then finds less than a unit to release and returns 0.
    EXPECT_LE(after.arena + after.hblkhd, 2u * 0x100000);
    // Nothing left to give back.
    EXPECT_EQ(Zr_MempoolTrim(m_pool, 0), 0);
}

TEST_F(ZrMempoolTest, AnEmptiedRegionStaysForTheNextFill)
{
    std::thread([&] {
        Zr_MempoolDisableThreadCache(m_pool); // the heap path only
        // Pages held right after and right before the heap's first region, so that the regions it grows by join
        // none of its segments. A page that cannot be held is taken by something else already.
        void* first = Zr_MempoolAlloc(m_pool, 100);
        MEMORY_BASIC_INFORMATION info;
        ASSERT_EQ(VirtualQuery(first, &info, sizeof(info)), sizeof(info));
        char* base = static_cast<char*>(info.AllocationBase);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* guards[2];
        char* guardAt[2] = {base + info.RegionSize, base - page};
        for (int i = 0; i < 2; ++i) {
            // MAP_FIXED_NOREPLACE makes the call fail when the page is taken, where plain
            // MAP_FIXED would replace the mapping found there. PROT_NONE is enough, since only the
            // address range has to be occupied.
            guards[i] = mmap(guardAt[i], page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        }
        // Three times past the trim threshold and back: the frees give nothing back, and a fill maps nothing new.
        std::vector<void*> blocks(48);
        uint32_t held = 0;
        for (int round = 0; round < 3; ++round) {
            for (void*& b : blocks) {
                // A region that joins no segment goes through SideAlloc: it becomes a segment of
                // its own and the top stays in the first region. Emptying it later therefore does
                // not enlarge the top, and the frees do not reach the trim threshold.
                b = Zr_MempoolAlloc(m_pool, 65536);
                ASSERT_NE(b, nullptr);
            }
            const ZrMempoolUsage full = Zr_MempoolGetInfo(m_pool);
            for (void* b : blocks) {
                Zr_MempoolFree(m_pool, b);
            }
            const ZrMempoolUsage empty = Zr_MempoolGetInfo(m_pool);
            EXPECT_EQ(empty.arena + empty.hblkhd, full.arena + full.hblkhd);
            // The first round has no earlier total to compare with; later rounds must be served
            // wholly from the regions the round before left behind.
            if (round > 0) {
                EXPECT_EQ(full.arena + full.hblkhd, held);
            }
            held = full.arena + full.hblkhd;
        }
        // The 48 blocks are exactly 3 MiB before their 16 bytes of overhead each, so a fill cannot
        // fit in three regions.
        EXPECT_GT(held, 3u * 0x100000);
        // A trim asked for gives it back.
        EXPECT_EQ(Zr_MempoolTrim(m_pool, 0), 1);
        const ZrMempoolUsage trimmed = Zr_MempoolGetInfo(m_pool);
        // first is still in use, and its region also holds the heap's record, so one unit is the
        // least that can remain.
        EXPECT_LE(trimmed.arena + trimmed.hblkhd, 0x100000u);
        Zr_MempoolFree(m_pool, first);
        for (void* guard : guards) {
            // A guard that could not be placed belongs to someone else's mapping and must not be
            // unmapped.
            if (guard != MAP_FAILED) {
                munmap(guard, page);
            }
        }
    }).join();
}

TEST_F(ZrMempoolTest, StatisticsAddUp)
{
    Zr_MempoolDisableThreadCache(m_pool); // no cache record in the figures
    ZrMempoolUsage fresh = Zr_MempoolGetInfo(m_pool);
    EXPECT_EQ(fresh.smblks, 0u);
    EXPECT_EQ(fresh.hblks, 0u);
    EXPECT_EQ(fresh.fsmblks, 0u);
    EXPECT_EQ(fresh.ordblks, 1u); // the top
    EXPECT_EQ(fresh.arena + fresh.hblkhd, 0x100000u);
    EXPECT_EQ(fresh.usmblks, 0x100000u);
    EXPECT_EQ(fresh.keepcost + 80 + fresh.uordblks, 0x100000u); // the top, its footer and the heap's record
    void* a = Zr_MempoolAlignedAlloc(m_pool, 16, 20000);
    void* b = Zr_MempoolAlignedAlloc(m_pool, 16, 20000);
    void* c = Zr_MempoolAlignedAlloc(m_pool, 16, 20000);
    Zr_MempoolFree(m_pool, b); // a free chunk between two in use
    const ZrMempoolUsage used = Zr_MempoolGetInfo(m_pool);
    // The top and the freed b. With a and c in use on either side, b can merge with neither a
    // neighbour nor the top.
    EXPECT_EQ(used.ordblks, 2u);
    // Each chunk is its usable size plus the head and the footer.
    EXPECT_EQ(used.uordblks - fresh.uordblks, UsableSize(a) + UsableSize(c) + 32);
    // The size of a stands in for that of b, which was requested alike but is already freed. The
    // 16 bytes are its head and footer, and the 80 bytes are the foot at the end of the segment.
    EXPECT_EQ(used.fordblks, used.keepcost + 80 + UsableSize(a) + 16);
    Zr_MempoolFree(m_pool, a);
    Zr_MempoolFree(m_pool, c);
    // With its neighbours freed too, everything merges back and the in-use figure falls to the
    // heap's own record.
    EXPECT_EQ(Zr_MempoolGetInfo(m_pool).uordblks, fresh.uordblks);
}

#if !defined(KW_TEST_RUNTIME_POOLS)
TEST_F(ZrMempoolTest, StatsWriteSixLines)
{
    KwPlatformDebugCaptureStart();
    Zr_MempoolStats(m_pool);
    const std::string text = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    std::vector<std::string> lines;
    // Splits the captured text into messages. Each starts after a marker of 10 characters and runs
    // to the line break before the next bracket, or to the end. Splitting at a line break followed
    // by a bracket, not at each line break, keeps the blank line that some messages end with. The
    // body moves at forward itself.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("] Status: ", at);
        if (end == std::string::npos) {
            break;
        }
        const size_t next = text.find("\n[", end);
        lines.push_back(text.substr(end + 10, (next == std::string::npos ? text.size() : next + 1) - end - 10));
        at = next == std::string::npos ? text.size() : next + 1;
    }
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "-----------------------malloc_stats_begin-----------------------\n");
    // Nothing has made the heap grow, so the peak and the present size are both the first region
    // of 1048576 bytes.
    EXPECT_EQ(lines[1], "max system bytes =    1048576\n\n");
    EXPECT_EQ(lines[2], "system bytes     =    1048576\n\n");
    unsigned long inUse = 0;
    ASSERT_EQ(sscanf(lines[3].c_str(), "in use bytes     = %10lu", &inUse), 1);
    // The heap's own record: its bins and trees on a 64-bit build.
    EXPECT_GT(inUse, 0u);
    EXPECT_LT(inUse, 2048u);
    // rfind from position 0 is a test for the prefix; the number behind it is left open.
    EXPECT_EQ(lines[4].rfind("corruption errors= ", 0), 0u);
    EXPECT_EQ(lines[5], "-----------------------malloc_stats_end-------------------------\n");
}

TEST_F(ZrMempoolTest, UserValueIsFoundFromAnyBlockOfThePool)
{
    int marker = 0;
    Zr_MempoolSetValue(m_pool, &marker);
    void* small = Zr_MempoolAlloc(m_pool, 50);
    void* mapped = Zr_MempoolAlloc(m_pool, 400000);
    // A second heap: the first one is busy on another thread.
    std::thread holder;
    // Goes to 1 when the holder has heap 0 and to 2 when the allocation is done. The holder keeps
    // the heap until then, since an earlier release could let the allocation land in heap 0.
    std::atomic<int> step{0};
    holder = std::thread([&] {
        Zr_MempoolHoldHeapForTesting(m_pool, 0, 1);
        step = 1;
        while (step.load() != 2) {
            std::this_thread::yield();
        }
        Zr_MempoolHoldHeapForTesting(m_pool, 0, 0);
    });
    while (step.load() != 1) {
        std::this_thread::yield();
    }
    void* second = Zr_MempoolAlloc(m_pool, 30000);
    step = 2;
    holder.join();
    // Makes sure the block really comes from the second heap; otherwise the loop would look at the
    // first heap three times.
    ASSERT_EQ(Zr_MempoolHeapOfBlockForTesting(m_pool, second), 1);
    for (void* block : {small, mapped, second}) {
        ZrMempool* owner = nullptr;
        EXPECT_EQ(Zr_MempoolGetValue(&owner, block), &marker);
        EXPECT_EQ(owner, m_pool);
        // The owner is optional: a null pointer in its place still gives the value.
        EXPECT_EQ(Zr_MempoolGetValue(nullptr, block), &marker);
    }
    // Not blocks of this library's pools: null.
    // A chunk of 48 bytes in use at fake[2], its footer at fake[8] naming no heap.
    alignas(16) size_t fake[16] = {0, 0, 0, 0x33, 0, 0, 0, 0, 0x1234560, 0x1};
    // The chunk starts two words before its block, so fake[4] is the block of the chunk at
    // fake[2].
    EXPECT_EQ(Zr_MempoolGetValue(nullptr, &fake[4]), nullptr);
    std::vector<uint8_t> outside(64);
    EXPECT_EQ(Zr_MempoolGetValue(nullptr, outside.data() + 16), nullptr);
    Zr_MempoolFree(m_pool, second);
    EXPECT_EQ(Zr_MempoolGetValue(nullptr, second), nullptr) << "not in use any more";
    Zr_MempoolFree(m_pool, small);
    Zr_MempoolFree(m_pool, mapped);
    Zr_MempoolSetValue(nullptr, &marker);
    void* fromDefault = Zr_MempoolAlloc(nullptr, 10);
    EXPECT_EQ(Zr_MempoolGetValue(nullptr, fromDefault), &marker);
    Zr_MempoolFree(nullptr, fromDefault);
    // The default pool outlives this test, while marker is a local variable: its address must not
    // stay behind.
    Zr_MempoolSetValue(nullptr, nullptr);
}
#endif

// A block is freed or resized only through its own pool: elsewhere it is ignored and stays valid.
TEST_F(ZrMempoolTest, BlocksOfAnotherPoolAreIgnored)
{
    ZrMempool* other = Zr_CreateMempool(0, 16);
    ASSERT_NE(other, nullptr);
    Zr_MempoolFree(other, Zr_MempoolAlloc(other, 10)); // this thread's cache of the other pool exists
    // One size that the cache takes, one that goes to the heap, and one that is mapped directly.
    for (const uint32_t size : {100u, 20000u, 300000u}) {
        SCOPED_TRACE(size);
        void* block = Zr_MempoolAlloc(m_pool, size);
        ASSERT_NE(block, nullptr);
        Fill(block, size, 1);
        const ZrMempoolUsage before = Zr_MempoolGetInfo(other);
        const uint32_t held = Zr_MempoolCacheViewForTesting(other).bytesHeld;
        Zr_MempoolFree(other, block);
        EXPECT_EQ(Zr_MempoolRealloc(other, block, size * 2), nullptr);
        // The refused free must not have entered the other pool's cache or changed its heaps'
        // in-use figure.
        EXPECT_EQ(Zr_MempoolCacheViewForTesting(other).bytesHeld, held);
        EXPECT_EQ(Zr_MempoolGetInfo(other).uordblks, before.uordblks);
        // Still the caller's, whole; handed out again by neither pool.
        void* again = Zr_MempoolAlloc(m_pool, size);
        void* againOther = Zr_MempoolAlloc(other, size);
        EXPECT_NE(again, block);
        EXPECT_NE(againOther, block);
        EXPECT_TRUE(Holds(block, size, 1));
        Zr_MempoolFree(m_pool, again);
        Zr_MempoolFree(other, againOther);
        Zr_MempoolFree(m_pool, block);
    }
    Zr_DestroyMempool(other);
}

TEST_F(ZrMempoolTest, BlocksWithAForeignFooterAreIgnored)
{
    void* block = Zr_MempoolAlloc(m_pool, 200);
    ASSERT_NE(block, nullptr);
    const size_t usable = UsableSize(block);
    // The footer is the word right after the usable bytes and ties the block to its heap.
    size_t* footer = reinterpret_cast<size_t*>(static_cast<uint8_t*>(block) + usable);
    const size_t saved = *footer;
    *footer = saved ^ 0x5550000;
    Zr_MempoolFree(m_pool, block);
    EXPECT_EQ(Zr_MempoolRealloc(m_pool, block, 100), nullptr);
    // The free above was refused before the cache could take the block.
    EXPECT_EQ(Zr_MempoolCacheViewForTesting(m_pool).bytesHeld, 0u);
    *footer = saved;
    Zr_MempoolFree(m_pool, block);
    // With the footer restored the same free is accepted, and the 200-byte block counts as 256 in
    // the cache.
    EXPECT_EQ(Zr_MempoolCacheViewForTesting(m_pool).bytesHeld, 256u);

    // A block that no pool made: its footer names no heap of this library.
    alignas(16) size_t fake[16] = {0, 0, 0, 0x33, 0, 0, 0, 0, 0x1234560, 0x1};
    Zr_MempoolFree(m_pool, &fake[4]);
    EXPECT_EQ(Zr_MempoolRealloc(m_pool, &fake[4], 10), nullptr);
}

// Every second free is reported once and changes nothing, whichever path the first one took.
TEST_F(ZrMempoolTest, DoubleFreeIsReportedAndNeverHandsOutABlockTwice)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        bool cache;
        bool between; // another block of the bin freed in between
    } cases[] = {
        {"cached", 100, true, false},
        {"cached, not newest", 100, true, true},
        {"heap", 20000, true, false},
        {"no cache", 100, false, false},
        {"no cache, heap", 20000, false, true},
        // Mapped directly: its memory went back to the system with the first free.
        {"direct", 300000, true, false},
        {"direct, no cache", 1 << 20, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pool and a new thread for each case, so that no cached block or switched-off cache
        // carries over.
        ZrMempool* pool = Zr_CreateMempool(0, 16);
        std::thread([&] {
            if (!c.cache) {
                Zr_MempoolDisableThreadCache(pool);
            }
            void* block = Zr_MempoolAlloc(pool, c.size);
            void* keep = Zr_MempoolAlloc(pool, c.size);
            void* other = Zr_MempoolAlloc(pool, c.size);
            Fill(keep, c.size, 4);
            const ZrMempoolCacheView before = Zr_MempoolCacheViewForTesting(pool);
            Zr_MempoolFree(pool, block);
            if (c.between) {
                Zr_MempoolFree(pool, other);
                // The loop at the end frees this variable as well; null makes that a call without
                // effect instead of another double free.
                other = nullptr;
            }
            // Taken after the first free, so that the comparison below covers only what the second
            // one does.
            const ZrMempoolCacheView once = Zr_MempoolCacheViewForTesting(pool);
            const ZrMempoolUsage usage = Zr_MempoolGetInfo(pool);
            ZrDoubleFreeReports reports;
            Zr_MempoolFree(pool, block);
            const std::string text = reports.Take();
            EXPECT_EQ(ZrDoubleFreeReports::Count(text), 1) << text;
            if (!kRuntimeBuild) {
                EXPECT_NE(text.find("] FatalError: Attempt to free already freed memory block 0x"), std::string::npos);
            }
            const ZrMempoolCacheView twice = Zr_MempoolCacheViewForTesting(pool);
            EXPECT_EQ(twice.bytesHeld, once.bytesHeld);
            EXPECT_EQ(Zr_MempoolGetInfo(pool).uordblks, usage.uordblks);
            if (c.size >= 0x40000) {
                // Its memory is gone: a resize is refused the same way, without reading it.
                ZrDoubleFreeReports resized;
                EXPECT_EQ(Zr_MempoolRealloc(pool, block, 100), nullptr);
                EXPECT_EQ(ZrDoubleFreeReports::Count(resized.Take()), 1);
            }
            (void)before;
            // If the second free had put the block on a free list twice, two of these three
            // allocations would return the same address.
            void* first = Zr_MempoolAlloc(pool, c.size);
            void* second = Zr_MempoolAlloc(pool, c.size);
            void* third = Zr_MempoolAlloc(pool, c.size);
            EXPECT_NE(first, second);
            EXPECT_NE(second, third);
            EXPECT_NE(first, third);
            EXPECT_TRUE(Holds(keep, c.size, 4));
            for (void* b : {first, second, third, keep, other}) {
                Zr_MempoolFree(pool, b);
            }
            Zr_MempoolDisableThreadCache(pool);
        }).join();
        Zr_DestroyMempool(pool);
    }
}

TEST_F(ZrMempoolTest, CorruptionResetsTheHeapAndCounts)
{
    // A link of a bin of one size, and of a bin of a range of sizes.
    for (const uint32_t size : {100u, 3000u, 40000u}) {
        // With a limit of one heap the allocations below cannot move to another heap and miss the
        // damaged one.
        ZrMempool* pool = Zr_CreateMempool(0, 1);
        ASSERT_NE(pool, nullptr);
        std::thread([&] {
            SCOPED_TRACE(size);
            Zr_MempoolDisableThreadCache(pool); // the heap path only
            void* live = Zr_MempoolAlloc(pool, 3000);
            Fill(live, 3000, 8);
            // The counter takes no pool and may already have counted other resets, so only the
            // difference is tested.
            const uint32_t count = Zr_MempoolCorruptionCountForTesting();
            Zr_MempoolCorruptForTesting(pool, size);
            // The next allocation meets the broken link; the heap starts again from fresh memory.
            std::vector<void*> blocks;
            for (int i = 0; i < 20; ++i) {
                void* b = Zr_MempoolAlloc(pool, size);
                ASSERT_NE(b, nullptr);
                Fill(b, size, static_cast<uint8_t>(i));
                blocks.push_back(b);
            }
            // Exactly one more: the reset happens once, and the allocations after it run on an
            // intact heap.
            EXPECT_EQ(Zr_MempoolCorruptionCountForTesting(), count + 1);
            for (int i = 0; i < 20; ++i) {
                EXPECT_TRUE(Holds(blocks[i], size, static_cast<uint8_t>(i)));
                Zr_MempoolFree(pool, blocks[i]);
            }
            // A block of the forgotten memory is left alone, but still readable.
            Zr_MempoolFree(pool, live);
            EXPECT_TRUE(Holds(live, 3000, 8));
        }).join();
        Zr_DestroyMempool(pool);
    }
}

} // namespace
