// The provider on loopback with the real network library: its listener and its attempts in one process, every
// callback on this (the conference) thread. The clock is held: only the tests' advances move the one-per-second
// candidates, the time-outs and the 5-second check, so a slow machine cannot move them between two steps.
#include "KwIMConnProvider.h"

#include <gtest/gtest.h>

#include "../../../util/network/tests/KwConnectorTestUtil.h"
#include "../../QuenSessionCommon/tests/QscTestLog.h"
#include "KwIMConnection.h"
#include "KwIMConnector.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwTestPorts.h"
#include "KwTestSettle.h"
#include "LinkMgrTestUtil.h"

using kwcntest::CRefusedPort;
using kwcntest::CSilentPort;
using namespace kwlmtest;

namespace {

class CKwIMConnProviderNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pProvider = static_cast<CKwIMConnProvider*>(IConnProvider::Instance());
        ASSERT_NE(m_pProvider, nullptr);
        // The provider lives on for the process: each test starts from a clean one.
        m_pProvider->Destroy();
        m_pProvider->StartCheckTimer();
        for (DWORD k = 1; k <= 3; ++k)
            m_pProvider->SetOption(k, 0);
    }
    void TearDown() override
    {
        for (CReadySink* pSink : m_Sinks)
            pSink->ReleaseAll();
        m_pProvider->Destroy();
        KwTestRunDeferredDeletions();
    }

    // A sink released at the end of the test.
    CReadySink& Sink(bool aKeep = true)
    {
        m_Owned.emplace_back(new CReadySink(aKeep));
        m_Sinks.push_back(m_Owned.back().get());
        return *m_Owned.back();
    }

    // The provider listening on a free loopback port, option sink k set for each given sink.
    WORD ListenLoopback(CReadySink* aSink1, CReadySink* aSink2, CReadySink* aSink3)
    {
        // The port the provider took: it may fall back to another one once it knows its local IP.
        EXPECT_NE(0, KwTestListenOnSomePort([&](WORD aPort) {
                      TransportAddress addr("127.0.0.1", aPort, TRANSPORT_TYPE_TCP);
                      return m_pProvider->Listen(addr) == 0;
                  }));
        TransportAddress listening;
        m_pProvider->GetOption(TRUE, listening);
        const WORD port = listening.nPort;
        CReadySink* sinks[3] = {aSink1, aSink2, aSink3};
        for (DWORD k = 0; k < 3; ++k)
            m_pProvider->SetOption(k + 1, reinterpret_cast<DWORD_PTR>(sinks[k]));
        return port;
    }

    // Waits for what the loopback peers answer, or what they report on the next tick.
    static bool PumpUntil(const std::function<bool()>& aDone) { return KwTestAdvanceUntil(aDone, "the awaited call"); }

    // Moves the held clock by aMs, tick by tick, settling this thread and the network thread after each.
    static void Advance(LONGLONG aMs) { KwTestAdvance(aMs); }

    CKwTestClockHeld m_Held;
    CKwIMConnProvider* m_pProvider = nullptr;
    std::vector<std::unique_ptr<CReadySink>> m_Owned;
    std::vector<CReadySink*> m_Sinks;
};

std::string Data(IConnection* aConn, const std::string& aBytes)
{
    CKwMessageBlock block((DWORD)aBytes.size(), aBytes.data(), CKwMessageBlock::DONT_DELETE, (DWORD)aBytes.size());
    return std::to_string(aConn->SendData(block, 0, 0, 0));
}

} // namespace

