// Thread proxies: calls cross to the network thread as events, callbacks come back on the user's thread, blocked
// sends, disconnects in both directions, accepted connections and one connect outcome per attempt.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "KwAcceptorThreadProxy.h"
#include "KwConnectorThreadProxy.h"
#include "KwInetAddr.h"
#include "KwThreadProxyTestUtil.h"
#include "KwTransportThreadProxy.h"
#include "KwUtilClasses.h"

namespace {

using namespace kwpxtest;

typedef CKwThreadManager TM;

class CFakeAcceptor : public IKwAcceptor, public CFakeRefCount
{
public:
    DWORD AddReference() override { return AddRef_i(); }
    DWORD ReleaseReference() override { return Release_i(); }
    BOOL IsConnector() override { return FALSE; }
    int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddr) override
    {
        m_bNetworkThread = KwGetCurrentThreadId() == NetworkTid();
        m_pSink = aSink;
        m_Addr = aAddr;
        return m_nListenResult;
    }
    int StopListen(int aReason) override
    {
        m_Stops.push_back(aReason);
        m_pSink = NULL;
        return KW_OK;
    }
    IKwAcceptorConnectorSink* m_pSink = NULL;
    CKwInetAddr m_Addr;
    int m_nListenResult = KW_OK;
    std::vector<int> m_Stops;
    bool m_bNetworkThread = false;
};

class CFakeConnector : public IKwConnector, public CFakeRefCount
{
public:
    DWORD AddReference() override { return AddRef_i(); }
    DWORD ReleaseReference() override { return Release_i(); }
    BOOL IsConnector() override { return TRUE; }
    int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout,
                    CKwInetAddr*) override
    {
        m_bNetworkThread = KwGetCurrentThreadId() == NetworkTid();
        m_pSink = aSink;
        m_Peer = aAddrPeer;
        m_bHadTimeout = aTimeout != NULL;
        return KW_OK;
    }
    int CancelConnect() override
    {
        ++m_nCancels;
        m_pSink = NULL;
        return KW_OK;
    }
    // Network thread: the attempt's outcome.
    void Indicate(int aReason, IKwTransport* aTrpt)
    {
        IKwAcceptorConnectorSink* pSink = m_pSink;
        m_pSink = NULL;
        if (pSink)
            pSink->OnConnectIndication(aReason, aTrpt, this);
    }
    IKwAcceptorConnectorSink* m_pSink = NULL;
    CKwInetAddr m_Peer;
    bool m_bHadTimeout = false;
    bool m_bNetworkThread = false;
    int m_nCancels = 0;
};

// The proxies build their real objects through the connection manager; these hand out fakes instead. The
// factories are read and written on the network thread only.
struct CFactory
{
    std::vector<CFakeAcceptor*> m_Acceptors;
    std::vector<CFakeConnector*> m_Connectors;
    int m_nFailWith = KW_OK;
    std::vector<DWORD> m_Types;
    ~CFactory()
    {
        OnNetworkVoid([this] {
            for (CFakeAcceptor* p : m_Acceptors)
                p->ReleaseReference();
            for (CFakeConnector* p : m_Connectors)
                p->ReleaseReference();
        });
    }
};

class CTestAcceptorProxy : public CKwAcceptorThreadProxy
{
public:
    CTestAcceptorProxy(DWORD aType, CFactory* aFactory) : CKwAcceptorThreadProxy(aType), m_pFactory(aFactory) {}

protected:
    int CreateRealAcceptor_i(DWORD aType, IKwAcceptor*& aAcceptor) override
    {
        m_pFactory->m_Types.push_back(aType);
        if (m_pFactory->m_nFailWith != KW_OK)
            return m_pFactory->m_nFailWith;
        CFakeAcceptor* p = new CFakeAcceptor;
        p->AddReference(); // the factory's
        p->AddReference(); // the caller's
        m_pFactory->m_Acceptors.push_back(p);
        aAcceptor = p;
        return KW_OK;
    }
    CFactory* m_pFactory;
};

