#include "KwDataBlockCache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "KwDataBlock.h"

namespace {

constexpr size_t kHeader = sizeof(CKwDataBlock);

// A block of aSize bytes filled with aSeed's pattern.
CKwDataBlock* MakeFilled(DWORD aSize, unsigned aSeed)
{
    std::vector<char> bytes(aSize);
    for (DWORD i = 0; i < aSize; ++i)
        bytes[i] = (char)(i * 31 + aSeed);
    CKwDataBlock* pDb = NULL;
    return CKwDataBlock::Create(pDb, aSize, bytes.data()) == KW_OK ? pDb : NULL;
}

bool HoldsPattern(const CKwDataBlock* aDb, unsigned aSeed)
{
    for (DWORD i = 0; i < aDb->GetSize(); ++i) {
        if (aDb->GetBasePtr()[i] != (char)(i * 31 + aSeed))
            return false;
    }
    return true;
}

} // namespace

TEST(CKwDataBlockCacheTest, EveryRequestGetsStorageOfItsClass)
{
    struct CCase
    {
        size_t m_nBytes;
        size_t m_nCapacity;
    };
    const CCase cases[] = {
        {1, 1},
        {CKwDataBlockCache::kMinCached, CKwDataBlockCache::kMinCached}, // not cached
        {CKwDataBlockCache::kMinCached + 1, 40960},
        {40960, 40960},
        {40961, 49152},
        {65536, 65536},
        {65536 + kHeader, 81920}, // a 64 KiB copy
        {131072 + kHeader, 163840},
        {CKwDataBlockCache::kMaxCached, CKwDataBlockCache::kMaxCached},
        {CKwDataBlockCache::kMaxCached + 1, CKwDataBlockCache::kMaxCached + 1}, // not cached
    };
    for (const CCase& c : cases)
        EXPECT_EQ(c.m_nCapacity, CKwDataBlockCache::GetCapacity(c.m_nBytes)) << c.m_nBytes;

    // Every cached size: room for the request, at most a quarter more, and a capacity is its own class.
    for (size_t n = CKwDataBlockCache::kMinCached + 1; n <= CKwDataBlockCache::kMaxCached; n += 61) {
        const size_t capacity = CKwDataBlockCache::GetCapacity(n);
        ASSERT_GE(capacity, n);
        ASSERT_LE(capacity, n + n / 4) << n;
        ASSERT_EQ(capacity, CKwDataBlockCache::GetCapacity(capacity)) << n;
    }
}

TEST(CKwDataBlockCacheTest, KeptStorageServesTheNextBlockOfItsClassOnly)
{
    struct CCase
    {
        DWORD m_dwFirst;
        DWORD m_dwSecond;
        bool m_bKept; // the first block's storage is kept at its release
        bool m_bReused; // and serves the second
    };
    const CCase cases[] = {
        {65536, 65536, true, true},     {65536, 70000, true, true}, // the same class
        {70000, 65536, true, true},     {40000, 65536, true, false}, // a smaller class never serves a larger block
        {65536, 40000, true, false},    {100, 100, false, false}, // small and huge blocks go back to the heap
        {600000, 600000, false, false},
    };
    unsigned seed = 1;
    for (const CCase& c : cases) {
        CKwDataBlock* pFirst = MakeFilled(c.m_dwFirst, seed++);
        ASSERT_NE(nullptr, pFirst);
        const void* pWhere = pFirst;
        const size_t kept = CKwDataBlockCache::GetKeptBytes();
        EXPECT_EQ(0u, pFirst->ReleaseReference());
        EXPECT_EQ(c.m_bKept ? kept + CKwDataBlockCache::GetCapacity(kHeader + c.m_dwFirst) : kept,
                  CKwDataBlockCache::GetKeptBytes())
            << c.m_dwFirst;

        const unsigned secondSeed = seed++;
        CKwDataBlock* pSecond = MakeFilled(c.m_dwSecond, secondSeed);
        ASSERT_NE(nullptr, pSecond);
        if (c.m_bKept) {
            EXPECT_EQ(c.m_bReused, pWhere == pSecond) << c.m_dwFirst << " then " << c.m_dwSecond;
        }
        EXPECT_EQ(c.m_dwSecond, pSecond->GetSize());
        EXPECT_EQ(reinterpret_cast<char*>(pSecond) + kHeader, pSecond->GetBasePtr());
        EXPECT_TRUE(HoldsPattern(pSecond, secondSeed)) << "the new bytes, not the old ones";
        EXPECT_EQ(1u, pSecond->GetReference());
        pSecond->ReleaseReference();
    }
}

TEST(CKwDataBlockCacheTest, KeptBytesStayWithinTheBudget)
{
    const DWORD dwSize = 100 * 1024;
    const size_t capacity = CKwDataBlockCache::GetCapacity(kHeader + dwSize);
    // Storage of other classes kept by earlier tests of this process stays.
    const size_t kept = CKwDataBlockCache::GetKeptBytes();
    std::vector<CKwDataBlock*> blocks;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < 2 * CKwDataBlockCache::kKeptBudget / capacity; ++i) {
            CKwDataBlock* pDb = NULL;
            ASSERT_EQ(KW_OK, CKwDataBlock::Create(pDb, dwSize));
            blocks.push_back(pDb);
        }
        for (CKwDataBlock* pDb : blocks)
            pDb->ReleaseReference();
        blocks.clear();
        EXPECT_LE(CKwDataBlockCache::GetKeptBytes(), CKwDataBlockCache::kKeptBudget);
        EXPECT_GT(CKwDataBlockCache::GetKeptBytes() + capacity, CKwDataBlockCache::kKeptBudget) << "filled up";
    }
    // Taking them again empties the cache.
    for (size_t i = 0; i < CKwDataBlockCache::kKeptBudget / capacity; ++i) {
        CKwDataBlock* pDb = NULL;
        ASSERT_EQ(KW_OK, CKwDataBlock::Create(pDb, dwSize));
        blocks.push_back(pDb);
    }
    EXPECT_EQ(kept, CKwDataBlockCache::GetKeptBytes());
    for (CKwDataBlock* pDb : blocks)
        pDb->ReleaseReference();
}

// The pattern of a proxy: one thread makes the copies, another reads and releases them.
TEST(CKwDataBlockCacheTest, BlocksMadeOnOneThreadAndReleasedOnAnotherKeepTheirBytes)
{
    const DWORD sizes[] = {65536, 40000, 131072, 33000, 300000, 65536 + 17};
    const unsigned kBlocks = 600;
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<std::pair<CKwDataBlock*, unsigned>> queue;
    unsigned bad = 0;
    std::thread consumer([&] {
        for (unsigned got = 0; got < kBlocks; ++got) {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait(lock, [&] { return !queue.empty(); });
            auto item = queue.front();
            queue.pop_front();
            lock.unlock();
            if (!item.first || !HoldsPattern(item.first, item.second))
                ++bad;
            if (item.first)
                item.first->ReleaseReference();
        }
    });
    for (unsigned i = 0; i < kBlocks; ++i) {
        CKwDataBlock* pDb = MakeFilled(sizes[i % (sizeof(sizes) / sizeof(sizes[0]))], i);
        std::lock_guard<std::mutex> lock(mutex);
        queue.emplace_back(pDb, i);
        cond.notify_one();
    }
    consumer.join();
    EXPECT_EQ(0u, bad);
    EXPECT_LE(CKwDataBlockCache::GetKeptBytes(), CKwDataBlockCache::kKeptBudget);
}
