// The data connection of voice sessions against the loopback server: one connection bound for every waiting
// session, the bind repeated until answered, the reconnects after a loss, and voice on the network thread both ways.
#include <gtest/gtest.h>

#include <algorithm>

#include "ConfSession.h"
#include "ConfSessTestUtil.h"
#include "KwTestChild.h"
#include "KwThreadManager.h"

using namespace kwconftest;

namespace {

// Tests that need more than one voice session on a conference keep this type and change the second
// number of the key, since the key tells the sessions apart.
const CSessionKey kVoice(KW_SESS_TYPE_VOIP_PC, 0);

class CConfDataConnectionTest : public CConfSessionLoopbackTest
{
protected:
    void SetUp() override
    {
        CConfSessionLoopbackTest::SetUp();
        // Without a data port the tests below could only run into their timeouts; a fatal failure
        // here keeps the test body from running.
        ASSERT_NE(m_Server.GetDataPort(), 0);
    }
    // The returned value covers the request alone. The outcome arrives later as an Enroll call on
    // the sink, which Enrolled waits for.
    static int Start(ISessionClient* aSession, CSessionSink& aSink)
    {
        EXPECT_EQ(aSession->OpenWith(&aSink), 0);
        return aSession->Enroll(0, nullptr, CSessRosterInfo(), 0);
    }
    // Waits for exactly one Enroll call and wants it to be a success, so it does not suit a
    // session that enrols a second time; such tests count the calls themselves.
    bool Enrolled(CSessionSink& aSink, DWORD aMs = 15000)
    {
        return PumpUntil([&] { return aSink.CountOf("Enroll") == 1; }, aMs) && aSink.Calls("Enroll")[0].result == 0;
    }
};

TEST_F(CConfDataConnectionTest, SessionsWaitingForTheBindAreConfirmedInOrderAndLaterOnesAtOnce)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s1 = Create(a, kVoice);
    ISessionClient* s2 = Create(a, CSessionKey(KW_SESS_TYPE_VOIP_PC, 1));
    ASSERT_TRUE(s1 && s2);
    std::vector<std::string>& order = m_Order;
    CSessionSink& k1 = NewSink("first");
    CSessionSink& k2 = NewSink("second");
    // Both sinks write into one shared list, which makes the order of calls across them visible;
    // separate lists could not show which session was confirmed first.
    k1.m_pOrder = &order;
    k2.m_pOrder = &order;
    ASSERT_EQ(Start(s1, k1), 0);
    ASSERT_EQ(Start(s2, k2), 0);
    EXPECT_EQ(Impl(s1)->GetStatus(), SESSION_STATUS_DATA_CONNECTING);
    EXPECT_EQ(Impl(s2)->GetStatus(), SESSION_STATUS_DATA_CONNECTING);
    ASSERT_TRUE(Enrolled(k1));
    ASSERT_TRUE(Enrolled(k2));
    // Other callbacks land in the list as well, so everything but the Enroll entries is removed
    // before the comparison.
    order.erase(std::remove_if(order.begin(), order.end(),
                               [](const std::string& c) { return c.find("Enroll") == std::string::npos; }),
                order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"firstEnroll", "secondEnroll"}));
    EXPECT_EQ(m_Server.CountOf(113), 1u);
    EXPECT_EQ(m_Server.BoundDataCount(), 1u);
    // The state values met in these tests are 0 without a data connection, 1 while it is being
    // made and 3 once it is bound.
    EXPECT_EQ(a.Get()->GetDataConnState(), 3);

    // Once bound, a new voice session asks for its enrolment at once, over no new connection.
    ISessionClient* s3 = Create(a, CSessionKey(KW_SESS_TYPE_VOIP_PC, 2));
    CSessionSink& k3 = NewSink();
    ASSERT_EQ(Start(s3, k3), 0);
    // The third session skips SESSION_STATUS_DATA_CONNECTING, and the count of 113 stays at one
    // afterwards.
    EXPECT_EQ(Impl(s3)->GetStatus(), SESSION_STATUS_ENROLL_REQUEST);
    ASSERT_TRUE(Enrolled(k3));
    EXPECT_EQ(m_Server.CountOf(113), 1u);
}

