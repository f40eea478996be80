// The package layer and reliable TCP between two processes: this one (its clock held, so that only the test moves
// its timers) and a kwpeer child, with a kwfaultrelay child between them that taps the bytes, splits the writes,
// cuts the connections and refuses new ones.
#include <fstream>
#include <sstream>

#include "unitconn/KwCnConnector.h"
#include "unitconn/KwCnRlbTcp.h"
#include "KwCnPeerUtil.h"
#include "KwCnTestUtil.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwUtils.h"

using namespace kwcntest;

namespace {

std::string FileText(const std::string& aPath)
{
    return KwTestReadFile(aPath);
}

// What the relay has passed on so far, one direction of connection aConn, once it holds at least aBytes (or the
// relay stopped adding to it).
std::string Tapped(const std::string& aDir, int aConn, const char* aWay, size_t aBytes)
{
    std::string path = aDir + "/conn" + std::to_string(aConn) + "." + aWay;
    std::string text;
    KwTestWaitWhileProgressing(
        [&] {
            text = FileText(path);
            return text.size() >= aBytes;
        },
        [&] { return (long long)text.size(); });
    return text;
}

// The number of lines of the log that hold aText.
size_t LogCount(const std::string& aText)
{
    return CountOf(LogText(), aText);
}

// Moves the clock by the 3 seconds of a redial and waits until the dial has failed.
void FailedRedial()
{
    const std::string kFailed = "CRlbConnTCPClient::OnConnectIndication, aReason=20001";
    size_t before = LogCount(kFailed);
    KwTestAdvance(3000);
    // The log grows while the dial goes on.
    KwTestWaitWhileProgressing([&] { return LogCount(kFailed) != before; }, [] { return (long long)LogText().size(); });
    EXPECT_EQ(before + 1, LogCount(kFailed));
}

} // namespace

// A package client of this process and a kwpeer package server, through a tapping relay: the handshake bytes, the
// client's round-trip probe every 30 seconds answered unchanged, data echoed.
TEST(CKwCnTwoProcessTest, PackageClientProbesAKwpeerServer)
{
    CCnClockHeld held;
    std::string dir = KwTestMakeTempDir("kwcn-tap-");
    ASSERT_FALSE(dir.empty());
    CPeerServer server;
    ASSERT_TRUE(server.Start("32000001"));
    CRelay relay;
    ASSERT_TRUE(relay.Start(server.port, dir));
    CRecordingSink rec;
    {
        CCnConnector conn(0x30000001, relay.Port());
        IKwTransport* pTrpt = conn.Wait(KW_OK);
        ASSERT_TRUE(pTrpt);
        EXPECT_EQ(0x30000001u, TypeOf(pTrpt));
        OnNetwork([&] { return pTrpt->Open(&rec); });
        EXPECT_EQ("01 00 00 00 00 00 00 02", Hex(Tapped(dir, 1, "up", 8).substr(0, 8)));
        EXPECT_EQ("02 00 00 00 00 00 00 02", Hex(Tapped(dir, 1, "down", 8).substr(0, 8)));
        EXPECT_EQ(KW_OK, SendOnNetwork(pTrpt, "hello"));
        EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "hello"; }));

        KwTestAdvance(30000);
        std::string up = Tapped(dir, 1, "up", 8 + 10 + 5);
        ASSERT_EQ(23u, up.size());
        std::string probe = up.substr(18);
        EXPECT_EQ(0x07, probe[0]);
        EXPECT_EQ(U32((DWORD)::GetTickCountEx()), probe.substr(1));
        std::string down = Tapped(dir, 1, "down", 8 + 10 + 5);
        EXPECT_EQ(Hex(probe), Hex(down.substr(18))) << "the server sends the probe back unchanged";
    }
    server.child.Finish();
    KwTestRemoveTree(dir);
}

