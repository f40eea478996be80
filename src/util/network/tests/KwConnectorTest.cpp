// The connector wrapper with its TCP and UDP connectors, driven on the network thread: one outcome per attempt,
// always after AsycConnect returned, none after CancelConnect; the failure codes of the socket cases. The clock is
// held: time-outs and the reports put on zero-delay timers come on the ticks the test gives.
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "internal/KwConnectorTcpT.h"
#include "internal/KwConnectorUdpT.h"
#include "transport/KwConnectorWrapper.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestSettle.h"
#include "transport/KwUdpEndpoint.h"

using namespace kwcntest;

namespace {

// A wrapper built on the network thread (the caller's reference).
CKwConnectorWrapper* NewWrapper(DWORD aType)
{
    CKwConnectorWrapper* pWrapper = NULL;
    OnNetworkVoid([&] {
        pWrapper = new CKwConnectorWrapper(*CKwConnectionManager::Instance());
        pWrapper->AddReference();
        EXPECT_EQ(KW_OK, pWrapper->Init(aType));
    });
    return pWrapper;
}

int StartOnNetwork(CKwConnectorWrapper* aWrapper, CConnectSink& aSink, const CKwInetAddr& aPeer,
                   CKwTimeValue* aTimeout = NULL, CKwInetAddr* aLocal = NULL, bool aCancelAtOnce = false)
{
    return OnNetwork([&] {
        InStartingCall() = true;
        int rv = aWrapper->AsycConnect(&aSink, aPeer, aTimeout, aLocal);
        if (aCancelAtOnce)
            aWrapper->CancelConnect();
        InStartingCall() = false;
        return rv;
    });
}

void ReleaseOnNetwork(CKwConnectorWrapper* aWrapper, CConnectSink& aSink)
{
    OnNetworkVoid([&] {
        aSink.ReleaseAll();
        aWrapper->ReleaseReference();
    });
}

struct CFailureCase
{
    const char* m_szName;
    int m_nExpected; // 0: no outcome at all
    bool m_bCancel;
    bool m_bBadLocal; // bind to an address this host does not have: the connect fails at once
};

} // namespace

// Failures that come at once, from the socket, and both suppressed by CancelConnect: AsycConnect always returns 0,
// and the sink hears exactly once, later, with a null transport and the wrapper as source.
TEST(CKwConnectorWrapperTest, FailureIsReportedOnceAfterTheCallUnlessCancelled)
{
    CKwTestClockHeld held;
    CRefusedPort refused;
    const CFailureCase cases[] = {
        {"immediate failure (local bind fails)", KW_ERROR_NETWORK_ABORTED, false, true},
        {"immediate failure, cancelled", 0, true, true},
        {"refused by the peer", KW_ERROR_NETWORK_SOCKET_ERROR, false, false},
        {"refused, cancelled", 0, true, false},
    };
    for (const CFailureCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwConnectorWrapper* pWrapper = NewWrapper(1);
        CConnectSink sink;
        CKwInetAddr local("203.0.113.7", 0);
        EXPECT_EQ(KW_OK, StartOnNetwork(pWrapper, sink, Loopback(refused.Port()), NULL, c.m_bBadLocal ? &local : NULL,
                                        c.m_bCancel));
        if (c.m_nExpected != 0) {
            EXPECT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
        }
        KwTestAdvance(2 * kKwTestTickMs);
        ASSERT_EQ(c.m_nExpected != 0 ? 1u : 0u, sink.Count());
        if (c.m_nExpected != 0) {
            CIndication ind = sink.At(0);
            EXPECT_EQ(c.m_nExpected, ind.m_nReason);
            EXPECT_EQ(NULL, ind.m_pTrpt);
            EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pWrapper), ind.m_pSource);
            EXPECT_FALSE(ind.m_bInsideCall);
        }
        ReleaseOnNetwork(pWrapper, sink);
    }
    EXPECT_NE(std::string::npos, LogText().find("CKwConnectorWrapper::AsycConnect, connect failed. addr=127.0.0.1"));
}