TEST_F(CKwIMConnProviderNetTest, ConnectReportsOnceOnTheCallingThreadAndTheSelectorRoutesTheFarSide)
{
    CReadySink& one = Sink();
    CReadySink& two = Sink();
    CReadySink& three = Sink();
    const WORD port = ListenLoopback(&one, &two, &three);
    CReadySink& client = Sink();
    TransportAddress addr("127.0.0.1", port, TRANSPORT_TYPE_TCP);
    CKwTimeValue timeout(60, 0);
    ASSERT_EQ(m_pProvider->Connect(&client, 1, &addr, 2, &timeout, TRUE), 0);
    EXPECT_TRUE(client.m_Ready.empty()) << "never inside the call";

    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty() && !two.m_Ready.empty(); }));
    ASSERT_EQ(client.m_Ready.size(), 1u);
    EXPECT_EQ(client.m_Ready[0].result, 0);
    ASSERT_NE(client.m_Ready[0].conn, nullptr);
    EXPECT_EQ(client.m_Ready[0].thread, CKwThreadManager::GetThreadSelfId());
    EXPECT_EQ(client.m_Ready[0].peer, CKwInetAddr("127.0.0.1", port));
    ASSERT_EQ(two.m_Ready.size(), 1u);
    EXPECT_FALSE(two.m_Ready[0].hadPeer);
    EXPECT_TRUE(one.m_Ready.empty());
    EXPECT_TRUE(three.m_Ready.empty());
    EXPECT_EQ(m_pProvider->GetPendingCount(), 0u);
    EXPECT_EQ(m_pProvider->GetConnectorCount(), 0u);

    // The selector was the only data before the sink's: the far side sees the client's bytes next.
    EXPECT_EQ(Data(client.m_Ready[0].conn, "ping"), "0");
    ASSERT_TRUE(PumpUntil([&] { return !two.m_ConnSink.m_Received.empty(); }));
    EXPECT_EQ(two.m_ConnSink.m_Received, std::vector<std::string>{"ping"});
    EXPECT_EQ(Data(two.m_Ready[0].conn, "pong"), "0");
    ASSERT_TRUE(PumpUntil([&] { return !client.m_ConnSink.m_Received.empty(); }));
    EXPECT_EQ(client.m_ConnSink.m_Received, std::vector<std::string>{"pong"});

    TransportAddress local, peer;
    ASSERT_EQ(client.m_Ready[0].conn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &local), 0);
    ASSERT_EQ(client.m_Ready[0].conn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer), 0);
    EXPECT_EQ(peer.strIP, "127.0.0.1");
    EXPECT_EQ(peer.nPort, port);
    EXPECT_EQ(peer.nTransportType, TRANSPORT_TYPE_TCP);
    EXPECT_EQ(local.strIP, "127.0.0.1");

    // The first TCP connection taught the provider its local IP.
    ASSERT_TRUE(m_pProvider->IsLocalIPKnown());
    const CKwString host = KwIMHostAddressNotLoopback();
    EXPECT_EQ(m_pProvider->GetLocalIP(), host.empty() ? CKwString("127.0.0.1") : host);

    KwTestSettle();
    EXPECT_EQ(client.m_Ready.size(), 1u);
    EXPECT_EQ(two.m_Ready.size(), 1u);
}

TEST_F(CKwIMConnProviderNetTest, EventTypeThreeUsesThePackageLayerAndReachesSinkThree)
{
    CReadySink& three = Sink();
    const WORD port = ListenLoopback(nullptr, nullptr, &three);
    CReadySink& client = Sink();
    TransportAddress addr("127.0.0.1", port, TRANSPORT_TYPE_TCP);
    ASSERT_EQ(m_pProvider->Connect(&client, 1, &addr, 3, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty() && !three.m_Ready.empty(); }));
    EXPECT_EQ(client.m_Ready[0].result, 0);
    DWORD type = 0;
    ASSERT_NE(client.m_Ready[0].conn, nullptr);
    EXPECT_EQ(client.m_Ready[0].conn->GetOption(KW_OPT_TRANSPORT_TYPE, &type), 0);
    EXPECT_EQ(type & 0x74000000, 0x30000000u) << type;
}

TEST_F(CKwIMConnProviderNetTest, NoSelectorMeansPendingUntilTheCheckReleasesIt)
{
    CReadySink& one = Sink();
    CReadySink& two = Sink();
    CReadySink& three = Sink();
    const WORD port = ListenLoopback(&one, &two, &three);
    CReadySink& client = Sink();
    TransportAddress addr("127.0.0.1", port, TRANSPORT_TYPE_TCP);
    ASSERT_EQ(m_pProvider->Connect(&client, 1, &addr, 0, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty() && m_pProvider->GetPendingCount() == 1; }));
    EXPECT_EQ(client.m_Ready[0].result, 0);

    Advance(25000);
    EXPECT_EQ(m_pProvider->GetPendingCount(), 1u) << "younger than 30 s";
    Advance(11000);
    EXPECT_EQ(m_pProvider->GetPendingCount(), 0u) << "released by the first check past 30 s";
    EXPECT_TRUE(one.m_Ready.empty() && two.m_Ready.empty() && three.m_Ready.empty());
}

