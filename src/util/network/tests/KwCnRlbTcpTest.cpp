// Reliable TCP on the network thread against plain sockets: the channels of the server list, the acknowledged
// units on the wire, the server keeping a lost connection for a resume (from its own address only), and the client
// redialling under the held clock.
#include <vector>

#include "KwCnConnector.h"
#include "KwCnTestUtil.h"

using namespace kwcntest;

namespace {

// A listed server as the list sees it.
struct CFakeServer
{
    DWORD AddReference() { return (DWORD)++m_nRef; }
    DWORD ReleaseReference() { return (DWORD)--m_nRef; }
    void SetChannel(WORD aChannel) { m_wChannel = aChannel; }
    void SetServerList(void* aList) { m_bListGone = aList == NULL; }
    IKwTransport* GetLowerTransport() { return NULL; }
    void OnDisconnect(int aReason, IKwTransport*) { m_nReason = aReason; }

    int m_nRef = 0;
    WORD m_wChannel = 0xFFFF;
    bool m_bListGone = false;
    int m_nReason = 0;
};

const char* const kRlbReq = "01 00 00 00 00 00 00 01";

std::string Req(DWORD aAck, WORD aChannel)
{
    return Bytes("01") + U32(aAck) + std::string(reinterpret_cast<const char*>(&aChannel), 2) + Bytes("01");
}

std::string Resp(DWORD aAck, WORD aChannel)
{
    return Bytes("02") + U32(aAck) + std::string(reinterpret_cast<const char*>(&aChannel), 2) + Bytes("01");
}

// An acknowledged data unit.
std::string Data(DWORD aAck, const std::string& aBytes)
{
    return Bytes("06") + U32(aAck) + U32((DWORD)aBytes.size()) + aBytes;
}

} // namespace

// Channels run from 1; the cursor goes on past freed ones, wraps after 65535 to 1 and, when every slot is taken,
// the server keeps channel 0. A list that goes away tells every server in it (20003) and lets it go.
TEST(CKwCnRlbTcpTest, ServerListChannels)
{
    StartFramework();
    std::vector<CFakeServer> servers(ServerListT<CFakeServer>::MAX_CHANNEL + 2);
    size_t before = LogText().size();
    {
        auto* pList = new ServerListT<CFakeServer>;
        pList->AddServer(&servers[0]);
        pList->AddServer(&servers[1]);
        EXPECT_EQ(1, servers[0].m_wChannel);
        EXPECT_EQ(2, servers[1].m_wChannel);
        EXPECT_EQ(1, servers[0].m_nRef);
        CFakeServer* pFound = pList->GetServer(2);
        EXPECT_EQ(&servers[1], pFound);
        EXPECT_EQ(2, servers[1].m_nRef) << "found with a reference for the finder";
        pFound->ReleaseReference();
        EXPECT_EQ(nullptr, pList->GetServer(3));
        pList->RemoveServer(1);
        EXPECT_EQ(0, servers[0].m_nRef);
        pList->AddServer(&servers[2]);
        EXPECT_EQ(3, servers[2].m_wChannel) << "the cursor goes on";
        for (size_t i = 3; i <= 65535; ++i)
            pList->AddServer(&servers[i]);
        EXPECT_EQ(65535, servers[65534].m_wChannel);
        EXPECT_EQ(1, servers[65535].m_wChannel) << "wrapped past 65535 to the free 1";
        EXPECT_EQ(65535u, pList->GetCount());
        pList->AddServer(&servers[65536]);
        EXPECT_EQ(0, servers[65536].m_wChannel);
        EXPECT_EQ(0, servers[65536].m_nRef);
        EXPECT_NE(std::string::npos, LogText().substr(before).find("ServerListT::AddServer, server list is full!"));
        delete pList;
    }
    EXPECT_EQ(0, servers[1].m_nRef);
    EXPECT_TRUE(servers[1].m_bListGone);
    EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, servers[1].m_nReason);
    EXPECT_EQ(0, servers[0].m_nReason) << "removed before";
}

