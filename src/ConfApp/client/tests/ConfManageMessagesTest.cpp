// Conference messages between two participants through the loopback server: each type takes its effect on the
// other side, and only from a sender whose role allows it; the edge cases of the layout answer, the roll call, the
// handclap and the server's own units on the held clock.
#include <gtest/gtest.h>

#include <fstream>

#include "KwTestLogProbe.h"
#include "KwTestMeetingHost.h"
#include "MeetCoreCapture.h"
#include "MeetCoreSound.h"
#include "QuenConfMsg.h"
#include "QuenConfNeedCreateSession.h"
#include "QuenConfOptRspn.h"
#include "QuenConfTipsInfo.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrInviteH323UserRqstPdu.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// One conference message as the server passed it on. Sender and addressee come from the outer unit
// 25, while type, value and text come from the message inside it. The defaulted comparison covers
// all five fields, so a test states a whole expected message as one literal.
struct CSent
{
    DWORD m_dwFrom;
    DWORD m_dwTo;
    int m_nType;
    DWORD m_dwValue;
    std::string m_Text;
    bool operator==(const CSent&) const = default;
};

// gtest finds this operator by argument lookup and prints the fields when a comparison fails,
// instead of a dump of raw bytes.
std::ostream& operator<<(std::ostream& aOut, const CSent& aSent)
{
    return aOut << "{" << aSent.m_dwFrom << "->" << aSent.m_dwTo << " type " << aSent.m_nType << " value "
                << aSent.m_dwValue << " \"" << aSent.m_Text << "\"}";
}

// A unit the server read, decoded; the caller releases it. Null when it does not decode.
CQuenSvrPduBase* Decoded(const CKwConfServer::CRecord& aRecord)
{
    // The block only borrows the record's bytes (DONT_DELETE), so the record has to outlive the
    // decoding.
    CKwMessageBlock block(static_cast<DWORD>(aRecord.bytes.size()), aRecord.bytes.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aRecord.bytes.size()));
    CQuenSvrPduBase* pdu = nullptr;
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value. The
    // failure is recorded and the caller gets whatever the decoder left in pdu, null at the start.
    EXPECT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
    return pdu;
}

