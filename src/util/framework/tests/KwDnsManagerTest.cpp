// The name resolver: shared look-ups, observers on their own threads, cancelling, cache expiry through the clock
// hooks, failures, blocking look-ups and their hand-over of a pending name, and the worker-thread mode. Names are
// answered from the platform's fake host table only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KwDnsManager.h"
#include "KwError.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"
#include "KwTestHome.h"
#include "KwThread.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"
#include "KwTimerWrapper.h"
#include "KwTestLogProbe.h"

namespace {

// Packs the octets in host order, then swaps to network order, so the bytes in memory read a, b,
// c, d and compare equal to what GetFirstIpAddr returns. Ip(10, 0, 0, 1) builds 0x0A000001 before
// htonl. Each octet must stay within 0 to 255, or its upper bits spill into the one before it.
ULONG Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return htonl((a << 24) | (b << 16) | (c << 8) | d);
}

// Order in which observers were called, across all of them.
std::mutex g_SequenceMutex;
// Observers append here whatever their test, unnamed ones as an empty string, so a test that
// compares the whole list has to clear it first.
std::vector<std::string> g_Sequence;

// Records each notification with the thread it arrived on. The manager may call it on one thread
// while the test polls Count() on another, so the call list is touched only under m_Mutex.
class CRecordingObserver : public IKwObserver
{
public:
    struct Call
    {
        std::string topic;
        // The int that aData pointed to: 0 for a resolved name, else the look-up's error code.
        int result;
        DWORD thread;
    };
    explicit CRecordingObserver(const std::string& aName = "") : m_Name(aName) {}

    // Neither lock is held while the hook runs, so the hook may call back into the manager or take
    // its time without blocking a test that polls Count() or other observers adding to g_Sequence.
    void OnObserve(const char* aTopic, void* aData) override
    {
        // The result is copied out before anything else runs. A null aData becomes -12345, so it
        // can't pass for the success value 0.
        Call call{aTopic ? aTopic : "", aData ? *static_cast<int*>(aData) : -12345, KwGetCurrentThreadId()};
        {
            std::lock_guard<std::mutex> lock(g_SequenceMutex);
            g_Sequence.push_back(m_Name);
        }
        if (m_OnObserve)
            m_OnObserve();
        // Counted last: a test may end, and destroy this observer, as soon as it sees the call.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(call);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls.size();
    }
    // Returns a copy, so the caller needs no lock. With no call recorded the result is -1, which
    // makes a comparison with 0 fail instead of reading the front of an empty vector.
    Call First()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls.empty() ? Call{"", -1, 0} : m_Calls.front();
    }

    // Set it before making the request: it is read without a lock on the observer's thread. What
    // it writes can be read by the test once Count() has risen, because the call is added under
    // m_Mutex after the hook returns and Count() takes the same mutex.
    std::function<void()> m_OnObserve;

private:
    std::string m_Name;
    std::mutex m_Mutex;
    std::vector<Call> m_Calls;
};

class CFlagSink : public CKwTimerWrapperSink
{
public:
    void OnTimer(CKwTimerWrapper*) override { m_bFired = true; }
    std::atomic<bool> m_bFired{false};
};

