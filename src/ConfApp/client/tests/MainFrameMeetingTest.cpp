// The frame's commands for rights, recording, sharing, bulletins and sub-conference stages, in the client core's
// own frame on the loopback server; a recording conference stands in where a test reads what would be sent.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "BulletinShowDlg.h"
#include "ComponentContainer.h"
#include "FakeComponentCalls.h"
#include "KwTestMeetingHost.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "MainFrame.h"
#include "QuenConfMsg.h"
#include "QuenConfPduBase.h"
#include "RecordingConference.h"
#include "UserPrivilegeDlg.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;
using MeetCoreWindowKit::CRecordingConference;

// The message type of a recorded conference message.
int TypeOf(const CRecordingConference::CSent& aSent)
{
    // DONT_DELETE because the bytes belong to aSent, which is const here and is still read by the
    // tests afterwards.
    CKwMessageBlock block(static_cast<DWORD>(aSent.m_strBytes.size()), aSent.m_strBytes.data(),
                          CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(aSent.m_strBytes.size()));
    CQuenConfPduBase* unit = nullptr;
    // Stays -1 when the bytes don't decode, yield no unit or hold a unit of another kind, so a
    // comparison with 16 or 17 then fails on the value.
    int type = -1;
    // GetType is checked before the cast because static_cast verifies nothing at run time.
    if (CQuenConfPduBase::DecodePdu(block, unit) == 0 && unit != nullptr && unit->GetType() == QUEN_CONF_MSG) {
        type = static_cast<CQuenConfMsg*>(unit)->GetMsgType();
    }
    // DecodePdu leaves the unit to its caller. Deleting it here covers every path, as deleting a
    // null pointer does nothing.
    delete unit;
    return type;
}

// The text is "hi" in two-byte characters, low byte first. Its length of 4 is given because a
// plain C string would end at the first zero byte.
CBulletinMsg Bulletin(const char* aId, int aPasses)
{
    CBulletinMsg bulletin;
    bulletin.SetId(aId);
    bulletin.SetText(CKwString("h\0i\0", 4));
    bulletin.m_nShowTime = aPasses;
    return bulletin;
}

class MainFrameMeetingTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here skips the test body but TearDown still runs, so the participants may
    // be null there. The chair joins with the Host role and Ann without one; both have to be in
    // the meeting before a test sends any command.
    void SetUp() override
    {
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformDialogClearSteps();
        ASSERT_TRUE(m_Host.IsReady());
        m_Log = m_Host.Folder() + "/calls.txt";
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        CKwTestMeetingKeys chairKeys = m_Host.MeetingKeys(95);
        KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
        m_pChair = &m_Host.OpenInFrame(chairKeys);
        m_pAnn = &m_Host.OpenInFrame(m_Host.MeetingKeys(96));
        ASSERT_TRUE(m_Host.WaitAllInMeeting());
        m_Host.Settle();
    }
    void TearDown() override
    {
        // m_Recording is declared after m_Host and so is destroyed before it. A participant still
        // pointing at it would be left with a dangling pointer, also when an ASSERT ended the test
        // before its own restore.
        for (CParticipant* who : {m_pChair, m_pAnn}) {
            if (who != nullptr && who->m_pManage->GetConference() == &m_Recording) {
                who->m_pManage->SetConference(m_pReal);
            }
        }
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        unlink(m_Log.c_str());
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformDialogClearSteps();
    }

    // What aWho sends goes to the recording conference until the test ends.
    void Record(CParticipant& aWho)
    {
        // There is one slot for the real conference. Recording a second participant, or the same
        // one twice, before SetConference(m_pReal) would lose the pointer that has to be put back.
        m_pReal = aWho.m_pManage->GetConference();
        aWho.m_pManage->SetConference(&m_Recording);
    }
    // SendMessage returns only after the handler has finished, including any modal dialog or
    // message box it opens. Dialog steps and answers therefore have to be queued before the call.
    static void Command(CParticipant& aWho, WPARAM aId, LPARAM aParam = 0)
    {
        SendMessageA(aWho.m_hFrame, WM_COMMAND, aId, aParam);
    }
    // A second call gives just what was logged since the first, which the recording test relies on
    // when it compares whole lists.
    std::vector<std::string> TakeCalls() { return TakeFakeComponentCalls(m_Log); }

    CKwTestMeetingHost m_Host;
    CParticipant* m_pChair = nullptr;
    CParticipant* m_pAnn = nullptr;
    CRecordingConference m_Recording;
    IConference* m_pReal = nullptr;
    std::string m_Log;
};

} // namespace

