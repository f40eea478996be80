// Transport thread proxies: calls cross to the network thread as events, callbacks come back on the user's thread,
// blocked sends and disconnects in both directions.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "KwInetAddr.h"
#include "KwThreadProxyTestUtil.h"
#include "transport/KwTransportThreadProxy.h"
#include "KwUtilClasses.h"

namespace {

using namespace kwpxtest;

typedef CKwThreadManager TM;

// A transport proxy over a fake, made on the network thread as the acceptor and connector proxies make them,
// with the main thread as the user thread.
class CTransportProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        m_Sink.m_dwExpectTid = KwGetCurrentThreadId();
    }
    void Make(DWORD aType, bool aOpen = true)
    {
        OnNetworkVoid([&] {
            m_pFake = new CFakeTransport;
            m_pFake->AddReference(); // the test's
            m_pProxy = new CKwTransportThreadProxy(m_pFake, Thread(TM::TT_NETWORK), Thread(TM::TT_MAIN), aType);
            m_pProxy->AddReference();
            m_pFake->Open(m_pProxy);
        });
        m_Sink.m_pExpectTrpt = m_pProxy;
        if (aOpen) {
            ASSERT_EQ(KW_OK, m_pProxy->Open(&m_Sink));
        }
    }
    void TearDown() override
    {
        if (m_pProxy) {
            m_pProxy->Disconnect(0);
            m_pProxy->ReleaseReference();
        }
        if (m_pFake) {
            // The proxy's deletion on the network thread drops its reference to the fake.
            EXPECT_TRUE(PumpUntil([&] { return OnNetwork([&] { return m_pFake->Refs(); }) == 1; }));
            EXPECT_TRUE(m_pFake->OnlyNetworkThread());
            OnNetworkVoid([&] { m_pFake->ReleaseReference(); });
        }
        EXPECT_EQ(0, m_Sink.m_nWrongThread.load());
        EXPECT_EQ(0, m_Sink.m_nWrongTransport.load());
    }
    int Send(const std::string& aBytes, CKwTransportParameter* aPara = NULL, DWORD* aLeft = NULL)
    {
        std::string copy = aBytes;
        CKwMessageBlock mb((DWORD)copy.size(), copy.data(), CKwMessageBlock::DONT_DELETE, (DWORD)copy.size());
        int rv = m_pProxy->SendData(mb, aPara);
        if (aLeft)
            *aLeft = mb.GetChainedLength();
        copy.assign(copy.size(), '#'); // lent memory is the caller's again at once
        return rv;
    }

    CFakeTransport* m_pFake = NULL;
    CKwTransportThreadProxy* m_pProxy = NULL;
    CRecordingTransportSink m_Sink;
};

TEST_F(CTransportProxyTest, CallsCrossToTheNetworkThreadAndCallbacksComeBackToTheUserThread)
{
    Make(0x10001);
    CKwTransportParameter para(0, 7);
    DWORD dwLeft = 99;
    ASSERT_EQ(KW_OK, Send("hello", &para, &dwLeft));
    EXPECT_EQ(0u, dwLeft); // the proxy took every byte
    EXPECT_EQ(5u, para.m_dwHaveSent);
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "hello"; }));

    OnNetworkVoid([&] {
        m_pFake->Receive("abc");
        m_pFake->Receive("de");
    });
    EXPECT_EQ("", m_Sink.m_strReceived); // not inside the network thread's call
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_strReceived == "abcde"; }));

    // Options are answered by the real transport, on its own thread.
    DWORD dwValue = 4096;
    EXPECT_EQ(KW_OK, m_pProxy->SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwValue));
    EXPECT_EQ((DWORD)KW_OPT_TRANSPORT_RCV_BUF_LEN, m_pFake->m_dwLastSetOption.load());
    dwValue = 0;
    EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwValue));
    EXPECT_EQ(4096u, dwValue);
    IKwTransport* pLower = NULL;
    EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_LOWER, &pLower));
    EXPECT_EQ(m_pFake, pLower);
    EXPECT_EQ(&m_Sink, m_pProxy->GetSink());
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pProxy->Open(NULL));
}