// Gives each test a manager in window mode, an empty host table, a look-up count of zero and three
// threads to observe on: main (the test's own, which runs events only while pumped), network and
// task.
class CKwDnsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Home.RestartLog();
        m_pThreadManager = CKwThreadManager::Instance();
        ASSERT_NE(nullptr, m_pThreadManager);
        // Table and count are reset before the manager exists, so the exact look-up counts
        // asserted by the tests include nothing from earlier.
        KwPlatformFakeHostClear();
        KwPlatformFakeHostOnly(TRUE);
        KwPlatformHostLookupCountReset();
        m_pMain = m_pThreadManager->GetThread(CKwThreadManager::TT_MAIN);
        m_pNetwork = m_pThreadManager->GetThread(CKwThreadManager::TT_NETWORK);
        ASSERT_NE(nullptr, m_pMain);
        ASSERT_NE(nullptr, m_pNetwork);
        // Joinable, because TearDown waits for the thread to end before destroying it.
        ASSERT_EQ(KW_OK, m_pThreadManager->CreateUserTaskThread(m_pTask, CKwThreadManager::TF_JOINABLE, TRUE));

        // Made on the main thread: the window is created by an event on the network thread; the next event there
        // runs after it.
        m_pDns = CKwDnsManager::Instance();
        ASSERT_NE(nullptr, m_pDns);
        ASSERT_FALSE(m_pDns->IsThreadMode());
        ASSERT_EQ(KW_OK, KwTestRunOn(m_pNetwork, [] { return 0; }));
    }
    // Runs even when an assertion in SetUp failed, so the task thread may not have been made.
    // Stop, join and destroy have to come in that order: the thread object must outlive the
    // thread's last event.
    void TearDown() override
    {
        if (m_pTask) {
            m_pTask->Stop(NULL);
            m_pTask->Join(5000);
            m_pTask->Destory(0);
        }
        KwPlatformFakeHostClear();
    }

    // Everything posted to the main thread and the task thread so far has run.
    void Drain()
    {
        // The network thread goes first because answers are handed on from there: once its queue
        // has passed this point, notifications it posted are already ahead of the markers that
        // follow on the task and main queues. Tests call this before asserting that no second call
        // came.
        KwTestRunOn(m_pNetwork, [] { return 0; });
        KwTestRunOn(m_pTask, [] { return 0; });
        std::atomic<bool> done{false};
        EXPECT_EQ(KW_OK, m_pMain->GetEventQueue()->PostEvent(new CKwTestCallEvent([&] {
            done = true;
            return 0;
        })));
        // The main thread can't block on its own queue, so its marker is posted and then pumped
        // for.
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return done.load(); }, 10000));
    }
    bool PumpUntil(std::function<bool()> aDone) { return KwPlatformPumpUntil(std::move(aDone), 10000); }

    // The cached address of a name, or INADDR_NONE while it is not cached resolved (joins a running look-up).
    DWORD CachedAddr(const char* aName)
    {
        CKwDnsRecord* pRecord = NULL;
        // Not a pure read: a miss starts a look-up and raises the look-up count. Polling with it
        // therefore both starts the look-up and waits for it, and repeated polls join the pending
        // one, so a whole polling loop costs one look-up.
        if (m_pDns->AsyncResolve(pRecord, aName) != KW_OK)
            return INADDR_NONE;
        DWORD dw = pRecord->GetFirstIpAddr();
        // A record handed out with KW_OK carries a reference the caller must give back. The
        // address is copied first, as the record may be gone afterwards.
        pRecord->ReleaseReference();
        return dw;
    }

    CKwTestHome m_Home;
    CKwThreadManager* m_pThreadManager = nullptr;
    CKwThread* m_pMain = nullptr;
    CKwThread* m_pNetwork = nullptr;
    CKwThread* m_pTask = nullptr;
    CKwDnsManager* m_pDns = nullptr;
};

} // namespace

TEST_F(CKwDnsManagerTest, TwoRequestsForOneNameShareOneLookupAndEachObserverRunsOnItsThread)
{
    ULONG ip = Ip(10, 0, 0, 1);
    KwPlatformFakeHostSet("dup.test", &ip, 1, 0, 0);
    WNDCLASSA wc;
    // The registered window class shows that the manager set itself up to receive answers through
    // a window.
    EXPECT_TRUE(GetClassInfoA((HINSTANCE)GetModuleHandleA(NULL), "KwWin32DNSNotification", &wc));

    CRecordingObserver onMain, onTask, onNetwork;
    int rvAgainInCallback = -1;
    onMain.m_OnObserve = [&] {
        // The manager's lock is not held while observers run.
        CKwDnsRecord* pRecord = NULL;
        // Runs on the main thread while the answer is being delivered. KW_OK is expected, which
        // means the record is already in the cache by the time observers are told.
        rvAgainInCallback = m_pDns->AsyncResolve(pRecord, "dup.test");
        if (pRecord)
            pRecord->ReleaseReference();
    };
    int rv[4] = {-1, -1, -1, -1};
    // All requests are made on the network thread in one event, so none of them can see the answer.
    ASSERT_EQ(KW_OK, KwTestRunOn(m_pNetwork, [&] {
                  CKwDnsRecord* pRecord = NULL;
                  rv[0] = m_pDns->AsyncResolve(pRecord, "dup.test", &onMain, 0, m_pMain);
                  rv[1] = m_pDns->AsyncResolve(pRecord, "dup.test", &onTask, 0, m_pTask);
                  rv[2] = m_pDns->AsyncResolve(pRecord, "dup.test", &onMain, 0, m_pMain); // already waiting
                  rv[3] = m_pDns->AsyncResolve(pRecord, "dup.test", &onNetwork, 0, NULL); // the calling thread
                  return 0;
              }));
    for (int r : rv)
        EXPECT_EQ(KW_ERROR_WOULD_BLOCK, r);

    // Waits for the first call to each observer only. The Drain after it gives a surplus call time
    // to arrive, so that the exact count of 1 below means something: onMain asked twice, through
    // rv[0] and rv[2], and must still be called once.
    ASSERT_TRUE(PumpUntil([&] { return onMain.Count() && onTask.Count() && onNetwork.Count(); }));
    Drain();
    EXPECT_EQ(1, KwPlatformHostLookupCount());
    struct Expect
    {
        CRecordingObserver* observer;
        CKwThread* thread;
    } expects[] = {{&onMain, m_pMain}, {&onTask, m_pTask}, {&onNetwork, m_pNetwork}};
    for (const Expect& e : expects) {
        EXPECT_EQ(1u, e.observer->Count());
        EXPECT_EQ("DnsManager", e.observer->First().topic);
        EXPECT_EQ(0, e.observer->First().result);
        EXPECT_EQ(e.thread->GetThreadId(), e.observer->First().thread);
    }
    EXPECT_EQ(KW_OK, rvAgainInCallback);

    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_OK, m_pDns->AsyncResolve(pRecord, "dup.test"));
    ASSERT_NE(nullptr, pRecord);
    EXPECT_EQ(CKwDnsRecord::STATE_RESOLVED, pRecord->GetState());
    EXPECT_EQ("dup.test", pRecord->GetHostName());
    EXPECT_EQ(ip, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();
    // Still 1: the callback's request and the one just above were both answered from the cache.
    EXPECT_EQ(1, KwPlatformHostLookupCount());
}