// Opens the rights dialog three times from the chair's frame. One click on the box of right 31
// must yield a single change, for Bob, and the two later openings must add none.
TEST_F(MainFrameMeetingTest, RightsGoOutOnceWithOnlyTheAttendeesWhoseWordChanges)
{
    CConfManage& chair = *m_pChair->m_pManage;
    const DWORD ann = m_pAnn->m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    // Ann's word is read from the chair's own list, since the dialog is opened in the chair's
    // frame. If she already held right 31, the box would not be mixed and the expected change
    // would be different.
    const VistorList* annNode = chair.m_ConfVLManage.FindVisitorList(CQuenSID(ann));
    ASSERT_NE(annNode, nullptr);
    const DWORD annWord = annNode->userInfo.GetPri();
    ASSERT_EQ(annWord & 0x80000000u, 0u);
    // Bob holds right 31; an H.323 terminal holds it too but is never changed and never counted.
    constexpr DWORD kBob = 0x7F000100u;
    constexpr DWORD kTerminal = 0x7F000200u;
    chair.m_ConfVLManage.AddVisitorList(
        CQuenRosterInfo(CQuenSID(kBob), CCmUserID(7, 1), "B\0", KW_ROLE_ATTENDEE, 0x80000000u | 0x4u, ""), nullptr);
    chair.m_ConfVLManage.AddVisitorList(
        CQuenRosterInfo(CQuenSID(kTerminal), CCmUserID(7, 2), "T\0", KW_ROLE_ATTENDEE | KW_ROLE_H323, 0x80000000u, ""),
        nullptr);
    Record(*m_pChair);
    // Right 31 shows mixed (Ann without, Bob with); its click clears it.
    int shown = -1;
    KwPlatformDialogSteps click;
    // Returns false until the modal dialog exists, so the step is not taken too early. The check
    // state is read before the click because the click changes it.
    click.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        shown = static_cast<int>(SendDlgItemMessageW(dialog, CUserPrivilegeDlg::kBoxIds[0], BM_GETCHECK, 0, 0));
        SendDlgItemMessageW(dialog, CUserPrivilegeDlg::kBoxIds[0], BM_CLICK, 0, 0);
        return true;
    };
    click.m_Button = IDOK;
    KwPlatformDialogPushSteps(click);
    Command(*m_pChair, 40052);
    EXPECT_EQ(shown, BST_INDETERMINATE);
    // Old word, new word, user: Bob goes from 0x80000004 to 0x4, losing bit 31 and keeping the
    // other right. Ann's word had the bit clear already, so it stays equal and is not sent; the
    // terminal is left out although its bit is set.
    EXPECT_EQ(m_Recording.m_Privileges, (std::vector<CRecordingConference::CRoleChange>{{0x80000004u, 0x4u, kBob}}));

    // OK without a change, and Cancel, send nothing.
    KwPlatformDialogSteps ok;
    ok.m_Button = IDOK;
    KwPlatformDialogPushSteps(ok);
    Command(*m_pChair, 40052);
    KwPlatformDialogSteps cancel;
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    Command(*m_pChair, 40052);
    EXPECT_EQ(m_Recording.m_Privileges.size(), 1u);
    // Shows that both dialogs really opened and used up their steps. Without it the size check
    // above would also pass if the command did nothing.
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
}