// The conference messages the server carried, in order.
std::vector<CSent> Carried(const CKwConfServer& aServer)
{
    std::vector<CSent> out;
    // This walks the server's whole record list from the beginning. The result grows during a
    // test, so callers compare sizes before and after or look at the last entry.
    for (const CKwConfServer::CRecord& r : aServer.Records()) {
        if (r.type != QUEN_PDU_CONF_APPLICATION_DATA) {
            continue;
        }
        CQuenSvrPduBase* pdu = Decoded(r);
        if (pdu == nullptr) {
            continue;
        }
        auto* data = static_cast<CQuenSvrConfApplicationData*>(pdu);
        // The payload may be a chain of blocks, so it is joined into one string. That string must
        // live as long as the inner block, which borrows its bytes; a unit without data gives an
        // empty string.
        const CKwString bytes = data->GetData() != nullptr ? data->GetData()->FlattenChained() : CKwString();
        CKwMessageBlock inner(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        CQuenConfPduBase* unit = nullptr;
        // Unit 25 also carries other kinds of conference units. Those, and payloads that do not
        // decode, are left out without failing the test.
        if (CQuenConfPduBase::DecodePdu(inner, unit) == 0 && unit != nullptr && unit->GetType() == QUEN_CONF_MSG) {
            auto* msg = static_cast<CQuenConfMsg*>(unit);
            out.push_back({r.src.GetBuffer(), r.dst.GetBuffer(), msg->GetMsgType(), msg->GetVal(), msg->GetMsg()});
        }
        // Runs for units of the wrong kind as well, and deleting null does nothing. The inner unit
        // is deleted directly, whereas the outer one is reference counted and released.
        delete unit; // the caller's

        pdu->ReleaseReference();
    }
    return out;
}

// Gives the wire bytes of any unit that has GetLength and Encode. The block is sized from the
// unit's own length, and the string may hold zero bytes, so use its size and not strlen.
template <class TUnit>
std::string Encoded(const TUnit& aUnit)
{
    CKwMessageBlock block(aUnit.GetLength());
    EXPECT_EQ(aUnit.Encode(block), 0);
    return block.FlattenChained();
}

std::string Message(BYTE aType, DWORD aValue, const std::string& aText)
{
    return Encoded(CQuenConfMsg(aType, aValue, aText));
}

// The participant's user id as a plain number, the same form in which CSent holds the sender and
// the addressee.
DWORD NodeIdOf(const CParticipant& aWho)
{
    return aWho.m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
}

// Counts how often the participant's frame was sent this message. The event list is not cleared
// between steps, so the count is a total since the participant was added.
size_t CountOf(const CParticipant& aWho, UINT aMessage)
{
    size_t n = 0;
    for (const CKwTestMeetingHost::CFrameEvent& e : aWho.m_FrameEvents) {
        n += e.m_nMessage == aMessage ? 1 : 0;
    }
    return n;
}

// Puts two participants into one meeting before each test: the chair, whose keys give the role
// Host, and Ann, whose keys are left as the host supplies them. Role checks compare what the two
// are allowed to do.
class ConfManageMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use both
        // pointers without checking them.
        ASSERT_TRUE(m_Host.IsReady());
        CKwTestMeetingKeys chairKeys = m_Host.MeetingKeys(80);
        // The role has to be in the keys before AddParticipant, which takes the finished set.
        KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
        m_pChair = &m_Host.AddParticipant(chairKeys);
        m_pAnn = &m_Host.AddParticipant(m_Host.MeetingKeys(81));
        for (CParticipant* who : {m_pChair, m_pAnn}) {
            ASSERT_EQ(m_Host.Join(*who), 0);
        }
        ASSERT_TRUE(m_Host.WaitAllInMeeting());
        // The recorded sound calls are global to the process. Clearing them here lets the applause
        // test count only its own.
        MeetCoreClearSoundCalls();
    }

    // Sends from aFrom to aTo (0: everybody) and waits until the server carried it and the peers are idle.
    void Send(CParticipant& aFrom, BYTE aType, DWORD aValue, const std::string& aText, const CParticipant* aTo)
    {
        CConfManage& m = *aFrom.m_pManage;
        // The count is taken before sending. Taken afterwards, it could already include the
        // message, and the wait for a larger count would run out.
        const size_t before = Carried(m_Host.Server()).size();
        const CQuenSID to =
            aTo != nullptr ? aTo->m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId() : m.m_AllUserChannelID;
        // An ASSERT here leaves only this helper, not the calling test, which goes on with its own
        // checks.
        ASSERT_EQ(m.SendConfMsg(aType, aValue, aText, &to, m.GetConference()), 0);
        ASSERT_TRUE(m_Host.PumpUntil([&] { return Carried(m_Host.Server()).size() > before; }, "the message"));
        m_Host.Settle();
    }

    // The host owns the participants; the two pointers below only refer to them and are valid as
    // long as it is.
    CKwTestMeetingHost m_Host;
    CParticipant* m_pChair = nullptr;
    CParticipant* m_pAnn = nullptr;
};

} // namespace

