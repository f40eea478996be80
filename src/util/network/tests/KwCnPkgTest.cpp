// Package connections, the pass-through sender and the length-package connection on the network thread, with a
// plain socket as the far side: the bytes on the wire, the handshake and its failures, keep-alive, round-trip
// probes and the idle time-out under the held clock, direct sends that the socket cannot take, and the
// listening side's end.
#include "unitconn/KwCnConnector.h"
#include "KwCnTestUtil.h"
#include "KwUtils.h"

using namespace kwcntest;

namespace {

const char* const kPkgReq = "01 00 00 00 00 00 00 02";
const char* const kPkgResp = "02 00 00 00 00 00 00 02";

// A package client connected to a raw listener, opened with a recorder.
struct CClientFixture
{
    CRecordingSink rec;
    CRawListener raw;
    CCnConnector conn{0x30000001, raw.Port()};
    std::unique_ptr<CRawPeer> peer;
    IKwTransport* pTrpt = NULL;

    bool Handshake()
    {
        peer = raw.Accept();
        if (!peer)
            return false;
        EXPECT_EQ(kPkgReq, Hex(peer->Recv(8)));
        peer->Send(Bytes(kPkgResp));
        pTrpt = conn.Wait(KW_OK);
        if (!pTrpt)
            return false;
        OnNetwork([&] { return pTrpt->Open(&rec); });
        return true;
    }
};

int Disconnects(CRecordingSink& aRec)
{
    return OnNetwork([&] { return aRec.m_nDisconnect; });
}

} // namespace

// The connecting side: its request, data both ways as unacknowledged data units, a round-trip probe carrying
// the tick count every 30 seconds and not before, and 300 seconds without received data end it with 20005.
TEST(CKwCnPkgTest, ClientHandshakeProbesAndIdleTimeOut)
{
    CCnClockHeld held;
    CClientFixture f;
    ASSERT_TRUE(f.Handshake());
    EXPECT_EQ(0x30000001u, TypeOf(f.pTrpt));
    EXPECT_EQ(KW_CN_STATUS_CONNECTED, StatusOf(f.pTrpt));

    EXPECT_EQ(KW_OK, SendOnNetwork(f.pTrpt, "abc"));
    EXPECT_EQ("06 03 00 00 00 61 62 63", Hex(f.peer->Recv(8)));
    f.peer->Send(Bytes("06 02 00 00 00 68 69"));
    EXPECT_TRUE(WaitFor([&] { return f.rec.m_strData == "hi"; }));

    KwTestAdvance(29000);
    EXPECT_TRUE(f.peer->Silent()) << Hex(f.peer->Recv(5, 100));
    KwTestAdvance(1000);
    std::string probe = f.peer->Recv(5);
    ASSERT_EQ(5u, probe.size());
    EXPECT_EQ(0x07, probe[0]);
    EXPECT_EQ(U32((DWORD)::GetTickCountEx()), probe.substr(1));

    // The peer answers nothing from now on: the first tick still saw data, the next ten count 300 seconds.
    for (int i = 0; i < 9; ++i) {
        KwTestAdvance(30000);
        EXPECT_EQ(5u, f.peer->Recv(5).size()) << "a probe on every tick";
        ASSERT_EQ(0, Disconnects(f.rec)) << "tick " << i;
    }
    size_t before = LogText().size();
    KwTestAdvance(30000);
    EXPECT_TRUE(WaitFor([&] { return f.rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, OnNetwork([&] { return f.rec.m_nReason; }));
    EXPECT_EQ(5u, f.peer->Recv(5).size());
    EXPECT_TRUE(f.peer->Closed());
    EXPECT_NE(std::string::npos,
              LogText().substr(before).find("CPkgConnClient::OnTimer, connection idle timeout! time=300"));
}

// A probe coming back is logged only when it says something: at least 50 ms, and either over a second or more than
// a fifth away from the round trip logged last. Each row is a probe answered aRtt ms after its tick.
TEST(CKwCnPkgTest, RoundTripsAreLoggedOnlyWhenTheyChangeEnough)
{
    CCnClockHeld held;
    CClientFixture f;
    ASSERT_TRUE(f.Handshake());
    const struct
    {
        DWORD m_dwRtt;
        bool m_bLogged;
    } rows[] = {
        {49, false},         {50, true},   {60, false}, // 60 - 50 = 10 = 50 / 5
        {61, true},          {73, false},  {74, true},
        {1000, true},        {1001, true}, {1001, true}, // over a second: always
        {820, false}, // 1001 - 820 = 181 <= 200
        {0xFFFFFFF0u, true}, // a tick from the future wraps to a huge round trip
    };
    const DWORD dwNow = (DWORD)::GetTickCountEx();
    std::string expected;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << " rtt " << rows[i].m_dwRtt);
        size_t before = LogText().size();
        // A data unit behind the probe tells when the probe was handled.
        const std::string mark(1, (char)('a' + i));
        expected += mark;
        f.peer->Send(Bytes("07") + U32(dwNow - rows[i].m_dwRtt) + Bytes("06 01 00 00 00") + mark);
        ASSERT_TRUE(WaitFor([&] { return OnNetwork([&] { return f.rec.m_strData == expected ? 1 : 0; }) == 1; }));
        const std::string line = "CPkgConnClient::OnRecvRtt, rtt=" + std::to_string(rows[i].m_dwRtt) + " BuffSize=0";
        EXPECT_EQ(rows[i].m_bLogged, LogText().substr(before).find(line) != std::string::npos);
    }
}

