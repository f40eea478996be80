// The sub-conference creation dialog driven by script over a recording main conference: who is offered as leader
// and invitee, who may change what, the checks of OK, and the record and request a confirmed creation makes.
#include "SubConfCreateDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "ConfWindows.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

std::string NameBytes(const std::string& aAscii)
{
    std::string bytes;
    for (char ch : aAscii) {
        bytes.push_back(ch);
        bytes.push_back('\0');
    }
    return bytes;
}

std::vector<std::string> ComboTexts(HWND aCombo)
{
    std::vector<std::string> texts;
    const LRESULT count = SendMessageW(aCombo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[64] = "";
        SendMessageA(aCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

void Check(HWND aList, int aRow)
{
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(aList, LVM_SETITEMSTATE, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&state));
}

// Hands out a sub-conference object when asked to create one.
class CCreatingConference : public CRecordingConference
{
public:
    int CreateSubConference(CQuenSubConference& aSubConf, const CCmUserID& aUser, IConferenceSink* aSink,
                            IConference** aConference) override
    {
        m_Requests.push_back(aSubConf);
        m_User = aUser;
        m_pSink = aSink;
        *aConference = m_pGive;
        return m_nResult;
    }
    std::vector<CQuenSubConference> m_Requests;
    CCmUserID m_User;
    IConferenceSink* m_pSink = nullptr;
    IConference* m_pGive = nullptr;
    int m_nResult = 0;
};

class SubConfCreateDlgTest : public ::testing::Test
{
protected:
    SubConfCreateDlgTest()
    {
        m_Manage.m_bMainConf = 1;
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.SetConference(&m_Conference);
        m_Manage.m_ConfDetail.m_confID = "main-7";
        m_Manage.m_ConfDetail.m_dwFlags = 0x5;
        Roster(KW_ROLE_HOST, 0);
        Clear();
    }
    ~SubConfCreateDlgTest() override
    {
        Clear();
        CSubConfManage& panel = m_Manage.m_SubConfManage;
        delete panel.m_pPreparedManage;
        panel.m_pPreparedManage = nullptr;
        panel.m_pPreparedConf = nullptr;
        m_Manage.SetConference(nullptr);
        m_Manage.m_ConfVLManage.RemoveAll();
    }

    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    void Roster(DWORD aSelfRole, DWORD aSelfRights)
    {
        m_Manage.m_ConfVLManage.RemoveAll();
        struct
        {
            DWORD m_dwNode;
            DWORD m_dwUser;
            const char* m_pszName;
            DWORD m_dwRole;
            DWORD m_dwStatus;
        } const kPeople[] = {
            {0x1100, 100, "Me", aSelfRole, 0},
            {0x2200, 200, "Ann", 0, 0},
            {0x3300, 300, "Bob", 0, 0},
            {0x4400, 400, "Terminal", 1, 0},
            {0x5500, 500, "Away", 0, CSubConfCreateDlg::kNotInvitable},
        };
        for (const auto& p : kPeople) {
            CQuenRosterInfo info;
            info.SetUserId(CQuenSID(p.m_dwNode));
            info.SetImUserId(CCmUserID(1, p.m_dwUser));
            info.SetImUserName(NameBytes(p.m_pszName));
            info.SetRole(p.m_dwRole);
            info.SetStatus(p.m_dwStatus);
            if (p.m_dwNode == 0x1100) {
                info.SetPriviledge(aSelfRights);
                m_Manage.m_ConfCreateInfo.m_UserInfo = info;
            }
            m_Manage.m_ConfVLManage.AddVisitorList(info, nullptr);
        }
    }

    // aSteps on the open dialog, then OK; a dialog that stays is cancelled.
    INT_PTR Run(const std::function<void(HWND)>& aSteps, int aButton = IDOK)
    {
        KwPlatformDialogSteps step;
        step.m_Ready = [aSteps] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            aSteps(dialog);
            return true;
        };
        step.m_Button = aButton;
        KwPlatformDialogPushSteps(step);
        KwPlatformDialogSteps cancel;
        cancel.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(cancel);
        KwPlatformMessageBoxPushAnswer(IDOK);
        CSubConfCreateDlg dialog(&m_Manage, &m_Manage.m_SubConfManage);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        m_Record = dialog.GetRecord();
        KwPlatformDialogClearSteps();
        return result;
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : KwPlatformMessageBoxRecords()) {
            EXPECT_EQ(box.m_caption, CConfManage::LoadResString(8561));
            texts.push_back(box.m_text);
        }
        return texts;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CCreatingConference m_Conference;
    CConfManage m_Manage;
    CQuenSubConference m_Record;
};

} // namespace

