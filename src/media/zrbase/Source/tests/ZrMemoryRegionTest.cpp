/*
 * Probes memory ranges over four neighbouring pages with different protection and checks the
 * answers for reading and writing. A range is valid only if each page it touches allows the
 * access. The probes must also leave memory as it was, both when nothing else runs and while
 * another thread updates the probed word.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ZrCpuKernels.h"

namespace {

// Four pages: readable and writable, unmapped-like (PROT_NONE), read-only, readable and writable.
class CRegionPages : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_Base = static_cast<uint8_t*>(
            mmap(nullptr, 4 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(m_Base, MAP_FAILED);
        // The pattern has to be in place before the protection changes, since pages 1 and 2 cannot
        // be written afterwards.
        for (size_t i = 0; i < 4 * m_Page; ++i) {
            m_Base[i] = static_cast<uint8_t>(i * 13 + 1);
        }
        ASSERT_EQ(mprotect(m_Base + m_Page, m_Page, PROT_NONE), 0);
        ASSERT_EQ(mprotect(m_Base + 2 * m_Page, m_Page, PROT_READ), 0);
    }
    void TearDown() override { munmap(m_Base, 4 * m_Page); }

    uint8_t* Page(size_t aIndex) { return m_Base + aIndex * m_Page; }

    // Leaves out page 1, where a read would fault.
    bool Unchanged()
    {
        for (size_t i = 0; i < 4 * m_Page; ++i) {
            if (i / m_Page != 1 && m_Base[i] != static_cast<uint8_t>(i * 13 + 1)) {
                return false;
            }
        }
        return true;
    }

    size_t m_Page = 0;
    uint8_t* m_Base = nullptr;
};

TEST_F(CRegionPages, ProbesAnswerPerPageAndChangeNothing)
{
    // The end of a range is exclusive: 200 bytes from Page(1) - 100 put 100 bytes into the
    // unmapped page and fail, while 200 bytes from Page(1) - 200 stop just before it and pass.
    // Size 0 touches nothing and passes even at null.
    const struct
    {
        const char* name;
        uint8_t* at;
        size_t size;
        int read;
        int write;
    } cases[] = {
        {"200 bytes into the unmapped page", Page(1) - 100, 200, 0, 0},
        {"the same range 100 bytes down", Page(1) - 200, 200, 1, 1},
        {"last byte before the unmapped page", Page(1) - 1, 1, 1, 1},
        {"first byte of the unmapped page", Page(1), 1, 0, 0},
        {"inside the read-only page", Page(2) + 10, 100, 1, 0},
        {"unaligned word at the end of the read-only page", Page(3) - 1, 1, 1, 0},
        {"read-only into writable", Page(3) - 8, 16, 1, 0},
        {"writable page, unaligned", Page(3) + 3, 5, 1, 1},
        {"whole last page", Page(3), m_Page, 1, 1},
        {"writable page and one byte before it, in the read-only page", Page(3) - 1, m_Page + 1, 1, 0},
        {"all four pages", Page(0), 4 * m_Page, 0, 0},
        {"first page across the unmapped one", Page(0), 2 * m_Page + 1, 0, 0},
        {"size 0 anywhere", Page(1), 0, 1, 1},
        {"size 0 at null", nullptr, 0, 1, 1},
        {"null with a size", nullptr, 1, 0, 0},
        {"wrapping past the top of the address space", Page(0), SIZE_MAX, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zr_IsValidReadRegion(c.at, c.size), c.read);
        EXPECT_EQ(Zr_IsValidWriteRegion(c.at, c.size), c.write);
        EXPECT_TRUE(Unchanged());
    }
}

// A writer that keeps incrementing the probed word loses no update to the probe.
TEST_F(CRegionPages, WriteProbeLosesNoConcurrentUpdate)
{
    // Offset 64 keeps the word aligned, as atomic access requires.
    std::atomic<uint32_t>* word = reinterpret_cast<std::atomic<uint32_t>*>(Page(3) + 64);
    word->store(0);
    constexpr uint32_t kIncrements = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < kIncrements; ++i) {
            word->fetch_add(1, std::memory_order_relaxed);
        }
        done = true;
    });
    int probes = 0;
    // Goes on until the writer is done, and for at least 1000 probes if the writer finishes early.
    while (!done.load() || probes < 1000) {
        // Bytes 66 and 67 are the second half of the word at 64 to 67. A probe that read them and
        // wrote them back in two steps could undo an increment made in between.
        ASSERT_EQ(Zr_IsValidWriteRegion(Page(3) + 66, 2), 1);
        ++probes;
    }
    writer.join();
    EXPECT_EQ(word->load(), kIncrements) << "after " << probes << " probes";
}

} // namespace
