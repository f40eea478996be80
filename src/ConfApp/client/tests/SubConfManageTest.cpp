// The sub-conference panel with three participants on the loopback server: an announced sub-conference reaches
// every panel and a newcomer, the creator's invitations, the host's end link, the pending creation's timer and a
// late own announcement, entering a sub-conference in its own controller and frame and leaving it.
#include <gtest/gtest.h>

#include "ConfManage.h"
#include "KwTestLogProbe.h"
#include "KwTestMeetingHost.h"
#include "KwUserMessageBox.h"
#include "MainFrame.h"
#include "MeetDialogShared.h"
#include "QuenConfMsg.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrPduBase.h"
#include "SubConfCreateDlg.h"
#include "SubConfManage.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;
// Ids to compare with m_nMessage in the events a participant's main frame recorded, which
// SubConfCountOf counts.
constexpr UINT kSubConfMsgInvitation = 10025;
constexpr UINT kSubConfMsgBack = 10029;

// The conference messages of type 5 the server carried: (destination, text).
std::vector<std::pair<DWORD, std::string>> SubConfInvitations(const CKwConfServer& aServer)
{
    // Two layers are unpacked for each record: the server's unit, then the conference unit carried
    // as its data. A record that fails to decode or has another type is passed over, so the result
    // holds the invitations alone, in the order the server recorded them.
    std::vector<std::pair<DWORD, std::string>> out;
    for (const CKwConfServer::CRecord& r : aServer.Records()) {
        if (r.type != QUEN_PDU_CONF_APPLICATION_DATA) {
            continue;
        }
        // The block borrows the bytes of the record; DONT_DELETE leaves them to the record, which
        // outlives the block.
        CKwMessageBlock block(static_cast<DWORD>(r.bytes.size()), r.bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(r.bytes.size()));
        CQuenSvrPduBase* pdu = nullptr;
        if (CQuenSvrPduBase::DecodePdu(block, pdu) != 0 || pdu == nullptr) {
            continue;
        }
        // The cast rests on the check of r.type at the top of the loop, as nothing here asks the
        // decoded unit for its type.
        auto* data = static_cast<CQuenSvrConfApplicationData*>(pdu);
        // The data may be spread over a chain of blocks, so it is joined into one string first.
        // That string has to live as long as the inner block, which points into it. A unit without
        // data gives an empty string.
        const CKwString bytes = data->GetData() != nullptr ? data->GetData()->FlattenChained() : CKwString();
        CKwMessageBlock inner(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        CQuenConfPduBase* unit = nullptr;
        if (CQuenConfPduBase::DecodePdu(inner, unit) == 0 && unit != nullptr && unit->GetType() == QUEN_CONF_MSG) {
            auto* msg = static_cast<CQuenConfMsg*>(unit);
            if (msg->GetMsgType() == 5) {
                out.emplace_back(r.dst.GetBuffer(), msg->GetMsg());
            }
        }
        // The two units are released differently: the inner one is deleted, the outer one gives up
        // its reference. The delete needs no check, since unit is null when decoding gave nothing
        // and deleting null does nothing.
        delete unit;
        pdu->ReleaseReference();
    }
    return out;
}

// These tests do not clear the frame events, so the count covers everything since the participant
// was added. Compare it with a total, not with what the last step caused.
size_t SubConfCountOf(const CParticipant& aWho, UINT aMessage)
{
    size_t n = 0;
    for (const CKwTestMeetingHost::CFrameEvent& e : aWho.m_FrameEvents) {
        n += e.m_nMessage == aMessage ? 1 : 0;
    }
    return n;
}

// Conference names travel as UTF-16 text in a byte string, low byte first. "T" is 0x0054 and
// becomes the bytes 54 00, so "Team" takes 8 bytes. Adding single characters keeps the zero bytes,
// which a C string would end at.
CKwString SubConfName(const std::u16string& aText)
{
    CKwString out;
    for (char16_t c : aText) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

class SubConfManageTest : public ::testing::Test
{
protected:
    // The order counts: recording starts before anyone joins, and the chair's keys are complete
    // before Add, which joins at once. The numbers 80, 81 and 82 come back later in the creator
    // column as "User80" and "User82".
    void SetUp() override
    {
        ASSERT_TRUE(m_Host.IsReady());
        m_Host.Server().SetRecording(true);
        CKwTestMeetingKeys chairKeys = m_Host.MeetingKeys(80);
        KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
        KwTestSetMeetingKey(chairKeys, "SubConferenceNumber", "3");
        m_pChair = &Add(chairKeys);
        m_pAnn = &Add(m_Host.MeetingKeys(81));
        m_pBob = &Add(m_Host.MeetingKeys(82));
        ASSERT_TRUE(m_Host.WaitAllInMeeting());
        KwPlatformMessageBoxClearRecords();
    }

    // Takes each participant out of its sub-conference while the server and the main controllers
    // still exist, then lets the resulting messages run before the fixture's members are
    // destroyed.
    void TearDown() override
    {
        for (auto& who : m_Host.Participants()) {
            if (m_bTakeDown) {
                who->m_pManage->m_SubConfManage.TakeDownSubConf();
            }
        }
        m_Host.Settle();
    }

    // Creates the panel before joining, so that it is there to take the sub-conferences announced
    // to a newcomer. The checks are EXPECT and not ASSERT because the method returns a value,
    // which a fatal gtest assertion does not allow.
    CParticipant& Add(const CKwTestMeetingKeys& aKeys)
    {
        CParticipant& who = m_Host.AddParticipant(aKeys);
        CConfManage& m = *who.m_pManage;
        EXPECT_NE(m.m_SubConfManage.Create(who.m_hFrame, RECT{0, 0, 800, 600}, WS_CHILD | WS_VISIBLE), nullptr);
        EXPECT_EQ(m_Host.Join(who), 0);
        return who;
    }

    bool m_bTakeDown = true; // false: the main controllers' end frees what was entered
    static CConfManage& M(CParticipant* aWho) { return *aWho->m_pManage; }
    static CSubConfManage& Panel(CParticipant* aWho) { return aWho->m_pManage->m_SubConfManage; }
    // The number by which the server addresses a participant; the destination of a recorded
    // invitation is compared with it.
    static DWORD Node(CParticipant* aWho) { return M(aWho).m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer(); }

    // What the creation dialog asks of the main conference for the chair: a sub-conference "Team" with open entry
    // aOpen, the panel pending with its prepared controller and conference.
    CQuenSubConference Create(BOOL aInviteSelf, std::vector<DWORD> aInvited, DWORD aOpen)
    {
        CConfManage& m = M(m_pChair);
        CSubConfManage& panel = m.m_SubConfManage;
        CQuenSubConference record;
        record.m_ImUserId = m.m_ConfCreateInfo.m_UserInfo.GetImUserId();
        record.m_dwWord2 = aOpen;
        // Starts from the details of the main conference, so fields not set below keep its values.
        // The id copied along is cleared next, as it would otherwise pass the new conference off
        // as the main one.
        record.m_ConfInfo = m.m_ConfDetail;
        record.m_ConfInfo.m_confID.clear();
        record.m_ConfInfo.m_strConfName = SubConfName(u"Team");
        record.m_ConfInfo.m_wMaxAttendee = 21;
        // The password has a second use: further down it is also stored in m_strSubConfCheck,
        // which marks the creation as pending. The tests read an empty check string as "no longer
        // pending".
        record.m_ConfInfo.m_strPassword = CSubConfCreateDlg::MakePassword();
        panel.m_InvitedIds = std::move(aInvited);
        panel.m_bInviteSelf = aInviteSelf;
        // The controller is passed to the call that creates the conference, and only then is it
        // given that conference. Both pointers go to the panel, and the tests do not delete them;
        // they check that the panel has let go of them.
        auto* prepared = new CConfManage();
        IConference* conference = nullptr;
        EXPECT_EQ(m.GetConference()->CreateSubConference(record, record.m_ImUserId, prepared, &conference), 0);
        prepared->SetConference(conference);
        panel.m_pPreparedManage = prepared;
        panel.m_pPreparedConf = conference;
        panel.m_strSubConfCheck = record.m_ConfInfo.m_strPassword;
        // Has to follow the setting of the check string, since this call works out the Create
        // button again and a pending creation greys it.
        panel.UpdateSubConfList();
        panel.SetTimer(CSubConfManage::kPendingTimer, CSubConfManage::kPendingMs);
        // Returned so that a test can announce the same sub-conference again, with the same
        // creator and password.
        return record;
    }

    bool AllHaveRows(int aIndex, int aRows)
    {
        // Index 0 is the list of running sub-conferences and 1 that of the ended ones. The
        // participants are gone through again on each poll, so someone added in the middle of a
        // test is waited for too. The wait ends only when all have exactly aRows rows.
        return m_Host.PumpUntil(
            [&] {
                for (auto& who : m_Host.Participants()) {
                    if (who->m_pManage->m_SubConfManage.GetRowCount(aIndex) != aRows) {
                        return false;
                    }
                }
                return true;
            },
            "every panel's rows");
    }

    CKwTestMeetingHost m_Host;
    CParticipant* m_pChair = nullptr;
    CParticipant* m_pAnn = nullptr;
    CParticipant* m_pBob = nullptr;
};

} // namespace

TEST_F(SubConfManageTest, AnnouncedSubConferenceReachesEveryPanelAndTheCreatorInvites)
{
    const CQuenSubConference record = Create(FALSE, {Node(m_pAnn)}, 0);
    // Checked before any messages are pumped, because the arrival of the announcement ends the
    // pending state and enables the button again.
    EXPECT_FALSE(IsWindowEnabled(Panel(m_pChair).GetCreateButton())) << "pending";
    ASSERT_TRUE(AllHaveRows(0, 1));
    m_Host.Settle();

    for (CParticipant* who : {m_pChair, m_pAnn, m_pBob}) {
        SCOPED_TRACE(M(who).m_ConfCreateInfo.m_UserInfo.GetImUserId().m_dwUserId);
        CSubConfManage& panel = Panel(who);
        EXPECT_EQ(panel.GetCellText(0, 0, CSubConfManage::COLUMN_NAME), u"Team");
        EXPECT_EQ(panel.GetCellText(0, 0, CSubConfManage::COLUMN_CREATOR), u"User80");
        // Only the length is checked: four digits for the year, five pairs for the rest and five
        // separators make 19, whatever the time is.
        EXPECT_EQ(panel.GetCellText(0, 0, CSubConfManage::COLUMN_START).size(), 19u); // "2026-12-28 01:02:03"
        ASSERT_NE(panel.GetRowNode(0), nullptr);
        EXPECT_EQ(M(who).m_SubConfList.GetCount(), 1);
        // Neither open nor entered: the lock picture and no join link; the end link only for the host.
        EXPECT_EQ(panel.GetCellText(0, 0, CSubConfManage::COLUMN_JOIN), u"");
        EXPECT_FALSE(panel.IsLinkCell(0, CSubConfManage::COLUMN_JOIN));
        EXPECT_EQ(panel.IsLinkCell(0, CSubConfManage::COLUMN_END), who == m_pChair);
    }
    // The creator did not enter: what it prepared is gone, and Ann alone is invited, by the conference id.
    CSubConfManage& chair = Panel(m_pChair);
    EXPECT_EQ(chair.m_pPreparedManage, nullptr);
    EXPECT_EQ(chair.m_pPreparedConf, nullptr);
    EXPECT_TRUE(chair.m_strSubConfCheck.empty());
    EXPECT_TRUE(IsWindowEnabled(chair.GetCreateButton()));
    // A copy, not a reference into the row, since the row leaves the list when the sub-conference
    // is ended below.
    const CKwString id = Panel(m_pChair).GetRowNode(0)->m_SubConf.m_ConfInfo.m_confID;
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return SubConfCountOf(*m_pAnn, kSubConfMsgInvitation) == 1; }, "the invitation"));
    const auto invitations = SubConfInvitations(m_Host.Server());
    ASSERT_EQ(invitations.size(), 1u);
    EXPECT_EQ(invitations[0].first, Node(m_pAnn));
    EXPECT_EQ(invitations[0].second, id);
    EXPECT_EQ(SubConfCountOf(*m_pBob, kSubConfMsgInvitation), 0u);
    EXPECT_EQ(m_Host.Server().SubConfCount("M1"), 1u);

    // A newcomer hears of it with its roster.
    CParticipant* dave = &Add(m_Host.MeetingKeys(83));
    ASSERT_TRUE(AllHaveRows(0, 1));
    EXPECT_EQ(Panel(dave).GetCellText(0, 0, CSubConfManage::COLUMN_NAME), u"Team");

    // The host's end link asks first: Cancel keeps it, OK ends it for everyone.
    HWND list = chair.GetList(0);
    // The answer is queued before the click so that it is ready when the question opens. The count
    // of 1 below then shows that Cancel left the sub-conference on the server.
    KwPlatformMessageBoxPushAnswer(IDCANCEL);
    chair.OnLinkClick(list, 0, CSubConfManage::COLUMN_END);
    m_Host.Settle();
    EXPECT_EQ(m_Host.Server().SubConfCount("M1"), 1u);
    // Ann has no end link, yet the click is sent to her panel directly. No answer is queued for
    // her, and the two boxes counted below are both the chair's, one for Cancel and one for OK.
    Panel(m_pAnn).OnLinkClick(Panel(m_pAnn).GetList(0), 0, CSubConfManage::COLUMN_END);
    KwPlatformMessageBoxPushAnswer(IDOK);
    chair.OnLinkClick(list, 0, CSubConfManage::COLUMN_END);
    ASSERT_TRUE(AllHaveRows(1, 1));
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    EXPECT_EQ(boxes.size(), 2u) << "an attendee's click asks nothing";
    for (CParticipant* who : {m_pChair, m_pAnn, m_pBob, dave}) {
        CSubConfManage& panel = Panel(who);
        EXPECT_EQ(panel.GetRowCount(0), 0);
        EXPECT_EQ(panel.GetCellText(1, 0, 0), u"Team");
        EXPECT_EQ(panel.GetCellText(1, 0, 1), u"User80");
        // The ended list has its own columns, read here by plain number: name in 0, creator in 1
        // and state in 3.
        EXPECT_EQ(panel.GetCellText(1, 0, 3), u"Ended");
        EXPECT_EQ(M(who).m_SubConfList.GetCount(), 0);
    }
    EXPECT_EQ(m_Host.Server().SubConfCount("M1"), 0u);
}