// Covers both moments at which an observer can cancel: while the look-up is pending, and after the
// answer has been posted to its thread but not yet run.
TEST_F(CKwDnsManagerTest, CancelledObserverIsNotCalled)
{
    ULONG ip = Ip(10, 0, 0, 2);
    KwPlatformFakeHostSet("cancel.test", &ip, 1, 0, 0);
    KwPlatformFakeHostSet("late.test", &ip, 1, 0, 0);
    CRecordingObserver cancelled, kept, late;

    int cancel[2] = {-1, -1};
    ASSERT_EQ(KW_OK, KwTestRunOn(m_pNetwork, [&] {
                  CKwDnsRecord* pRecord = NULL;
                  m_pDns->AsyncResolve(pRecord, "cancel.test", &cancelled, 0, m_pMain);
                  m_pDns->AsyncResolve(pRecord, "cancel.test", &kept, 0, m_pMain);
                  // Removes only this observer. The look-up goes on for kept, which waits for the
                  // same name, and the second cancel finds nothing left to remove.
                  cancel[0] = m_pDns->CancelResolve(&cancelled);
                  cancel[1] = m_pDns->CancelResolve(&cancelled);
                  return 0;
              }));
    EXPECT_EQ(KW_OK, cancel[0]);
    EXPECT_EQ(KW_ERROR_NOT_FOUND, cancel[1]);

    // An answer already posted to the observer's thread is dropped when the observer cancelled before it ran.
    CKwEventThread gate(TRUE, FALSE);
    // The task thread stays inside this event until the gate is signalled, so the notification for
    // late queues up behind it.
    EXPECT_EQ(KW_OK, m_pTask->GetEventQueue()->PostEvent(new CKwTestCallEvent([&] { return gate.Wait(); })));
    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "late.test", &late, 0, m_pTask));
    // The address showing up in the cache proves that the answer has been processed while the task
    // thread is still held.
    ASSERT_TRUE(PumpUntil([&] { return CachedAddr("late.test") == ip; }));
    EXPECT_EQ(KW_OK, m_pDns->CancelResolve(&late));
    // Must come after the cancel, or late could be called first, and before Drain, which needs the
    // task thread to run again.
    gate.Signal();

    ASSERT_TRUE(PumpUntil([&] { return kept.Count() == 1; }));
    Drain();
    EXPECT_EQ(0u, cancelled.Count());
    EXPECT_EQ(0u, late.Count());
    EXPECT_EQ(KW_ERROR_NOT_FOUND, m_pDns->CancelResolve(&kept)) << "an observer that was called is removed";
    // One look-up per name: cancelling neither repeated the first nor did polling for late.test
    // add to the second.
    EXPECT_EQ(2, KwPlatformHostLookupCount());
}

