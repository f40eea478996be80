/*
 * Checks when, on which thread and how often reference-counted objects are destroyed. The counted
 * test objects write their end into variables owned by the test, so the result can be read once
 * the object is gone. Work reaches a task thread as posted events, and waiting for such an event
 * doubles as a barrier behind work queued earlier. Gates hold a thread inside one event so that
 * the order of what follows is fixed. The last test covers a singleton raced by eight threads.
 */
#include "KwReferenceControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KwEventQueue.h"
#include "KwTestHome.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwUtilTemplates.h"
#include "KwTestLogProbe.h"

namespace {

// A counted object that records its destruction.
template <class MutexType>
class CCounted : public IKwReferenceControl, public CKwReferenceControlT<MutexType>
{
public:
    // Both pointers are borrowed and must outlive the object, because the destructor writes
    // through them. aDeletedOn may be left out.
    explicit CCounted(int* aDestroyed, DWORD* aDeletedOn = NULL) : m_pDestroyed(aDestroyed), m_pDeletedOn(aDeletedOn) {}
    ~CCounted() override
    {
        // A plain int, so a test must read it on the deleting thread or after a join or wait that
        // orders the two.
        ++*m_pDestroyed;
        if (m_pDeletedOn)
            *m_pDeletedOn = ::GetCurrentThreadId();
    }
    // The qualified name matters: an unqualified call would recurse into this override instead of
    // reaching the counting base.
    DWORD AddReference() override { return CKwReferenceControlT<MutexType>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<MutexType>::ReleaseReference(); }

private:
    int* m_pDestroyed;
    DWORD* m_pDeletedOn;
};

// The count starts at 0, so creating the object holds no reference. It then goes 1, 2, 1, 0, and
// after the last step p dangles, so only the test's own int is read.
template <class MutexType>
void CheckDestroyedOnceOnLastRelease()
{
    int destroyed = 0;
    CCounted<MutexType>* p = new CCounted<MutexType>(&destroyed);
    EXPECT_EQ(0u, p->GetReference());
    EXPECT_EQ(1u, p->AddReference());
    EXPECT_EQ(2u, p->AddReference());
    EXPECT_EQ(1u, p->ReleaseReference());
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0u, p->ReleaseReference());
    EXPECT_EQ(1, destroyed);
}

// An event that runs a function on the queue's thread.
class CRun : public IKwEvent
{
public:
    explicit CRun(std::function<void()> aFn) : m_Fn(std::move(aFn)) {}
    int OnEventFire() override
    {
        m_Fn();
        return KW_OK;
    }

private:
    std::function<void()> m_Fn;
};

// Runs on a user task thread and waits for it.
void RunOn(CKwThread* aThread, std::function<void()> aFn)
{
    CKwEventThread done(TRUE, FALSE);
    // The lambda captures this frame by reference. That holds because the wait below keeps the
    // frame alive until the event has signalled.
    EXPECT_EQ(KW_OK, aThread->GetEventQueue()->PostEvent(new CRun([&] {
        aFn();
        done.Signal();
    })));
    done.Wait(NULL);
}

struct CTaskThread
{
    explicit CTaskThread(BOOL aWithTimerQueue)
    {
        // Fatal gtest assertions cannot be used in a constructor, so a failure here is only
        // recorded. Each test therefore checks m_pThread before using it.
        EXPECT_NE(nullptr, CKwThreadManager::Instance());
        EXPECT_EQ(KW_OK, CKwThreadManager::Instance()->CreateUserTaskThread(m_pThread, CKwThreadManager::TF_JOINABLE,
                                                                            aWithTimerQueue));
    }
    ~CTaskThread() { StopAndJoin(); }
    void StopAndJoin()
    {
        // Makes a second call harmless: a test may stop the thread itself and the destructor then
        // comes through here again.
        if (!m_pThread)
            return;
        // Stop comes first because Join waits for the thread to end. Destory comes last, and the
        // pointer is unusable after it, so anything needed from the thread must be read before
        // this method.
        m_pThread->Stop(NULL);
        m_pThread->Join();
        m_pThread->Destory(0);
        m_pThread = NULL;
    }
    CKwThread* m_pThread = NULL;
};

} // namespace

