// Acceptor and connector thread proxies: accepted connections arrive on the user's thread as transport proxies, and
// one connect outcome per attempt.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "internal/KwAcceptorThreadProxy.h"
#include "KwConnectionFactory.h"
#include "internal/KwConnectorThreadProxy.h"
#include "KwInetAddr.h"
#include "KwThreadProxyTestUtil.h"
#include "transport/KwTransportThreadProxy.h"
#include "KwUtilClasses.h"

namespace {

using namespace kwpxtest;

typedef CKwThreadManager TM;

// Stands for the real acceptor behind the proxy. It opens no socket; it records what it was called
// with and on which thread, and the test reports connections through the stored sink.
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
    // Clearing the sink makes a later Accept of the fixture report nothing, as a stopped acceptor
    // would.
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

// Stands for the real connector. An attempt stays open after AsycConnect until the test calls
// Indicate, so the test decides when and how it ends.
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
        // Only the presence of a time-out is noted; the pointer is not kept, as it need not
        // outlive the call.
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
        // The sink is taken out before it is called, so an attempt reports at most once and a call
        // back into this object from the sink finds the attempt already over.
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

// The proxies build their real objects through the factory they are given; this one hands out fakes, and an
// acceptor it makes refuses to listen with m_nListenResult. It is read and written on the network thread only.
struct CFactory : public IKwConnectionFactory
{
    // The factory holds one reference on each fake, so tests can inspect a fake after the proxy
    // has let it go.
    std::vector<CFakeAcceptor*> m_Acceptors;
    std::vector<CFakeConnector*> m_Connectors;
    int m_nFailWith = KW_OK;
    int m_nListenResult = KW_OK;
    std::vector<DWORD> m_Types;
    // The last references are dropped on the network thread, where the fakes are used. The proxies
    // must be released before the factory goes, since they were given it at construction.
    ~CFactory() override
    {
        OnNetworkVoid([this] {
            for (CFakeAcceptor* p : m_Acceptors)
                p->ReleaseReference();
            for (CFakeConnector* p : m_Connectors)
                p->ReleaseReference();
        });
    }
    int CreateConnectionServer(DWORD aType, IKwAcceptor*& aAcceptor) override
    {
        // The type is recorded before the failure check, so m_Types also counts refused builds,
        // while m_Acceptors holds only fakes that were really made.
        m_Types.push_back(aType);
        if (m_nFailWith != KW_OK)
            return m_nFailWith;
        CFakeAcceptor* p = new CFakeAcceptor;
        p->m_nListenResult = m_nListenResult;
        p->AddReference(); // the factory's
        p->AddReference(); // the caller's
        m_Acceptors.push_back(p);
        aAcceptor = p;
        return KW_OK;
    }
    int CreateConnectionClient(DWORD aType, IKwConnector*& aConnector) override
    {
        m_Types.push_back(aType);
        if (m_nFailWith != KW_OK)
            return m_nFailWith;
        CFakeConnector* p = new CFakeConnector;
        // Two references as for an acceptor: one stays with the factory until its destructor, the
        // other belongs to the caller.
        p->AddReference();
        p->AddReference();
        m_Connectors.push_back(p);
        aConnector = p;
        return KW_OK;
    }
};

// Runs an acceptor proxy on the test's thread over a fake acceptor on the network thread. Outcomes
// reach the sink only while the test pumps its queue, which lets a test act between an indication
// and its delivery.
class CAcceptorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        m_Sink.m_dwExpectTid = KwGetCurrentThreadId();
        // The full value 0x20001 is what the user reads back from accepted transports; the factory
        // is asked for 0x1.
        m_pProxy = new CKwAcceptorThreadProxy(0x20001, m_Factory);
        m_pProxy->AddReference();
    }
    void TearDown() override
    {
        // The sink's transports are let go and listening is stopped before the proxy is released;
        // the settling then runs what these calls have queued on either thread.
        m_Sink.ReleaseAll();
        m_pProxy->StopListen(0);
        m_pProxy->ReleaseReference();
        KwTestSettle();
        // Every transport proxy is gone once its fake holds only the test's reference.
        EXPECT_TRUE(PumpUntil([&] {
            // Releases pass between threads, so the counts are polled on the network thread while
            // this thread keeps pumping. The result is a number, 1 when each fake is down to one
            // reference.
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
        // Checked last, so that calls made during the clean-up are counted too.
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
            // The index selects the acceptor of the n-th successful build; at() throws if that
            // build did not happen. After a stop there is no sink, and the new transport is only
            // kept for TearDown.
            CFakeAcceptor* pReal = m_Factory.m_Acceptors.at(aIndex);
            if (pReal->m_pSink)
                pReal->m_pSink->OnConnectIndication(0, pTrpt, pReal);
        });
        return pTrpt;
    }

    CFactory m_Factory;
    CKwAcceptorThreadProxy* m_pProxy = NULL;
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
    // The indication is queued for this thread, which has not pumped yet, so the sink must not
    // have been called.
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_Reasons.size() == 1; }));
    EXPECT_EQ(0, m_Sink.m_Reasons[0]);
    // The user knows only the proxy, so the proxy and not the real acceptor must be named as the
    // source.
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
    EXPECT_EQ(KW_OK, pUserTrpt->Open(&trptSink));
    // Data received on the network thread has to cross the transport proxy and reach the user's
    // sink on this thread.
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
    // The stop is carried out on the network thread with the caller's reason, hence the settling
    // before this check.
    EXPECT_EQ(std::vector<int>{5}, m_Factory.m_Acceptors[0]->m_Stops);
    EXPECT_EQ(KW_OK, m_pProxy->StopListen(5)); // not listening: succeeds, does nothing
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    // Two acceptors for two successful starts: neither the null sink nor the repeated start built
    // one.
    EXPECT_EQ(2u, m_Factory.m_Acceptors.size());
    Accept(1);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.m_Reasons.size() == 1; }));
}