// The accepting side: the response, a keep-alive on an interval in which it sent nothing (none when it sent
// data), a probe answered unchanged; its connection reports the package word with keep-alive.
TEST(CKwCnPkgTest, ServerRespondsKeepsAliveAndAnswersProbes)
{
    CCnClockHeld held;
    CRecordingSink rec; // outlives the listener, whose end may still call it
    CCnListener lis(0x32000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(lis.Port()));
    ASSERT_TRUE(peer.Send(Bytes(kPkgReq)));
    EXPECT_EQ(kPkgResp, Hex(peer.Recv(8)));
    ASSERT_TRUE(WaitFor([&] { return lis.Sink().Count() == 1; }));
    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;
    EXPECT_EQ(0x30000001u, lis.Sink().At(0).m_dwType);
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(lis.Acceptor()), lis.Sink().At(0).m_pSource);

    peer.Send(Bytes("06 03 00 00 00 61 62 63"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "abc"; }));

    KwTestAdvance(30000);
    EXPECT_EQ("04 00 00 00 00", Hex(peer.Recv(5)));
    peer.Send(Bytes("07 F4 01 00 00"));
    EXPECT_EQ("07 F4 01 00 00", Hex(peer.Recv(5)));

    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "x"));
    EXPECT_EQ("06 01 00 00 00 78", Hex(peer.Recv(6)));
    KwTestAdvance(30000);
    EXPECT_TRUE(peer.Silent()) << "it sent data in this interval";
    KwTestAdvance(30000);
    EXPECT_EQ("04 00 00 00 00", Hex(peer.Recv(5)));
}