// The server's side of a connection, of its loss and of resumes: acknowledged units both ways; a lost transport
// is not reported and the connection waits; a resume from another address is refused and leaves it waiting; from
// its own address it carries on with the same channel and sends again what was not acknowledged; an unknown
// channel is refused; after 30 seconds without a resume the user hears 20006.
TEST(CKwCnRlbTcpTest, ServerKeepsTheChannelForAResume)
{
    CCnClockHeld held;
    CRecordingSink rec;
    CCnListener lis(0x74000001);
    lis.Sink().m_pOpenWith = &rec;
    auto peer = std::make_unique<CRawPeer>();
    ASSERT_TRUE(peer->Connect(lis.Port()));
    peer->Send(Bytes(kRlbReq) + Data(0, "abc"));
    EXPECT_EQ(Hex(Resp(0, 1)), Hex(peer->Recv(8)));
    ASSERT_TRUE(WaitFor([&] { return rec.m_strData == "abc"; }));
    ASSERT_EQ(1u, lis.Sink().Count());
    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;
    EXPECT_EQ(0x74000001u, lis.Sink().At(0).m_dwType);
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "ok"));
    EXPECT_EQ("06 0C 00 00 00 02 00 00 00 6F 6B", Hex(peer->Recv(11)));

    peer->CloseNow();
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pServer) == KW_CN_STATUS_RECONNECTING; }));
    EXPECT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; }));
    // Sent while the transport is gone: queued for the resume.
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "later"));

    size_t before = LogText().size();
    CRawPeer stranger;
    ASSERT_TRUE(stranger.Connect(lis.Port(), "127.0.0.2"));
    stranger.Send(Req(12, 1));
    EXPECT_EQ("03 2C 4E", Hex(stranger.Recv(3)));
    EXPECT_TRUE(stranger.Closed());
    EXPECT_NE(std::string::npos,
              LogText().substr(before).find("CRlbConnTCPServer::OnRecvConnReq, resume from another address refused. "
                                            "wChannel=1 peer=127.0.0.2 expected=127.0.0.1"));
    EXPECT_EQ(KW_CN_STATUS_RECONNECTING, StatusOf(pServer));

    // Back from its own address with a count of 0 (it did not get "ok"): the answer carries the server's count,
    // and both queued units go out again, stamped with it.
    CRawPeer back;
    ASSERT_TRUE(back.Connect(lis.Port()));
    back.Send(Req(0, 1));
    EXPECT_EQ(Hex(Resp(12, 1)), Hex(back.Recv(8)));
    EXPECT_EQ(Hex(Data(12, "ok")), Hex(back.Recv(11)));
    EXPECT_EQ(Hex(Data(12, "later")), Hex(back.Recv(14)));
    EXPECT_TRUE(WaitFor([&] { return rec.m_nOnSend == 1; }));
    EXPECT_EQ(KW_CN_STATUS_CONNECTED, StatusOf(pServer));
    EXPECT_EQ(1u, lis.Sink().Count()) << "a resume is no new connection";
    back.Send(Data(11 + 14, "more"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "abcmore"; }));

    CRawPeer unknown;
    ASSERT_TRUE(unknown.Connect(lis.Port()));
    unknown.Send(Req(0, 9));
    EXPECT_EQ("03 2C 4E", Hex(unknown.Recv(3)));
    EXPECT_TRUE(unknown.Closed());

    back.CloseNow();
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pServer) == KW_CN_STATUS_RECONNECTING; }));
    KwTestAdvance(29000);
    EXPECT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; }));
    KwTestAdvance(1000);
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_CONNECT_TIMEOUT, OnNetwork([&] { return rec.m_nReason; }));
    CRawPeer late;
    ASSERT_TRUE(late.Connect(lis.Port()));
    late.Send(Req(0, 1));
    EXPECT_EQ("03 2C 4E", Hex(late.Recv(3))) << "the channel is gone";
}