class CTestConnectorProxy : public CKwConnectorThreadProxy
{
public:
    CTestConnectorProxy(DWORD aType, CFactory* aFactory, CKwThread* aUser = NULL)
        : CKwConnectorThreadProxy(aType, NULL, aUser), m_pFactory(aFactory)
    {}

protected:
    int CreateRealConnector_i(DWORD aType, IKwConnector*& aConnector) override
    {
        m_pFactory->m_Types.push_back(aType);
        if (m_pFactory->m_nFailWith != KW_OK)
            return m_pFactory->m_nFailWith;
        CFakeConnector* p = new CFakeConnector;
        p->AddReference();
        p->AddReference();
        m_pFactory->m_Connectors.push_back(p);
        aConnector = p;
        return KW_OK;
    }
    CFactory* m_pFactory;
};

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
        Thread(TM::TT_NETWORK)->GetEventQueue()->PostEvent(pHold);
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
    OnNetworkVoid([&] { m_pFake->m_nCapacity = 3; });
    CNetworkGate first;
    ASSERT_EQ(KW_OK, Send("abcdef")); // blocks the network side
    CNetworkGate second;
    ASSERT_EQ(KW_OK, Send("gh")); // posted before the user could see the block
    first.Open();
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
        pProxy->Open(&sink);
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

class CAcceptorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        m_Sink.m_dwExpectTid = KwGetCurrentThreadId();
        m_pProxy = new CTestAcceptorProxy(0x20001, &m_Factory);
        m_pProxy->AddReference();
    }
    void TearDown() override
    {
        m_Sink.ReleaseAll();
        m_pProxy->StopListen(0);
        m_pProxy->ReleaseReference();
        KwTestSettle();
        // Every transport proxy is gone once its fake holds only the test's reference.
        EXPECT_TRUE(PumpUntil([&] {
            return OnNetwork([&] {
                       for (CFakeTransport* p : m_Transports)
                           if (p->Refs() != 1)
                               return 0;
                       return 1;
                   }) == 1;
        }));
        OnNetworkVoid([&] {
            for (CFakeTransport* p : m_Transports)
                p->ReleaseReference();
        });
        EXPECT_EQ(0, m_Sink.m_nWrongThread.load());
    }
    // Network thread: the real acceptor accepts a new connection.
    CFakeTransport* Accept(size_t aIndex)
    {
        CFakeTransport* pTrpt = NULL;
        OnNetworkVoid([&] {
            pTrpt = new CFakeTransport;
            pTrpt->AddReference();
            m_Transports.push_back(pTrpt);
            CFakeAcceptor* pReal = m_Factory.m_Acceptors.at(aIndex);
            if (pReal->m_pSink)
                pReal->m_pSink->OnConnectIndication(0, pTrpt, pReal);
        });
        return pTrpt;
    }

    CFactory m_Factory;
    CTestAcceptorProxy* m_pProxy = NULL;
    CRecordingConnectSink m_Sink;
    std::vector<CFakeTransport*> m_Transports;
};

TEST_F(CAcceptorProxyTest, AcceptedConnectionsArriveOnTheUserThreadAsTransportProxies)
{
    EXPECT_FALSE(m_pProxy->IsConnector());
    CKwInetAddr addr("127.0.0.1", 4711);
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    ASSERT_EQ(1u, m_Factory.m_Acceptors.size());
    EXPECT_TRUE(m_Factory.m_Acceptors[0]->m_bNetworkThread);
    EXPECT_EQ(4711, m_Factory.m_Acceptors[0]->m_Addr.GetPort());
    EXPECT_EQ(std::vector<DWORD>{0x1}, m_Factory.m_Types); // built without the forcing bit

    CFakeTransport* pTrpt = Accept(0);
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_Reasons.size() == 1; }));
    EXPECT_EQ(0, m_Sink.m_Reasons[0]);
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(m_pProxy), m_Sink.m_Sources[0]);
    IKwTransport* pUserTrpt = m_Sink.m_Transports[0];
    ASSERT_NE(nullptr, pUserTrpt);
    IKwTransport* pLower = NULL;
    EXPECT_EQ(KW_OK, pUserTrpt->GetOption(KW_OPT_TRANSPORT_LOWER, &pLower));
    EXPECT_EQ(pTrpt, pLower);
    DWORD dwType = 0;
    EXPECT_EQ(KW_OK, pUserTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    EXPECT_EQ(0x20001u, dwType);
    // The real transport was opened with the transport proxy before the user heard of it.
    EXPECT_EQ(1, pTrpt->m_nOpen.load());

    CRecordingTransportSink trptSink;
    trptSink.m_dwExpectTid = KwGetCurrentThreadId();
    pUserTrpt->Open(&trptSink);
    OnNetworkVoid([&] { pTrpt->Receive("first"); });
    ASSERT_TRUE(PumpUntil([&] { return trptSink.m_strReceived == "first"; }));
    EXPECT_EQ(0, trptSink.m_nWrongThread.load());
}

