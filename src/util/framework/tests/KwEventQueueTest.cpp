// Event queues: the FIFO base, the lock of the queue posted to from any thread, posting and sending across the
// main, network and task threads, stopped queues and senders whose event is thrown away unrun.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwError.h"
#include "KwEventQueueBase.h"
#include "KwLightMutex.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwReactorInterface.h"
#include "KwTestPump.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwThreadTask.h"
#include "KwTimeValue.h"

namespace {

// A few microseconds of work that keeps the processor: threads drift apart without a trip through the scheduler,
// which on a loaded machine can cost a whole time slice per yield.
void Spin(int aRounds)
{
    std::atomic<int> sink{0};
    for (int i = 0; i < aRounds; ++i)
        sink.fetch_add(1, std::memory_order_relaxed);
}

// Shared record of what ran where; the events live on the heap and count their disposal.
struct CEventLog
{
    std::mutex m_Mutex;
    std::vector<int> m_Fired;
    std::vector<DWORD> m_FireThreads;
    std::vector<DWORD> m_DisposeThreads;
    std::atomic<int> m_nDisposed{0};

    size_t FiredCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Fired.size();
    }
};

class CTestEvent : public IKwEvent
{
public:
    CTestEvent(CEventLog* aLog, int aId, int aResult = KW_OK) : m_pLog(aLog), m_nId(aId), m_nResult(aResult) {}
    int OnEventFire() override
    {
        std::lock_guard<std::mutex> lock(m_pLog->m_Mutex);
        m_pLog->m_Fired.push_back(m_nId);
        m_pLog->m_FireThreads.push_back(GetCurrentThreadId());
        return m_nResult;
    }
    void OnDestorySelf() override
    {
        {
            std::lock_guard<std::mutex> lock(m_pLog->m_Mutex);
            m_pLog->m_DisposeThreads.push_back(GetCurrentThreadId());
        }
        m_pLog->m_nDisposed++;
        delete this;
    }

private:
    CEventLog* m_pLog;
    int m_nId;
    int m_nResult;
};

// Exposes the protected pops of the unlocked base.
class CTestQueue : public CKwEventQueueBase
{
public:
    using CKwEventQueueBase::PopOnePendingEvent;
    using CKwEventQueueBase::PopPendingEvents;
};

TEST(CKwEventQueueBaseTest, PopsInBatchesAndReportsTheRest)
{
    CEventLog log;
    CTestQueue queue;
    queue.Reset2CurrentThreadId();
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, i)));
    EXPECT_EQ(7u, queue.GetPendingEventsCount());

    struct Step
    {
        int rv;
        size_t taken;
        DWORD remain;
    };
    const Step steps[] = {{KW_OK, 5, 2}, {KW_OK, 2, 0}, {KW_ERROR_NOT_FOUND, 0, 99}};
    for (const Step& s : steps) {
        CKwEventQueueBase::EventsType events;
        DWORD remain = 99;
        EXPECT_EQ(s.rv, queue.PopPendingEvents(events, 5, &remain));
        EXPECT_EQ(s.taken, events.size());
        EXPECT_EQ(s.remain, remain);
        queue.ProcessEvents(events);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), log.m_Fired);
    EXPECT_EQ(7, log.m_nDisposed.load());

    IKwEvent* pOne = NULL;
    EXPECT_EQ(KW_ERROR_NOT_FOUND, queue.PopOnePendingEvent(pOne, NULL));
    ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, 7)));
    ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, 8)));
    DWORD remain = 0;
    ASSERT_EQ(KW_OK, queue.PopOnePendingEvent(pOne, &remain));
    EXPECT_EQ(1u, remain);
    queue.ProcessOneEvent(pOne);
    EXPECT_EQ(8u, log.m_Fired.size());

    // Thrown away unrun.
    queue.DestoryPendingEvents();
    EXPECT_EQ(0u, queue.GetPendingEventsCount());
    EXPECT_EQ(8u, log.m_Fired.size());
    EXPECT_EQ(9, log.m_nDisposed.load());
    EXPECT_EQ(KW_ERROR_INVALID_ARG, queue.PostEvent(NULL));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, queue.ProcessOneEvent(NULL));
}