// The client's side: it redials 3 seconds after a loss (not before), asks for its channel with its count, applies
// the server's count and sends again only what the server did not get; the user hears OnSend, not a loss.
TEST(CKwCnRlbTcpTest, ClientRedialsAndResendsTheUnacknowledged)
{
    CCnClockHeld held;
    CRecordingSink rec;
    CRawListener raw;
    CCnConnector conn(0x74000001, raw.Port());
    auto peer = raw.Accept();
    ASSERT_TRUE(peer);
    EXPECT_EQ(kRlbReq, Hex(peer->Recv(8)));
    peer->Send(Resp(0, 7));
    IKwTransport* pClient = conn.Wait(KW_OK);
    ASSERT_TRUE(pClient);
    EXPECT_EQ(0x74000001u, TypeOf(pClient));
    OnNetwork([&] { return pClient->Open(&rec); });
    EXPECT_EQ(KW_OK, SendOnNetwork(pClient, "abc"));
    EXPECT_EQ(Hex(Data(0, "abc")), Hex(peer->Recv(12)));
    EXPECT_EQ(KW_OK, SendOnNetwork(pClient, "def"));
    EXPECT_EQ(Hex(Data(0, "def")), Hex(peer->Recv(12)));
    peer->Send(Data(12, "xyz")); // acknowledges "abc" only
    ASSERT_TRUE(WaitFor([&] { return rec.m_strData == "xyz"; }));

    peer->CloseNow();
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pClient) == KW_CN_STATUS_RECONNECTING; }));
    KwTestAdvance(2900);
    EXPECT_FALSE(raw.Accept(50)) << "no dial before 3 seconds";
    KwTestAdvance(100);
    auto again = raw.Accept();
    ASSERT_TRUE(again);
    EXPECT_EQ(Hex(Req(12, 7)), Hex(again->Recv(8)));
    again->Send(Resp(12, 7));
    EXPECT_EQ(Hex(Data(12, "def")), Hex(again->Recv(12))) << "only what was not acknowledged";
    EXPECT_TRUE(WaitFor([&] { return rec.m_nOnSend == 1; }));
    EXPECT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; }));
    EXPECT_EQ(KW_CN_STATUS_CONNECTED, StatusOf(pClient));
    again->Send(Data(24, "!"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "xyz!"; }));

    // A server that does not know the channel any more answers with a disconnect: the user hears its 20012.
    again->CloseNow();
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pClient) == KW_CN_STATUS_RECONNECTING; }));
    KwTestAdvance(3000);
    auto refused = raw.Accept();
    ASSERT_TRUE(refused);
    EXPECT_EQ(Hex(Req(22, 7)), Hex(refused->Recv(8)));
    refused->Send(Bytes("03 2C 4E"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_RECONNECT_REFUSED, OnNetwork([&] { return rec.m_nReason; }));
    KwTestAdvance(3000);
    EXPECT_FALSE(raw.Accept(50)) << "no redial after a refusal";
}

// A connection that hears nothing for 300 seconds ends with 20005 and is not redialled; the keep-alive of a
// quiet side carries its count.
TEST(CKwCnRlbTcpTest, IdleTimeOutEndsWithoutRedial)
{
    CCnClockHeld held;
    CRecordingSink rec;
    CRawListener raw;
    CCnConnector conn(0x74000001, raw.Port());
    auto peer = raw.Accept();
    ASSERT_TRUE(peer);
    peer->Recv(8);
    peer->Send(Resp(0, 3) + Data(0, "hello"));
    IKwTransport* pClient = conn.Wait(KW_OK);
    ASSERT_TRUE(pClient);
    OnNetwork([&] { return pClient->Open(&rec); });
    KwTestAdvance(30000);
    EXPECT_EQ("04 0E 00 00 00", Hex(peer->Recv(5))) << "nothing sent in the interval: a keep-alive with count 14";
    for (int i = 0; i < 9; ++i) {
        KwTestAdvance(30000);
        peer->Recv(5, 200);
        ASSERT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; })) << i;
    }
    KwTestAdvance(30000);
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, OnNetwork([&] { return rec.m_nReason; }));
    KwTestAdvance(3000);
    EXPECT_FALSE(raw.Accept(50));
}

