// The join road, leaving, connection loss and the reset against the loopback server.
#include <gtest/gtest.h>

#include "ConfProvider.h"
#include "ConfSessTestUtil.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTool.h"

using namespace kwconftest;

namespace {

class CConfJoinTest : public CConfLoopbackTest
{};

} // namespace

TEST_F(CConfJoinTest, OneConfirmationCarriesTheNodeIdAndBothServerIdentifiers)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    // Gives a surplus confirmation time to arrive before the calls are counted.
    Settle();
    ASSERT_EQ(c.sink.CountOf("JoinConfirm"), 1u);
    const CRecordingSink::CCall* call = c.sink.Last("JoinConfirm");
    EXPECT_EQ(call->id, CQuenSID(KW_CONF_SERVER_SID));
    EXPECT_EQ(call->id2, CQuenSID(KW_CONF_SERVER_SID));
    EXPECT_TRUE(c.sink.m_NodeID.IsValid());
    // The id handed to the sink and the one the conference uses for itself must be the same, as
    // later requests carry it as their source.
    EXPECT_EQ(c.Get()->GetUserInfo().GetUserId(), c.sink.m_NodeID);
    // The road on the wire: ping, join, enrol, each once.
    std::vector<WORD> types;
    for (const CKwConfServer::CRecord& r : m_Server.Records()) {
        types.push_back(r.type);
    }
    // The whole list is compared, so a repeated, missing or reordered request fails the test, and
    // so does an additional one.
    EXPECT_EQ(types, (std::vector<WORD>{GC_PDU_CONF_PING_RQST, QUEN_PDU_JOIN_CONF_RQST, QUEN_PDU_ENROLL_CONF_RQST}));
    const CKwConfServer::CRecord* enroll = m_Server.LastOf(QUEN_PDU_ENROLL_CONF_RQST);
    EXPECT_EQ(enroll->src, c.sink.m_NodeID);
    EXPECT_EQ(enroll->dst, CQuenSID(KW_CONF_SERVER_SID));
    EXPECT_EQ(enroll->priority, 1);
    EXPECT_EQ(enroll->flag, 1u);
    // The newcomer saw itself in the roster and the meeting's channels.
    EXPECT_EQ(c.sink.CountOf("Roster"), 1u);
    ASSERT_NE(c.sink.Last("Channel"), nullptr);
    EXPECT_EQ(c.sink.Last("Channel")->text, "def_channel_alluser,def_channel_all");
    // The refusal comes straight from the call; no request has to reach the server.
    EXPECT_EQ(Join(c, {Controller()}), 10015) << "a second join while joined";
}

// Another program holding the port asked for: the provider listens on a fallback port, and the server must name
// that one, or its members are sent to a port nobody serves.
TEST_F(CConfJoinTest, ServerOnATakenPortNamesThePortItListensOn)
{
    // Only a provider that has learnt its local address from a connection falls back.
    CClient& first = NewClient(6);
    JoinHere(first);
    IConference::DestoryInstance(first.conf);
    // The pointer is dead after the destroy; clearing it marks the client as having no conference.
    first.conf = nullptr;
    // Destroying only schedules the deletion. It is run here, so the old conference is gone before
    // the server and the provider are taken down.
    KwTestRunDeferredDeletions();
    m_Server.Stop();
    m_pProvider->Destroy();
    KwTestRunDeferredDeletions();
    m_pProvider->StartCheckTimer();
    // Holds the port until the end of the test, so the server cannot get it by a later try.
    const kwcntest::CRefusedPort taken;
    ASSERT_EQ(m_Server.Start(taken.Port()), 0);
    EXPECT_NE(m_Server.GetPort(), taken.Port());
    // The fixture's port has to follow the server, or it would still name the one that was asked
    // for.
    m_wPort = m_Server.GetPort();
    CClient& c = NewClient(7);
    JoinHere(c);
}

TEST_F(CConfJoinTest, DataCandidatesFollowTheCommandIP)
{
    // In both cases the command connection's own port is expected as the last candidate, behind
    // those the server names.
    const WORD port = m_wPort;
    struct CCase
    {
        const char* name;
        std::vector<TransportAddress> given;
        // The order matters. Ports 8000, 8000 and 8001 on the command IP give 8000, 8001 and the
        // command port; foreign IPs lend their ports alone, paired with the command IP.
        std::vector<std::pair<std::string, WORD>> expected;
    } cases[] = {
        {"same IP, a duplicate pair dropped",
         {TransportAddress("127.0.0.1", 8000, 2), TransportAddress("127.0.0.1", 8000, 2),
          TransportAddress("127.0.0.1", 8001, 2)},
         {{"127.0.0.1", 8000}, {"127.0.0.1", 8001}, {"127.0.0.1", port}}},
        {"only foreign IPs: the command IP with each port",
         {TransportAddress("198.51.100.7", 8000, 2), TransportAddress("198.51.100.8", 8001, 2)},
         {{"127.0.0.1", 8000}, {"127.0.0.1", 8001}, {"127.0.0.1", port}}},
    };
    DWORD user = 10;
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        m_Server.Script({QUEN_PDU_JOIN_CONF_RQST, CKwConfServer::ACTION_ANSWER, 0, k.given});
        // The clients of earlier cases stay joined, so each case brings a new user number.
        CClient& c = NewClient(user++);
        JoinHere(c);
        std::vector<std::pair<std::string, WORD>> got;
        for (const TransportAddress& a : c.Get()->GetDataAddrs()) {
            got.push_back({a.strIP, a.nPort});
        }
        EXPECT_EQ(got, k.expected);
    }
}