TEST_F(CAcceptorProxyTest, FailuresOnTheNetworkSideComeBackAsTheResult)
{
    CKwInetAddr addr("127.0.0.1", 0);
    // The factory's fields belong to the network thread, so the failure is switched on and off
    // there.
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_ERROR_INVALID_ARG; });
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pProxy->StartListen(&m_Sink, addr));
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_OK; });
    // The real acceptor refuses: it is let go, the proxy stays stopped and may try again.
    CFakeAcceptor* pFirst = NULL;
    OnNetworkVoid([&] { m_Factory.m_nListenResult = KW_ERROR_NETWORK_SOCKET_ERROR; });
    CKwAcceptorThreadProxy* pRefusing = new CKwAcceptorThreadProxy(0x20001, m_Factory);
    pRefusing->AddReference();
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pRefusing->StartListen(&m_Sink, addr));
    // The first fake has index 0 although a start failed earlier, because that failure came before
    // any fake was made.
    pFirst = m_Factory.m_Acceptors.at(0);
    EXPECT_EQ(1, OnNetwork([&] { return pFirst->Refs(); })); // only the factory's
    // Getting the socket error again, and not KW_ERROR_ALREADY_INITIALIZED, shows that the refused
    // start left no listening state behind.
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pRefusing->StartListen(&m_Sink, addr));
    pRefusing->ReleaseReference();
}

