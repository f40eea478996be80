// Eight threads allocate, resize and free at random, hand blocks to each other to free, and check every block's
// contents before they let it go. Run under the sanitizer builds too.
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "KwTestSanitizers.h"
#include "ZrMempoolTestSupport.h"

namespace {

// Stress starts eight threads on one pool, each running Run. A block is filled from its seed when
// it is allocated or resized, kept in the thread's own list or passed on through the shared Tray,
// and compared with its pattern before a free or resize. Failures in the threads go to one atomic
// counter, which Stress compares with zero after joining them and emptying the Tray.
struct Held
{
    uint8_t* block;
    uint32_t size;
    uint8_t seed;
};

// A shared tray: blocks put in by one thread are freed by another.
struct Tray
{
    std::mutex lock;
    std::vector<Held> blocks;
};

uint32_t RandomSize(std::mt19937& aRandom)
{
    // Of 1000 picks, 800 stay below 512 bytes, 180 below 9000, 18 below 65536, and 2 start at 256
    // KiB, a size for direct mapping. The first three ranges can yield 0, for which the pool still
    // has to return a block.
    const uint32_t pick = aRandom() % 1000;
    if (pick < 800) {
        return aRandom() % 512;
    }
    if (pick < 980) {
        return aRandom() % 9000;
    }
    if (pick < 998) {
        return aRandom() % 65536;
    }
    return 256 * 1024 + aRandom() % 200000;
}

void Run(ZrMempool* aPool, Tray& aTray, int aIndex, int aRounds, std::atomic<int>& aBad)
{
    std::mt19937 random(1234 + aIndex);
    std::vector<Held> mine;
    auto check = [&](const Held& aHeld) {
        if (!Holds(aHeld.block, aHeld.size, aHeld.seed)) {
            ++aBad;
        }
    };
    for (int round = 0; round < aRounds; ++round) {
        const uint32_t action = random() % 10;
        // An empty list forces an allocation whatever was drawn, which also keeps the random() %
        // mine.size() further down from dividing by zero.
        if (action < 4 || mine.empty()) {
            const uint32_t size = RandomSize(random);
            uint8_t* block =
                static_cast<uint8_t*>(action == 0 ? Zr_MempoolCalloc(aPool, 1, size) : Zr_MempoolAlloc(aPool, size));
            if (block == nullptr) {
                ++aBad;
                continue;
            }
            if (action == 0) {
                for (uint32_t i = 0; i < size; ++i) {
                    if (block[i] != 0) {
                        ++aBad;
                        break;
                    }
                }
            }
            const Held held{block, size, static_cast<uint8_t>(random())};
            Fill(held.block, held.size, held.seed);
            mine.push_back(held);
        } else if (action < 6) {
            const size_t at = random() % mine.size();
            Held& held = mine[at];
            check(held);
            const uint32_t size = RandomSize(random);
            uint8_t* resized = static_cast<uint8_t*>(Zr_MempoolRealloc(aPool, held.block, size));
            if (resized == nullptr) {
                ++aBad;
                // held is unchanged, so the old block is still checked and freed later.
                continue;
            }
            held.block = resized;
            // Only the bytes common to both sizes survive: 5000 to 100 and 100 to 5000 both
            // compare 100. The refill then covers the new size.
            if (!Holds(resized, std::min(held.size, size), held.seed)) {
                ++aBad;
            }
            held.size = size;
            Fill(held.block, held.size, held.seed);
        } else if (action < 8) {
            const size_t at = random() % mine.size();
            check(mine[at]);
            Zr_MempoolFree(aPool, mine[at].block);
            mine[at] = mine.back();
            mine.pop_back();
        } else if (action == 8) {
            const size_t at = random() % mine.size();
            std::lock_guard<std::mutex> hold(aTray.lock);
            // Not checked here: whoever takes the block out, or Stress at the end, compares its
            // contents.
            aTray.blocks.push_back(mine[at]);
            mine[at] = mine.back();
            mine.pop_back();
        } else {
            Held held{};
            {
                // The lock covers only the take, so that checks and frees can overlap between
                // threads.
                std::lock_guard<std::mutex> hold(aTray.lock);
                if (aTray.blocks.empty()) {
                    continue;
                }
                held = aTray.blocks.back();
                aTray.blocks.pop_back();
            }
            check(held);
            Zr_MempoolFree(aPool, held.block);
        }
    }
    for (const Held& held : mine) {
        check(held);
        Zr_MempoolFree(aPool, held.block);
    }
    Zr_MempoolDisableThreadCache(aPool);
}

void Stress(ZrMempool* aPool)
{
    constexpr int kThreads = 8;
#if defined(KW_TEST_ASAN) || defined(KW_TEST_TSAN)
    constexpr int kRounds = 20000;
#else
    constexpr int kRounds = 50000;
#endif
    Tray tray;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // std::thread copies its arguments; std::ref makes all the threads share one tray and one
        // counter, which outlive them through the joins below.
        threads.emplace_back(Run, aPool, std::ref(tray), i, kRounds, std::ref(bad));
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // The joins order the threads' writes before this loop, so it reads the tray without its lock.
    for (const Held& held : tray.blocks) {
        if (!Holds(held.block, held.size, held.seed)) {
            ++bad;
        }
        Zr_MempoolFree(aPool, held.block);
    }
    EXPECT_EQ(bad.load(), 0);
}

TEST(ZrMempoolStressTest, EightThreadsOnOnePool)
{
    ZrMempool* pool = Zr_CreateMempool(0, 16);
    ASSERT_NE(pool, nullptr);
    Stress(pool);
    // Everything went back: what stays in use is each heap's own record and the foot of each segment (one per
    // system region at most, each at least 1 MiB).
    Zr_MempoolDisableThreadCache(pool);
    const ZrMempoolUsage usage = Zr_MempoolGetInfo(pool);
    const uint32_t regions = (usage.arena + usage.hblkhd) / 0x100000;
    // With 3 heaps and 5 regions the limit is 3 * 2048 + 5 * 80 = 6544 bytes, so a single lost
    // larger block can exceed it.
    EXPECT_LT(usage.uordblks, static_cast<uint32_t>(Zr_MempoolHeapCountForTesting(pool)) * 2048u + regions * 80);
    Zr_DestroyMempool(pool);
}

TEST(ZrMempoolStressTest, EightThreadsOnTwoHeapsAndOnTheDefaultPool)
{
    ZrMempool* pool = Zr_CreateMempool(0, 2); // more threads than heaps: they must share and wait
    ASSERT_NE(pool, nullptr);
    Stress(pool);
    EXPECT_LE(Zr_MempoolHeapCountForTesting(pool), 2);
    Zr_DestroyMempool(pool);
    Stress(nullptr);
}

} // namespace
