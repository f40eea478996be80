// Reliable TCP on the network thread against plain sockets: the channels of the server list, the acknowledged
// units on the wire, the server keeping a lost connection for a resume (from its own address only), and the client
// redialling under the held clock.
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "unitconn/KwCnConnector.h"
#include "KwCnTestUtil.h"
#include "KwTestChild.h"
#include "KwTestTool.h"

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

// The channel of a connect request or response.
WORD ChannelOf(const std::string& aUnit)
{
    WORD wChannel = 0;
    if (aUnit.size() == 8)
        memcpy(&wChannel, aUnit.data() + 5, 2);
    return wChannel;
}

// The channel after aChannel, as a counting list hands them out.
WORD NextChannel(WORD aChannel)
{
    return (WORD)(aChannel % 65535 + 1);
}

// Another process of this host: one connect request (argv: port, channel, count), then everything it gets back
// until the server closes (or 3 s of silence), printed in hex.
const char* const kResumeProbe = R"(
import socket, struct, sys
port, channel, ack = (int(a) for a in sys.argv[1:4])
s = socket.create_connection(("127.0.0.1", port), timeout=3)
s.sendall(struct.pack("<BIHB", 1, ack, channel, 1))
got = b""
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        got += chunk
except OSError:
    pass
print(got.hex())
)";

} // namespace

// Channels are drawn at random over the whole field: never 0, never one in use, not counted up; the list takes all
// 65535, then gives channel 0, and a freed channel is found however few are free. A list that goes away tells every
// server in it (20003) and lets it go.
TEST(CKwCnRlbTcpTest, ServerListChannelsAreRandomAndFree)
{
    StartFramework();
    std::vector<CFakeServer> servers(ServerListT<CFakeServer>::MAX_CHANNEL + 1);
    size_t before = LogText().size();
    WORD wFreed = 0;
    {
        auto* pList = new ServerListT<CFakeServer>;
        std::set<WORD> seen;
        int nCounted = 0;
        for (size_t i = 0; i < 1000; ++i) {
            pList->AddServer(&servers[i]);
            EXPECT_NE(0, servers[i].m_wChannel);
            EXPECT_EQ(1, servers[i].m_nRef);
            seen.insert(servers[i].m_wChannel);
            if (i > 0 && servers[i].m_wChannel == NextChannel(servers[i - 1].m_wChannel))
                ++nCounted;
        }
        EXPECT_EQ(1000u, seen.size()) << "never one in use";
        EXPECT_LT(nCounted, 10) << "not counted up";
        EXPECT_LT(*seen.begin(), 1000) << "over the whole field";
        EXPECT_GT(*seen.rbegin(), 64535) << "over the whole field";

        CFakeServer* pFound = pList->GetServer(servers[1].m_wChannel);
        EXPECT_EQ(&servers[1], pFound);
        EXPECT_EQ(2, servers[1].m_nRef) << "found with a reference for the finder";
        pFound->ReleaseReference();
        WORD wFree = 1;
        while (seen.count(wFree))
            ++wFree;
        EXPECT_EQ(nullptr, pList->GetServer(wFree));
        EXPECT_EQ(nullptr, pList->GetServer(0));
        pList->RemoveServer(servers[0].m_wChannel);
        EXPECT_EQ(0, servers[0].m_nRef);
        EXPECT_EQ(999u, pList->GetCount());

        for (size_t i = 1000; i <= 65535; ++i)
            pList->AddServer(&servers[i]);
        EXPECT_EQ(65535u, pList->GetCount());
        std::vector<bool> used(65536, false);
        for (size_t i = 1; i <= 65535; ++i) {
            const WORD w = servers[i].m_wChannel;
            ASSERT_NE(0, w) << i;
            ASSERT_FALSE(used[w]) << "channel " << w << " given twice";
            used[w] = true;
        }
        pList->AddServer(&servers[0]);
        EXPECT_EQ(0, servers[0].m_wChannel);
        EXPECT_EQ(0, servers[0].m_nRef);
        EXPECT_NE(std::string::npos, LogText().substr(before).find("ServerListT::AddServer, server list is full!"));
        wFreed = servers[5].m_wChannel;
        pList->RemoveServer(wFreed);
        pList->AddServer(&servers[0]);
        EXPECT_EQ(wFreed, servers[0].m_wChannel) << "the only free one";
        delete pList;
    }
    EXPECT_EQ(0, servers[1].m_nRef);
    EXPECT_TRUE(servers[1].m_bListGone);
    EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, servers[1].m_nReason);
    EXPECT_EQ(KW_ERROR_NETWORK_TRANSPORT_CLOSED, servers[0].m_nReason);
    EXPECT_EQ(0, servers[5].m_nReason) << "removed before";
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
    const std::string resp = peer->Recv(8);
    const WORD wChannel = ChannelOf(resp);
    EXPECT_NE(0, wChannel);
    EXPECT_EQ(Hex(Resp(0, wChannel)), Hex(resp));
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
    stranger.Send(Req(12, wChannel));
    EXPECT_EQ("03 2C 4E", Hex(stranger.Recv(3)));
    EXPECT_TRUE(stranger.Closed());
    EXPECT_NE(std::string::npos,
              LogText().substr(before).find("CRlbConnTCPServer::OnRecvConnReq, resume from another address refused. "
                                            "wChannel=" +
                                            std::to_string(wChannel) + " peer=127.0.0.2 expected=127.0.0.1"));
    EXPECT_EQ(KW_CN_STATUS_RECONNECTING, StatusOf(pServer));

    // Back from its own address with a count of 0 (it did not get "ok"): the answer carries the server's count,
    // and both queued units go out again, stamped with it.
    CRawPeer back;
    ASSERT_TRUE(back.Connect(lis.Port()));
    back.Send(Req(0, wChannel));
    EXPECT_EQ(Hex(Resp(12, wChannel)), Hex(back.Recv(8)));
    EXPECT_EQ(Hex(Data(12, "ok")), Hex(back.Recv(11)));
    EXPECT_EQ(Hex(Data(12, "later")), Hex(back.Recv(14)));
    EXPECT_TRUE(WaitFor([&] { return rec.m_nOnSend == 1; }));
    EXPECT_EQ(KW_CN_STATUS_CONNECTED, StatusOf(pServer));
    EXPECT_EQ(1u, lis.Sink().Count()) << "a resume is no new connection";
    back.Send(Data(11 + 14, "more"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "abcmore"; }));

    CRawPeer unknown;
    ASSERT_TRUE(unknown.Connect(lis.Port()));
    unknown.Send(Req(0, NextChannel(wChannel)));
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
    late.Send(Req(0, wChannel));
    EXPECT_EQ("03 2C 4E", Hex(late.Recv(3))) << "the channel is gone";
}