// A peer that never answers: the time-out gives 20006 once the held clock has passed it, not a tick before; the
// half-made socket is dropped and nothing follows.
TEST(CKwConnectorWrapperTest, SilentPeerTimesOutWith20006)
{
    CKwTestClockHeld held;
    CSilentPort silent;
    CKwConnectorWrapper* pWrapper = NewWrapper(1);
    CConnectSink sink;
    CKwTimeValue timeout(5L);
    EXPECT_EQ(KW_OK, StartOnNetwork(pWrapper, sink, Loopback(silent.Port()), &timeout));
    KwTestAdvance(5000 - kKwTestTickMs);
    EXPECT_EQ(0u, sink.Count()) << "still connecting before the time-out";
    KwTestAdvance(2 * kKwTestTickMs);
    ASSERT_EQ(1u, sink.Count()) << "the time-out fires on its tick";
    KwTestAdvance(1000);
    ASSERT_EQ(1u, sink.Count());
    EXPECT_EQ(KW_ERROR_NETWORK_CONNECT_TIMEOUT, sink.At(0).m_nReason);
    EXPECT_EQ(NULL, sink.At(0).m_pTrpt);
    EXPECT_NE(std::string::npos, LogText().find("CKwConnectorWrapper::OnTimeout, connect timeout."));
    ReleaseOnNetwork(pWrapper, sink);
}

// TCP and UDP successes: the transport arrives on the network thread after the call (UDP: without any datagram),
// reports its type, and a cancelled wrapper can be started again with the same inner connector.
TEST(CKwConnectorWrapperTest, ConnectsTcpAndUdpAndRestartsAfterCancel)
{
    CKwTestClockHeld held;
    StartFramework();
    CPlainSocket listener(SOCK_STREAM);
    listener.BindLoopback(0);
    listen(listener.Get(), 8);
    CPlainSocket udpPeer(SOCK_DGRAM);
    udpPeer.BindLoopback(0);

    struct CCase
    {
        DWORD m_dwType;
        WORD m_wPort;
    } cases[] = {{1, LocalPort(listener.Get())}, {2, LocalPort(udpPeer.Get())}};
    DWORD dwNetwork = CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK)->GetThreadId();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_dwType);
        CKwConnectorWrapper* pWrapper = NewWrapper(c.m_dwType);
        CConnectSink cancelled;
        EXPECT_EQ(KW_OK, StartOnNetwork(pWrapper, cancelled, Loopback(c.m_wPort), NULL, NULL, true));
        CConnectSink sink;
        EXPECT_EQ(KW_OK, StartOnNetwork(pWrapper, sink, Loopback(c.m_wPort)));
        ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
        KwTestAdvance(2 * kKwTestTickMs);
        EXPECT_EQ(0u, cancelled.Count());
        ASSERT_EQ(1u, sink.Count());
        CIndication ind = sink.At(0);
        EXPECT_EQ(KW_OK, ind.m_nReason);
        ASSERT_NE(nullptr, ind.m_pTrpt);
        EXPECT_EQ(c.m_dwType, ind.m_dwType);
        EXPECT_EQ(dwNetwork, ind.m_dwThread);
        EXPECT_FALSE(ind.m_bInsideCall);
        OnNetworkVoid([&] {
            CKwInetAddr peer;
            EXPECT_EQ(KW_OK, ind.m_pTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer));
            EXPECT_EQ(c.m_wPort, peer.GetPort());
        });
        ReleaseOnNetwork(pWrapper, sink);
    }
    // The UDP connect sent nothing.
    EXPECT_EQ("", udpPeer.RecvDatagram(50));
}