TEST_F(CAcceptorProxyTest, StartTwiceIsRefusedAndAStopStartsAfreshWithANewAcceptor)
{
    CKwInetAddr addr("127.0.0.1", 0);
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pProxy->StartListen(NULL, addr));
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, m_pProxy->StartListen(&m_Sink, addr));
    EXPECT_EQ(KW_OK, m_pProxy->StopListen(5));
    KwTestSettle();
    EXPECT_EQ(std::vector<int>{5}, m_Factory.m_Acceptors[0]->m_Stops);
    EXPECT_EQ(KW_OK, m_pProxy->StopListen(5)); // not listening: succeeds, does nothing
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    EXPECT_EQ(2u, m_Factory.m_Acceptors.size());
    Accept(1);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_Reasons.size() == 1; }));
}

TEST_F(CAcceptorProxyTest, FailuresOnTheNetworkSideComeBackAsTheResult)
{
    CKwInetAddr addr("127.0.0.1", 0);
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_ERROR_INVALID_ARG; });
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pProxy->StartListen(&m_Sink, addr));
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_OK; });
    // The real acceptor refuses: it is let go, the proxy stays stopped and may try again.
    CFakeAcceptor* pFirst = NULL;
    struct CRefusing : public CTestAcceptorProxy
    {
        using CTestAcceptorProxy::CTestAcceptorProxy;
        int CreateRealAcceptor_i(DWORD aType, IKwAcceptor*& aAcceptor) override
        {
            int rv = CTestAcceptorProxy::CreateRealAcceptor_i(aType, aAcceptor);
            static_cast<CFakeAcceptor*>(aAcceptor)->m_nListenResult = KW_ERROR_NETWORK_SOCKET_ERROR;
            return rv;
        }
    };
    CRefusing* pRefusing = new CRefusing(0x20001, &m_Factory);
    pRefusing->AddReference();
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pRefusing->StartListen(&m_Sink, addr));
    pFirst = m_Factory.m_Acceptors.at(0);
    EXPECT_EQ(1, OnNetwork([&] { return pFirst->Refs(); })); // only the factory's
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pRefusing->StartListen(&m_Sink, addr));
    pRefusing->ReleaseReference();
}

TEST_F(CAcceptorProxyTest, ConnectionArrivingAfterStopListenIsClosedUnseen)
{
    CKwInetAddr addr("127.0.0.1", 0);
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    CFakeTransport* pTrpt = Accept(0); // its indication waits in the main thread's queue
    EXPECT_EQ(KW_OK, m_pProxy->StopListen(0));
    KwTestSettle();
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    std::vector<int> disconnects = pTrpt->Disconnects();
    ASSERT_FALSE(disconnects.empty());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, disconnects.front());
}

TEST_F(CAcceptorProxyTest, TransportThatCannotBeOpenedIsNotReported)
{
    CKwInetAddr addr("127.0.0.1", 0);
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    OnNetworkVoid([&] {
        CFakeTransport* pTrpt = new CFakeTransport;
        pTrpt->AddReference();
        pTrpt->m_nOpenResult = KW_ERROR_NOT_INITIALIZED;
        m_Transports.push_back(pTrpt);
        m_Factory.m_Acceptors[0]->m_pSink->OnConnectIndication(0, pTrpt, m_Factory.m_Acceptors[0]);
    });
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
}

class CConnectorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        m_Sink.m_dwExpectTid = KwGetCurrentThreadId();
        m_pProxy = new CTestConnectorProxy(0x20001, &m_Factory);
        m_pProxy->AddReference();
    }
    void TearDown() override
    {
        m_Sink.ReleaseAll();
        m_pProxy->CancelConnect();
        m_pProxy->ReleaseReference();
        KwTestSettle();
        // Every transport proxy is gone once its fake holds only the test's reference.
        EXPECT_TRUE(PumpUntil([&] {
            return OnNetwork([&] {
                       for (CFakeTransport* p : m_Transports)
                           if (p->Refs() != 1)
                               return 0;
                       return 1;
                   }) == 1;
        }));
        OnNetworkVoid([&] {
            for (CFakeTransport* p : m_Transports)
                p->ReleaseReference();
        });
        EXPECT_EQ(0, m_Sink.m_nWrongThread.load());
    }
    CFakeTransport* NewTransport()
    {
        CFakeTransport* p = new CFakeTransport;
        p->AddReference();
        m_Transports.push_back(p);
        return p;
    }
    // Network thread: the real connector of attempt aIndex reports.
    CFakeTransport* Indicate(size_t aIndex, int aReason)
    {
        CFakeTransport* pTrpt = NULL;
        OnNetworkVoid([&] {
            if (aReason == 0)
                pTrpt = NewTransport();
            m_Factory.m_Connectors.at(aIndex)->Indicate(aReason, pTrpt);
        });
        return pTrpt;
    }
    int Connect()
    {
        CKwInetAddr peer("127.0.0.1", 9);
        CKwTimeValue timeout(5L);
        return m_pProxy->AsycConnect(&m_Sink, peer, &timeout);
    }

    CFactory m_Factory;
    CTestConnectorProxy* m_pProxy = NULL;
    CRecordingConnectSink m_Sink;
    std::vector<CFakeTransport*> m_Transports;
};

TEST_F(CConnectorProxyTest, OneOutcomePerAttemptAfterTheCallReturned)
{
    EXPECT_TRUE(m_pProxy->IsConnector());
    ASSERT_EQ(KW_OK, Connect());
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    KwTestSettle();
    ASSERT_EQ(1u, m_Factory.m_Connectors.size());
    CFakeConnector* pReal = m_Factory.m_Connectors[0];
    EXPECT_TRUE(pReal->m_bNetworkThread);
    EXPECT_EQ(9, pReal->m_Peer.GetPort());
    EXPECT_TRUE(pReal->m_bHadTimeout); // a copy: the caller's time-out is long gone
    EXPECT_EQ(std::vector<DWORD>{0x1}, m_Factory.m_Types);

    CFakeTransport* pTrpt = Indicate(0, 0);
    // A stray second report of the same attempt.
    OnNetworkVoid([&] { m_pProxy->OnConnectIndication(KW_ERROR_NETWORK_CONNECT_TIMEOUT, NULL, pReal); });
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    KwTestSettle();
    ASSERT_EQ(std::vector<int>{0}, m_Sink.m_Reasons);
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(m_pProxy), m_Sink.m_Sources[0]);
    DWORD dwType = 0;
    ASSERT_NE(nullptr, m_Sink.m_Transports[0]);
    EXPECT_EQ(KW_OK, m_Sink.m_Transports[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    EXPECT_EQ(0x20001u, dwType);
    EXPECT_EQ(1, pTrpt->m_nOpen.load());

    // A new attempt on the same proxy builds a new real connector and gives a second outcome.
    ASSERT_EQ(KW_OK, Connect());
    KwTestSettle();
    ASSERT_EQ(2u, m_Factory.m_Connectors.size());
    Indicate(1, KW_ERROR_NETWORK_SOCKET_ERROR);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_Reasons.size() == 2; }));
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, m_Sink.m_Reasons[1]);
    EXPECT_EQ(nullptr, m_Sink.m_Transports[1]);
}

TEST_F(CConnectorProxyTest, CancelSuppressesTheOutcome)
{
    // Before any attempt: nothing happens.
    EXPECT_EQ(KW_OK, m_pProxy->CancelConnect());
    KwTestSettle();
    EXPECT_TRUE(m_Factory.m_Connectors.empty());

    ASSERT_EQ(KW_OK, Connect());
    OnNetworkVoid([] {}); // the attempt runs on the network thread
    CFakeTransport* pTrpt = Indicate(0, 0); // connected; the outcome waits in the main thread's queue
    EXPECT_EQ(KW_OK, m_pProxy->CancelConnect());
    KwTestSettle();
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    ASSERT_FALSE(pTrpt->Disconnects().empty());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pTrpt->Disconnects().front());
    EXPECT_EQ(1, OnNetwork([&] { return m_Factory.m_Connectors[0]->m_nCancels; }));
}