// The queue's storage wraps around and grows while wrapped: the order stays first in, first out.
TEST(CKwEventQueueBaseTest, OrderHoldsAcrossWrapAndGrowth)
{
    CEventLog log;
    CTestQueue queue;
    queue.Reset2CurrentThreadId();
    int next = 0;
    const struct
    {
        int posts;
        DWORD pops;
    } rounds[] = {{10, 5}, {9, 12}, {40, 3}, {1, 100}};
    for (const auto& r : rounds) {
        for (int i = 0; i < r.posts; ++i)
            ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, next++)));
        CKwEventQueueBase::EventsType events;
        ASSERT_EQ(KW_OK, queue.PopPendingEvents(events, r.pops, NULL));
        queue.ProcessEvents(events);
    }
    std::vector<int> expected;
    for (int i = 0; i < next; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, log.m_Fired);
    EXPECT_EQ(0u, queue.GetPendingEventsCount());
}

TEST(CKwEventQueueBaseTest, StoppedQueueRefusesAndDisposesAtOnce)
{
    CEventLog log;
    CKwEventQueueUsingMutex queue;
    queue.Reset2CurrentThreadId();
    ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, 1)));
    queue.Stop();
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, queue.PostEvent(new CTestEvent(&log, 2)));
    EXPECT_EQ(1, log.m_nDisposed.load());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, queue.SendEvent(new CTestEvent(&log, 3)));
    EXPECT_EQ(2, log.m_nDisposed.load());
    EXPECT_TRUE(log.m_Fired.empty());
    // What was queued before the stop stays and is still run.
    CKwEventQueueBase::EventsType events;
    EXPECT_EQ(KW_OK, queue.PopPendingEventsWithoutWait(events, 5, NULL));
    queue.ProcessEvents(events);
    EXPECT_EQ((std::vector<int>{1}), log.m_Fired);
}

TEST(CKwEventQueueBaseTest, SendOnTheOwnerThreadRunsAtOnce)
{
    CEventLog log;
    CKwEventQueueUsingMutex queue;
    queue.Reset2CurrentThreadId();
    ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, 1)));
    // Runs before the earlier post and is disposed before the call returns.
    EXPECT_EQ(KW_ERROR_NULL_POINTER, queue.SendEvent(new CTestEvent(&log, 2, KW_ERROR_NULL_POINTER)));
    EXPECT_EQ((std::vector<int>{2}), log.m_Fired);
    EXPECT_EQ(1, log.m_nDisposed.load());
    EXPECT_EQ(1u, queue.GetPendingEventsCount());
}

