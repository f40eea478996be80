#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../framework/tests/KwTestHome.h"
#include "transport/KwAcceptorUdp.h"
#include "KwConnectionManager.h"
#include "KwNetworkError.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSanitizers.h"
#include "KwTestSettle.h"
#include "KwTransportTestUtil.h"
#include "transport/KwTransportUdp.h"
#include "transport/KwUdpEndpoint.h"

using namespace kwtrtest;

namespace {

// Keeps and opens every indicated transport, each with a sink of its own.
class CUdpAcceptSink : public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        m_vReasons.push_back(aReason);
        m_pSource = aRequestId;
        if (!aTrpt || !m_bOpen)
            return;
        aTrpt->AddReference();
        m_vSinks.push_back(std::make_unique<CRecordingSink>());
        EXPECT_EQ(KW_OK, aTrpt->Open(m_vSinks.back().get()));
        m_vTrpts.push_back(aTrpt);
    }
    void ReleaseAll()
    {
        for (IKwTransport* p : m_vTrpts) {
            p->Disconnect(0);
            p->ReleaseReference();
        }
        m_vTrpts.clear();
    }
    WORD PeerPort(size_t aIndex)
    {
        CKwInetAddr addr;
        m_vTrpts[aIndex]->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr);
        return addr.GetPort();
    }

    bool m_bOpen = true;
    std::vector<int> m_vReasons;
    IKwAcceptorConnectorId* m_pSource = NULL;
    std::vector<IKwTransport*> m_vTrpts;
    std::vector<std::unique_ptr<CRecordingSink>> m_vSinks;
};

class CKwTransportUdpTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(nullptr, CKwThreadManager::Instance()); }
    void TearDown() override
    {
        OnNetworkVoid([&] {
            m_Sink.ReleaseAll();
            if (m_pAcceptor)
                m_pAcceptor->ReleaseReference();
            for (auto& c : m_vConnected) {
                c.first->Disconnect(0);
                c.first->ReleaseReference();
            }
        });
        // Everything made here is gone again.
        EXPECT_TRUE(WaitOnNetwork([] { return CKwUdpEndpointManager::Instance()->GetEndpointCount() == 0; }));
    }
    // Starts an acceptor on 127.0.0.1 and a free port; the bound port.
    WORD Listen()
    {
        WORD wPort = 0;
        EXPECT_EQ(KW_OK, OnNetwork([&] {
                      m_pAcceptor = new CKwUdpAcceptor;
                      m_pAcceptor->AddReference();
                      int rv = m_pAcceptor->StartListen(&m_Sink, Loopback(0));
                      wPort = m_pAcceptor->GetListenAddr().GetPort();
                      return rv;
                  }));
        return wPort;
    }
    // A transport to aPeerPort through the manager, kept (with a sink) until the end of the test.
    int Connect(WORD aPeerPort, const CKwInetAddr* aLocal, CKwTransportUdp** aOut = NULL)
    {
        return OnNetwork([&] {
            CKwTransportUdp* pTrpt = NULL;
            int rv = CKwUdpEndpointManager::Instance()->Connect(Loopback(aPeerPort), aLocal, pTrpt);
            if (aOut)
                *aOut = pTrpt;
            if (rv == KW_OK) {
                pTrpt->AddReference();
                auto pSink = std::make_unique<CRecordingSink>();
                EXPECT_EQ(KW_OK, pTrpt->Open(pSink.get()));
                m_vConnected.emplace_back(pTrpt, std::move(pSink));
            }
            return rv;
        });
    }
    int Send(IKwTransport* aTrpt, const std::string& aText, DWORD* aLeft = NULL)
    {
        return OnNetwork([&] {
            COwnedBlock mb(aText);
            CKwTransportParameter para(3);
            int rv = aTrpt->SendData(mb.Get(), &para);
            // The whole chain is one datagram; the chain and the record stay as they were.
            EXPECT_EQ(3u, para.m_dwHaveSent);
            if (aLeft)
                *aLeft = mb.Get().GetChainedLength();
            return rv;
        });
    }

    CKwUdpAcceptor* m_pAcceptor = NULL;
    CUdpAcceptSink m_Sink;
    std::vector<std::pair<CKwTransportUdp*, std::unique_ptr<CRecordingSink>>> m_vConnected;
};

} // namespace