TEST(CKwReferenceControlTest, LastReleaseDestroysOnce)
{
    CheckDestroyedOnceOnLastRelease<CKwMutexThread>();
    CheckDestroyedOnceOnLastRelease<CKwMutexNullSingleThread>();
}

TEST(CKwReferenceControlTest, InterlockedCountUnderManyThreads)
{
    int destroyed = 0;
    auto* p = new CCounted<CKwMutexThread>(&destroyed);
    // This reference keeps the count between 1 and 9 while the eight threads run, so none of their
    // releases can be the last one. A lost update among the 160000 pairs would show as an early
    // destruction or a final count other than 1.
    p->AddReference();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([p] {
            for (int i = 0; i < 20000; ++i) {
                p->AddReference();
                p->ReleaseReference();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1u, p->GetReference());
    p->ReleaseReference();
    EXPECT_EQ(1, destroyed);
}

TEST(CKwAutoPtrTest, AssignTakesTheNewReferenceFirst)
{
    int destroyed = 0;
    auto* p = new CCounted<CKwMutexNullSingleThread>(&destroyed);
    {
        CKwAutoPtr<CCounted<CKwMutexNullSingleThread>> a(p);
        EXPECT_EQ(1u, p->GetReference());
        // The count is 1 here. Releasing the old pointer before adding the new reference would
        // take it to 0 and destroy the very object being assigned.
        a = p; // the same object: nothing released
        CKwAutoPtr<CCounted<CKwMutexNullSingleThread>> b;
        b = a;
        EXPECT_EQ(2u, p->GetReference());
        // b already holds p, so the count stays at 2. Clearing a then leaves 1, and c brings it
        // back to 2.
        b = a.Get();
        a = NULL;
        EXPECT_EQ(0, destroyed);
        CKwComAutoPtr<CCounted<CKwMutexNullSingleThread>> c(b);
        EXPECT_EQ(2u, p->GetReference());
    }
    EXPECT_EQ(1, destroyed);

    CKwTestHome home;
    home.RestartLog();
    CKwAutoPtr<CCounted<CKwMutexThread>> empty;
    // Called by name to get the raw pointer without dereferencing it. On an empty pointer it logs
    // an assertion and returns null, and the process goes on.
    EXPECT_EQ(nullptr, empty.operator->());
    std::string text = g_KwTestProcessLog.Text();
    // The match stops before the line number, so edits to the header do not break it.
    EXPECT_NE(std::string::npos, text.find("ERROR: util/h/KwReferenceControl.h:")) << text;
    EXPECT_NE(std::string::npos, text.find(" Assert failed: m_pRawPtr"));
}

TEST(CKwEventDeleteTTest, DeletesOnTheTargetThreadAfterQueuedWork)
{
    CTaskThread task(FALSE);
    ASSERT_NE(nullptr, task.m_pThread);
    int destroyed = 0;
    DWORD deletedOn = 0;
    auto* p = new CCounted<CKwMutexThread>(&destroyed, &deletedOn);

    // Keeps the first event running until both launches are done. The delete event waits behind
    // it, so pDelete still exists for the second Launch.
    CKwEventThread gate(TRUE, FALSE);
    std::atomic<int> destroyedWhenQueuedRan{-1};
    EXPECT_EQ(KW_OK, task.m_pThread->GetEventQueue()->PostEvent(new CRun([&] {
        gate.Wait(NULL);
        destroyedWhenQueuedRan = destroyed;
    })));
    auto* pDelete = new CKwEventDeleteT<CCounted<CKwMutexThread>>(p);
    EXPECT_EQ(KW_OK, pDelete->Launch(task.m_pThread));
    EXPECT_NE(KW_OK, pDelete->Launch(task.m_pThread)) << "launched once only";
    gate.Signal();
    // An empty event used as a barrier: when it has run, the gated event and the delete event
    // queued before it have run too.
    RunOn(task.m_pThread, [] {});
    EXPECT_EQ(0, destroyedWhenQueuedRan.load());
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(task.m_pThread->GetThreadId(), deletedOn);
}

TEST(CKwEventDeleteTTest, StoppedQueueDeletesBeforeLaunchReturns)
{
    CTaskThread task(FALSE);
    ASSERT_NE(nullptr, task.m_pThread);
    CKwThread* pThread = task.m_pThread;
    // Stopped and joined by hand rather than with StopAndJoin, which would also dispose of the
    // thread object that Launch still needs.
    pThread->Stop(NULL);
    pThread->Join();

    int destroyed = 0;
    DWORD deletedOn = 0;
    auto* pDelete = new CKwEventDeleteT<CCounted<CKwMutexThread>>(new CCounted<CKwMutexThread>(&destroyed, &deletedOn));
    EXPECT_NE(KW_OK, pDelete->Launch(pThread));
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(::GetCurrentThreadId(), deletedOn);

    // A NULL thread: an assertion and nothing posted; the object stays with the caller.
    int kept = 0;
    auto* pObject = new CCounted<CKwMutexThread>(&kept);
    auto* pNoThread = new CKwEventDeleteT<CCounted<CKwMutexThread>>(pObject);
    EXPECT_NE(KW_OK, pNoThread->Launch(NULL));
    EXPECT_EQ(0, kept);
    pNoThread->OnDestorySelf(); // disposing of it unrun deletes the object exactly once
    EXPECT_EQ(1, kept);
}

namespace {

// Unlike CCounted, the last release may leave this object alive for a while: deletion is put off
// to a timer where the current thread has a timer queue, and happens at once where it has none.
// Both pointers are required here.
class CSingleThreadObject : public IKwReferenceControl, public CKwReferenceControlSingleThread
{
public:
    CSingleThreadObject(int* aDestroyed, DWORD* aDeletedOn) : m_pDestroyed(aDestroyed), m_pDeletedOn(aDeletedOn) {}
    ~CSingleThreadObject() override
    {
        ++*m_pDestroyed;
        *m_pDeletedOn = ::GetCurrentThreadId();
    }
    DWORD AddReference() override { return CKwReferenceControlSingleThread::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlSingleThread::ReleaseReference(); }

    // A callback inside which the owner drops the last reference.
    bool OnCallback()
    {
        // With a count of 1 this is the last release. Reading a member afterwards is valid only
        // because deletion is deferred, so call this only on a thread with a timer queue.
        ReleaseReference();
        return *m_pDestroyed == 0; // still alive here
    }

private:
    int* m_pDestroyed;
    DWORD* m_pDeletedOn;
};

} // namespace

TEST(CKwTimerDeleteTTest, LastReleaseInsideACallbackDeletesLaterOnTheSameThread)
{
    CTaskThread task(TRUE);
    ASSERT_NE(nullptr, task.m_pThread);
    int destroyed = 0;
    DWORD deletedOn = 0;
    bool aliveInCallback = false;
    int destroyedRightAfter = -1;
    RunOn(task.m_pThread, [&] {
        auto* p = new CSingleThreadObject(&destroyed, &deletedOn);
        p->AddReference();
        aliveInCallback = p->OnCallback();
        // Read within the same event, before the loop can reach a timer check.
        destroyedRightAfter = destroyed;
    });
    EXPECT_TRUE(aliveInCallback);
    EXPECT_EQ(0, destroyedRightAfter);
    // The zero-delay timer fires at the thread's next timer check. The count is read on the thread that writes it: the
    // timer may fire while this thread looks.
    int seen = 0;
    // Each round trip sends the loop through another event and so gives the timer a chance to
    // fire. The limit of 100 turns a missing deletion into a failed check instead of a hang.
    for (int i = 0; i < 100 && seen == 0; ++i)
        RunOn(task.m_pThread, [&] { seen = destroyed; });
    EXPECT_EQ(1, seen);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(task.m_pThread->GetThreadId(), deletedOn);
}

// A connection released as its thread stops (a meeting left mid-handshake) is still deleted: the release and the stop
// run in one batch of events, so the loop ends with no timer check after the release.
TEST(CKwTimerDeleteTTest, LastReleaseJustBeforeTheThreadEndsDeletesAtItsEnd)
{
    CTaskThread task(TRUE);
    ASSERT_NE(nullptr, task.m_pThread);
    int destroyed = 0;
    DWORD deletedOn = 0;
    int destroyedInEvent = -1;
    CKwEventThread gate(TRUE, FALSE), held(TRUE, FALSE);
    IKwEventQueue* pQueue = task.m_pThread->GetEventQueue();
    ASSERT_EQ(KW_OK, pQueue->PostEvent(new CRun([&] {
        held.Signal();
        gate.Wait(NULL);
    })));
    // Ensures the thread is already inside the first event, so the release and the stop both pile
    // up behind it.
    held.Wait(NULL);
    ASSERT_EQ(KW_OK, pQueue->PostEvent(new CRun([&] {
        auto* p = new CSingleThreadObject(&destroyed, &deletedOn);
        p->AddReference();
        p->ReleaseReference();
        destroyedInEvent = destroyed;
    })));
    // Must precede the gate signal. Otherwise the thread could run the release and reach a timer
    // check before the stop arrives.
    ASSERT_EQ(KW_OK, task.m_pThread->Stop(NULL));
    gate.Signal();
    const DWORD tid = task.m_pThread->GetThreadId();
    task.StopAndJoin();
    EXPECT_EQ(0, destroyedInEvent);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(tid, deletedOn);
}

TEST(CKwTimerDeleteTTest, ThreadWithoutTimerQueueKeepsTheObject)
{
    CTaskThread task(FALSE);
    ASSERT_NE(nullptr, task.m_pThread);
    int destroyed = 0;
    DWORD deletedOn = 0;
    int rvFirst = -1, rvSecond = -1;
    CSingleThreadObject* pObject = NULL;
    RunOn(task.m_pThread, [&] {
        pObject = new CSingleThreadObject(&destroyed, &deletedOn);
        // The failed first launch still uses up the deleter, so the second reports that it was
        // already launched. Neither launch nor the deleter's end touches the object.
        CKwTimerDeleteT<CSingleThreadObject> deleter(pObject);
        rvFirst = deleter.Launch();
        rvSecond = deleter.Launch();
    });
    EXPECT_EQ(KW_ERROR_NULL_POINTER, rvFirst);
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, rvSecond);
    EXPECT_EQ(0, destroyed);
    // No reference was ever taken, so the test still owns the object and deletes it directly.
    delete pObject;
}

// At shutdown the network's objects can be released on a thread whose loop has ended: the last release must not
// leave them behind.
TEST(CKwTimerDeleteTTest, LastReleaseOnAThreadWithoutTimerQueueDeletesAtOnce)
{
    CTaskThread task(FALSE);
    ASSERT_NE(nullptr, task.m_pThread);
    int destroyed = 0;
    DWORD deletedOn = 0;
    RunOn(task.m_pThread, [&] {
        auto* p = new CSingleThreadObject(&destroyed, &deletedOn);
        p->AddReference();
        p->ReleaseReference();
    });
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(task.m_pThread->GetThreadId(), deletedOn);
}

namespace {

// Globals because the singleton creates CLazy without arguments, and atomic because several
// threads may race. They are never reset, so the exact counts below rely on no other test using
// CLazy.
std::atomic<int> g_Constructed{0};
std::atomic<int> g_Destroyed{0};

class CLazy
{
public:
    CLazy() { ++g_Constructed; }
    ~CLazy() { ++g_Destroyed; }
    int m_nValue = 7;
};

} // namespace

TEST(CKwSingletonTTest, EightThreadsGetOneObjectLinkedOnce)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    std::atomic<int> ready{0};
    std::vector<CLazy*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < 8)
                std::this_thread::yield();
            // The vector has its full size already and each thread writes only its own slot, so no
            // lock is needed.
            got[t] = CKwSingletonT<CLazy>::Instance();
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (CLazy* p : got) {
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(got[0], p);
    }
    EXPECT_EQ(1, g_Constructed.load());
    EXPECT_EQ(7, got[0]->m_nValue);

    // The holder is in the clean-up chain once: the shutdown destroys the object once.
    CKwCleanUpBase::CleanupAll();
    // The pointers in got dangle from here on. A holder linked twice would show up as a count of
    // 2.
    EXPECT_EQ(1, g_Destroyed.load());
}
