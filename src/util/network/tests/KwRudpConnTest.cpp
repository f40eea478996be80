// Reliable-UDP connections end to end on 127.0.0.1, built by the connection manager, and both handshakes against a
// scripted UDP peer: every datagram of the handshake, lost syncs, malformed requests, resets and shutdowns; and a pair
// whose path, through the fault relay, drops every datagram above 576 bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "KwCnPeerUtil.h"
#include "KwCnTestUtil.h"
#include "KwTestHex.h"
#include "rudp/KwRudpConnServer.h"
#include "rudp/KwRudpFlowControl.h"
#include "KwRudpTestUtil.h"

using namespace kwcntest;
using kwtrtest::CRecordingSink;
using kwtrtest::Pattern;

namespace {

// A plain UDP socket of the test thread on 127.0.0.1.
class CUdpPeer
{
public:
    CUdpPeer() : m_Socket((StartFramework(), SOCK_DGRAM)) { m_Socket.BindLoopback(0); }
    WORD Port() const { return LocalPort(m_Socket.Get()); }
    void SendTo(WORD aPort, const std::string& aBytes) { m_Socket.SendTo(aBytes, aPort); }
    std::string Recv(DWORD aTimeoutMs = 3000, WORD* aFrom = NULL)
    {
        WORD wFrom = 0;
        std::string s = m_Socket.RecvDatagramFrom(wFrom, aTimeoutMs);
        if (aFrom)
            *aFrom = wFrom;
        return s;
    }

private:
    CPlainSocket m_Socket;
};

std::string ConnReqDatagram(const std::string& aPayload, WORD aPacketNo = 0)
{
    kwrudptest::CPacketSpec p;
    p.m_byPdu = KW_RUDP_PDU_CONN_REQ;
    p.m_nReliability = KW_RUDP_RELIABLE;
    p.m_wPacketNo = aPacketNo;
    p.m_strData = aPayload;
    return kwrudptest::Datagram({p});
}

const std::string kSync("\x00\xFF", 2);
const std::string kReset("\x05\xFF", 2);

// A connected pair on loopback: the client's and the server's connection, each opened with a recording sink.
struct CPair
{
    CPair(DWORD aListenType = KW_CN_TYPE_RUDP) : m_Listener(aListenType)
    {
        m_Listener.Sink().m_pOpenWith = &m_ServerSink;
        CKwTimeValue timeout(10, 0);
        m_pConnector.reset(new CCnConnector(KW_CN_TYPE_RUDP, m_Listener.Port(), &timeout, &m_ClientSink));
        m_pClient = m_pConnector->Wait();
        EXPECT_TRUE(WaitFor([&] { return m_Listener.Sink().Count() > 0; }));
        m_pServer = m_Listener.Sink().Count() ? m_Listener.Sink().At(0).m_pTrpt : NULL;
    }
    // Runs aClose on the network thread once neither side has anything left to send or to read: every packet
    // acknowledged, no acknowledgement owed, no datagram waiting. A side that closes its socket while the other
    // still sends to it draws a port-unreachable report there, which may be read before its own last datagram and
    // end the other side with another reason.
    bool CloseWhenQuiet(std::function<void()> aClose)
    {
        auto quiet = [](IKwTransport* aTrpt) {
            CKwRudpConn* pConn = dynamic_cast<CKwRudpConn*>(aTrpt);
            DWORD dwUnread = 1;
            return pConn && pConn->GetInFlightCount() == 0 && !pConn->HasUnsentAcks() && pConn->GetLowerTransport() &&
                   pConn->GetLowerTransport()->GetOption(KW_OPT_TRANSPORT_FIO_NREAD, &dwUnread) == KW_OK &&
                   dwUnread == 0;
        };
        return WaitFor([&] {
            if (!quiet(m_pClient) || !quiet(m_pServer))
                return false;
            aClose();
            return true;
        });
    }
    CRecordingSink m_ClientSink, m_ServerSink;
    CCnListener m_Listener;
    std::unique_ptr<CCnConnector> m_pConnector;
    IKwTransport* m_pClient = NULL;
    IKwTransport* m_pServer = NULL;
};

} // namespace

