// The attendee list's context menu: the items each local role may use for the selected row, as the platform shows
// them; the role, hand and ejection requests its commands send, the assistant limit and the ejection question.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CVLWindow.h"
#include "ConfManage.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"
#include "UserPrivilegeDlg.h"
#include "UpdateRoster.h"

using namespace MeetCoreWindowKit;
using CChange = CRecordingConference::CRoleChange;

namespace vlmenu {

CKwString Utf16Name(const char* aText)
{
    CKwString bytes;
    for (const char* p = aText; *p; ++p) {
        bytes.push_back(*p);
        bytes.push_back('\0');
    }
    return bytes;
}

CQuenRosterInfo Rec(DWORD aNode, const char* aName, DWORD aRole = ROLE_ATTENDEE, DWORD aStatus = 0, DWORD aPri = 0)
{
    CQuenRosterInfo info(CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0), CCmUserID(7, aNode), Utf16Name(aName), aRole,
                         aPri, "");
    info.SetStatus(aStatus);
    return info;
}

DWORD Id(DWORD aNode)
{
    return Rec(aNode, "x").GetUserId().GetBuffer();
}

constexpr DWORD kCamera = KW_STATE_CAMERA;
constexpr DWORD kMic = KW_STATE_MICROPHONE;
constexpr DWORD kVideo = KW_STATE_CAMERA | KW_STATE_NEW_VIDEO;

class VLWindowMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformMenuClearRecords();
        KwPlatformMessageBoxClearRecords();
        m_Manage.m_ConfCreateInfo.m_dwVideoChannels = 2;
        m_Manage.m_ConfCreateInfo.m_dwVideoChannelsForHost = 3;
        m_Window.m_IsReady = [](const CComponentManage&) { return TRUE; };
        m_Manage.SetConference(&m_Conference);
    }
    void TearDown() override
    {
        m_Manage.SetConference(nullptr);
        KwPlatformMenuClearScript();
        KwPlatformMessageBoxClearScript();
    }
    // Me first, then the others; joins then age past the five seconds unless aYoung.
    void Join(const CQuenRosterInfo& aMe, const std::vector<CQuenRosterInfo>& aOthers, bool aYoung = false)
    {
        m_Manage.m_ConfCreateInfo.m_UserInfo = aMe;
        ASSERT_NE(m_Window.Create(m_Parent.m_hWnd, RECT{0, 0, 232, 400}, WS_CHILD | WS_VISIBLE), nullptr);
        std::vector<CUpdateRoster> batch(aOthers.size());
        for (size_t i = 0; i < aOthers.size(); ++i) {
            batch[i].m_UpdateType = UPDATE_TYPE_ADD;
            batch[i].m_RosterInfo = aOthers[i];
        }
        m_Window.OnConferenceRoster(static_cast<WORD>(batch.size()), batch.data());
        KwPlatformClockAdvance(aYoung ? 1000 : 6000);
        Pump();
    }
    void Select(DWORD aNode)
    {
        HWND list = m_Window.GetList().m_hWnd;
        const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (static_cast<DWORD>(item.lParam) == Rec(aNode, "x").User2NodeId()) {
                LVITEMW state{};
                state.state = LVIS_SELECTED | LVIS_FOCUSED;
                state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
                Pump();
                return;
            }
        }
        ADD_FAILURE() << "no row for node " << aNode;
    }
    // Opens the menu as a right click does and dismisses it; the items as shown, "e" enabled, "g" grayed, with
    // "c" for checked, the role items read from the nested popup.
    std::map<UINT, std::string> Menu(bool aRightClick = true)
    {
        KwPlatformMenuClearRecords();
        KwPlatformMenuPushCommand(0);
        if (aRightClick) {
            SendMessageW(m_Window.m_hWnd, WM_RBUTTONDOWN, 0, 0);
        }
        SendMessageW(m_Window.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_Window.m_hWnd), MAKELPARAM(50, 60));
        std::map<UINT, std::string> out;
        const std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
        if (shown.empty()) {
            KwPlatformMenuClearScript();
            return out;
        }
        auto Add = [&](const KwPlatformMenuItemRecord& aItem) {
            if (aItem.m_Id != 0) {
                std::string state = (aItem.m_State & (MF_GRAYED | MF_DISABLED)) != 0 ? "g" : "e";
                out[aItem.m_Id] = state + ((aItem.m_State & MF_CHECKED) != 0 ? "c" : "");
            }
        };
        for (const KwPlatformMenuItemRecord& item : shown.back().m_Items) {
            Add(item);
        }
        const std::vector<KwPlatformMenuItemRecord>& top = shown.back().m_Items;
        if (!top.empty() && (top.front().m_State & MF_POPUP) != 0) {
            HMENU roles = GetSubMenu(GetSubMenu(m_Window.GetContextMenu(), 0), 0);
            for (const KwPlatformMenuItemRecord& item : KwPlatformMenuItems(roles)) {
                Add(item);
            }
        }
        return out;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{400, 500};
    CConfManage m_Manage;
    CVLWindow& m_Window = m_Manage.m_VLWindow;
    CRecordingConference m_Conference;
};