TEST_F(ConfManageMessagesTest, RollCallReachesTheAttendeesAndEachAnswerCountsOnce)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    ASSERT_EQ(chair.Calling(TRUE, 60), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return CountOf(*m_pAnn, 10032) == 1; }, "the roll call"));
    const std::vector<CSent> carried = Carried(m_Host.Server());
    ASSERT_FALSE(carried.empty());
    // The text is two numbers of ten digits each: 0000000001 for the start flag TRUE and
    // 0000000060 for the limit of 60 seconds passed to Calling. The message goes to the all-users
    // channel, not to Ann alone.
    EXPECT_EQ(carried.back(),
              (CSent{NodeIdOf(*m_pChair), chair.m_AllUserChannelID.GetBuffer(), 10, 0, "00000000010000000060"}));
    const CKwTestMeetingHost::CFrameEvent& notice = m_pAnn->m_FrameEvents.back();
    // The kind of event is checked before its wParam is cast, since only message 10032 is known to
    // carry a notice pointer.
    ASSERT_EQ(notice.m_nMessage, 10032u);
    auto* block = reinterpret_cast<CKwCallingNotice*>(notice.m_wParam);
    EXPECT_EQ(block->m_nStart, 1);
    EXPECT_EQ(block->m_nTimeLimit, 60);
    EXPECT_EQ(block->m_dwCaller, NodeIdOf(*m_pChair));
    // The notice is handed over with the message, so its receiver frees it. The test does this in
    // place of the frame.
    delete block;
    EXPECT_EQ(CountOf(*m_pChair, 10032), 0u) << "the caller's own roll call";

    // Ann answers twice: the host's dialog hears one answer.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ann.CallingResponse(chair.m_ConfCreateInfo.m_UserInfo.GetUserId()), 0);
    }
    // The list in carried was taken before the answers, so two more entries mean that both passed
    // the server. A count of one below then shows that the host discarded the second answer and
    // did not merely miss it.
    m_Host.PumpUntil([&] { return Carried(m_Host.Server()).size() >= carried.size() + 2; }, "two answers");
    m_Host.Settle();
    EXPECT_EQ(CountOf(*m_pChair, 10033), 1u);
    EXPECT_EQ(m_pChair->LastParam(10033), 0);

    // A roll call from an attendee does nothing.
    CKwTestLogProbe log;
    ASSERT_EQ(ann.Calling(TRUE, 30), 0);
    // Both participants run in this process and write to the same log, so the line is expected
    // twice: once from the chair and once from Ann, who gets her own message back through the
    // channel. The search text has to match the log line letter by letter.
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return log.CountContaining("Receice Msg = 10") == 2; }, "the roll call at both"));
    m_Host.Settle();
    // Two receipts but one drop: the chair refuses the attendee's roll call, while Ann passes over
    // her own copy without logging a drop.
    EXPECT_EQ(log.CountContaining("roll call from a non-host dropped"), 1u) << "the caller's own copy is no drop";
    EXPECT_EQ(CountOf(*m_pChair, 10032), 0u);
}

TEST_F(ConfManageMessagesTest, ModuleSelectionOnlyOfAModuleAndOnlyFromTheHostOrPresenter)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    CConfManage& chair = *m_pChair->m_pManage;
    // The rows build on each other. Ann's selection is not reset between them, so after the first
    // row 40245 stays in place through the refused commands until the last row selects 40250.
    struct CCase
    {
        const char* name;
        bool fromChair;
        DWORD command;
        DWORD selected; // Ann's toolbar afterwards
    } const cases[] = {
        {"the host selects a module", true, 40245, 40245},      {"an exit command from the host", true, 40000, 40245},
        {"a report command from the host", true, 40101, 40245}, {"just past the modules", true, 40251, 40245},
        {"a module from an attendee", false, 40244, 40245},     {"the host again", true, 40250, 40250},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A new probe for each row keeps the drop count to that row alone.
        CKwTestLogProbe log;
        if (k.fromChair) {
            Send(*m_pChair, 4, k.command, "", m_pAnn);
            EXPECT_EQ(ann.m_ToolBar.GetSelectedCommand(), k.selected);
        } else {
            // The attendee's selection is sent to the chair, so here it is the chair's toolbar
            // that must not take the command.
            Send(*m_pAnn, 4, k.command, "", m_pChair);
            EXPECT_NE(chair.m_ToolBar.GetSelectedCommand(), k.command);
        }
        // The accepted commands run from 40243 to 40250 inclusive. So 40251 is dropped although
        // the host sends it, and 40244 is dropped because an attendee sends it.
        const bool dropped = k.command < 40243 || k.command > 40250 || !k.fromChair;
        EXPECT_EQ(log.CountContaining("module selection dropped"), dropped ? 1u : 0u);
        // The received number is also a menu command, 40000 being the exit. The frame still has to
        // exist, which shows that the number was not simply executed.
        EXPECT_TRUE(IsWindow(m_pAnn->m_hFrame));
    }
}

