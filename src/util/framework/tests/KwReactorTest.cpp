// Reactors: the registration table, dispatch of notifications, event batches, the window-message reactors and
// real loopback sockets through the network thread's reactor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWinsock.h"
#include "KwReactorBase.h"
#include "KwReactorWin32Message.h"
#include "KwThread.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"
#include "KwTimerQueue.h"

namespace {

typedef IKwEventHandler EH;

// Records every callback as text; results of OnInput/OnOutput are scripted.
class CRecordingHandler : public IKwEventHandler
{
public:
    explicit CRecordingHandler(KW_HANDLE aFd) : m_Fd(aFd) {}
    KW_HANDLE GetHandle() const override { return m_Fd; }
    int OnInput(KW_HANDLE aFd) override
    {
        // Recorded before the script runs, so anything the script records itself, such as
        // "read:10", comes after "input".
        Record("input");
        // A set function takes precedence, and the fixed result is then ignored.
        return m_OnInput ? m_OnInput(aFd) : m_nInputResult;
    }
    int OnOutput(KW_HANDLE aFd) override
    {
        Record("output");
        return m_OnOutput ? m_OnOutput(aFd) : m_nOutputResult;
    }
    int OnClose(KW_HANDLE aFd, MASK aMask) override
    {
        (void)aFd;
        // The mask is part of the text, so a comparison also checks which bits OnClose was given.
        Record("close:" + std::to_string(aMask));
        return 0;
    }
    // Takes the lock because with the network reactor the callbacks run on its thread while the
    // test thread reads the list.
    void Record(const std::string& aWhat)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(aWhat);
    }
    // Returns a copy, so the caller can look through it without holding the lock. Has relies on
    // this: it loops over the copy after the lock is released.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    bool Has(const std::string& aWhat)
    {
        for (const std::string& s : Calls())
            if (s == aWhat)
                return true;
        return false;
    }

    KW_HANDLE m_Fd;
    // The results used in the tests: 0 is handled, -2 would block, and -1 is a failure that
    // removes the handler.
    int m_nInputResult = 0;
    int m_nOutputResult = 0;
    std::function<int(KW_HANDLE)> m_OnInput;
    std::function<int(KW_HANDLE)> m_OnOutput;
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
};

// A reactor without a window: the hooks are recorded, notifications counted.
class CTestReactor : public CKwReactorBase
{
public:
    int NotifyHandler(IKwEventHandler* aEh, EH::MASK aMask) override
    {
        (void)aEh;
        (void)aMask;
        ++m_nNotifies;
        return KW_OK;
    }
    // There is no loop to run: the tests call ProcessHandleEvent directly on their own thread.
    int RunEventLoop() override { return KW_OK; }
    int StopEventLoop() override { return KW_OK; }
    int m_nRegisterHooks = 0;
    int m_nRemoveHooks = 0;
    // Set to an error to have the hook refuse a registration; RegisterHandler then returns this
    // same value.
    int m_nRegisterResult = KW_OK;
    int m_nNotifies = 0;

protected:
    // Counts whole registrations going away. Removing part of a mask does not get here; removing
    // the last bit does.
    void OnHandleRemoved(KW_HANDLE) override { ++m_nRemoveHooks; }
    int OnHandleRegister(KW_HANDLE, EH::MASK, IKwEventHandler*) override
    {
        ++m_nRegisterHooks;
        return m_nRegisterResult;
    }
};

// The steps run on one reactor and build on each other, so their order matters and the hook counts
// are running totals. Handle 7 is looked at after every step, also after those that are refused
// and must change nothing.
TEST(CKwReactorBaseTest, RegistrationTable)
{
    CTestReactor reactor;
    ASSERT_EQ(KW_OK, reactor.Open());
    // h and other share handle 7 on purpose: the table has one entry per handle, so the second
    // handler replaces the first.
    CRecordingHandler h(7), other(7), invalid(KW_INVALID_HANDLE);

    enum Op
    {
        kRegister,
        kRemove
    };
    struct Step
    {
        const char* name;
        Op op;
        IKwEventHandler* handler;
        EH::MASK mask;
        int expected;
        EH::MASK maskAfter;
        int registerHooks;
        int removeHooks;
    };
    const EH::MASK RW = EH::READ_MASK | EH::WRITE_MASK;
    // KW_ERROR_FOUND is not a failure here: it says that an existing entry was changed and is
    // still there. Removing READ from READ|WRITE returns it and leaves WRITE; removing READ once
    // more changes nothing and returns KW_OK. "Remove everything" passes h although other holds
    // the handle by then, so removal goes by handle, not by handler pointer.
    const Step steps[] = {
        {"new registration", kRegister, &h, EH::READ_MASK, KW_OK, EH::READ_MASK, 1, 0},
        {"same handler same mask", kRegister, &h, EH::READ_MASK, KW_OK, EH::READ_MASK, 1, 0},
        {"same handler other mask replaces", kRegister, &h, RW, KW_ERROR_FOUND, RW, 1, 0},
        {"only SHOULD_CALL is a NULL_MASK", kRegister, &h, EH::SHOULD_CALL, KW_ERROR_INVALID_ARG, RW, 1, 0},
        {"bits above 0x3F are not stored", kRegister, &h, RW | EH::CLOSE_MASK, KW_OK, RW, 1, 0},
        {"NULL handler", kRegister, NULL, EH::READ_MASK, KW_ERROR_INVALID_ARG, RW, 1, 0},
        {"invalid handle", kRegister, &invalid, EH::READ_MASK, KW_ERROR_INVALID_ARG, RW, 1, 0},
        {"remove part of the mask", kRemove, &h, EH::READ_MASK, KW_ERROR_FOUND, EH::WRITE_MASK, 1, 0},
        {"remove bits not registered", kRemove, &h, EH::READ_MASK, KW_OK, EH::WRITE_MASK, 1, 0},
        {"remove NULL_MASK", kRemove, &h, EH::NULL_MASK, KW_ERROR_INVALID_ARG, EH::WRITE_MASK, 1, 0},
        {"another handler on the handle takes over", kRegister, &other, EH::ACCEPT_MASK, KW_ERROR_FOUND,
         EH::ACCEPT_MASK, 1, 0},
        {"remove everything", kRemove, &h, EH::ALL_EVENTS_MASK, KW_OK, EH::NULL_MASK, 1, 1},
        {"remove again", kRemove, &h, EH::ALL_EVENTS_MASK, KW_ERROR_NOT_FOUND, EH::NULL_MASK, 1, 1},
        {"register again calls the hook again", kRegister, &h, EH::READ_MASK, KW_OK, EH::READ_MASK, 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        int rv =
            s.op == kRegister ? reactor.RegisterHandler(s.handler, s.mask) : reactor.RemoveHandler(s.handler, s.mask);
        EXPECT_EQ(s.expected, rv);
        EXPECT_EQ(s.maskAfter, reactor.GetRegisteredMask(7));
        EXPECT_EQ(s.registerHooks, reactor.m_nRegisterHooks);
        EXPECT_EQ(s.removeHooks, reactor.m_nRemoveHooks);
    }
    // RemoveHandler never calls OnClose.
    EXPECT_TRUE(h.Calls().empty());
    EXPECT_TRUE(other.Calls().empty());

    // A refused hook stores nothing.
    CRecordingHandler refused(8);
    reactor.m_nRegisterResult = KW_ERROR_UNEXPECTED;
    EXPECT_EQ(KW_ERROR_UNEXPECTED, reactor.RegisterHandler(&refused, EH::READ_MASK));
    EXPECT_EQ(EH::NULL_MASK, reactor.GetRegisteredMask(8));

    // Open with registrations left is refused; Close drops them without OnClose.
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, reactor.Open());
    EXPECT_EQ(KW_OK, reactor.Close());
    EXPECT_EQ(0u, reactor.GetHandlerCount());
    EXPECT_TRUE(h.Calls().empty());
    // Without a timer queue, timers are refused.
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, reactor.ScheduleTimer(NULL, NULL, CKwTimeValue(1, 0), 1));
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, reactor.CancelTimer(NULL));
}