using Items = std::map<UINT, std::string>;

TEST_F(VLWindowMenuTest, ItemsFollowRoleSelectionAndState)
{
    const struct
    {
        const char* m_pszWhat;
        CQuenRosterInfo m_Me;
        std::vector<CQuenRosterInfo> m_Others;
        DWORD m_dwSelect; // 0: none
        bool m_bYoung;
        bool m_bMain;
        Items m_Expected;
    } cases[] = {
        {"host on a plain attendee with camera, microphone and raised hand",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera | kMic | KW_STATE_HAND)},
         11,
         false,
         false,
         {{40066, "e"},
          {40067, "e"},
          {40068, "e"},
          {40069, "g"},
          {40056, "e"},
          {40057, "e"},
          {40058, "e"},
          {40060, "e"},
          {40122, "e"},
          {40054, "e"},
          {40055, "e"},
          {40125, "e"},
          {40126, "e"},
          {40123, "g"},
          {40127, "e"},
          {40065, "e"}}},
        {"host on someone who joined under five seconds ago: no role changes yet",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, kVideo | kMic | KW_STATE_NEW_AUDIO)},
         11,
         true,
         false,
         {{40066, "g"},
          {40067, "g"},
          {40068, "g"},
          {40069, "g"},
          {40056, "e"},
          {40057, "e"},
          {40059, "e"},
          {40061, "e"},
          {40122, "e"},
          {40054, "g"},
          {40055, "g"},
          {40125, "e"},
          {40126, "e"},
          {40123, "g"},
          {40127, "e"},
          {40065, "e"}}},
        {"host on an assistant in the main meeting: no assistant, presenter, sharing or rename items",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ASSISTANT)},
         11,
         false,
         true,
         {{40066, "e"},
          {40067, "g"},
          {40068, "g"},
          {40069, "e"},
          {40056, "g"},
          {40057, "e"},
          {40058, "g"},
          {40060, "g"},
          {40122, "g"},
          {40054, "g"},
          {40123, "g"},
          {40065, "g"}}},
        {"assistant on a presenter: the manager popup without roles or ejection",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_PRESENTOR, kCamera)},
         11,
         false,
         false,
         {{40056, "g"},
          {40057, "e"},
          {40058, "e"},
          {40060, "g"},
          {40122, "g"},
          {40054, "g"},
          {40055, "g"},
          {40125, "e"},
          {40126, "e"},
          {40123, "g"},
          {40127, "g"}}},
        {"plain attendee: only chat with the right, video with the right",
         Rec(10, "Me", ROLE_ATTENDEE, 0, KW_PRI_VIEW_VIDEO),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)},
         11,
         false,
         false,
         {{40057, "g"}, {40058, "e"}, {40122, "g"}, {40127, "g"}}},
        {"plain attendee without the video right",
         Rec(10, "Me", ROLE_ATTENDEE, 0, KW_PRI_PRIVATE_CHAT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)},
         11,
         false,
         false,
         {{40057, "e"}, {40058, "g"}, {40122, "g"}, {40127, "g"}}},
        {"open videos at the limit gray view video, close stays",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera), Rec(12, "Bob", ROLE_ATTENDEE, kVideo),
          Rec(13, "Cy", ROLE_ATTENDEE, kVideo)},
         11,
         false,
         false,
         {{40056, "e"},
          {40057, "e"},
          {40058, "g"},
          {40060, "g"},
          {40122, "g"},
          {40054, "g"},
          {40055, "g"},
          {40125, "e"},
          {40126, "e"},
          {40123, "g"},
          {40127, "g"}}},
        {"the host's limit is its own",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera), Rec(12, "Bob", ROLE_ATTENDEE, kVideo),
          Rec(13, "Cy", ROLE_ATTENDEE, kVideo)},
         11,
         false,
         true,
         {{40066, "e"},
          {40067, "g"},
          {40068, "g"},
          {40069, "g"},
          {40056, "e"},
          {40057, "e"},
          {40058, "e"},
          {40060, "g"},
          {40122, "g"},
          {40054, "g"},
          {40123, "g"},
          {40065, "e"}}},
        {"no selection keeps only all hands down",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, KW_STATE_HAND)},
         0,
         false,
         false,
         {{40055, "e"}}},
        {"no selection in the main meeting keeps nothing",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann")},
         0,
         false,
         true,
         {}},
        {"an H.323 entry: eject, no roles, rights or chat",
         Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE | KW_ROLE_H323, kMic)},
         11,
         false,
         false,
         {{40066, "g"},
          {40067, "g"},
          {40068, "g"},
          {40069, "g"},
          {40056, "g"},
          {40057, "g"},
          {40058, "g"},
          {40060, "e"},
          {40122, "g"},
          {40054, "g"},
          {40055, "g"},
          {40125, "g"},
          {40126, "g"},
          {40123, "g"},
          {40127, "e"},
          {40065, "e"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Window.DestroyWindow();
        m_Window.ResetList();
        m_Manage.m_bHostSeen = 0;
        m_Manage.m_bMainConf = c.m_bMain ? 1 : 0;
        Join(c.m_Me, c.m_Others, c.m_bYoung);
        if (c.m_dwSelect != 0) {
            Select(c.m_dwSelect);
        }
        EXPECT_EQ(Menu(), c.m_Expected);
    }
}