TEST_F(CConfDataConnectionTest, TheBindIsRepeatedEveryFiveSecondsUntilAnswered)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kVoice);
    CSessionSink& sink = NewSink();
    // Two silent entries swallow the first two binds; the third finds no script and gets the
    // server's normal answer.
    m_Server.Script({113, CKwConfServer::ACTION_SILENT, 0, {}});
    m_Server.Script({113, CKwConfServer::ACTION_SILENT, 0, {}});
    ASSERT_EQ(Start(s, sink), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(113) == 1; }));
    // The clock also runs in real time: margins below and above the 5 seconds.
    Advance(4000);
    // Four seconds are short of the interval, and the next 1.5 bring the clock to 5.5 and the
    // second request. Another 5.5 bring the third.
    EXPECT_EQ(m_Server.CountOf(113), 1u);
    Advance(1500);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(113) == 2; }));
    Advance(5500);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(113) == 3; }));
    ASSERT_TRUE(Enrolled(sink));
    // Answered: no more requests.
    Advance(6000);
    // Six seconds exceed one interval, so a repeat timer still running after the answer would show
    // up as a fourth request.
    EXPECT_EQ(m_Server.CountOf(113), 3u);
}

TEST_F(CConfDataConnectionTest, ARefusedBindFailsEveryWaitingSessionWhichMayEnrolAgain)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kVoice);
    CSessionSink& sink = NewSink();
    m_Server.Script({113, CKwConfServer::ACTION_ANSWER, 20005, {}});
    ASSERT_EQ(Start(s, sink), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.CountOf("Enroll") == 1; }));
    // The call is copied, since the sink records another one during the second attempt.
    const CSessionSink::CCall refused = sink.Calls("Enroll")[0];
    EXPECT_EQ(refused.result, 20005);
    EXPECT_FALSE(refused.id.IsValid());
    // The session is back in its starting state, which is what allows the same object to enrol
    // again below without a new OpenWith.
    EXPECT_EQ(Impl(s)->GetStatus(), SESSION_STATUS_NONE);
    EXPECT_EQ(a.Get()->GetDataConnState(), 0);
    EXPECT_EQ(m_Server.CountOf(111), 0u);
    // A second attempt builds a new connection and is bound.
    ASSERT_EQ(s->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.CountOf("Enroll") == 2; }, 15000));
    EXPECT_EQ(sink.Calls("Enroll")[1].result, 0);
}

// The meeting's addresses lead through a relay that refuses connections when asked: the data connection fails
// while the command connection, made before, stays.
TEST_F(CConfDataConnectionTest, AFailedConnectIsRetriedAfterFiveSeconds)
{
    CKwTestProcess relay;
    // Port 0 lets the system choose a free port, which the relay reports on its first output line.
    ASSERT_TRUE(relay.Start({KwTestBuildProgram("kwfaultrelay"), "--listen", "127.0.0.1:0", "--target",
                             "127.0.0.1:" + std::to_string(m_wPort)},
                            CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
    const std::string listen = relay.ReadLine();
    ASSERT_EQ(listen.rfind("LISTEN ", 0), 0u) << listen;
    relay.ReadLine(); // SEED
    // "LISTEN " is seven characters long, so the number starts at index 7.
    const WORD port = static_cast<WORD>(std::stoi(listen.substr(7)));
    const std::vector<TransportAddress> viaRelay = {TransportAddress("127.0.0.1", port, TRANSPORT_TYPE_TCP)};
    m_Server.Script({10111, CKwConfServer::ACTION_ANSWER, 0, viaRelay});
    m_Server.Script({11, CKwConfServer::ACTION_ANSWER, 0, viaRelay});
    CClient& a = NewClient(1);
    JoinHere(a);
    // A candidate with another port would go round the relay, and refusing there would not make
    // the connect fail.
    for (const TransportAddress& addr : a.Get()->GetDataAddrs()) {
        EXPECT_EQ(addr.nPort, port);
    }
    ISessionClient* s = Create(a, kVoice);
    ASSERT_NE(s, nullptr);
    CSessionSink& sink = NewSink();
    // The refusal is switched on only after the join, because the join needs its own connection to
    // succeed.
    ASSERT_EQ(relay.Command("refuse"), "OK refuse");

    ASSERT_EQ(Start(s, sink), 0);
    EXPECT_EQ(a.Get()->GetDataConnState(), 1);
    // The candidates are tried one by one, a second apart; the failure is known within 100 ms of the clock.
    for (int i = 0; i < 200 && a.Get()->GetDataConnState() != 0; ++i) {
        KwPlatformClockAdvance(100);
        KwPlatformPumpFor(10); // the relay answers from its own process
    }
    ASSERT_EQ(a.Get()->GetDataConnState(), 0);
    // A failed connect is not reported to the session, which goes on waiting for the retry.
    EXPECT_EQ(sink.CountOf("Enroll"), 0u);
    ASSERT_EQ(relay.Command("accept"), "OK accept");
    // The retry counts from the failure, which was noticed up to one step late. 4.8 seconds stay
    // below the five, and the 300 ms that follow bring the clock to 5.1.
    Advance(4800);
    EXPECT_EQ(a.Get()->GetDataConnState(), 0);
    EXPECT_EQ(m_Server.CountOf(113), 0u);
    Advance(300);
    ASSERT_TRUE(Enrolled(sink));
    EXPECT_EQ(sink.Calls("Enroll")[0].result, 0);
    EXPECT_EQ(m_Server.CountOf(113), 1u);
    EXPECT_EQ(a.Get()->GetDataConnState(), 3);
}

TEST_F(CConfDataConnectionTest, ALostConnectionIsRebuiltAfterOneSecondAndReleasedByTheClose)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kVoice);
    CSessionSink& sink = NewSink();
    ASSERT_EQ(Start(s, sink), 0);
    ASSERT_TRUE(Enrolled(sink));
    m_Server.DropDataConnections("C1");
    ASSERT_TRUE(PumpUntil([&] { return a.Get()->GetDataConnState() == 0; }));
    EXPECT_FALSE(a.Get()->GetPort()->HasDataConnection());
    // 400 ms are below the one-second delay and no new bind may be seen; the next second brings
    // the clock to 1.4.
    Advance(400);
    EXPECT_EQ(m_Server.CountOf(113), 1u);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return a.Get()->GetDataConnState() == 3; }, 15000));
    EXPECT_EQ(m_Server.CountOf(113), 2u);
    // The bound session was not told, and its close still releases the new connection.
    EXPECT_EQ(sink.CountOf("Enroll"), 1u);
    // The session is still counted after the rebuild. If the loss had dropped it from the count,
    // the close below would not know that it was the last user.
    EXPECT_EQ(a.Get()->GetPort()->DataSessionCount(), 1u);
    ASSERT_EQ(a.conf->CloseSession(kVoice, 0), 0);
    EXPECT_FALSE(a.Get()->GetPort()->HasDataConnection());
    EXPECT_EQ(a.Get()->GetDataConnState(), 0);
}