// Each case gets a fresh reactor and handler. Input is called before output, and a failure ends
// the dispatch: the handler is removed and OnClose follows.
TEST(CKwReactorBaseTest, DispatchOfOneNotification)
{
    const EH::MASK RW = EH::READ_MASK | EH::WRITE_MASK;
    struct Case
    {
        const char* name;
        EH::MASK registered;
        EH::MASK notified;
        // Two rows differ in this flag alone and expect the same: bits that are not registered
        // reach no callback, whether notified directly or through a notify.
        BOOL isNotify;
        int inputResult;
        int outputResult;
        int expected;
        std::vector<std::string> calls;
        bool stillRegistered;
    };
    // OnClose is given the mask that was registered, not the bits notified: the row where output
    // fails notifies just WRITE and still expects both.
    const std::string closeRW = "close:" + std::to_string(RW);
    // How two results become one: -2 and -2 give KW_ERROR_WOULD_BLOCK, while -2 and 0 give KW_OK,
    // because one callback did its work. -1 from input gives KW_ERROR_FAILURE without trying
    // output, and a close bit goes ahead of a read bit in the same notification.
    const Case cases[] = {
        {"read and write both handled", RW, RW, FALSE, 0, 0, KW_OK, {"input", "output"}, true},
        {"input would block, output still called",
         RW,
         RW,
         FALSE,
         -2,
         -2,
         KW_ERROR_WOULD_BLOCK,
         {"input", "output"},
         true},
        {"input would block, output handled", RW, RW, FALSE, -2, 0, KW_OK, {"input", "output"}, true},
        {"input fails: no output, removed, OnClose", RW, RW, FALSE, -1, 0, KW_ERROR_FAILURE, {"input", closeRW}, false},
        {"output fails: removed, OnClose",
         RW,
         EH::WRITE_MASK,
         FALSE,
         0,
         -1,
         KW_ERROR_FAILURE,
         {"output", closeRW},
         false},
        {"close notification", RW, EH::CLOSE_MASK, FALSE, 0, 0, KW_ERROR_FAILURE, {closeRW}, false},
        {"close together with read",
         RW,
         EH::READ_MASK | EH::CLOSE_MASK,
         FALSE,
         0,
         0,
         KW_ERROR_FAILURE,
         {closeRW},
         false},
        {"bits not registered", EH::READ_MASK, EH::WRITE_MASK, FALSE, 0, 0, KW_OK, {}, true},
        {"notify for bits not registered", EH::READ_MASK, EH::WRITE_MASK, TRUE, 0, 0, KW_OK, {}, true},
        {"accept is input", EH::ACCEPT_MASK, EH::ACCEPT_MASK, FALSE, 0, 0, KW_OK, {"input"}, true},
        {"connect is output", EH::CONNECT_MASK, EH::CONNECT_MASK, FALSE, 0, 0, KW_OK, {"output"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestReactor reactor;
        ASSERT_EQ(KW_OK, reactor.Open());
        CRecordingHandler h(11);
        h.m_nInputResult = c.inputResult;
        h.m_nOutputResult = c.outputResult;
        ASSERT_EQ(KW_OK, reactor.RegisterHandler(&h, c.registered));
        EXPECT_EQ(c.expected, reactor.ProcessHandleEvent(11, c.notified, 0, c.isNotify));
        EXPECT_EQ(c.calls, h.Calls());
        EXPECT_EQ(c.stillRegistered, reactor.GetRegisteredMask(11) != EH::NULL_MASK);
    }

    CTestReactor reactor;
    ASSERT_EQ(KW_OK, reactor.Open());
    // Handle 12 was never registered.
    EXPECT_EQ(KW_ERROR_NOT_FOUND, reactor.ProcessHandleEvent(12, EH::READ_MASK, 0, FALSE));

    // A handler that removed itself inside a failing callback gets no second removal and no OnClose.
    CRecordingHandler self(13);
    // The callback removes its own entry and then reports failure, so the dispatcher must look the
    // entry up again before it cleans up. One remove hook and no close record show that it did.
    self.m_OnInput = [&](KW_HANDLE) {
        reactor.RemoveHandler(&self, EH::ALL_EVENTS_MASK);
        return -1;
    };
    ASSERT_EQ(KW_OK, reactor.RegisterHandler(&self, EH::READ_MASK));
    EXPECT_EQ(KW_ERROR_FAILURE, reactor.ProcessHandleEvent(13, EH::READ_MASK, 0, FALSE));
    EXPECT_EQ((std::vector<std::string>{"input"}), self.Calls());
    EXPECT_EQ(1, reactor.m_nRemoveHooks);
}

// Records the pending count seen when it runs: a batch of at most five is popped at once.
class CBatchEvent : public IKwEvent
{
public:
    // Keeps both pointers without owning them: the vector has to outlive the event.
    CBatchEvent(IKwEventQueue* aQueue, std::vector<DWORD>* aSeen) : m_pQueue(aQueue), m_pSeen(aSeen) {}
    int OnEventFire() override
    {
        // The count leaves out the batch that is running, since those events were taken from the
        // queue before the first of them ran.
        m_pSeen->push_back(m_pQueue->GetPendingEventsCount());
        return KW_OK;
    }

private:
    IKwEventQueue* m_pQueue;
    std::vector<DWORD>* m_pSeen;
};

TEST(CKwReactorWin32MessageTest, MainReactorRunsEventsInBatchesOfFive)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    IKwReactor* pReactor = pManager->GetThreadReactor(CKwThreadManager::TT_MAIN);
    ASSERT_NE(nullptr, pReactor);

    std::vector<DWORD> seen;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(KW_OK, pReactor->PostEvent(new CBatchEvent(pReactor, &seen)));
    // The main reactor's events run inside this pump on the test thread, so seen needs no lock.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return seen.size() == 12; }, 5000));
    // Twelve events in batches of five: the first batch leaves 7, the second 2, and the last two
    // events see an empty queue.
    EXPECT_EQ((std::vector<DWORD>{7, 7, 7, 7, 7, 2, 2, 2, 2, 2, 0, 0}), seen);
}

// An event may run a message loop of its own. What is posted meanwhile must wait until that event
// has returned, or events would nest inside each other.
TEST(CKwReactorWin32MessageTest, EventThatPumpsMessagesDoesNotRunTheNextBatchInsideIt)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    IKwReactor* pReactor = pManager->GetThreadReactor(CKwThreadManager::TT_MAIN);

    struct CStep : public IKwEvent
    {
        std::vector<std::string>* m_pLog;
        std::string m_Name;
        // Optional work done between the begin and end records.
        std::function<void()> m_Inside;
        int OnEventFire() override
        {
            m_pLog->push_back(m_Name + " begin");
            if (m_Inside)
                m_Inside();
            m_pLog->push_back(m_Name + " end");
            return KW_OK;
        }
    };
    std::vector<std::string> log;
    CStep* pModal = new CStep;
    pModal->m_pLog = &log;
    pModal->m_Name = "modal";
    // Posts a second event and pumps long enough for its notification to arrive while the first is
    // still running.
    pModal->m_Inside = [&] {
        CStep* pLater = new CStep;
        pLater->m_pLog = &log;
        pLater->m_Name = "later";
        EXPECT_EQ(KW_OK, pReactor->PostEvent(pLater));
        KwPlatformPumpFor(100); // a nested message loop, as a modal dialog runs
    };
    ASSERT_EQ(KW_OK, pReactor->PostEvent(pModal));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return log.size() == 4; }, 5000));
    // Had the nested loop run the next batch, "later begin" and "later end" would stand between
    // the two modal records.
    EXPECT_EQ((std::vector<std::string>{"modal begin", "modal end", "later begin", "later end"}), log);
}

