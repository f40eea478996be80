// The frame's commands and the controller's messages to it, in the client core's own frame on the loopback
// server: layouts and the GET_BACK button, the lock question, the dialogs the commands open, the video loop, the
// applause through the frame's timer, presenter synchronisation, the roll-call windows, the notices and the
// network report address.
#include <gtest/gtest.h>

#include "KwPlatformShell.h"
#include "KwTestMeetingHost.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "MainFrame.h"
#include "MeetCoreSound.h"
#include "QuenSvrUpdateConfStatusPdu.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// Runs a host and an attendee in two real frames on one loopback server and drives them with
// commands and numbered window messages. Answers for dialogs and message boxes are pushed before
// the command that needs them, because SendMessageA does not return until the box has closed. What
// a command changes in its own frame can be checked at once; what it changes for the other
// participant travels through the server and has to be waited for with PumpUntil.
class MainFrameCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Scripts and records are kept outside the fixture, so leftovers of another test are
        // cleared before this one and again after it.
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformDialogClearSteps();
        ASSERT_TRUE(m_Host.IsReady());
        CKwTestMeetingKeys chairKeys = m_Host.MeetingKeys(90);
        // The role goes into the keys before the frame is opened with them. Ann's keys stay as
        // they are, which leaves her an attendee.
        KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
        m_pChair = &m_Host.OpenInFrame(chairKeys);
        m_pAnn = &m_Host.OpenInFrame(m_Host.MeetingKeys(91));
        // Both have to be in the meeting, and the traffic of joining has to die down, before a
        // test counts units or sounds. The sound record is emptied last for the same reason.
        ASSERT_TRUE(m_Host.WaitAllInMeeting());
        m_Host.Settle();
        MeetCoreClearSoundCalls();
    }
    void TearDown() override
    {
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformDialogClearSteps();
    }

    static void Command(CParticipant& aWho, WPARAM aId, LPARAM aParam = 0)
    {
        SendMessageA(aWho.m_hFrame, WM_COMMAND, aId, aParam);
    }
    CMainFrame& Frame(CParticipant& aWho) { return *aWho.m_pFrame; }

    CKwTestMeetingHost m_Host;
    // Both point to participants held by m_Host, so they are not deleted here.
    CParticipant* m_pChair = nullptr;
    CParticipant* m_pAnn = nullptr;
};

} // namespace

TEST_F(MainFrameCommandsTest, LayoutCommandsSetTheTypeAndTheGetBackButton)
{
    struct CCase
    {
        WPARAM command;
        int type; // -1: not looked at
        BOOL shown;
        BOOL enabledPlain; // for an attendee without the right
    } const cases[] = {
        {40088, 0, FALSE, TRUE}, {40089, 1, FALSE, TRUE},  {40090, 2, FALSE, TRUE},
        {40091, 3, FALSE, TRUE}, {40092, 4, TRUE, FALSE},  {40093, 5, TRUE, FALSE},
        {40094, 7, TRUE, FALSE}, {40095, -1, FALSE, TRUE}, // layout 8 is the layout code's to place
    };
    CConfManage& ann = *m_pAnn->m_pManage;
    CConfManage& chair = *m_pChair->m_pManage;
    // Clears the one bit that lets an attendee get back and keeps the other rights; it is set
    // again after the loop to show the opposite.
    ann.m_ConfCreateInfo.m_UserInfo.SetPriviledge(ann.m_ConfCreateInfo.m_UserInfo.GetPri() & ~0x40000u);
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.command);
        for (CParticipant* who : {m_pAnn, m_pChair}) {
            // Starts from a layout other than the one under test: 40089 before 40088, and 40088
            // before all the rest. Each command therefore makes a real change.
            Command(*who, 40088 + (k.command == 40088 ? 1 : 0)); // from another layout
            // Enabled by hand first, so a disabled button afterwards is the command's doing and
            // not left over from the previous case.
            who->m_pManage->m_StatusBar.EnableGetBackButton(TRUE);
            Command(*who, k.command);
            if (k.type >= 0) {
                EXPECT_EQ(who->m_pManage->m_nUIType, k.type);
            }
            EXPECT_EQ(who->m_pManage->m_StatusBar.IsGetBackShown(), k.shown);
        }
        EXPECT_EQ(ann.m_StatusBar.IsGetBackEnabled(), k.enabledPlain);
        EXPECT_TRUE(chair.m_StatusBar.IsGetBackEnabled()) << "a host may always get back";
    }
    // With the right an attendee gets back too.
    ann.m_ConfCreateInfo.m_UserInfo.SetPriviledge(ann.m_ConfCreateInfo.m_UserInfo.GetPri() | 0x40000u);
    // The same command left the button disabled in the loop, so only the added right can explain
    // the difference.
    Command(*m_pAnn, 40092);
    EXPECT_TRUE(ann.m_StatusBar.IsGetBackEnabled());
    // The dual screen hides it, and toggles between layouts 6 and 1.
    Command(*m_pAnn, 40119);
    EXPECT_EQ(ann.m_nUIType, 6);
    EXPECT_FALSE(ann.m_StatusBar.IsGetBackShown());
    Command(*m_pAnn, 40119);
    EXPECT_EQ(ann.m_nUIType, 1);
}