TEST_F(ConfManageMessagesTest, RequestsAreAnsweredToTheSender)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    // The pane, the toolbar and the bottom values are all chosen to differ, so the answers below
    // show which member each one was taken from and which one it changed at Ann.
    chair.m_nUIType = 7;
    chair.m_dwSelectedPane = 40244;
    chair.m_nBottomShow = 2;
    chair.m_ToolBar.SelectCommand(40246);
    ann.m_nBottomShow = 1;
    Send(*m_pAnn, 1, 0, "", m_pChair);
    // The request itself is already in the list when Send returns, so back() has an element. The
    // wait ends once the last entry is the chair's answer of type 2.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Carried(m_Host.Server()).back().m_nType == 2; }, "the layout"));
    m_Host.Settle();
    // The answer text is three numbers of ten digits: 0000000007 is the mode, 0000040244 the pane
    // and 0000000002 the bottom window, as set on the chair above.
    EXPECT_EQ(Carried(m_Host.Server()).back(),
              (CSent{NodeIdOf(*m_pChair), NodeIdOf(*m_pAnn), 2, 0, "000000000700000402440000000002"}));
    // Mode 7 shows the pane and leaves the bottom window.
    EXPECT_EQ(ann.m_dwSelectedPane, 40244u);
    // The answer said 2 and Ann had 1, so the kept 1 shows that the bottom number was left unused.
    EXPECT_EQ(ann.m_nBottomShow, 1);

    Send(*m_pAnn, 3, 0, "", m_pChair);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Carried(m_Host.Server()).back().m_nType == 4; }, "the module"));
    m_Host.Settle();
    // Type 3 is answered with type 4, the same type the host uses to select a module. The command
    // 40246 travels in the numeric value and the text stays empty.
    EXPECT_EQ(Carried(m_Host.Server()).back(), (CSent{NodeIdOf(*m_pChair), NodeIdOf(*m_pAnn), 4, 40246, ""}));
    EXPECT_EQ(ann.m_ToolBar.GetSelectedCommand(), 40246u);

    // The presenter's synchronisation words reach the others.
    chair.m_dwPositionWord = 5;
    // The call sends what the chair's own member holds, so the word is set before it. Ann's copy
    // then turns to 5.
    ASSERT_EQ(chair.SynPresentorPosition(), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_dwPositionWord == 5; }, "the position word"));
    chair.m_dwSyncWord = 1;
    ASSERT_EQ(chair.SynPresentorDV(), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_dwSyncWord == 1; }, "the synchronisation word"));
}

// tshark on the server's port: a conference message goes to the server as the data of unit 25, byte for byte.
TEST_F(ConfManageMessagesTest, CapturedConferenceMessageTravelsInsideUnit25)
{
    // The capture has to run before the message is sent and be stopped before its flows are read.
    CKwTestCapture capture;
    int port = 0;
    KW_MEETCORE_REQUIRE_CAPTURE(m_Host, capture, port);
    Send(*m_pChair, 9, 0, "", nullptr);
    ASSERT_TRUE(capture.Stop());
    const CKwConfServer::CRecord* unit = nullptr;
    // The loop runs to the end without a break, so unit ends up at the latest unit 25, the one
    // Send has just caused.
    for (const CKwConfServer::CRecord& r : m_Host.Server().Records()) {
        if (r.type == QUEN_PDU_CONF_APPLICATION_DATA) {
            unit = &r;
        }
    }
    ASSERT_NE(unit, nullptr);
    // The expected bytes are encoded afresh from the same type, value and text. Finding them in
    // one piece shows that the message was put into the unit unchanged.
    const std::string message = Message(9, 0, "");
    EXPECT_NE(unit->bytes.find(message), std::string::npos) << "the message is the unit's data";
    bool onTheWire = false;
    for (const KwTestTcpFlow& flow : capture.TcpFlows()) {
        // The destination port picks the direction from client to server. The search covers the
        // bytes of a whole flow, and one matching flow is enough, since each participant may have
        // its own connection.
        onTheWire = onTheWire || (flow.dstPort == port && flow.bytes.find(unit->bytes) != std::string::npos);
    }
    EXPECT_TRUE(onTheWire) << "unit 25 with the message, as the client sent it to the server";
}