// A connected TCP transport delivered by the connector carries data once its receiver opens it: the socket's
// registration moved from the connector to the transport.
TEST(CKwConnectorWrapperTest, DeliveredTcpTransportCarriesData)
{
    CKwTestClockHeld held;
    StartFramework();
    CPlainSocket listener(SOCK_STREAM);
    listener.BindLoopback(0);
    listen(listener.Get(), 8);
    CKwConnectorWrapper* pWrapper = NewWrapper(1);
    CConnectSink sink;
    EXPECT_EQ(KW_OK, StartOnNetwork(pWrapper, sink, Loopback(LocalPort(listener.Get()))));
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
    SOCKET s = accept(listener.Get(), NULL, NULL);
    ASSERT_NE(INVALID_SOCKET, s);
    CRecordingSink trptSink;
    IKwTransport* pTrpt = sink.At(0).m_pTrpt;
    ASSERT_NE(nullptr, pTrpt);
    OnNetworkVoid([&] { EXPECT_EQ(KW_OK, pTrpt->Open(&trptSink)); });
    const std::string text = Pattern(3000);
    ASSERT_EQ((int)text.size(), send(s, text.data(), (int)text.size(), 0));
    EXPECT_TRUE(WaitOnNetwork([&] { return trptSink.m_strData.size() >= text.size(); }));
    OnNetworkVoid([&] { EXPECT_EQ(text, trptSink.m_strData); });
    OnNetworkVoid([&] {
        COwnedBlock back("pong");
        EXPECT_EQ(KW_OK, pTrpt->SendData(back.Get()));
    });
    char buf[8] = {0};
    DWORD dwTimeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
    EXPECT_EQ(4, recv(s, buf, sizeof(buf), 0));
    closesocket(s);
    ReleaseOnNetwork(pWrapper, sink);
}

// Types the wrapper does not build are refused by Init with 10008 and a log line.
TEST(CKwConnectorWrapperTest, InitRefusesUnknownTypes)
{
    CKwTestClockHeld held;
    const DWORD types[] = {0, 3, 4, 8, 12, 0x8001};
    for (DWORD dwType : types) {
        SCOPED_TRACE(dwType);
        OnNetworkVoid([&] {
            CKwConnectorWrapper* pWrapper = new CKwConnectorWrapper(*CKwConnectionManager::Instance());
            pWrapper->AddReference();
            EXPECT_EQ(KW_ERROR_INVALID_ARG, pWrapper->Init(dwType));
            pWrapper->ReleaseReference();
        });
        EXPECT_NE(std::string::npos,
                  LogText().find("CKwConnectorWrapper::Init, error type=" + std::to_string(dwType) + " this="));
    }
}

// Host names go through the resolver first (here its fake host table): a known name connects over TCP and UDP
// ("resolved ip=" is logged), an unknown one gives 20007 once, and its time-out does not fire later.
TEST(CKwConnectorWrapperTest, ResolvesHostNamesFirst)
{
    CKwTestClockHeld held;
    StartFramework();
    CPlainSocket listener(SOCK_STREAM);
    listener.BindLoopback(0);
    listen(listener.Get(), 8);
    CPlainSocket udpPeer(SOCK_DGRAM);
    udpPeer.BindLoopback(0);
    const ULONG loopback = htonl(INADDR_LOOPBACK);
    KwPlatformFakeHostSet("peer.kw.test", &loopback, 1, 0, 0);
    KwPlatformFakeHostSet("nowhere.kw.test", NULL, 0, WSAHOST_NOT_FOUND, 0);
    KwPlatformFakeHostOnly(TRUE);

    struct CCase
    {
        const char* m_szHost;
        DWORD m_dwType;
        WORD m_wPort;
        int m_nExpected;
    } cases[] = {
        {"peer.kw.test", 1, LocalPort(listener.Get()), KW_OK},
        {"peer.kw.test", 2, LocalPort(udpPeer.Get()), KW_OK},
        {"nowhere.kw.test", 1, LocalPort(listener.Get()), KW_ERROR_NETWORK_CONNECT_ERROR},
        {"nowhere.kw.test", 2, LocalPort(udpPeer.Get()), KW_ERROR_NETWORK_CONNECT_ERROR},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_szHost << " type " << c.m_dwType);
        CKwConnectorWrapper* pWrapper = NewWrapper(c.m_dwType);
        CConnectSink sink;
        CKwTimeValue timeout(5L);
        OnNetworkVoid([&] {
            CKwInetAddr peer(c.m_szHost, c.m_wPort);
            InStartingCall() = true;
            EXPECT_EQ(KW_OK, pWrapper->AsycConnect(&sink, peer, &timeout, NULL));
            InStartingCall() = false;
        });
        ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
        KwTestAdvance(6000);
        ASSERT_EQ(1u, sink.Count());
        EXPECT_EQ(c.m_nExpected, sink.At(0).m_nReason);
        EXPECT_FALSE(sink.At(0).m_bInsideCall);
        EXPECT_EQ(c.m_nExpected == KW_OK, sink.At(0).m_pTrpt != NULL);
        ReleaseOnNetwork(pWrapper, sink);
    }
    std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("CKwConnectorTcpT::Connect, resolved ip=127.0.0.1"));
    EXPECT_NE(std::string::npos, log.find("CKwConnectorUdpT::Connect, resolved ip=127.0.0.1"));
    KwPlatformFakeHostClear();
}