TEST(CKwRudpConnTest, ConnectsAndCarriesMessagesBothWays)
{
    CPair pair;
    ASSERT_TRUE(pair.m_pClient && pair.m_pServer);
    EXPECT_EQ(KW_CN_TYPE_RUDP, TypeOf(pair.m_pClient));
    EXPECT_EQ(KW_CN_TYPE_RUDP, pair.m_pConnector->Sink().At(0).m_dwType);
    EXPECT_EQ(KW_RUDP_STATE_CONNECTED, StatusOf(pair.m_pClient));
    EXPECT_EQ(KW_RUDP_STATE_CONNECTED, StatusOf(pair.m_pServer));

    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pClient, "hello"));
    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pServer, "world"));
    const std::string big = Pattern(3000, 7); // three pieces on the wire, one message here
    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pClient, big));
    EXPECT_TRUE(WaitFor([&] { return pair.m_ServerSink.m_vDatagrams.size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return pair.m_ClientSink.m_vDatagrams.size() == 1; }));
    OnNetworkVoid([&] {
        ASSERT_EQ(2u, pair.m_ServerSink.m_vDatagrams.size());
        EXPECT_EQ("hello", pair.m_ServerSink.m_vDatagrams[0]);
        EXPECT_EQ(big, pair.m_ServerSink.m_vDatagrams[1]);
        EXPECT_EQ("world", pair.m_ClientSink.m_vDatagrams.at(0));
    });
    // An empty message is no message.
    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pClient, ""));

    // The user's own disconnect reports nothing to it; the peer learns of it from the Shutdown packet.
    EXPECT_TRUE(pair.CloseWhenQuiet([&] { pair.m_pClient->Disconnect(0); }));
    EXPECT_TRUE(WaitFor([&] { return pair.m_ServerSink.m_nDisconnect == 1; }));
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_ERROR_NETWORK_RUDP_SHUTDOWN, pair.m_ServerSink.m_nReason);
        EXPECT_EQ(0, pair.m_ClientSink.m_nDisconnect);
        EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, pair.m_pClient->SendData(*std::make_unique<CKwMessageBlock>(1).get()));
    });
}

TEST(CKwRudpConnTest, FullSendBufferRefusesUntilOnSend)
{
    CPair pair;
    ASSERT_TRUE(pair.m_pClient && pair.m_pServer);
    DWORD dwSmall = 4000;
    OnNetworkVoid([&] { EXPECT_EQ(KW_OK, pair.m_pClient->SetOption(KW_OPT_TRANSPORT_MAX_BUFF_LEN, &dwSmall)); });
    const std::string chunk = Pattern(3000, 1);
    int nRefused = 0, nSent = 0;
    OnNetworkVoid([&] {
        for (int i = 0; i < 3; ++i) {
            COwnedBlock mb(chunk);
            int rv = pair.m_pClient->SendData(mb.Get());
            (rv == KW_OK ? nSent : nRefused) += 1;
        }
    });
    EXPECT_EQ(2, nSent); // the check comes before the bytes are added
    EXPECT_EQ(1, nRefused);
    // Still refused until the OnSend has come, even though the acknowledgements free the buffer meanwhile.
    EXPECT_TRUE(WaitFor([&] { return pair.m_ClientSink.m_nOnSend == 1; }));
    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pClient, chunk));
    EXPECT_TRUE(WaitFor([&] { return pair.m_ServerSink.m_vDatagrams.size() == 3; }));
}

