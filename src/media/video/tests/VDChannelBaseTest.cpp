#include "VDChannelBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformTestPump.h"
#include "ZrResults.h"
#include "ZrTestJournal.h"
#include "ZrTestLogCapture.h"

namespace {

constexpr DWORD kPatienceMs = 20000;

// Index of the first captured line holding the text, or -1.
int FindLine(const ZrTestLogCapture& aLog, const std::string& aText)
{
    // Works on its own copy of the lines, so the index returned describes the log at the moment of
    // the call.
    std::vector<std::string> lines = aLog.Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(aText) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

// Posted with new and never deleted by a test: Release ends its life, whether the event ran, was
// dropped or was refused. A run leaves a "run:" entry and the disposal a "release:" entry, so an
// event that was disposed of unrun shows as a lone "release:".
class TestEvent : public IZrEvent
{
public:
    TestEvent(ZrTestJournal& aJournal, std::string aName, std::function<void()> aWork = nullptr)
        : m_journal(aJournal), m_name(std::move(aName)), m_work(std::move(aWork))
    {}
    HRESULT Execute() override
    {
        m_journal.Add("run:" + m_name);
        // The work may block or throw. The entry above is already written by then, so even a
        // throwing event shows that it was started.
        if (m_work)
            m_work();
        return 0;
    }
    void Release() override
    {
        // Must come before the delete, since m_name and m_journal are members of the object that
        // is about to go.
        m_journal.Add("release:" + m_name);
        delete this;
    }

private:
    ZrTestJournal& m_journal;
    std::string m_name;
    std::function<void()> m_work;
};

// The constructor fixes what CreateRTPSession answers, which lets a test drive Init down its
// success or its failure path.
class TestAdapter : public VDRtpAdapter
{
public:
    TestAdapter(ZrTestJournal& aJournal, bool aSessionMade) : m_journal(aJournal), m_bSessionMade(aSessionMade) {}
    ~TestAdapter() override { m_journal.Add("adapter:deleted"); }
    bool CreateRTPSession() override { return m_bSessionMade; }
    void Bind(VDChannelBase* aChannel, int aChannelId) override
    {
        m_journal.Add("adapter:bound " + std::to_string(aChannelId));
        m_pChannel = aChannel;
    }
    int InputRtpData(const uint8_t*, int aLength, uint32_t aSsrc) override
    {
        m_journal.Add("input " + std::to_string(aLength) + " " + std::to_string(aSsrc));
        return 0;
    }
    // Reads the channel that Bind stored, so it relies on Bind having been called first.
    void CloseSession() override
    {
        // The worker must be gone before the session it may still use.
        m_journal.Add(std::string("adapter:closed, task ") + (m_pChannel->GetThreadTask() ? "left" : "gone"));
    }

private:
    ZrTestJournal& m_journal;
    bool m_bSessionMade;
    VDChannelBase* m_pChannel = nullptr;
};

// Implements the channel's callbacks as journal entries, or as plain zeros where no test looks at
// them. DoThreadTask just counts its rounds, and CanWaitForEvents uses that count to decide when
// the worker may sleep.
class TestChannel : public VDChannelBase
{
public:
    TestChannel(ZrTestJournal& aJournal, bool aKeepsFirstSsrc, bool aSessionMade = true)
        : m_journal(aJournal), m_bKeepsFirst(aKeepsFirstSsrc), m_bSessionMade(aSessionMade)
    {}
    // The worker calls this class's virtual methods and counts in its members, so it has to end
    // here, before the base destructor runs and these overrides no longer exist.
    ~TestChannel() override { StopTask(); }

    int OnRtpFrameReceived(const uint8_t*, int) override { return 0; }
    int OnReportBlockReceived(uint32_t, double) override { return 0; }
    int OnAppValueReceived(uint32_t) override { return 0; }
    void OnActiveStateChannged(int aActive) override { m_journal.Add("active " + std::to_string(aActive)); }
    void OnSrcChanged(uint32_t aNewSsrc) override
    {
        // Written before the base call, while GetSsrc still gives the old source; that is where
        // the "from" number comes from.
        m_journal.Add("changed " + std::to_string(aNewSsrc) + " from " + std::to_string(GetSsrc()));
        VDChannelBase::OnSrcChanged(aNewSsrc);
    }
    void OnTaskThreadExceptProc() override { m_journal.Add("exception"); }
    // Atomic because the worker adds to the counter while the test thread polls it through Rounds.
    void DoThreadTask() override { __atomic_add_fetch(&m_nRounds, 1, __ATOMIC_SEQ_CST); }
    // Busy for a set number of rounds, then idle until an event comes.
    bool CanWaitForEvents() override { return Rounds() >= m_nBusyRounds; }
    bool KeepsFirstSsrc() override { return m_bKeepsFirst; }

    int Rounds() const { return __atomic_load_n(&m_nRounds, __ATOMIC_SEQ_CST); }
    // A plain int that the worker reads, so set it before Start. With 5, CanWaitForEvents is false
    // for counts 0 to 4 and true from 5 on; with 0 the worker may wait at once.
    int m_nBusyRounds = 0;

protected:
    // The channel takes over the new adapter: no test deletes it, yet "adapter:deleted" appears in
    // the journal once the channel is gone.
    VDRtpAdapter* NewRtpAdapter() override { return new TestAdapter(m_journal, m_bSessionMade); }

private:
    ZrTestJournal& m_journal;
    bool m_bKeepsFirst;
    bool m_bSessionMade;
    int m_nRounds = 0;
};

// A minimal RTP header followed by zeros. The source goes into bytes 8 to 11 with the high byte
// first, so 0x00C0FFEE becomes 00 C0 FF EE. The length must be at least 12, or the writes below
// leave the vector.
std::vector<uint8_t> PacketWithSsrc(uint32_t aSsrc, size_t aLength = 20)
{
    std::vector<uint8_t> packet(aLength, 0);
    // RTP version 2 sits in the top two bits; no padding, extension or contributing sources.
    packet[0] = 0x80;
    packet[8] = static_cast<uint8_t>(aSsrc >> 24);
    packet[9] = static_cast<uint8_t>(aSsrc >> 16);
    packet[10] = static_cast<uint8_t>(aSsrc >> 8);
    packet[11] = static_cast<uint8_t>(aSsrc);
    return packet;
}

// Holds the worker inside an event until opened, so that later posts pile up behind it.
class Gate
{
public:
    // Has no time limit, so the tests open the gate before they stop the task or wait for its
    // exit.
    void Wait() { m_event.Wait(INFINITE); }
    void Open() { m_event.Signal(); }
    // Becomes true once a thread is blocked on the event, which tells a test that the worker has
    // taken the gate event out of the queue and is held inside it.
    bool HasWaiter() { return KwPlatformWaiterCount(m_event.GetHandle()) == 1; }

private:
    ZrThreadEvent m_event{1, 0, nullptr};
};

} // namespace

TEST(VDChannelBaseTest, SetStateActsOnlyOnAChangeOfTheFlag)
{
    ZrTestJournal journal;
    ZrTestLogCapture log;
    TestChannel channel(journal, false);
    ASSERT_TRUE(channel.Init(4));
    // The calls that repeat the current state, the second and the fourth, still return 1; they
    // leave a warning in the log and no "active" entry in the journal.
    for (int state : {1, 1, 0, 0, 1})
        EXPECT_EQ(channel.SetState(state), 1);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"adapter:bound 4", "active 1", "active 0", "active 1"}));
    EXPECT_EQ(channel.IsActive(), 1);
    // The expected text has to match the logged line letter for letter.
    EXPECT_EQ(log.Count("Warning: VideoChannel(4), SetState: set state not sucsessfully, bIsActive:1, m_bIsAcitve:1"),
              1u);
    EXPECT_EQ(log.Count("Warning: VideoChannel(4), SetState: set state not sucsessfully, bIsActive:0, m_bIsAcitve:0"),
              1u);
    EXPECT_EQ(log.Count("Info: VideoChannel(4), SetState: set state :1"), 2u);
}