TEST_F(CKwDnsManagerTest, CachedAnswerExpiresAfterThreeToSixSeconds)
{
    ULONG ip = Ip(10, 0, 0, 3);
    KwPlatformFakeHostSet("exp.test", &ip, 1, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return CachedAddr("exp.test") == ip; }));
    EXPECT_EQ(1, KwPlatformHostLookupCount());

    // 2 s is below the shortest lifetime of 3 s, so the entry has to be there still. The later
    // step of 7 s brings the total to 9 s, past the longest lifetime of 6 s.
    KwPlatformClockAdvance(2000);
    EXPECT_EQ(ip, CachedAddr("exp.test")) << "answered 2 s ago: still cached";
    EXPECT_EQ(1, KwPlatformHostLookupCount());

    KwPlatformClockAdvance(7000);
    // A zero timer of the same thread expires in the same check as the overdue expiry timer, after it.
    CFlagSink sink;
    CKwTimerWrapper marker;
    // Moving the clock only makes the expiry timer overdue; the entry goes when the thread's
    // timers are next checked. Waiting for this marker makes sure that check has happened, as
    // otherwise the request below could still hit the old entry.
    ASSERT_EQ(KW_OK, marker.Schedule(&sink, CKwTimeValue::s_tvZero, 1));
    ASSERT_TRUE(PumpUntil([&] { return sink.m_bFired.load(); }));

    CKwDnsRecord* pRecord = NULL;
    // This request itself starts the second look-up. The polling after it joins that one, which is
    // why the total ends at 2 and not 3.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "exp.test")) << "gone from the cache";
    ASSERT_TRUE(PumpUntil([&] { return CachedAddr("exp.test") == ip; }));
    EXPECT_EQ(2, KwPlatformHostLookupCount());
}

TEST_F(CKwDnsManagerTest, FailedLookupReportsOnceAndDoesNotBlockARetry)
{
    // No addresses and an error code: the table answers this name with a failure, and that code
    // reaches the observer unchanged.
    KwPlatformFakeHostSet("bad.test", NULL, 0, WSAHOST_NOT_FOUND, 0);
    CRecordingObserver observer;
    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "bad.test", &observer));
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));
    Drain();
    EXPECT_EQ(1u, observer.Count());
    EXPECT_EQ(WSAHOST_NOT_FOUND, observer.First().result);
    EXPECT_EQ(m_pMain->GetThreadId(), observer.First().thread) << "NULL thread: the calling thread";

    // The failure is cached but a new request looks up again, and succeeds once the name exists.
    ULONG ip = Ip(10, 0, 0, 4);
    KwPlatformFakeHostSet("bad.test", &ip, 1, 0, 0);
    // The same observer can be registered again, because being called removed it from the waiting
    // list.
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "bad.test", &observer));
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 2; }));
    EXPECT_EQ(ip, CachedAddr("bad.test"));
    // One failed look-up and one that succeeded; the CachedAddr call above was served from the
    // cache.
    EXPECT_EQ(2, KwPlatformHostLookupCount());
}

TEST_F(CKwDnsManagerTest, DifferentNamesAreResolvedInRequestOrder)
{
    const char* names[] = {"a.test", "b.test", "c.test"};
    ULONG ips[] = {Ip(10, 1, 0, 1), Ip(10, 1, 0, 2), Ip(10, 1, 0, 3)};
    CRecordingObserver oa("a.test"), ob("b.test"), oc("c.test");
    CRecordingObserver* observers[] = {&oa, &ob, &oc};
    for (int i = 0; i < 3; ++i)
        KwPlatformFakeHostSet(names[i], &ips[i], 1, 0, 0);
    {
        // Observers of earlier tests may have left entries, and the comparison below covers the
        // whole list.
        std::lock_guard<std::mutex> lock(g_SequenceMutex);
        g_Sequence.clear();
    }
    // Asking for all three within one network-thread event queues them before any answer can be
    // handled. All observers share the main thread, so the recorded sequence shows the order of
    // the answers and not how threads happened to be scheduled.
    ASSERT_EQ(KW_OK, KwTestRunOn(m_pNetwork, [&] {
                  for (int i = 0; i < 3; ++i) {
                      CKwDnsRecord* pRecord = NULL;
                      m_pDns->AsyncResolve(pRecord, names[i], observers[i], 0, m_pMain);
                  }
                  return 0;
              }));
    ASSERT_TRUE(PumpUntil([&] { return oa.Count() && ob.Count() && oc.Count(); }));
    {
        std::lock_guard<std::mutex> lock(g_SequenceMutex);
        EXPECT_EQ((std::vector<std::string>{"a.test", "b.test", "c.test"}), g_Sequence);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ips[i], CachedAddr(names[i])) << names[i];
    EXPECT_EQ(3, KwPlatformHostLookupCount());
}