// A package server of this process and a kwpeer package client: a keep-alive unit on an interval in which the
// server sent nothing, and 300 seconds without anything from the client end the connection with 20005.
TEST(CKwCnTwoProcessTest, PackageServerKeepsAliveAndTimesOutAKwpeerClient)
{
    CCnClockHeld held;
    std::string dir = KwTestMakeTempDir("kwcn-tap-");
    ASSERT_FALSE(dir.empty());
    CRecordingSink rec;
    CCnListener lis(0x32000001);
    lis.Sink().m_pOpenWith = &rec;
    CRelay relay;
    ASSERT_TRUE(relay.Start(lis.Port(), dir));
    CKwPeerProcess client;
    ASSERT_TRUE(client.Start({"--connect", "30000001", "127.0.0.1:" + std::to_string(relay.Port()), "--mode", "sink"}));
    EXPECT_EQ("CONNECTED type=0x30000001", client.ReadLine());
    ASSERT_TRUE(WaitFor([&] { return lis.Sink().Count() == 1; }));
    EXPECT_EQ(0x30000001u, lis.Sink().At(0).m_dwType);

    KwTestAdvance(30000);
    EXPECT_EQ("04 00 00 00 00", Hex(Tapped(dir, 1, "down", 13).substr(8)));
    for (int i = 0; i < 9; ++i) {
        KwTestAdvance(30000);
        ASSERT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; })) << i;
    }
    KwTestAdvance(30000);
    EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, OnNetwork([&] { return rec.m_nReason; }));
    std::string line = client.ReadLine();
    EXPECT_EQ(0u, line.rfind("DISCONNECTED", 0)) << line;
    client.Finish();
    KwTestRemoveTree(dir);
}

// Against kwpeer servers: a package client at a reliable TCP server is refused (20013); a reliable TCP client at a
// package server's port is taken over and works.
TEST(CKwCnTwoProcessTest, WrongTypeRefusedAndReliableTakesOverAPackagePort)
{
    StartFramework();
    {
        CPeerServer rlb;
        ASSERT_TRUE(rlb.Start("74000001"));
        CCnConnector conn(0x30000001, rlb.port);
        conn.Wait(KW_ERROR_NETWORK_CONNECTION_REFUSED);
    }
    {
        CPeerServer pkg;
        ASSERT_TRUE(pkg.Start("32000001"));
        CRecordingSink rec;
        CCnConnector conn(0x74000001, pkg.port);
        IKwTransport* pTrpt = conn.Wait(KW_OK);
        ASSERT_TRUE(pTrpt);
        EXPECT_EQ(0x74000001u, TypeOf(pTrpt));
        OnNetwork([&] { return pTrpt->Open(&rec); });
        EXPECT_EQ(KW_OK, SendOnNetwork(pTrpt, "over"));
        EXPECT_TRUE(WaitFor([&] { return rec.m_strData == "over"; }));
        conn.Release();
        std::string counters = pkg.child.Finish();
        EXPECT_EQ("1", CounterOf(counters, "accepted")) << counters;
    }
}

// Units and frames whose writes the relay cuts into random pieces of 1 to 9 bytes (seeded): every message comes
// back from a kwpeer echo exactly once, whole, in order.
TEST(CKwCnTwoProcessTest, SplitWritesDeliverTheSameMessages)
{
    StartFramework();
    for (const char* word : {"32000001", "8000001"}) {
        SCOPED_TRACE(word);
        CPeerServer server;
        ASSERT_TRUE(server.Start(word));
        CRelay relay;
        ASSERT_TRUE(relay.Start(server.port, "", 42));
        EXPECT_EQ("OK split-random", relay.Command("split-random 9 1"));
        CRecordingSink rec;
        CCnConnector conn((DWORD)strtoul(word, NULL, 16), relay.Port());
        IKwTransport* pTrpt = conn.Wait(KW_OK);
        ASSERT_TRUE(pTrpt);
        OnNetwork([&] { return pTrpt->Open(&rec); });
        std::vector<std::string> sent;
        for (unsigned i = 0; i < 50; ++i) {
            sent.push_back(Pattern(1 + (i * 37) % 300, i));
            ASSERT_EQ(KW_OK, SendOnNetwork(pTrpt, sent.back()));
        }
        EXPECT_TRUE(WaitFor([&] { return rec.m_vDatagrams.size() >= sent.size(); }, 20000));
        EXPECT_TRUE(OnNetwork([&] { return rec.m_vDatagrams == sent ? 1 : 0; }) == 1);
        conn.Release();
    }
}