TEST_F(ConfManageMessagesTest, HandclapPlaysOnceEverywhereAndASecondDoesNotRestartIt)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    chair.SendHandclap(TRUE);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_nHandclapTimer != 0; }, "the applause"));
    EXPECT_NE(chair.m_nHandclapTimer, 0u) << "the sender hears it too";
    // The count starts at 4 and each tick lowers it: 4, 3, 2, 1, 0. The timer is still set at 0
    // and only the following tick, the fifth, clears it.
    EXPECT_EQ(ann.m_nHandclapCount, 4);
    // The stand-in frame does not tick the timer: the ticks are driven here.
    ann.PlayHandclap();
    EXPECT_EQ(ann.m_nHandclapCount, 3);
    // A second handclap arrives while the first is running. Had it restarted the applause, the
    // count would be back at 4.
    Send(*m_pChair, 9, 0, "", nullptr);
    EXPECT_EQ(ann.m_nHandclapCount, 3) << "not restarted";
    for (int i = 0; i < 3; ++i) {
        ann.PlayHandclap();
    }
    EXPECT_NE(ann.m_nHandclapTimer, 0u);
    ann.PlayHandclap(); // the fifth tick ends it
    EXPECT_EQ(ann.m_nHandclapTimer, 0u);
    const std::vector<std::string> sounds = MeetCoreSoundCalls();
    // Five ticks leave two sound calls: the first names the file, and the second has an empty
    // name, which stops the playing.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_NE(sounds[0].find("Handclap.wav"), std::string::npos);
    EXPECT_EQ(sounds[1], "") << "stopped";
    size_t handclaps = 0;
    for (const CSent& s : Carried(m_Host.Server())) {
        handclaps += s.m_nType == 9 ? 1 : 0;
    }
    // Both handclaps went through the server, one from SendHandclap and one from Send. The second
    // was therefore ignored on the receiving side, not held back by the sender.
    EXPECT_EQ(handclaps, 2u);
}