TEST(VDChannelBaseTest, PlayChannelsFollowANewSsrcAndCaptureChannelsKeepTheFirst)
{
    const uint32_t a = 0x80000001u; // the high bit: read as big-endian, not as a sign
    const uint32_t b = 0x00C0FFEEu;
    struct Case
    {
        bool keepsFirst;
        std::vector<std::string> expected;
    };
    const std::string as = std::to_string(a), bs = std::to_string(b);
    // In both cases the adapter gets four packets. A play channel reports the change before it
    // passes on the first packet of b, whereas a capture channel never reports one and hands every
    // packet over under a.
    const Case cases[] = {
        {false,
         {"adapter:bound 5", "input 20 " + as, "input 20 " + as, "changed " + bs + " from " + as, "input 20 " + bs,
          "input 20 " + bs}},
        {true, {"adapter:bound 5", "input 20 " + as, "input 20 " + as, "input 20 " + as, "input 20 " + as}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepsFirst ? "capture" : "play");
        ZrTestJournal journal;
        ZrTestLogCapture log;
        TestChannel channel(journal, c.keepsFirst);
        ASSERT_TRUE(channel.Init(5));
        EXPECT_FALSE(channel.HasSsrc());
        // Too short to hold the word at byte 8: refused before it can set the source.
        EXPECT_EQ(channel.ReceiveRtpOrRtcpPacket(PacketWithSsrc(a, 12).data(), 11), -1);
        // A null packet gives the same -1 as a short one, even with a length that would be enough.
        EXPECT_EQ(channel.ReceiveRtpOrRtcpPacket(nullptr, 20), -1);
        EXPECT_FALSE(channel.HasSsrc());
        // The vector made for each call lives until the end of the full expression, so the pointer
        // stays valid during the call.
        for (uint32_t ssrc : {a, a, b, b})
            EXPECT_EQ(channel.ReceiveRtpOrRtcpPacket(PacketWithSsrc(ssrc).data(), 20), 0);
        EXPECT_EQ(journal.Entries(), c.expected);
        EXPECT_EQ(channel.GetSsrc(), c.keepsFirst ? a : b);
        // This line prints the source as a signed number, hence the cast: 0x80000001 appears as
        // -2147483647. It is logged for the first source alone, so one line is expected although b
        // follows.
        EXPECT_EQ(log.Count("ReceiveRtpOrRtcpPacket(): new ssrc: " + std::to_string(static_cast<int>(a)) + " attached"),
                  1u);
        EXPECT_EQ(log.Count("Warning: VideoChannel(5), OnSrcChanged: ssrc changed, current:" + bs),
                  c.keepsFirst ? 0u : 1u);
    }
}