// Reliable TCP through the relay: cut 5 seconds after it opened, in the middle of 10 MB each way, refused for 10
// seconds, it resumes on the same channel and both streams arrive exactly once and in order.
TEST(CKwCnTwoProcessTest, ReliableResumesAfterACutAndTenSecondsRefused)
{
    CCnClockHeld held;
    const size_t kTotal = 10u << 20;
    CPeerServer server;
    // On the network thread the peer has counted what its connection acknowledged: with a user thread the last
    // pieces may still wait in that thread's queue when the peer is told to stop.
    ASSERT_TRUE(server.Start(
        "74000001", {"--mode", "send", "--bytes", std::to_string(kTotal), "--size", "65536", "--thread", "network"}));
    CRelay relay;
    ASSERT_TRUE(relay.Start(server.port));
    EXPECT_EQ("OK cut-at", relay.Command("cut-at down 3000000 refuse"));
    CBulkSink bulk;
    CCnConnector conn(0x74000001, relay.Port(), NULL, &bulk);
    IKwTransport* pTrpt = conn.Wait(KW_OK);
    ASSERT_TRUE(pTrpt);
    WORD wChannel = OnNetwork([&] { return (int)dynamic_cast<CKwCnLayerBase*>(pTrpt)->GetChannel(); });
    EXPECT_NE(0, wChannel);
    KwTestAdvance(5000);
    OnNetworkVoid([&] { bulk.Start(pTrpt, kTotal, 65536); });
    ASSERT_TRUE(relay.WaitCut());
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pTrpt) == KW_CN_STATUS_RECONNECTING; }));
    FailedRedial(); // 3 s
    FailedRedial(); // 6 s
    FailedRedial(); // 9 s
    EXPECT_EQ("OK accept", relay.Command("accept")); // 10 s
    KwTestAdvance(3000);
    EXPECT_TRUE(WaitFor([&] { return StatusOf(pTrpt) == KW_CN_STATUS_CONNECTED; }));
    EXPECT_EQ(wChannel, OnNetwork([&] { return (int)dynamic_cast<CKwCnLayerBase*>(pTrpt)->GetChannel(); }));

    ASSERT_TRUE(WaitFor(
        [&] {
            CKwCnConn* pConn = dynamic_cast<CKwCnConn*>(pTrpt);
            // Every data byte sent was acknowledged (keep-alives may still wait for the next acknowledgement).
            CKwCnSendBuf& buf = pConn->GetSendBuf();
            return bulk.m_Rx.Bytes() >= kTotal && bulk.m_nSent == kTotal &&
                   buf.GetSeqACKed() + 1 == buf.GetPDUStartSeq();
        },
        50000));
    EXPECT_EQ(0, OnNetwork([&] { return bulk.m_nDisconnect + bulk.m_nFailed; }));
    std::string counters = server.child.Finish();
    EXPECT_EQ(std::to_string(kTotal), CounterOf(counters, "rx_bytes")) << counters;
    EXPECT_EQ(bulk.m_Tx.Text(), CounterOf(counters, "rx_hash")) << counters;
    EXPECT_EQ(kTotal, bulk.m_Rx.Bytes());
    EXPECT_EQ(CounterOf(counters, "tx_hash"), bulk.m_Rx.Text()) << counters;
    EXPECT_EQ("1", CounterOf(counters, "accepted")) << "the resume is the same connection";
}

// Bytes the relay still held back (300 ms each way) when it cut were taken by the sockets but never reached the far
// side: after the redial both sides send again from what the other acknowledged, and the echo comes back whole,
// exactly once and in order.
TEST(CKwCnTwoProcessTest, ReliableResendsWhatADelayingRelayHeldAtTheCut)
{
    CCnClockHeld held;
    const size_t kTotal = 96u << 10;
    CPeerServer server;
    ASSERT_TRUE(server.Start("74000001", {"--mode", "echo", "--thread", "network"}));
    CRelay relay;
    ASSERT_TRUE(relay.Start(server.port));
    EXPECT_EQ("OK delay", relay.Command("delay 300"));
    CBulkSink bulk;
    CCnConnector conn(0x74000001, relay.Port(), NULL, &bulk);
    IKwTransport* pTrpt = conn.Wait(KW_OK);
    ASSERT_TRUE(pTrpt);
    OnNetworkVoid([&] { bulk.Start(pTrpt, kTotal, 1024); });
    // Some of the echo is back, so data is under way in both directions.
    ASSERT_TRUE(WaitFor([&] { return bulk.m_Rx.Bytes() > 0; }));
    EXPECT_LT(OnNetwork([&] { return (int)bulk.m_Rx.Bytes(); }), (int)kTotal);
    EXPECT_EQ("OK cut", relay.Command("cut"));
    ASSERT_TRUE(WaitFor([&] { return StatusOf(pTrpt) == KW_CN_STATUS_RECONNECTING; }));
    KwTestAdvance(3000);
    EXPECT_TRUE(WaitFor([&] { return StatusOf(pTrpt) == KW_CN_STATUS_CONNECTED; }));
    ASSERT_TRUE(WaitFor([&] { return bulk.m_Rx.Bytes() >= kTotal && bulk.m_nSent == kTotal; }, 60000));
    EXPECT_EQ(0, OnNetwork([&] { return bulk.m_nDisconnect + bulk.m_nFailed; }));
    EXPECT_EQ(kTotal, bulk.m_Rx.Bytes());
    EXPECT_EQ(bulk.m_Tx.Text(), bulk.m_Rx.Text()) << "the echo is the stream sent, once, in order";
    conn.Release();
    std::string counters = server.child.Finish();
    EXPECT_EQ(std::to_string(kTotal), CounterOf(counters, "rx_bytes")) << counters;
    EXPECT_EQ(bulk.m_Tx.Text(), CounterOf(counters, "rx_hash")) << counters;
    EXPECT_EQ("1", CounterOf(counters, "accepted")) << "the resume is the same connection";
}