TEST_F(CAcceptorProxyTest, ConnectionArrivingAfterStopListenIsClosedUnseen)
{
    CKwInetAddr addr("127.0.0.1", 0);
    ASSERT_EQ(KW_OK, m_pProxy->StartListen(&m_Sink, addr));
    CFakeTransport* pTrpt = Accept(0); // its indication waits in the main thread's queue
    // There must be no pumping between the accept and this stop; otherwise the user would see the
    // connection before listening ends.
    EXPECT_EQ(KW_OK, m_pProxy->StopListen(0));
    // The queues are run twice because the waiting indication is handled on this thread first and
    // the disconnect it causes has to reach the network thread after that.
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
    // Accept is not used here, as the open result must be set before the transport is indicated.
    OnNetworkVoid([&] {
        CFakeTransport* pTrpt = new CFakeTransport;
        pTrpt->AddReference();
        pTrpt->m_nOpenResult = KW_ERROR_NOT_INITIALIZED;
        m_Transports.push_back(pTrpt);
        m_Factory.m_Acceptors[0]->m_pSink->OnConnectIndication(0, pTrpt, m_Factory.m_Acceptors[0]);
    });
    KwTestSettle();
    // An acceptor's user has no attempt waiting for an answer, so the connection is dropped
    // without a word. TearDown still checks that the proxy let the transport go.
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
}

// The connector counterpart of the acceptor fixture: the proxy is used on the test's thread, the
// fake connector reports from the network thread, and outcomes wait until the test pumps.
class CConnectorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        m_Sink.m_dwExpectTid = KwGetCurrentThreadId();
        m_pProxy = new CKwConnectorThreadProxy(0x20001, m_Factory);
        m_pProxy->AddReference();
    }
    void TearDown() override
    {
        m_Sink.ReleaseAll();
        // An attempt may still be open when a test ends; cancelling it before the release keeps a
        // late outcome from the sink.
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
    // To be called on the network thread, like the lambdas that use it; the fake is kept in
    // m_Transports for the reference check in TearDown.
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
            // Only a success carries a transport; for any other reason the sink gets NULL and so
            // does the caller.
            if (aReason == 0)
                pTrpt = NewTransport();
            m_Factory.m_Connectors.at(aIndex)->Indicate(aReason, pTrpt);
        });
        return pTrpt;
    }
    // The address and the time-out are locals that die on return, while the real connect runs
    // later on the network thread. The proxy therefore has to keep its own copies.
    int Connect()
    {
        CKwInetAddr peer("127.0.0.1", 9);
        CKwTimeValue timeout(5L);
        return m_pProxy->AsycConnect(&m_Sink, peer, &timeout);
    }

    CFactory m_Factory;
    CKwConnectorThreadProxy* m_pProxy = NULL;
    CRecordingConnectSink m_Sink;
    std::vector<CFakeTransport*> m_Transports;
};

TEST_F(CConnectorProxyTest, OneOutcomePerAttemptAfterTheCallReturned)
{
    EXPECT_TRUE(m_pProxy->IsConnector());
    ASSERT_EQ(KW_OK, Connect());
    // The call itself must not deliver an outcome; the user learns of it only after the call has
    // returned.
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
    // Gives the stray report time to come through, so that the exact comparison below would show a
    // second outcome.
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
    // Index 1 is the connector built for the second attempt. Its failure is added to the sink's
    // lists as entry 1, with no transport.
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
    // A cancel without an attempt must not build a connector.
    EXPECT_TRUE(m_Factory.m_Connectors.empty());

    ASSERT_EQ(KW_OK, Connect());
    OnNetworkVoid([] {}); // the attempt runs on the network thread
    CFakeTransport* pTrpt = Indicate(0, 0); // connected; the outcome waits in the main thread's queue
    EXPECT_EQ(KW_OK, m_pProxy->CancelConnect());
    KwTestSettle();
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    // The user will never see this connection, so the proxy has to close it itself.
    ASSERT_FALSE(pTrpt->Disconnects().empty());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pTrpt->Disconnects().front());
    // The cancel also reaches the real connector, exactly once, even though it had already
    // reported its success.
    EXPECT_EQ(1, OnNetwork([&] { return m_Factory.m_Connectors[0]->m_nCancels; }));
}

