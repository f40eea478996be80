// Leaving at the user's request: once, closing the meeting only for a host whose meeting type does not keep it
// going; the end pages afterwards, only web addresses and each once.
#include <gtest/gtest.h>

#include "KwUserDialogs.h"

#include "KwPlatformShell.h"
#include "KwTestLogProbe.h"
#include "KwTestMeetingHost.h"
#include "KwTestTool.h"
#include "QuenSvrLeaveConfRqstPdu.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// The close flags of the leave requests the server got.
std::vector<int> LeaveFlags(const CKwConfServer& aServer)
{
    std::vector<int> out;
    for (const CKwConfServer::CRecord& r : aServer.Records()) {
        if (r.type != QUEN_PDU_LEAVE_CONF_RQST) {
            continue;
        }
        CKwMessageBlock block(static_cast<DWORD>(r.bytes.size()), r.bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(r.bytes.size()));
        CQuenSvrPduBase* pdu = nullptr;
        EXPECT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
        if (pdu != nullptr) {
            auto* leave = static_cast<CQuenSvrLeaveConfRqstPdu*>(pdu);
            EXPECT_EQ(leave->GetReason(), 40501);
            out.push_back(leave->IsClosed());
            pdu->ReleaseReference();
        }
    }
    return out;
}

std::string Established(WORD aPort)
{
    const std::string port = std::to_string(aPort);
    return KwTestRunCommand(
               {"ss", "-Htn", "state", "established", "( sport = :" + port + " or dport = :" + port + " )"})
        .output;
}

} // namespace

TEST(ConfManageLeaveTest, LeavesOnceWithTheCloseFlagOfItsRoleAndMeetingType)
{
    struct CCase
    {
        const char* role;
        DWORD type;
        int close;
    } const cases[] = {
        {"Host", 0, 1},
        {"Host", 0x800, 0}, // the meeting goes on without its host
        {"Attendee", 0, 0},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + std::to_string(k.type));
        CKwTestMeetingHost host;
        ASSERT_TRUE(host.IsReady());
        CKwTestMeetingKeys keys = host.MeetingKeys(40);
        KwTestSetMeetingKey(keys, "UserRole", k.role);
        KwTestSetMeetingKey(keys, "MeetingType", std::to_string(k.type));
        CParticipant& p = host.AddParticipant(keys);
        CConfManage& m = *p.m_pManage;
        ASSERT_EQ(host.Join(p), 0);
        ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        ShowWindow(p.m_hFrame, SW_SHOW);
        m.m_ConfCreateInfo.m_SessionRequests[0].m_dwWords[1] = 1;
        CKwTestLogProbe log;
        m.OnLeave(FALSE);
        m.OnLeave(TRUE);
        EXPECT_TRUE(IsWindowVisible(p.m_hFrame)) << "the first call did not hide";
        ASSERT_TRUE(host.PumpUntil([&] { return host.Server().CountOf(QUEN_PDU_LEAVE_CONF_RQST) >= 1; }, "the leave"));
        host.Advance(3000);
        EXPECT_EQ(LeaveFlags(host.Server()), std::vector<int>{k.close});
        EXPECT_EQ(log.CountContaining("CConfManage::OnLeave, enter"), 1u);
        EXPECT_EQ(log.CountContaining("CConfManage::OnLeave, HIDE_WINDOW"), 0u) << "the first call did not hide";
        EXPECT_FALSE(IsWindow(p.m_hFrame)) << "closed once the leave was answered";
        EXPECT_EQ(m.m_ConfCreateInfo.m_SessionRequests[0].m_dwWords[1], 0u);
    }
}

TEST(ConfManageLeaveTest, NoConnectionIsLeftAfterLeaving)
{
    KW_TEST_REQUIRE_TOOL("ss");
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(41));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    const WORD port = static_cast<WORD>(std::stoi(host.Controller().substr(host.Controller().find(':') + 1)));
    ASSERT_FALSE(Established(port).empty()) << "the command connection while in the meeting";
    m.OnLeave(TRUE);
    EXPECT_FALSE(IsWindowVisible(p.m_hFrame));
    std::string out;
    for (int i = 0; i < 40 && !(out = Established(port)).empty(); ++i) {
        host.Advance(250);
    }
    EXPECT_EQ(out, "");
}

