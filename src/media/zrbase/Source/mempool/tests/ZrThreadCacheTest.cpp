// The per-thread caches and the choice of a heap for a thread.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ZrMempoolTestSupport.h"

namespace {

class ZrThreadCacheTest : public ZrPoolFixture
{};

// A heap block of exactly this usable size (the aligned path takes no cache block).
void* HeapBlock(ZrMempool* aPool, uint32_t aUsable)
{
    void* block = Zr_MempoolAlignedAlloc(aPool, 16, aUsable);
    EXPECT_EQ(UsableSize(block), aUsable);
    return block;
}

TEST_F(ZrThreadCacheTest, BlocksAreFiledByTheirUsableSizeRoundedDown)
{
    struct Case
    {
        uint32_t usable;
        int bin; // -1: not cached
        uint32_t request; // a request served by the block
    } cases[] = {
        {16, 0, 1},      {32, 1, 17},     {48, 1, 24},     {64, 2, 64},   {1008, 5, 512},
        {1024, 6, 1000}, {4096, 8, 4096}, {8192, 9, 8192}, {8208, -1, 0}, {20000, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usable);
        void* block = HeapBlock(m_pool, c.usable);
        const ZrMempoolCacheView before = Zr_MempoolCacheViewForTesting(m_pool);
        ASSERT_TRUE(before.present);
        Zr_MempoolFree(m_pool, block);
        const ZrMempoolCacheView after = Zr_MempoolCacheViewForTesting(m_pool);
        if (c.bin < 0) {
            EXPECT_EQ(after.bytesHeld, before.bytesHeld);
            continue;
        }
        EXPECT_EQ(after.binCounts[c.bin], before.binCounts[c.bin] + 1);
        EXPECT_EQ(after.bytesHeld - before.bytesHeld, 16u << c.bin);
        EXPECT_EQ(Zr_MempoolAlloc(m_pool, c.request), block);
        EXPECT_EQ(Zr_MempoolCacheViewForTesting(m_pool).hits, after.hits + 1);
        Zr_MempoolFree(m_pool, block);
    }
}

TEST_F(ZrThreadCacheTest, RequestsAreRoundedToTheBinSize)
{
    struct Case
    {
        uint32_t request;
        size_t usable;
    } cases[] = {{0, 16}, {16, 16}, {24, 32}, {33, 64}, {100, 128}, {5000, 8192}, {8192, 8192}};
    for (const Case& c : cases) {
        void* block = Zr_MempoolAlloc(m_pool, c.request);
        EXPECT_EQ(UsableSize(block), c.usable) << c.request;
        Zr_MempoolFree(m_pool, block);
    }
    // A bin that is empty is helped out by the next one.
    std::thread([&] {
        void* big = HeapBlock(m_pool, 64);
        Zr_MempoolFree(m_pool, big);
        EXPECT_EQ(Zr_MempoolAlloc(m_pool, 20), big);
        Zr_MempoolFree(m_pool, big);
        Zr_MempoolDisableThreadCache(m_pool);
    }).join();
}

TEST_F(ZrThreadCacheTest, ThinningKeepsTheCacheUnderHalfAMegabyte)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 600; ++i) {
        blocks.push_back(Zr_MempoolAlloc(m_pool, 1000));
    }
    const uint32_t allInUse = Zr_MempoolGetInfo(m_pool).uordblks;
    for (void* b : blocks) {
        Zr_MempoolFree(m_pool, b);
        ASSERT_LT(Zr_MempoolCacheViewForTesting(m_pool).bytesHeld, 512u * 1024);
    }
    const ZrMempoolCacheView view = Zr_MempoolCacheViewForTesting(m_pool);
    EXPECT_GT(view.bytesHeld, 0u);
    // The oldest went back to the heap, the newest are still cached.
    const uint32_t inUse = Zr_MempoolGetInfo(m_pool).uordblks;
    EXPECT_EQ(inUse, allInUse - (600u - view.bytesHeld / 1024) * 1040);
    EXPECT_EQ(Zr_MempoolAlloc(m_pool, 1000), blocks.back());
}

TEST_F(ZrThreadCacheTest, BlockFreedOnAnotherThreadServesThatThread)
{
    void* block = Zr_MempoolAlloc(m_pool, 100);
    Fill(block, 100, 2);
    std::thread([&] {
        Zr_MempoolFree(m_pool, block);
        EXPECT_EQ(Zr_MempoolCacheViewForTesting(m_pool).binCounts[3], 1u);
        EXPECT_EQ(Zr_MempoolAlloc(m_pool, 128), block);
        Zr_MempoolFree(m_pool, block);
        Zr_MempoolDisableThreadCache(m_pool);
    }).join();
    // Back in its heap after that thread dropped its cache; this thread's own cache never saw it.
    EXPECT_EQ(UsableSize(block), 0u);
}