TEST_F(ConfManageMessagesTest, EdgeCasesOfTheReceivedUnits)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    const CQuenSID chairId = m_pChair->m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId();
    // Hands bytes straight to Ann's receive method, past the server, so that a test can choose a
    // sender, flag or damaged content that a normal send would not produce.
    auto deliver = [&](const CQuenSID& aFrom, DWORD aFlag, const std::string& aBytes) {
        ann.OnReceiveData(ann.m_ConfCreateInfo.m_UserInfo.GetUserId(), aFrom, static_cast<DATA_Priority>(1), aFlag,
                          static_cast<DWORD>(aBytes.size()), aBytes.data());
    };
    const size_t carried = Carried(m_Host.Server()).size();

    // A request from node 0 gets no answer.
    deliver(CQuenSID(), 1, Message(1, 0, ""));
    deliver(CQuenSID(), 1, Message(3, 0, ""));
    // Delivery is a direct call, but an answer would travel through the server. Without settling
    // first, an unwanted answer could arrive after the count.
    m_Host.Settle();
    EXPECT_EQ(Carried(m_Host.Server()).size(), carried);

    // A 19-byte roll call is ignored; 20 bytes are read.
    deliver(chairId, 1, Message(10, 0, "0000000001000000006"));
    EXPECT_EQ(CountOf(*m_pAnn, 10032), 0u);

    // Layout answers: mode 6 changes nothing but still flashes; an unknown pane is refused.
    struct CLayout
    {
        const char* text;
        DWORD pane;
        int bottom;
    } const layouts[] = {
        {"000000000600000402450000000002", 40243, 1}, {"000000000000000400000000000002", 40243, 1}, // pane 40000
        {"000000000000000402460000000003", 40243, 1}, // bottom 3
        {"00000000000000040246000000000", 40243, 1}, // 29 characters
        {"000000000000000402460000000002", 40246, 2},
    };
    // Pane and bottom are set once, before the loop. The four refused rows must leave 40243 and 1
    // alone, so the accepted row, with pane 40246 and bottom 2, has to come last.
    ann.m_dwSelectedPane = 40243;
    ann.m_nBottomShow = 1;
    for (const CLayout& l : layouts) {
        SCOPED_TRACE(l.text);
        deliver(chairId, 1, Message(2, 0, l.text));
        EXPECT_EQ(ann.m_dwSelectedPane, l.pane);
        EXPECT_EQ(ann.m_nBottomShow, l.bottom);
        EXPECT_FALSE(IsWindowVisible(m_pAnn->m_hFrame)) << "shown for the layout, hidden again";
    }

    // The server's units: only with flag 9 and only from the server itself.
    const std::string sessions = Encoded(CQuenConfNeedCreateSession());
    // The state is set by hand to the one before the sessions are requested, so acting on the unit
    // shows as a step forward.
    ann.m_nConfState = KW_CONF_STATE_ENROLLED;
    CKwTestLogProbe log;
    // First the right sender with the wrong flag, then the right flag with the wrong sender.
    // Neither may move the state, and only the second is logged as coming from a participant.
    deliver(ann.m_ServerID, 1, sessions);
    deliver(chairId, 9, sessions);
    EXPECT_EQ(ann.m_nConfState, KW_CONF_STATE_ENROLLED);
    EXPECT_EQ(log.CountContaining("server data from a participant dropped"), 1u);
    deliver(ann.m_ServerID, 9, sessions);
    EXPECT_EQ(ann.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);

    // Tips: the billing notice reaches a host only; the time notice its leading number.
    BYTE billing = 1;
    BYTE time = 2;
    deliver(chairId, 1, Encoded(CQuenConfTipsInfo("Pay now", billing)));
    EXPECT_NE(ann.m_StatusBar.GetStatusText(), "Pay now");
    CConfManage& chair = *m_pChair->m_pManage;
    // The same notice goes to the chair, who is a host and shows it. The temporaries live until
    // the call has ended, so the data pointer stays valid while the unit is handled.
    chair.OnReceiveData(chairId, chairId, static_cast<DATA_Priority>(1), 1,
                        static_cast<DWORD>(Encoded(CQuenConfTipsInfo("Pay now", billing)).size()),
                        Encoded(CQuenConfTipsInfo("Pay now", billing)).data());
    EXPECT_EQ(chair.m_StatusBar.GetStatusText(), "Pay now");
    // The blank before the number is skipped and the word after it ignored, so " 15 minutes"
    // arrives at the frame as 15.
    deliver(chairId, 1, Encoded(CQuenConfTipsInfo(" 15 minutes", time)));
    m_Host.Settle();
    EXPECT_EQ(m_pAnn->LastParam(10124), 15);

    // The lock answer.
    deliver(chairId, 1, Encoded(CQuenConfOptRspn(1, 0)));
    EXPECT_EQ(ann.m_bLocked, 1u);
    deliver(chairId, 1, Encoded(CQuenConfOptRspn(0, 5)));
    EXPECT_EQ(ann.m_bLocked, 1u) << "a failed change changes nothing";
    deliver(chairId, 1, Encoded(CQuenConfOptRspn(0, 0)));
    EXPECT_EQ(ann.m_bLocked, 0u);

    // Bytes that are no unit, and a unit cut short, are dropped.
    for (const std::string& bad : {std::string("\x07", 1), Message(10, 0, "00000000010000000060").substr(0, 12)}) {
        deliver(chairId, 1, bad);
    }
    // The count is for the whole test, so it covers the 19-byte roll call as well as the cut one.
    EXPECT_EQ(CountOf(*m_pAnn, 10032), 0u);
}

