// The server ping against the loopback controller in scripted mode, time moved by the platform clock: the answer,
// the address fix-ups, redirections, "no server", connect failures, silence and a close before the answer.
#include <gtest/gtest.h>

#include "ConfSessTestUtil.h"

using namespace kwconftest;
using kwcntest::CRefusedPort;

namespace {

typedef CKwConfServer::CStep CStep;

std::string Loopback(WORD aPort)
{
    return "127.0.0.1:" + std::to_string(aPort);
}

// Adds nothing to the loopback fixture; it only gives these tests a suite name of their own.
class CConfPingTest : public CConfLoopbackTest
{};

} // namespace

TEST_F(CConfPingTest, AnswerLeadsToTheJoinAndTheRequestCarriesTheCallerAndServerTypeOne)
{
    CClient& c = NewClient(7);
    // A result of 0 means only that the join has started, so the status is read before anything is
    // pumped. The role 0x80000000 is what the decoded request later reports as a host, where
    // Join's default role is 0x10000000.
    ASSERT_EQ(Join(c, {"tcp://" + Controller()}, FALSE, 0x80000000u), 0);
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_PING);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);

    const CKwConfServer::CRecord* ping = m_Server.LastOf(GC_PDU_CONF_PING_RQST);
    ASSERT_NE(ping, nullptr);
    // DONT_DELETE leaves the bytes with the server's record, so that record has to outlive the
    // block.
    CKwMessageBlock mb(static_cast<DWORD>(ping->bytes.size()), ping->bytes.data(), CKwMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(ping->bytes.size()));
    CGcClientPduConfPingRqst rqst;
    ASSERT_EQ(rqst.Decode(mb), 0);
    EXPECT_EQ(rqst.GetServerType(), 1);
    EXPECT_EQ(rqst.GetUserID(), CCmUserID(1, 7));
    EXPECT_EQ(rqst.GetUserArea(), "north");
    EXPECT_TRUE(rqst.IsHost());
    EXPECT_EQ(rqst.GetConfDetailInfo().m_confID, "C1");
    EXPECT_EQ(rqst.GetMainConferenceServerID(), 0u);
    // The answer's "0.0.0.0" became the answering controller's IP, and the ping's connection went after it.
    TransportAddress cmd;
    ASSERT_EQ(c.conf->GetOption(CONF_OPT_CMD_ADDRESS, &cmd), 0);
    EXPECT_EQ(cmd.strIP, "127.0.0.1");
    EXPECT_EQ(cmd.nPort, m_wPort);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 1u);
    // A host gives up serving shared data to peers.
    EXPECT_EQ(c.Get()->GetP2P() & 1, 0u);
}

TEST_F(CConfPingTest, SingleServerFlagPutsTheControllersIPIntoEveryAddress)
{
    m_Server.Script({GC_PDU_CONF_PING_RQST,
                     CKwConfServer::ACTION_ANSWER,
                     0,
                     {TransportAddress("192.0.2.1", m_wPort, TRANSPORT_TYPE_TCP)}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller()}, TRUE), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);
    EXPECT_EQ(m_Server.CountOf(QUEN_PDU_JOIN_CONF_RQST), 1u);
}

TEST_F(CConfPingTest, RedirectToAListedControllerMakesItTheNextOne)
{
    // Both ports refuse connections, so no second controller answers and the ping stays where the
    // redirect put it. The list is controller, skipped, target: moving on in list order would give
    // skipped, while following the redirect gives target.
    CRefusedPort skipped, target;
    m_Server.Script({GC_PDU_CONF_PING_RQST,
                     CKwConfServer::ACTION_ANSWER,
                     40101,
                     {TransportAddress("127.0.0.1", target.Port(), TRANSPORT_TYPE_TCP)}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller(), Loopback(skipped.Port()), Loopback(target.Port())}), 0);
    // The request being counted does not mean that its answer has been handled yet, so the wait
    // also needs the ping to have left REQUESTING. GetPing is tested first because it may return
    // null.
    ASSERT_TRUE(PumpUntil([&] {
        return m_Server.CountOf(GC_PDU_CONF_PING_RQST) == 1 && c.Get()->GetPing() &&
               c.Get()->GetPing()->GetStatus() != PING_STATUS_REQUESTING;
    }));
    CConfPing* ping = c.Get()->GetPing();
    EXPECT_EQ(ping->GetServerList().size(), 3u) << "nothing added";
    EXPECT_EQ(ping->GetCurrentAddr(), CKwInetAddr("127.0.0.1", target.Port()));
    // A redirect is internal to the ping, so the conference's sink hears nothing of it.
    EXPECT_TRUE(c.sink.m_Calls.empty());
}

