/*
 * Checks the order, ownership and shutdown of the event queue through a journal in which test
 * events note their run and their release. To make the order certain, many tests first hold the
 * worker at a gate, queue more events behind it, and then signal. The results show who owns an
 * event after a refusal: bad arguments and lack of memory leave it with the caller, while a queue
 * that has stopped releases it unrun. The fixture starts a fresh queue for a test and opens the
 * gate before it stops the queue, or the worker could not end.
 */
#include "ZrThreadWithEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "ZrMempoolForTesting.h"
#include "ZrResults.h"
#include "ZrTestJournal.h"
#include "ZrTestLogCapture.h"

namespace {

// Lives on the heap and deletes itself in Release, so whoever holds it last must call Release
// once. The journal is held by reference and has to outlive the event. Execute gives the result of
// m_work, or 0 when there is none.
class ZrTestEvent : public IZrEvent
{
public:
    ZrTestEvent(ZrTestJournal& aJournal, std::string aName, std::function<HRESULT()> aWork = nullptr)
        : m_journal(aJournal), m_name(std::move(aName)), m_work(std::move(aWork))
    {}
    HRESULT Execute() override
    {
        m_journal.Add("run:" + m_name);
        return m_work ? m_work() : 0;
    }
    void Release() override
    {
        // The entry must be written before the delete, which destroys m_name.
        m_journal.Add("release:" + m_name);
        delete this;
    }

private:
    ZrTestJournal& m_journal;
    std::string m_name;
    std::function<HRESULT()> m_work;
};

// Builds the journal of events that are each released before the next one runs: A and B give
// run:A, release:A, run:B, release:B.
std::vector<std::string> RanAndReleased(std::initializer_list<const char*> aNames)
{
    std::vector<std::string> entries;
    for (const char* name : aNames) {
        entries.push_back(std::string("run:") + name);
        entries.push_back(std::string("release:") + name);
    }
    return entries;
}

bool Eventually(std::function<bool()> aDone, const char* aWhat)
{
    return KwPlatformPumpUntil(std::move(aDone), 10000, aWhat);
}

class ZrThreadWithEventQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_queue = ZrThreadWithEventQueue::Start();
        ASSERT_NE(m_queue, nullptr);
    }
    void TearDown() override
    {
        // A worker still held by a Blocker would keep Stop waiting, so the gate opens first. This
        // also covers tests that ended early on a failed ASSERT.
        m_gate.Signal();
        ZrThreadWithEventQueue::Stop(m_queue, 5000);
        EXPECT_EQ(m_queue, nullptr);
    }
    // An event that waits for the gate before it ends.
    ZrTestEvent* Blocker(const std::string& aName)
    {
        return new ZrTestEvent(m_journal, aName, [this] { return m_gate.Wait(INFINITE); });
    }
    bool WorkerBlocked()
    {
        // A waiter on the gate means that the worker has already taken the blocking event off the
        // queue, so it no longer counts as pending and later posts fall behind it.
        return Eventually([this] { return KwPlatformWaiterCount(m_gate.GetHandle()) == 1; }, "blocked");
    }

    ZrThreadWithEventQueue* m_queue = nullptr;
    ZrTestJournal m_journal;
    ZrThreadEvent m_gate{1, 0, nullptr};
};

TEST_F(ZrThreadWithEventQueueTest, EventsRunInTheOrderTheyWereQueued)
{
    EXPECT_EQ(0, m_queue->PostEvent(Blocker("gate")));
    ASSERT_TRUE(WorkerBlocked());
    EXPECT_EQ(m_queue->PostEvent(new ZrTestEvent(m_journal, "A")), 0);
    EXPECT_EQ(m_queue->PostEvent(new ZrTestEvent(m_journal, "B")), 0);
    IZrEvent* array[] = {new ZrTestEvent(m_journal, "C"), new ZrTestEvent(m_journal, "D")};
    EXPECT_EQ(m_queue->PostEventArray(array, 2), 0);
    EXPECT_EQ(m_queue->PostEvent(new ZrTestEvent(m_journal, "E")), 0);
    // A, B, C, D and E; the gate event is running and is not counted.
    EXPECT_EQ(m_queue->GetPendingCount(), 5);
    m_gate.Signal();
    // The gate has to be open by now, as this call waits without limit. F is queued last, so its
    // result of 42 also tells that the events before it have run.
    EXPECT_EQ(m_queue->SendEvent(new ZrTestEvent(m_journal, "F", [] { return 42; }), INFINITE), 42);
    // The sender wakes when F has run; its release follows on the worker.
    ASSERT_TRUE(Eventually([this] { return m_journal.Count("release:F") == 1; }, "F released"));
    EXPECT_EQ(m_journal.Entries(), RanAndReleased({"gate", "A", "B", "C", "D", "E", "F"}));
}