TEST(ConfManageMessagesAloneTest, NoSynchronisationBeforeTheAllUsersChannelIsKnown)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(85));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    host.Settle();
    // Clearing the id after joining recreates the state before the channel is known. Both calls
    // must then return -1 and send nothing.
    m.m_AllUserChannelID = CQuenSID();
    EXPECT_EQ(m.SynPresentorDV(), -1);
    EXPECT_EQ(m.SynPresentorPosition(), -1);
    host.Settle();
    // The list covers the whole session, so the check also relies on a lone participant's joining
    // carrying no conference message.
    EXPECT_TRUE(Carried(host.Server()).empty());
}

TEST(ConfManageMessagesAloneTest, RollCallWithoutAFrameLeavesNoNoticeBehind)
{
    // Under the leak checker the notice a frame never took was reported at the end of the run.
    CConfManage m;
    m.m_ConfCreateInfo.m_UserInfo = CQuenRosterInfo(CQuenSID(0x100), CCmUserID(1, 1), "m", KW_ROLE_ATTENDEE, 0, "");
    // The caller's id 0x200 differs from the controller's own 0x100, so the roll call is not taken
    // for its own copy.
    const CQuenSID host(0x200);
    m.OnCalling("00000000010000000060", &host);
    // This only confirms that no frame was there to take the notice. Whether it was freed shows
    // under a leak checker.
    EXPECT_EQ(m.m_hMainWnd, nullptr);
}

TEST(ConfManageMessagesAloneTest, ChannelUpdatesKeepTheListAndTheTwoMeetingWideDestinations)
{
    CConfManage m;
    const CQuenSID owner(0x10);
    const CQuenChannel all(CQuenSID(0x501), owner, 1, "def_channel_all", 0);
    const CQuenChannel users(CQuenSID(0x502), owner, 2, "def_channel_alluser", 0);
    const CQuenChannel video(CQuenSID(0x503), owner, 5, "video", 0);
    // The third constructor argument, 1, 2 or 5, is the kind by which Find looks a record up. The
    // names def_channel_all and def_channel_alluser decide which ids become the two destinations.
    std::vector<CUpdateChannel> added = {{all, UPDATE_TYPE_ADD}, {users, UPDATE_TYPE_ADD}, {video, UPDATE_TYPE_ADD}};
    m.OnChannelUpdate(static_cast<WORD>(added.size()), added.data());
    EXPECT_EQ(m.m_AllChannelID, CQuenSID(0x501));
    EXPECT_EQ(m.m_AllUserChannelID, CQuenSID(0x502));
    ASSERT_NE(m.m_ChannelList.Find(5), nullptr);
    EXPECT_EQ(m.m_ChannelList.Find(5)->GetName(), "video");

    // A change replaces the record of its kind; another name is only kept; a removal drops it.
    const CQuenChannel renamed(CQuenSID(0x504), owner, 5, "camera", 0);
    // Same kind 5 but a new id and name. The lookup must give 0x504 afterwards, while the
    // all-users id stays at 0x502.
    CUpdateChannel changed(renamed, UPDATE_TYPE_MODIFY);
    m.OnChannelUpdate(1, &changed);
    ASSERT_NE(m.m_ChannelList.Find(5), nullptr);
    EXPECT_EQ(m.m_ChannelList.Find(5)->GetChannelId(), CQuenSID(0x504));
    EXPECT_EQ(m.m_AllUserChannelID, CQuenSID(0x502));
    CUpdateChannel removed(renamed, UPDATE_TYPE_REMOVE);
    m.OnChannelUpdate(1, &removed);
    EXPECT_EQ(m.m_ChannelList.Find(5), nullptr);
    EXPECT_NE(m.m_ChannelList.Find(2), nullptr);
    // The all-users channel moved: messages follow it. No records: nothing changes.
    const CQuenChannel moved(CQuenSID(0x505), owner, 2, "def_channel_alluser", 0);
    CUpdateChannel again(moved, UPDATE_TYPE_MODIFY);
    m.OnChannelUpdate(1, &again);
    EXPECT_EQ(m.m_AllUserChannelID, CQuenSID(0x505));
    // The count says three but the array is null, so the pointer has to be checked before the
    // count is used.
    m.OnChannelUpdate(3, nullptr);
    EXPECT_EQ(m.m_AllUserChannelID, CQuenSID(0x505));
}