TEST_F(SubConfCreateDlgTest, OffersTheOthersAndLetsOnlyManagersChooseTheLeader)
{
    const std::string kMyself = CConfManage::LoadResString(8590);
    const struct
    {
        const char* m_pszName;
        DWORD m_dwRole;
        DWORD m_dwRights;
        bool m_bLeaderEnabled;
        bool m_bEnterChecked;
        bool m_bEnterEnabled;
    } kCases[] = {
        {"host", KW_ROLE_HOST, 0, true, true, true},
        {"attendee with the right", 0, CSubConfCreateDlg::kManageRight, false, true, false},
        {"attendee without it", 0, 0, true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Clear();
        Roster(c.m_dwRole, c.m_dwRights);
        std::vector<std::string> leaders;
        std::string selected;
        std::set<std::string> rows;
        bool leaderEnabled = false;
        bool enterChecked = false;
        bool enterEnabled = false;
        bool limitEnabled = true;
        std::string limit;
        Run(
            [&](HWND aDialog) {
                HWND leader = GetDlgItem(aDialog, CSubConfCreateDlg::kLeaderId);
                leaders = ComboTexts(leader);
                const LRESULT sel = SendMessageW(leader, CB_GETCURSEL, 0, 0);
                selected = sel >= 0 ? leaders[static_cast<size_t>(sel)] : "";
                HWND list = GetDlgItem(aDialog, CSubConfCreateDlg::kListId);
                for (LRESULT i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) {
                    char16_t text[64] = {};
                    LVITEMW item{};
                    item.pszText = reinterpret_cast<LPWSTR>(text);
                    item.cchTextMax = 64;
                    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
                    rows.emplace(text, text + std::char_traits<char16_t>::length(text));
                }
                leaderEnabled = IsWindowEnabled(leader) != FALSE;
                enterChecked = IsDlgButtonChecked(aDialog, CSubConfCreateDlg::kEnterId) == BST_CHECKED;
                enterEnabled = IsWindowEnabled(GetDlgItem(aDialog, CSubConfCreateDlg::kEnterId)) != FALSE;
                limitEnabled = IsWindowEnabled(GetDlgItem(aDialog, CSubConfCreateDlg::kLimitId)) != FALSE;
                char text[16] = "";
                GetDlgItemTextA(aDialog, CSubConfCreateDlg::kLimitId, text, sizeof(text));
                limit = text;
            },
            IDCANCEL);
        EXPECT_EQ(std::set<std::string>(leaders.begin(), leaders.end()),
                  (std::set<std::string>{kMyself, "Ann", "Bob"}));
        EXPECT_EQ(selected, kMyself);
        EXPECT_EQ(rows, (std::set<std::string>{"Ann", "Bob"})) << "nobody who may not be invited";
        EXPECT_EQ(leaderEnabled, c.m_bLeaderEnabled);
        EXPECT_EQ(enterChecked, c.m_bEnterChecked);
        EXPECT_EQ(enterEnabled, c.m_bEnterEnabled);
        EXPECT_FALSE(limitEnabled);
        EXPECT_EQ(limit, "5");
        EXPECT_TRUE(m_Conference.m_Requests.empty());
    }
}

TEST_F(SubConfCreateDlgTest, OkChecksTheNameTheLeaderAndTheCount)
{
    const std::string kNoName = CConfManage::LoadResString(5577);
    const std::string kNoLeader = CConfManage::LoadResString(8606);
    const std::string kTooMany = CConfManage::LoadResString(8608);
    // Enter-myself cleared, Ann as leader and Bob ticked: two attendees.
    auto annAndBob = [](const char16_t* aLimit) {
        return [aLimit](HWND aDialog) {
            SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u"Team A"));
            SendDlgItemMessageW(aDialog, CSubConfCreateDlg::kEnterId, BM_CLICK, 0, 0);
            HWND leader = GetDlgItem(aDialog, CSubConfCreateDlg::kLeaderId);
            for (LRESULT i = 0; i < SendMessageW(leader, CB_GETCOUNT, 0, 0); ++i) {
                if (SendMessageW(leader, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 200) {
                    SendMessageW(leader, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                }
            }
            HWND list = GetDlgItem(aDialog, CSubConfCreateDlg::kListId);
            for (LRESULT i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) {
                LVITEMW item{};
                item.mask = LVIF_PARAM;
                item.iItem = static_cast<int>(i);
                SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
                if (item.lParam == 0x3300) {
                    Check(list, static_cast<int>(i));
                }
            }
            SendDlgItemMessageW(aDialog, CSubConfCreateDlg::kLimitBoxId, BM_CLICK, 0, 0);
            SetDlgItemTextW(aDialog, CSubConfCreateDlg::kLimitId, reinterpret_cast<LPCWSTR>(aLimit));
        };
    };
    const struct
    {
        const char* m_pszName;
        std::function<void(HWND)> m_Steps;
        std::vector<std::string> m_Boxes;
        std::vector<DWORD> m_Invited;
    } kCases[] = {
        {"a name of blanks",
         [](HWND aDialog) { SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u"   ")); },
         {kNoName},
         {}},
        {"no leader",
         [](HWND aDialog) {
             SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u"Team A"));
             SendDlgItemMessageW(aDialog, CSubConfCreateDlg::kLeaderId, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
         },
         {kNoLeader},
         {}},
        {"two attendees, a limit of 1", annAndBob(u"1"), {kTooMany}, {0x3300, 0x2200}},
        {"two attendees, a limit of 2", annAndBob(u"2"), {}, {0x3300, 0x2200}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Clear();
        m_Conference.m_Requests.clear();
        const INT_PTR result = Run(c.m_Steps);
        EXPECT_EQ(Boxes(), c.m_Boxes);
        EXPECT_EQ(m_Manage.m_SubConfManage.m_InvitedIds, c.m_Invited) << "ticked rows first, then the leader";
        EXPECT_EQ(result, c.m_Boxes.empty() ? IDOK : IDCANCEL);
        EXPECT_EQ(m_Conference.m_Requests.size(), c.m_Boxes.empty() ? 1u : 0u);
        if (c.m_Boxes.empty()) {
            EXPECT_EQ(m_Record.m_ConfInfo.m_wMaxAttendee, 2);
            EXPECT_EQ(m_Manage.m_SubConfManage.m_bInviteSelf, FALSE);
        }
    }
}