TEST_F(MainFrameCommandsTest, LockAsksFirstAndUnlockDoesNot)
{
    CConfManage& chair = *m_pChair->m_pManage;
    // The server's count only grows, so the checks compare it with the number taken before the
    // first command.
    auto statusUnits = [&] { return m_Host.Server().CountOf(QUEN_PDU_UPDATE_CONF_STATUS); };
    const size_t before = statusUnits();
    KwPlatformMessageBoxPushAnswer(IDNO);
    Command(*m_pChair, 40103);
    // Lets any unit still under way arrive; without this the unchanged count would prove nothing.
    m_Host.Settle();
    EXPECT_EQ(statusUnits(), before) << "the user said no";
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    // MB_DEFBUTTON2 makes No the default, so a hasty Enter does not lock the meeting.
    EXPECT_EQ(boxes[0].m_type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    // Checked first, because a missing resource text could otherwise match an equally empty box
    // text.
    EXPECT_FALSE(boxes[0].m_text.empty());
    EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(1040));

    KwPlatformMessageBoxPushAnswer(IDYES);
    Command(*m_pChair, 40103);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return statusUnits() == before + 1; }, "the lock"));
    // The block borrows the bytes of the server's record, and DONT_DELETE keeps it from freeing
    // them.
    CKwMessageBlock block(static_cast<DWORD>(m_Host.Server().LastOf(QUEN_PDU_UPDATE_CONF_STATUS)->bytes.size()),
                          m_Host.Server().LastOf(QUEN_PDU_UPDATE_CONF_STATUS)->bytes.data(),
                          CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(m_Host.Server().LastOf(QUEN_PDU_UPDATE_CONF_STATUS)->bytes.size()));
    CQuenSvrPduBase* pdu = nullptr;
    ASSERT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
    // The cast holds because LastOf picked a unit of exactly this type. The decoded object is
    // given back with ReleaseReference once its status has been read.
    EXPECT_EQ(static_cast<DWORD>(static_cast<CQuenSvrUpdateConfStatusPdu*>(pdu)->GetStatus()), 4u);
    pdu->ReleaseReference();

    // Set directly to put the client in the locked state; this flag decides whether the same
    // command asks first.
    chair.m_bLocked = 1;
    KwPlatformMessageBoxClearRecords();
    Command(*m_pChair, 40103);
    // Still counted from the start of the test: one unit for the lock and one for the unlock.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return statusUnits() == before + 2; }, "the unlock"));
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty()) << "unlocked without a question";
}