TEST_F(VLWindowMenuTest, MenuNeedsARightClickCommandsAndLoadedPopup)
{
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann")});
    Select(11);
    EXPECT_TRUE(Menu(false).empty()) << "a keyboard menu shows nothing";
    EXPECT_FALSE(Menu(true).empty());
    ASSERT_EQ(KwPlatformMenuRecords().size(), 1u);
    EXPECT_EQ(KwPlatformMenuRecords()[0].m_Owner, m_Window.GetList().m_hWnd);
    EXPECT_TRUE(Menu(false).empty()) << "the right click counts once";
}

TEST_F(VLWindowMenuTest, CameraRowOffersOnlyTheVideoItems)
{
    m_Manage.m_ConfCreateInfo.m_dwVideoChannelsForHost = 9;
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_HOST)});
    m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
    // A second camera makes the cameras rows of their own.
    for (DWORD camera : {21u, 22u}) {
        VLChange change =
            m_Manage.m_ConfVLManage.AddChildVisitor(Rec(11, "Ann").GetUserId(), Rec(camera, "Cam", 0, kCamera));
        ASSERT_TRUE(change.IsSuccess());
    }
    m_Window.Refill(TRUE);
    Pump();
    Select(21);
    EXPECT_EQ(Menu(), (Items{{40058, "e"}}));
}