// Threads that take turns at one heap, one block each, get blocks whose cache lines no other thread's block
// touches: the bytes an owner writes (the whole block) and the footer word its free reads.
TEST_F(ZrThreadCacheTest, BlocksOfDifferentThreadsNeverShareACacheLine)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 24;
    const uint32_t sizes[] = {1, 16, 24, 32, 48, 64, 100, 128, 200, 256, 300, 512, 700, 1000, 1024, 2000, 8000};
    std::mutex lock;
    std::condition_variable changed;
    int turn = 0;
    std::vector<void*> blocks[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (const uint32_t size : sizes) {
                for (int round = 0; round < kRounds; ++round) {
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait(hold, [&] { return turn == t; });
                    void* block = Zr_MempoolAlloc(m_pool, size);
                    ASSERT_NE(block, nullptr);
                    Fill(block, size, static_cast<uint8_t>(t));
                    blocks[t].push_back(block);
                    turn = (turn + 1) % kThreads;
                    changed.notify_all();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::map<uintptr_t, int> lineOwner;
    for (int t = 0; t < kThreads; ++t) {
        for (void* block : blocks[t]) {
            const uintptr_t first = reinterpret_cast<uintptr_t>(block);
            const uintptr_t last = first + UsableSize(block) + sizeof(size_t) - 1;
            for (uintptr_t line = first / 64; line <= last / 64; ++line) {
                const auto placed = lineOwner.emplace(line, t);
                ASSERT_EQ(placed.first->second, t)
                    << "the line at " << reinterpret_cast<void*>(line * 64) << " of " << block;
            }
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < blocks[t].size(); ++i) {
            const uint32_t size = sizes[i / kRounds];
            EXPECT_TRUE(Holds(blocks[t][i], size, static_cast<uint8_t>(t)));
            Zr_MempoolFree(m_pool, blocks[t][i]);
        }
    }
}

TEST_F(ZrThreadCacheTest, DisablingKeepsTheHeapAndMakesNoNewCache)
{
    void* cached = Zr_MempoolAlloc(m_pool, 200);
    Zr_MempoolFree(m_pool, cached);
    const ZrMempoolCacheView before = Zr_MempoolCacheViewForTesting(m_pool);
    ASSERT_TRUE(before.present);
    Zr_MempoolDisableThreadCache(m_pool);
    Zr_MempoolDisableThreadCache(m_pool);
    ZrMempoolCacheView after = Zr_MempoolCacheViewForTesting(m_pool);
    EXPECT_FALSE(after.present);
    EXPECT_EQ(after.preferredHeap, before.preferredHeap);
    EXPECT_EQ(UsableSize(cached), 0u) << "the cached block went back";
    void* block = Zr_MempoolAlloc(m_pool, 200);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(UsableSize(block), 208u) << "served by the heap, not rounded by a cache";
    Zr_MempoolFree(m_pool, block);
    EXPECT_EQ(UsableSize(block), 0u);
    EXPECT_FALSE(Zr_MempoolCacheViewForTesting(m_pool).present);
}

TEST_F(ZrThreadCacheTest, ThreadsPastTheCacheSlotsWorkWithoutOne)
{
    constexpr int kCached = 256;
    std::mutex lock;
    std::condition_variable changed;
    int ready = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < kCached; ++i) {
        threads.emplace_back([&] {
            void* b = Zr_MempoolAlloc(m_pool, 64);
            const bool present = Zr_MempoolCacheViewForTesting(m_pool).present != 0;
            std::unique_lock<std::mutex> hold(lock);
            EXPECT_TRUE(present);
            ++ready;
            changed.notify_all();
            changed.wait(hold, [&] { return release; });
            hold.unlock();
            Zr_MempoolFree(m_pool, b);
            Zr_MempoolDisableThreadCache(m_pool);
        });
    }
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return ready == kCached; });
    }
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i) {
            void* b = Zr_MempoolAlloc(m_pool, 16 + i * 80);
            ASSERT_NE(b, nullptr);
            Fill(b, 16 + i * 80, static_cast<uint8_t>(i));
            blocks.push_back(b);
        }
        EXPECT_FALSE(Zr_MempoolCacheViewForTesting(m_pool).present);
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(Holds(blocks[i], 16 + i * 80, static_cast<uint8_t>(i)));
            Zr_MempoolFree(m_pool, blocks[i]);
            EXPECT_EQ(UsableSize(blocks[i]), 0u);
        }
    }).join();
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
}