// What a peer may get wrong at the accepting side: each ends the connection (the socket closes) before its
// user hears of it, with the line that says why.
TEST(CKwCnPkgTest, ServerRefusesBadUnits)
{
    CCnListener lis(0x32000001);
    const struct
    {
        const char* m_szName;
        const char* m_szSend;
        const char* m_szBack; // the bytes that come back before the close
        const char* m_szLog;
    } cases[] = {
        {"unknown connection type", "01 00 00 00 00 00 00 05", kPkgResp,
         "CPkgConnServer::OnRecvConnReq(), Wrong Connection type=5,m_byConnType=2, m_wStatus=2"},
        {"a response at the accepting side", kPkgResp, "",
         "CKwCnConn::OnReceive, unexpected pdu! ret=10006 m_byType=2 m_wStatus=2 m_dwDataLen=0 peer=127.0.0.1"},
        {"data before the handshake", "06 01 00 00 00 78", "",
         "CKwCnConn::OnReceive, unexpected pdu! ret=10015 m_byType=6 m_wStatus=2"},
        {"a type outside 1 to 7", "09 00", "",
         "CKwCnConn::OnReceive, unknown type, m_byType=9 status=2 peer=127.0.0.1"},
        {"a data unit over the limit", "06 01 00 00 01", "",
         "CKwCnConn::OnReceive, data too long! m_dwDataLen=16777217"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        size_t before = LogText().size();
        CRawPeer peer;
        ASSERT_TRUE(peer.Connect(lis.Port()));
        peer.Send(Bytes(c.m_szSend));
        if (*c.m_szBack) {
            EXPECT_EQ(c.m_szBack, Hex(peer.Recv(8)));
        }
        EXPECT_TRUE(peer.Closed());
        EXPECT_NE(std::string::npos, LogText().substr(before).find(c.m_szLog)) << LogText().substr(before);
    }
    KwTestSettle();
    EXPECT_EQ(0u, lis.Sink().Count());
}

// Every way a client handshake can end before it succeeds gives exactly one outcome, after AsycConnect returned
// (none after CancelConnect): a response of another connection type 20013, the peer closing 20005, no response
// within 60 seconds 20006 (not before), a refused port the lower connector's 20001.
TEST(CKwCnPkgTest, ClientHandshakeFailuresReportOnce)
{
    CCnClockHeld held;
    CRefusedPort refused;
    const struct
    {
        const char* m_szName;
        int m_nExpected; // 0: no outcome
    } cases[] = {
        {"response of another type", KW_ERROR_NETWORK_CONNECTION_REFUSED},
        {"peer closes", KW_ERROR_NETWORK_ABORTED},
        {"no response", KW_ERROR_NETWORK_CONNECT_TIMEOUT},
        {"refused", KW_ERROR_NETWORK_SOCKET_ERROR},
        {"cancelled", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CRawListener raw;
        bool bRefused = c.m_nExpected == KW_ERROR_NETWORK_SOCKET_ERROR;
        CCnConnector conn(0x30000001, bRefused ? refused.Port() : raw.Port());
        std::unique_ptr<CRawPeer> peer;
        if (!bRefused) {
            peer = raw.Accept();
            ASSERT_TRUE(peer);
            EXPECT_EQ(kPkgReq, Hex(peer->Recv(8)));
        }
        switch (c.m_nExpected) {
        case KW_ERROR_NETWORK_CONNECTION_REFUSED:
            peer->Send(Bytes("02 00 00 00 00 00 00 01"));
            break;
        case KW_ERROR_NETWORK_ABORTED:
            peer->CloseNow();
            break;
        case KW_ERROR_NETWORK_CONNECT_TIMEOUT:
            KwTestAdvance(59000);
            EXPECT_EQ(0u, conn.Sink().Count());
            KwTestAdvance(1000);
            break;
        case 0:
            OnNetworkVoid([&] { conn.Get()->CancelConnect(); });
            EXPECT_TRUE(peer->Closed());
            // A response that still comes finds nobody.
            peer->Send(Bytes(kPkgResp));
            break;
        default:
            break;
        }
        if (c.m_nExpected != 0) {
            conn.Wait(c.m_nExpected);
            EXPECT_EQ(nullptr, conn.Sink().At(0).m_pTrpt);
        }
        KwTestSettle();
        EXPECT_EQ(c.m_nExpected ? 1u : 0u, conn.Sink().Count());
    }
}

// Two attempts in a row on one connector: the first one's connection object goes, only the second reports.
TEST(CKwCnPkgTest, SecondAttemptReplacesTheFirst)
{
    CRawListener raw;
    CCnConnector conn(0x30000001, raw.Port());
    std::unique_ptr<CRawPeer> first = raw.Accept();
    ASSERT_TRUE(first);
    EXPECT_EQ(kPkgReq, Hex(first->Recv(8)));
    CConnectSink second;
    OnNetworkVoid([&] { EXPECT_EQ(KW_OK, conn.Get()->AsycConnect(&second, Loopback(raw.Port()), NULL, NULL)); });
    EXPECT_TRUE(first->Closed()) << "the first handshake was given up";
    std::unique_ptr<CRawPeer> peer = raw.Accept();
    ASSERT_TRUE(peer);
    EXPECT_EQ(kPkgReq, Hex(peer->Recv(8)));
    peer->Send(Bytes(kPkgResp));
    ASSERT_TRUE(WaitFor([&] { return second.Count() == 1; }));
    KwTestSettle();
    EXPECT_EQ(0u, conn.Sink().Count());
    EXPECT_EQ(KW_OK, second.At(0).m_nReason);
    OnNetworkVoid([&] { second.ReleaseAll(); });
}

// A direct send the socket cannot take is kept: the first send still returns 0, a further one 10013 with its
// block untouched, and OnSend follows once the kept bytes went; nothing is lost or doubled.
TEST(CKwCnPkgTest, DirectSendKeepsWhatTheSocketCannotTake)
{
    CClientFixture f;
    ASSERT_TRUE(f.Handshake());
    const std::string block = Pattern(65536, 9);
    std::string sent;
    int rv = KW_OK;
    int rvMore = KW_OK;
    int nOnSend = 0;
    for (int i = 0; i < 200 && rv == KW_OK; ++i) {
        rv = OnNetwork([&] {
            COwnedBlock mb(block);
            int r = f.pTrpt->SendData(mb.Get());
            if (r == KW_OK) {
                EXPECT_EQ(0u, mb.Get().GetChainedLength());
            } else {
                EXPECT_EQ(block.size(), mb.Get().GetChainedLength()) << "a refused block is left as it was";
                // In the same turn of the network thread: between turns the kernel may take the kept bytes.
                COwnedBlock more(std::string("more"));
                rvMore = f.pTrpt->SendData(more.Get());
                nOnSend = f.rec.m_nOnSend;
            }
            return r;
        });
        if (rv == KW_OK)
            sent += block;
    }
    ASSERT_EQ(KW_ERROR_PARTIAL_DATA, rv) << "the socket filled up";
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, rvMore);

    // The far side reads everything: the units come out whole, in order, and the user is told it may send.
    CStreamHash want, got;
    want.Add(sent);
    size_t nUnits = sent.size() / block.size();
    for (size_t i = 0; i < nUnits; ++i) {
        std::string head = f.peer->Recv(5);
        ASSERT_EQ("06 00 00 01 00", Hex(head));
        got.Add(f.peer->Recv(block.size()));
    }
    EXPECT_EQ(want.Text(), got.Text());
    EXPECT_TRUE(WaitFor([&] { return f.rec.m_nOnSend == nOnSend + 1; }));
    EXPECT_EQ(KW_OK, SendOnNetwork(f.pTrpt, "next"));
    EXPECT_EQ("06 04 00 00 00 6E 65 78 74", Hex(f.peer->Recv(9)));
}

// The listening side ends: a connection still in its handshake is closed and never reported; one that was
// handed to its user lives on.
TEST(CKwCnPkgTest, StopListenEndsOnlyUnfinishedHandshakes)
{
    CRecordingSink rec; // outlives the listener, whose end may still call it
    CCnListener lis(0x32000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer done, pending;
    ASSERT_TRUE(done.Connect(lis.Port()));
    done.Send(Bytes(kPkgReq));
    EXPECT_EQ(kPkgResp, Hex(done.Recv(8)));
    ASSERT_TRUE(WaitFor([&] { return lis.Sink().Count() == 1; }));
    ASSERT_TRUE(pending.Connect(lis.Port()));
    KwTestSettle();

    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;
    OnNetworkVoid([&] {
        pServer->AddReference();
        lis.Acceptor()->StopListen(0);
    });
    EXPECT_TRUE(pending.Closed());
    EXPECT_EQ(1u, lis.Sink().Count());
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "still"));
    EXPECT_EQ("06 05 00 00 00 73 74 69 6C 6C", Hex(done.Recv(10)));
    OnNetworkVoid([&] { pServer->ReleaseReference(); });
}