TEST_F(CConfJoinTest, NoJoinResponseEndsIn40205AfterFiveMinutes)
{
    m_Server.Script({QUEN_PDU_JOIN_CONF_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller()}), 0);
    // The request must have reached the server before the clock is moved, so that the time is
    // spent waiting for the join answer and not for the ping.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(QUEN_PDU_JOIN_CONF_RQST) == 1; }));
    Settle();
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_JOIN_REQUEST);
    // The steps take a few real seconds too, on the running clock: keep a margin below the 300 seconds.
    Advance(290000);
    EXPECT_TRUE(c.sink.m_Calls.empty());
    // 290 and 12 seconds make 302, just past the limit of 300.
    Advance(12000);
    ASSERT_EQ(c.sink.CountOf("JoinConfirm"), 1u);
    EXPECT_EQ(c.sink.Last("JoinConfirm")->result, 40205);
    EXPECT_FALSE(c.sink.m_NodeID.IsValid());
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_IDLE);
}

TEST_F(CConfJoinTest, RefusalsReachTheSinkWithTheServersCode)
{
    struct CCase
    {
        const char* name;
        WORD type;
        int code;
    } cases[] = {
        {"controller refuses", GC_PDU_CONF_PING_RQST, 40206},
        {"join refused", QUEN_PDU_JOIN_CONF_RQST, 40210},
        {"enrol refused", QUEN_PDU_ENROLL_CONF_RQST, 40400},
    };
    DWORD user = 20;
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        m_Server.Script({k.type, CKwConfServer::ACTION_ANSWER, k.code, {}});
        CClient& c = NewClient(user++);
        ASSERT_EQ(Join(c, {Controller()}), 0);
        ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("JoinConfirm") == 1; }));
        EXPECT_EQ(c.sink.Last("JoinConfirm")->result, k.code);
        EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_IDLE);
        // A reset object may join again.
        JoinHere(c);
    }
}

TEST_F(CConfJoinTest, SecondEnrolResponseIsRefusedWithoutASecondConfirmation)
{
    m_Server.Script({QUEN_PDU_ENROLL_CONF_RQST, CKwConfServer::ACTION_TWICE, 0, {}});
    // The probe has to exist before the join, since the line it looks for is written while the
    // second response is handled.
    CKwTestLogProbe log;
    CClient& c = NewClient(7);
    JoinHere(c);
    Settle();
    EXPECT_EQ(c.sink.CountOf("JoinConfirm"), 1u);
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_ENROLL_SUCCESS);
    // The text repeats the asserted condition word for word; renaming the member or the status
    // there means changing it here too.
    EXPECT_EQ(log.CountContaining("Assert failed: m_conf_status == CONF_STATUS_ENROLL_REQUEST"), 1u);
}

TEST_F(CConfJoinTest, AnsweredLeaveConfirmsOnceAndResets)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    EXPECT_EQ(c.conf->LeaveConference(40501, FALSE), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("LeaveConfirm") == 1; }));
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_IDLE);
    const CKwConfServer::CRecord* leave = m_Server.LastOf(QUEN_PDU_LEAVE_CONF_RQST);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->dst, CQuenSID(KW_CONF_SERVER_SID));
    // Three seconds go past the two-second wait for the leave answer, so a timer that the answer
    // failed to stop would confirm a second time.
    Advance(3000);
    EXPECT_EQ(c.sink.CountOf("LeaveConfirm"), 1u);
}