// The test holds heap 0 while a thread asks for a heap-sized block, so the thread always meets a busy heap. (Two
// threads racing for it met none on a loaded machine: one ran its rounds while the other waited for a core.)
TEST(ZrThreadHeapTest, ContendingThreadsMakeHeapsUpToTheLimitAndStickToTheirs)
{
    const auto waitFor = [](const std::atomic<bool>& aFlag) {
        while (!aFlag.load()) {
            std::this_thread::yield();
        }
    };
    for (const int limit : {16, 1}) {
        SCOPED_TRACE(limit);
        ZrMempool* pool = Zr_CreateMempool(0, limit);
        ASSERT_NE(pool, nullptr);
        std::atomic<bool> cacheMade{false};
        std::atomic<bool> held{false};
        std::atomic<bool> asking{false};
        std::atomic<bool> done{false};
        std::atomic<bool> released{false};
        int firstHeap = -1;
        int preferred = -1;
        int blockHeap = -1;
        std::thread t([&] {
            // The thread's cache is made from heap 0: before the test holds it.
            Zr_MempoolFree(pool, Zr_MempoolAlloc(pool, 16));
            cacheMade = true;
            waitFor(held);
            asking = true;
            // Over the thread cache's limit, so it goes to a heap.
            void* first = Zr_MempoolAlloc(pool, 10000);
            firstHeap = Zr_MempoolHeapOfBlockForTesting(pool, first);
            Zr_MempoolFree(pool, first);
            // A thread sticks to the heap it got: its next block comes from the heap it prefers.
            void* next = Zr_MempoolAlloc(pool, 10000);
            preferred = Zr_MempoolCacheViewForTesting(pool).preferredHeap;
            blockHeap = Zr_MempoolHeapOfBlockForTesting(pool, next);
            Zr_MempoolFree(pool, next);
            done = true;
            // Its cached blocks go back to heap 0.
            waitFor(released);
            Zr_MempoolDisableThreadCache(pool);
        });
        waitFor(cacheMade);
        Zr_MempoolHoldHeapForTesting(pool, 0, 1);
        held = true;
        // With room for another heap the thread gets a new one while heap 0 stays held; without, it waits for heap 0.
        waitFor(limit == 1 ? asking : done);
        Zr_MempoolHoldHeapForTesting(pool, 0, 0);
        released = true;
        t.join();
        EXPECT_EQ(Zr_MempoolHeapCountForTesting(pool), limit == 1 ? 1 : 2);
        EXPECT_EQ(firstHeap, limit == 1 ? 0 : 1);
        EXPECT_EQ(preferred, firstHeap);
        EXPECT_EQ(blockHeap, preferred);
        Zr_DestroyMempool(pool);
    }
}

// A thread that ends gives its caches back, whatever kind of thread it is and whichever pools it used: the slot is
// free for the next thread, and the blocks it held go back to their heaps. (A plain thread used to keep its slot,
// so that after 256 of them no thread got a cache.)
TEST(ZrThreadEndTest, ThreadsThatEndWithoutDisablingGiveTheirCachesBack)
{
    ZrMempool* pool = Zr_CreateMempool(0, 4);
    ASSERT_NE(pool, nullptr);
    constexpr int kThreads = 300;
    int cached[2] = {0, 0};
    int givenBack[2] = {0, 0};
    for (int i = 0; i < kThreads; ++i) {
        void* blocks[2] = {nullptr, nullptr};
        bool present[2] = {false, false};
        std::thread([&] {
            ZrMempool* pools[2] = {pool, nullptr};
            for (int p = 0; p < 2; ++p) {
                blocks[p] = Zr_MempoolAlloc(pools[p], 300);
                Zr_MempoolFree(pools[p], blocks[p]);
                present[p] = Zr_MempoolCacheViewForTesting(pools[p]).present != 0;
            }
        }).join();
        for (int p = 0; p < 2; ++p) {
            cached[p] += present[p] ? 1 : 0;
            givenBack[p] += present[p] && UsableSize(blocks[p]) == 0 ? 1 : 0;
        }
    }
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "a pool of its own" : "the default pool");
        EXPECT_EQ(cached[p], kThreads) << "every thread gets a cache";
        EXPECT_EQ(givenBack[p], kThreads) << "its cached block goes back to the heap when it ends";
    }
    Zr_DestroyMempool(pool);
}

// A pool destroyed while a thread that used it still runs: the thread's end leaves the pool alone.
TEST(ZrThreadEndTest, APoolDestroyedBeforeTheThreadEndsIsLeftAlone)
{
    ZrMempool* pool = Zr_CreateMempool(0, 2);
    ASSERT_NE(pool, nullptr);
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    void* kept = nullptr;
    std::thread user([&] {
        kept = Zr_MempoolAlloc(nullptr, 64);
        Zr_MempoolFree(pool, Zr_MempoolAlloc(pool, 64));
        std::unique_lock<std::mutex> hold(lock);
        step = 1;
        changed.notify_all();
        changed.wait(hold, [&] { return step == 2; });
        hold.unlock();
        Zr_MempoolFree(nullptr, kept); // into its cache of the default pool, given back when it ends
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return step == 1; });
        Zr_DestroyMempool(pool);
        step = 2;
    }
    changed.notify_all();
    user.join();
    EXPECT_EQ(UsableSize(kept), 0u);
}

} // namespace