TEST_F(CKwTransportUdpTest, DatagramsAreSortedBySenderAndEachNewPeerIsIndicatedOnce)
{
    WORD wPort = Listen();
    ASSERT_NE(0, wPort);
    CPlainSocket peerA(SOCK_DGRAM), peerB(SOCK_DGRAM);
    ASSERT_EQ(0, peerA.BindLoopback());
    ASSERT_EQ(0, peerB.BindLoopback());

    struct
    {
        CPlainSocket* m_pPeer;
        const char* m_szText;
    } sends[] = {{&peerA, "a1"}, {&peerB, "b1"}, {&peerA, "a2"}, {&peerA, "a3"}, {&peerB, "b2"}};
    for (auto& s : sends) {
        ASSERT_EQ((int)strlen(s.m_szText), s.m_pPeer->SendTo(s.m_szText, wPort));
        // One at a time, so that the order of indications is known.
        WaitOnNetwork([&] {
            size_t n = 0;
            for (auto& p : m_Sink.m_vSinks)
                n += p->m_vDatagrams.size();
            return n == (size_t)(&s - sends) + 1;
        });
    }
    OnNetworkVoid([&] {
        ASSERT_EQ(2u, m_Sink.m_vTrpts.size());
        EXPECT_EQ(std::vector<int>({0, 0}), m_Sink.m_vReasons);
        EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(m_pAcceptor), m_Sink.m_pSource);
        EXPECT_EQ(LocalPort(peerA.Get()), m_Sink.PeerPort(0));
        EXPECT_EQ(LocalPort(peerB.Get()), m_Sink.PeerPort(1));
        EXPECT_EQ(std::vector<std::string>({"a1", "a2", "a3"}), m_Sink.m_vSinks[0]->m_vDatagrams);
        EXPECT_EQ(std::vector<std::string>({"b1", "b2"}), m_Sink.m_vSinks[1]->m_vDatagrams);
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, m_Sink.m_vTrpts[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(2u, dwType);
        // One socket serves both peers.
        KW_HANDLE h0 = 0, h1 = 1;
        m_Sink.m_vTrpts[0]->GetOption(KW_OPT_TRANSPORT_FD, &h0);
        m_Sink.m_vTrpts[1]->GetOption(KW_OPT_TRANSPORT_FD, &h1);
        EXPECT_EQ(h0, h1);
        EXPECT_EQ(1u, CKwUdpEndpointManager::Instance()->GetEndpointCount());
    });

    // Answers go to the right peer, from the listening port.
    DWORD dwLeft = 0;
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[1], "to b", &dwLeft));
    EXPECT_EQ(4u, dwLeft);
    EXPECT_EQ("to b", peerB.RecvDatagram());
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[0], "to a"));
    EXPECT_EQ("to a", peerA.RecvDatagram());
}

// A flood of one-datagram peers: the table stops at its limit, the transports nobody took expire when idle, the
// ones the sink holds stay however idle, and new peers get in again once there is room.
TEST_F(CKwTransportUdpTest, PeersAreCappedAndIdleOnesNobodyHoldsExpire)
{
    CKwTestHome home("[NETWORK]\nUDP_PEER_MAX=50\nUDP_PEER_IDLE_SECONDS=2\n");
    CKwTestClockHeld clock;
    CKwTestLogProbe probe;
    WORD wPort = Listen();
    ASSERT_NE(0, wPort);
    auto peers = [&] {
        return OnNetwork(
            [&] { return (int)CKwUdpEndpointManager::Instance()->FindEndpoint(Loopback(wPort))->GetTransportCount(); });
    };

    std::vector<std::unique_ptr<CPlainSocket>> vSenders;
    auto sendFromNewPeers = [&](int aCount) {
        for (int i = 0; i < aCount; ++i) {
            vSenders.push_back(std::make_unique<CPlainSocket>(SOCK_DGRAM));
            ASSERT_EQ(0, vSenders.back()->BindLoopback());
            ASSERT_EQ(1, vSenders.back()->SendTo("x", wPort));
        }
        KwTestSettle(); // every datagram read
    };
    sendFromNewPeers(2); // kept by the sink
    ASSERT_EQ(2u, m_Sink.m_vTrpts.size());
    m_Sink.m_bOpen = false;
    sendFromNewPeers(300);
    EXPECT_EQ(50, peers());
    EXPECT_EQ(50u, m_Sink.m_vReasons.size());
    EXPECT_EQ(1u, probe.CountContaining("CKwUdpEndpoint::OnInput, peer limit reached"));

    // Not yet idle long enough, then past it: the 48 nobody holds go; the 2 held stay.
    KwTestAdvance(900);
    EXPECT_EQ(50, peers());
    KwTestAdvance(2100);
    EXPECT_EQ(2, peers());
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[0], "still here"));
    EXPECT_EQ("still here", vSenders[0]->RecvDatagram());

    // Room again: a new peer is indicated, and a later flood logs the limit once more.
    sendFromNewPeers(1);
    EXPECT_EQ(3, peers());
    EXPECT_EQ(51u, m_Sink.m_vReasons.size());
    EXPECT_EQ(1u, probe.CountContaining("CKwUdpEndpoint::OnInput, room for new peers again"));
}