TEST_F(ZrThreadWithEventQueueTest, ArgumentsAreCheckedBeforeAnythingIsReleased)
{
    EXPECT_EQ(m_queue->PostEvent(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_queue->SendEvent(nullptr, 0), E_INVALIDARG);
    IZrEvent* array[] = {new ZrTestEvent(m_journal, "kept")};
    EXPECT_EQ(m_queue->PostEventArray(array, 0), E_INVALIDARG);
    EXPECT_EQ(m_queue->PostEventArray(nullptr, 1), E_INVALIDARG);
    EXPECT_TRUE(m_journal.Entries().empty());
    // Deleted directly and not through Release, because the refused calls left the event with the
    // caller and the journal was to stay empty.
    delete array[0];
}

TEST_F(ZrThreadWithEventQueueTest, StopFlagEndsTheQueueAfterItsBatchAndRefusesLaterEvents)
{
    // Starts at 1, which is neither success nor E_FAIL, so a lambda that never ran would be
    // noticed.
    std::atomic<HRESULT> selfPost{1};
    ZrThreadWithEventQueue* queue = m_queue;
    // Posted as one array so that the worker takes both together: the flag set by the first does
    // not keep the second from running. SetStopFlag gives 1 here because it is called on the
    // worker itself.
    IZrEvent* batch[] = {
        new ZrTestEvent(m_journal, "stopper", [queue] { return queue->SetStopFlag() == 1 ? 0 : E_FAIL; }),
        new ZrTestEvent(m_journal, "sameBatch",
                        [&, queue] {
                            // Refused, since the flag is set. The queue releases the event inside
                            // this call, which is why release:postedAfter stands between the run
                            // and the release of sameBatch.
                            selfPost = queue->PostEvent(new ZrTestEvent(m_journal, "postedAfter"));
                            return 0;
                        }),
    };
    ZrTestLogCapture log;
    EXPECT_EQ(0, m_queue->PostEvent(Blocker("gate")));
    ASSERT_TRUE(WorkerBlocked());
    ASSERT_EQ(m_queue->PostEventArray(batch, 2), 0);
    EXPECT_EQ(m_queue->SetStopFlag(), 0) << "another thread must not clear the flag";
    m_gate.Signal();
    EXPECT_EQ(m_queue->WaitForExit(10000), 1);
    EXPECT_EQ(selfPost.load(), E_FAIL);
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"run:gate", "release:gate", "run:stopper", "release:stopper", "run:sameBatch",
                                        "release:postedAfter", "release:sameBatch"}));

    EXPECT_EQ(m_queue->PostEvent(new ZrTestEvent(m_journal, "late")), E_FAIL);
    // The refusal comes before any waiting, so INFINITE does not hang on a queue whose thread has
    // ended.
    EXPECT_EQ(m_queue->SendEvent(new ZrTestEvent(m_journal, "lateSend"), INFINITE), E_FAIL);
    IZrEvent* late[] = {new ZrTestEvent(m_journal, "late1"), new ZrTestEvent(m_journal, "late2")};
    EXPECT_EQ(m_queue->PostEventArray(late, 2), E_FAIL);
    // Count has to match whole entries: as a search for parts, release:late would also find
    // lateSend, late1 and late2, and the sum would be 7.
    EXPECT_EQ(m_journal.Count("release:late") + m_journal.Count("release:lateSend") + m_journal.Count("release:late1") +
                  m_journal.Count("release:late2"),
              4u);
    EXPECT_EQ(m_journal.Count("run:late1") + m_journal.Count("run:late"), 0u);
    // One line is from the post that sameBatch made on the worker, the other from the event named
    // late.
    EXPECT_EQ(log.Count("Error: ZrThreadWithEventQueue::PostEvent, Thread is not actived."), 2u);
    EXPECT_EQ(log.Count("Error: ZrThreadWithEventQueue::SendEvent, Thread is not actived."), 1u);
    EXPECT_EQ(log.Count("Error: ZrThreadWithEventQueue::PostEventArray, Thread is not actived."), 1u);
}