TEST_F(CConnectorProxyTest, StaleOutcomeOfACancelledAttemptIsNotTakenForTheNextOne)
{
    ASSERT_EQ(KW_OK, Connect());
    OnNetworkVoid([] {});
    Indicate(0, 0); // attempt 1 connected, not yet seen
    EXPECT_EQ(KW_OK, m_pProxy->CancelConnect());
    ASSERT_EQ(KW_OK, Connect()); // attempt 2
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    ASSERT_EQ(2u, m_Factory.m_Connectors.size());
    Indicate(1, KW_ERROR_NETWORK_CONNECT_TIMEOUT);
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    KwTestSettle();
    EXPECT_EQ(std::vector<int>{KW_ERROR_NETWORK_CONNECT_TIMEOUT}, m_Sink.m_Reasons);
}

TEST_F(CConnectorProxyTest, FailureToBuildTheRealConnectorIsTheOneOutcome)
{
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_ERROR_INVALID_ARG; });
    ASSERT_EQ(KW_OK, Connect());
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    KwTestSettle();
    EXPECT_EQ(std::vector<int>{KW_ERROR_INVALID_ARG}, m_Sink.m_Reasons);
    EXPECT_EQ(nullptr, m_Sink.m_Transports[0]);
}

TEST_F(CConnectorProxyTest, TransportThatCannotBeOpenedIsReportedAsTheFailure)
{
    ASSERT_EQ(KW_OK, Connect());
    OnNetworkVoid([&] {
        CFakeTransport* pTrpt = NewTransport();
        pTrpt->m_nOpenResult = KW_ERROR_NOT_INITIALIZED;
        m_Factory.m_Connectors.at(0)->Indicate(0, pTrpt);
    });
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    EXPECT_EQ(std::vector<int>{KW_ERROR_NOT_INITIALIZED}, m_Sink.m_Reasons);
    EXPECT_EQ(nullptr, m_Sink.m_Transports[0]);
}

TEST(CConnectorProxyTaskThreadTest, OutcomeArrivesOnTheTaskThread)
{
    TM* pManager = TM::Instance();
    CKwThread* pTask = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pTask, TM::TF_JOINABLE, TRUE));
    CFactory factory;
    CRecordingConnectSink sink;
    sink.m_dwExpectTid = pTask->GetThreadId();
    CTestConnectorProxy* pProxy = NULL;
    KwTestRunOn(pTask, [&] {
        pProxy = new CTestConnectorProxy(0x10001, &factory);
        pProxy->AddReference();
        CKwInetAddr peer("127.0.0.1", 9);
        return pProxy->AsycConnect(&sink, peer);
    });
    KwTestSettle();
    CFakeTransport* pTrpt = NULL;
    OnNetworkVoid([&] {
        pTrpt = new CFakeTransport;
        pTrpt->AddReference();
        factory.m_Connectors.at(0)->Indicate(0, pTrpt);
    });
    ASSERT_TRUE(PumpUntil([&] { return KwTestRunOn(pTask, [&] { return (int)sink.m_Reasons.size(); }) == 1; }));
    KwTestRunOn(pTask, [&] {
        DWORD dwType = 0;
        sink.m_Transports[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
        EXPECT_EQ(0x10001u, dwType);
        sink.ReleaseAll();
        pProxy->ReleaseReference();
        return 0;
    });
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    ASSERT_TRUE(PumpUntil([&] { return OnNetwork([&] { return pTrpt->Refs(); }) == 1; }));
    OnNetworkVoid([&] { pTrpt->ReleaseReference(); });
    pTask->Stop(NULL);
    EXPECT_EQ(KW_OK, pTask->Join(5000));
    pTask->Destory(0);
}

} // namespace

// Through the connection manager with real sockets: a caller on the main thread gets thread proxies, talks to a
// plain blocking socket, fills the socket buffers until the proxy answers 10013, and hears one OnSend once the
// peer has read; the peer's close arrives once.
#include "KwConnectionManager.h"
#include "KwPlatformTestPump.h"
#include "KwTransportTestUtil.h"