TEST_F(SubConfManageTest, OwnAnnouncementAfterThePendingTimeThrowsThePreparedAwayAndInvitesNobody)
{
    // The server keeps the first announcement to itself: the creation stays pending for its 10 seconds.
    m_Host.Server().Script({QUEN_PDU_UPDATE_SUB_CONFERENCE, CKwConfServer::ACTION_SILENT, 0, {}});
    // Creates for an owner who stays out, with two people to invite and open entry, so a creation
    // still valid when announced would send two invitations.
    CQuenSubConference record = Create(FALSE, {Node(m_pAnn), Node(m_pBob)}, 1);
    CSubConfManage& chair = Panel(m_pChair);
    m_Host.Settle();
    // The two steps lie on either side of the 10 seconds: at 9900 ms the creation is still
    // pending, and at 10100 ms the timer has ended it.
    CKwTestMeetingHost::Advance(9900);
    EXPECT_FALSE(chair.m_strSubConfCheck.empty());
    CKwTestMeetingHost::Advance(200);
    EXPECT_TRUE(chair.m_strSubConfCheck.empty());
    EXPECT_TRUE(IsWindowEnabled(chair.GetCreateButton()));
    EXPECT_NE(chair.m_pPreparedManage, nullptr) << "the timer leaves the prepared objects";

    // It arrives late.
    CUpdateSubConference late(UPDATE_TYPE_ADD, record);
    // The chair sends the announcement itself, with the record from the creation. Its password is
    // the one first used, but the timer has emptied the check string, so the panel no longer takes
    // it for a pending creation.
    ASSERT_EQ(M(m_pChair).GetConference()->UpdateSubConference(1, &late), 0);
    ASSERT_TRUE(AllHaveRows(0, 1));
    m_Host.Settle();
    EXPECT_EQ(chair.m_pPreparedManage, nullptr);
    EXPECT_EQ(chair.m_pPreparedConf, nullptr);
    // That nothing was sent means something only after Settle, when messages still under way would
    // have reached the server.
    EXPECT_TRUE(SubConfInvitations(m_Host.Server()).empty());
    // Open entry: a join link for everyone.
    for (CParticipant* who : {m_pChair, m_pAnn, m_pBob}) {
        EXPECT_EQ(Panel(who).GetCellText(0, 0, CSubConfManage::COLUMN_JOIN), u"Join");
        EXPECT_TRUE(Panel(who).IsLinkCell(0, CSubConfManage::COLUMN_JOIN));
    }
}