TEST_F(CConfJoinTest, UnansweredLeaveConfirmsAfterTwoSecondsOnce)
{
    m_Server.Script({QUEN_PDU_LEAVE_CONF_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    CClient& c = NewClient(7);
    JoinHere(c);
    EXPECT_EQ(c.conf->LeaveConference(40501, TRUE), 0);
    // Waits until the request is on the server, so the silence and not a slow delivery is what the
    // timer measures.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(QUEN_PDU_LEAVE_CONF_RQST) == 1; }));
    // 1.5 seconds stay below the limit of two; one more makes 2.5 and brings the confirmation.
    Advance(1500);
    EXPECT_EQ(c.sink.CountOf("LeaveConfirm"), 0u);
    Advance(1000);
    EXPECT_EQ(c.sink.CountOf("LeaveConfirm"), 1u);
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_IDLE);
    Advance(5000);
    EXPECT_EQ(c.sink.CountOf("LeaveConfirm"), 1u);
}

TEST_F(CConfJoinTest, LeaveWhilePingingDoesNothing)
{
    m_Server.Script({GC_PDU_CONF_PING_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    CClient& c = NewClient(7);
    ASSERT_EQ(Join(c, {Controller()}), 0);
    // The call returns success although there is nothing to leave: no confirmation follows and no
    // leave request goes out.
    EXPECT_EQ(c.conf->LeaveConference(40501, FALSE), 0);
    Advance(3000);
    EXPECT_TRUE(c.sink.m_Calls.empty());
    EXPECT_EQ(m_Server.CountOf(QUEN_PDU_LEAVE_CONF_RQST), 0u);
}

TEST_F(CConfJoinTest, ConnectionLossWhileJoinedAndWhileJoining)
{
    CClient& joined = NewClient(7);
    JoinHere(joined);
    m_Server.CutMeeting("C1");
    ASSERT_TRUE(PumpUntil([&] { return joined.sink.CountOf("Leave") == 1; }));
    EXPECT_EQ(joined.sink.Last("Leave")->result, 40100);
    // The id is that of whoever ended the stay. A lost connection has nobody to name, so it is
    // invalid here, unlike when the server ends the meeting.
    EXPECT_FALSE(joined.sink.Last("Leave")->id.IsValid());
    EXPECT_EQ(joined.Get()->GetStatus(), CONF_STATUS_IDLE);

    // Scripted after the first client has enrolled, so it hits the enrolment of the second one and
    // closes its connection halfway.
    m_Server.Script({QUEN_PDU_ENROLL_CONF_RQST, CKwConfServer::ACTION_CLOSE, 0, {}});
    CClient& joining = NewClient(8);
    ASSERT_EQ(Join(joining, {Controller()}), 0);
    ASSERT_TRUE(PumpUntil([&] { return joining.sink.CountOf("JoinConfirm") == 1; }));
    EXPECT_EQ(joining.sink.Last("JoinConfirm")->result, 40100);
    // The same loss reaches the sink in one form only: as a failed join before the confirmation,
    // as a leave after it.
    EXPECT_EQ(joining.sink.CountOf("Leave"), 0u);
}

TEST_F(CConfJoinTest, ServerEndingTheMeetingIsReportedWithoutAReset)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    m_Server.EndMeeting("C1", 40300);
    ASSERT_TRUE(PumpUntil([&] { return c.sink.CountOf("Leave") == 1; }));
    EXPECT_EQ(c.sink.Last("Leave")->result, 40300);
    EXPECT_EQ(c.sink.Last("Leave")->id, CQuenSID(KW_CONF_SERVER_SID));
    // After a plain connection loss the status is idle; here it stays enrolled, so leaving is
    // still up to the owner of the sink.
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_ENROLL_SUCCESS);
}

TEST_F(CConfJoinTest, DestroyingFromInsideTheConfirmationIsSafe)
{
    CClient& c = NewClient(7);
    c.sink.m_OnCall = [&](const CRecordingSink::CCall& aCall) {
        // The conference is destroyed while its own code is still on the stack below this
        // callback, so that code must go on working until it returns.
        if (aCall.name == "JoinConfirm" && c.conf) {
            IConference::DestoryInstance(c.conf);
            c.conf = nullptr;
        }
    };
    ASSERT_EQ(Join(c, {Controller()}), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.conf == nullptr; }));
    Settle();
    EXPECT_EQ(c.sink.CountOf("JoinConfirm"), 1u);
    // The provider must have let go of the conference too; a count of one would mean that it still
    // lists the destroyed object.
    EXPECT_EQ(CConfProvider::Instance()->GetConferenceCount(), 0u);
}

TEST_F(CConfJoinTest, NoConnectionIsLeftAfterDestroy)
{
    KW_TEST_REQUIRE_TOOL("ss");
    CClient& c = NewClient(7);
    JoinHere(c);
    IConference::DestoryInstance(c.conf);
    c.conf = nullptr;
    // Client and server run on one machine, so either end of a leftover connection may hold the
    // port; the filter looks at both.
    const std::string filter =
        "( sport = :" + std::to_string(m_wPort) + " or dport = :" + std::to_string(m_wPort) + " )";
    std::string out;
    // Closing needs a few rounds of the pump, so the check is repeated up to 40 times and stops at
    // the first empty result.
    for (int i = 0; i < 40; ++i) {
        Settle();
        // The H option leaves out the heading, so empty output means that no established
        // connection was found.
        out = KwTestRunCommand({"ss", "-Htn", "state", "established", filter}).output;
        if (out.empty()) {
            break;
        }
    }
    EXPECT_EQ(out, "");
}