TEST(CKwRudpConnTest, ClientHandshakeAgainstAScriptedServer)
{
    struct
    {
        const char* name;
        std::string answer; // to the sync; empty: nothing
        int expected;
    } cases[] = {
        {"reset in state 2", kReset, KW_ERROR_NETWORK_RUDP_INVALID_SYNC},
        {"bad sync", std::string("\x01\xFF", 2), KW_ERROR_NETWORK_RUDP_INVALID_SYNC},
        {"long datagram", std::string("\x00\xFF\x00", 3), KW_ERROR_NETWORK_RUDP_INVALID_SYNC},
    };
    for (const auto& c : cases) {
        CUdpPeer server;
        CCnConnector connector(KW_CN_TYPE_RUDP, server.Port());
        WORD wFrom = 0;
        EXPECT_EQ(kSync, server.Recv(3000, &wFrom)) << c.name;
        server.SendTo(wFrom, std::string("\x09\xFF", 2)); // ignored
        server.SendTo(wFrom, c.answer);
        EXPECT_EQ(NULL, connector.Wait(c.expected)) << c.name;
    }

    // Echo, then a ConnReq of 11 bytes with the client's address and port, then the answers.
    struct
    {
        const char* name;
        std::string resp;
        int expected;
    } resps[] = {
        {"accepted", std::string("\x01\x00", 2), KW_OK},
        {"refused", std::string("\x01\x35", 2), KW_ERROR_NETWORK_RUDP_REFUSED},
        {"wrong version", std::string("\x02\x00", 2), KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED},
        {"wrong length", std::string("\x01\x00\x00", 3), KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED},
    };
    for (const auto& c : resps) {
        CUdpPeer server;
        CCnConnector connector(KW_CN_TYPE_RUDP, server.Port());
        WORD wFrom = 0;
        ASSERT_EQ(kSync, server.Recv(3000, &wFrom));
        server.SendTo(wFrom, kSync);
        kwrudptest::CParsed req = kwrudptest::Parse(server.Recv());
        ASSERT_EQ(1u, req.m_vPackets.size()) << c.name;
        const kwrudptest::CPacketSpec& p = req.m_vPackets[0];
        EXPECT_EQ(KW_RUDP_PDU_CONN_REQ, p.m_byPdu);
        EXPECT_EQ(KW_RUDP_RELIABLE, p.m_nReliability);
        const std::string expectReq = std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01", 9) +
                                      std::string(1, (char)(wFrom & 0xFF)) + std::string(1, (char)(wFrom >> 8));
        EXPECT_EQ(KwTestHex(expectReq), KwTestHex(p.m_strData)) << c.name;
        kwrudptest::CPacketSpec resp;
        resp.m_byPdu = KW_RUDP_PDU_CONN_RESP;
        resp.m_nReliability = KW_RUDP_RELIABLE;
        resp.m_strData = c.resp;
        server.SendTo(wFrom, kwrudptest::Datagram({resp}));
        IKwTransport* pTrpt = connector.Wait(c.expected);
        EXPECT_EQ(c.expected == KW_OK, pTrpt != NULL) << c.name;
    }
}

TEST(CKwRudpConnTest, DataBeforeTheConnectResponseIsDeliveredRightAfterTheIndication)
{
    CUdpPeer server;
    CRecordingSink sink;
    CCnConnector connector(KW_CN_TYPE_RUDP, server.Port(), NULL, &sink);
    WORD wFrom = 0;
    ASSERT_EQ(kSync, server.Recv(3000, &wFrom));
    server.SendTo(wFrom, kSync);
    ASSERT_FALSE(server.Recv().empty()); // the request
    auto data = [](WORD aNo, WORD aId, const char* aText) {
        kwrudptest::CPacketSpec p;
        p.m_wPacketNo = aNo;
        p.m_wOrderingID = aId;
        p.m_strData = aText;
        return p;
    };
    kwrudptest::CPacketSpec resp;
    resp.m_byPdu = KW_RUDP_PDU_CONN_RESP;
    resp.m_nReliability = KW_RUDP_RELIABLE;
    resp.m_wPacketNo = 1;
    resp.m_strData = std::string("\x01\x00", 2);
    server.SendTo(wFrom, kwrudptest::Datagram({data(0, 0, "early")}));
    KwTestSettle();
    EXPECT_EQ(0u, connector.Sink().Count());
    server.SendTo(wFrom, kwrudptest::Datagram({resp, data(2, 1, "later")}));
    ASSERT_NE(nullptr, connector.Wait());
    EXPECT_TRUE(WaitFor([&] { return sink.m_vDatagrams.size() == 2; }));
    OnNetworkVoid([&] { EXPECT_EQ((std::vector<std::string>{"early", "later"}), sink.m_vDatagrams); });
}