// A framework event and a window message posted on the main thread run in the order they were posted.
static std::vector<std::string>* g_pOrderLog = nullptr;

// A window of the test thread whose messages go to aProc, its class registered on the way.
static HWND MakeTestWindow(const char* aClass, WNDPROC aProc)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = aProc;
    cls.lpszClassName = aClass;
    // The result is not checked here: without a class the window creation returns NULL, and the
    // callers assert on that.
    RegisterClassA(&cls);
    return CreateWindowExA(0, aClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

static LRESULT CALLBACK OrderWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // A window procedure has no access to the test's locals, so the log is reached through the
    // global. wParam carries the number that ends up in the text.
    if (aMessage == WM_USER + 7 && g_pOrderLog != nullptr) {
        g_pOrderLog->push_back("message " + std::to_string(aWParam));
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Tries both orders, event before message and then message before event, so that neither kind can
// simply have priority over the other.
TEST(CKwReactorWin32MessageTest, PostedEventAndWindowMessageKeepTheirOrder)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    IKwReactor* pReactor = pManager->GetThreadReactor(CKwThreadManager::TT_MAIN);
    ASSERT_NE(nullptr, pReactor);
    HWND wnd = MakeTestWindow("KwReactorOrderWindow", &OrderWindowProc);
    ASSERT_NE(nullptr, wnd);

    struct CLogEvent : public IKwEvent
    {
        std::vector<std::string>* m_pLog;
        std::string m_Name;
        int OnEventFire() override
        {
            m_pLog->push_back(m_Name);
            return KW_OK;
        }
    };
    std::vector<std::string> log;
    g_pOrderLog = &log;
    // The ASSERT inside leaves just this lambda, not the test. A failed post would still show up,
    // as the pump would never see the expected count.
    auto event = [&](const char* aName) {
        CLogEvent* p = new CLogEvent;
        p->m_pLog = &log;
        p->m_Name = aName;
        ASSERT_EQ(KW_OK, pReactor->PostEvent(p));
    };
    event("event 1");
    ASSERT_TRUE(PostMessageA(wnd, WM_USER + 7, 1, 0));
    // The first pair has to be finished before the second is posted, so that each pair is judged
    // by itself.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return log.size() == 2; }, 5000));
    ASSERT_TRUE(PostMessageA(wnd, WM_USER + 7, 2, 0));
    event("event 2");
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return log.size() == 4; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"event 1", "message 1", "message 2", "event 2"}), log);
    // Cleared while log still exists, so that a late message cannot write through a dangling
    // pointer.
    g_pOrderLog = nullptr;
    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(wnd);
    UnregisterClassA("KwReactorOrderWindow", nullptr);
}

TEST(CKwReactorWin32MessageTest, MainReactorServesNoSocketsAndOpensOnce)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    IKwReactor* pReactor = pManager->GetThreadReactor(CKwThreadManager::TT_MAIN);
    CRecordingHandler h(5);
    EXPECT_EQ(KW_ERROR_UNEXPECTED, pReactor->RegisterHandler(&h, EH::READ_MASK));
    // Opening a second time is refused and must leave the running reactor as it was; the event
    // posted below proves that it still works.
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, pReactor->Open());
    // Still open: posts are run.
    std::vector<DWORD> seen;
    ASSERT_EQ(KW_OK, pReactor->PostEvent(new CBatchEvent(pReactor, &seen)));
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return seen.size() == 1; }, 5000));
}