TEST_F(ZrThreadWithEventQueueTest, SendEventOnTheQueuesOwnThreadRunsAtOnce)
{
    ZrThreadWithEventQueue* queue = m_queue;
    std::atomic<int> pendingDuringInner{-1};
    HRESULT outer =
        m_queue->SendEvent(new ZrTestEvent(m_journal, "outer",
                                           [&, queue] {
                                               // On the worker a send cannot wait for the worker,
                                               // so the inner event runs nested in the outer one. A
                                               // time-out of 0 does no harm, and 17 passes through
                                               // both calls.
                                               return queue->SendEvent(new ZrTestEvent(m_journal, "inner",
                                                                                       [&, queue] {
                                                                                           pendingDuringInner =
                                                                                               queue->GetPendingCount();
                                                                                           return 17;
                                                                                       }),
                                                                       0);
                                           }),
                           INFINITE);
    EXPECT_EQ(outer, 17);
    // The inner event never entered the queue, and the outer one had already left it.
    EXPECT_EQ(pendingDuringInner.load(), 0);
    ASSERT_TRUE(Eventually([this] { return m_journal.Count("release:outer") == 1; }, "outer released"));
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"run:outer", "run:inner", "release:inner", "release:outer"}));
}

TEST_F(ZrThreadWithEventQueueTest, ASendThatTimesOutStillRunsItsEventOnce)
{
    ZrTestLogCapture log;
    EXPECT_EQ(0, m_queue->PostEvent(Blocker("gate")));
    ASSERT_TRUE(WorkerBlocked());
    // The time-out ends only the wait. The event stays queued and belongs to the queue, so the
    // caller must not touch it again.
    EXPECT_EQ(m_queue->SendEvent(new ZrTestEvent(m_journal, "slow", [] { return 5; }), 10), ZR_E_TIMEOUT);
    EXPECT_EQ(log.Count("Error: ZrEventSync::WaitResultAndDeleteThis, WaitForSync failed!"), 1u);
    EXPECT_EQ(m_journal.Count("run:slow"), 0u);
    m_gate.Signal();
    // Queued behind slow, so when this send returns, slow has been run and released and both
    // counts can be read without another wait.
    EXPECT_EQ(m_queue->SendEvent(new ZrTestEvent(m_journal, "after"), INFINITE), 0);
    EXPECT_EQ(m_journal.Count("run:slow"), 1u);
    EXPECT_EQ(m_journal.Count("release:slow"), 1u);
}

TEST_F(ZrThreadWithEventQueueTest, ASenderWhoseEventIsDrainedUnrunWakesWithAFailure)
{
    ZrThreadWithEventQueue* queue = m_queue;
    EXPECT_EQ(0, m_queue->PostEvent(new ZrTestEvent(m_journal, "stopAfterGate", [this, queue] {
        m_gate.Wait(INFINITE);
        queue->SetStopFlag();
        return 0;
    })));
    ASSERT_TRUE(WorkerBlocked());
    std::atomic<HRESULT> sent{1};
    // Sent from a second thread, because the wait is unlimited and this thread still has to open
    // the gate.
    std::thread sender([&] { sent = queue->SendEvent(new ZrTestEvent(m_journal, "drained"), INFINITE); });
    // The worker already holds its batch, so the event waits outside it. Opening the gate sooner
    // could let the send meet a stopped queue and be refused, which is another path.
    ASSERT_TRUE(Eventually([&] { return queue->GetPendingCount() == 1; }, "the send queued"));
    m_gate.Signal();
    sender.join();
    EXPECT_EQ(sent.load(), E_FAIL);
    EXPECT_EQ(m_journal.Count("run:drained"), 0u);
    // Read straight after the join, so the drain has to release the event before it wakes the
    // sender.
    EXPECT_EQ(m_journal.Count("release:drained"), 1u);
}