TEST(CKwRudpConnTest, LostSyncsAreResentEverySecondUntilTheConnectTimeout)
{
    CCnClockHeld held;
    CUdpPeer server;
    CKwTimeValue timeout(5, 500000);
    CCnConnector connector(KW_CN_TYPE_RUDP, server.Port(), &timeout);
    EXPECT_EQ(kSync, server.Recv());
    KwTestSettle(); // the client schedules its resend right after the first sync left
    for (int i = 0; i < 5; ++i) {
        KwTestAdvance(1000);
        EXPECT_EQ(kSync, server.Recv()) << i; // resent every second, never answered
    }
    EXPECT_EQ(0u, connector.Sink().Count());
    KwTestAdvance(600);
    EXPECT_EQ(NULL, connector.Wait(KW_ERROR_NETWORK_CONNECT_TIMEOUT));
    KwTestAdvance(1000);
    EXPECT_EQ("", server.Recv(200)); // no sync after the end
}

namespace {

// Moves the held clock by whole seconds, settling after each: the flow control's cycle runs once per second and the
// connections' timers fire on the second that makes them due.
void AdvanceSeconds(int aSeconds)
{
    KwTestSettle();
    for (int i = 0; i < aSeconds; ++i) {
        KwPlatformClockAdvance(1000);
        KwTestSettle();
    }
}

const std::string kValidConnReq("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27", 11);

} // namespace

TEST(CKwRudpConnTest, KeepAlivesHoldAQuietPairOpenPastTheSilenceLimit)
{
    CCnClockHeld held;
    CPair pair;
    ASSERT_TRUE(pair.m_pClient && pair.m_pServer);
    // Nobody sends for 200 s: the client's keep-alive every 15 s and the server's acknowledgements of it are
    // packets for both sides.
    AdvanceSeconds(200);
    EXPECT_EQ(KW_RUDP_STATE_CONNECTED, StatusOf(pair.m_pClient));
    EXPECT_EQ(KW_RUDP_STATE_CONNECTED, StatusOf(pair.m_pServer));
    OnNetworkVoid([&] {
        EXPECT_EQ(0, pair.m_ClientSink.m_nDisconnect);
        EXPECT_EQ(0, pair.m_ServerSink.m_nDisconnect);
    });
    EXPECT_EQ(KW_OK, SendOnNetwork(pair.m_pClient, "still here"));
    AdvanceSeconds(1);
    OnNetworkVoid([&] { EXPECT_EQ((std::vector<std::string>{"still here"}), pair.m_ServerSink.m_vDatagrams); });
}