// The tests run on one thread and the reactor on another. The helpers therefore carry registration
// and removal over to the network thread, and sockets are collected here for closing at the end.
class CNetworkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = CKwThreadManager::Instance();
        ASSERT_NE(nullptr, m_pManager);
        m_pReactor = m_pManager->GetThreadReactor(CKwThreadManager::TT_NETWORK);
        ASSERT_NE(nullptr, m_pReactor);
    }
    void TearDown() override
    {
        // A test that closes a socket itself must also take it out of m_Sockets. Otherwise it is
        // closed a second time here, when its number may already belong to another socket.
        for (SOCKET s : m_Sockets)
            closesocket(s);
    }
    // Passes the socket through, so it can wrap the creating call; an invalid one is returned but
    // not kept.
    SOCKET Track(SOCKET s)
    {
        if (s != INVALID_SOCKET)
            m_Sockets.push_back(s);
        return s;
    }
    // A listening socket on 127.0.0.1 and a free port.
    SOCKET Listen(sockaddr_in& aAddr)
    {
        SOCKET s = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        memset(&aAddr, 0, sizeof(aAddr));
        aAddr.sin_family = AF_INET;
        aAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port. getsockname then writes the chosen one back
        // into aAddr, which the tests use to connect.
        aAddr.sin_port = 0;
        EXPECT_EQ(0, bind(s, (sockaddr*)&aAddr, sizeof(aAddr)));
        EXPECT_EQ(0, listen(s, 16));
        int len = sizeof(aAddr);
        EXPECT_EQ(0, getsockname(s, (sockaddr*)&aAddr, &len));
        return s;
    }
    // Runs on the network thread and brings the reactor's result back to the caller.
    int Register(IKwEventHandler* aEh, EH::MASK aMask)
    {
        return OnNetwork([this, aEh, aMask] { return m_pReactor->RegisterHandler(aEh, aMask); });
    }
    // Needed before a handler on the test's stack goes out of scope. The result is ignored,
    // because a close may already have removed the entry.
    void Unregister(IKwEventHandler* aEh)
    {
        OnNetwork([this, aEh] {
            m_pReactor->RemoveHandler(aEh, EH::ALL_EVENTS_MASK);
            return 0;
        });
    }
    // Pumps this thread's messages while it waits, and gives up after 10000 with false instead of
    // hanging.
    static bool WaitFor(std::function<bool()> aDone) { return KwPlatformPumpUntil(aDone, 10000); }

    CKwThreadManager* m_pManager = NULL;
    IKwReactor* m_pReactor = NULL;
    std::vector<SOCKET> m_Sockets;
};

TEST_F(CNetworkFixture, SocketEventsTranslateToHandlerCalls)
{
    // Unconnected sockets registered with the network reactor get no real events; crafted socket messages
    // show the translation (the window's owner runs them in order, so a send after them finds them done).
    CKwReactorWin32Message* pWin = dynamic_cast<CKwReactorWin32Message*>(m_pReactor);
    ASSERT_NE(nullptr, pWin);
    const EH::MASK all = EH::ACCEPT_MASK | EH::CONNECT_MASK | EH::READ_MASK | EH::WRITE_MASK;
    const std::string closeAll = "close:" + std::to_string(all);
    struct Case
    {
        const char* name;
        WORD event;
        WORD error;
        std::vector<std::string> calls;
    };
    // An error word overrides the event: FD_CONNECT and FD_READ with an error end in a close and
    // never reach OnOutput or OnInput. The close records carry the full registered mask.
    const Case cases[] = {
        {"FD_READ", FD_READ, 0, {"input"}},
        {"FD_WRITE", FD_WRITE, 0, {"output"}},
        {"FD_ACCEPT", FD_ACCEPT, 0, {"input"}},
        {"FD_CONNECT", FD_CONNECT, 0, {"output"}},
        {"FD_CLOSE", FD_CLOSE, 0, {closeAll}},
        {"FD_CONNECT with an error (refused)", FD_CONNECT, WSAECONNREFUSED, {closeAll}},
        {"FD_READ with an error", FD_READ, WSAECONNRESET, {closeAll}},
        {"FD_OOB is not dispatched", FD_OOB, 0, {}},
    };
    // A marker socket message posted behind each crafted one: when the marker is handled, so is the case.
    SOCKET markerSock = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    CRecordingHandler marker((KW_HANDLE)markerSock);
    ASSERT_EQ(KW_OK, Register(&marker, EH::READ_MASK));
    size_t markers = 0;
    // The handler and its socket are new for each case, because the close cases remove the
    // registration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOCKET s = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        CRecordingHandler h((KW_HANDLE)s);
        ASSERT_EQ(KW_OK, Register(&h, all));
        // The event is in the low word and the error in the high word, the layout Winsock uses for
        // its own socket messages.
        ASSERT_TRUE(PostMessageA(pWin->GetNotifyWindow(), WM_KW_SOCKET_NOTIFY, (WPARAM)s, MAKELONG(c.event, c.error)));
        ASSERT_TRUE(
            PostMessageA(pWin->GetNotifyWindow(), WM_KW_SOCKET_NOTIFY, (WPARAM)markerSock, MAKELONG(FD_READ, 0)));
        ++markers;
        // Waiting on the marker instead of on h also works for FD_OOB, which must cause no call at
        // all. The marker stays registered and gains one record per case.
        ASSERT_TRUE(WaitFor([&] { return marker.Calls().size() == markers; }));
        EXPECT_EQ(c.calls, h.Calls());
        // h lives on the stack of this iteration, so the reactor has to let go of it before the
        // next one starts.
        Unregister(&h);
    }
    Unregister(&marker);
}

