#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "transport/KwAcceptorTcp.h"
#include "KwNetworkError.h"
#include "KwTestLogProbe.h"
#include "transport/KwTransportTcp.h"
#include "KwTransportTestUtil.h"

using namespace kwtrtest;

namespace {

// Records indications; with m_bKeep it takes a reference and opens the transport with m_TrptSink.
class CAcceptSink : public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        m_vReasons.push_back(aReason);
        m_pSource = aRequestId;
        if (aTrpt && m_bKeep) {
            aTrpt->AddReference();
            EXPECT_EQ(KW_OK, aTrpt->Open(&m_TrptSink));
            m_vTrpts.push_back(aTrpt);
        }
    }
    void ReleaseAll()
    {
        for (IKwTransport* p : m_vTrpts) {
            p->Disconnect(1);
            p->ReleaseReference();
        }
        m_vTrpts.clear();
    }

    bool m_bKeep = true;
    std::vector<int> m_vReasons;
    IKwAcceptorConnectorId* m_pSource = NULL;
    std::vector<IKwTransport*> m_vTrpts;
    CRecordingSink m_TrptSink;
};

class CFlagSink : public CKwTimerWrapperSink
{
public:
    void OnTimer(CKwTimerWrapper*) override { m_bFired = true; }
    std::atomic<bool> m_bFired{false};
};

class CKwAcceptorTcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, CKwThreadManager::Instance());
        OnNetworkVoid([&] {
            m_pAcceptor = new CKwAcceptorTcp;
            m_pAcceptor->AddReference();
        });
    }
    void TearDown() override
    {
        OnNetworkVoid([&] {
            m_Sink.ReleaseAll();
            m_pAcceptor->StopListen(0);
            m_pAcceptor->ReleaseReference();
        });
    }
    // Listens on 127.0.0.1 and a free port; the port, or 0.
    WORD Listen(CKwAcceptorTcp* aAcceptor, IKwAcceptorConnectorSink* aSink, int* aResult = NULL)
    {
        WORD wPort = 0;
        int rv = OnNetwork([&] {
            int r = aAcceptor->StartListen(aSink, Loopback(0));
            if (r == KW_OK) {
                CKwSocketStream probe;
                probe.SetHandle(aAcceptor->GetHandle());
                CKwInetAddr addr;
                probe.GetLocalAddr(addr);
                probe.SetHandle(KW_INVALID_HANDLE);
                wPort = addr.GetPort();
            }
            return r;
        });
        if (aResult)
            *aResult = rv;
        return wPort;
    }

    CKwAcceptorTcp* m_pAcceptor = NULL;
    CAcceptSink m_Sink;
};

} // namespace

TEST_F(CKwAcceptorTcpTest, AcceptedConnectionsArriveAsOpenableTransports)
{
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);
    OnNetworkVoid([&] { EXPECT_FALSE(m_pAcceptor->IsConnector()); });

    CPlainSocket peer1(SOCK_STREAM), peer2(SOCK_STREAM);
    ASSERT_EQ(0, peer1.Connect(wPort));
    ASSERT_EQ(0, peer2.Connect(wPort));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vTrpts.size() == 2; }));
    OnNetworkVoid([&] {
        EXPECT_EQ(std::vector<int>({0, 0}), m_Sink.m_vReasons);
        EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(m_pAcceptor), m_Sink.m_pSource);
        // Each transport knows its peer.
        std::vector<WORD> ports;
        for (IKwTransport* p : m_Sink.m_vTrpts) {
            CKwInetAddr addr;
            EXPECT_EQ(KW_OK, p->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr));
            ports.push_back(addr.GetPort());
        }
        EXPECT_EQ(LocalPort(peer1.Get()), ports[0]);
        EXPECT_EQ(LocalPort(peer2.Get()), ports[1]);
    });

    // Data both ways on the first one.
    ASSERT_TRUE(peer1.SendAll("ping"));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_TrptSink.m_strData == "ping"; }));
    EXPECT_EQ(KW_OK, OnNetwork([&] {
                  COwnedBlock mb("pong");
                  return m_Sink.m_vTrpts[0]->SendData(mb.Get());
              }));
    EXPECT_EQ("pong", peer1.RecvExactly(4));
}

TEST_F(CKwAcceptorTcpTest, ASecondStartListenIsRefusedAndTheFirstKeepsWorking)
{
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);
    int rv = 0;
    EXPECT_EQ(0, Listen(m_pAcceptor, &m_Sink, &rv));
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, rv);

    CPlainSocket peer(SOCK_STREAM);
    ASSERT_EQ(0, peer.Connect(wPort));
    EXPECT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vTrpts.size() == 1; }));
}