// A connect request for reliable TCP at a package port: a reliable TCP server takes the transport over, answers
// with a channel of its own, and reads what came behind the request in the same segment.
TEST(CKwCnPkgTest, ReliableRequestTakesOverThePackagePort)
{
    CRecordingSink rec; // outlives the listener, whose end may still call it
    CCnListener lis(0x32000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(lis.Port()));
    ASSERT_TRUE(peer.Send(Bytes("01 00 00 00 00 00 00 01") + Bytes("06 00 00 00 00 03 00 00 00 61 62 63")));
    const std::string resp = peer.Recv(8);
    ASSERT_EQ(8u, resp.size());
    EXPECT_EQ("02 00 00 00 00", Hex(resp.substr(0, 5)));
    EXPECT_NE("00 00", Hex(resp.substr(5, 2))) << "a channel";
    EXPECT_EQ("01", Hex(resp.substr(7)));
    ASSERT_TRUE(WaitFor([&] { return lis.Sink().Count() == 1; }));
    EXPECT_EQ(0x74000001u, lis.Sink().At(0).m_dwType);
    EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "abc"; }));
    // It speaks acknowledged units from now on: its data carries the count of the 12 bytes received.
    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "ok"));
    EXPECT_EQ("06 0C 00 00 00 02 00 00 00 6F 6B", Hex(peer.Recv(11)));
}