TEST_F(CNetworkFixture, LoopbackAcceptConnectRefusedAndCloseWithUnreadBytes)
{
    sockaddr_in addr;
    SOCKET listener = Listen(addr);

    // Accept: the listener's OnInput accepts the connection.
    CRecordingHandler acceptor((KW_HANDLE)listener);
    // Written on the network thread and polled by the test thread, hence atomic.
    std::atomic<SOCKET> accepted{INVALID_SOCKET};
    acceptor.m_OnInput = [&](KW_HANDLE aFd) {
        SOCKET s = accept((SOCKET)aFd, NULL, NULL);
        if (s != INVALID_SOCKET)
            accepted = s;
        return 0;
    };
    ASSERT_EQ(KW_OK, Register(&acceptor, EH::ACCEPT_MASK));

    // A non-blocking connect that succeeds: connect (output), then write readiness (output again), no close.
    SOCKET client = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    CRecordingHandler connector((KW_HANDLE)client);
    // Registered before connecting, so the outcome of the connect has a handler to go to.
    ASSERT_EQ(KW_OK, Register(&connector, EH::CONNECT_MASK | EH::WRITE_MASK));
    // WSAGetLastError is kept per thread, so it is read in the same lambda that connects, on the
    // network thread.
    int rvConnect =
        OnNetwork([&] { return connect(client, (sockaddr*)&addr, sizeof(addr)) == 0 ? 0 : WSAGetLastError(); });
    EXPECT_TRUE(rvConnect == 0 || rvConnect == WSAEWOULDBLOCK) << rvConnect;
    // Waits for both ends, since the accept and the two output calls may come in either order.
    ASSERT_TRUE(WaitFor([&] { return accepted.load() != INVALID_SOCKET && connector.Calls().size() >= 2; }));
    // Tracked here and not inside the callback: m_Sockets has no lock and belongs to the test
    // thread.
    Track(accepted.load());
    EXPECT_EQ((std::vector<std::string>{"input"}), acceptor.Calls());
    EXPECT_EQ((std::vector<std::string>{"output", "output"}), connector.Calls());

    // A refused connect: the connector is removed and gets OnClose, never OnOutput.
    sockaddr_in deadAddr;
    // Listening and then closing yields a port that was free a moment ago and has no listener now,
    // so a connect to it is refused.
    SOCKET dead = Listen(deadAddr);
    closesocket(dead);
    // Already closed above, so it must not be closed again by TearDown.
    m_Sockets.erase(std::remove(m_Sockets.begin(), m_Sockets.end(), dead), m_Sockets.end());
    SOCKET refusedSock = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    CRecordingHandler refused((KW_HANDLE)refusedSock);
    const EH::MASK connectMasks = EH::CONNECT_MASK | EH::WRITE_MASK | EH::READ_MASK;
    ASSERT_EQ(KW_OK, Register(&refused, connectMasks));
    // The return value says nothing final: the refusal arrives later, through the handler.
    OnNetwork([&] { return connect(refusedSock, (sockaddr*)&deadAddr, sizeof(deadAddr)); });
    ASSERT_TRUE(WaitFor([&] { return !refused.Calls().empty(); }));
    EXPECT_EQ((std::vector<std::string>{"close:" + std::to_string(connectMasks)}), refused.Calls());
    // The mask is read on the network thread, where the reactor changes its table.
    EXPECT_EQ(EH::NULL_MASK, OnNetwork([&] {
                  return (int)static_cast<CKwReactorBase*>(dynamic_cast<CKwReactorWin32Message*>(m_pReactor))
                      ->GetRegisteredMask((KW_HANDLE)refusedSock);
              }));

    // The peer sends 10 bytes and closes. The server side handler leaves the first input unread (busy), so
    // the close finds the bytes still there: they come as input first, then the close, from one message.
    SOCKET server = accepted.load();
    CRecordingHandler reader((KW_HANDLE)server);
    std::atomic<int> bytesRead{0};
    std::atomic<int> inputs{0};
    reader.m_OnInput = [&](KW_HANDLE aFd) {
        // The first call leaves the 10 bytes in the socket on purpose. Any later call reads, so
        // the bytes can be seen to arrive before the close.
        if (inputs++ == 0)
            return 0;
        char buf[64];
        int n = recv((SOCKET)aFd, buf, sizeof(buf), 0);
        if (n > 0)
            bytesRead += n;
        reader.Record("read:" + std::to_string(n));
        return 0;
    };
    ASSERT_EQ(KW_OK, Register(&reader, EH::READ_MASK));
    ASSERT_EQ(10, send(client, "0123456789", 10, 0));
    // The client may close only after the first input was passed over; otherwise that input and
    // the close could not be told apart.
    ASSERT_TRUE(WaitFor([&] { return inputs.load() >= 1; }));
    // The connector is taken off the reactor before its socket is closed, so the closing cannot
    // reach it.
    Unregister(&connector);
    closesocket(client);
    m_Sockets.erase(std::remove(m_Sockets.begin(), m_Sockets.end(), client), m_Sockets.end());
    ASSERT_TRUE(WaitFor([&] { return reader.Has("close:" + std::to_string(EH::READ_MASK)); }));
    std::vector<std::string> calls = reader.Calls();
    // At least four records: the input left unread, then "input", "read:10" and the close. Just
    // the last three are checked by position, counted from the end.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("input", calls[calls.size() - 3]);
    EXPECT_EQ("read:10", calls[calls.size() - 2]);
    EXPECT_EQ("close:" + std::to_string(EH::READ_MASK), calls.back());
    EXPECT_EQ(10, bytesRead.load());

    // The remaining registration: connector was removed above, and refused and reader were removed
    // by their closes.
    Unregister(&acceptor);
}