// The server's side of the keep-alive and bandwidth timers: an interval in which it sent data passes without a
// keep-alive and a quiet one sends one; data received starts the idle count over, and 300 seconds without any
// end the connection with 20005 and free its channel. With a bandwidth set, a second's budget goes out and the
// rest waits for the next seconds.
TEST(CKwCnRlbTcpTest, ServerKeepsAliveLimitsBandwidthAndEndsWhenIdle)
{
    CCnClockHeld held;
    CRecordingSink rec;
    CCnListener lis(0x74000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(lis.Port()));
    peer.Send(Bytes(kRlbReq) + Data(0, "abc"));
    EXPECT_EQ(Hex(Resp(0, 1)), Hex(peer.Recv(8)));
    ASSERT_TRUE(WaitFor([&] { return rec.m_strData == "abc"; }));
    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;

    DWORD dwBandwidth = 1000;
    EXPECT_EQ(KW_OK, OnNetwork([&] { return pServer->SetOption(KW_OPT_CN_BANDWIDTH, &dwBandwidth); }));
    const std::string big(2500, 'x');
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, big));
    std::string got = peer.Recv(1000, 200);
    EXPECT_EQ(1000u, got.size()) << "a second's budget";
    EXPECT_TRUE(peer.Silent()) << "and no more within that second";
    KwTestAdvance(1000);
    got += peer.Recv(1000, 200);
    EXPECT_TRUE(peer.Silent());
    KwTestAdvance(1000);
    got += peer.Recv(9 + big.size() - got.size(), 200);
    EXPECT_EQ(Hex(Data(12, big)), Hex(got)) << "the rest in the next seconds";

    KwTestAdvance(28000); // the first keep-alive tick, 30 seconds after the handshake
    EXPECT_TRUE(peer.Silent()) << "data went out in the interval";
    for (int i = 0; i < 9; ++i) {
        KwTestAdvance(30000);
        EXPECT_EQ("04", Hex(peer.Recv(5)).substr(0, 2)) << "a quiet interval: a keep-alive " << i;
        ASSERT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; }))
            << "the data before the first tick started the count over " << i;
    }
    size_t before = LogText().size();
    KwTestAdvance(30000);
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, OnNetwork([&] { return rec.m_nReason; }));
    EXPECT_NE(std::string::npos,
              LogText().substr(before).find("CRlbConnTCPServer::OnTimer, connection idle timeout! time=300"));
    CRawPeer late;
    ASSERT_TRUE(late.Connect(lis.Port()));
    late.Send(Req(0, 1));
    EXPECT_EQ("03 2C 4E", Hex(late.Recv(3))) << "the channel is gone";
}

// The first handshake's outcomes reach the connector's user once: no response within 60 seconds 20006, a
// refused port 20001, a cancel nothing.
TEST(CKwCnRlbTcpTest, FirstHandshakeOutcomes)
{
    CCnClockHeld held;
    CRefusedPort refused;
    {
        CRawListener raw;
        CCnConnector conn(0x74000001, raw.Port());
        auto peer = raw.Accept();
        ASSERT_TRUE(peer);
        EXPECT_EQ(kRlbReq, Hex(peer->Recv(8)));
        KwTestSettle(); // the handshake timer starts right after the request went
        KwTestAdvance(59000);
        EXPECT_EQ(0u, conn.Sink().Count());
        KwTestAdvance(1000);
        conn.Wait(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        EXPECT_TRUE(peer->Closed());
    }
    {
        CCnConnector conn(0x74000001, refused.Port());
        conn.Wait(KW_ERROR_NETWORK_SOCKET_ERROR);
        KwTestAdvance(3000);
        EXPECT_EQ(1u, conn.Sink().Count());
    }
    {
        CRawListener raw;
        CCnConnector conn(0x74000001, raw.Port());
        auto peer = raw.Accept();
        ASSERT_TRUE(peer);
        OnNetworkVoid([&] { conn.Get()->CancelConnect(); });
        EXPECT_TRUE(peer->Closed());
        KwTestSettle();
        EXPECT_EQ(0u, conn.Sink().Count());
    }
}