// Command 40129 empties the local bulletin for either role, but only the host's frame sends the
// clearing, type 17, to the channel of all users.
TEST_F(MainFrameMeetingTest, ClearingTheBulletinTellsEverybodyOnlyFromAHost)
{
    for (CParticipant* who : {m_pChair, m_pAnn}) {
        SCOPED_TRACE(who == m_pChair ? "host" : "attendee");
        CConfManage& m = *who->m_pManage;
        m.m_CurBulletin = Bulletin("{1}", 3);
        Record(*who);
        Command(*who, 40129);
        EXPECT_TRUE(m.m_CurBulletin.IsEmpty());
        EXPECT_TRUE(m.m_CurBulletin.m_strId.empty());
        ASSERT_EQ(m_Recording.m_Data.size(), who == m_pChair ? 1u : 0u);
        if (who == m_pChair) {
            EXPECT_EQ(TypeOf(m_Recording.m_Data[0]), 17);
            EXPECT_EQ(m_Recording.m_Data[0].m_dwTo, m.m_AllUserChannelID.GetBuffer());
        }
        // The recording is shared by both passes, so it is emptied and the real conference
        // restored before the next participant is recorded.
        m_Recording.m_Data.clear();
        m.SetConference(m_pReal);
    }
}

// The finished message empties the bulletin, its id and its sender on both sides. The clearing
// goes out only where m_dwBulletinSender equals the participant's own user id; the receiver's pass
// has 0 there.
TEST_F(MainFrameMeetingTest, OnlyTheSendersFinishedStripClosesTheBulletinEverywhere)
{
    for (CParticipant* who : {m_pChair, m_pAnn}) {
        const bool sender = who == m_pAnn; // an attendee may send one too
        SCOPED_TRACE(sender ? "sender" : "receiver");
        CConfManage& m = *who->m_pManage;
        m.m_CurBulletin = Bulletin("{2}", 1);
        m.m_strBulletinID = "{2}";
        m.m_dwBulletinSender = sender ? m.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer() : 0;
        Record(*who);
        SendMessageA(who->m_hFrame, CBulletinShowDlg::kFinished, 0, 0);
        ASSERT_EQ(m_Recording.m_Data.size(), sender ? 1u : 0u);
        if (sender) {
            EXPECT_EQ(TypeOf(m_Recording.m_Data[0]), 17);
            EXPECT_EQ(m_Recording.m_Data[0].m_dwTo, m.m_AllUserChannelID.GetBuffer());
        }
        EXPECT_TRUE(m.m_CurBulletin.IsEmpty());
        EXPECT_TRUE(m.m_strBulletinID.empty());
        EXPECT_EQ(m.m_dwBulletinSender, 0u);
        m_Recording.m_Data.clear();
        m.SetConference(m_pReal);
    }
}

TEST_F(MainFrameMeetingTest, HostsBulletinShowsOnceAndClearsWhileAnAttendeesIsDropped)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    // Sends through the controller and not through a frame command, so that an attendee can send
    // what the receivers have to drop. Type 16 carries an encoded bulletin, type 17 an empty body.
    // A failed ASSERT leaves just this lambda, not the test.
    auto send = [&](CConfManage& aFrom, BYTE aType, const CBulletinMsg& aBulletin) {
        CKwString bytes;
        if (aType == 16) {
            ASSERT_TRUE(aBulletin.Encode(bytes));
        }
        ASSERT_EQ(aFrom.SendConfMsg(aType, 0, bytes, &aFrom.m_AllUserChannelID, aFrom.GetConference()), 0);
    };
    send(chair, 16, Bulletin("{A}", 2));
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_CurBulletin.m_strId == "{A}"; }, "the bulletin"));
    HWND strip = ann.m_BulletinShowDlg.m_hWnd;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(GetParent(strip), m_pAnn->m_hFrame);
    EXPECT_TRUE(IsWindowVisible(strip));
    RECT r{};
    GetWindowRect(strip, &r);
    EXPECT_EQ(r.right - r.left, 720);
    EXPECT_EQ(r.bottom - r.top, 22);

    // An attendee's bulletin and clearing are dropped.
    send(ann, 16, Bulletin("{B}", 2));
    send(ann, 17, CBulletinMsg());
    // A dropped message leaves nothing to wait for. Settling gives both messages time to arrive,
    // so the checks below don't pass merely because they ran too early.
    m_Host.Settle();
    EXPECT_EQ(chair.m_CurBulletin.m_strId, "{A}") << "the attendee's bulletin";
    EXPECT_EQ(ann.m_CurBulletin.m_strId, "{A}");

    send(chair, 17, CBulletinMsg());
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_CurBulletin.IsEmpty(); }, "the clearing"));
    EXPECT_FALSE(IsWindowVisible(strip));
}