// The network thread's reactor on a held clock: its timers fire on the advances that make them due (within one
// tick of the reactor), never on real time passing, and the test never sleeps for them.
TEST(CKwReactorThreadTest, NetworkReactorTimersFireOnTheAdvancesOfAHeldClockOnly)
{
    // Held for the whole test: virtual time moves on the advances below and not by itself.
    CKwTestClockHeld held;
    IKwTimerQueue* pQueue = CKwThreadManager::Instance()->GetThreadTimerQueue(CKwThreadManager::TT_NETWORK);
    ASSERT_NE(nullptr, pQueue);
    struct CRecorder : public IKwTimerHandler
    {
        std::mutex m_Mutex;
        std::vector<ULONGLONG> m_Fired; // virtual ms
        DWORD m_Tid = 0;
        void OnTimeout(const CKwTimeValue&, void*) override
        {
            // The timers fire on the network thread while the test reads the list, so both sides
            // lock.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Fired.push_back(GetTickCount64());
            m_Tid = GetCurrentThreadId();
        }
        std::vector<ULONGLONG> Fired()
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            return m_Fired;
        }
    } once, every;
    // Lets pending work finish first, so that start is read at a quiet moment.
    KwTestSettle();
    const ULONGLONG start = GetTickCount64();
    OnNetworkVoid([&] {
        // The interval is given in seconds and microseconds, so this is 500 ms, once; the next
        // timer is 200 ms, three times. Both are scheduled in one call on the network thread while
        // the clock stands still, so both count from start.
        EXPECT_EQ(KW_OK, pQueue->ScheduleTimer(&once, NULL, CKwTimeValue(0, 500000), 1));
        EXPECT_EQ(KW_OK, pQueue->ScheduleTimer(&every, NULL, CKwTimeValue(0, 200000), 3));
    });

    // Real time alone moves nothing.
    KwPlatformPumpFor(100);
    KwTestSettle();
    EXPECT_EQ(start, GetTickCount64());
    EXPECT_TRUE(once.Fired().empty());
    EXPECT_TRUE(every.Fired().empty());

    // Stops one tick short of 500 ms. By then the repeating timer has passed 200 and 400, which
    // gives its 2 firings.
    KwTestAdvance(500 - kKwTestTickMs);
    EXPECT_TRUE(once.Fired().empty()) << "a tick before it is due";
    EXPECT_EQ(2u, every.Fired().size());
    // Two ticks carry the clock over the 500 ms mark; the bounds below allow the firing to be late
    // by less than that.
    KwTestAdvance(2 * kKwTestTickMs);
    std::vector<ULONGLONG> fired = once.Fired();
    ASSERT_EQ(1u, fired.size());
    EXPECT_GE(fired[0], start + 500);
    EXPECT_LT(fired[0], start + 500 + 2 * kKwTestTickMs);

    KwTestAdvance(2000);
    EXPECT_EQ(1u, once.Fired().size());
    fired = every.Fired();
    ASSERT_EQ(3u, fired.size()) << "three periods, then it is done";
    // The lower bounds are 200, 400 and 600 ms after start: a firing may come late by a tick but
    // never early.
    for (size_t i = 0; i < fired.size(); ++i) {
        EXPECT_GE(fired[i], start + 200 * (i + 1)) << i;
    }
    EXPECT_EQ(CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK)->GetThreadId(), every.m_Tid);
    // Both timers have run out by now. Cancelling still makes sure that the queue keeps no pointer
    // to these locals.
    OnNetworkVoid([&] {
        pQueue->CancelTimer(&once);
        pQueue->CancelTimer(&every);
    });
}

namespace {

// What the timers of the advance test saw, in the order it happened, with the clock's reading (virtual ms).
struct CDueLog
{
    std::mutex m_Mutex;
    std::vector<std::pair<std::string, ULONGLONG>> m_Seen;
    void Add(const std::string& aWhat)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The clock is read under the lock, so the order of the entries and their times agree when
        // two threads add at once.
        m_Seen.emplace_back(aWhat, GetTickCount64());
    }
};

// The window procedure has no other way to reach the log of the running test.
CDueLog* g_pDueLog = nullptr;

LRESULT CALLBACK DueWindowProc(HWND aWnd, UINT aMsg, WPARAM aWParam, LPARAM aLParam)
{
    if (aMsg == WM_TIMER && g_pDueLog != nullptr) {
        g_pDueLog->Add("window");
        // A window timer repeats until it is killed; stopping it here leaves one "window" entry.
        KillTimer(aWnd, aWParam);
        return 0;
    }
    return DefWindowProcA(aWnd, aMsg, aWParam, aLParam);
}

} // namespace

// A long advance goes from one due time to the next, not in ticks: each timer of the network thread's queue and each
// window timer fires with the clock reading its due time, in due order, and work a timer posts runs before the next
// due time is taken. Eleven 30-second periods take a few dozen advances, not eleven thousand ticks.
TEST(CKwReactorThreadTest, AdvanceFiresEachTimerAtItsDueTimeAndRunsItsWorkBeforeTheNext)
{
    CKwTestClockHeld held;
    IKwTimerQueue* pQueue = CKwThreadManager::Instance()->GetThreadTimerQueue(CKwThreadManager::TT_NETWORK);
    ASSERT_NE(nullptr, pQueue);
    CDueLog log;
    g_pDueLog = &log;
    struct CNamed : public IKwTimerHandler
    {
        CDueLog* m_pLog = nullptr;
        std::string m_Name;
        // Runs on the network thread right after the firing was logged.
        std::function<void()> m_Then;
        void OnTimeout(const CKwTimeValue&, void*) override
        {
            m_pLog->Add(m_Name);
            if (m_Then)
                m_Then();
        }
    } early, keepAlive, poster, follower;
    early.m_pLog = keepAlive.m_pLog = poster.m_pLog = follower.m_pLog = &log;
    early.m_Name = "early";
    keepAlive.m_Name = "keep-alive";
    poster.m_Name = "poster";
    follower.m_Name = "follower";
    IKwEventQueue* pNetworkEvents =
        CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK)->GetEventQueue();
    // Fires at 1000 ms, posts an event and schedules a timer 7 ms ahead. The event must be logged
    // at 1000 and the timer at 1007: if the clock moved on before the posted work ran, the first
    // time would be wrong.
    poster.m_Then = [&] {
        EXPECT_EQ(KW_OK, pNetworkEvents->PostEvent(new CKwTestCallEvent([&] {
            log.Add("posted work");
            return 0;
        })));
        pQueue->ScheduleTimer(&follower, NULL, CKwTimeValue(0, 7000), 1);
    };
    int advances = 0;
    // Counts how often the clock is moved; the captureless lambda gets the counter through its
    // pointer argument.
    const int hook = KwPlatformClockAddHook([](void* aCount) { ++*static_cast<int*>(aCount); }, &advances);

    KwTestSettle();
    const ULONGLONG start = GetTickCount64();
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_OK, pQueue->ScheduleTimer(&early, NULL, CKwTimeValue(0, 45000), 1));
        // Eleven periods of 30 s are 330 s, exactly the advance below, so the last firing is due
        // on the final millisecond and must be included.
        EXPECT_EQ(KW_OK, pQueue->ScheduleTimer(&keepAlive, NULL, CKwTimeValue(30, 0), 11));
        EXPECT_EQ(KW_OK, pQueue->ScheduleTimer(&poster, NULL, CKwTimeValue(1, 0), 1));
    });
    HWND wnd = MakeTestWindow("KwReactorDueWindow", &DueWindowProc);
    ASSERT_NE(nullptr, wnd);
    // This timer belongs to the test thread, so the advance has to take due times from two threads
    // and put them in one order.
    EXPECT_NE(0u, SetTimer(wnd, 5, 100, nullptr));
    KwTestAdvance(330000);
    // Removed before the test ends, because the hook holds the address of the local counter.
    KwPlatformClockRemoveHook(hook);
    DestroyWindow(wnd);
    UnregisterClassA("KwReactorDueWindow", nullptr);

    std::vector<std::pair<std::string, ULONGLONG>> expected = {
        {"early", 45}, {"window", 100}, {"poster", 1000}, {"posted work", 1000}, {"follower", 1007}};
    // Appended behind the others because the first keep-alive, at 30000, is later than the
    // follower at 1007.
    for (ULONGLONG i = 1; i <= 11; ++i)
        expected.emplace_back("keep-alive", 30000 * i);
    std::vector<std::pair<std::string, ULONGLONG>> seen;
    {
        std::lock_guard<std::mutex> lock(log.m_Mutex);
        // Times are made relative to start, so the expected list does not depend on the clock's
        // reading at the beginning.
        for (const auto& entry : log.m_Seen)
            seen.emplace_back(entry.first, entry.second - start);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(start + 330000, GetTickCount64());
    // There are 15 different due times: four single ones and eleven keep-alives. The limit leaves
    // room for some extra steps but not for going tick by tick.
    EXPECT_LT(advances, 40);
    g_pDueLog = nullptr;
}