// A flood of one-datagram sources that the sink all keeps (as a server does) fills the table; a fresh source is
// refused only until the flood has been quiet for the idle limit, then the idle ones go, each with a disconnect to
// its user and a log line, and the fresh one is served. A flooding source that is still active stays.
TEST_F(CKwTransportUdpTest, AFloodOfHeldSourcesGivesWayToAFreshOneOnceIdle)
{
    CKwTestHome home("[NETWORK]\nUDP_PEER_MAX=50\nUDP_PEER_IDLE_SECONDS=2\n");
    CKwTestClockHeld clock;
    CKwTestLogProbe probe;
    WORD wPort = Listen();
    ASSERT_NE(0, wPort);
    std::vector<std::unique_ptr<CPlainSocket>> vFlood;
    for (int i = 0; i < 50; ++i) {
        vFlood.push_back(std::make_unique<CPlainSocket>(SOCK_DGRAM));
        ASSERT_EQ(0, vFlood.back()->BindLoopback());
        ASSERT_EQ(1, vFlood.back()->SendTo("x", wPort));
    }
    KwTestSettle();
    ASSERT_EQ(50u, m_Sink.m_vTrpts.size());

    CPlainSocket fresh(SOCK_DGRAM);
    ASSERT_EQ(0, fresh.BindLoopback());
    auto freshServed = [&] {
        EXPECT_EQ(5, fresh.SendTo("fresh", wPort));
        KwTestSettle();
        return OnNetwork([&] { return (int)m_Sink.m_vTrpts.size(); }) == 51;
    };
    EXPECT_FALSE(freshServed()) << "the table is full of peers that are not idle";
    KwTestAdvance(1000);
    ASSERT_EQ(2, vFlood[0]->SendTo("on", wPort)); // one flooding source goes on
    KwTestAdvance(999);
    EXPECT_FALSE(freshServed()) << "not idle long enough yet";
    EXPECT_EQ(0, OnNetwork([&] {
                  int n = 0;
                  for (auto& p : m_Sink.m_vSinks)
                      n += p->m_nDisconnect;
                  return n;
              }));

    KwTestAdvance(1);
    ASSERT_TRUE(freshServed());
    OnNetworkVoid([&] {
        EXPECT_EQ(0, m_Sink.m_vSinks[0]->m_nDisconnect) << "active within the limit";
        for (size_t i = 1; i < 50; ++i) {
            EXPECT_EQ(1, m_Sink.m_vSinks[i]->m_nDisconnect) << i;
            EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, m_Sink.m_vSinks[i]->m_nReason) << i;
        }
        EXPECT_EQ(2u, CKwUdpEndpointManager::Instance()->FindEndpoint(Loopback(wPort))->GetTransportCount());
        EXPECT_EQ(std::vector<std::string>({"fresh"}), m_Sink.m_vSinks[50]->m_vDatagrams);
    });
    EXPECT_EQ(49u, probe.CountContaining("CKwUdpEndpoint::CloseIdle_i, idle peer closed for new ones."));
    EXPECT_EQ(1u, probe.CountContaining("CKwUdpEndpoint::MakeRoom_i, peer table full, idle peers closed=49 left=1"));
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[50], "served"));
    EXPECT_EQ("served", fresh.RecvDatagram());
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[0], "kept"));
    EXPECT_EQ("kept", vFlood[0]->RecvDatagram());
}

