#include "KwUtilClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KwConditionVariable.h"
#include "KwPlatformClock.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"

namespace {

// Runs aBody on another thread and returns its result.
template <class F>
auto OnOtherThread(F aBody)
{
    decltype(aBody()) result{};
    std::thread t([&] { result = aBody(); });
    t.join();
    return result;
}

// Moves the virtual clock until aDone holds (a wait may start after an advance, so advance more than once).
void AdvanceUntil(const std::atomic<bool>& aDone, LONGLONG aStepMs)
{
    for (int i = 0; i < 2000 && !aDone; ++i) {
        ::KwPlatformClockAdvance(aStepMs);
        std::this_thread::yield();
        ::Sleep(1);
    }
}

} // namespace

TEST(CKwMutexTest, TryLockAndGuard)
{
    CKwMutexThread mutex;
    CKwMutexThreadRecursive recursive;
    for (CKwMutexBase* m : {static_cast<CKwMutexBase*>(&mutex), static_cast<CKwMutexBase*>(&recursive)}) {
        EXPECT_EQ(KW_OK, m->Lock());
        EXPECT_EQ(KW_OK, m->TryLock()) << "re-entrant for the owner";
        EXPECT_EQ(KW_ERROR_FAILURE, OnOtherThread([&] { return m->TryLock(); }));
        m->UnLock();
        m->UnLock();
        EXPECT_EQ(KW_OK, OnOtherThread([&] {
                      int rv = m->TryLock();
                      if (rv == KW_OK)
                          m->UnLock();
                      return rv;
                  }));
    }

    {
        CKwMutexGuard guard(mutex);
        EXPECT_EQ(KW_ERROR_FAILURE, OnOtherThread([&] { return mutex.TryLock(); }));
        EXPECT_EQ(KW_OK, guard.UnLock());
        EXPECT_EQ(KW_OK, guard.UnLock()) << "a second UnLock unlocks nothing";
        EXPECT_EQ(KW_OK, OnOtherThread([&] {
                      int rv = mutex.TryLock();
                      if (rv == KW_OK)
                          mutex.UnLock();
                      return rv;
                  }));
    }
}

TEST(CKwEventThreadTest, WaitResults)
{
    CKwTimeValue past(-1, 0);
    struct Case
    {
        BOOL manual;
        BOOL initial;
        int first;
        int second;
    } cases[] = {
        {FALSE, TRUE, KW_OK, KW_ERROR_TIMEOUT}, // auto reset: taken by the first wait
        {TRUE, TRUE, KW_OK, KW_OK}, // manual reset: stays signalled
        {FALSE, FALSE, KW_ERROR_TIMEOUT, KW_ERROR_TIMEOUT},
    };
    for (const Case& c : cases) {
        CKwEventThread ev(c.manual, c.initial);
        EXPECT_EQ(c.first, ev.Wait(&past));
        EXPECT_EQ(c.second, ev.Wait(&past));
    }

    CKwEventThread ev;
    EXPECT_EQ(KW_OK, ev.Signal());
    EXPECT_EQ(KW_OK, ev.Wait(NULL));
    EXPECT_EQ(KW_OK, ev.Pulse()) << "nobody waiting";
    EXPECT_EQ(KW_ERROR_TIMEOUT, ev.Wait(&past)) << "a pulse leaves the event unsignalled";

    // A limited wait ends when the virtual clock passes it.
    std::atomic<bool> done{false};
    int rv = -1;
    std::thread waiter([&] {
        CKwTimeValue tv(60, 0);
        rv = ev.Wait(&tv);
        done = true;
    });
    AdvanceUntil(done, 61000);
    waiter.join();
    EXPECT_EQ(KW_ERROR_TIMEOUT, rv);
}

TEST(CKwSemaphoreTest, CountsAndMaximum)
{
    CKwSemaphore sem(1, NULL, 2);
    EXPECT_EQ(KW_OK, sem.Lock());
    EXPECT_EQ(KW_OK, sem.UnLock(2));
    EXPECT_EQ(KW_ERROR_FAILURE, sem.UnLock(1)) << "beyond the maximum";
    EXPECT_EQ(KW_OK, sem.Lock());
    EXPECT_EQ(KW_OK, sem.Lock());
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, ::WaitForSingleObject(sem.GetSemaphoreType(), 0));
}