TEST_F(CTransportProxyTest, TypeOptionAddsTheProxyMarker)
{
    struct
    {
        DWORD dwProxyType;
        DWORD dwLower;
        DWORD dwExpect;
    } cases[] = {
        {0x30001, 1, 0x20001}, // forced wins over the plain marker
        {0x20001, 1, 0x20001},
        {0x10002, 2, 0x10002},
        {0x1, 1, 0x1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwProxyType);
        Make(c.dwProxyType);
        OnNetworkVoid([&] { m_pFake->m_dwType = c.dwLower; });
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(c.dwExpect, dwType);
        EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pProxy->GetOption(KW_OPT_TRANSPORT_TYPE, NULL));
        TearDown();
        m_pProxy = NULL;
        m_pFake = NULL;
    }
}

// While a connect indication is delivered its handlers ask for the addresses and the type word many times: they
// are answered from what the network thread read for the indication. Whatever may change them closes the window,
// and the next question crosses again and sees the change.
TEST_F(CTransportProxyTest, AddressAndTypeAnswersAreKeptOnlyWhileTheIndicationIsDelivered)
{
    auto local = [&] {
        CKwInetAddr addr;
        EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addr));
        return addr.GetPort();
    };
    auto peer = [&] {
        CKwInetAddr addr;
        EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr));
        return addr.GetPort();
    };
    auto type = [&] {
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        return dwType;
    };
    auto asked = [&] { return m_pFake->m_nGetOptions.load(); };
    auto change = [&](WORD aLocal, WORD aPeer) {
        OnNetworkVoid([&] {
            m_pFake->m_Local.SetPortA(aLocal);
            m_pFake->m_Peer.SetPortA(aPeer);
        });
    };
    Make(0x10001);
    auto openWindow = [&] { OnNetworkVoid([&] { m_pProxy->OpenOptionWindow_i(); }); };

    // Without a window every question crosses.
    EXPECT_EQ(1111, local());
    EXPECT_EQ(1111, local());
    EXPECT_EQ(2, asked());

    openWindow();
    EXPECT_EQ(5, asked()); // the three, on the network thread
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1111, local());
        EXPECT_EQ(2222, peer());
        EXPECT_EQ(0x10001u, type()); // the marker is added to the kept word as well
    }
    EXPECT_EQ(5, asked());
    DWORD dwBuf = 0;
    EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwBuf));
    EXPECT_EQ(KW_OK, m_pProxy->GetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwBuf));
    EXPECT_EQ(7, asked()); // other options always cross

    struct
    {
        const char* pWhat;
        std::function<void()> close;
    } closers[] = {
        {"delivered", [&] { m_pProxy->CloseOptionWindow(); }},
        {"sent", [&] { OnNetworkVoid([&] { m_pFake->CanSendAgain(); }); }},
        {"option set",
         [&] {
             DWORD dwValue = 1;
             EXPECT_EQ(KW_OK, m_pProxy->SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwValue));
         }},
    };
    WORD wPort = 3000;
    for (const auto& c : closers) {
        SCOPED_TRACE(c.pWhat);
        openWindow();
        EXPECT_NE(0, local());
        EXPECT_NE(0, peer());
        ++wPort;
        change(wPort, wPort + 100);
        c.close();
        int nBefore = asked();
        EXPECT_EQ(wPort, local());
        EXPECT_EQ(wPort + 100, peer());
        EXPECT_EQ(wPort, local());
        EXPECT_EQ(nBefore + 3, asked());
    }
    // Arriving data changes neither the addresses nor the type word: the window stays open through it.
    openWindow();
    {
        const int nBefore = asked();
        OnNetworkVoid([&] { m_pFake->Receive("x"); });
        EXPECT_EQ(wPort, local());
        EXPECT_EQ(wPort + 100, peer());
        EXPECT_EQ(nBefore, asked());
        m_pProxy->CloseOptionWindow();
    }
    // The limit of bytes the layers above keep changes neither the addresses nor the type word.
    openWindow();
    EXPECT_EQ(wPort, local());
    int nBefore = asked();
    DWORD dwLimit = 8192;
    EXPECT_EQ(KW_OK, m_pProxy->SetOption(KW_OPT_TRANSPORT_MAX_BUFF_LEN, &dwLimit));
    EXPECT_EQ(wPort, local());
    EXPECT_EQ(wPort + 100, peer());
    EXPECT_EQ(nBefore, asked());
}