TEST(VDChannelBaseTest, InitFailsAndLetsTheAdapterGoWhenItsSessionCannotBeMade)
{
    ZrTestJournal journal;
    {
        TestChannel channel(journal, false, false);
        EXPECT_FALSE(channel.Init(6));
        // After the failure neither getter hands out an object, so a caller that ignores the
        // result of Init meets null pointers.
        EXPECT_EQ(channel.GetRtpAdapter(), nullptr);
        EXPECT_EQ(channel.GetThreadTask(), nullptr);
    }
    // With no "bound" and no "closed" entry, the list also proves that the adapter was dropped
    // before Bind and without CloseSession.
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"adapter:deleted"}));
}

TEST(VDChannelBaseTest, DeletionEndsTheWorkerBeforeItClosesTheSession)
{
    ZrTestJournal journal;
    ZrTestLogCapture log;
    {
        TestChannel channel(journal, false);
        ASSERT_TRUE(channel.Init(7));
        ASSERT_TRUE(channel.GetThreadTask()->Start(1));
        // Posted right before the scope ends. The channel's destruction must still run it, which
        // the "run:work" entry below shows.
        EXPECT_EQ(channel.GetThreadTask()->PostEvent(new TestEvent(journal, "work")), 0);
    }
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"adapter:bound 7", "run:work", "release:work",
                                                           "adapter:closed, task gone", "adapter:deleted"}));
    int stopped = FindLine(log, "Info: VDThreadTask::Stop: VideoChannel(7) success");
    int stopLine = FindLine(log, "VDChannelBase::~VDChannelBase: Stop task thread, channel id:(7)");
    int closeLine = FindLine(log, "VDChannelBase::~VDChannelBase: delete rtp session channel id:(7)");
    int deleted = FindLine(log, "DELETE VideoChannel(7) success");
    // FindLine gives -1 for a missing line, and -1 would pass as the smaller side of the first
    // comparison. Once this index is known to be real, each later EXPECT_LT also proves that its
    // right-hand line exists.
    EXPECT_GE(stopped, 0);
    EXPECT_LT(stopped, stopLine);
    EXPECT_LT(stopLine, closeLine);
    EXPECT_LT(closeLine, deleted);
    EXPECT_EQ(log.Count("VDThreadTask(7)::Run: run thread exit"), 1u);
}