TEST_F(CKwTransportUdpTest, AnUnreachablePeerEndsOnlyItsOwnTransport)
{
    WORD wPort = Listen();
    CPlainSocket alive(SOCK_DGRAM);
    ASSERT_EQ(0, alive.BindLoopback());
    ASSERT_EQ(2, alive.SendTo("hi", wPort));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vTrpts.size() == 1; }));

    // A port nobody listens on any more.
    WORD wGone;
    {
        CPlainSocket gone(SOCK_DGRAM);
        ASSERT_EQ(0, gone.BindLoopback());
        wGone = LocalPort(gone.Get());
    }
    CKwInetAddr addrLocal = Loopback(wPort);
    CKwTransportUdp* pTrpt = NULL;
    ASSERT_EQ(KW_OK, Connect(wGone, &addrLocal, &pTrpt));
    CRecordingSink* pSink = m_vConnected.back().second.get();
    EXPECT_EQ(KW_OK, Send(pTrpt, "anyone?"));

    // The platform reports the unreachable port on the next receive (10054): that transport ends.
    ASSERT_TRUE(WaitOnNetwork([&] { return pSink->m_nDisconnect == 1; }));
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pSink->m_nReason);
        EXPECT_EQ(nullptr, pTrpt->GetSink());
        // Its endpoint is out of reach now.
        COwnedBlock mb("again");
        EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, pTrpt->SendData(mb.Get()));
        DWORD dwType = 0;
        EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, pTrpt->SetOption(KW_OPT_TRANSPORT_TOS, &dwType));
        EXPECT_EQ(0, m_Sink.m_vSinks[0]->m_nDisconnect);
    });
    // The other peer on the same socket goes on.
    ASSERT_EQ(5, alive.SendTo("still", wPort));
    EXPECT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vSinks[0]->m_vDatagrams.size() == 2; }));
    EXPECT_EQ(KW_OK, Send(m_Sink.m_vTrpts[0], "yes"));
    EXPECT_EQ("yes", alive.RecvDatagram());
}

TEST_F(CKwTransportUdpTest, ADatagramTooLargeForTheBufferIsDroppedAndThePeerStays)
{
    WORD wPort = Listen();
    CPlainSocket peer(SOCK_DGRAM);
    ASSERT_EQ(0, peer.BindLoopback());
    std::string exact = Pattern(16384, 1);
    std::string over = Pattern(16385, 2);
    ASSERT_EQ(5, peer.SendTo("first", wPort));
    ASSERT_EQ((int)over.size(), peer.SendTo(over, wPort));
    ASSERT_EQ((int)exact.size(), peer.SendTo(exact, wPort));
    ASSERT_EQ(4, peer.SendTo("last", wPort));
    ASSERT_TRUE(
        WaitOnNetwork([&] { return m_Sink.m_vSinks.size() == 1 && m_Sink.m_vSinks[0]->m_vDatagrams.size() == 3; }));
    OnNetworkVoid([&] {
        EXPECT_EQ(std::vector<std::string>({"first", exact, "last"}), m_Sink.m_vSinks[0]->m_vDatagrams);
        EXPECT_EQ(0, m_Sink.m_vSinks[0]->m_nDisconnect);
        EXPECT_EQ(1u, m_Sink.m_vTrpts.size());
    });
}

