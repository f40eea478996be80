// The thread manager and threads: types and look-ups, creation rules, joins and their time-out, deletion by
// flag, and the order of the shutdown (each scenario that ends the process runs in a child of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWinsock.h"
#include "KwReactorInterface.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwThreadTask.h"
#include "KwTimerQueue.h"
#include "KwUtilClasses.h"

namespace {

typedef CKwThreadManager TM;

TEST(CKwThreadManagerTest, FirstCallerIsTheMainThreadAndTypesAreLookedUp)
{
    TM* pManager = TM::Instance();
    ASSERT_NE(nullptr, pManager);
    EXPECT_EQ(pManager, TM::Instance());
    EXPECT_EQ(TM::TM_MULTI_ONE_DEDICATED, TM::GetNetworkThreadModule());

    CKwThread* pMain = pManager->GetThread(TM::TT_MAIN);
    CKwThread* pNetwork = pManager->GetThread(TM::TT_NETWORK);
    ASSERT_NE(nullptr, pMain);
    ASSERT_NE(nullptr, pNetwork);
    EXPECT_EQ(GetCurrentThreadId(), pMain->GetThreadId());
    EXPECT_EQ(INVALID_HANDLE_VALUE, pMain->GetThreadHandle()); // no OS thread for the main thread
    EXPECT_EQ(pMain, pManager->GetThread(TM::TT_CURRENT));
    EXPECT_TRUE(TM::IsEqualCurrentThread((int)TM::TT_MAIN));
    EXPECT_FALSE(TM::IsEqualCurrentThread((int)TM::TT_NETWORK));
    EXPECT_FALSE(TM::IsEqualCurrentThread(2)); // type 2 is never used
    EXPECT_TRUE(TM::IsEqualCurrentThread(KwGetCurrentThreadId()));
    EXPECT_EQ(TM::GetThreadSelfId(), KwGetCurrentThreadId());

    // The network thread's queue and timer queue are its reactor.
    IKwReactor* pReactor = pManager->GetThreadReactor(TM::TT_NETWORK);
    ASSERT_NE(nullptr, pReactor);
    EXPECT_EQ(static_cast<IKwEventQueue*>(pReactor), pManager->GetThreadEventQueue(TM::TT_NETWORK));
    EXPECT_EQ(dynamic_cast<IKwTimerQueue*>(pReactor), pManager->GetThreadTimerQueue(TM::TT_NETWORK));
    EXPECT_NE(nullptr, pManager->GetThreadTimerQueue(TM::TT_NETWORK));
    EXPECT_EQ(nullptr, pManager->GetThread(4242));
    EXPECT_EQ(nullptr, pManager->GetThreadEventQueue(4242));

    // A thread the framework did not create finds nothing as the current thread; the network thread finds itself.
    CKwThread* pForeign = pMain;
    std::thread foreign([&] { pForeign = pManager->GetThread(TM::TT_CURRENT); });
    foreign.join();
    EXPECT_EQ(nullptr, pForeign);
    struct CWhoAmI : public IKwEvent
    {
        int OnEventFire() override
        {
            return TM::Instance()->GetThread(TM::TT_CURRENT)->GetThreadType() == TM::TT_NETWORK &&
                           TM::IsEqualCurrentThread((int)TM::TT_NETWORK)
                       ? KW_OK
                       : KW_ERROR_FAILURE;
        }
    };
    EXPECT_EQ(KW_OK, pNetwork->GetEventQueue()->SendEvent(new CWhoAmI));

    // Set-up is done once; the mutexes are handed out.
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, pManager->InitMainThread(0, NULL));
    CKwMutexThreadRecursive* pSingleton = NULL;
    CKwMutexThread* pRefMutex = NULL;
    pManager->GetSingletonMutex(pSingleton);
    pManager->GetReferenceControlMutex(pRefMutex);
    EXPECT_NE(nullptr, pSingleton);
    EXPECT_NE(nullptr, pRefMutex);
}