TEST_F(SubConfManageTest, RightsAndLimitsDecideTheCreateButtonAndLockedRowsOfferNoJoin)
{
    CSubConfManage& ann = Panel(m_pAnn);
    EXPECT_FALSE(IsWindowEnabled(ann.GetCreateButton())) << "an attendee without the right";
    // The maximum and the right are set on the controller directly, which does not tell the panel.
    // The button follows only after UpdateSubConfList.
    M(m_pAnn).m_ConfCreateInfo.m_dwSubConfNumber = 3;
    M(m_pAnn).m_ConfCreateInfo.m_UserInfo.SetPriviledge(0x00020000u);
    ann.UpdateSubConfList();
    EXPECT_TRUE(IsWindowEnabled(ann.GetCreateButton())) << "the right alone";

    // Three sub-conferences, the owner's maximum; the second locked although open.
    const std::u16string names[] = {u"A", u"B", u"C"};
    std::vector<CUpdateSubConference> updates;
    for (int i = 0; i < 3; ++i) {
        CQuenSubConference r;
        // Bob is the owner in all three records, so the creator column has to show "User82"
        // although it is Ann's panel that is fed.
        r.m_ImUserId = M(m_pBob).m_ConfCreateInfo.m_UserInfo.GetImUserId();
        r.m_ConfInfo.m_confID = "M1_sub_" + std::to_string(i);
        r.m_ConfInfo.m_strConfName = SubConfName(names[i]);
        // Only B, at index 1, is locked, while all three are open. That its row gets no link shows
        // that the lock outweighs open entry.
        r.m_dwWord1 = i == 1 ? 1u : 0u;
        r.m_dwWord2 = 1;
        updates.push_back(CUpdateSubConference(UPDATE_TYPE_ADD, r));
    }
    // Hands the updates straight to Ann's panel without the server, so the other participants'
    // lists stay empty. All three arrive in one call, which brings her from none to the maximum of
    // 3.
    ann.OnChannelUpdate(static_cast<WORD>(updates.size()), updates.data());
    ASSERT_EQ(ann.GetRowCount(0), 3);
    EXPECT_FALSE(IsWindowEnabled(ann.GetCreateButton())) << "as many as the maximum";
    EXPECT_TRUE(ann.IsLinkCell(0, CSubConfManage::COLUMN_JOIN));
    EXPECT_FALSE(ann.IsLinkCell(1, CSubConfManage::COLUMN_JOIN)) << "locked";
    EXPECT_EQ(ann.GetCellText(0, 1, CSubConfManage::COLUMN_JOIN), u"");
    EXPECT_EQ(ann.GetCellText(0, 1, CSubConfManage::COLUMN_CREATOR), u"User82");

    // A modify unlocks B; an unknown type and an unknown removal change nothing.
    updates[1].m_SubConference.m_dwWord1 = 0;
    // The same record is used again with another type. Its id is unchanged, so the panel finds the
    // row of B and updates it instead of adding a fourth.
    updates[1].m_UpdateType = UPDATE_TYPE_MODIFY;
    ann.OnChannelUpdate(1, &updates[1]);
    EXPECT_TRUE(ann.IsLinkCell(1, CSubConfManage::COLUMN_JOIN));
    CQuenSubConference stranger;
    stranger.m_ConfInfo.m_confID = "M1_other";
    // Each entry is wrong in one way only: the first has an unknown type with a known conference,
    // the second a known type with an unknown conference. So each shows its own reason for being
    // ignored.
    CUpdateSubConference odd[] = {CUpdateSubConference(static_cast<CUpdateType>(7), updates[0].m_SubConference),
                                  CUpdateSubConference(UPDATE_TYPE_REMOVE, stranger)};
    ann.OnChannelUpdate(2, odd);
    EXPECT_EQ(ann.GetRowCount(0), 3);
    EXPECT_EQ(ann.GetRowCount(1), 0);
    // Removing the middle one keeps the links with their rows.
    updates[1].m_UpdateType = UPDATE_TYPE_REMOVE;
    ann.OnChannelUpdate(1, &updates[1]);
    // With B gone, C moves from row 2 to row 1. Row 1 must now carry C's link and row 2 none, or a
    // click would act on the wrong conference. Two is below the maximum of 3, so the button is
    // enabled again.
    ASSERT_EQ(ann.GetRowCount(0), 2);
    EXPECT_EQ(ann.GetCellText(0, 1, CSubConfManage::COLUMN_NAME), u"C");
    EXPECT_TRUE(ann.IsLinkCell(1, CSubConfManage::COLUMN_JOIN));
    EXPECT_FALSE(ann.IsLinkCell(2, CSubConfManage::COLUMN_JOIN));
    EXPECT_TRUE(IsWindowEnabled(ann.GetCreateButton()));
}