TEST_F(CKwTransportUdpTest, ConnectSharesAnEndpointByLocalAddressAndRefusesADuplicatePeer)
{
    CPlainSocket peer(SOCK_DGRAM);
    ASSERT_EQ(0, peer.BindLoopback());
    WORD wPeer = LocalPort(peer.Get());

    // Without a local address every connect makes its own socket.
    CKwTransportUdp *p1 = NULL, *p2 = NULL;
    ASSERT_EQ(KW_OK, Connect(wPeer, NULL, &p1));
    ASSERT_EQ(KW_OK, Connect(wPeer, NULL, &p2));
    CKwInetAddr addr1, addr2;
    OnNetworkVoid([&] {
        EXPECT_EQ(2u, CKwUdpEndpointManager::Instance()->GetEndpointCount());
        p1->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addr1);
        p2->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addr2);
    });
    EXPECT_NE(addr1.GetPort(), addr2.GetPort());

    // With the first one's local address: the same endpoint, and the same peer again is refused.
    CKwTransportUdp* pDup = NULL;
    EXPECT_EQ(KW_ERROR_FOUND, Connect(wPeer, &addr1, &pDup));
    EXPECT_EQ(nullptr, pDup);
    CPlainSocket other(SOCK_DGRAM);
    ASSERT_EQ(0, other.BindLoopback());
    CKwTransportUdp* p3 = NULL;
    ASSERT_EQ(KW_OK, Connect(LocalPort(other.Get()), &addr1, &p3));
    OnNetworkVoid([&] { EXPECT_EQ(2u, CKwUdpEndpointManager::Instance()->GetEndpointCount()); });

    // Datagrams arrive from the shared port; a reply reaches the transport of its sender only.
    EXPECT_EQ(KW_OK, Send(p3, "via shared"));
    EXPECT_EQ("via shared", other.RecvDatagram());
    ASSERT_EQ(5, other.SendTo("reply", addr1.GetPort()));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_vConnected[2].second->m_vDatagrams.size() == 1; }));
    OnNetworkVoid([&] {
        EXPECT_EQ("reply", m_vConnected[2].second->m_vDatagrams[0]);
        EXPECT_TRUE(m_vConnected[0].second->m_vDatagrams.empty());
    });

    // A datagram from a stranger on a socket nobody listens on is dropped.
    CPlainSocket stranger(SOCK_DGRAM);
    ASSERT_EQ(0, stranger.BindLoopback());
    ASSERT_EQ(3, stranger.SendTo("who", addr2.GetPort()));
    ASSERT_EQ(4, peer.SendTo("mine", addr2.GetPort()));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_vConnected[1].second->m_vDatagrams.size() == 1; }));
    OnNetworkVoid([&] { EXPECT_EQ("mine", m_vConnected[1].second->m_vDatagrams[0]); });
}

TEST_F(CKwTransportUdpTest, StopListenEndsAcceptedTransportsAndKeepsConnectedOnes)
{
    WORD wPort = Listen();
    CPlainSocket accepted(SOCK_DGRAM), connected(SOCK_DGRAM);
    ASSERT_EQ(0, accepted.BindLoopback());
    ASSERT_EQ(0, connected.BindLoopback());
    ASSERT_EQ(1, accepted.SendTo("x", wPort));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_vTrpts.size() == 1; }));
    CKwInetAddr addrLocal = Loopback(wPort);
    CKwTransportUdp* pConn = NULL;
    ASSERT_EQ(KW_OK, Connect(LocalPort(connected.Get()), &addrLocal, &pConn));

    OnNetworkVoid([&] {
        EXPECT_EQ(KW_OK, m_pAcceptor->StopListen(0));
        EXPECT_EQ(KW_OK, m_pAcceptor->StopListen(0));
        // The accepted transport was closed as if by its user: no callback, no sink, no endpoint.
        EXPECT_EQ(nullptr, m_Sink.m_vTrpts[0]->GetSink());
        EXPECT_EQ(0, m_Sink.m_vSinks[0]->m_nDisconnect);
        COwnedBlock mb("late");
        EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, m_Sink.m_vTrpts[0]->SendData(mb.Get()));
        EXPECT_EQ(1u, CKwUdpEndpointManager::Instance()->GetEndpointCount());
    });
    // The connected one still works on the same socket; new peers are no longer taken.
    EXPECT_EQ(KW_OK, Send(pConn, "kept"));
    EXPECT_EQ("kept", connected.RecvDatagram());
    CPlainSocket newcomer(SOCK_DGRAM);
    ASSERT_EQ(0, newcomer.BindLoopback());
    ASSERT_EQ(3, newcomer.SendTo("new", wPort));
    ASSERT_EQ(4, connected.SendTo("back", wPort));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_vConnected[0].second->m_vDatagrams.size() == 1; }));
    OnNetworkVoid([&] { EXPECT_EQ(1u, m_Sink.m_vReasons.size()); });

    // The last transport's end takes the endpoint away.
    OnNetworkVoid([&] { pConn->Disconnect(0); });
    EXPECT_TRUE(WaitOnNetwork([] { return CKwUdpEndpointManager::Instance()->GetEndpointCount() == 0; }));
}

TEST_F(CKwTransportUdpTest, ListeningFailuresAreReported)
{
    WORD wPort = Listen();
    OnNetworkVoid([&] {
        CKwUdpAcceptor* pOther = new CKwUdpAcceptor;
        pOther->AddReference();
        CUdpAcceptSink sink;
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pOther->StartListen(NULL, Loopback(0)));
        // The same bound address: the endpoint already has an acceptor.
        EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, pOther->StartListen(&sink, Loopback(wPort)));
        // The port is taken on another local address form: the bind fails.
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, pOther->StartListen(&sink, CKwInetAddr("0.0.0.0", wPort)));
        EXPECT_EQ(1u, CKwUdpEndpointManager::Instance()->GetEndpointCount());
        pOther->ReleaseReference();
    });
}