// The owner's side of a reactor: a post that finds nothing pending notifies, and a batch that leaves events notifies
// again. Each post reports the count before it, each pop what is left, and the order holds, with the default ring and
// with rings so small that most posts go past them into the overflow and come back from it among ring slots.
TEST(CKwEventQueueUsingMutexTest, PostsReportTheCountBeforeThemAndPopsWhatIsLeft)
{
    enum EOp
    {
        kPost, // aCount posts; each reports the pending count before it
        kPop, // one pop of at most aCount
        kPopOne,
        kDrop
    };
    struct Step
    {
        EOp op;
        DWORD count;
        int rv;
        size_t taken;
        DWORD remain;
    };
    // Posts, then pops: batches that leave events, take later posts too, empty the queue exactly, and run while
    // more are posted.
    const Step steps[] = {
        {kPost, 7, KW_OK, 0, 0},  {kPop, 5, KW_OK, 5, 2},         {kPost, 1, KW_OK, 0, 0},
        {kPop, 5, KW_OK, 3, 0}, // two from before, one posted since
        {kPost, 1, KW_OK, 0, 0},  {kPopOne, 1, KW_OK, 1, 0},      {kPop, 5, KW_ERROR_NOT_FOUND, 0, 99},
        {kPost, 10, KW_OK, 0, 0}, {kPop, 5, KW_OK, 5, 5},         {kPop, 5, KW_OK, 5, 0}, // empties the queue exactly
        {kPost, 10, KW_OK, 0, 0}, {kPop, 5, KW_OK, 5, 5},         {kPost, 1, KW_OK, 0, 0},
        {kPop, 1, KW_OK, 1, 5},   {kPop, 5, KW_OK, 5, 0},         {kPost, 2, KW_OK, 0, 0},
        {kPop, 1, KW_OK, 1, 1},   {kPost, 1, KW_OK, 0, 0},        {kDrop, 0, KW_OK, 0, 0},
        {kPost, 6, KW_OK, 0, 0},  {kPop, (DWORD)-1, KW_OK, 6, 0},
    };
    for (DWORD ringSize : {CKwEventQueueUsingMutex::kDefaultRingSize, (DWORD)4, (DWORD)1}) {
        SCOPED_TRACE("ring of " + std::to_string(ringSize));
        CEventLog log;
        CKwEventQueueUsingMutex queue(ringSize);
        queue.Reset2CurrentThreadId();
        int next = 0;
        DWORD pending = 0;
        std::deque<int> queued; // ids in the queue, oldest first
        std::vector<int> expectedFired;
        int dropped = 0;
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.op == kPost) {
                for (DWORD n = 0; n < s.count; ++n) {
                    DWORD old = 99;
                    queued.push_back(next);
                    ASSERT_EQ(KW_OK, queue.PostEventWithOldSize(new CTestEvent(&log, next++),
                                                                IKwEventQueue::EPRIORITY_NORMAL, &old));
                    EXPECT_EQ(pending, old);
                    ++pending;
                }
            } else if (s.op == kDrop) {
                queue.DestoryPendingEventsWithLock();
                dropped += (int)pending;
                pending = 0;
                queued.clear();
            } else {
                CKwEventQueueBase::EventsType events;
                DWORD remain = 99;
                if (s.op == kPop) {
                    EXPECT_EQ(s.rv, queue.PopPendingEventsWithoutWait(events, s.count, &remain));
                } else {
                    IKwEvent* pOne = NULL;
                    EXPECT_EQ(s.rv, queue.PopOnePendingEventWithoutWait(pOne, &remain));
                    if (pOne)
                        events.push_back(pOne);
                }
                EXPECT_EQ(s.taken, events.size());
                EXPECT_EQ(s.remain, remain);
                pending -= (DWORD)events.size();
                for (size_t n = 0; n < events.size() && !queued.empty(); ++n) {
                    expectedFired.push_back(queued.front());
                    queued.pop_front();
                }
                queue.ProcessEvents(events);
            }
            EXPECT_EQ(pending, queue.GetPendingEventsCount());
        }
        EXPECT_EQ(expectedFired, log.m_Fired);
        EXPECT_EQ((int)log.m_Fired.size() + dropped, log.m_nDisposed.load());
    }
}

// A task thread's queue driven by its owner: a wait on an empty queue times out with nothing; a backlog is taken
// in batches of the most asked for, later posts join what the owner already took, and what is left in either
// place is disposed of unrun, oldest first, by the stop (after which posts are refused) or by the destructor.
TEST(CKwEventQueueUsingConditionVariableTest, TakesBacklogsInBatchesAndDisposesWhatIsLeft)
{
    for (bool bStop : {true, false}) {
        SCOPED_TRACE(bStop ? "stopped" : "destroyed");
        CEventLog log;
        {
            CKwEventQueueUsingConditionVariable queue;
            queue.Reset2CurrentThreadId();
            CKwEventQueueBase::EventsType events;
            CKwTimeValue shortWait(0, 1000);
            EXPECT_EQ(KW_ERROR_NOT_FOUND, queue.PopOrWaitPendingEvents(events, &shortWait, 5));
            EXPECT_TRUE(events.empty());
            int next = 0;
            for (; next < 12; ++next)
                ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, next)));
            for (size_t want : {5, 5}) {
                ASSERT_EQ(KW_OK, queue.PopOrWaitPendingEvents(events, NULL, 5));
                EXPECT_EQ(want, events.size());
                queue.ProcessEvents(events);
                ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, next++)));
            }
            EXPECT_EQ(4u, queue.GetPendingEventsCount()); // two taken by the owner, two posted since
            for (size_t want : {3, 1}) {
                ASSERT_EQ(KW_OK, queue.PopOrWaitPendingEvents(events, NULL, (DWORD)want));
                EXPECT_EQ(want, events.size());
                queue.ProcessEvents(events);
                ASSERT_EQ(KW_OK, queue.PostEvent(new CTestEvent(&log, next++)));
            }
            EXPECT_EQ(2u, queue.GetPendingEventsCount()); // one taken by the owner, one posted since
            if (bStop) {
                queue.StopAndDestoryPendingEvents();
                EXPECT_EQ(0u, queue.GetPendingEventsCount());
                EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, queue.PostEvent(new CTestEvent(&log, next++)));
                EXPECT_EQ(next, log.m_nDisposed.load());
            }
        }
        EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), log.m_Fired);
        EXPECT_EQ(bStop ? 17 : 16, log.m_nDisposed.load());
    }
}