TEST(CKwRudpConnTest, SilentPeersAreLostAfter180SecondsAndAnUnfinishedHandshakeAfter30)
{
    CCnClockHeld held;
    // A client that acknowledged the server's response and then says nothing: the server (it sends no keep-alives)
    // holds it for 180 s of silence and loses it on the 15-s check after that.
    {
        CKwTestLogProbe probe;
        CCnListener listener(KW_CN_TYPE_RUDP);
        CRecordingSink sink;
        listener.Sink().m_pOpenWith = &sink;
        CUdpPeer client;
        client.SendTo(listener.Port(), kSync);
        ASSERT_EQ(kSync, client.Recv());
        client.SendTo(listener.Port(), ConnReqDatagram(kValidConnReq));
        kwrudptest::CParsed resp = kwrudptest::Parse(client.Recv());
        ASSERT_EQ(1u, resp.m_vPackets.size());
        ASSERT_TRUE(WaitFor([&] { return listener.Sink().Count() == 1; }));
        const std::string ack =
            kwrudptest::Datagram({}, {{resp.m_vPackets[0].m_wPacketNo, resp.m_vPackets[0].m_wPacketNo}});
        ASSERT_GT(ack.size(), 2u);
        client.SendTo(listener.Port(), ack);
        ASSERT_TRUE(WaitFor([&] {
            CKwRudpConn* pServer = dynamic_cast<CKwRudpConn*>(listener.Sink().At(0).m_pTrpt);
            return pServer && pServer->GetInFlightCount() == 0;
        }));
        AdvanceSeconds(179);
        EXPECT_EQ(KW_RUDP_STATE_CONNECTED, StatusOf(listener.Sink().At(0).m_pTrpt));
        EXPECT_EQ("", client.Recv(50)); // nothing was sent meanwhile
        AdvanceSeconds(16);
        OnNetworkVoid([&] {
            EXPECT_EQ(1, sink.m_nDisconnect);
            EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, sink.m_nReason);
        });
        EXPECT_EQ(1u, probe.CountContaining("CKwRudpConn::OnTimer, connection lost! Long time no packet!"));
    }
    // A client that sent its sync and never its request: the server gives the handshake up after 30 s, and the
    // late request meets a fresh server that answers it with a reset.
    {
        CKwTestLogProbe probe;
        CCnListener listener(KW_CN_TYPE_RUDP);
        CUdpPeer client;
        client.SendTo(listener.Port(), kSync);
        ASSERT_EQ(kSync, client.Recv());
        AdvanceSeconds(29);
        EXPECT_EQ(0u, probe.CountContaining("CKwRudpConn::OnTimer, connection handshake timeout! state=3"));
        AdvanceSeconds(2);
        EXPECT_EQ(1u, probe.CountContaining("CKwRudpConn::OnTimer, connection handshake timeout! state=3"));
        client.SendTo(listener.Port(), ConnReqDatagram(kValidConnReq));
        EXPECT_EQ(kReset, client.Recv());
        EXPECT_EQ(0u, listener.Sink().Count());
    }
}