// An H.323 invitation goes to the server with its three names, and the server's answer reaches the inviter's notice
// window with its result.
TEST_F(ConfManageMessagesTest, H323InvitationIsAnsweredWithTheServersResult)
{
    CConfManage& chair = *m_pChair->m_pManage;
    // No addresses to remember: the address files of the client's folder belong to the dialog's test.
    chair.m_strH323Server.clear();
    chair.m_strH323Address.clear();
    // The name is UTF-16 text, two bytes a character. The length 8 is given because a plain
    // literal would end at the first zero byte.
    const CKwString name("R\0o\0o\0m\0", 8);
    const struct
    {
        const char* m_pszWhat;
        bool m_bScripted;
        int m_nResult;
        UINT m_nNotice;
    } kCases[] = {
        {"accepted", false, 0, 5588},
        {"refused", true, 7, 5586},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszWhat);
        if (c.m_bScripted) {
            // The scripted result has to be in place before the invitation is sent. The accepted
            // row runs first and uses the server's ordinary answer.
            m_Host.Server().Script({QUEN_PDU_INVITE_H323_USER_RQST, CKwConfServer::ACTION_ANSWER, c.m_nResult, {}});
        }
        // Text and window from the previous row are removed, so the wait below can only be met by
        // the answer to this invitation.
        chair.m_NoticeDlg.SetText("", "");
        if (chair.m_NoticeDlg.IsWindow()) {
            chair.m_NoticeDlg.DestroyWindow();
        }
        ASSERT_EQ(chair.GetConference()->InviteH323User("gk.example.org", "10.0.0.5", name, 0), 0);
        // The expected text is loaded from the same resources as the notice, so the test does not
        // depend on its wording.
        const CKwString expected = CConfManage::LoadResString(c.m_nNotice);
        ASSERT_TRUE(m_Host.PumpUntil(
            [&] { return chair.m_NoticeDlg.IsWindow() && chair.m_NoticeDlg.GetText() == expected; }, "the answer"));
    }
    size_t asked = 0;
    for (const CKwConfServer::CRecord& r : m_Host.Server().Records()) {
        if (r.type != QUEN_PDU_INVITE_H323_USER_RQST) {
            continue;
        }
        CQuenSvrPduBase* pdu = Decoded(r);
        ASSERT_NE(pdu, nullptr);
        auto* rqst = static_cast<CQuenSvrInviteH323UserRqstPdu*>(pdu);
        EXPECT_EQ(rqst->GetH323GatewayIP(), "gk.example.org");
        EXPECT_EQ(rqst->GetH323MCUIP(), "10.0.0.5");
        EXPECT_EQ(rqst->GetH323UserName(), name);
        pdu->ReleaseReference();
        ++asked;
    }
    // One request for each row: the refused invitation was not sent again.
    EXPECT_EQ(asked, 2u);
    chair.m_NoticeDlg.DestroyWindow();
}