TEST(CKwReactorThreadTest, OwnReactorThreadTicksTimersAndStopsFromAnotherThread)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    CKwThread* pThread = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateReactorThread(5001, CKwThreadManager::CreateNetworkReactor(), pThread));
    ASSERT_NE(nullptr, pThread->GetTimerQueue());
    // The reactor itself is the thread's event queue, so posting to the thread wakes the loop that
    // also serves its sockets and timers.
    EXPECT_EQ(static_cast<IKwEventQueue*>(pThread->GetReactor()), pThread->GetEventQueue());

    // With nothing registered and no events, the tick drives the timers.
    struct CCounter : public IKwTimerHandler
    {
        std::atomic<int> m_nFired{0};
        DWORD m_Tid = 0;
        void OnTimeout(const CKwTimeValue&, void*) override
        {
            // Stored before the counter is raised: the test waits for the atomic counter and then
            // reads this plain member.
            m_Tid = GetCurrentThreadId();
            ++m_nFired;
        }
    } counter;
    struct CSchedule : public IKwEvent
    {
        IKwTimerQueue* m_pQueue;
        IKwTimerHandler* m_pEh;
        // The last argument 0 sets no number of firings, so the timer is still active when the
        // thread is stopped.
        int OnEventFire() override { return m_pQueue->ScheduleTimer(m_pEh, NULL, CKwTimeValue(0, 200000), 0); }
    };
    CSchedule* pSchedule = new CSchedule;
    pSchedule->m_pQueue = pThread->GetTimerQueue();
    pSchedule->m_pEh = &counter;
    // Sent instead of posted, because the clock advances below count on the timer being in the
    // queue.
    ASSERT_EQ(KW_OK, pThread->GetEventQueue()->SendEvent(pSchedule));
    // A deferred deletion far off: the close runs it on the thread rather than drop it.
    CCounter atClose;
    struct CScheduleAtClose : public IKwEvent
    {
        IKwTimerQueue* m_pQueue;
        IKwTimerHandler* m_pEh;
        int OnEventFire() override
        {
            // Due in an hour, far beyond the 400 ms this test advances before the stop, so a run
            // can only come from the close. The special argument marks the timer to be run then.
            return m_pQueue->ScheduleTimer(m_pEh, KwTimerRunAtCloseArg(), CKwTimeValue(3600, 0), 1);
        }
    };
    CScheduleAtClose* pAtClose = new CScheduleAtClose;
    pAtClose->m_pQueue = pThread->GetTimerQueue();
    pAtClose->m_pEh = &atClose;
    ASSERT_EQ(KW_OK, pThread->GetEventQueue()->SendEvent(pAtClose));
    // One period at a time, waiting for the firing before the next advance, so two periods cannot
    // merge into one.
    for (int i = 1; i <= 2; ++i) {
        KwPlatformClockAdvance(200);
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return counter.m_nFired.load() >= i; }, 10000));
    }
    EXPECT_EQ(pThread->GetThreadId(), counter.m_Tid);

    EXPECT_EQ(0, atClose.m_nFired.load());

    // Stop from this thread: the loop ends by the next tick, the reactor is closed (timers dropped but the deferred
    // deletion, the queue refuses), and the thread ends.
    ASSERT_EQ(KW_OK, pThread->Stop(NULL));
    // After the join the thread no longer writes, so the plain members can be read below.
    EXPECT_EQ(KW_OK, pThread->Join(10000));
    EXPECT_EQ(1, atClose.m_nFired.load());
    EXPECT_EQ(pThread->GetThreadId(), atClose.m_Tid);
    int firedAtStop = counter.m_nFired.load();
    // Five periods of the repeating timer. It was still active at the stop, so an unchanged count
    // shows that the close dropped it.
    KwPlatformClockAdvance(1000);
    EXPECT_EQ(firedAtStop, counter.m_nFired.load());
    pThread->Destory(0);
}

} // namespace