TEST_F(CKwTransportUdpTest, OptionsActOnTheSharedSocket)
{
    CPlainSocket peer(SOCK_DGRAM);
    ASSERT_EQ(0, peer.BindLoopback());
    CKwTransportUdp *p1 = NULL, *p2 = NULL;
    ASSERT_EQ(KW_OK, Connect(LocalPort(peer.Get()), NULL, &p1));
    CKwInetAddr addrLocal;
    OnNetworkVoid([&] { p1->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addrLocal); });
    CPlainSocket other(SOCK_DGRAM);
    ASSERT_EQ(0, other.BindLoopback());
    ASSERT_EQ(KW_OK, Connect(LocalPort(other.Get()), &addrLocal, &p2));
    OnNetworkVoid([&] {
        EXPECT_NE(0, addrLocal.GetPort());
        CKwInetAddr addrPeer;
        EXPECT_EQ(KW_OK, p1->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrPeer));
        EXPECT_EQ(LocalPort(peer.Get()), addrPeer.GetPort());
        BOOL bAlive = FALSE;
        EXPECT_EQ(KW_OK, p1->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive));
        EXPECT_TRUE(bAlive);
        DWORD dwRead = 1;
        EXPECT_EQ(KW_OK, p1->GetOption(KW_OPT_TRANSPORT_FIO_NREAD, &dwRead));
        EXPECT_EQ(0u, dwRead);
        // A buffer size set through one transport is the socket's, so the other sees it too.
        DWORD dwSize = 300000, dwSeen = 0;
        EXPECT_EQ(KW_OK, p1->SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwSize));
        EXPECT_EQ(KW_OK, p2->GetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwSeen));
        EXPECT_GE(dwSeen, 300000u);
        EXPECT_EQ(KW_OK, p2->GetOption(KW_OPT_TRANSPORT_SND_BUF_LEN, &dwSeen));
        EXPECT_GE(dwSeen, 262144u); // the endpoint's own size
        DWORD dwTos = 0x10;
        EXPECT_EQ(KW_OK, p2->SetOption(KW_OPT_TRANSPORT_TOS, &dwTos));
        // TCP-only and unknown codes, and null arguments, are refused.
        DWORD dwAny = 1;
        EXPECT_EQ(KW_ERROR_INVALID_ARG, p1->SetOption(KW_OPT_TRANSPORT_KEEPALIVE, &dwAny));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, p1->SetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrPeer));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, p1->GetOption(999, &dwAny));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, p1->GetOption(KW_OPT_TRANSPORT_TYPE, NULL));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, p1->SetOption(KW_OPT_TRANSPORT_TOS, NULL));
    });
    // Bytes waiting on the shared socket are counted before the endpoint reads them (two datagrams queued
    // while the network thread is busy here).
    EXPECT_EQ(KW_OK, OnNetwork([&] {
                  peer.SendTo("12345", addrLocal.GetPort());
                  peer.SendTo("678", addrLocal.GetPort());
                  DWORD dwRead = 0;
                  for (int i = 0; i < 1000 && dwRead == 0; ++i)
                      p1->GetOption(KW_OPT_TRANSPORT_FIO_NREAD, &dwRead);
                  EXPECT_GT(dwRead, 0u);
                  return KW_OK;
              }));
}