namespace {

using namespace kwpxtest;

// Keeps the transport below a thread proxy alive and tells when the proxy let it go (its deletion ran).
class CLowerWatch
{
public:
    explicit CLowerWatch(IKwTransport* aProxy)
    {
        aProxy->GetOption(KW_OPT_TRANSPORT_LOWER, &m_pLower);
        OnNetworkVoid([&] { m_pLower->AddReference(); });
    }
    ~CLowerWatch()
    {
        OnNetworkVoid([&] { m_pLower->ReleaseReference(); });
        KwTestSettle();
    }
    bool WaitProxyGone()
    {
        return PumpUntil([&] {
            return OnNetwork([&] {
                       m_pLower->AddReference();
                       return (int)m_pLower->ReleaseReference();
                   }) == 1;
        });
    }

private:
    IKwTransport* m_pLower = NULL;
};

TEST(CThreadProxyTcpTest, ConnectorProxyOverRealTcp)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    kwtrtest::CPlainSocket listener(SOCK_STREAM);
    ASSERT_EQ(0, listener.BindLoopback(0));
    ASSERT_EQ(0, listen(listener.Get(), 4));
    WORD wPort = kwtrtest::LocalPort(listener.Get());

    IKwConnector* pConnector = NULL;
    ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(KW_CONN_TCP, pConnector));
    ASSERT_NE(nullptr, dynamic_cast<CKwConnectorThreadProxy*>(pConnector)); // off the network thread
    CRecordingConnectSink connectSink;
    connectSink.m_dwExpectTid = KwGetCurrentThreadId();
    CKwInetAddr peer("127.0.0.1", wPort);
    ASSERT_EQ(KW_OK, pConnector->AsycConnect(&connectSink, peer));
    EXPECT_TRUE(connectSink.m_Reasons.empty());
    ASSERT_TRUE(PumpUntil([&] { return !connectSink.m_Reasons.empty(); }));
    ASSERT_EQ(std::vector<int>{0}, connectSink.m_Reasons);
    IKwTransport* pTrpt = connectSink.m_Transports[0];
    ASSERT_NE(nullptr, dynamic_cast<CKwTransportThreadProxy*>(pTrpt));
    CLowerWatch watch(pTrpt);
    DWORD dwType = 0;
    EXPECT_EQ(KW_OK, pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    EXPECT_EQ(1u, dwType); // no marker bit was asked for

    SOCKET s = accept(listener.Get(), NULL, NULL);
    ASSERT_NE(INVALID_SOCKET, s);

    CRecordingTransportSink sink;
    sink.m_dwExpectTid = KwGetCurrentThreadId();
    sink.m_pExpectTrpt = pTrpt;
    ASSERT_EQ(KW_OK, pTrpt->Open(&sink));
    std::string hello = "hello";
    CKwMessageBlock mb(5, hello.data(), CKwMessageBlock::DONT_DELETE, 5);
    ASSERT_EQ(KW_OK, pTrpt->SendData(mb));
    char buf[16] = {0};
    ASSERT_EQ(5, recv(s, buf, 5, MSG_WAITALL));
    EXPECT_EQ("hello", std::string(buf, 5));
    ASSERT_EQ(5, send(s, "world", 5, 0));
    ASSERT_TRUE(PumpUntil([&] { return sink.m_strReceived == "world"; }));

    // Fill the path until the proxy refuses; the peer is not reading.
    std::string chunk(64 * 1024, 'x');
    size_t nTaken = 0;
    int rv = KW_OK;
    for (int i = 0; i < 4096 && rv == KW_OK; ++i) {
        CKwMessageBlock data((DWORD)chunk.size(), chunk.data(), CKwMessageBlock::DONT_DELETE, (DWORD)chunk.size());
        rv = pTrpt->SendData(data);
        if (rv == KW_OK)
            nTaken += chunk.size();
        else
            EXPECT_EQ(chunk.size(), data.GetChainedLength()); // refused bytes stay the caller's
        if (i % 16 == 15)
            KwPlatformPumpFor(1);
    }
    ASSERT_EQ(KW_ERROR_PARTIAL_DATA, rv);
    EXPECT_EQ(0, sink.m_nOnSend.load());
    // The peer reads everything the proxy took: nothing lost, and one OnSend.
    std::string got;
    got.reserve(nTaken);
    std::vector<char> rbuf(256 * 1024);
    bool bOk = PumpUntil(
        [&] {
            DWORD dwWait = 1;
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwWait, sizeof(dwWait));
            int n = recv(s, rbuf.data(), (int)rbuf.size(), 0);
            if (n > 0)
                got.append(rbuf.data(), n);
            return got.size() >= nTaken && sink.m_nOnSend.load() >= 1;
        },
        30000);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(nTaken, got.size());
    EXPECT_EQ(std::string::npos, got.find_first_not_of('x'));
    KwTestSettle();
    EXPECT_EQ(1, sink.m_nOnSend.load());

    closesocket(s);
    ASSERT_TRUE(PumpUntil([&] { return !sink.m_Disconnects.empty(); }));
    KwTestSettle();
    EXPECT_EQ(1u, sink.m_Disconnects.size());
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    EXPECT_EQ(0, connectSink.m_nWrongThread.load());
    connectSink.ReleaseAll();
    pConnector->ReleaseReference();
    EXPECT_TRUE(watch.WaitProxyGone());
}