// A resume from another process of this host, whose address the check cannot tell from the victim's: the channel a
// counting list would have handed out next is refused, and so is the victim's own channel (as if guessed) with a
// count that does not fit what the server sent. Neither gets the victim's data or ends its connection, which goes
// on both ways as before.
TEST(CKwCnRlbTcpTest, AResumeFromAnotherProcessOfTheHostLeavesTheConnectionAlone)
{
    KW_TEST_REQUIRE_TOOL("python3");
    CCnClockHeld held;
    struct CSetup
    {
        CRecordingSink m_Rec; // outlives the listener, whose end may still call it
        CCnListener m_Lis{0x74000001};
        CRawPeer m_First, m_Victim;
        WORD m_wFirst = 0, m_wVictim = 0;
    };
    auto hello = [](CSetup& aSetup, CRawPeer& aPeer) {
        EXPECT_TRUE(aPeer.Connect(aSetup.m_Lis.Port()));
        aPeer.Send(Bytes(kRlbReq));
        return ChannelOf(aPeer.Recv(8));
    };
    // The guess is the channel after the one handed out just before the victim's. Drawn at random, the victim's is
    // that one once in 65534 times: then all is made again.
    std::unique_ptr<CSetup> s;
    for (int i = 0; i < 3 && (!s || s->m_wVictim == NextChannel(s->m_wFirst)); ++i) {
        s.reset();
        s = std::make_unique<CSetup>();
        s->m_Lis.Sink().m_pOpenWith = &s->m_Rec;
        s->m_wFirst = hello(*s, s->m_First);
        s->m_wVictim = hello(*s, s->m_Victim);
    }
    ASSERT_TRUE(WaitFor([&] { return s->m_Lis.Sink().Count() == 2; }));
    IKwTransport* pVictim = s->m_Lis.Sink().At(1).m_pTrpt;
    // The server's unit that the victim has not acknowledged yet, as the resume finds it.
    EXPECT_EQ(KW_OK, SendOnNetwork(pVictim, "secret"));
    EXPECT_EQ(Hex(Data(0, "secret")), Hex(s->m_Victim.Recv(15)));
    DWORD dwAcked = 0, dwVictimCount = 15, dwServerCount = 0;
    std::string strReceived;

    struct CCase
    {
        const char* m_szWhat;
        WORD m_wChannel;
        DWORD m_dwInsideUnit; // added to the acknowledged count: 0 fits
    } cases[] = {
        {"the channel after the one before", NextChannel(s->m_wFirst), 0},
        {"the victim's channel, a count inside its unit", s->m_wVictim, 5},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        CKwTestProcess attacker;
        ASSERT_TRUE(attacker.Start({"python3", "-c", kResumeProbe, std::to_string(s->m_Lis.Port()),
                                    std::to_string(c.m_wChannel), std::to_string(dwAcked + c.m_dwInsideUnit)},
                                   CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
        EXPECT_EQ("032c4e", attacker.ReadLine()) << "a disconnect with 20012 and nothing of the victim's";
        attacker.Finish();

        EXPECT_EQ(KW_CN_STATUS_CONNECTED, StatusOf(pVictim));
        EXPECT_EQ(0, OnNetwork([&] { return s->m_Rec.m_nDisconnect; }));
        EXPECT_TRUE(s->m_Victim.Silent()) << "still open, nothing sent again";
        s->m_Victim.Send(Data(dwVictimCount, "ok"));
        dwAcked = dwVictimCount;
        dwServerCount += 11;
        strReceived += "ok";
        EXPECT_TRUE(WaitFor([&] { return s->m_Rec.m_strData == strReceived; }));
        EXPECT_EQ(KW_OK, SendOnNetwork(pVictim, "more"));
        EXPECT_EQ(Hex(Data(dwServerCount, "more")), Hex(s->m_Victim.Recv(13)));
        dwVictimCount += 13;
    }
    EXPECT_EQ(2u, s->m_Lis.Sink().Count()) << "a refused resume is no connection";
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
    const WORD wChannel = ChannelOf(peer.Recv(8));
    EXPECT_NE(0, wChannel);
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
    late.Send(Req(0, wChannel));
    EXPECT_EQ("03 2C 4E", Hex(late.Recv(3))) << "the channel is gone";
}

// A data unit that takes the received count 4096 or more past the last acknowledgement is answered by one
// keep-alive with the new count; the next unit out carries the same count, with no second keep-alive before it.
TEST(CKwCnRlbTcpTest, AUnitPastTheAcknowledgementStepIsAnsweredByOneKeepAlive)
{
    CCnClockHeld held;
    CRecordingSink rec;
    CCnListener lis(0x74000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(lis.Port()));
    peer.Send(Bytes(kRlbReq));
    EXPECT_NE(0, ChannelOf(peer.Recv(8)));
    const std::string big(5000, 'y');
    peer.Send(Data(0, big));
    ASSERT_TRUE(WaitFor([&] { return rec.m_strData == big; }));
    const DWORD dwCount = 9 + (DWORD)big.size();
    EXPECT_EQ(Hex(Bytes("04") + U32(dwCount)), Hex(peer.Recv(5)));
    ASSERT_EQ(KW_OK, SendOnNetwork(lis.Sink().At(0).m_pTrpt, "z"));
    EXPECT_EQ(Hex(Data(dwCount, "z")), Hex(peer.Recv(10)));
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