// Posters on other threads against an owner that looks at the queue only when notified, as a reactor does: every
// event runs, each poster's in order, and no notification finds the queue empty (a post and the batch that
// emptied the queue before it neither miss each other nor both notify). With a ring of 2 nearly every post races
// others into the overflow, where they may come in out of order, while the owner takes places claimed and not
// written yet.
TEST(CKwEventQueueUsingMutexTest, EveryNotificationFindsEventsAndNoneIsLost)
{
    const int kRounds = 20;
    const int kPosters = 3;
    const int kPerPoster = 2000;
    struct CSeqEvent : public IKwEvent
    {
        std::vector<int>* m_pLast;
        int m_nPoster;
        int m_nSeq;
        int* m_pOutOfOrder;
        int OnEventFire() override
        {
            if ((*m_pLast)[m_nPoster] + 1 != m_nSeq)
                ++*m_pOutOfOrder;
            (*m_pLast)[m_nPoster] = m_nSeq;
            return KW_OK;
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        const DWORD ringSize = round % 2 ? (DWORD)2 : CKwEventQueueUsingMutex::kDefaultRingSize;
        SCOPED_TRACE("round " + std::to_string(round) + ", ring of " + std::to_string(ringSize));
        CKwEventQueueUsingMutex queue(ringSize);
        queue.Reset2CurrentThreadId();
        std::vector<int> last(kPosters, -1);
        int outOfOrder = 0;
        std::mutex notifyMutex;
        std::condition_variable notified;
        int notifications = 0;
        int postersDone = 0;
        auto signal = [&](int& aCounter) {
            std::lock_guard<std::mutex> lock(notifyMutex);
            ++aCounter;
            notified.notify_one();
        };
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&, p] {
                for (int i = 0; i < kPerPoster; ++i) {
                    CSeqEvent* pEvent = new CSeqEvent;
                    pEvent->m_pLast = &last;
                    pEvent->m_nPoster = p;
                    pEvent->m_nSeq = i;
                    pEvent->m_pOutOfOrder = &outOfOrder;
                    DWORD old = 0;
                    if (queue.PostEventWithOldSize(pEvent, IKwEventQueue::EPRIORITY_NORMAL, &old) == KW_OK && old == 0)
                        signal(notifications);
                    // Uneven pace, so the owner now keeps up and empties the queue, now falls behind; a rare yield
                    // lets it run where the posters outnumber the processors.
                    if (i % 7 == p)
                        Spin(200 * (p + 1));
                    if (i % 500 == p)
                        SwitchToThread();
                }
                signal(postersDone);
            });
        }
        int ran = 0;
        int emptyNotifications = 0;
        while (ran < kPosters * kPerPoster) {
            {
                std::unique_lock<std::mutex> lock(notifyMutex);
                // With every poster done and no notification left, the events still queued were never announced.
                notified.wait(lock, [&] { return notifications > 0 || postersDone == kPosters; });
                if (notifications == 0)
                    break;
                --notifications;
            }
            CKwEventQueueBase::EventsType events;
            DWORD remain = 0;
            if (queue.PopPendingEventsWithoutWait(events, 5, &remain) != KW_OK)
                ++emptyNotifications;
            ran += (int)events.size();
            queue.ProcessEvents(events);
            if (remain > 0)
                signal(notifications);
        }
        for (std::thread& t : posters)
            t.join();
        EXPECT_EQ(kPosters * kPerPoster, ran);
        EXPECT_EQ(0, emptyNotifications);
        EXPECT_EQ(0, outOfOrder);
        EXPECT_EQ(0, notifications);
        if (ran != kPosters * kPerPoster)
            break;
    }
}