TEST_F(CKwDnsManagerTest, SyncResolveUsesAndFillsTheCache)
{
    ULONG ip = Ip(10, 2, 0, 1);
    KwPlatformFakeHostSet("sync.test", &ip, 1, 0, 0);
    struct Step
    {
        const char* name;
        int bypass;
        int result;
        // Running total, not the look-ups of this step alone. It goes 1, 1, 2, 3: the second step
        // hits the cache, the bypass looks up although the name is cached, and the unknown name
        // costs one more.
        int lookupsAfter;
    } steps[] = {
        {"sync.test", 0, KW_OK, 1},
        {"sync.test", 0, KW_OK, 1}, // from the cache
        {"sync.test", 1, KW_OK, 2}, // bypassed
        {"nowhere.test", 0, 20007, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " bypass=" + std::to_string(s.bypass));
        CKwDnsRecord* pRecord = NULL;
        EXPECT_EQ(s.result, m_pDns->SyncResolve(pRecord, s.name, s.bypass));
        EXPECT_EQ(s.lookupsAfter, KwPlatformHostLookupCount());
        if (s.result == KW_OK) {
            ASSERT_NE(nullptr, pRecord);
            EXPECT_EQ(ip, pRecord->GetFirstIpAddr());
            pRecord->ReleaseReference();
        } else {
            // A failed call hands out no record, so there is nothing to release.
            EXPECT_EQ(nullptr, pRecord);
        }
    }
    EXPECT_EQ(ip, CachedAddr("sync.test"));
    CKwDnsRecord* pRecord = NULL;
    // The earlier failure is not returned from the cache; the name is looked up afresh.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "nowhere.test")) << "a failure does not stick";
}

TEST_F(CKwDnsManagerTest, SyncResolveTakingOverAPendingNameKeepsAnswersWithTheirNames)
{
    ULONG raceIp = Ip(10, 3, 0, 5), nextIp = Ip(10, 3, 0, 6);
    KwPlatformFakeHostSet("race.test", &raceIp, 1, 0, 600000); // its asynchronous answer would take very long
    KwPlatformFakeHostSet("next.test", &nextIp, 1, 0, 0);
    CRecordingObserver raceObserver, nextObserver;
    CKwDnsRecord* pRecord = NULL;
    // race.test is asked for first and so holds up next.test, which can start only when the name
    // in front of it is done or taken over.
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "race.test", &raceObserver));
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "next.test", &nextObserver));

    // Looks the name up itself instead of waiting for the pending answer, which would outlast the
    // test's time limit.
    ASSERT_EQ(KW_OK, m_pDns->SyncResolve(pRecord, "race.test"));
    EXPECT_EQ(raceIp, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();
    // The observer belongs to this same thread, so a direct call from inside SyncResolve would
    // already have been counted. It is told through the queue, once the test pumps.
    EXPECT_EQ(0u, raceObserver.Count()) << "never called inside SyncResolve";

    // The observer that waited for the taken-over name is told, and the look-up queued behind it still runs.
    ASSERT_TRUE(PumpUntil([&] { return raceObserver.Count() == 1 && nextObserver.Count() == 1; }));
    EXPECT_EQ(0, raceObserver.First().result);
    EXPECT_EQ(0, nextObserver.First().result);
    EXPECT_EQ(raceIp, CachedAddr("race.test"));
    EXPECT_EQ(nextIp, CachedAddr("next.test"));
}

TEST_F(CKwDnsManagerTest, LateAsynchronousAnswerIsMatchedByItsRequest)
{
    // Three different addresses, so that an answer credited to the wrong request shows up as a
    // wrong value.
    ULONG asyncIp = Ip(10, 3, 1, 1), syncIp = Ip(10, 3, 1, 2), nextIp = Ip(10, 3, 1, 3);
    KwPlatformFakeHostSet("late-race.test", &asyncIp, 1, 0, 0);
    // The delay keeps this look-up running for a while after the take-over, so the stale answer
    // for the other name can arrive in the meantime.
    KwPlatformFakeHostSet("late-next.test", &nextIp, 1, 0, 300);

    // Hold the network thread so the asynchronous answer waits in its queue while the name is taken over.
    CKwEventThread gate(TRUE, FALSE);
    EXPECT_EQ(KW_OK, m_pNetwork->GetEventQueue()->PostEvent(new CKwTestCallEvent([&] { return gate.Wait(); })));
    CRecordingObserver nextObserver;
    std::atomic<DWORD> addrWhenTold{0};
    // Notes what the cache holds at the very moment of the notification. If the stale answer had
    // been taken for this look-up, the address would not yet be nextIp, even if it became right
    // later.
    nextObserver.m_OnObserve = [&] { addrWhenTold = CachedAddr("late-next.test"); };
    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "late-race.test"));
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "late-next.test", &nextObserver));
    ASSERT_TRUE(PumpUntil([] { return KwPlatformHostLookupCount() >= 1; }));
    KwPlatformPumpFor(100); // lets the answer be posted; if it is not yet, the take-over simply cancels it

    KwPlatformFakeHostSet("late-race.test", &syncIp, 1, 0, 0);
    ASSERT_EQ(KW_OK, m_pDns->SyncResolve(pRecord, "late-race.test"));
    EXPECT_EQ(syncIp, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();
    // Only now may the network thread reach the held-up answer, after the name has been taken
    // over.
    gate.Signal();

    // The stale answer must not be taken for the look-up that started after the take-over: its observer is told
    // only when its own answer is there.
    ASSERT_TRUE(PumpUntil([&] { return nextObserver.Count() == 1; }));
    EXPECT_EQ(nextIp, addrWhenTold.load());
    EXPECT_EQ(nextIp, CachedAddr("late-next.test"));
    EXPECT_EQ(syncIp, CachedAddr("late-race.test"));
}