// The ways a resume fails: a restarted server (it does not know the channel) answers 20012; a resume from
// another address is refused with 20012; an outage past 30 seconds ends after the first dial that fails past it.
TEST(CKwCnTwoProcessTest, ReliableResumeFailures)
{
    CCnClockHeld held;
    enum
    {
        RESTARTED,
        OTHER_ADDRESS,
        OUTAGE
    };
    for (int c : {RESTARTED, OTHER_ADDRESS, OUTAGE}) {
        SCOPED_TRACE(c);
        CPeerServer server;
        ASSERT_TRUE(server.Start("74000001"));
        CRelay relay;
        ASSERT_TRUE(relay.Start(server.port));
        CRecordingSink rec;
        CCnConnector conn(0x74000001, relay.Port());
        IKwTransport* pTrpt = conn.Wait(KW_OK);
        ASSERT_TRUE(pTrpt);
        OnNetwork([&] { return pTrpt->Open(&rec); });
        EXPECT_EQ(KW_OK, SendOnNetwork(pTrpt, "before"));
        ASSERT_TRUE(WaitFor([&] { return rec.m_strData == "before"; }));

        CPeerServer restarted;
        switch (c) {
        case RESTARTED:
            EXPECT_EQ("OK refuse", relay.Command("refuse"));
            EXPECT_EQ("OK cut", relay.Command("cut"));
            server.child.Kill();
            ASSERT_TRUE(restarted.Start("74000001"));
            EXPECT_EQ("OK target", relay.Command("target 127.0.0.1:" + std::to_string(restarted.port)));
            EXPECT_EQ("OK accept", relay.Command("accept"));
            break;
        case OTHER_ADDRESS:
            EXPECT_EQ("OK source", relay.Command("source 127.0.0.2"));
            EXPECT_EQ("OK cut", relay.Command("cut"));
            break;
        case OUTAGE:
            EXPECT_EQ("OK refuse", relay.Command("refuse"));
            EXPECT_EQ("OK cut", relay.Command("cut"));
            break;
        }
        ASSERT_TRUE(WaitFor([&] { return StatusOf(pTrpt) == KW_CN_STATUS_RECONNECTING; }));
        if (c == OUTAGE) {
            for (int i = 0; i < 10; ++i) // dials at 3 to 30 seconds
                FailedRedial();
            EXPECT_EQ(0, OnNetwork([&] { return rec.m_nDisconnect; })) << "not past 30 seconds yet";
            KwTestAdvance(3000);
            EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
            EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, OnNetwork([&] { return rec.m_nReason; }));
        } else {
            KwTestAdvance(3000);
            EXPECT_TRUE(WaitFor([&] { return rec.m_nDisconnect == 1; }));
            EXPECT_EQ(KW_ERROR_NETWORK_RECONNECT_REFUSED, OnNetwork([&] { return rec.m_nReason; }));
        }
        conn.Release();
        std::string counters = (c == RESTARTED ? restarted : server).child.Finish();
        if (c == OTHER_ADDRESS) {
            EXPECT_EQ("1", CounterOf(counters, "accepted")) << "the refused resume reached nobody";
        }
    }
}