TEST_F(ZrThreadWithEventQueueTest, AnEventRefusedForLackOfMemoryStaysWithTheCaller)
{
    ZrTestEvent* event = new ZrTestEvent(m_journal, "kept");
    // The argument is the number of pool allocations that still succeed before one fails; -1 ends
    // the failures.
    Zr_MempoolFailForTesting(0);
    EXPECT_EQ(m_queue->PostEvent(event), E_OUTOFMEMORY);
    Zr_MempoolFailForTesting(-1);
    EXPECT_TRUE(m_journal.Entries().empty());
    Zr_MempoolFailForTesting(0);
    EXPECT_EQ(m_queue->SendEvent(event, INFINITE), E_OUTOFMEMORY) << "no wrapper";
    // The first allocation, the wrapper, succeeds and the second, its queue node, fails. The
    // wrapper must then go without releasing the caller's event, which is sent once more below.
    Zr_MempoolFailForTesting(1);
    EXPECT_EQ(m_queue->SendEvent(event, INFINITE), E_OUTOFMEMORY) << "no node for the wrapper";
    Zr_MempoolFailForTesting(-1);
    EXPECT_TRUE(m_journal.Entries().empty());
    EXPECT_EQ(m_queue->SendEvent(event, INFINITE), 0);
    ASSERT_TRUE(Eventually([this] { return m_journal.Count("release:kept") == 1; }, "released"));
    EXPECT_EQ(m_journal.Entries(), RanAndReleased({"kept"}));
}

TEST(ZrThreadWithEventQueueStopTest, StopOfAnIdleQueueEndsItAndClearsThePointer)
{
    ZrThreadWithEventQueue* queue = ZrThreadWithEventQueue::Start();
    ASSERT_NE(queue, nullptr);
    ZrTestLogCapture log;
    ZrThreadWithEventQueue::Stop(queue, 10000);
    EXPECT_EQ(queue, nullptr);
    EXPECT_EQ(log.Count("did not stop"), 0u);
    ZrThreadWithEventQueue::Stop(queue, 0); // a null pointer is nothing to stop
}

TEST(ZrThreadWithEventQueueStopTest, StopOfABlockedQueueGivesUpInTimeAndNeverKills)
{
    ZrTestJournal journal;
    ZrThreadEvent gate{1, 0, nullptr};
    ZrThreadWithEventQueue* queue = ZrThreadWithEventQueue::Start();
    ASSERT_NE(queue, nullptr);
    // Stop sets its argument to null, so this copy is needed to look at the worker that it gave up
    // on.
    ZrThreadWithEventQueue* worker = queue;
    EXPECT_EQ(0, queue->PostEvent(new ZrTestEvent(journal, "blocked", [&] { return gate.Wait(INFINITE); })));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return KwPlatformWaiterCount(gate.GetHandle()) == 1; }, 10000));
    EXPECT_EQ(0, queue->PostEvent(new ZrTestEvent(journal, "pending")));

    // Virtual time runs 20 times faster here, so the waits of twice the time-out plus 800 ms take little real time.
    constexpr DWORD kTimeout = 1000;
    KwPlatformClockSetSpeed(20);
    ZrTestLogCapture log;
    ULONGLONG before = GetTickCount64();
    ZrThreadWithEventQueue::Stop(queue, kTimeout);
    ULONGLONG spent = GetTickCount64() - before;
    KwPlatformClockSetSpeed(1);
    EXPECT_EQ(queue, nullptr);
    // Twice 1000 plus 800 is 2800 ms of virtual time, about 140 ms of real time at speed 20. The
    // 20 ms taken off allow for one real millisecond of rounding.
    EXPECT_GE(spent, 2 * kTimeout + 800 - 20);
    EXPECT_LT(spent, 2 * kTimeout + 800 + 20000) << "Stop did not give up";
    EXPECT_EQ(log.Count("did not stop within 2800 ms; it is left to end on its own"), 1u);
    EXPECT_EQ(log.Count("killed"), 0u);
    EXPECT_EQ(worker->IsThreadActive(), 1) << "the worker was killed";

    gate.Signal();
    // The journal and the gate are locals that the worker uses, so it must have ended before this
    // test returns.
    EXPECT_EQ(worker->WaitForExit(10000), 1);
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"run:blocked", "release:blocked", "release:pending"}))
        << "the worker ends on its own and drains what was left";
}

} // namespace