// The queue's lock: holders exclude each other, also when a holder gives the processor away so the others must
// sleep on the word and be woken by the unlock.
TEST(CKwLightMutexTest, HoldersExcludeEachOtherAndSleepersAreWoken)
{
    const struct
    {
        int threads;
        int rounds;
        int holdSpins; // a long hold forces the others onto the sleeping path
        int yieldEvery; // and now and then the holder gives the processor away (0: never)
    } cases[] = {{2, 20000, 0, 0}, {4, 20000, 0, 0}, {4, 2000, 2000, 16}, {8, 500, 2000, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, hold " + std::to_string(c.holdSpins));
        CKwLightMutex mutex;
        long counter = 0; // plain: only the mutex orders the updates
        int inside = 0;
        int overlaps = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < c.rounds; ++i) {
                    std::lock_guard<CKwLightMutex> guard(mutex);
                    if (++inside != 1)
                        ++overlaps;
                    ++counter;
                    Spin(c.holdSpins);
                    if (c.yieldEvery != 0 && i % c.yieldEvery == 0)
                        SwitchToThread();
                    --inside;
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ((long)c.threads * c.rounds, counter);
        EXPECT_EQ(0, overlaps);
        EXPECT_TRUE(mutex.try_lock());
        EXPECT_FALSE(mutex.try_lock());
        mutex.unlock();
    }
}

// A sender whose event never runs is completed with a failure, whether the queue is closed or destroyed.
TEST(CKwEventQueueBaseTest, SenderOfAnEventThrownAwayUnrunIsReleased)
{
    enum Ending
    {
        kDestroyPending,
        kDestroyQueue
    };
    for (Ending ending : {kDestroyPending, kDestroyQueue}) {
        SCOPED_TRACE(ending);
        CEventLog log;
        CKwEventQueueUsingMutex* pQueue = new CKwEventQueueUsingMutex();
        pQueue->Reset2CurrentThreadId(); // owned by this thread, which never runs it

        std::atomic<int> result{-1};
        std::thread sender([&] { result = pQueue->SendEvent(new CTestEvent(&log, 1)); });
        while (pQueue->GetPendingEventsCount() == 0)
            SwitchToThread();
        if (ending == kDestroyPending) {
            pQueue->DestoryPendingEventsWithLock();
            sender.join();
            delete pQueue;
        } else {
            delete pQueue;
            sender.join();
        }
        EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, result.load());
        EXPECT_TRUE(log.m_Fired.empty());
        EXPECT_EQ(1, log.m_nDisposed.load());
    }
}

// Where a queue lives: the main thread (pumped by the test), the network thread, a task thread.
enum EQueueOwner
{
    kMain,
    kNetwork,
    kTask,
    kTaskNoTimer
};
const char* OwnerName(EQueueOwner aOwner)
{
    switch (aOwner) {
    case kMain:
        return "main";
    case kNetwork:
        return "network";
    case kTask:
        return "task";
    default:
        return "task without timers";
    }
}

class CrossThreadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = CKwThreadManager::Instance();
        ASSERT_NE(nullptr, m_pManager);
        ASSERT_EQ(KW_OK, m_pManager->CreateUserTaskThread(m_pTask, CKwThreadManager::TF_JOINABLE, TRUE));
        ASSERT_EQ(KW_OK, m_pManager->CreateUserTaskThread(m_pTaskNoTimer, CKwThreadManager::TF_JOINABLE, FALSE));
    }
    void TearDown() override
    {
        for (CKwThread* p : {m_pTask, m_pTaskNoTimer}) {
            if (!p)
                continue;
            p->Stop(NULL);
            EXPECT_EQ(KW_OK, p->Join(5000));
            p->Destory(0);
        }
    }
    CKwThread* Thread(EQueueOwner aOwner)
    {
        switch (aOwner) {
        case kMain:
            return m_pManager->GetThread(CKwThreadManager::TT_MAIN);
        case kNetwork:
            return m_pManager->GetThread(CKwThreadManager::TT_NETWORK);
        case kTask:
            return m_pTask;
        default:
            return m_pTaskNoTimer;
        }
    }
    // Runs aWork on aFrom: inline for the main thread, else sent there (and the main thread pumps meanwhile).
    void RunOn(EQueueOwner aFrom, std::function<void()> aWork)
    {
        if (aFrom == kMain) {
            aWork();
            return;
        }
        struct CWork : public IKwEvent
        {
            std::function<void()> m_Work;
            std::atomic<bool>* m_pDone;
            int OnEventFire() override
            {
                m_Work();
                *m_pDone = true;
                return KW_OK;
            }
        };
        std::atomic<bool> done{false};
        CWork* pWork = new CWork;
        pWork->m_Work = std::move(aWork);
        pWork->m_pDone = &done;
        ASSERT_EQ(KW_OK, Thread(aFrom)->GetEventQueue()->PostEvent(pWork));
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return done.load(); }, 10000));
    }

    // Four threads post 2,000 events each to aOwner's queue; every event runs, each poster's in the order posted.
    void PostFromManyThreadsAndCheckAllRan(EQueueOwner aOwner, bool aYieldBetweenPosts)
    {
        const int kPosters = 4;
        const int kEach = 2000;
        CEventLog log;
        IKwEventQueue* pQueue = Thread(aOwner)->GetEventQueue();
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&, p] {
                for (int i = 0; i < kEach; ++i) {
                    EXPECT_EQ(KW_OK, pQueue->PostEvent(new CTestEvent(&log, p * kEach + i)));
                    if (aYieldBetweenPosts && i % 8 == p)
                        std::this_thread::yield();
                }
            });
        }
        for (std::thread& t : posters)
            t.join();
        ASSERT_TRUE(KwTestPumpWhileProgressing([&] { return log.m_nDisposed.load() == kPosters * kEach; },
                                               [&] { return log.m_nDisposed.load(); }, "the posted events"));
        // Each poster's events ran in the order it posted them.
        std::lock_guard<std::mutex> lock(log.m_Mutex);
        std::vector<int> last(kPosters, -1);
        for (int id : log.m_Fired) {
            EXPECT_LT(last[id / kEach], id);
            last[id / kEach] = id;
        }
    }

    CKwThreadManager* m_pManager = NULL;
    CKwThread* m_pTask = NULL;
    CKwThread* m_pTaskNoTimer = NULL;
};

