/*
 * Checks a command thread by running a subclass that records the messages it is handed and
 * comparing that record with what was posted. Posting and recording happen on different threads,
 * so the list is guarded by a mutex and the test polls its length until the expected number has
 * arrived. The handler's result steers the loop: known ids return 0 and keep it running, while an
 * id above the limit goes to the base handler and ends it. Messages posted while no thread runs
 * must be kept and delivered after the next StartThread.
 */
#include "CCommandMsgThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "KwPlatformTestPump.h"

namespace {

constexpr DWORD kPatienceMs = 20000;
constexpr uint32_t kLastKnownId = 1000;

// Knows the ids up to kLastKnownId; the rest go to the base, which ends the loop.
class RecordingThread : public CCommandMsgThread
{
public:
    struct Seen
    {
        uint32_t id, wParam, lParam, extra;
        bool operator==(const Seen&) const = default;
    };
    // Returns a copy made under the lock, so the caller can index it while the thread may still be
    // appending.
    std::vector<Seen> SeenSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.size();
    }

protected:
    int ThreadMessageProc(uint32_t aId, uint32_t aWParam, uint32_t aLParam, uint32_t aExtra) override
    {
        {
            // Recording comes before the id is judged, so the message that ends the loop is
            // counted too. The inner scope drops the lock before the base handler runs.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back({aId, aWParam, aLParam, aExtra});
        }
        if (aId <= kLastKnownId)
            return 0;
        return CCommandMsgThread::ThreadMessageProc(aId, aWParam, aLParam, aExtra);
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

} // namespace

TEST(CCommandMsgThreadTest, MessagesFromSeveralThreadsArriveWholeAndInPostingOrder)
{
    RecordingThread thread;
    // Posted before the thread exists: kept for it.
    ASSERT_TRUE(thread.PostMsg(1, 0xFFFFFFFFu, 0x80000000u, 7));
    ASSERT_TRUE(thread.StartThread());
    constexpr uint32_t kPosters = 3;
    constexpr uint32_t kEach = 200;
    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < kPosters; ++p)
        posters.emplace_back([&thread, p] {
            // The last word is derived from i, so a message mixed from two posts would not match
            // its own index.
            for (uint32_t i = 0; i < kEach; ++i)
                EXPECT_TRUE(thread.PostMsg(2 + p, i, p, i ^ 0xA5A5A5A5u));
        });
    for (std::thread& poster : posters)
        poster.join();
    // 1 early message plus 3 * 200 makes 601.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return thread.Count() == 1 + kPosters * kEach; }, kPatienceMs, "messages"));

    std::vector<RecordingThread::Seen> seen = thread.SeenSoFar();
    EXPECT_EQ(seen[0], (RecordingThread::Seen{1, 0xFFFFFFFFu, 0x80000000u, 7}));
    // Order is checked per poster only, since the three may interleave freely.
    std::vector<uint32_t> next(kPosters, 0);
    for (size_t i = 1; i < seen.size(); ++i) {
        // Unsigned: a second id 1 would wrap to a huge value and fail the range check below before
        // it could index next.
        uint32_t p = seen[i].id - 2;
        ASSERT_LT(p, kPosters);
        EXPECT_EQ(seen[i], (RecordingThread::Seen{2 + p, next[p], p, next[p] ^ 0xA5A5A5A5u}));
        ++next[p];
    }
}

TEST(CCommandMsgThreadTest, AnUnknownMessageEndsTheThreadUntilItIsStartedAgain)
{
    RecordingThread thread;
    ASSERT_TRUE(thread.StartThread());
    ASSERT_TRUE(thread.PostMsg(5, 0, 0, 0));
    ASSERT_TRUE(thread.PostMsg(kLastKnownId + 1, 0, 0, 0));
    EXPECT_EQ(thread.WaitForExit(kPatienceMs), 1);
    EXPECT_EQ(thread.Count(), 2u);

    // Nothing runs it now: the message waits for the next thread.
    ASSERT_TRUE(thread.PostMsg(6, 1, 2, 3));
    EXPECT_EQ(thread.Count(), 2u);
    ASSERT_TRUE(thread.StartThread());
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return thread.Count() == 3; }, kPatienceMs, "restarted"));
    EXPECT_EQ(thread.SeenSoFar().back(), (RecordingThread::Seen{6, 1, 2, 3}));
    // The thread now sleeps on an empty list; deletion must end it without a message.
}