TEST_F(MainFrameMeetingTest, NewcomersGetTheHostsBulletin)
{
    CConfManage& chair = *m_pChair->m_pManage;
    // Set directly and never sent, so Bob can get it only through what the host sends when he
    // joins.
    chair.m_CurBulletin = Bulletin("{C}", 5);
    CParticipant& bob = m_Host.OpenInFrame(m_Host.MeetingKeys(97));
    ASSERT_TRUE(m_Host.WaitAllInMeeting());
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return bob.m_pManage->m_CurBulletin.m_strId == "{C}"; }, "the bulletin re-sent"));
    EXPECT_EQ(bob.m_pManage->m_CurBulletin.m_nShowTime, 5);
}

// With a folder that holds no recorder the command reports text 42 under caption 43 and creates
// nothing. With the fake component's folder, two commands give one VTNewInstance and two
// VTShowInstance calls.
TEST_F(MainFrameMeetingTest, RecordingLoadsTheRecorderOrSaysItCannot)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CComponentContainer::SetFolder(m_Host.Folder() + "/");
    Command(*m_pChair, 40051);
    EXPECT_FALSE(chair.m_RecordManage.IsCreated());
    ASSERT_EQ(KwPlatformMessageBoxRecords().size(), 1u);
    EXPECT_EQ(KwPlatformMessageBoxRecords()[0].m_text, CConfManage::LoadResString(42));
    EXPECT_EQ(KwPlatformMessageBoxRecords()[0].m_caption, CConfManage::LoadResString(43));

    CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    Command(*m_pChair, 40051);
    Command(*m_pChair, 40051);
    EXPECT_TRUE(chair.m_RecordManage.IsCreated());
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "recorder VTNewInstance parent 0");
    EXPECT_EQ(calls[2], "recorder VTShowInstance 1");
    EXPECT_EQ(calls[3], "recorder VTShowInstance 1") << "loaded once, shown again";
    // Entering a sub-conference hides it; leaving the meeting unloads it.
    SendMessageA(m_pChair->m_hFrame, 10028, 0, 0);
    // The log is taken after both steps, so the comparison also fixes their order: the hide from
    // message 10028 comes before the delete.
    chair.RemoveAllModules();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"recorder VTShowInstance 0", "recorder VTDeleteInstance"}));
}

TEST_F(MainFrameMeetingTest, SubConferenceStagesMarkTheStatusAndTellTheUser)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    Record(*m_pAnn);
    // The bit is cleared first so that the start is known. Message 10028 must then add 0x200000
    // and 10029 must bring back exactly this word, each step being sent as old word, new word and
    // own id.
    const DWORD before = ann.m_ConfCreateInfo.m_UserInfo.GetStatus() & ~0x200000u;
    ann.m_ConfCreateInfo.m_UserInfo.SetStatus(before);
    SendMessageA(m_pAnn->m_hFrame, 10028, 0, 0);
    EXPECT_EQ(ann.m_ConfCreateInfo.m_UserInfo.GetStatus(), before | 0x200000u);
    // Hidden on purpose: the frame being visible later then proves that message 10029 showed it
    // again.
    ShowWindow(m_pAnn->m_hFrame, SW_HIDE);
    SendMessageA(m_pAnn->m_hFrame, 10029, 1, 0);
    EXPECT_EQ(ann.m_ConfCreateInfo.m_UserInfo.GetStatus(), before);
    const DWORD self = ann.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    EXPECT_EQ(m_Recording.m_Statuses, (std::vector<CRecordingConference::CRoleChange>{
                                          {before, before | 0x200000u, self}, {before | 0x200000u, before, self}}));
    ASSERT_EQ(KwPlatformMessageBoxRecords().size(), 1u);
    EXPECT_EQ(KwPlatformMessageBoxRecords()[0].m_text, CConfManage::LoadResString(8558));
    EXPECT_TRUE(IsWindowVisible(m_pAnn->m_hFrame));
    // Without the notice flag nothing is shown.
    SendMessageA(m_pAnn->m_hFrame, 10029, 0, 1);
    EXPECT_EQ(KwPlatformMessageBoxRecords().size(), 1u);
}