TEST_F(CTransportProxyTest, SendWhileBlockedAnswersPartialDataAndOneOnSendFollowsTheDrain)
{
    Make(0x10001);
    OnNetworkVoid([&] { m_pFake->m_nCapacity = 3; });
    CKwTransportParameter para;
    ASSERT_EQ(KW_OK, Send("abcdefgh", &para));
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "abc"; }));
    // The fake has the bytes a moment before the proxy marks itself blocked: let that send finish.
    KwTestSettle();

    // The network side holds "defgh": further sends are refused until OnSend, and take nothing.
    DWORD dwLeft = 0;
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, Send("XY", NULL, &dwLeft));
    EXPECT_EQ(2u, dwLeft);
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, Send("Z"));

    // Room for three more bytes: the drain stops again, no OnSend yet.
    OnNetworkVoid([&] {
        m_pFake->m_nCapacity = 6;
        m_pFake->CanSendAgain();
    });
    KwTestSettle();
    EXPECT_EQ("abcdef", m_pFake->Sent());
    EXPECT_EQ(0, m_Sink.m_nOnSend.load());

    // All room: the rest goes (not capped by the count a record kept from the partial send) and one OnSend.
    OnNetworkVoid([&] {
        m_pFake->m_nCapacity = (size_t)-1;
        m_pFake->CanSendAgain();
        m_pFake->CanSendAgain();
    });
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_nOnSend.load() == 1; }));
    KwTestSettle();
    EXPECT_EQ("abcdefgh", m_pFake->Sent());
    EXPECT_EQ(1, m_Sink.m_nOnSend.load());

    ASSERT_EQ(KW_OK, Send("XY"));
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "abcdefghXY"; }));
}

// Holds the network thread at a point of its queue until released.
class CNetworkGate
{
public:
    CNetworkGate() : m_Gate(TRUE, FALSE)
    {
        struct CHold : public IKwEvent
        {
            CNetworkGate* m_pOwner;
            int OnEventFire() override
            {
                m_pOwner->m_bReached = true;
                return m_pOwner->m_Gate.Wait();
            }
        };
        CHold* pHold = new CHold;
        pHold->m_pOwner = this;
        EXPECT_EQ(KW_OK, Thread(TM::TT_NETWORK)->GetEventQueue()->PostEvent(pHold));
    }
    ~CNetworkGate() { Open(); }
    bool WaitReached()
    {
        return PumpUntil([&] { return m_bReached.load(); });
    }
    void Open() { m_Gate.Signal(); }

private:
    CKwEventThread m_Gate;
    std::atomic<bool> m_bReached{false};
};

TEST_F(CTransportProxyTest, SendsPostedBeforeTheBlockQueueInOrder)
{
    Make(0x10001);
    OnNetworkVoid([&] { m_pFake->m_nCapacity = 2; });
    // Three sends leave before the user can see the block (the network thread is held until all are posted): all
    // are taken, none is lost or reordered.
    CNetworkGate gate;
    ASSERT_TRUE(gate.WaitReached());
    ASSERT_EQ(KW_OK, Send("123"));
    ASSERT_EQ(KW_OK, Send("456"));
    ASSERT_EQ(KW_OK, Send("789"));
    gate.Open();
    KwTestSettle();
    EXPECT_EQ("12", m_pFake->Sent());
    OnNetworkVoid([&] {
        m_pFake->m_nCapacity = (size_t)-1;
        m_pFake->CanSendAgain();
    });
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "123456789"; }));
    KwTestSettle();
    EXPECT_EQ(0, m_Sink.m_nOnSend.load()); // nobody was told 10013
}

TEST_F(CTransportProxyTest, ListDrainedByALateSendStillOwesTheOnSend)
{
    Make(0x10001);
    // The first send is held inside the real transport, so the second one leaves in an event of its own.
    CKwEventThread inside(TRUE, FALSE), go(TRUE, FALSE);
    std::atomic<bool> bHeld{false};
    OnNetworkVoid([&] {
        m_pFake->m_nCapacity = 3;
        m_pFake->m_OnSend = [&] {
            if (!bHeld.exchange(true)) {
                inside.Signal();
                go.Wait();
            }
        };
    });
    ASSERT_EQ(KW_OK, Send("abcdef")); // blocks the network side
    ASSERT_EQ(KW_OK, inside.Wait());
    CNetworkGate second;
    ASSERT_EQ(KW_OK, Send("gh")); // posted before the user could see the block
    go.Signal();
    ASSERT_TRUE(second.WaitReached());
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, Send("ij"));
    // The late send finds room and drains everything; the real transport owes no OnSend after that.
    m_pFake->m_nCapacity = (size_t)-1;
    second.Open();
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_nOnSend.load() == 1; }));
    EXPECT_EQ("abcdefgh", m_pFake->Sent());
    ASSERT_EQ(KW_OK, Send("ij"));
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "abcdefghij"; }));
    EXPECT_EQ(1, m_Sink.m_nOnSend.load());
}