TEST_F(CKwIMConnProviderNetTest, FirstDataThatIsNoSelectorDropsTheConnection)
{
    CReadySink& one = Sink();
    CReadySink& two = Sink();
    CReadySink& three = Sink();
    const WORD port = ListenLoopback(&one, &two, &three);
    CReadySink& client = Sink();
    CQscLogProbe log;
    TransportAddress addr("127.0.0.1", port, TRANSPORT_TYPE_TCP);
    ASSERT_EQ(m_pProvider->Connect(&client, 1, &addr, 0, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty() && m_pProvider->GetPendingCount() == 1; }));
    ASSERT_NE(client.m_Ready[0].conn, nullptr);
    EXPECT_EQ(Data(client.m_Ready[0].conn, std::string("\xFF\xFE\xFD\x07", 4)), "0");
    ASSERT_TRUE(PumpUntil([&] { return m_pProvider->GetPendingCount() == 0; }));
    EXPECT_EQ(log.CountContaining("ERROR: CKwIMConnProvider::OnReceiveData, no selector, connection dropped."), 1u);
    EXPECT_TRUE(one.m_Ready.empty() && two.m_Ready.empty() && three.m_Ready.empty());
}

TEST_F(CKwIMConnProviderNetTest, CandidatesStartOneBySecondInListOrder)
{
    CReadySink& two = Sink();
    const WORD port = ListenLoopback(nullptr, &two, nullptr);
    CSilentPort silent;
    CReadySink& client = Sink();
    // A (never answers): direct at once, through the proxy a second later; B (the listener): direct after two.
    TransportAddress addrs[2] = {{"127.0.0.1", silent.Port(), TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", port, TRANSPORT_TYPE_TCP}};
    ASSERT_EQ(m_pProvider->Connect(&client, 2, addrs, 2, NULL, FALSE), 0);
    KwTestSettle();
    Advance(1000);
    KwTestSettle();
    EXPECT_TRUE(client.m_Ready.empty());
    EXPECT_TRUE(two.m_Ready.empty()) << "B is not tried before its second";
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty(); }));
    EXPECT_EQ(client.m_Ready[0].result, 0);
    EXPECT_EQ(client.m_Ready[0].peer, CKwInetAddr("127.0.0.1", port));
    Advance(3000);
    EXPECT_EQ(client.m_Ready.size(), 1u);
}

TEST_F(CKwIMConnProviderNetTest, AllAtOnceStartsEveryCandidateNow)
{
    CReadySink& two = Sink();
    const WORD port = ListenLoopback(nullptr, &two, nullptr);
    CSilentPort silent;
    CReadySink& client = Sink();
    TransportAddress addrs[2] = {{"127.0.0.1", silent.Port(), TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", port, TRANSPORT_TYPE_TCP}};
    ASSERT_EQ(m_pProvider->Connect(&client, 2, addrs, 2, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty(); }));
    EXPECT_EQ(client.m_Ready[0].result, 0);
    EXPECT_EQ(client.m_Ready[0].peer, CKwInetAddr("127.0.0.1", port));
}

TEST_F(CKwIMConnProviderNetTest, FailureCarriesTheLastCandidatesCode)
{
    CRefusedPort refused;
    CSilentPort silent;
    CReadySink& client = Sink();
    // The refused address fails at once; the silent one is the last to fail, when its time-out runs out.
    TransportAddress addrs[2] = {{"127.0.0.1", refused.Port(), TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", silent.Port(), TRANSPORT_TYPE_TCP}};
    CKwTimeValue timeout(5, 0);
    ASSERT_EQ(m_pProvider->Connect(&client, 2, addrs, 2, &timeout, FALSE), 0);
    Advance(6000);
    EXPECT_TRUE(client.m_Ready.empty()) << "the silent address still has time";
    Advance(2000);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty(); }));
    ASSERT_EQ(client.m_Ready.size(), 1u);
    EXPECT_EQ(client.m_Ready[0].result, KW_ERROR_NETWORK_CONNECT_TIMEOUT);
    EXPECT_EQ(client.m_Ready[0].conn, nullptr);
    EXPECT_TRUE(client.m_Ready[0].hadPeer);
    EXPECT_EQ(client.m_Ready[0].peer.GetIpAddrIn4Bytes(), 0u);
    EXPECT_EQ(m_pProvider->GetConnectorCount(), 0u);
}