TEST_F(SubConfCreateDlgTest, ConfirmedCreationAsksTheMainConferenceWithARandomPassword)
{
    CRecordingConference sub;
    m_Conference.m_pGive = &sub;
    std::vector<CKwString> passwords;
    for (int round = 0; round < 2; ++round) {
        Clear();
        m_Conference.m_Requests.clear();
        delete m_Manage.m_SubConfManage.m_pPreparedManage;
        m_Manage.m_SubConfManage.m_pPreparedManage = nullptr;
        m_Manage.m_SubConfManage.m_pPreparedConf = nullptr;
        EXPECT_EQ(Run([](HWND aDialog) {
                      SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u" Team B "));
                  }),
                  IDOK);
        ASSERT_EQ(m_Conference.m_Requests.size(), 1u);
        const CQuenSubConference& asked = m_Conference.m_Requests[0];
        EXPECT_EQ(asked.m_ImUserId, CCmUserID(1, 100)) << "the creator owns it";
        EXPECT_EQ(m_Conference.m_User, CCmUserID(1, 100));
        EXPECT_EQ(asked.m_dwWord1, 0u) << "not locked";
        EXPECT_EQ(asked.m_dwWord2, 1u) << "open entry";
        EXPECT_EQ(asked.m_ConfInfo.m_dwFlags, 0x80000005u);
        EXPECT_TRUE(asked.m_ConfInfo.m_confID.empty());
        EXPECT_EQ(asked.m_ConfInfo.m_mainConfID, "main-7");
        EXPECT_EQ(asked.m_ConfInfo.m_strConfName, NameBytes("Team B"));
        EXPECT_EQ(asked.m_ConfInfo.m_wMaxAttendee, 21) << "no limit";
        const CKwString& password = asked.m_ConfInfo.m_strPassword;
        ASSERT_EQ(password.size(), 32u);
        EXPECT_EQ(password.find_first_not_of("0123456789abcdef"), CKwString::npos);
        passwords.push_back(password);
        CSubConfManage& panel = m_Manage.m_SubConfManage;
        ASSERT_NE(panel.m_pPreparedManage, nullptr);
        EXPECT_EQ(m_Conference.m_pSink, panel.m_pPreparedManage) << "the new controller hears the answer";
        EXPECT_EQ(panel.m_pPreparedManage->GetConference(), &sub);
        EXPECT_EQ(panel.m_pPreparedConf, &sub);
        EXPECT_EQ(panel.m_strSubConfCheck, password);
        EXPECT_EQ(panel.m_bInviteSelf, TRUE);
    }
    EXPECT_NE(passwords[0], passwords[1]);

    // A refused request leaves nothing prepared.
    Clear();
    delete m_Manage.m_SubConfManage.m_pPreparedManage;
    m_Manage.m_SubConfManage.m_pPreparedManage = nullptr;
    m_Manage.m_SubConfManage.m_pPreparedConf = nullptr;
    m_Manage.m_SubConfManage.m_strSubConfCheck.clear();
    m_Conference.m_nResult = 1;
    EXPECT_EQ(Run([](HWND aDialog) {
                  SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u"Team C"));
              }),
              IDOK);
    EXPECT_EQ(m_Manage.m_SubConfManage.m_pPreparedManage, nullptr);
    EXPECT_EQ(m_Manage.m_SubConfManage.m_pPreparedConf, nullptr);
    EXPECT_TRUE(m_Manage.m_SubConfManage.m_strSubConfCheck.empty());
}

TEST_F(SubConfCreateDlgTest, LooksLikeTheMeetingsDialogs)
{
    bool matched = false;
    Run(
        [&](HWND aDialog) {
            SetDlgItemTextW(aDialog, CSubConfCreateDlg::kNameId, reinterpret_cast<LPCWSTR>(u"Team A"));
            Check(GetDlgItem(aDialog, CSubConfCreateDlg::kListId), 0);
            RedrawWindow(aDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            matched = KwTestWindowMatchesGolden(aDialog, "meetcore-subconf-create");
        },
        IDCANCEL);
    EXPECT_TRUE(matched);
}