TEST_F(CTransportProxyTest, SendsGatheredOnTheWayReachAStreamAsOneCallAndAFramingStackOneByOne)
{
    // Three sends leave while the network thread is busy. A plain TCP stack gets their bytes in one call; a stack
    // with a layer that frames every send (here the package layer) gets each send as its own call.
    struct
    {
        DWORD m_dwType;
        int m_nCalls;
    } const cases[] = {{0x10001, 1}, {0x20001, 1}, {0x10000001 | 0x10000, 3}, {0x100001 | 0x10000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_dwType);
        Make(c.m_dwType);
        {
            CNetworkGate gate;
            ASSERT_TRUE(gate.WaitReached());
            ASSERT_EQ(KW_OK, Send("ab"));
            ASSERT_EQ(KW_OK, Send("cde"));
            ASSERT_EQ(KW_OK, Send("f"));
        }
        ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "abcdef"; }));
        EXPECT_EQ(c.m_nCalls, m_pFake->m_nSends.load());
        // A send after the gathered ones is a call of its own, after them.
        ASSERT_EQ(KW_OK, Send("g"));
        ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "abcdefg"; }));
        EXPECT_EQ(c.m_nCalls + 1, m_pFake->m_nSends.load());
        TearDown();
        m_pProxy = NULL;
        m_pFake = NULL;
    }
}

TEST_F(CTransportProxyTest, WhatArrivesBeforeOpenIsDeliveredAfterIt)
{
    Make(0x10001, false);
    OnNetworkVoid([&] {
        m_pFake->Receive("early ");
        m_pFake->Receive("bytes");
        m_pFake->Lost(KW_ERROR_NETWORK_SOCKET_ERROR);
    });
    KwTestSettle();
    ASSERT_EQ(KW_OK, m_pProxy->Open(&m_Sink));
    EXPECT_EQ(0, m_Sink.m_nCalls.load()); // not inside Open
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Disconnects.empty(); }));
    KwTestSettle();
    EXPECT_EQ("early bytes", m_Sink.m_strReceived);
    EXPECT_EQ(std::vector<int>{KW_ERROR_NETWORK_SOCKET_ERROR}, m_Sink.m_Disconnects);
}

TEST_F(CTransportProxyTest, DatagramStackNeverQueues)
{
    Make(0x10002);
    OnNetworkVoid([&] { m_pFake->m_nSendResult = KW_ERROR_PARTIAL_DATA; });
    ASSERT_EQ(KW_OK, Send("lost"));
    KwTestSettle();
    OnNetworkVoid([&] { m_pFake->m_nSendResult = KW_OK; });
    ASSERT_EQ(KW_OK, Send("kept"));
    ASSERT_TRUE(PumpUntil([&] { return m_pFake->Sent() == "kept"; }));
}

TEST_F(CTransportProxyTest, DisconnectFromBelowIsReportedOnce)
{
    Make(0x10001);
    OnNetworkVoid([&] {
        m_pFake->Lost(KW_ERROR_NETWORK_SOCKET_ERROR);
        // A second report (another layer, a late callback) must not reach the user again.
        m_pProxy->OnDisconnect(KW_ERROR_NETWORK_CONNECT_TIMEOUT, m_pFake);
    });
    EXPECT_TRUE(m_Sink.m_Disconnects.empty());
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Disconnects.empty(); }));
    KwTestSettle();
    EXPECT_EQ(std::vector<int>{KW_ERROR_NETWORK_SOCKET_ERROR}, m_Sink.m_Disconnects);
    EXPECT_EQ(NULL, m_pProxy->GetSink());
    // The real transport was closed with the reason.
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, m_pFake->Disconnects().front());
    // Gone: sends are refused, data arriving late is not delivered, Disconnect does nothing more.
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, Send("late"));
    OnNetworkVoid([&] {
        CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
        m_pProxy->OnReceive(mb, m_pFake);
    });
    size_t nBefore = m_pFake->Disconnects().size();
    EXPECT_EQ(KW_OK, m_pProxy->Disconnect(0));
    KwTestSettle();
    EXPECT_EQ(nBefore, m_pFake->Disconnects().size());
    EXPECT_EQ("", m_Sink.m_strReceived);
    EXPECT_EQ(1u, m_Sink.m_Disconnects.size());
}

