#pragma once
// What the pool tests share. The same tests run against both builds of the pools; KW_TEST_RUNTIME_POOLS marks the
// media runtime's build, which exports fewer functions and reports double frees on the standard error stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "KwPlatformDebug.h"
#include "ZrMempool.h"
#include "ZrMempoolForTesting.h"

#if defined(KW_TEST_RUNTIME_POOLS)
constexpr bool kRuntimeBuild = true;
#else
constexpr bool kRuntimeBuild = false;
#endif

// Usable size of a block in use. The runtime exports no block-size call, so there the head word is read: the
// chunk size (flags in the low three bits) less the head and the footer.
inline size_t UsableSize(const void* aBlock)
{
#if defined(KW_TEST_RUNTIME_POOLS)
    const size_t head = static_cast<const size_t*>(aBlock)[-1];
    const bool inUse = (head & 2) != 0 || (head & 3) == 0;
    return inUse ? (head & ~size_t(7)) - 2 * sizeof(size_t) : 0;
#else
    return Zr_MemblkSize(const_cast<void*>(aBlock));
#endif
}

// Collects the double-free reports of the build under test while it lives.
class ZrDoubleFreeReports
{
public:
    ZrDoubleFreeReports()
    {
        if (kRuntimeBuild) {
            testing::internal::CaptureStderr();
        } else {
            KwPlatformDebugCaptureStart();
        }
    }
    ~ZrDoubleFreeReports() { Take(); }
    // The text reported so far (the capture ends).
    std::string Take()
    {
        if (m_done) {
            return m_text;
        }
        m_done = true;
        if (kRuntimeBuild) {
            m_text = testing::internal::GetCapturedStderr();
        } else {
            m_text = KwPlatformDebugCaptureTake();
            KwPlatformDebugCaptureStop();
        }
        return m_text;
    }
    static int Count(const std::string& aText)
    {
        int n = 0;
        for (size_t at = aText.find("Attempt to free already freed memory block"); at != std::string::npos;
             at = aText.find("Attempt to free already freed memory block", at + 1)) {
            ++n;
        }
        return n;
    }

private:
    bool m_done = false;
    std::string m_text;
};

// A fresh pool of sixteen heaps for each test.
class ZrPoolFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pool = Zr_CreateMempool(0, 16);
        ASSERT_NE(m_pool, nullptr);
    }
    void TearDown() override { Zr_DestroyMempool(m_pool); }
    ZrMempool* m_pool = nullptr;
};

inline void Fill(void* aBlock, size_t aSize, uint8_t aSeed)
{
    uint8_t* p = static_cast<uint8_t*>(aBlock);
    for (size_t i = 0; i < aSize; ++i) {
        p[i] = static_cast<uint8_t>(aSeed + i * 131);
    }
}

inline bool Holds(const void* aBlock, size_t aSize, uint8_t aSeed)
{
    const uint8_t* p = static_cast<const uint8_t*>(aBlock);
    for (size_t i = 0; i < aSize; ++i) {
        if (p[i] != static_cast<uint8_t>(aSeed + i * 131)) {
            return false;
        }
    }
    return true;
}