// Gives each test a channel that is initialised as number 8 while its task is not yet started, so
// that the test picks the argument of Start itself.
class VDThreadTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running with a null m_task.
        ASSERT_TRUE(m_channel.Init(8));
        m_task = m_channel.GetThreadTask();
    }
    // Declared before the channel and so destroyed after it, because the adapter still writes
    // entries while the channel is being torn down.
    ZrTestJournal m_journal;
    TestChannel m_channel{m_journal, false};
    // Borrowed from the channel, which owns the task; do not delete it.
    VDThreadTask* m_task = nullptr;
};

TEST_F(VDThreadTaskTest, EventsFromSeveralThreadsRunOnceEachInTheirPostingOrder)
{
    ASSERT_TRUE(m_task->Start(0));
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, std::to_string(t) + "." + std::to_string(i))), 0);
        });
    // The posters must be finished before Stop, since a post after it is refused and the events
    // would no longer add up to 1000.
    for (std::thread& poster : posters)
        poster.join();
    // Stop lets the queue run empty before it returns, so the journal can be read as complete from
    // here on.
    EXPECT_TRUE(m_task->Stop());

    // The next number expected from each thread. Threads may interleave freely, but the events of
    // one thread have to come out as 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    size_t runs = 0;
    std::string last;
    std::vector<std::string> entries = m_journal.Entries();
    ASSERT_EQ(entries.front(), "adapter:bound 8");
    for (const std::string& entry : std::vector<std::string>(entries.begin() + 1, entries.end())) {
        if (entry.rfind("run:", 0) == 0) {
            // In "run:2.17" the thread number starts at index 4 and the dot is at 5, which gives
            // thread 2 and event 17.
            size_t dot = entry.find('.');
            int t = std::stoi(entry.substr(4, dot - 4));
            EXPECT_EQ(std::stoi(entry.substr(dot + 1)), next[t]++) << entry;
            last = entry.substr(4);
            ++runs;
        } else {
            EXPECT_EQ(entry, "release:" + last) << "each event is disposed of right after it ran";
        }
    }
    EXPECT_EQ(runs, static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(m_task->GetPendingCount(), 0u);
}

TEST_F(VDThreadTaskTest, PostingAfterStopIsRefusedAndTheEventDisposedOf)
{
    ZrTestLogCapture log;
    ASSERT_TRUE(m_task->Start(0));
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "before")), 0);
    EXPECT_TRUE(m_task->Stop());
    EXPECT_FALSE(m_task->IsRunning());
    // Ownership passes to the task even when the post fails, so the test must not delete the
    // event; "release:late" appears without a "run:late".
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "late")), E_FAIL);
    EXPECT_EQ(m_task->PostEvent(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"adapter:bound 8", "run:before", "release:before", "release:late"}));
    // One line for two failed posts: the null event is turned away without this message.
    EXPECT_EQ(log.Count("Info: VDThreadTask(8)::PostEvent: error, m_bIsRunning:0"), 1u);
    // A second stop finds no thread.
    EXPECT_TRUE(m_task->Stop());
    EXPECT_EQ(log.Count("Warning: VDThreadTask::Stop: VideoChannel(8) thread is not active"), 1u);
}