TEST(CKwHashTableTest, PrimeBucketsGrowAndKeysStayUnique)
{
    struct
    {
        unsigned long m_nAsk;
        unsigned long m_nPrime;
    } primes[] = {{0, 53}, {53, 53}, {54, 97}, {100, 193}, {194, 389}, {4294967291ul, 4294967291ul}};
    for (auto& p : primes)
        EXPECT_EQ(p.m_nPrime, KwHashNextPrime(p.m_nAsk)) << p.m_nAsk;

    struct CIdentity
    {
        unsigned long operator()(int aKey) const { return (unsigned long)aKey; }
    };
    CKwHashTableT<int, int, CIdentity> table;
    EXPECT_EQ(193u, table.BucketCount());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 194; ++i)
        ASSERT_TRUE(table.Insert(i, i * 2));
    EXPECT_FALSE(table.Insert(7, 0));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("hashtable::resize, oldsize=193, newsize=389.\n"
              "hashtable::insert_unique_noresize, have equal value.\n",
              out);
    EXPECT_EQ(389u, table.BucketCount());
    EXPECT_EQ(194u, table.Size());
    ASSERT_NE(nullptr, table.Find(7));
    EXPECT_EQ(14, *table.Find(7));
    EXPECT_TRUE(table.Erase(7));
    EXPECT_FALSE(table.Erase(7));
    EXPECT_EQ(nullptr, table.Find(7));

    // One long chain is reported.
    CKwHashTableT<int, int, CIdentity> chained;
    testing::internal::CaptureStdout();
    for (int i = 0; i <= 100; ++i)
        chained.Insert(i * 193, i);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("hashtable::insert_unique_noresize, hash list nNum=100, bucket_n=0.\n"))
        << out;
}

TEST(CKwHashTableTest, TransportKeysSpreadByThePeerAndEndpointKeysByAddressAndPort)
{
    CKwInetAddr local("127.0.0.1", 5000);
    CKwUdpTransportHash hash;
    // The folding copies the sign bit, so keys with the top bit set still land in range.
    CKwInetAddr high("1.2.3.200", 40000);
    unsigned long h = hash(CKwUdpTransportKey::From(high, local));
    int nExpected = (int)(high.GetIpAddrIn4Bytes() ^ htons(40000) ^ local.GetIpAddrIn4Bytes() ^ htons(5000));
    nExpected ^= nExpected >> 16;
    nExpected ^= nExpected >> 8;
    EXPECT_EQ((unsigned long)(DWORD)nExpected, h);
    EXPECT_NE(hash(CKwUdpTransportKey::From(CKwInetAddr("127.0.0.1", 1), local)),
              hash(CKwUdpTransportKey::From(CKwInetAddr("127.0.0.1", 2), local)));
    CKwUdpEndpointHash ehash;
    EXPECT_EQ((unsigned long)(local.GetIpAddrIn4Bytes() ^ (5000u * 65537u)), ehash(CKwUdpEndpointKey::From(local)));
}

// The exit while the network thread is busy: a listener that heard from thousands of sources through thread proxies,
// and a network thread still held in an event when the exit joins it. Nothing it may use is freed under it, so the
// process ends cleanly (under the address sanitizer a use after free would end it with an error), every time.
TEST(CKwUdpShutdownTest, ExitWhileTheNetworkThreadIsBusyFreesNothingUnderIt)
{
#if defined(KW_TEST_ASAN)
    // What the late thread may use is kept on purpose, so no leak report; a use after free still ends the child
    // with an error. The child is a new run of this program, so it reads the option at its start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* szOld = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(szOld ? szOld : "") + ":detect_leaks=0").c_str(), 1);
#endif
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EXIT(
            {
                if (!CKwThreadManager::Instance())
                    _exit(3);
                CUdpAcceptSink sink;
                IKwAcceptor* pAcceptor = NULL;
                if (CKwConnectionManager::Instance()->CreateConnectionServer(KW_CONN_UDP, pAcceptor) != KW_OK)
                    _exit(4);
                WORD wPort = 0;
                for (int tries = 0; tries < 20 && wPort == 0; ++tries) {
                    CPlainSocket probe(SOCK_DGRAM);
                    probe.BindLoopback();
                    WORD wFree = LocalPort(probe.Get());
                    probe.Close();
                    if (pAcceptor->StartListen(&sink, Loopback(wFree)) == KW_OK)
                        wPort = wFree;
                }
                if (wPort == 0)
                    _exit(5);
                for (int i = 0; i < 3000; ++i) {
                    CPlainSocket source(SOCK_DGRAM);
                    if (source.BindLoopback() == 0)
                        source.SendTo("x", wPort);
                    if (i % 200 == 199)
                        KwPlatformPumpFor(5);
                }
                KwPlatformPumpUntil([&] { return sink.m_vTrpts.size() >= 1000; }, 10000);
                // Held past the exit's join.
                EXPECT_EQ(KW_OK, CKwThreadManager::Instance()
                                     ->GetThreadEventQueue(CKwThreadManager::TT_NETWORK)
                                     ->PostEvent(new CKwTestCallEvent([] {
                                         Sleep(1500);
                                         return 0;
                                     })));
                exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