TEST_F(CKwDnsManagerTest, LongHostEntryIsCutToTheRecordArea)
{
    std::vector<ULONG> many;
    for (unsigned i = 0; i < 200; ++i)
        many.push_back(Ip(10, 4, i / 250, i % 250 + 1));
    KwPlatformFakeHostSet("many.test", many.data(), (int)many.size(), 0, 0);

    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_OK, m_pDns->SyncResolve(pRecord, "many.test"));
    const hostent* pEntry = pRecord->GetHostEntry();
    ASSERT_NE(nullptr, pEntry);
    const char* pBegin = reinterpret_cast<const char*>(pEntry);
    const char* pEnd = pBegin + CKwDnsRecord::HOST_ENTRY_SIZE;
    // True when n bytes from p lie wholly within the record's area. The name, the address list and
    // the addresses themselves must all pass, since the entry has to be self-contained.
    auto inside = [&](const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        return c >= pBegin && c + n <= pEnd;
    };
    EXPECT_TRUE(inside(pEntry->h_name, std::strlen(pEntry->h_name) + 1));
    EXPECT_STREQ("many.test", pEntry->h_name);
    EXPECT_EQ(AF_INET, pEntry->h_addrtype);
    EXPECT_EQ(4, pEntry->h_length);
    size_t n = 0;
    for (; pEntry->h_addr_list[n]; ++n) {
        ASSERT_TRUE(inside(&pEntry->h_addr_list[n], sizeof(char*)));
        ASSERT_TRUE(inside(pEntry->h_addr_list[n], 4));
        ULONG a;
        // Copied bytewise, so the check assumes nothing about the alignment of addresses in the
        // area.
        std::memcpy(&a, pEntry->h_addr_list[n], 4);
        EXPECT_EQ(many[n], a) << n;
    }
    // The exact number kept is left open, since the entry holds pointers and their size differs
    // between 32-bit and 64-bit builds. What counts is that a cut took place and the addresses
    // kept are the first ones, in order.
    EXPECT_GT(n, 10u);
    EXPECT_LT(n, many.size());
    EXPECT_EQ(many[0], pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();

    // A name that cannot fit with even one address fails instead of overrunning the area.
    std::string longName(1100, 'n');
    KwPlatformFakeHostSet(longName.c_str(), many.data(), 1, 0, 0);
    pRecord = NULL;
    // Only one address is offered, so it is the 1100-character name alone that makes the entry too
    // big.
    EXPECT_EQ(20007, m_pDns->SyncResolve(pRecord, longName));
    EXPECT_EQ(nullptr, pRecord);
}

TEST_F(CKwDnsManagerTest, RefreshHostLooksUpAgainAndLeavesHeldRecordsAlone)
{
    ULONG first = Ip(10, 5, 0, 1), second = Ip(10, 5, 0, 2);
    KwPlatformFakeHostSet("refresh.test", &first, 1, 0, 0);
    CKwDnsRecord* pHeld = NULL;
    // This reference is held across the refresh, to show that the new answer goes into another
    // record and is not written over this one.
    ASSERT_EQ(KW_OK, m_pDns->SyncResolve(pHeld, "refresh.test"));

    KwPlatformFakeHostSet("refresh.test", &second, 1, 0, 0);
    // KW_ERROR_WOULD_BLOCK although the name was resolved a moment ago: a refresh doesn't settle
    // for the cached answer.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->RefreshHost("refresh.test"));
    ASSERT_TRUE(PumpUntil([&] { return CachedAddr("refresh.test") == second; }));
    EXPECT_EQ(first, pHeld->GetFirstIpAddr());
    EXPECT_EQ(CKwDnsRecord::STATE_RESOLVED, pHeld->GetState());
    pHeld->ReleaseReference();
    EXPECT_EQ(2, KwPlatformHostLookupCount());
}