TEST_F(VDThreadTaskTest, PastTheLimitTheOldestPendingEventIsDroppedUnrun)
{
    Gate gate;
    ASSERT_TRUE(m_task->Start(0));
    m_task->SetEventLimit(2);
    // The event's work refers to the local gate, so the task has to be stopped before the gate
    // goes out of scope.
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "gate", [&] { gate.Wait(); })), 0);
    // Needed before the next posts: until the worker has picked up the gate event, that event
    // would itself be pending and could be the oldest one to drop.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return gate.HasWaiter(); }, kPatienceMs, "worker held"));
    for (const char* name : {"e1", "e2", "e3", "e4", "e5"})
        EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, name)), 0);
    // Five posts against a limit of 2 leave three pending: e1 and e2 are dropped, while e3, e4 and
    // e5 stay. The running gate event is not counted.
    EXPECT_EQ(m_task->GetPendingCount(), 3u);
    gate.Open();
    EXPECT_TRUE(m_task->Stop());
    // The releases of e1 and e2 come before "release:gate", so they were dropped while the worker
    // was still held, at posting time.
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"adapter:bound 8", "run:gate", "release:e1", "release:e2", "release:gate",
                                        "run:e3", "release:e3", "run:e4", "release:e4", "run:e5", "release:e5"}));
}

TEST_F(VDThreadTaskTest, TheChannelsWorkRunsOnlyWhileTheTaskIsEnabled)
{
    // Each pass uses its own journal and channel; the fixture's channel stays unstarted.
    for (int enable : {0, 1}) {
        SCOPED_TRACE(enable);
        ZrTestJournal journal;
        TestChannel channel(journal, true);
        // Set before Start, as the worker reads it without a lock.
        channel.m_nBusyRounds = enable ? 5 : 0;
        ASSERT_TRUE(channel.Init(1));
        ASSERT_TRUE(channel.GetThreadTask()->Start(enable));
        if (enable)
            ASSERT_TRUE(KwPlatformPumpUntil([&] { return channel.Rounds() == 5; }, kPatienceMs, "five rounds"));
        // An event wakes the idle worker for one more round.
        EXPECT_EQ(channel.GetThreadTask()->PostEvent(new TestEvent(journal, "wake")), 0);
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return journal.Count("release:wake") == 1; }, kPatienceMs, "wake"));
        // Stop comes before the count is read, so the worker can no longer add a round. Enabled,
        // that makes 5 busy rounds plus 1 for the event, 6 in total; disabled, it stays at 0.
        EXPECT_TRUE(channel.GetThreadTask()->Stop());
        EXPECT_EQ(channel.Rounds(), enable ? 6 : 0);
    }
}

TEST_F(VDThreadTaskTest, AnExceptionEndsTheWorkerAndDisposesOfWhatWaited)
{
    Gate gate;
    ASSERT_TRUE(m_task->Start(0));
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "gate", [&] { gate.Wait(); })), 0);
    // Holding the worker gets both following events into the queue before the exception. Otherwise
    // the worker might end first, and the post of "behind" would return E_FAIL instead of 0.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return gate.HasWaiter(); }, kPatienceMs, "worker held"));
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "throws", [] { throw std::runtime_error("decoder"); })), 0);
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "behind")), 0);
    gate.Open();
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_journal.Count("exception") == 1; }, kPatienceMs, "exception"));
    // The "exception" entry is written by the worker itself, so the thread may still be on its way
    // out; this waits for its real end before the late post.
    EXPECT_EQ(m_task->WaitForExit(kPatienceMs), 1);
    EXPECT_EQ(m_task->PostEvent(new TestEvent(m_journal, "late")), E_FAIL);
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"adapter:bound 8", "run:gate", "release:gate", "run:throws", "release:throws",
                                        "release:behind", "exception", "release:late"}));
}