TEST(CThreadProxyTcpTest, AcceptorProxyOverRealTcp)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    IKwAcceptor* pAcceptor = NULL;
    ASSERT_EQ(KW_OK,
              CKwConnectionManager::Instance()->CreateConnectionServer(KW_CONN_TCP | KW_CONN_THREAD_PROXY, pAcceptor));
    ASSERT_NE(nullptr, dynamic_cast<CKwAcceptorThreadProxy*>(pAcceptor));
    CRecordingConnectSink acceptSink;
    acceptSink.m_dwExpectTid = KwGetCurrentThreadId();
    CRecordingTransportSink sink;
    sink.m_dwExpectTid = KwGetCurrentThreadId();
    acceptSink.m_OnIndication = [&](int, IKwTransport* aTrpt) {
        if (aTrpt)
            aTrpt->Open(&sink);
    };
    // A port that was free a moment ago (the acceptor proxy does not tell its port); another test may take it
    // meanwhile, so a few are tried.
    WORD wPort = 0;
    int rvListen = KW_ERROR_FAILURE;
    for (int i = 0; i < 5 && rvListen != KW_OK; ++i) {
        kwtrtest::CPlainSocket probe(SOCK_STREAM);
        probe.BindLoopback(0);
        wPort = kwtrtest::LocalPort(probe.Get());
        probe.Close();
        rvListen = pAcceptor->StartListen(&acceptSink, CKwInetAddr("127.0.0.1", wPort));
    }
    ASSERT_EQ(KW_OK, rvListen);
    CKwInetAddr addr("127.0.0.1", wPort);
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, pAcceptor->StartListen(&acceptSink, addr));

    kwtrtest::CPlainSocket client(SOCK_STREAM);
    ASSERT_EQ(0, client.Connect(wPort));
    ASSERT_TRUE(client.SendAll("greeting"));
    ASSERT_TRUE(PumpUntil([&] { return sink.m_strReceived == "greeting"; }));
    ASSERT_EQ(1u, acceptSink.m_Reasons.size());
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pAcceptor), acceptSink.m_Sources[0]);
    DWORD dwType = 0;
    EXPECT_EQ(KW_OK, acceptSink.m_Transports[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    EXPECT_EQ(0x10001u, dwType);
    CLowerWatch watch(acceptSink.m_Transports[0]);
    CKwMessageBlock mb(3, "ack", CKwMessageBlock::DONT_DELETE, 3);
    ASSERT_EQ(KW_OK, acceptSink.m_Transports[0]->SendData(mb));
    EXPECT_EQ("ack", client.RecvExactly(3));

    // A user disconnect closes the socket and is not reported back.
    acceptSink.m_Transports[0]->Disconnect(0);
    EXPECT_EQ("", client.RecvExactly(1));
    KwTestSettle();
    EXPECT_TRUE(sink.m_Disconnects.empty());
    EXPECT_EQ(KW_OK, pAcceptor->StopListen(0));
    acceptSink.ReleaseAll();
    pAcceptor->ReleaseReference();
    EXPECT_TRUE(watch.WaitProxyGone());
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    EXPECT_EQ(0, acceptSink.m_nWrongThread.load());
}

} // namespace