TEST(CKwThreadManagerTest, UserTaskThreadsAndCreationRules)
{
    TM* pManager = TM::Instance();
    ASSERT_NE(nullptr, pManager);

    struct Case
    {
        BOOL withTimers;
        int expectedType;
        bool hasTimerQueue;
    };
    const Case cases[] = {{TRUE, 1001, true}, {FALSE, 1002, false}};
    std::vector<CKwThread*> threads;
    for (const Case& c : cases) {
        CKwThread* pThread = NULL;
        ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pThread, TM::TF_JOINABLE, c.withTimers));
        EXPECT_EQ(c.expectedType, pThread->GetThreadType());
        EXPECT_EQ(pThread, pManager->GetThread(c.expectedType));
        EXPECT_NE(nullptr, pManager->GetThreadEventQueue(c.expectedType));
        EXPECT_EQ(nullptr, pManager->GetThreadReactor(c.expectedType));
        EXPECT_EQ(c.hasTimerQueue, pManager->GetThreadTimerQueue(c.expectedType) != nullptr);
        threads.push_back(pThread);
    }
    EXPECT_EQ(1003, pManager->GetAndIncreamUserType());

    // Creating twice, the unknown type, a taken type.
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, threads[0]->Create(2000, TM::TF_JOINABLE));
    CKwThreadTaskWithEventQueueOnly unknown;
    EXPECT_EQ(KW_ERROR_INVALID_ARG, unknown.Create(TM::TT_UNKNOWN, TM::TF_JOINABLE));
    CKwThread* pDuplicate = NULL;
    EXPECT_EQ(KW_ERROR_FOUND, pManager->CreateReactorThread(TM::TT_NETWORK, TM::CreateNetworkReactor(), pDuplicate));
    EXPECT_EQ(nullptr, pDuplicate);
    CKwThreadTaskWithEventQueueOnly* pTaken = new CKwThreadTaskWithEventQueueOnly;
    EXPECT_EQ(KW_ERROR_FOUND, pTaken->Create(1001, TM::TF_JOINABLE));
    EXPECT_EQ(INVALID_HANDLE_VALUE, pTaken->GetThreadHandle()); // its OS thread was stopped and joined
    EXPECT_EQ(threads[0], pManager->GetThread(1001));
    pTaken->Destory(0);
    EXPECT_EQ(KW_ERROR_INVALID_ARG, pManager->RegisterThread(NULL));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, pManager->CreateReactorThread(5000, NULL, pDuplicate));

    // The base thread class cannot be stopped.
    struct CPlain : public CKwThread
    {
        void OnThreadRun() override {}
    };
    CPlain plain;
    EXPECT_EQ(KW_ERROR_NOT_IMPLEMENTED, plain.Stop(NULL));
    EXPECT_EQ(KW_OK, plain.Join(0)); // never started

    for (CKwThread* pThread : threads) {
        int type = pThread->GetThreadType();
        EXPECT_EQ(KW_OK, pThread->Stop(NULL));
        EXPECT_EQ(KW_OK, pThread->Join(5000));
        EXPECT_EQ(KW_OK, pThread->Join(5000)); // joined already
        pThread->Destory(0);
        EXPECT_EQ(nullptr, pManager->GetThread(type));
    }
    EXPECT_EQ(KW_ERROR_NOT_FOUND, pManager->UnregisterThread(&unknown));
}

// A thread whose body is given by the test; it notes its own destruction.
class CScriptedThread : public CKwThread
{
public:
    CScriptedThread(std::atomic<int>* aDeleted, HANDLE aGate) : m_pDeleted(aDeleted), m_Gate(aGate) {}
    ~CScriptedThread() override { ++*m_pDeleted; }
    void OnThreadRun() override
    {
        m_bRunning = true;
        if (m_Gate)
            WaitForSingleObject(m_Gate, INFINITE);
        if (m_bJoinSelf)
            m_nSelfJoin = Join(0);
    }
    int Stop(CKwTimeValue*) override { return KW_OK; }
    std::atomic<int>* m_pDeleted;
    HANDLE m_Gate;
    std::atomic<bool> m_bRunning{false};
    bool m_bJoinSelf = false;
    std::atomic<int> m_nSelfJoin{-1};
};