TEST(CKwRudpConnTest, ServerHandshakeAgainstAScriptedClient)
{
    struct
    {
        const char* name;
        std::string request;
        bool accepted;
        bool failedLine;
    } cases[] = {
        {"valid", std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27", 11), true, false},
        {"10 bytes", std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10", 10), false, false},
        {"12 bytes", std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27\x00", 12), false, false},
        {"big-endian magic", std::string("\x01\x12\x34\x56\x78\x7f\x00\x00\x01\x10\x27", 11), false, true},
        {"version 2", std::string("\x02\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27", 11), false, true},
    };
    for (const auto& c : cases) {
        CKwTestLogProbe probe;
        CCnListener listener(KW_CN_TYPE_RUDP);
        CUdpPeer client;
        client.SendTo(listener.Port(), kSync);
        EXPECT_EQ(kSync, client.Recv()) << c.name;
        client.SendTo(listener.Port(), kSync); // a repeated sync is answered again
        EXPECT_EQ(kSync, client.Recv()) << c.name;
        client.SendTo(listener.Port(), ConnReqDatagram(c.request));
        kwrudptest::CParsed resp = kwrudptest::Parse(client.Recv());
        ASSERT_EQ(1u, resp.m_vPackets.size()) << c.name;
        EXPECT_EQ(KW_RUDP_PDU_CONN_RESP, resp.m_vPackets[0].m_byPdu);
        EXPECT_EQ(c.accepted ? "01 00" : "01 35", KwTestHex(resp.m_vPackets[0].m_strData)) << c.name;
        EXPECT_EQ(c.accepted ? KW_RUDP_RELIABLE : KW_RUDP_UNRELIABLE, resp.m_vPackets[0].m_nReliability);
        if (c.accepted) {
            EXPECT_TRUE(WaitFor([&] { return listener.Sink().Count() == 1; }));
            // The request is acknowledged.
            ASSERT_EQ(1u, resp.m_vAcks.size());
            EXPECT_EQ(0, resp.m_vAcks[0].m_wMin);
        } else {
            KwTestSettle();
            EXPECT_EQ(0u, listener.Sink().Count()) << c.name;
        }
        EXPECT_EQ(c.failedLine ? 1u : 0u,
                  probe.CountContaining("CKwRudpConnServer::HandleConnReqPdu, handshake failed!"))
            << c.name;
    }
}

TEST(CKwRudpConnTest, ResetAndShutdownDatagramsEndAConnection)
{
    // A server whose first datagram is not a sync answers with a reset.
    {
        CCnListener listener(KW_CN_TYPE_RUDP);
        CUdpPeer client;
        client.SendTo(listener.Port(), "hey");
        EXPECT_EQ(kReset, client.Recv());
    }
    // After the handshake a reset ends the client with 20002 and the server with 20002.
    for (int side = 0; side < 2; ++side) {
        CPair pair;
        ASSERT_TRUE(pair.m_pClient && pair.m_pServer);
        CKwInetAddr addrFrom;
        CKwInetAddr addrTo;
        IKwTransport* pTarget = side == 0 ? pair.m_pClient : pair.m_pServer;
        OnNetworkVoid([&] { pTarget->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addrTo); });
        // The reset must come from the peer's address: send it through the peer's own lower transport.
        IKwTransport* pOther = side == 0 ? pair.m_pServer : pair.m_pClient;
        OnNetworkVoid([&] {
            CKwRudpConn* pConn = dynamic_cast<CKwRudpConn*>(pOther);
            COwnedBlock mb(kReset);
            ASSERT_TRUE(pConn && pConn->GetLowerTransport());
            EXPECT_EQ(KW_OK, pConn->GetLowerTransport()->SendData(mb.Get()));
        });
        CRecordingSink& sink = side == 0 ? pair.m_ClientSink : pair.m_ServerSink;
        EXPECT_TRUE(WaitFor([&] { return sink.m_nDisconnect == 1; })) << side;
        OnNetworkVoid([&] { EXPECT_EQ(KW_ERROR_NETWORK_PEER_RESET, sink.m_nReason); });
    }
}

TEST(CKwRudpConnTest, SecondConnectionFromTheSameAddressEndsTheFirst)
{
    CCnListener listener(KW_CN_TYPE_RUDP);
    CRecordingSink firstSink;
    listener.Sink().m_pOpenWith = &firstSink;
    CUdpPeer client;
    auto handshake = [&](WORD aFirstNo) {
        client.SendTo(listener.Port(), kSync);
        EXPECT_EQ(kSync, client.Recv());
        client.SendTo(listener.Port(),
                      ConnReqDatagram(std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27", 11), aFirstNo));
        EXPECT_FALSE(client.Recv().empty());
    };
    handshake(0);
    ASSERT_TRUE(WaitFor([&] { return listener.Sink().Count() == 1; }));
    size_t nBefore = 0;
    OnNetworkVoid([&] { nBefore = CKwRudpFlowControl::Instance()->GetCount(); });
    // The peer's reset of its own state: the transport of the first connection goes away with the first server,
    // and a fresh sync from the same address and port makes a second server.
    OnNetworkVoid([&] {
        CKwRudpConn* pFirst = dynamic_cast<CKwRudpConn*>(listener.Sink().At(0).m_pTrpt);
        ASSERT_TRUE(pFirst);
        // Same peer, same local socket: the flow control's key.
        CKwRudpConnServer* pSecond = new CKwRudpConnServer();
        // Outlives the connection's deferred deletion.
        static kwrudptest::CCaptureTransport s_lower;
        kwrudptest::CCaptureTransport* pLower = &s_lower;
        pLower->m_addrLocal = pFirst->GetLocalAddr();
        pLower->m_addrPeer = pFirst->GetPeerAddr();
        pSecond->OnConnectIndication(KW_OK, pLower, NULL);
        CKwMessageBlock sync(2, kSync.data(), CKwMessageBlock::DONT_DELETE, 2);
        pSecond->OnReceive(sync, pLower);
        std::string req = ConnReqDatagram(std::string("\x01\x78\x56\x34\x12\x7f\x00\x00\x01\x10\x27", 11));
        CKwMessageBlock mb((DWORD)req.size(), req.data(), CKwMessageBlock::DONT_DELETE, (DWORD)req.size());
        pSecond->OnReceive(mb, pLower);
        EXPECT_EQ(KW_RUDP_STATE_CONNECTED, pSecond->GetState());
        EXPECT_EQ(KW_RUDP_STATE_CLOSED, pFirst->GetState());
        EXPECT_EQ(nBefore, CKwRudpFlowControl::Instance()->GetCount());
        pSecond->Disconnect(0);
    });
    EXPECT_EQ(1, firstSink.m_nDisconnect);
    EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, firstSink.m_nReason);
}

TEST(CKwRudpConnTest, ReliableUdpWordWithBitZeroRefusesItsLowerType)
{
    StartFramework();
    OnNetworkVoid([&] {
        DWORD dwType = 0x4000003;
        IKwConnector* pConnector = NULL;
        EXPECT_EQ(KW_ERROR_INVALID_ARG, CKwConnectionManager::Instance()->CreateConnectionClient(dwType, pConnector));
        EXPECT_EQ(NULL, pConnector);
    });
}

namespace {

// Lets every datagram on its way through the relay arrive and be handled, and the answers too: the relay counts
// each datagram it reads before it answers a command, and forwards it at once, so two equal counts with a settle
// between them mean that nothing moved in between.
void SettleThroughRelay(CRelay& aRelay)
{
    std::string strBefore;
    for (;;) {
        KwTestSettle();
        std::string strStats = aRelay.Command("stats");
        if (strStats == strBefore)
            return;
        strBefore = strStats;
    }
}

} // namespace

TEST(CKwRudpConnTest, PathThatDropsLargeDatagramsEndsBothSidesWithAReasonWithinTheAcknowledgementLimit)
{
    CCnClockHeld held;
    CKwTestLogProbe probe;
    // Both sides send keep-alives, and each acknowledges the other's: the connection looks alive throughout.
    CCnListener listener(KW_CN_TYPE_RUDP | KW_CN_TYPE_KEEPALIVE);
    CRecordingSink serverSink, clientSink;
    listener.Sink().m_pOpenWith = &serverSink;
    CRelay relay;
    ASSERT_TRUE(relay.Start(listener.Port(), "", 1, true));
    ASSERT_EQ("OK mtu", relay.Command("mtu both 576"));
    CKwTimeValue timeout(10, 0);
    CCnConnector connector(KW_CN_TYPE_RUDP, relay.Port(), &timeout, &clientSink);
    IKwTransport* pClient = connector.Wait();
    ASSERT_TRUE(pClient);
    ASSERT_TRUE(WaitFor([&] { return listener.Sink().Count() == 1; }));
    IKwTransport* pServer = listener.Sink().At(0).m_pTrpt;
    SettleThroughRelay(relay);

    // Small messages pass; a 3000-byte one leaves in three datagrams of 1200 bytes, which never get through.
    EXPECT_EQ(KW_OK, SendOnNetwork(pClient, "small up"));
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "small down"));
    SettleThroughRelay(relay);
    EXPECT_EQ(KW_OK, SendOnNetwork(pClient, Pattern(3000, 1)));
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, Pattern(3000, 2)));
    auto advance = [&](int aSeconds) {
        for (int i = 0; i < aSeconds; ++i) {
            KwPlatformClockAdvance(1000);
            SettleThroughRelay(relay);
        }
    };
    advance(179);
    OnNetworkVoid([&] {
        EXPECT_EQ((std::vector<std::string>{"small up"}), serverSink.m_vDatagrams);
        EXPECT_EQ((std::vector<std::string>{"small down"}), clientSink.m_vDatagrams);
        EXPECT_EQ(0, serverSink.m_nDisconnect);
        EXPECT_EQ(0, clientSink.m_nDisconnect);
    });
    // Past 180 s without an acknowledgement of its first send, each side ends with a reason and a line.
    advance(3);
    OnNetworkVoid([&] {
        EXPECT_EQ(1, clientSink.m_nDisconnect);
        EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, clientSink.m_nReason);
        EXPECT_EQ(1, serverSink.m_nDisconnect);
        EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, serverSink.m_nReason);
    });
    EXPECT_EQ(2u, probe.CountContaining("CKwRudpConn::RunSendCycle, connection lost! Packet never acknowledged!"));
    EXPECT_EQ(2u, probe.CountContaining("mtuSize=1200"));
    EXPECT_NE("0", CounterOf(relay.Command("stats"), "dropped"));
}