// Command 40248 shows m_ASWindow and pauses the videos. Choosing pane 40243 hides that window
// again and stores the command id itself as the selected pane.
TEST_F(MainFrameMeetingTest, SharingPausesTheVideosAndAPaneHidesItsWindow)
{
    CConfManage& chair = *m_pChair->m_pManage;
    ASSERT_TRUE(chair.m_ASWindow.IsWindow());
    EXPECT_FALSE(chair.m_VideoManage.IsPause());
    Command(*m_pChair, 40248);
    EXPECT_TRUE(chair.m_ASWindow.IsWindowVisible());
    EXPECT_TRUE(chair.m_VideoManage.IsPause());
    Command(*m_pChair, 40243);
    EXPECT_FALSE(chair.m_ASWindow.IsWindowVisible());
    EXPECT_EQ(chair.m_dwSelectedPane, 40243u);
}

// While locked, command 40107 gives notice 8589 and opens no dialog. Unlocked, it opens dialog
// 238, and cancelling that sends nothing.
TEST_F(MainFrameMeetingTest, InvitationsWaitForAnUnlockedMeeting)
{
    CConfManage& chair = *m_pChair->m_pManage;
    Record(*m_pChair);
    chair.m_bLocked = 1;
    Command(*m_pChair, 40107);
    ASSERT_EQ(KwPlatformMessageBoxRecords().size(), 1u);
    EXPECT_EQ(KwPlatformMessageBoxRecords()[0].m_text, CConfManage::LoadResString(8589));
    EXPECT_TRUE(KwPlatformDialogBoxRecords().empty());
    chair.m_bLocked = 0;
    KwPlatformDialogSteps cancel;
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    Command(*m_pChair, 40107);
    ASSERT_EQ(KwPlatformDialogBoxRecords().size(), 1u);
    EXPECT_EQ(KwPlatformDialogBoxRecords()[0].m_Template, 238u);
    EXPECT_TRUE(m_Recording.m_Data.empty());

    // The conference's status word carries the lock.
    chair.OnConferenceStatus(CQuenSID(), static_cast<CONF_STATUS_TYPE>(4));
    // Status 4 sets the lock and status 2 clears it, through the same field that the command above
    // tested.
    EXPECT_EQ(chair.m_bLocked, 1u);
    chair.OnConferenceStatus(CQuenSID(), static_cast<CONF_STATUS_TYPE>(2));
    EXPECT_EQ(chair.m_bLocked, 0u);
}

TEST_F(MainFrameMeetingTest, FrameCreationMakesTheSharedFonts)
{
    for (CParticipant* who : {m_pChair, m_pAnn}) {
        EXPECT_NE(who->m_pManage->GetFont(), nullptr);
        EXPECT_NE(who->m_pManage->GetBoldFont(), nullptr);
    }
}