TEST_F(CKwAcceptorTcpTest, APortInUseFailsAndLeavesTheAcceptorReusable)
{
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);

    CAcceptSink other;
    CKwAcceptorTcp* pSecond = NULL;
    OnNetworkVoid([&] {
        pSecond = new CKwAcceptorTcp;
        pSecond->AddReference();
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pSecond->StartListen(NULL, Loopback(0)));
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pSecond->StartListen(&other, Loopback(wPort)));
        EXPECT_EQ(KW_INVALID_HANDLE, pSecond->GetHandle());
    });
    // The failed acceptor listens on a free port afterwards.
    WORD wSecond = Listen(pSecond, &other);
    EXPECT_NE(0, wSecond);
    EXPECT_NE(wPort, wSecond);
    CPlainSocket peer(SOCK_STREAM);
    ASSERT_EQ(0, peer.Connect(wSecond));
    EXPECT_TRUE(WaitOnNetwork([&] { return other.m_vTrpts.size() == 1; }));
    OnNetworkVoid([&] {
        other.ReleaseAll();
        pSecond->ReleaseReference();
    });
}

TEST_F(CKwAcceptorTcpTest, StopListenEndsListeningAndIsHarmlessWhenIdle)
{
    OnNetworkVoid([&] { EXPECT_EQ(KW_OK, m_pAcceptor->StopListen(0)); });
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_OK, m_pAcceptor->StopListen(0));
        EXPECT_EQ(KW_OK, m_pAcceptor->StopListen(0));
    });
    CPlainSocket peer(SOCK_STREAM);
    EXPECT_NE(0, peer.Connect(wPort));
    EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
    // It may listen again.
    EXPECT_NE(0, Listen(m_pAcceptor, &m_Sink));
}

TEST_F(CKwAcceptorTcpTest, AConnectionNobodyKeepsIsClosedInsteadOfLeaking)
{
    m_Sink.m_bKeep = false;
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);
    CPlainSocket peer(SOCK_STREAM);
    ASSERT_EQ(0, peer.Connect(wPort));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vReasons.size() == 1; }));
    // The transport goes with its socket: the peer sees the end of the stream.
    char c;
    DWORD dwTimeout = 5000;
    setsockopt(peer.Get(), SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
    int n = 1;
    for (int i = 0; i < 1000 && n > 0; ++i)
        n = recv(peer.Get(), &c, 1, 0);
    EXPECT_TRUE(n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT)) << n << " " << WSAGetLastError();
}

namespace {

// The lowest descriptor number not in use: a limit there leaves no number free below it.
int LowestFreeFd()
{
    int nFd = ::dup(0);
    if (nFd >= 0)
        ::close(nFd);
    return nFd;
}

double ProcessCpuSeconds()
{
    rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

} // namespace

// Out of descriptors with connections waiting, the listener must not spin: the process stays nearly idle, the
// episode is one log line, and the waiting connections are taken once descriptors come back.
TEST_F(CKwAcceptorTcpTest, OutOfDescriptorsBacksOffAndAcceptsAgainLater)
{
    WORD wPort = Listen(m_pAcceptor, &m_Sink);
    ASSERT_NE(0, wPort);
    const size_t kPeers = 20;
    std::vector<std::unique_ptr<CPlainSocket>> vPeers;
    for (size_t i = 0; i < kPeers; ++i)
        vPeers.push_back(std::make_unique<CPlainSocket>(SOCK_STREAM));
    // The sanitizers' type checks want a descriptor the first time they meet a type: let them meet the back-off's
    // calls (a timer scheduled, the queue calling the wrapper, the wrapper calling the acceptor as its sink) while
    // descriptors are there. The checks live in the libraries' code, not in this file's, so the calls go through it.
    OnNetworkVoid([&] {
        CKwTimerWrapper warm;
        warm.Schedule(m_pAcceptor, CKwTimeValue(10L), 1);
        warm.Cancel();
        // Listening already: no change.
        static_cast<IKwTimerHandler&>(warm).OnTimeout(CKwTimeValue(), static_cast<CKwTimerWrapperSink*>(m_pAcceptor));
    });
    CFlagSink tick;
    CKwTimerWrapper* pTick = NULL;
    OnNetworkVoid([&] {
        pTick = new CKwTimerWrapper;
        pTick->Schedule(&tick, CKwTimeValue(0L, 1000L), 1);
    });
    ASSERT_TRUE(WaitOnNetwork([&] { return tick.m_bFired.load(); }));
    OnNetworkVoid([&] { delete pTick; });
    CKwTestLogProbe log;
    rlimit rlOld;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &rlOld));
    rlimit rlNone = rlOld;
    rlNone.rlim_cur = (rlim_t)LowestFreeFd(); // no new descriptor from here on
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &rlNone));
    // The peers' sockets exist already; connecting takes no descriptor, accepting needs one.
    for (auto& pPeer : vPeers)
        EXPECT_EQ(0, pPeer->Connect(wPort));
    const double dCpuBefore = ProcessCpuSeconds();
    const auto tStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    const double dCpu = ProcessCpuSeconds() - dCpuBefore;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &rlOld));

    EXPECT_LT(dCpu, 0.1 * dWall) << "cpu seconds " << dCpu << " in " << dWall;
    EXPECT_EQ(1u, log.CountContaining("CKwAcceptorTcp::OnInput, accept() failed! err=10024"));
    EXPECT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vTrpts.size() == kPeers; }));
    EXPECT_EQ(1u, log.CountContaining("CKwAcceptorTcp::OnInput, accepting again."));
}