TEST(ConfManageLeaveTest, EndPagesByRoleEachOnceAndOnlyWebAddresses)
{
    const std::string billing = "https://billing.example/pay?m=1";
    const std::string survey = "http://survey.example/s";
    struct CCase
    {
        const char* name;
        DWORD role;
        DWORD hostByFile;
        std::string billing;
        std::string survey;
        std::vector<std::string> opened;
    } const cases[] = {
        {"host: only the billing page", 0xD0000000, 1, billing, survey, {billing}},
        {"attendee: only the survey page", 0x10000000, 0, billing, survey, {survey}},
        {"presenter: neither", 0x50000000, 0, billing, survey, {}},
        {"assistant: neither", 0x30000000, 0, billing, survey, {}},
        {"host by the file made an attendee: no survey", 0x10000000, 1, billing, survey, {}},
        {"host without a billing page: no survey either", 0xD0000000, 1, "", survey, {}},
        {"a program is not opened", 0xD0000000, 1, "calc.exe", "", {}},
        {"a local file is not opened", 0x10000000, 0, "", "file:///etc/passwd", {}},
        {"a script address is not opened", 0x10000000, 0, "", "javascript:alert(1)", {}},
        {"an address with a blank is not opened", 0x10000000, 0, "", "http://a.example/ x", {}},
        {"an address over 1039 characters is not opened",
         0x10000000,
         0,
         "",
         "https://a.example/" + std::string(1040 - 18, 'x'),
         {}},
        {"an address of 1039 characters is",
         0x10000000,
         0,
         "",
         "https://a.example/" + std::string(1039 - 18, 'x'),
         {"https://a.example/" + std::string(1039 - 18, 'x')}},
        {"upper-case scheme", 0x10000000, 0, "", "HTTPS://A.EXAMPLE/", {"HTTPS://A.EXAMPLE/"}},
    };
    KwPlatformShellRecord(true);
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CConfManage m;
        m.m_bMainConf = 1;
        m.m_ConfCreateInfo.m_UserInfo.SetRole(k.role);
        m.m_bHostByFile = k.hostByFile;
        m.m_ConfCreateInfo.m_strBillingUrl = k.billing;
        m.m_ConfCreateInfo.m_strSurveyUrl = k.survey;
        KwPlatformShellRecord(true);
        m.OnMeetingEnd();
        m.OnMeetingEnd();
        std::vector<std::string> opened;
        for (const CKwShellCall& call : KwPlatformShellCalls()) {
            EXPECT_EQ(call.m_Operation, "open");
            EXPECT_EQ(call.m_Parameters, "");
            EXPECT_EQ(call.m_ShowCommand, SW_SHOWNORMAL);
            opened.push_back(call.m_File);
        }
        EXPECT_EQ(opened, k.opened);
    }
    KwPlatformShellRecord(false);
}

TEST(ConfManageLeaveTest, FeedbackIsAskedForOnceWhenTheFileWantsIt)
{
    CKwMeetDiagnose::Instance().Reset();
    KwPlatformDialogClearSteps();
    KwPlatformDialogSteps cancel;
    cancel.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    const size_t before = KwPlatformDialogBoxRecords().size();
    CConfManage m;
    m.m_ConfCreateInfo.m_dwFeedbackWindow = 1;
    m.OnMeetingEnd();
    m.OnMeetingEnd();
    EXPECT_EQ(CKwMeetDiagnose::Instance().GetFeedbackCount(), 1);
    // The library's feedback dialog, once.
    const std::vector<KwPlatformDialogBoxRecord> shown = KwPlatformDialogBoxRecords();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().m_Template, 1101u);
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
}

TEST(ConfManageLeaveTest, SubConferenceReturnsToTheMainConference)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& main = host.AddParticipant(host.MeetingKeys(42));
    ShowWindow(main.m_hFrame, SW_HIDE);
    CConfManage sub;
    sub.m_pMainConf = main.m_pManage.get();
    sub.m_bCloseConfirmed = 0;
    sub.m_bEjected = 1;
    CKwTestLogProbe log;
    sub.OnLeave(FALSE);
    EXPECT_EQ(log.CountContaining("CConfManage::OnLeave, HIDE_WINDOW"), 1u) << "a sub-conference always hides";
    host.Settle();
    ASSERT_EQ(main.LastParam(10029), 1) << "ejected";
    bool back = false;
    for (const CKwTestMeetingHost::CFrameEvent& e : main.m_FrameEvents) {
        back = back || (e.m_nMessage == 10029 && e.m_wParam == 1);
    }
    EXPECT_TRUE(back) << "not confirmed closed: wParam 1";
    EXPECT_TRUE(IsWindowVisible(main.m_hFrame)) << "the main conference's windows are shown again";
}