TEST_F(CrossThreadFixture, PostAndSendBetweenEveryPairOfThreads)
{
    const EQueueOwner owners[] = {kMain, kNetwork, kTask, kTaskNoTimer};
    for (EQueueOwner from : owners) {
        for (EQueueOwner to : owners) {
            // The main thread is served by the test's pump, which RunOn keeps running while it waits.
            SCOPED_TRACE(std::string(OwnerName(from)) + " -> " + OwnerName(to));
            CEventLog log;
            IKwEventQueue* pQueue = Thread(to)->GetEventQueue();
            ASSERT_NE(nullptr, pQueue);
            DWORD ownerId = Thread(to)->GetThreadId();

            int sendResult = -1;
            RunOn(from, [&] {
                for (int i = 0; i < 7; ++i)
                    EXPECT_EQ(KW_OK, pQueue->PostEvent(new CTestEvent(&log, i)));
                sendResult = pQueue->SendEvent(new CTestEvent(&log, 100, KW_ERROR_PARTIAL_DATA));
            });
            ASSERT_TRUE(KwPlatformPumpUntil([&] { return log.FiredCount() == 8 && log.m_nDisposed == 8; }, 10000));

            EXPECT_EQ(KW_ERROR_PARTIAL_DATA, sendResult);
            std::lock_guard<std::mutex> lock(log.m_Mutex);
            // Posts run in order; the sent event runs on the owner, at once when sent from the owner itself.
            std::vector<int> posts;
            for (int id : log.m_Fired)
                if (id != 100)
                    posts.push_back(id);
            EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), posts);
            if (from == to) {
                EXPECT_EQ(100, log.m_Fired.front());
            }
            for (DWORD tid : log.m_FireThreads)
                EXPECT_EQ(ownerId, tid);
            for (DWORD tid : log.m_DisposeThreads)
                EXPECT_EQ(ownerId, tid);
        }
    }
}

TEST_F(CrossThreadFixture, PostsFromManyThreadsToTheReactorAllRunWithoutTheTick)
{
    // The clock is held, so the reactor's tick never comes: an event whose post and the draining of the batch
    // before it missed each other would wait for ever.
    KwPlatformClockSetManual(true);
    PostFromManyThreadsAndCheckAllRan(kNetwork, false);
    KwPlatformClockSetManual(false);
}

// Posters that give the processor away every few posts, so the worker often finds its queue empty and goes to
// sleep while they post: a post that missed the worker's going to sleep would leave its event waiting for ever.
TEST_F(CrossThreadFixture, PostsFromManyThreadsToATaskThreadAllRun)
{
    for (EQueueOwner owner : {kTask, kTaskNoTimer}) {
        SCOPED_TRACE(OwnerName(owner));
        PostFromManyThreadsAndCheckAllRan(owner, true);
    }
}