TEST_F(CKwDnsManagerTest, LocalIpsAndShutdown)
{
    char szName[513] = {0};
    // The buffer has 513 zeroed bytes and only 512 are offered, so the name ends in a zero even if
    // it fills the whole length.
    ASSERT_EQ(0, gethostname(szName, 512));
    ULONG ip = Ip(10, 6, 0, 1);
    KwPlatformFakeHostSet(szName, &ip, 1, 0, 0);
    CKwDnsRecord* pRecord = NULL;
    ASSERT_EQ(KW_OK, m_pDns->GetLocalIps(pRecord));
    EXPECT_EQ(ip, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();

    KwPlatformFakeHostSet("slow.test", &ip, 1, 0, 600000);
    CRecordingObserver observer;
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "slow.test", &observer));
    // A null observer matches nothing, even while a look-up is pending.
    EXPECT_EQ(KW_ERROR_NOT_FOUND, m_pDns->CancelResolve(NULL));

    EXPECT_EQ(KW_OK, m_pDns->Shutdown());
    EXPECT_EQ(KW_ERROR_NOT_FOUND, m_pDns->CancelResolve(&observer)) << "observers dropped";
    // The host name was resolved at the start of this test, so having to wait again proves that
    // its entry is gone. It also shows that the manager still accepts requests after Shutdown.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, szName)) << "cache dropped";
}

// Names from outside can be many: behind a slow look-up only so many wait; the next is refused with its own code
// (not cached as failed, logged once), a name already waiting still joins, and room comes back as names resolve.
TEST_F(CKwDnsManagerTest, QueueOfWaitingLookupsIsBounded)
{
    // The limit has to take effect although SetUp has already made the manager.
    m_Home.WriteSettings("[NETWORK]\nDNS_PENDING_MAX=4\n");
    CKwTestLogProbe probe;
    ULONG ip = Ip(10, 7, 0, 1);
    KwPlatformFakeHostSet("slow.test", &ip, 1, 0, 600000);
    const char* names[] = {"q1.test", "q2.test", "q3.test", "q4.test", "q5.test"};
    for (const char* name : names)
        KwPlatformFakeHostSet(name, &ip, 1, 0, 0);
    CKwDnsRecord* pRecord = NULL;
    // The running look-up counts towards the limit: slow.test and q1 to q3 make 4, so q4 is the
    // first to be refused.
    ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, "slow.test"));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, names[i])) << names[i];
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, m_pDns->AsyncResolve(pRecord, names[3]));
    // A refresh needs a place in the queue as well and is refused in the same way.
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, m_pDns->RefreshHost(names[4]));
    // q2.test already has its place, so joining it adds nothing to the full queue.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, names[1])) << "a waiting name joins";
    // Two requests were refused, q4 and q5, but the line appears once.
    EXPECT_EQ(1u, probe.CountContaining("CKwDnsManager::StartLookup_l, too many look-ups waiting, refused. max=4"));

    // Refused is not failed: once the queue drains the name resolves.
    EXPECT_EQ(KW_OK, m_pDns->Shutdown());
    // Shutdown threw away the slow look-up and those behind it, so the name refused before now
    // finds room.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, m_pDns->AsyncResolve(pRecord, names[3]));
    EXPECT_TRUE(PumpUntil([&] { return CachedAddr(names[3]) == ip; }));
}