TEST_F(MainFrameCommandsTest, CommandsOpenTheirDialogsAndTheVideoLoopsToggle)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    // Queues one button press for one coming dialog. Presses are used in the order they were
    // pushed, so each has to stand before its command.
    auto press = [](int aButton) {
        KwPlatformDialogSteps step;
        step.m_Button = aButton;
        KwPlatformDialogPushSteps(step);
    };
    press(IDCANCEL);
    Command(*m_pAnn, 40081);
    press(IDCANCEL);
    Command(*m_pAnn, 40108);
    press(IDOK); // 30 s, one video
    Command(*m_pAnn, 40111);
    EXPECT_EQ(ann.m_nVideoLoop, 1);
    EXPECT_EQ(ann.m_nLoopInterval, 30);
    EXPECT_EQ(ann.m_nLoopCount, 1);
    // No press is queued here. A dialog opened by mistake would show up as one more entry in the
    // list of templates below.
    Command(*m_pAnn, 40111); // stops without asking
    EXPECT_EQ(ann.m_nVideoLoop, 0);
    press(IDCANCEL);
    Command(*m_pAnn, 40112);
    EXPECT_EQ(ann.m_nVideoLoop, 0) << "cancelled";
    press(IDOK);
    Command(*m_pAnn, 40112);
    EXPECT_EQ(ann.m_nVideoLoop, 2);
    press(IDOK);
    Command(*m_pAnn, 40100);
    std::vector<UINT> templates;
    for (const KwPlatformDialogBoxRecord& r : KwPlatformDialogBoxRecords()) {
        EXPECT_EQ(r.m_Owner, m_pAnn->m_hFrame);
        templates.push_back(r.m_Template);
    }
    // Six presses match six boxes. The three 8510 entries are the first loop's start and the
    // second loop's cancelled and accepted tries; stopping the first loop adds none.
    EXPECT_EQ(templates, (std::vector<UINT>{190, 8508, 8510, 8510, 8510, 218}));
    // No press is left over, so each dialog took the answer meant for it.
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
}

TEST_F(MainFrameCommandsTest, ApplausePlaysThroughTheFramesTimerAndAlwaysOnTopToggles)
{
    Command(*m_pChair, 40109);
    // The host gave the command, but the applause reaches Ann through the server, so her timer is
    // the one to wait for.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return m_pAnn->m_pManage->m_nHandclapTimer != 0; }, "the applause"));
    // Far enough for the applause to end in both frames, which resets each timer id to 0 and adds
    // the stop calls counted below.
    m_Host.Advance(2600);
    EXPECT_EQ(m_pChair->m_pManage->m_nHandclapTimer, 0u);
    EXPECT_EQ(m_pAnn->m_pManage->m_nHandclapTimer, 0u);
    const std::vector<std::string> sounds = MeetCoreSoundCalls();
    ASSERT_EQ(sounds.size(), 4u) << "started and stopped in both frames";
    EXPECT_NE(sounds[0].find("Handclap.wav"), std::string::npos);

    for (BOOL topmost : {TRUE, FALSE}) {
        Command(*m_pAnn, 40074);
        EXPECT_EQ(Frame(*m_pAnn).IsTopmost(), topmost);
        // The style bit is turned into a bool before comparing, since its value is not 1 as TRUE
        // is.
        EXPECT_EQ((GetWindowLongA(m_pAnn->m_hFrame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, topmost != FALSE);
    }
}

TEST_F(MainFrameCommandsTest, PresenterSyncSendsTheWordsToTheOthers)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    // Gives the toggle a known start, so the first command sets the flag and the second clears it.
    chair.m_dwSyncWord = 0;
    Command(*m_pChair, 40128);
    EXPECT_EQ(chair.m_dwSyncWord, 1u);
    EXPECT_EQ(chair.m_dwPositionWord, 1u) << "40114 copies the flag";
    // The host's own words change within the command, while Ann's copy follows only when the
    // message has come through the server.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_dwPositionWord == 1; }, "the position word"));
    Command(*m_pChair, 40128);
    EXPECT_EQ(chair.m_dwSyncWord, 0u);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return ann.m_dwPositionWord == 0; }, "the position word cleared"));
}

TEST_F(MainFrameCommandsTest, RollCallWindowsOpenCloseAndCountAnswers)
{
    CConfManage& chair = *m_pChair->m_pManage;
    CConfManage& ann = *m_pAnn->m_pManage;
    Command(*m_pChair, 40118);
    ASSERT_TRUE(Frame(*m_pChair).GetCallingHostDlg().IsWindow());
    // Opening the host's window does not start the roll call; this call does, and it is what makes
    // the answer window appear in Ann's frame.
    ASSERT_EQ(chair.Calling(TRUE, 60), 0);
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return Frame(*m_pAnn).GetCallingAttendeeDlg().IsWindow(); }, "the answer window"));
    ASSERT_EQ(ann.CallingResponse(chair.m_ConfCreateInfo.m_UserInfo.GetUserId()), 0);
    ASSERT_TRUE(
        m_Host.PumpUntil([&] { return Frame(*m_pChair).GetCallingHostDlg().GetAnswered().size() == 1; }, "the answer"));
    // The list holds raw user ids, so Ann's id is compared in its DWORD form.
    EXPECT_EQ(Frame(*m_pChair).GetCallingHostDlg().GetAnswered()[0],
              ann.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer());
    ASSERT_EQ(chair.Calling(FALSE, 0), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return !Frame(*m_pAnn).GetCallingAttendeeDlg().IsWindow(); }, "the stop"));
    // The host is no longer host: its window ends.
    SendMessageA(m_pChair->m_hFrame, 10032, 0, 1);
    EXPECT_FALSE(Frame(*m_pChair).GetCallingHostDlg().IsWindow());
}