TEST_F(VLWindowMenuTest, RoleCommandsSendTheRoleWords)
{
    constexpr DWORD kLow = 0x00000100u;
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwMe;
        std::vector<CQuenRosterInfo> m_Others;
        UINT m_nCommand;
        std::vector<CChange> m_Roles;
        std::vector<CChange> m_Statuses;
    } cases[] = {
        {"hand the host role over, keeping my presenter bit for the new host",
         ROLE_HOST | ROLE_PRESENTOR | kLow,
         {Rec(11, "Ann", ROLE_ASSISTANT | kLow, KW_STATE_HAND)},
         IDM_POP_ROLE2HOST,
         {{ROLE_HOST | ROLE_PRESENTOR | kLow, ROLE_ATTENDEE | kLow, Id(10)},
          {ROLE_ASSISTANT | kLow, ROLE_HOST | ROLE_PRESENTOR | kLow, Id(11)}},
         {{KW_STATE_HAND, 0, Id(11)}}},
        {"a presenter made assistant gives the presenter bit back to me",
         ROLE_HOST,
         {Rec(11, "Ann", ROLE_PRESENTOR)},
         IDM_POP_ROLE2ASSISTANT,
         {{ROLE_PRESENTOR, ROLE_ASSISTANT, Id(11)}, {ROLE_HOST, ROLE_HOST | ROLE_PRESENTOR, Id(10)}},
         {}},
        {"a new presenter takes the bit from the latest presenter first",
         ROLE_HOST,
         {Rec(11, "Ann", ROLE_PRESENTOR), Rec(12, "Bob", ROLE_ASSISTANT, KW_STATE_HAND)},
         IDM_POP_ROLE2APRESENTOR,
         {{ROLE_PRESENTOR, 0, Id(11)}, {ROLE_ASSISTANT, ROLE_PRESENTOR, Id(12)}},
         {{KW_STATE_HAND, 0, Id(12)}}},
        {"a presenter made attendee gives the presenter bit back to me",
         ROLE_HOST,
         {Rec(11, "Ann", ROLE_PRESENTOR | kLow)},
         IDM_POP_ROLE2ATTENDEE,
         {{ROLE_HOST, ROLE_HOST | ROLE_PRESENTOR, Id(10)}, {ROLE_PRESENTOR | kLow, ROLE_ATTENDEE | kLow, Id(11)}},
         {}},
        {"a host role hand-over needs me to be host", ROLE_ASSISTANT, {Rec(11, "Ann")}, IDM_POP_ROLE2HOST, {}, {}},
        {"hand down of a raised hand",
         ROLE_ASSISTANT,
         {Rec(11, "Ann", ROLE_ATTENDEE, KW_STATE_HAND | kMic)},
         IDM_POP_HAND_DOWN,
         {},
         {{KW_STATE_HAND | kMic, kMic, Id(11)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Window.DestroyWindow();
        m_Window.ResetList();
        m_Conference.m_Roles.clear();
        m_Conference.m_Statuses.clear();
        Join(Rec(10, "Me", c.m_dwMe), c.m_Others);
        Select(c.m_Others.back().User2NodeId() == Rec(12, "x").User2NodeId() ? 12 : 11);
        SendMessageW(m_Window.m_hWnd, WM_VL_LIST_COMMAND, c.m_nCommand, 0);
        EXPECT_EQ(m_Conference.m_Roles, c.m_Roles);
        EXPECT_EQ(m_Conference.m_Statuses, c.m_Statuses);
    }
}

TEST_F(VLWindowMenuTest, FifthAssistantIsRefusedWithTheLimitMessage)
{
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "A1", ROLE_ASSISTANT), Rec(12, "A2", ROLE_ASSISTANT),
                                    Rec(13, "A3", ROLE_ASSISTANT), Rec(14, "A4", ROLE_ASSISTANT), Rec(15, "Ann")});
    Select(15);
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_Window.OnCommand(IDM_POP_ROLE2ASSISTANT);
    EXPECT_TRUE(m_Conference.m_Roles.empty());
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "A meeting has at most four assistants.");
    EXPECT_EQ(boxes[0].m_caption, "Assistants");
    EXPECT_EQ(boxes[0].m_type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(VLWindowMenuTest, EjectOnlyAfterYes)
{
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann"), Rec(12, "Bob", ROLE_ATTENDEE, KW_STATE_HAND)});
    Select(11);
    KwPlatformMessageBoxPushAnswer(IDNO);
    m_Window.OnCommand(IDM_POP_EJECT);
    EXPECT_TRUE(m_Conference.m_Ejected.empty());
    KwPlatformMessageBoxPushAnswer(IDYES);
    m_Window.OnCommand(IDM_POP_EJECT);
    EXPECT_EQ(m_Conference.m_Ejected, std::vector<DWORD>{Id(11)});
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].m_text, "Do you want to remove Ann from the meeting?");
    EXPECT_EQ(boxes[1].m_caption, "Remove an attendee");
    EXPECT_EQ(boxes[1].m_type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // All hands down needs no selection; nothing at all while the commands are off.
    m_Window.OnCommand(IDM_POP_ALL_HANDS_DOWN);
    EXPECT_EQ(m_Conference.m_Statuses, (std::vector<CChange>{{KW_STATE_HAND, 0, Id(12)}}));
}

TEST_F(VLWindowMenuTest, RightsDialogSendsTheChangedPrivilegeOnlyOnOk)
{
    constexpr DWORD kOld = 0x80000000u | 0x00000005u; // bits below 17 have no box and are dropped
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_ATTENDEE, 0, kOld)});
    Select(11);
    bool preset = false;
    for (int button : {IDCANCEL, IDOK}) {
        KwPlatformDialogSteps steps;
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            // Box 0 holds bit 31.
            preset = SendMessageW(GetDlgItem(dialog, CUserPrivilegeDlg::kBoxIds[0]), BM_GETCHECK, 0, 0) == BST_CHECKED;
            return true;
        };
        steps.m_Button = button;
        KwPlatformDialogPushSteps(steps);
        m_Window.OnCommand(IDM_POP_PRIVILEGE);
        EXPECT_TRUE(preset);
    }
    EXPECT_EQ(m_Conference.m_Privileges, (std::vector<CChange>{{kOld, 0x80000000u, Id(11)}}));
}

} // namespace vlmenu