// Nothing outlives an attempt: a UDP attempt cancelled before its report leaves no endpoint behind, and a TCP
// transport that its receiver drops unopened takes its socket with it (the peer sees the end of the stream and
// later events of that socket reach nobody).
TEST(CKwConnectorWrapperTest, CancelledOrDroppedConnectionsLeaveNothingBehind)
{
    CKwTestClockHeld held;
    StartFramework();
    CPlainSocket udpPeer(SOCK_DGRAM);
    udpPeer.BindLoopback(0);
    CKwConnectorWrapper* pUdp = NewWrapper(2);
    CConnectSink cancelled;
    EXPECT_EQ(KW_OK, StartOnNetwork(pUdp, cancelled, Loopback(LocalPort(udpPeer.Get())), NULL, NULL, true));
    KwTestAdvance(2 * kKwTestTickMs);
    EXPECT_EQ(0u, cancelled.Count());
    OnNetworkVoid([] { EXPECT_EQ(0u, CKwUdpEndpointManager::Instance()->GetEndpointCount()); });
    ReleaseOnNetwork(pUdp, cancelled);

    CPlainSocket listener(SOCK_STREAM);
    listener.BindLoopback(0);
    listen(listener.Get(), 8);
    CKwConnectorWrapper* pTcp = NewWrapper(1);
    class CDropSink : public IKwAcceptorConnectorSink
    {
    public:
        void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
        {
            m_nReason = aReason;
            m_bHadTransport = aTrpt != NULL;
        }
        std::atomic<int> m_nReason{-1};
        std::atomic<bool> m_bHadTransport{false};
    } drop;
    OnNetworkVoid([&] { EXPECT_EQ(KW_OK, pTcp->AsycConnect(&drop, Loopback(LocalPort(listener.Get())), NULL, NULL)); });
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return drop.m_nReason != -1; }, "the outcome"));
    EXPECT_EQ(KW_OK, drop.m_nReason.load());
    EXPECT_TRUE(drop.m_bHadTransport.load());
    SOCKET s = accept(listener.Get(), NULL, NULL);
    ASSERT_NE(INVALID_SOCKET, s);
    KwTestAdvance(2 * kKwTestTickMs);
    const std::string text = Pattern(100);
    send(s, text.data(), (int)text.size(), 0);
    char buf[16];
    DWORD dwTimeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
    EXPECT_GE(0, recv(s, buf, sizeof(buf), 0)) << "the dropped transport closed its socket";
    closesocket(s);
    KwTestAdvance(2 * kKwTestTickMs);
    OnNetworkVoid([&] { pTcp->ReleaseReference(); });
    KwTestAdvance(2 * kKwTestTickMs);
}

namespace {

struct CCountingUpper
{
    void OnConnectIndication(int, IKwTransport*, IKwConnectorInternal*) { ++m_nIndications; }
    int m_nIndications = 0;
};

} // namespace