TEST_F(MainFrameMeetingTest, AnInvitationIsAnsweredOnceAndBusyWhileAnotherWaits)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    const DWORD chair = m_pChair->m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    CQuenSubConference sub;
    sub.m_ConfInfo.m_confID = "SUB-1";
    sub.m_dwWord1 = chair;
    ann.m_SubConfList.Add(sub);
    // The message carries a pointer to the list's own record, so the node is looked up after the
    // Add and not taken from the local sub.
    CSubConfInfo* node = ann.m_SubConfList.FindById("SUB-1");
    ASSERT_NE(node, nullptr);
    Record(*m_pAnn);
    // A second invitation while the question is open is answered busy (6); the declined first one then 7.
    bool again = false;
    // The observer runs while the question is still open, and its SendMessage enters the handler
    // again at once. That is why 6 is recorded before 7. The flag keeps the later boxes from
    // sending yet another invitation.
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord&) {
        if (!again) {
            again = true;
            SendMessageA(m_pAnn->m_hFrame, 10025, chair, reinterpret_cast<LPARAM>(node));
        }
    });
    KwPlatformMessageBoxPushAnswer(IDCANCEL);
    SendMessageA(m_pAnn->m_hFrame, 10025, chair, reinterpret_cast<LPARAM>(node));
    // The observer captures locals of this test by reference, so it must not stay installed after
    // they are gone.
    KwPlatformMessageBoxSetObserver({});
    // Accepted while locked: the lock notice, nothing sent.
    node->m_SubConf.m_dwWord2 = 1;
    // One answer for the question and one for the lock notice. That the question appears again
    // also shows that the busy state ended with the declined invitation.
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformMessageBoxPushAnswer(IDOK);
    SendMessageA(m_pAnn->m_hFrame, 10025, chair, reinterpret_cast<LPARAM>(node));
    ASSERT_EQ(m_Recording.m_Data.size(), 2u);
    EXPECT_EQ(TypeOf(m_Recording.m_Data[0]), 6);
    EXPECT_EQ(TypeOf(m_Recording.m_Data[1]), 7);
    EXPECT_EQ(m_Recording.m_Data[1].m_dwTo, chair);
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].m_text, CConfManage::LoadResString(65));
    // MB_OK is 0 and MB_OKCANCEL is 1, so the mask tells a question that can be declined from a
    // plain notice.
    EXPECT_EQ(boxes[0].m_type & MB_OKCANCEL, static_cast<UINT>(MB_OKCANCEL));
    // No record: nothing asked.
    SendMessageA(m_pAnn->m_hFrame, 10025, chair, 0);
    EXPECT_EQ(KwPlatformMessageBoxRecords().size(), 3u);
}

TEST_F(MainFrameMeetingTest, AcceptingAnInvitationMarksItsSubConferenceEntered)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    CQuenSubConference record;
    record.m_ImUserId = chair.m_ConfCreateInfo.m_UserInfo.GetImUserId();
    record.m_ConfInfo = chair.m_ConfDetail;
    // The copied details carry the main meeting's id. It is cleared before the creation, and the
    // id read from the record afterwards is the one used to find Ann's node and the server's
    // roster.
    record.m_ConfInfo.m_confID.clear();
    record.m_ConfInfo.m_strConfName = CKwString("T\0e\0a\0m\0", 8);
    record.m_ConfInfo.m_wMaxAttendee = 21;
    ASSERT_EQ(chair.GetConference()->CreateSubConference(record, record.m_ImUserId, nullptr, nullptr), 0);
    // Ann's node comes from the announcement this time, not from an Add in the test, so it has to
    // arrive before it can be looked up.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_SubConfList.GetCount() == 1; }, "the announcement"));
    CSubConfInfo* node = ann.m_SubConfList.FindById(record.m_ConfInfo.m_confID);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_bEntered, 0u);
    KwPlatformMessageBoxPushAnswer(IDOK);
    SendMessageA(m_pAnn->m_hFrame, 10025, chair.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer(),
                 reinterpret_cast<LPARAM>(node));
    EXPECT_EQ(node->m_bEntered, 1u);
    ASSERT_NE(ann.m_pSubConf, nullptr);
    EXPECT_EQ(ann.m_pSubConf->m_OwnSubConf.m_bEntered, 1u) << "the sub-conference's controller has its copy";
    ASSERT_TRUE(m_Host.PumpUntil([&] { return m_Host.Server().RosterSize(record.m_ConfInfo.m_confID) == 1; },
                                 "Ann in it", 2000));
    // Takes the sub-conference's controller down while Ann's own is still running, and must leave
    // m_pSubConf null and not pointing at a controller that is gone.
    ann.TakeDownSubConf();
    EXPECT_EQ(ann.m_pSubConf, nullptr);
}