TEST(CKwConditionVariableTest, SignalWakesAWaiterAndIsLostWithoutOne)
{
    CKwMutexThread mutex;
    CKwConditionVariableThread cv(mutex);
    CKwTimeValue zero(0, 0);

    // A signal without waiters is lost.
    EXPECT_EQ(KW_OK, cv.Signal());
    mutex.Lock();
    EXPECT_EQ(KW_ERROR_TIMEOUT, cv.Wait(&zero));
    // The external mutex is held again after the wait.
    EXPECT_EQ(KW_ERROR_FAILURE, OnOtherThread([&] { return mutex.TryLock(); }));
    mutex.UnLock();

    bool ready = false;
    std::atomic<bool> done{false};
    int waits = 0;
    std::thread consumer([&] {
        mutex.Lock();
        while (!ready) {
            EXPECT_EQ(KW_OK, cv.Wait(NULL));
            ++waits;
        }
        mutex.UnLock();
        done = true;
    });
    mutex.Lock();
    ready = true;
    mutex.UnLock();
    // The consumer may not be waiting yet: signal until it is through.
    while (!done) {
        cv.Signal();
        std::this_thread::yield();
    }
    consumer.join();
    EXPECT_LE(waits, 1);
    // Signals sent while the consumer was on its way out, still counted as a waiter, left counts behind.
    mutex.Lock();
    while (cv.Wait(&zero) == KW_OK) {
    }
    mutex.UnLock();

    // A limited wait that nobody signals times out on the virtual clock.
    done = false;
    int rv = -1;
    std::thread waiter([&] {
        mutex.Lock();
        CKwTimeValue tv(30, 0);
        rv = cv.Wait(&tv);
        mutex.UnLock();
        done = true;
    });
    AdvanceUntil(done, 31000);
    waiter.join();
    EXPECT_EQ(KW_ERROR_TIMEOUT, rv);
}

TEST(CKwDataBlockNoMallocTest, CursorsAreBoundedAndIndependent)
{
    char mem[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    CKwDataBlockNoMalloc db(mem, 10);
    char out[16] = {};
    DWORD n = 99;
    struct Step
    {
        DWORD count;
        int rv;
        DWORD got;
        const char* bytes;
    } steps[] = {{4, KW_OK, 4, "0123"}, {8, KW_ERROR_PARTIAL_DATA, 6, "456789"}, {1, KW_ERROR_PARTIAL_DATA, 0, ""}};
    for (const Step& s : steps) {
        EXPECT_EQ(s.rv, db.Read(out, s.count, &n));
        EXPECT_EQ(s.got, n);
        EXPECT_EQ(std::string(s.bytes), std::string(out, n));
    }
    // Writing starts at the begin whatever was read.
    EXPECT_EQ(KW_OK, db.Write("ab", 2, &n));
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, db.Write("cdefghijkl", 10, NULL));
    EXPECT_EQ("abcdefghij", std::string(mem, 10));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, db.Read(NULL, 1));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, db.Write(NULL, 1));
    CKwDataBlockNoMalloc none(NULL, 5);
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, none.Read(out, 1));
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, none.Write("a", 1));
}

TEST(CKwStopFlagTest, StoppedUntilStarted)
{
    CKwStopFlag flag;
    EXPECT_TRUE(flag.IsFlagStopped());
    flag.SetStartFlag();
    EXPECT_FALSE(OnOtherThread([&] { return (bool)flag.IsFlagStopped(); }));
    flag.SetStopFlag();
    EXPECT_TRUE(flag.IsFlagStopped());

    CKwEnsureSingleThread est;
    EXPECT_EQ(::GetCurrentThreadId(), est.GetThreadId());
    EXPECT_TRUE(est.IsOwnerThread());
    est.Reset2ThreadId(42);
    EXPECT_EQ(42u, est.GetThreadId());
    EXPECT_FALSE(est.IsOwnerThread());
    est.Reset2CurrentThreadId();
    EXPECT_EQ(::GetCurrentThreadId(), est.GetThreadId());
}

namespace {

std::vector<std::string> g_CleanupOrder;

class CItem : public CKwCleanUpBase
{
public:
    explicit CItem(const char* aName) : m_Name(aName) {}

protected:
    ~CItem() override { g_CleanupOrder.push_back(m_Name); }

private:
    std::string m_Name;
};

} // namespace

TEST(CKwCleanUpBaseTest, NewestFirst)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    new CItem("A");
    new CItem("B");
    std::thread([] { new CItem("C"); }).join();
    CKwCleanUpBase::CleanupAll();
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), g_CleanupOrder);
    CKwCleanUpBase::CleanupAll();
    EXPECT_EQ(3u, g_CleanupOrder.size()) << "the chain is emptied once";
}

namespace {

class CNoop : public IKwEvent
{
public:
    int OnEventFire() override { return KW_OK; }
};

} // namespace

TEST(CKwSignalStopTest, PostedAnyNumberOfTimesItStopsTheMainThread)
{
    CKwSignalStop* pStop = CKwSignalStop::Instance();
    EXPECT_EQ(pStop, CKwSignalStop::Instance());
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    CKwThread* pTask = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pTask, CKwThreadManager::TF_JOINABLE, FALSE));

    // The static instance goes through a queue twice: its disposal deletes nothing (ASan would object).
    EXPECT_EQ(KW_OK, pTask->GetEventQueue()->PostEvent(pStop));
    EXPECT_EQ(KW_OK, pTask->GetEventQueue()->PostEvent(pStop));
    EXPECT_EQ(KW_OK, pTask->GetEventQueue()->SendEvent(new CNoop));

    // The main thread's loop is stopped: its queue refuses further events.
    IKwEventQueue* pMainQueue = pManager->GetThreadEventQueue(CKwThreadManager::TT_MAIN);
    ASSERT_NE(nullptr, pMainQueue);
    EXPECT_NE(KW_OK, pMainQueue->PostEvent(new CNoop));
    EXPECT_EQ(KW_OK, pStop->Launch(0)) << "stopping again is harmless";

    pTask->Stop(NULL);
    pTask->Join();
    pTask->Destory(0);
}