namespace {

// Regression: events whose notification could not be posted (here: posted before the reactor had its window)
// are not stranded; the periodic tick runs them.
TEST(CKwReactorThreadTest, EventsWithALostNotificationRunOnTheTick)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    IKwReactor* pReactor = CKwThreadManager::CreateNetworkReactor();
    std::atomic<int> ran{0};
    struct CCount : public IKwEvent
    {
        std::atomic<int>* m_pRan;
        int OnEventFire() override
        {
            ++*m_pRan;
            return KW_OK;
        }
    };
    // Seven is more than one batch of five, so the first batch must not be the last one to run.
    for (int i = 0; i < 7; ++i) {
        CCount* pEvent = new CCount;
        pEvent->m_pRan = &ran;
        EXPECT_EQ(KW_OK, pReactor->PostEvent(pEvent)); // queued; its notification failed
    }
    CKwThread* pThread = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateReactorThread(6001, pReactor, pThread));
    // Up to 20 advances with a short wait after each. The wait's result is not used, as the loop
    // condition and the check below look at the counter again.
    for (int i = 0; i < 20 && ran.load() < 7; ++i) {
        KwPlatformClockAdvance(30);
        KwPlatformPumpUntil([&] { return ran.load() >= 7; }, 200);
    }
    EXPECT_EQ(7, ran.load());
    pThread->Stop(NULL);
    EXPECT_EQ(KW_OK, pThread->Join(10000));
    pThread->Destory(0);
}

} // namespace

namespace {

// What ran on a reactor thread of its own, in order: events and the window messages they posted.
std::mutex g_OwnLoopMutex;
std::vector<std::string> g_OwnLoopLog;

// Called by the events and the window procedure on the reactor thread; the test thread reads the
// log under the same mutex.
void OwnLoopRecord(const std::string& aWhat)
{
    std::lock_guard<std::mutex> lock(g_OwnLoopMutex);
    g_OwnLoopLog.push_back(aWhat);
}

LRESULT CALLBACK OwnLoopWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_USER + 9) {
        OwnLoopRecord("message");
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// A reactor running its own loop takes its own notifications back without the queue only while nothing else is
// posted: a window message posted before a batch's re-notification still runs before the next batch, and the
// batches stay five events each.
TEST(CKwReactorThreadTest, OwnLoopRunsMessagesPostedBeforeARenotificationBeforeTheNextBatch)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);
    CKwThread* pThread = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateReactorThread(5002, CKwThreadManager::CreateNetworkReactor(), pThread));
    IKwEventQueue* pQueue = pThread->GetEventQueue();

    struct CStep : public IKwEvent
    {
        // Used to read how many events are still waiting when this one runs.
        IKwEventQueue* m_pQueue = NULL;
        HWND m_Window = NULL;
        int m_Index = 0;
        bool m_bPost = false;
        int OnEventFire() override
        {
            // Records the index and the events still queued: "e1/7" is the first event of a batch
            // of five out of twelve. The second number thus shows where batches begin and end.
            OwnLoopRecord("e" + std::to_string(m_Index) + "/" + std::to_string(m_pQueue->GetPendingEventsCount()));
            if (m_bPost)
                PostMessageA(m_Window, WM_USER + 9, 0, 0);
            return KW_OK;
        }
    };
    // Runs on the reactor thread: makes the window there, then posts the twelve events (and the message when
    // asked to before them).
    struct CStart : public IKwEvent
    {
        IKwEventQueue* m_pQueue = NULL;
        HWND* m_pWindow = NULL;
        int m_PostAt = 0; // 0: before the events; else the event that posts the message
        std::atomic<bool>* m_pDone = NULL;
        int OnEventFire() override
        {
            // The window is made on the reactor thread, since Windows delivers messages to the
            // thread that created the window. It is made in the first case and reused in the later
            // ones.
            if (!*m_pWindow) {
                WNDCLASSA cls{};
                cls.lpfnWndProc = &OwnLoopWindowProc;
                cls.lpszClassName = "KwReactorOwnLoopWindow";
                RegisterClassA(&cls);
                *m_pWindow =
                    CreateWindowExA(0, "KwReactorOwnLoopWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            }
            if (m_PostAt == 0)
                PostMessageA(*m_pWindow, WM_USER + 9, 0, 0);
            // This event is still running while the twelve are posted, so they are all queued
            // before the first of them starts. That is what makes the counts 7, 2 and 0
            // predictable.
            for (int i = 1; i <= 12; ++i) {
                CStep* pStep = new CStep;
                pStep->m_pQueue = m_pQueue;
                pStep->m_Window = *m_pWindow;
                pStep->m_Index = i;
                pStep->m_bPost = i == m_PostAt;
                EXPECT_EQ(KW_OK, m_pQueue->PostEvent(pStep));
            }
            *m_pDone = true;
            return KW_OK;
        }
    };

    const std::vector<std::string> kEvents = {"e1/7", "e2/7", "e3/7", "e4/7",  "e5/7",  "e6/2",
                                              "e7/2", "e8/2", "e9/2", "e10/2", "e11/0", "e12/0"};
    // A message posted by an event runs when that event's batch is over: from e1 or e5 it lands at
    // place 5, from e6 or e9 at 10, from e11 or e12 at 12. Posted before the events, it comes
    // first, at 0.
    struct CCase
    {
        int m_PostAt;
        size_t m_MessageAt; // place of the message among the records
    } cases[] = {{0, 0}, {1, 5}, {5, 5}, {6, 10}, {9, 10}, {11, 12}, {12, 12}};
    HWND window = NULL;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_PostAt);
        {
            std::lock_guard<std::mutex> lock(g_OwnLoopMutex);
            // The log is shared by the cases, so it starts empty for each one.
            g_OwnLoopLog.clear();
        }
        std::atomic<bool> done{false};
        CStart* pStart = new CStart;
        pStart->m_pQueue = pQueue;
        pStart->m_pWindow = &window;
        pStart->m_PostAt = c.m_PostAt;
        pStart->m_pDone = &done;
        ASSERT_EQ(KW_OK, pQueue->PostEvent(pStart));
        // Takes and releases the lock on each call, so the reactor thread can keep recording
        // between polls.
        auto count = [] {
            std::lock_guard<std::mutex> lock(g_OwnLoopMutex);
            return g_OwnLoopLog.size();
        };
        // Thirteen records are the twelve events and the one message. done is waited for as well,
        // since the starting event writes to this local and must be through with it.
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return done.load() && count() == 13; }, 10000));
        std::vector<std::string> expected = kEvents;
        expected.insert(expected.begin() + c.m_MessageAt, "message");
        std::lock_guard<std::mutex> lock(g_OwnLoopMutex);
        EXPECT_EQ(expected, g_OwnLoopLog);
    }
    ASSERT_EQ(KW_OK, pThread->Stop(NULL));
    // The thread has to be finished before it is disposed of below.
    EXPECT_EQ(KW_OK, pThread->Join(10000));
    pThread->Destory(0);
}

} // namespace