TEST_F(CTransportProxyTest, UserDisconnectIsNeverReportedBackAndRunsBeforeTheDeletion)
{
    Make(0x10001);
    ASSERT_EQ(KW_OK, Send("bye"));
    EXPECT_EQ(KW_OK, m_pProxy->Disconnect(KW_ERROR_NETWORK_ABORTED));
    EXPECT_EQ(NULL, m_pProxy->GetSink());
    // What the network side reports meanwhile is dropped.
    OnNetworkVoid([&] {
        CKwMessageBlock mb(4, "late", CKwMessageBlock::DONT_DELETE, 4);
        m_pProxy->OnReceive(mb, m_pFake);
        m_pProxy->OnDisconnect(KW_ERROR_NETWORK_SOCKET_ERROR, m_pFake);
    });
    // Released at once: the disconnect event still runs first, then the deletion closes with 0.
    m_pProxy->ReleaseReference();
    m_pProxy = NULL;
    ASSERT_TRUE(PumpUntil([&] { return OnNetwork([&] { return m_pFake->Refs(); }) == 1; }));
    KwTestSettle();
    EXPECT_EQ("bye", m_pFake->Sent());
    std::vector<int> disconnects = m_pFake->Disconnects();
    ASSERT_GE(disconnects.size(), 2u);
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, disconnects.front());
    EXPECT_EQ(0, disconnects.back());
    EXPECT_EQ(0, m_Sink.m_nCalls.load());
}

TEST_F(CTransportProxyTest, ProxyReleasedWhileTheNetworkSideStillReportsIsNotRevived)
{
    Make(0x10001);
    m_pProxy->Disconnect(0);
    m_pProxy->ReleaseReference();
    CKwTransportThreadProxy* pGone = m_pProxy;
    m_pProxy = NULL;
    // Until the deletion has run, callbacks of the real transport find the count at 0 and take no reference.
    OnNetworkVoid([&] {
        if (m_pFake->Refs() == 2) {
            EXPECT_FALSE(pGone->TryAddReference());
            CKwMessageBlock mb(2, "xy", CKwMessageBlock::DONT_DELETE, 2);
            pGone->OnReceive(mb, m_pFake);
        }
    });
    KwTestSettle();
    EXPECT_EQ(0, m_Sink.m_nCalls.load());
}

// The user thread is a task thread (type 1001 and up) instead of the main thread.
TEST(CTransportProxyTaskThreadTest, CallbacksArriveOnTheTaskThread)
{
    TM* pManager = TM::Instance();
    CKwThread* pTask = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pTask, TM::TF_JOINABLE, TRUE));
    EXPECT_GT(pTask->GetThreadType(), (int)TM::TT_USER_DEFINE_BASE);

    CFakeTransport* pFake = NULL;
    CKwTransportThreadProxy* pProxy = NULL;
    CRecordingTransportSink sink;
    sink.m_dwExpectTid = pTask->GetThreadId();
    OnNetworkVoid([&] {
        pFake = new CFakeTransport;
        pFake->AddReference();
        pProxy = new CKwTransportThreadProxy(pFake, Thread(TM::TT_NETWORK), pTask, 0x10001);
        pProxy->AddReference();
        pFake->Open(pProxy);
    });
    sink.m_pExpectTrpt = pProxy;
    KwTestRunOn(pTask, [&] {
        EXPECT_EQ(KW_OK, pProxy->Open(&sink));
        CKwMessageBlock mb(4, "ping", CKwMessageBlock::DONT_DELETE, 4);
        return pProxy->SendData(mb);
    });
    ASSERT_TRUE(PumpUntil([&] { return pFake->Sent() == "ping"; }));
    OnNetworkVoid([&] {
        pFake->Receive("pong");
        pFake->Lost(KW_ERROR_NETWORK_SOCKET_ERROR);
    });
    ASSERT_TRUE(PumpUntil([&] { return KwTestRunOn(pTask, [&] { return (int)sink.m_Disconnects.size(); }) == 1; }));
    KwTestRunOn(pTask, [&] {
        EXPECT_EQ("pong", sink.m_strReceived);
        pProxy->ReleaseReference(); // the deletion timer runs on the task thread
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return OnNetwork([&] { return pFake->Refs(); }) == 1; }));
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    OnNetworkVoid([&] { pFake->ReleaseReference(); });
    pTask->Stop(NULL);
    EXPECT_EQ(KW_OK, pTask->Join(5000));
    pTask->Destory(0);
}

} // namespace