TEST_F(CConfDataConnectionTest, VoiceTravelsOnTheDataConnectionAndOtherFlagsAsSessionUnits)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kVoice);
    // The second client does not create the session; it takes the one announced to it after the
    // first client created it.
    ISessionClient* sb = Indicated(b, kVoice);
    CSessionSink& ka = NewSink();
    CSessionSink& kb = NewSink();
    ASSERT_EQ(Start(sa, ka), 0);
    ASSERT_EQ(Start(sb, kb), 0);
    ASSERT_TRUE(Enrolled(ka));
    ASSERT_TRUE(Enrolled(kb));
    // Keeps the peer number of the command connection, so the voice record can be shown below to
    // have come in on a different one.
    const int commandA = m_Server.LastOf(30)->peer;
    // This thread pumps the conference. Voice must be delivered on another thread, session units
    // on this one.
    const DWORD self = CKwThreadManager::GetThreadSelfId();

    constexpr int kUnits = 20;
    for (int i = 0; i < kUnits; ++i) {
        const std::string voice = "voice-" + std::to_string(i);
        ASSERT_EQ(
            sa->SendData(Impl(sb)->GetOwnID(), DATA_PRIORITY_HIGH, 3, static_cast<DWORD>(voice.size()), voice.data()),
            0);
    }
    ASSERT_TRUE(PumpUntil([&] { return kb.CountOf("Data") == kUnits; }));
    const std::vector<CSessionSink::CCall> got = kb.Calls("Data");
    for (int i = 0; i < kUnits; ++i) {
        // The index is part of the text, so this checks the order as well as the content of all 20
        // units.
        EXPECT_EQ(got[i].bytes, "voice-" + std::to_string(i));
        EXPECT_EQ(got[i].flag, 3u);
        EXPECT_NE(got[i].thread, self);
        EXPECT_EQ(got[i].id, Impl(sa)->GetOwnID());
    }
    const CKwConfServer::CRecord* audio = m_Server.LastOf(0xD0D2);
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(audio->peer, commandA);
    // The src field of the voice record holds the id of the session the unit was sent to, not that
    // of the sender.
    EXPECT_EQ(audio->src, Impl(sb)->GetOwnID());

    // Flag 1: a session unit on the command connection, delivered on the conference thread.
    ASSERT_EQ(sa->SendData(Impl(sb)->GetOwnID(), DATA_PRIORITY_HIGH, 1, 4, "ctrl"), 0);
    // The 20 voice units are already recorded, so the session unit is number 21 and stands last.
    ASSERT_TRUE(PumpUntil([&] { return kb.CountOf("Data") == kUnits + 1; }));
    EXPECT_EQ(kb.Calls("Data").back().bytes, "ctrl");
    EXPECT_EQ(kb.Calls("Data").back().thread, self);
    // A single 119 for 21 sent units shows that the voice did not travel as session units.
    EXPECT_EQ(m_Server.CountOf(119), 1u);
}

} // namespace
