#include "KwSmallBlockCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "KwDataBlock.h"
#include "KwMessageBlock.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeps = false; // the sanitizer build keeps nothing, so uses after release stay visible
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeeps = false;
#else
constexpr bool kKeeps = true;
#endif
#else
constexpr bool kKeeps = true;
#endif

TEST(CKwSmallBlockCacheTest, ReleasedStorageServesTheNextRequestOfItsClassOnly)
{
    struct CCase
    {
        size_t m_nFirst;
        size_t m_nSecond;
        bool m_bReused;
    };
    const CCase cases[] = {
        {64, 64, true},    {1, 64, true},       {65, 128, true}, {256, 193, true}, // one class of 64-byte steps
        {64, 65, false},   {128, 64, false}, // another class never serves
        {257, 257, false}, {4096, 4096, false}, // larger requests go to the heap: writable, not compared
    };
    for (const CCase& c : cases) {
        void* pFirst = CKwSmallBlockCache::Allocate(c.m_nFirst);
        ASSERT_NE(nullptr, pFirst);
        std::memset(pFirst, 0x5A, c.m_nFirst);
        CKwSmallBlockCache::Release(pFirst, c.m_nFirst);
        void* pSecond = CKwSmallBlockCache::Allocate(c.m_nSecond);
        ASSERT_NE(nullptr, pSecond);
        std::memset(pSecond, 0xA5, c.m_nSecond); // the whole request is writable
        // The heap may hand out the same storage again by itself: only kept classes are compared.
        if (kKeeps && c.m_nFirst <= CKwSmallBlockCache::kMaxBytes) {
            EXPECT_EQ(c.m_bReused, pFirst == pSecond) << c.m_nFirst << " then " << c.m_nSecond;
        }
        CKwSmallBlockCache::Release(pSecond, c.m_nSecond);
    }
}

// Duplicates and small data blocks made on one thread and released on another, past what a thread keeps, and a
// thread that ends holding kept storage: every block keeps its bytes and the storage goes round.
TEST(CKwSmallBlockCacheTest, BlocksCrossThreadsAndThreadsEndWithKeptStorage)
{
    const size_t kCount = 3 * CKwSmallBlockCache::kKeptPerClass;
    const char kText[] = "forty bytes of a unit header and a payl";
    CKwMessageBlock source(sizeof(kText));
    ASSERT_EQ(KW_OK, source.Write(kText, sizeof(kText)));
    std::vector<CKwMessageBlock*> made;
    std::thread maker([&] {
        for (size_t i = 0; i < kCount; ++i) {
            CKwMessageBlock own(48);
            own.Write(kText, 40);
            CKwMessageBlock* pDup = source.DuplicateChained();
            pDup->Append(own.DuplicateChained());
            made.push_back(pDup);
        }
        // Storage this thread keeps when it ends.
        for (size_t i = 0; i < kCount; ++i) {
            CKwMessageBlock own(16);
            CKwMessageBlock* pDup = own.DuplicateChained();
            pDup->DestroyChained();
        }
    });
    maker.join();
    ASSERT_EQ(kCount, made.size());
    for (CKwMessageBlock* pDup : made) {
        ASSERT_EQ(sizeof(kText) + 40, pDup->GetChainedLength());
        EXPECT_EQ(0, std::memcmp(pDup->FlattenChained().data(), kText, sizeof(kText)));
        pDup->DestroyChained();
    }
    // What this thread now keeps serves its next blocks.
    for (size_t i = 0; i < kCount; ++i) {
        CKwMessageBlock* pDup = source.DuplicateChained();
        ASSERT_NE(nullptr, pDup);
        EXPECT_EQ(sizeof(kText), pDup->GetChainedLength());
        pDup->DestroyChained();
    }
}

} // namespace