// The Windows 95 family up to 4.10 resolves on a worker thread with blocking look-ups.
TEST(CKwDnsManagerThreadModeTest, OldWindowsResolvesOnAWorkerThread)
{
    CKwTestHome home;
    home.RestartLog();
    // The version must be set before the first Instance() call, because the manager chooses its
    // mode in its constructor.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, "");
    KwPlatformSetVersionFails(true, true); // the plain version record is the fallback
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pThreadManager);
    KwPlatformFakeHostClear();
    KwPlatformFakeHostOnly(TRUE);
    KwPlatformHostLookupCountReset();
    ULONG ip = Ip(10, 7, 0, 1);
    KwPlatformFakeHostSet("worker.test", &ip, 1, 0, 0);

    CKwDnsManager* pDns = CKwDnsManager::Instance();
    ASSERT_NE(nullptr, pDns);
    EXPECT_TRUE(pDns->IsThreadMode());

    CRecordingObserver first;
    CKwDnsRecord* pRecord = NULL;
    // Worker mode looks the same to callers: the request returns at once, and the observer is told
    // on the thread that asked.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, pDns->AsyncResolve(pRecord, "worker.test", &first));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return first.Count() == 1; }, 10000));
    CKwThread* pMain = pThreadManager->GetThread(CKwThreadManager::TT_MAIN);
    EXPECT_EQ(pMain->GetThreadId(), first.First().thread);
    EXPECT_EQ(0, first.First().result);
    EXPECT_EQ(1, KwPlatformHostLookupCount());
    ASSERT_EQ(KW_OK, pDns->AsyncResolve(pRecord, "worker.test"));
    EXPECT_EQ(ip, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();

    std::string log = g_KwTestProcessLog.Text();
    EXPECT_NE(std::string::npos, log.find("CKwDnsManager::CKwDnsManager() GetVersionEx failed, err = ")) << log;
    EXPECT_NE(std::string::npos, log.find("CKwDnsManager::CKwDnsManager() is win98 or lower!"));
    KwPlatformSetVersionFails(true, false);
    KwPlatformFakeHostClear();
}

TEST(CKwDnsManagerThreadModeTest, WindowsMeUsesTheWindow)
{
    // 4.90 lies above the 4.10 limit for worker mode, though it reports the same platform family.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, "");
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    CKwDnsManager* pDns = CKwDnsManager::Instance();
    ASSERT_NE(nullptr, pDns);
    EXPECT_FALSE(pDns->IsThreadMode());
}

// Making the manager never waits for the network thread (it may itself be waiting for the singleton lock); a
// request made before the window exists starts once the window is made.
TEST(CKwDnsManagerStartTest, RequestBeforeTheWindowWaitsForIt)
{
    // Does without the fixture, whose SetUp waits until the window exists; this test needs the
    // time before that.
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pThreadManager);
    KwPlatformFakeHostClear();
    KwPlatformFakeHostOnly(TRUE);
    ULONG ip = Ip(10, 8, 0, 1);
    KwPlatformFakeHostSet("early.test", &ip, 1, 0, 0);

    CKwThread* pNetwork = pThreadManager->GetThread(CKwThreadManager::TT_NETWORK);
    CKwEventThread gate(TRUE, FALSE);
    // Posted before the manager is made, so the event that creates the window has to queue behind
    // it.
    EXPECT_EQ(KW_OK, pNetwork->GetEventQueue()->PostEvent(new CKwTestCallEvent([&] { return gate.Wait(); })));

    CKwDnsManager* pDns = CKwDnsManager::Instance(); // returns although the network thread is held
    ASSERT_NE(nullptr, pDns);
    CRecordingObserver observer;
    CKwDnsRecord* pRecord = NULL;
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, pDns->AsyncResolve(pRecord, "early.test", &observer));
    EXPECT_EQ(0, KwPlatformHostLookupCount()) << "no window yet, nothing started";
    // The network thread can now create the window, and the request kept since then is started.
    gate.Signal();

    ASSERT_TRUE(KwPlatformPumpUntil([&] { return observer.Count() == 1; }, 10000));
    EXPECT_EQ(0, observer.First().result);
    ASSERT_EQ(KW_OK, pDns->AsyncResolve(pRecord, "early.test"));
    EXPECT_EQ(ip, pRecord->GetFirstIpAddr());
    pRecord->ReleaseReference();
    KwPlatformFakeHostClear();
}

// Made first on the network thread: the window is created at once there.
TEST(CKwDnsManagerStartTest, MadeOnTheNetworkThread)
{
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pThreadManager);
    KwPlatformFakeHostClear();
    KwPlatformFakeHostOnly(TRUE);
    ULONG ip = Ip(10, 8, 0, 2);
    KwPlatformFakeHostSet("net.test", &ip, 1, 0, 0);

    CKwThread* pNetwork = pThreadManager->GetThread(CKwThreadManager::TT_NETWORK);
    CRecordingObserver observer;
    int rv = -1;
    ASSERT_EQ(KW_OK, KwTestRunOn(pNetwork, [&] {
                  CKwDnsRecord* pRecord = NULL;
                  // The manager is made inside this event. No thread is named, so the observer
                  // belongs to the calling one, which the thread check below expects to be the
                  // network thread.
                  rv = CKwDnsManager::Instance()->AsyncResolve(pRecord, "net.test", &observer);
                  return 0;
              }));
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, rv);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return observer.Count() == 1; }, 10000));
    EXPECT_EQ(pNetwork->GetThreadId(), observer.First().thread);
    EXPECT_EQ(0, observer.First().result);
    KwPlatformFakeHostClear();
}