// The length-package connection frames every send and delivers every frame as one message, however the bytes
// arrive; a frame announcing more than the limit ends it with 10009. The pass-through sender changes nothing.
TEST(CKwCnPkgTest, LengthFramesAndPassThrough)
{
    CRecordingSink rec, raw;
    CCnListener lis(0x8000001);
    lis.Sink().m_pOpenWith = &rec;
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(lis.Port()));
    const std::string a = Pattern(10, 1), b = Pattern(20, 2);
    ASSERT_TRUE(peer.Send(U32(10) + a + U32(20) + b));
    ASSERT_TRUE(WaitFor([&] { return rec.m_vDatagrams.size() == 2; }));
    EXPECT_TRUE(OnNetwork([&] { return rec.m_vDatagrams[0] == a && rec.m_vDatagrams[1] == b ? 1 : 0; }) == 1);
    ASSERT_EQ(1u, lis.Sink().Count());
    IKwTransport* pServer = lis.Sink().At(0).m_pTrpt;
    EXPECT_EQ(0x8000001u, lis.Sink().At(0).m_dwType);
    EXPECT_EQ(KW_OK, SendOnNetwork(pServer, "abc"));
    EXPECT_EQ("03 00 00 00 61 62 63", Hex(peer.Recv(7)));
    peer.Send(Bytes("01 00 00 01"));
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, OnNetwork([&] { return rec.m_nReason; }));
    EXPECT_TRUE(peer.Closed());

    CCnListener sender(0x100001);
    sender.Sink().m_pOpenWith = &raw;
    CRawPeer p2;
    ASSERT_TRUE(p2.Connect(sender.Port()));
    ASSERT_TRUE(WaitFor([&] { return sender.Sink().Count() == 1; }));
    EXPECT_EQ(0x100001u, sender.Sink().At(0).m_dwType);
    p2.Send("\x06 unframed");
    EXPECT_TRUE(WaitFor([&] { return raw.m_strData == "\x06 unframed"; }));
    EXPECT_EQ(KW_OK, SendOnNetwork(sender.Sink().At(0).m_pTrpt, "as is"));
    EXPECT_EQ("as is", p2.Recv(5));
}