TEST_F(SubConfManageTest, EnteringRunsItsOwnControllerAndFrameAndLeavingShowsTheMainOneAgain)
{
    Create(TRUE, {Node(m_pAnn)}, 1);
    ASSERT_TRUE(AllHaveRows(0, 1));
    CConfManage& chair = M(m_pChair);
    // The creator asked to be taken in, so its own announcement also enters it: the second
    // controller is there as soon as the row is.
    ASSERT_NE(chair.m_pSubConf, nullptr);
    CConfManage& sub = *chair.m_pSubConf;
    // Copied out because it is still needed to ask the server about the roster later in the test.
    const std::string id = sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID;
    EXPECT_EQ(sub.m_pMainConf, &chair);
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return m_Host.Server().RosterSize(id) == 1; }, "the sub-conference's join", 2000));
    EXPECT_TRUE(Panel(m_pChair).IsSubConfActive());
    EXPECT_TRUE(IsWindowVisible(sub.m_pConfFrame->m_hWnd));
    // The frame's timer keeps it in front.
    CKwTestMeetingHost::Advance(600);
    EXPECT_GE(m_pChair->TimerCount(0x7000), 1u);

    // Ann follows the invitation's sub-conference through its join link; a second entry is refused.
    CSubConfManage& ann = Panel(m_pAnn);
    ASSERT_TRUE(ann.IsLinkCell(0, CSubConfManage::COLUMN_JOIN));
    // The click sets up Ann's second controller before it returns, which the next line relies on.
    // Only the join on the server takes time, so the roster is waited for: 1 for the chair, then 2
    // with Ann.
    ann.OnLinkClick(ann.GetList(0), 0, CSubConfManage::COLUMN_JOIN);
    ASSERT_NE(M(m_pAnn).m_pSubConf, nullptr);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return m_Host.Server().RosterSize(id) == 2; }, "Ann in it", 2000));
    KwPlatformMessageBoxClearRecords();
    // Called directly because she is already inside. The old records were cleared just before, so
    // the single box found belongs to this refusal.
    EXPECT_EQ(ann.CreateSubConfFrame(ann.GetRowNode(0)), 0);
    const auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(40254));

    // Ann leaves: her main frame hears she is back, and the sub-conference runs on for the chair.
    M(m_pAnn).m_pSubConf->m_pConfFrame->DestroyWindow();
    ASSERT_TRUE(m_Host.PumpUntil([&] { return m_Host.Server().RosterSize(id) == 1; }, "Ann out", 2000));
    EXPECT_EQ(SubConfCountOf(*m_pAnn, kSubConfMsgBack), 1u);
    EXPECT_FALSE(ann.IsSubConfActive());
    EXPECT_TRUE(Panel(m_pChair).IsSubConfActive());
}

TEST_F(SubConfManageTest, EnteredSubConferenceIsFreedWhenTheMainControllerEnds)
{
    // Nothing takes it down before the participants' controllers go: the leak checker sees what stays.
    m_bTakeDown = false;
    Create(TRUE, {}, 1);
    ASSERT_TRUE(AllHaveRows(0, 1));
    CConfManage& chair = M(m_pChair);
    ASSERT_NE(chair.m_pSubConf, nullptr);
    const std::string id = chair.m_pSubConf->m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID;
    // Waits until the join is complete, so that the controller is ended from a fully entered state
    // and not halfway through joining.
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return m_Host.Server().RosterSize(id) == 1; }, "the sub-conference's join", 2000));
    // The test ends with the chair still inside. What it is after happens later, when TearDown
    // skips the take-down and the destruction of m_Host ends the controllers.
    EXPECT_TRUE(Panel(m_pChair).IsSubConfActive());
}