TEST_F(CConnectorProxyTest, StaleOutcomeOfACancelledAttemptIsNotTakenForTheNextOne)
{
    ASSERT_EQ(KW_OK, Connect());
    OnNetworkVoid([] {});
    Indicate(0, 0); // attempt 1 connected, not yet seen
    EXPECT_EQ(KW_OK, m_pProxy->CancelConnect());
    // Started without pumping after the cancel, so the success of attempt 1 is still queued when
    // attempt 2 begins. The proxy has to tell to which attempt a queued outcome belongs.
    ASSERT_EQ(KW_OK, Connect()); // attempt 2
    KwTestSettle();
    EXPECT_TRUE(m_Sink.m_Reasons.empty());
    ASSERT_EQ(2u, m_Factory.m_Connectors.size());
    Indicate(1, KW_ERROR_NETWORK_CONNECT_TIMEOUT);
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    KwTestSettle();
    // One entry only: the time-out of attempt 2, and no success left over from attempt 1.
    EXPECT_EQ(std::vector<int>{KW_ERROR_NETWORK_CONNECT_TIMEOUT}, m_Sink.m_Reasons);
}

TEST_F(CConnectorProxyTest, FailureToBuildTheRealConnectorIsTheOneOutcome)
{
    OnNetworkVoid([&] { m_Factory.m_nFailWith = KW_ERROR_INVALID_ARG; });
    // The call succeeds although the factory will refuse, because the connector is built later on
    // the network thread. The error comes through the sink, unlike StartListen, which returns it
    // directly.
    ASSERT_EQ(KW_OK, Connect());
    ASSERT_TRUE(PumpUntil([&] { return !m_Sink.m_Reasons.empty(); }));
    KwTestSettle();
    EXPECT_EQ(std::vector<int>{KW_ERROR_INVALID_ARG}, m_Sink.m_Reasons);
    EXPECT_EQ(nullptr, m_Sink.m_Transports[0]);
}

// A connection was made, but the proxy cannot open its transport. The user waits for an outcome,
// so the open error is reported in place of the success, without a transport; an acceptor stays
// silent in the same case.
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

// Does without the fixture, because the proxy and the sink live on a task thread here and must be
// used and released there.
TEST(CConnectorProxyTaskThreadTest, OutcomeArrivesOnTheTaskThread)
{
    TM* pManager = TM::Instance();
    CKwThread* pTask = NULL;
    // The thread is created joinable, since the test joins it at the end.
    ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pTask, TM::TF_JOINABLE, TRUE));
    CFactory factory;
    CRecordingConnectSink sink;
    // The sink compares the thread of its calls with this id; the task thread, not the test's
    // thread, is the right one here.
    sink.m_dwExpectTid = pTask->GetThreadId();
    CKwConnectorThreadProxy* pProxy = NULL;
    KwTestRunOn(pTask, [&] {
        pProxy = new CKwConnectorThreadProxy(0x10001, factory);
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
    // The sink is filled on the task thread, so its size is read there as well.
    ASSERT_TRUE(PumpUntil([&] { return KwTestRunOn(pTask, [&] { return (int)sink.m_Reasons.size(); }) == 1; }));
    KwTestRunOn(pTask, [&] {
        DWORD dwType = 0;
        sink.m_Transports[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
        EXPECT_EQ(0x10001u, dwType);
        // The transport proxy and the connector proxy are released on the thread that uses them,
        // while it is still running.
        sink.ReleaseAll();
        pProxy->ReleaseReference();
        return 0;
    });
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    // The releases above may still have work queued, so the test waits until the fake is down to
    // its own reference before it stops the task thread.
    ASSERT_TRUE(PumpUntil([&] { return OnNetwork([&] { return pTrpt->Refs(); }) == 1; }));
    OnNetworkVoid([&] { pTrpt->ReleaseReference(); });
    pTask->Stop(NULL);
    EXPECT_EQ(KW_OK, pTask->Join(5000));
    pTask->Destory(0);
}

} // namespace