TEST(CKwThreadTest, JoinsAndTheirTimeOut)
{
    ASSERT_NE(nullptr, TM::Instance());
    std::atomic<int> deleted{0};

    // Join from the thread itself is refused at once.
    CScriptedThread* pSelf = new CScriptedThread(&deleted, NULL);
    pSelf->m_bJoinSelf = true;
    ASSERT_EQ(KW_OK, pSelf->Create(3001, TM::TF_JOINABLE));
    EXPECT_EQ(KW_OK, pSelf->Join(5000));
    EXPECT_EQ(KW_ERROR_FAILURE, pSelf->m_nSelfJoin.load());
    pSelf->Destory(0);
    EXPECT_EQ(1, deleted.load());

    // A joinable thread that does not end in time cannot be killed: the join reports the time-out and lets it
    // go, and the object outlives Destory until the thread's own end deletes it.
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    CScriptedThread* pStuck = new CScriptedThread(&deleted, gate);
    ASSERT_EQ(KW_OK, pStuck->Create(3002, TM::TF_JOINABLE));
    EXPECT_EQ(KW_ERROR_TIMEOUT, pStuck->Join(50));
    EXPECT_EQ(INVALID_HANDLE_VALUE, pStuck->GetThreadHandle());
    EXPECT_EQ(KW_OK, pStuck->Join(50)); // nothing left to join
    pStuck->Destory(0);
    EXPECT_EQ(1, deleted.load()); // still running: not deleted under it
    EXPECT_EQ(nullptr, TM::Instance()->GetThread(3002));
    SetEvent(gate);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return deleted.load() == 2; }, 10000));
    CloseHandle(gate);
}

TEST(CKwThreadTest, DetachedThreadIsDeletedByWhicheverComesSecond)
{
    ASSERT_NE(nullptr, TM::Instance());
    std::atomic<int> deleted{0};

    // The procedure ended first: Destory deletes.
    CScriptedThread* pEnded = new CScriptedThread(&deleted, NULL);
    ASSERT_EQ(KW_OK, pEnded->Create(3101, TM::TF_DETACHED));
    HANDLE handle = pEnded->GetThreadHandle();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handle, 10000));
    EXPECT_EQ(0, deleted.load());
    pEnded->Destory(0);
    EXPECT_EQ(1, deleted.load());

    // Destory came first: the end of the procedure deletes.
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    CScriptedThread* pRunning = new CScriptedThread(&deleted, gate);
    ASSERT_EQ(KW_OK, pRunning->Create(3102, TM::TF_DETACHED));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return pRunning->m_bRunning.load(); }, 10000));
    pRunning->Destory(0);
    EXPECT_EQ(1, deleted.load());
    SetEvent(gate);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return deleted.load() == 2; }, 10000));
    CloseHandle(gate);
}

TEST(CKwThreadManagerTest, StopAndJoinAllOnlyFromTheMainThread)
{
    TM* pManager = TM::Instance();
    ASSERT_NE(nullptr, pManager);
    int rvStop = -1, rvJoin = -1;
    std::thread other([&] {
        rvStop = pManager->StopAllThreads(NULL);
        rvJoin = pManager->JoinAllThreads();
    });
    other.join();
    EXPECT_EQ(KW_ERROR_FAILURE, rvStop);
    EXPECT_EQ(KW_ERROR_FAILURE, rvJoin);
    // Nothing was stopped: the network thread still runs events.
    struct CNop : public IKwEvent
    {
        int OnEventFire() override { return KW_ERROR_PARTIAL_DATA; }
    };
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, pManager->GetThreadEventQueue(TM::TT_NETWORK)->SendEvent(new CNop));

    EXPECT_EQ(KW_OK, pManager->StopAllThreads(NULL));
    EXPECT_EQ(KW_OK, pManager->JoinAllThreads());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pManager->GetThreadEventQueue(TM::TT_NETWORK)->PostEvent(new CNop));
}