TEST_F(CrossThreadFixture, SentEventIsDisposedBeforeTheSenderGoesOn)
{
    // The sender's stack holds what the event points to: it must be done with it when SendEvent returns.
    for (EQueueOwner to : {kNetwork, kTask}) {
        SCOPED_TRACE(OwnerName(to));
        struct CStackEvent : public IKwEvent
        {
            std::atomic<int>* m_pState;
            int OnEventFire() override
            {
                *m_pState = 1;
                return KW_OK;
            }
            void OnDestorySelf() override
            {
                SwitchToThread(); // widen the window in which a late disposal would be seen
                *m_pState = 2;
            }
        };
        for (int round = 0; round < 50; ++round) {
            std::atomic<int> state{0};
            CStackEvent event;
            event.m_pState = &state;
            ASSERT_EQ(KW_OK, Thread(to)->GetEventQueue()->SendEvent(&event));
            ASSERT_EQ(2, state.load());
        }
    }
}

TEST_F(CrossThreadFixture, TaskThreadStopRunsWhatWasQueuedThenRefuses)
{
    CEventLog log;
    IKwEventQueue* pQueue = m_pTaskNoTimer->GetEventQueue();
    // Hold the worker so that the events and the stop event queue up behind the gate.
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    struct CGateEvent : public IKwEvent
    {
        HANDLE m_Gate;
        int OnEventFire() override
        {
            WaitForSingleObject(m_Gate, INFINITE);
            return KW_OK;
        }
    };
    CGateEvent* pGate = new CGateEvent;
    pGate->m_Gate = gate;
    ASSERT_EQ(KW_OK, pQueue->PostEvent(pGate));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(KW_OK, pQueue->PostEvent(new CTestEvent(&log, i)));

    // A sender blocked on the worker when the stop comes in behind it.
    std::atomic<int> lateSend{-1};
    ASSERT_EQ(KW_OK, m_pTaskNoTimer->Stop(NULL));
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pQueue->PostEvent(new CTestEvent(&log, 9)));
    EXPECT_EQ(1, log.m_nDisposed.load()); // refused and disposed at once
    std::thread sender([&] { lateSend = pQueue->SendEvent(new CTestEvent(&log, 10)); });
    sender.join();
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, lateSend.load());

    SetEvent(gate);
    EXPECT_EQ(KW_OK, m_pTaskNoTimer->Join(5000));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), log.m_Fired);
    EXPECT_EQ(5, log.m_nDisposed.load());
    m_pTaskNoTimer->Destory(0);
    m_pTaskNoTimer = NULL;
    CloseHandle(gate);
}

TEST_F(CrossThreadFixture, SendToAReactorThatStopsBeforeRunningItCompletesWithFailure)
{
    // The network thread is held inside an event; a send queues behind it; then the loop is stopped. The queued
    // send is thrown away when the reactor closes, and its sender gets 10009 instead of waiting for ever.
    CKwThread* pNetwork = Thread(kNetwork);
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::atomic<bool> held{false};
    struct CGateEvent : public IKwEvent
    {
        HANDLE m_Gate;
        std::atomic<bool>* m_pHeld;
        int OnEventFire() override
        {
            *m_pHeld = true;
            WaitForSingleObject(m_Gate, INFINITE);
            return KW_OK;
        }
    };
    CGateEvent* pGate = new CGateEvent;
    pGate->m_Gate = gate;
    pGate->m_pHeld = &held;
    ASSERT_EQ(KW_OK, pNetwork->GetEventQueue()->PostEvent(pGate));
    while (!held.load())
        SwitchToThread();

    CEventLog log;
    std::atomic<int> result{-1};
    std::thread sender([&] { result = pNetwork->GetEventQueue()->SendEvent(new CTestEvent(&log, 1)); });
    while (pNetwork->GetEventQueue()->GetPendingEventsCount() == 0)
        SwitchToThread();
    ASSERT_EQ(KW_OK, pNetwork->Stop(NULL));
    SetEvent(gate);
    sender.join();
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, result.load());
    EXPECT_TRUE(log.m_Fired.empty());
    EXPECT_EQ(1, log.m_nDisposed.load());
    EXPECT_EQ(KW_OK, pNetwork->Join(5000));
    CloseHandle(gate);
}

} // namespace