TEST_F(MainFrameCommandsTest, NoticesAndPagesOfTheFrame)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    const DWORD chairNode = m_pChair->m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    // The first value names the participant and the second picks the text: 0 for declined, 1 for
    // busy. Node 12345 belongs to nobody here, so the placeholder name is shown instead.
    SendMessageA(m_pAnn->m_hFrame, 10026, chairNode, 0);
    SendMessageA(m_pAnn->m_hFrame, 10026, 12345, 1);
    // The time left is given in seconds and shown in minutes: 900 / 60 is 15.
    SendMessageA(m_pAnn->m_hFrame, 10124, 0, 900);
    SendMessageA(m_pAnn->m_hFrame, 10030, 0, 0);
    std::vector<std::string> texts;
    for (const KwPlatformMessageBoxRecord& r : KwPlatformMessageBoxRecords()) {
        texts.push_back(r.m_text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"User90 declined to join the sub-conference.",
                                               "Unkown is busy and cannot join the sub-conference now.",
                                               "The meeting ends in 15 minutes.", CConfManage::LoadResString(8607)}));

    // The report address carries its values percent-encoded; only a web address opens.
    ann.m_ConfCreateInfo.m_strWebServiceIP = "https://svc.example/";
    ann.m_ConfCreateInfo.m_strConfID = "M 1&x";
    ann.m_ConfInfo.m_strUserName = "Ann & Co";
    ann.m_ConfInfo.m_strUserEmail = "a+b@x.cn";
    ann.m_ConfInfo.m_dwSiteID = 1;
    ann.m_ConfInfo.m_dwUserID = 91;
    // A bare ampersand in "M 1&x" would begin a new parameter, so it becomes %26, and the plus in
    // the mail address becomes %2B because a bare one can be read as a blank. The address already
    // ends in a slash, and the result has no second one.
    EXPECT_EQ(CMainFrame::BuildNetworkReportUrl(ann),
              "https://svc.example/customer-support/KWInterface/networkDetech.action?conferenceType=M%201%26x"
              "&siteId=1&reporterUserId=91&reporterName=Ann%20%26%20Co&reporterEmail=a%2Bb%40x.cn"
              "&reporterRole=ROLE_ATTENDEE");
    KwPlatformShellRecord(true);
    Command(*m_pAnn, 40104);
    Command(*m_pAnn, 40085);
    ann.m_ConfCreateInfo.m_strWebServiceIP = "file:///etc";
    // With a file address, and then with none, the command must open nothing: four commands are
    // sent in all and only two calls are expected.
    Command(*m_pAnn, 40104);
    ann.m_ConfCreateInfo.m_strWebServiceIP.clear();
    Command(*m_pAnn, 40104);
    std::vector<std::string> opened;
    for (const CKwShellCall& c : KwPlatformShellCalls()) {
        EXPECT_EQ(c.m_Operation, "open");
        opened.push_back(c.m_File);
    }
    KwPlatformShellRecord(false);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].rfind("https://svc.example/customer-support/", 0), 0u);
    // Command 40085 opens an address from the resource texts, so it does not depend on the web
    // service address.
    EXPECT_EQ(opened[1], CConfManage::LoadResString(59));
}

TEST_F(MainFrameCommandsTest, ProblemReportCommandOpensTheDiagnosticsReportDialog)
{
    KwPlatformDialogSteps cancel;
    // Cancel waits until the dialog is really up, as there is nothing to press before that.
    cancel.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    Command(*m_pAnn, 40101);
    const std::vector<KwPlatformDialogBoxRecord> shown = KwPlatformDialogBoxRecords();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_Template, 1100u);
    // The dialog ends with 0 although Cancel was pressed, so the result is not the button's id,
    // which would be 2.
    EXPECT_EQ(shown[0].m_Result, 0);
}