// Connects still under way when their connectors close: on their reactor's thread, and after that thread stopped
// (the process's clean-up closes what the network thread left). What a close owned may not wait for a timer that
// no loop runs again, neither the ended reactor's nor the closing thread's; the sanitizer build's leak check finds
// what would stay behind. The clock is held, so no zero-delay timer runs before the end either.
TEST(CKwConnectorTcpTest, ConnectsClosedUnderWayLeaveNothingBehindAtTheEnd)
{
    CKwTestClockHeld held;
    CSilentPort silent;
    CKwThread* pThread = NULL;
    ASSERT_EQ(KW_OK, CKwThreadManager::Instance()->CreateReactorThread(5101, CKwThreadManager::CreateNetworkReactor(),
                                                                       pThread));
    CCountingUpper upper;
    const CKwInetAddr peer = Loopback(silent.Port());
    CKwConnectorTcpT<CCountingUpper>* pLeft = NULL;
    EXPECT_EQ(KW_OK, KwTestRunOn(pThread, [&] {
                  auto* pClosed = new CKwConnectorTcpT<CCountingUpper>(pThread->GetReactor(), upper);
                  EXPECT_EQ(0, pClosed->Connect(peer));
                  EXPECT_EQ(0, pClosed->Close());
                  delete pClosed;
                  pLeft = new CKwConnectorTcpT<CCountingUpper>(pThread->GetReactor(), upper);
                  EXPECT_EQ(0, pLeft->Connect(peer));
                  return pThread->Stop(NULL);
              }));
    EXPECT_EQ(KW_OK, pThread->Join(10000));
    delete pLeft;
    pThread->Destory(0);
    EXPECT_EQ(0, upper.m_nIndications);
}

namespace {

// Waits for a name ahead of a connector, so the resolver tells it first, and ends the network thread's loop then: the
// connector's connect that follows the answer is the last thing that loop does, and its zero timer never runs.
class CStopLoopOnAnswer : public IKwObserver
{
public:
    explicit CStopLoopOnAnswer(CKwThread* aThread) : m_pThread(aThread) {}
    void OnObserve(const char*, void*) override { m_pThread->Stop(NULL); }

private:
    CKwThread* m_pThread;
};

} // namespace

// The same for UDP, whose connect holds a transport of an endpoint shared by local address: one closed on the network
// thread, and one whose connect came last before that thread's loop ended, closed after the thread stopped. The
// transport and its endpoint go with the late close, not on the closing thread's timer, which no loop runs again.
TEST(CKwConnectorUdpTest, ConnectsClosedUnderWayLeaveNothingBehindAtTheEnd)
{
    CKwTestClockHeld held;
    StartFramework();
    CPlainSocket udpPeer(SOCK_DGRAM);
    udpPeer.BindLoopback(0);
    const WORD wPort = LocalPort(udpPeer.Get());
    const ULONG loopback = htonl(INADDR_LOOPBACK);
    KwPlatformFakeHostSet("late.kw.test", &loopback, 1, 0, 0);
    CKwThread* pNetwork = CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK);
    CCountingUpper upper;
    OnNetworkVoid([&] {
        CKwConnectorUdpT<CCountingUpper> closed(pNetwork->GetReactor(), upper);
        EXPECT_EQ(0, closed.Connect(Loopback(wPort)));
        EXPECT_EQ(0, closed.Close());
    });
    KwTestRunDeferredDeletions();
    EXPECT_EQ(0u, CKwUdpEndpointManager::GetLiveCount()) << "closed on the network thread";

    CStopLoopOnAnswer stopper(pNetwork);
    CKwConnectorUdpT<CCountingUpper>* pLeft = NULL;
    OnNetworkVoid([&] {
        CKwDnsRecord* pRecord = NULL;
        EXPECT_EQ(KW_ERROR_WOULD_BLOCK, CKwDnsManager::Instance()->AsyncResolve(pRecord, "late.kw.test", &stopper));
        pLeft = new CKwConnectorUdpT<CCountingUpper>(pNetwork->GetReactor(), upper);
        EXPECT_EQ(0, pLeft->Connect(CKwInetAddr("late.kw.test", wPort)));
    });
    EXPECT_EQ(KW_OK, pNetwork->Join(10000));
    EXPECT_EQ(2u, CKwUdpEndpointManager::GetLiveCount()) << "the endpoint and the transport of the last connect";
    delete pLeft;
    EXPECT_EQ(0u, CKwUdpEndpointManager::GetLiveCount()) << "closed after the network thread stopped";
    EXPECT_EQ(0u, CKwUdpEndpointManager::Instance()->GetEndpointCount());
    EXPECT_EQ(0, upper.m_nIndications);
    KwPlatformFakeHostClear();
}