TEST_F(CKwIMConnProviderNetTest, CancelStopsOneAttemptAndCancelAllEveryAttemptOfASink)
{
    CSilentPort silent;
    CReadySink& a = Sink();
    CReadySink& b = Sink();
    CQscLogProbe log;
    TransportAddress first("127.0.0.1", silent.Port(), TRANSPORT_TYPE_TCP);
    TransportAddress list[2] = {{"127.0.0.2", silent.Port(), TRANSPORT_TYPE_TCP}, first};
    CKwTimeValue timeout(5, 0);
    ASSERT_EQ(m_pProvider->Connect(&a, 1, &first, 2, &timeout, TRUE), 0);
    ASSERT_EQ(m_pProvider->Connect(&a, 2, list, 2, &timeout, TRUE), 0);
    ASSERT_EQ(m_pProvider->Connect(&b, 1, &first, 2, &timeout, TRUE), 0);
    EXPECT_EQ(m_pProvider->GetConnectorCount(), 3u);

    // An attempt is found by the last address of its list only.
    CKwInetAddr notLast("127.0.0.2", silent.Port());
    EXPECT_EQ(m_pProvider->CancelConnect(notLast, &a, FALSE), 10011);
    EXPECT_EQ(log.CountContaining(",connectors=3"), 1u);
    CKwInetAddr last("127.0.0.1", silent.Port());
    EXPECT_EQ(m_pProvider->CancelConnect(last, &a, FALSE), 0);
    EXPECT_EQ(m_pProvider->GetConnectorCount(), 2u);
    EXPECT_EQ(m_pProvider->CancelAllConnect(&a), 0);
    EXPECT_EQ(m_pProvider->GetConnectorCount(), 1u);

    Advance(8000);
    ASSERT_TRUE(PumpUntil([&] { return !b.m_Ready.empty(); }));
    EXPECT_TRUE(a.m_Ready.empty()) << "cancelled attempts report nothing";
    EXPECT_EQ(b.m_Ready.size(), 1u);
    EXPECT_NE(b.m_Ready[0].result, 0);
}

TEST_F(CKwIMConnProviderNetTest, ListenFallsBackToTheFirstFreePortFrom1024)
{
    // The local IP is known once a TCP connection was made.
    CReadySink& two = Sink();
    const WORD port = ListenLoopback(nullptr, &two, nullptr);
    CReadySink& client = Sink();
    TransportAddress addr("127.0.0.1", port, TRANSPORT_TYPE_TCP);
    ASSERT_EQ(m_pProvider->Connect(&client, 1, &addr, 2, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty(); }));
    ASSERT_TRUE(m_pProvider->IsLocalIPKnown());
    for (CReadySink* pSink : m_Sinks)
        pSink->ReleaseAll();
    m_pProvider->Destroy();

    // A port that is taken: the same IP, the first free port of 1024-1499.
    CSilentPort taken;
    TransportAddress busy("127.0.0.1", taken.Port(), TRANSPORT_TYPE_TCP);
    ASSERT_EQ(m_pProvider->Listen(busy), 0);
    TransportAddress bound;
    ASSERT_EQ(m_pProvider->GetOption(TRUE, bound), 0);
    EXPECT_EQ(bound.strIP, "127.0.0.1");
    EXPECT_GE(bound.nPort, 1024);
    EXPECT_LE(bound.nPort, 1499);
    EXPECT_EQ(bound.nTransportType, TRANSPORT_TYPE_TCP);
    // And it listens there.
    CReadySink& caller = Sink();
    m_pProvider->SetOption(2, reinterpret_cast<DWORD_PTR>(&two));
    ASSERT_EQ(m_pProvider->Connect(&caller, 1, &bound, 2, NULL, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return !caller.m_Ready.empty(); }));
    EXPECT_EQ(caller.m_Ready[0].result, 0);
}

TEST_F(CKwIMConnProviderNetTest, DataConnectionsWaitTheCountPlusFiveSeconds)
{
    CSilentPort a, b, c;
    CReadySink& client = Sink();
    TransportAddress addrs[3] = {{"127.0.0.1", a.Port(), TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", b.Port(), TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", c.Port(), TRANSPORT_TYPE_TCP}};
    ASSERT_EQ(m_pProvider->ConnectData(&client, 3, addrs, 2), 0);
    // Six candidates one per second (direct and proxy of each); the last direct one starts at 4 s and gives up
    // 8 s later.
    Advance(11500);
    EXPECT_TRUE(client.m_Ready.empty()) << (client.m_Ready.empty() ? 0 : client.m_Ready[0].result);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Ready.empty(); }));
    EXPECT_EQ(client.m_Ready[0].result, KW_ERROR_NETWORK_CONNECT_TIMEOUT);
}