TEST_F(CConfPingTest, RedirectToANewControllerIsInsertedRightAfterTheOneThatRedirected)
{
    CRefusedPort next, fresh;
    m_Server.Script({GC_PDU_CONF_PING_RQST,
                     CKwConfServer::ACTION_ANSWER,
                     40101,
                     {TransportAddress("127.0.0.1", fresh.Port(), TRANSPORT_TYPE_TCP)}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller(), Loopback(next.Port())}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return m_Server.CountOf(GC_PDU_CONF_PING_RQST) == 1 && c.Get()->GetPing() &&
               c.Get()->GetPing()->GetStatus() != PING_STATUS_REQUESTING;
    }));
    CConfPing* ping = c.Get()->GetPing();
    // The list was controller, next. The redirect names fresh, which goes in at index 1 and pushes
    // next to index 2, and index 1 is also the address now in use.
    const std::vector<CKwInetAddr> expected = {CKwInetAddr("127.0.0.1", m_wPort),
                                               CKwInetAddr("127.0.0.1", fresh.Port()),
                                               CKwInetAddr("127.0.0.1", next.Port())};
    EXPECT_EQ(ping->GetServerList(), expected);
    EXPECT_EQ(ping->GetCurrentAddr(), expected[1]);
}

TEST_F(CConfPingTest, NoServerThenAnAnswerJoinsAfterThePassPause)
{
    // The script holds one step, so only the first ping is told 40208; the second gets the
    // server's unscripted answer and the join succeeds.
    m_Server.Script({GC_PDU_CONF_PING_RQST, CKwConfServer::ACTION_ANSWER, 40208, {}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller()}), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(GC_PDU_CONF_PING_RQST) == 1 && m_Server.ScriptLeft() == 0; }));
    Settle();
    EXPECT_TRUE(c.sink.m_Calls.empty()) << "40208 is not passed on";
    // 1.5 seconds lie inside the 2-second pause and the further second brings the total to 2.5, so
    // the two advances bracket its end.
    Advance(1500);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 1u) << "the pass ends with a 2-second pause";
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 2u);
}

TEST_F(CConfPingTest, TwoConnectFailuresInARowPauseTenSecondsBeforeTheNextController)
{
    CRefusedPort first, second;
    CClient& c = NewClient(7);
    // The working controller stands last, so its ping count stays 0 until both refusals and the
    // pause after them are over.
    ASSERT_EQ(Join(c, {Loopback(first.Port()), Loopback(second.Port()), Controller()}), 0);
    // Each refusal is known once the address's candidates have failed in turn, a second apart.
    ASSERT_TRUE(KwTestAdvanceUntil(
        [&] {
            // IDLE at the second address marks the start of the pause. The 10 seconds are measured
            // from here, so the time the refusals took does not count.
            return c.Get()->GetPing() && c.Get()->GetPing()->GetStatus() == PING_STATUS_IDLE &&
                   c.Get()->GetPing()->GetCurrentAddr() == CKwInetAddr("127.0.0.1", second.Port());
        },
        "the second refusal", 5000));
    // 9.5 seconds must show no ping and 10.5 must show the join, which places the pause between
    // the two.
    Advance(9500);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 0u);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);
}

TEST_F(CConfPingTest, SilenceAfterTheHandshakeRepingsAfterEightSeconds)
{
    // Only the first ping is left unanswered; with the script used up, the repeated one is
    // answered normally.
    m_Server.Script({GC_PDU_CONF_PING_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller()}), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(GC_PDU_CONF_PING_RQST) == 1; }));
    // 7.5 seconds stop short of the 8-second request timer. The 3 seconds added below make 10.5,
    // enough for the timer and the 2-second pause, 10 in all.
    Advance(7500);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 1u);
    EXPECT_TRUE(c.sink.m_Calls.empty());
    Advance(3000); // the request timer, then the pass pause
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 2u);
}

TEST_F(CConfPingTest, CloseBeforeTheAnswerTriesTheNextControllerAtOnce)
{
    m_Server.Script({GC_PDU_CONF_PING_RQST, CKwConfServer::ACTION_CLOSE, 0, {}});
    CClient& c = NewClient(7);
    // The same controller is listed twice, so the one scripted close hits the first entry and the
    // second entry gets an answer. No Advance stands in between, unlike in the tests that wait out
    // a pause.
    ASSERT_EQ(Join(c, {Controller(), Controller()}), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 0);
    EXPECT_EQ(m_Server.CountOf(GC_PDU_CONF_PING_RQST), 2u);
}

TEST_F(CConfPingTest, NothingReachableEndsIn40100AfterTwoPasses)
{
    CRefusedPort only;
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Loopback(only.Port())}), 0);
    // Gives up after 20 simulated seconds, but stops at the first recorded call so that the checks
    // see the state right after it.
    for (int i = 0; i < 20 && c.sink.m_Calls.empty(); ++i) {
        Advance(1000);
    }
    ASSERT_EQ(c.sink.CountOf("JoinConfirm"), 1u);
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 40100);
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_IDLE);
    // 15 seconds exceed both the 2-second and the 10-second pause, so a retry still pending would
    // show up as a second call.
    Advance(15000);
    EXPECT_EQ(c.sink.m_Calls.size(), 1u);
}

TEST_F(CConfPingTest, EmptyControllerListRefusesTheJoinWithoutACall)
{
    CClient& c = NewClient(7);
    // Two entries are passed, but neither holds an address. The refusal comes back as the return
    // value alone, so a caller must not wait for a JoinConfirm after it.
    EXPECT_EQ(Join(c, {"", ""}), 10001);
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_PING);
    Settle();
    EXPECT_TRUE(c.sink.m_Calls.empty());
}