// A set-up that fails leaves no manager and no threads; the next Instance tries again.
TEST(CKwThreadManagerTest, FailedSocketStartupLeavesNothingAndIsRetried)
{
    struct Case
    {
        const char* name;
        int error;
        WORD granted;
    };
    const Case cases[] = {{"start-up refused", WSASYSNOTREADY, 0}, {"wrong version granted", 0, MAKEWORD(1, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KwPlatformWsaSetStartupBehaviour(c.error, c.granted);
        EXPECT_EQ(nullptr, TM::Instance());
        EXPECT_EQ(0, KwPlatformWsaStartupCount()); // a granted start-up was ended again
    }
    KwPlatformWsaTestReset();
    TM* pManager = TM::Instance();
    ASSERT_NE(nullptr, pManager);
    EXPECT_NE(nullptr, pManager->GetThread(TM::TT_NETWORK));
    EXPECT_EQ(1, KwPlatformWsaStartupCount());
}

// Shutdown scenarios: each child process sets up the framework, then ends; the parent reads what the child
// printed on its standard error.
class CCleanUpItem : public CKwCleanUpBase
{
public:
    explicit CCleanUpItem(const char* aName) : m_Name(aName) {}
    const std::string& Name() const { return m_Name; }

protected:
    void CleanUp() override
    {
        // By now the network thread has stopped: a post is refused and a send does not wait.
        struct CNop : public IKwEvent
        {
            int OnEventFire() override { return KW_OK; }
        };
        IKwEventQueue* pQueue = TM::Instance()->GetThreadEventQueue(TM::TT_NETWORK);
        int rvPost = pQueue ? pQueue->PostEvent(new CNop) : -1;
        int rvSend = pQueue ? pQueue->SendEvent(new CNop) : -1;
        fprintf(stderr, "cleanup %s post=%d send=%d\n", m_Name.c_str(), rvPost, rvSend);
        delete this;
    }

private:
    std::string m_Name;
};

TEST(CKwThreadManagerShutdownTest, CleanUpChainRunsNewestFirstAfterThreadsStopped)
{
    EXPECT_EXIT(
        {
            TM* pManager = TM::Instance();
            if (!pManager)
                _exit(3);
            new CCleanUpItem("A");
            new CCleanUpItem("B");
            new CCleanUpItem("C");
            exit(0); // the manager's exit handler does the shutdown
        },
        ::testing::ExitedWithCode(0),
        "cleanup C post=10002 send=10002\ncleanup B post=10002 send=10002\ncleanup A post=10002 send=10002\n");
}

// A thread that outlives its join may still use what the clean-up chain would free: the exit goes on without
// freeing it, and a late call finds the same manager instead of making a new one.
TEST(CKwThreadManagerShutdownTest, ThreadStillRunningAfterItsJoinKeepsWhatItUses)
{
    EXPECT_EXIT(
        {
            TM* pManager = TM::Instance();
            if (!pManager)
                _exit(3);
            CKwThread* pThread = NULL;
            if (pManager->CreateUserTaskThread(pThread, TM::TF_JOINABLE, TRUE) != KW_OK)
                _exit(4);
            static HANDLE s_gate = CreateEventA(NULL, TRUE, FALSE, NULL);
            static std::atomic<int> s_late{0};
            static CCleanUpItem* s_pItem = new CCleanUpItem("only");
            struct CLate : public IKwEvent
            {
                int OnEventFire() override
                {
                    WaitForSingleObject(s_gate, INFINITE);
                    // Still ours: neither the item nor the manager was freed while this thread ran.
                    s_late = TM::Instance() == m_pManager && s_pItem->Name() == "only" ? 1 : 2;
                    return KW_OK;
                }
                TM* m_pManager = TM::Instance();
            };
            EXPECT_EQ(KW_OK, pThread->GetEventQueue()->PostEvent(new CLate));
            TM::CleanupOnlyOne();
            fprintf(stderr, "after shutdown\n");
            if (TM::Instance() != pManager)
                _exit(5);
            SetEvent(s_gate);
            for (int i = 0; i < 1000 && s_late == 0; ++i)
                Sleep(10);
            _exit(s_late == 1 ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "^after shutdown\n$");
}

} // namespace
