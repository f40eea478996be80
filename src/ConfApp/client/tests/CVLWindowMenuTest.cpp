// The attendee list's context menu: the items each local role may use for the selected row, as the platform shows
// them; the role, hand and ejection requests its commands send, the assistant limit and the ejection question; what
// roster updates send on: replaced logins, MCU addresses, the privilege hand-over, resources 8 and 9, renames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "AVManage.h"
#include "CVLWindow.h"
#include "ComponentContainer.h"
#include "ComponentFeatures.h"
#include "ConfManage.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"
#include "RosterTestRecords.h"
#include "UserDataInfo.h"
#include "UserPrivilegeDlg.h"
#include "UpdateRoster.h"
#include "SessionKey.h"

using namespace MeetCoreWindowKit;
using CChange = CRecordingConference::CRoleChange;

namespace vlmenu {

using rostertest::Rec;
using rostertest::Utf16Name;

// The user id as a number, the form in which role, status and privilege changes and the component
// log name a user. Rows and model entries are looked up by User2NodeId() instead. The name "x" is
// a filler, since only the id is read.
DWORD Id(DWORD aNode)
{
    return Rec(aNode, "x").GetUserId().GetBuffer();
}

constexpr DWORD kCamera = KW_STATE_CAMERA;
constexpr DWORD kMic = KW_STATE_MICROPHONE;
// A camera whose video is open. kCamera alone is a camera that could be opened, and the video
// limit counts the open ones.
constexpr DWORD kVideo = KW_STATE_CAMERA | KW_STATE_NEW_VIDEO;

// The calls' words as the fake components log them.
std::string Int(DWORD aNode)
{
    // The microphone and volume calls are logged with a signed id, the video calls with an
    // unsigned one. For 0x80000001 this gives -2147483647 where Word gives 2147483649, so the two
    // must not be swapped in an expected line.
    return std::to_string(static_cast<int>(aNode));
}
std::string Word(DWORD aNode)
{
    return std::to_string(aNode);
}

// The fake voice, video and chat components that the requests reach, loaded from their own folder; their feature
// calls are read back from the log they write.
class CFakeComponents
{
public:
    explicit CFakeComponents(CConfManage& aManage) : m_Manage(aManage)
    {
        // mkdtemp writes the name it chose into this array, so it has to be a writable buffer and
        // not a pointer to a literal.
        char folder[] = "/tmp/kwvlrequestXXXXXX";
        EXPECT_NE(mkdtemp(folder), nullptr);
        m_strFolder = folder;
        m_strLog = m_strFolder + "/calls.txt";
        // Set before any component is loaded, so that the path is already there when the first one
        // wants to log.
        setenv("KW_FAKE_COMPONENT_LOG", m_strLog.c_str(), 1);
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    }
    ~CFakeComponents()
    {
        // The three managers have different types, so each is cast to the common base to share one
        // loop. They are emptied first, while the log variable and the folder still exist.
        for (CComponentManage* manage : {static_cast<CComponentManage*>(&m_Manage.m_VoiceManage),
                                         static_cast<CComponentManage*>(&m_Manage.m_VideoManage),
                                         static_cast<CComponentManage*>(&m_Manage.m_ChatManage)}) {
            manage->RemoveComponentBase(0);
        }
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        // rmdir removes only an empty folder, so the log has to go before it.
        unlink(m_strLog.c_str());
        rmdir(m_strFolder.c_str());
    }
    CFakeComponents(const CFakeComponents&) = delete;
    CFakeComponents& operator=(const CFakeComponents&) = delete;

    // Call it after Join: the component is created with the local user's record and id, which Join
    // puts into m_ConfCreateInfo. A result of 0 means that no component was created.
    void Load(CComponentManage& aManage, int aInterface, int aType)
    {
        const CSessionKey key(0x4, 1);
        const CQuenSID self = m_Manage.m_ConfCreateInfo.m_UserInfo.GetUserId();
        // The session argument is only an address. No ISessionClient object stands behind
        // m_nSession, so nothing may call through it.
        EXPECT_NE(aManage.CreateComponent(aInterface, aType, nullptr, &key,
                                          reinterpret_cast<ISessionClient*>(&m_nSession),
                                          &m_Manage.m_ConfCreateInfo.m_UserInfo, 0, &self, &self),
                  0u);
    }
    void LoadVoice() { Load(m_Manage.m_VoiceManage, KW_IID_COMPONENT_AV, KW_COMPONENT_TYPE_VOICE); }
    void LoadVideo() { Load(m_Manage.m_VideoManage, KW_IID_COMPONENT_AV, KW_COMPONENT_TYPE_VIDEO); }
    // The requests logged since the last look.
    std::vector<std::string> Calls(const std::set<std::string>& kRequests = {"PassMicro", "PassBackMicro",
                                                                             "StartUserVideo", "StopUserVideo",
                                                                             "VolumeControl", "StartPrivateChat"})
    {
        // The file is read from the start each time, and lines before m_nRead are skipped by
        // counting.
        std::ifstream in(m_strLog);
        std::vector<std::string> out;
        int line = 0;
        for (std::string text; std::getline(in, text); ++line) {
            // The request is the second word. In "kwav PassMicro 5" the spaces are at 4 and 14, so
            // nine characters from 5 are taken. Without a second space the length becomes huge and
            // substr stops at the end of the line.
            const size_t first = text.find(' ');
            const size_t second = text.find(' ', first + 1);
            if (line >= m_nRead && first != std::string::npos &&
                kRequests.count(text.substr(first + 1, second - first - 1)) != 0) {
                out.push_back(text);
            }
        }
        // Lines that the filter left out count as read too, so they will not turn up in a later
        // call with another set. Tests also call this function just to drop what loading has
        // logged.
        m_nRead = line;
        return out;
    }

private:
    // A reference, so the object has to end before the manager does; the tests keep it as a local,
    // which is gone before the fixture is taken down.
    CConfManage& m_Manage;
    std::string m_strFolder;
    std::string m_strLog;
    int m_nSession = 0;
    int m_nRead = 0;
};

using Calls = std::vector<std::string>;

// Drives the attendee window that lives inside CConfManage. Roster batches and commands go in
// through the window or the manager, and what would go to the server ends up in m_Conference as
// old value, new value and user id.
class VLWindowMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The menu and message box records belong to the platform layer and not to the fixture, so
        // those of an earlier test have to be dropped.
        KwPlatformMenuClearRecords();
        KwPlatformMessageBoxClearRecords();
        // The two limits differ on purpose: with two videos open an assistant is at the limit
        // while a host may still open a third.
        m_Manage.m_ConfCreateInfo.m_dwVideoChannels = 2;
        m_Manage.m_ConfCreateInfo.m_dwVideoChannelsForHost = 3;
        // The window is told that each component is ready, so menu states can be tested without
        // loading one.
        m_Window.m_IsReady = [](const CComponentManage&) { return TRUE; };
        m_Manage.SetConference(&m_Conference);
    }
    void TearDown() override
    {
        // m_Conference is declared after m_Manage and so is destroyed first. The manager must let
        // go of it before that happens.
        m_Manage.SetConference(nullptr);
        KwPlatformMenuClearScript();
        KwPlatformMessageBoxClearScript();
    }
    // Me first, then the others; joins then age past the five seconds unless aYoung.
    void Join(const CQuenRosterInfo& aMe, const std::vector<CQuenRosterInfo>& aOthers, bool aYoung = false)
    {
        // The local user has to be known before the window is created and before the others
        // arrive. Join does not empty the list: tests that join more than once destroy the window
        // and reset the list first.
        m_Manage.m_ConfCreateInfo.m_UserInfo = aMe;
        // A failed ASSERT returns from Join alone; the calling test goes on and will report
        // further failures.
        ASSERT_NE(m_Window.Create(m_Parent.m_hWnd, RECT{0, 0, 232, 400}, WS_CHILD | WS_VISIBLE), nullptr);
        std::vector<CUpdateRoster> batch(aOthers.size());
        for (size_t i = 0; i < aOthers.size(); ++i) {
            batch[i].m_UpdateType = UPDATE_TYPE_ADD;
            batch[i].m_RosterInfo = aOthers[i];
        }
        m_Window.OnConferenceRoster(static_cast<WORD>(batch.size()), batch.data());
        // One second stays below the five second limit and six seconds passes it.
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
            // The row's param holds the node id, so the search does not depend on how the list is
            // sorted or grouped.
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
        // Queued before the menu opens, because a popup does not return until it gets an answer.
        // Command 0 stands for dismissing it.
        KwPlatformMenuPushCommand(0);
        // The window shows its menu only if a right button press came before the menu message, so
        // leaving this out imitates the keyboard.
        if (aRightClick) {
            SendMessageW(m_Window.m_hWnd, WM_RBUTTONDOWN, 0, 0);
        }
        SendMessageW(m_Window.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_Window.m_hWnd), MAKELPARAM(50, 60));
        std::map<UINT, std::string> out;
        const std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
        if (shown.empty()) {
            // No menu took the queued answer, and left in place it would answer the next one.
            KwPlatformMenuClearScript();
            return out;
        }
        auto Add = [&](const KwPlatformMenuItemRecord& aItem) {
            // Entries with id 0, such as separators, have no command to report.
            if (aItem.m_Id != 0) {
                std::string state = (aItem.m_State & (MF_GRAYED | MF_DISABLED)) != 0 ? "g" : "e";
                out[aItem.m_Id] = state + ((aItem.m_State & MF_CHECKED) != 0 ? "c" : "");
            }
        };
        for (const KwPlatformMenuItemRecord& item : shown.back().m_Items) {
            Add(item);
        }
        // A manager's menu begins with a popup for the roles. The record lists the entries of the
        // shown level, so the role entries are read from the menu handle itself.
        const std::vector<KwPlatformMenuItemRecord>& top = shown.back().m_Items;
        if (!top.empty() && (top.front().m_State & MF_POPUP) != 0) {
            HMENU roles = GetSubMenu(GetSubMenu(m_Window.GetContextMenu(), 0), 0);
            for (const KwPlatformMenuItemRecord& item : KwPlatformMenuItems(roles)) {
                Add(item);
            }
        }
        return out;
    }

    // The picture a column of aNode's row shows, -1 for none.
    int Picture(DWORD aNode, int aColumn)
    {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        // Looks the row up each time, because roster changes can move it.
        item.iItem = m_Window.FindRow(Rec(aNode, "x").User2NodeId());
        item.iSubItem = aColumn;
        SendMessageW(m_Window.GetList().m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    void Click(HWND aButton)
    {
        // Sends the notification straight to the window, which tells its buttons apart by the
        // handle since the id is 0. This also works for a hidden or disabled button, so a test can
        // check that the handler itself refuses.
        SendMessageW(m_Window.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(aButton));
    }
    // All entries go out in one call with the same update type, as one batch.
    void Roster(CUpdateType aType, const std::vector<CQuenRosterInfo>& aEntries)
    {
        std::vector<CUpdateRoster> batch(aEntries.size());
        for (size_t i = 0; i < aEntries.size(); ++i) {
            batch[i].m_UpdateType = aType;
            batch[i].m_RosterInfo = aEntries[i];
        }
        m_Window.OnConferenceRoster(static_cast<WORD>(batch.size()), batch.data());
        Pump();
    }
    // An empty list again, then me and the others, with nothing recorded yet.
    void Refresh(const CQuenRosterInfo& aMe, const std::vector<CQuenRosterInfo>& aOthers)
    {
        // Unlike Join this keeps the window, and empties the list and the resources instead.
        m_Window.ResetList();
        m_Manage.m_ResourceList.RemoveAll();
        m_Manage.m_ConfCreateInfo.m_UserInfo = aMe;
        Roster(UPDATE_TYPE_ADD, aOthers);
        // Cleared last, so that whatever the joins above sent is not taken for a result of the
        // step under test.
        m_Conference.m_Resources.clear();
        m_Conference.m_Privileges.clear();
    }
    // The nodes of a model list, sorted.
    static std::vector<DWORD> Nodes(const VistorList* aHead)
    {
        std::vector<DWORD> out;
        // Walks the model's linked list. Both this result and that of NodeIds are sorted, so a
        // comparison checks who is listed and not in which order.
        for (const VistorList* node = aHead; node != nullptr; node = node->pNext) {
            out.push_back(node->userInfo.User2NodeId());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<DWORD> NodeIds(std::vector<DWORD> aNodes)
    {
        for (DWORD& node : aNodes) {
            node = Rec(node, "x").User2NodeId();
        }
        std::sort(aNodes.begin(), aNodes.end());
        return aNodes;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{400, 500};
    CConfManage m_Manage;
    // Bound to a member of m_Manage, so it has to stay declared after it.
    CVLWindow& m_Window = m_Manage.m_VLWindow;
    CRecordingConference m_Conference;
};

using Items = std::map<UINT, std::string>;

TEST_F(VLWindowMenuTest, ItemsFollowRoleSelectionAndState)
{
    // The limit cases use the numbers from SetUp. Bob and Cy have their videos open, which makes
    // two: for the assistant that equals the limit of 2 and 40058 is gray, while the host's limit
    // of 3 leaves it enabled.
    const struct
    {
        const char* m_pszWhat;
        CQuenRosterInfo m_Me;
        std::vector<CQuenRosterInfo> m_Others;
        DWORD m_dwSelect; // 0: none
        bool m_bYoung;
        bool m_bMain;
        // The whole map is compared. An item that the window removes from the menu must be absent
        // here, which is different from an item shown gray.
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
        // The manager and its model outlive each case, so the window and the list are both cleared
        // before the next join.
        m_Window.DestroyWindow();
        m_Window.ResetList();
        // Reset as well, so that a host in one case does not carry over into the next.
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
    // Row 11 is selected and the user is a host, so the lack of a right click is the one thing
    // that keeps the menu away.
    EXPECT_TRUE(Menu(false).empty()) << "a keyboard menu shows nothing";
    EXPECT_FALSE(Menu(true).empty());
    // Menu clears the records when it starts, so the single record belongs to the call above.
    ASSERT_EQ(KwPlatformMenuRecords().size(), 1u);
    EXPECT_EQ(KwPlatformMenuRecords()[0].m_Owner, m_Window.GetList().m_hWnd);
    // Showing the menu uses up the right click, and each further menu needs a new one.
    EXPECT_TRUE(Menu(false).empty()) << "the right click counts once";
}

TEST_F(VLWindowMenuTest, CameraRowOffersOnlyTheVideoItems)
{
    // Well above the number of videos here, so the limit cannot gray the item.
    m_Manage.m_ConfCreateInfo.m_dwVideoChannelsForHost = 9;
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_HOST)});
    m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
    // A second camera makes the cameras rows of their own.
    for (DWORD camera : {21u, 22u}) {
        // Adds the cameras to the model directly and not through a roster batch, so the window
        // knows nothing of them until Refill.
        VLChange change =
            m_Manage.m_ConfVLManage.AddChildVisitor(Rec(11, "Ann").GetUserId(), Rec(camera, "Cam", 0, kCamera));
        ASSERT_TRUE(change.IsSuccess());
    }
    m_Window.Refill(TRUE);
    Pump();
    Select(21);
    // Neither roles nor chat nor ejection apply to a camera, so a single item is left even for a
    // host.
    EXPECT_EQ(Menu(), (Items{{40058, "e"}}));
}

TEST_F(VLWindowMenuTest, RoleCommandsSendTheRoleWords)
{
    // A bit outside the roles used here. It has to come through each role change untouched, for
    // the sender and for the receiver.
    constexpr DWORD kLow = 0x00000100u;
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwMe;
        std::vector<CQuenRosterInfo> m_Others;
        UINT m_nCommand;
        // Compared in order, and the order depends on the command. When a presenter becomes
        // assistant, Ann's change goes out before mine; when she becomes attendee, mine goes out
        // before hers.
        std::vector<CChange> m_Roles;
        // Giving a role to someone with a raised hand also lowers the hand, as a separate status
        // change. Other status bits stay: lowering the hand of a user with a microphone goes from
        // hand plus microphone to microphone.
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
        // Cleared before Join, so a change sent by the joining itself would fail the comparisons
        // below as well.
        m_Conference.m_Roles.clear();
        m_Conference.m_Statuses.clear();
        Join(Rec(10, "Me", c.m_dwMe), c.m_Others);
        // The selected attendee is the last one of the case, so the presenter case acts on Bob
        // while Ann still holds the presenter bit.
        Select(c.m_Others.back().User2NodeId() == Rec(12, "x").User2NodeId() ? 12 : 11);
        // The command takes the way it has in use: the list posts this message to its parent with
        // the command in the word parameter.
        SendMessageW(m_Window.m_hWnd, WM_VL_LIST_COMMAND, c.m_nCommand, 0);
        EXPECT_EQ(m_Conference.m_Roles, c.m_Roles);
        EXPECT_EQ(m_Conference.m_Statuses, c.m_Statuses);
    }
}

TEST_F(VLWindowMenuTest, FifthAssistantIsRefusedWithTheLimitMessage)
{
    // Four assistants are the limit, so node 15 would be the fifth.
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "A1", ROLE_ASSISTANT), Rec(12, "A2", ROLE_ASSISTANT),
                                    Rec(13, "A3", ROLE_ASSISTANT), Rec(14, "A4", ROLE_ASSISTANT), Rec(15, "Ann")});
    Select(15);
    // The answer must be waiting before the command runs, because the message box blocks until it
    // has one.
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_Window.OnCommand(IDM_POP_ROLE2ASSISTANT);
    // The refusal comes before anything is sent, so there is no half-made role change to undo.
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
    // No comes first. The single ejection expected after the second command then also proves that
    // the first one sent nothing.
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
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by habit removes nobody.
    EXPECT_EQ(boxes[1].m_type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // All hands down needs no selection; nothing at all while the commands are off.
    m_Window.OnCommand(IDM_POP_ALL_HANDS_DOWN);
    // Ann is still selected, yet the change is for Bob: the command goes by raised hands and not
    // by the selection.
    EXPECT_EQ(m_Conference.m_Statuses, (std::vector<CChange>{{KW_STATE_HAND, 0, Id(12)}}));
}

TEST_F(VLWindowMenuTest, RightsDialogSendsTheChangedPrivilegeOnlyOnOk)
{
    constexpr DWORD kOld = 0x80000000u | 0x00000005u; // bits below 17 have no box and are dropped
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_ATTENDEE, 0, kOld)});
    Select(11);
    bool preset = false;
    for (int button : {IDCANCEL, IDOK}) {
        // The dialog is modal and OnCommand does not return while it is open, so the steps are
        // queued first and run from inside it. Until the dialog exists, m_Ready answers false.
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
    // One change for two dialogs, so Cancel sent nothing. No box was touched, yet the value goes
    // from 0x80000005 to 0x80000000, because OK builds the word from the boxes and the low bits
    // have none.
    EXPECT_EQ(m_Conference.m_Privileges, (std::vector<CChange>{{kOld, 0x80000000u, Id(11)}}));
}

// Node aNode logged in as the user of node aUser.
CQuenRosterInfo Login(DWORD aNode, DWORD aUser, const char* aName, DWORD aRole = ROLE_ATTENDEE)
{
    CQuenRosterInfo info = Rec(aNode, aName, aRole);
    // Giving the entry the user id of another node makes the two entries one person, while the
    // node id stays its own. Login(21, 11, ...) is Ann's user on a second machine.
    info.SetImUserId(CCmUserID(7, aUser));
    return info;
}

TEST_F(VLWindowMenuTest, SameUserIdEntriesReplaceTheOlderNodeOrAreDropped)
{
    Join(Rec(10, "Me"), {});
    const struct
    {
        const char* m_pszWhat;
        CQuenRosterInfo m_Entry;
        // The expected members of the main list, with the local user always among them. Audience
        // logins are kept in a list of their own.
        std::vector<DWORD> m_Listed;
        std::vector<DWORD> m_Audience;
    } cases[] = {
        {"Ann's second login replaces her first", Login(21, 11, "Ann"), {10, 12, 21}, {}},
        {"Ann's login as audience takes her row away", Login(22, 11, "Ann", VL_ROLE_AUDIENCE), {10, 12}, {22}},
        {"a login with the local user's id is dropped", Login(23, 10, "Me"), {10, 11, 12}, {}},
        {"and so is one as audience", Login(24, 10, "Me", VL_ROLE_AUDIENCE), {10, 11, 12}, {}},
        {"the same node again is only an update", Rec(11, "Annie"), {10, 11, 12}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        Refresh(Rec(10, "Me"), {Rec(11, "Ann"), Rec(12, "Bob")});
        // Ann is selected so that the test can see what becomes of a selection whose row is
        // replaced.
        Select(11);
        ASSERT_NE(m_Window.GetSelectedNode(), nullptr);
        Roster(UPDATE_TYPE_ADD, {c.m_Entry});
        EXPECT_EQ(Nodes(m_Manage.m_ConfVLManage.GetHead()), NodeIds(c.m_Listed));
        EXPECT_EQ(Nodes(m_Manage.m_ConfVLManage.GetAudienceHead()), NodeIds(c.m_Audience));
        // The window must show exactly the rows of the model, so a row left behind by a replaced
        // node would be caught here.
        EXPECT_EQ(static_cast<int>(SendMessageW(m_Window.GetList().m_hWnd, LVM_GETITEMCOUNT, 0, 0)),
                  static_cast<int>(c.m_Listed.size()));
        // The expectation comes from the model. The first two cases remove node 11 and must clear
        // the selection; the other three keep her and must leave it.
        const bool annGone = !m_Manage.m_ConfVLManage.FindVisitorList(Rec(11, "x").GetUserId());
        EXPECT_EQ(m_Window.GetSelectedNode() == nullptr, annGone) << "the replaced node's selection goes with it";
    }
}

// An H.323 terminal reached through the MCU at aMcu (none for an empty text).
CQuenRosterInfo Terminal(DWORD aNode, const char* aMcu, DWORD aRole = ROLE_ATTENDEE | 0x1u)
{
    CQuenRosterInfo info = Rec(aNode, "T", aRole);
    // An empty text leaves the record without extension data, which is the case of a terminal that
    // names no MCU.
    if (*aMcu != '\0') {
        const CKwString address(aMcu);
        CKwString extension;
        // The address travels as item 6 of the user's extension text, and a result of 0 means that
        // the conversion worked.
        EXPECT_EQ(CUserDataInfo::ConvertDataToString(CKwString(), tagUserInfoPair{6, &address, 0}, extension), 0);
        info.SetExtension(extension);
    }
    return info;
}

TEST_F(VLWindowMenuTest, McuAddressesFollowTheTerminalsOfTheRoster)
{
    Join(Rec(10, "Me", ROLE_HOST), {});
    using List = std::vector<CKwString>;
    // The steps build on each other and nothing is reset in between, so their order matters.
    const struct
    {
        const char* m_pszWhat;
        CUpdateType m_Type;
        CQuenRosterInfo m_Entry;
        // The complete list in order of arrival. An address is held once, however many terminals
        // bring it, and is dropped when a listed terminal that carries it leaves, even if another
        // one behind it stays. Node 36 was never listed, so its removal leaves the address alone.
        List m_Mcus;
    } steps[] = {
        {"a terminal brings its MCU", UPDATE_TYPE_ADD, Terminal(31, "10.0.0.9"), {"10.0.0.9"}},
        {"a second one behind it adds nothing", UPDATE_TYPE_ADD, Terminal(32, "10.0.0.9"), {"10.0.0.9"}},
        {"another MCU", UPDATE_TYPE_ADD, Terminal(33, "10.0.0.7"), {"10.0.0.9", "10.0.0.7"}},
        {"an address without the terminal bit",
         UPDATE_TYPE_ADD,
         Terminal(34, "10.0.0.5", ROLE_ATTENDEE),
         {"10.0.0.9", "10.0.0.7"}},
        {"a terminal without an address", UPDATE_TYPE_ADD, Terminal(35, ""), {"10.0.0.9", "10.0.0.7"}},
        {"a leaving terminal takes its MCU", UPDATE_TYPE_REMOVE, Terminal(31, "10.0.0.9"), {"10.0.0.7"}},
        {"one never listed takes nothing", UPDATE_TYPE_REMOVE, Terminal(36, "10.0.0.7"), {"10.0.0.7"}},
        {"the last one", UPDATE_TYPE_REMOVE, Terminal(33, "10.0.0.7"), {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.m_pszWhat);
        Roster(s.m_Type, {s.m_Entry});
        EXPECT_EQ(m_Manage.m_H323MCUIPList, s.m_Mcus);
    }
}

TEST_F(VLWindowMenuTest, PrivilegeHandOverGoesToTheFirstHostThatJoins)
{
    Join(Rec(10, "Me", ROLE_ATTENDEE, 0, 0x1234u), {});
    // Set after Join, so the join itself cannot use it up.
    m_Manage.m_bPriviledgeHandOver = 1;
    m_Conference.m_Privileges.clear();
    Roster(UPDATE_TYPE_ADD, {Rec(11, "Ann", ROLE_PRESENTOR, 0, 0x0Fu)});
    EXPECT_TRUE(m_Conference.m_Privileges.empty()) << "only a host gets it";
    // A presenter leaves the flag set, so the rights go on waiting for a host.
    EXPECT_EQ(m_Manage.m_bPriviledgeHandOver, 1u);
    Roster(UPDATE_TYPE_ADD, {Rec(12, "Hal", ROLE_HOST, 0, 0x0Fu)});
    // The old value is what Hal joined with, 0x0F, and the new one is the local user's own 0x1234.
    EXPECT_EQ(m_Conference.m_Privileges, (std::vector<CChange>{{0x0Fu, 0x1234u, Id(12)}}));
    // Cleared by the first host, which is why Hugo, a host as well, gets nothing below.
    EXPECT_EQ(m_Manage.m_bPriviledgeHandOver, 0u);
    Roster(UPDATE_TYPE_ADD, {Rec(13, "Hugo", ROLE_HOST, 0, 0x0Fu)});
    EXPECT_EQ(m_Conference.m_Privileges.size(), 1u) << "once";
}

TEST_F(VLWindowMenuTest, SharingAndPlayerResourcesFollowPresentorsAndLeavers)
{
    Join(Rec(10, "Me"), {});
    struct CSent
    {
        DWORD m_dwType;
        DWORD m_dwOwner;
        CUpdateType m_Kind;
        // Needed so that two vectors of CSent can be compared.
        bool operator==(const CSent&) const = default;
    };
    using Owners = std::vector<std::pair<DWORD, DWORD>>; // resource type, owner
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwMyRole;
        // What the resource list holds before the step. An owner of 0 counts as no owner. For type
        // 31 the second number is not an owner but a word of rights, here 0x77, which then shows
        // up as the new privilege.
        Owners m_Held;
        CUpdateType m_Type;
        CQuenRosterInfo m_Entry;
        // A presenter claims with ADD in its own name, while a host passes a resource on with
        // MODIFY. When Bob leaves, resource 8 goes from 12 to Ann, node 11, and resource 9 stays
        // because its owner, node 10, is the local user.
        std::vector<CSent> m_Sent;
        std::vector<CChange> m_Privileges;
    } cases[] = {
        {"a presenter's own entry claims both when there are none",
         ROLE_PRESENTOR,
         {},
         UPDATE_TYPE_ADD,
         Rec(10, "Me", ROLE_PRESENTOR),
         {{8, 10, UPDATE_TYPE_ADD}, {9, 10, UPDATE_TYPE_ADD}},
         {}},
        {"only the one without an owner",
         ROLE_PRESENTOR,
         {{8, 0}, {9, 55}},
         UPDATE_TYPE_ADD,
         Rec(10, "Me", ROLE_PRESENTOR),
         {{8, 10, UPDATE_TYPE_ADD}},
         {}},
        {"an attendee claims nothing", ROLE_ATTENDEE, {}, UPDATE_TYPE_ADD, Rec(10, "Me"), {}, {}},
        {"another's entry claims nothing", ROLE_PRESENTOR, {}, UPDATE_TYPE_ADD, Rec(13, "Cy"), {}, {}},
        {"a presenting host also brings its rights to the rights resource",
         ROLE_HOST | ROLE_PRESENTOR,
         {{8, 11}, {9, 11}, {31, 0x77}},
         UPDATE_TYPE_ADD,
         Rec(10, "Me", ROLE_HOST | ROLE_PRESENTOR),
         {},
         {{0, 0x77, Id(10)}}},
        {"a presenter takes back what a leaver held",
         ROLE_PRESENTOR,
         {{8, 11}, {9, 12}},
         UPDATE_TYPE_REMOVE,
         Rec(11, "Ann"),
         {{8, 10, UPDATE_TYPE_ADD}},
         {}},
        {"a host hands what nobody listed holds to the latest presenter",
         ROLE_HOST,
         {{8, 12}, {9, 10}},
         UPDATE_TYPE_REMOVE,
         Rec(12, "Bob"),
         {{8, 11, UPDATE_TYPE_MODIFY}},
         {}},
        {"a host without a presenter keeps them where they are",
         ROLE_HOST,
         {{8, 12}},
         UPDATE_TYPE_REMOVE,
         Rec(11, "Ann", ROLE_PRESENTOR),
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        // Ann is the presenter in each case, so she is the one a host can hand resources to unless
        // she is the leaver.
        Refresh(Rec(10, "Me", c.m_dwMyRole), {Rec(11, "Ann", ROLE_PRESENTOR), Rec(12, "Bob")});
        for (const auto& [type, owner] : c.m_Held) {
            m_Manage.m_ResourceList.Add(CQuenResource(static_cast<RESOURCE_TYPE>(type), CKwString(), owner));
        }
        Roster(c.m_Type, {c.m_Entry});
        std::vector<CSent> sent;
        for (const CUpdateResource& update : m_Conference.m_Resources) {
            sent.push_back(CSent{update.m_Resource.GetType(), update.m_Resource.GetValue(), update.m_UpdateType});
        }
        EXPECT_EQ(sent, c.m_Sent);
        EXPECT_EQ(m_Conference.m_Privileges, c.m_Privileges);
        for (const auto& [type, owner] : c.m_Held) {
            // The requests leave the local list as it was, so every held resource must still have
            // its old owner.
            EXPECT_EQ(m_Manage.FindResource(type)->GetValue(), owner) << "the server's answer moves it here";
        }
    }
}

TEST_F(VLWindowMenuTest, RenameReachesTheCameraRowsAndEveryComponent)
{
    CFakeComponents fakes(m_Manage);
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)});
    fakes.LoadVoice();
    fakes.LoadVideo();
    // Group mode is switched on before the cameras are reported, so that they become children of
    // Ann's entry.
    m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
    for (DWORD camera : {21u, 22u}) {
        CAVCameraInfo info{Rec(camera, "x").GetUserId().GetBuffer(), Utf16Name(camera == 21 ? " front" : " desk"),
                           "dev"};
        m_Manage.m_VideoManage.OnCameraInfoUpdate(0, Id(11), &info);
    }
    // Drops what loading and the camera reports have logged.
    fakes.Calls();
    Roster(UPDATE_TYPE_MODIFY, {Rec(11, "Annie", ROLE_ATTENDEE, kCamera)});
    std::vector<CKwString> names;
    const VistorList* ann = m_Manage.m_ConfVLManage.FindVisitorList(Rec(11, "x").GetUserId());
    // Both pointers are asserted because the loop below reads through them.
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(ann->pChildList, nullptr);
    for (const VistorList* child = ann->pChildList->GetHead(); child != nullptr; child = child->pNext) {
        names.push_back(child->userInfo.GetImUserName());
    }
    // These two bytes are one UTF-16 unit that stands before each camera's name. A rename has to
    // rebuild the whole text from this mark, the new user name and the camera's own name.
    const CKwString corner("\x14\x25", 2);
    EXPECT_EQ(names, (std::vector<CKwString>{corner + Utf16Name("Annie") + Utf16Name(" front"),
                                             corner + Utf16Name("Annie") + Utf16Name(" desk")}));
    // The two lines are identical because both fakes log under the same first word. Their number
    // is what shows that each component was told.
    EXPECT_EQ(fakes.Calls({"UpdateUserName"}),
              (Calls{"kwav UpdateUserName " + Int(Id(11)), "kwav UpdateUserName " + Int(Id(11))}))
        << "the voice and the video component";
}

TEST_F(VLWindowMenuTest, RequestsReachTheVoiceAndVideoComponents)
{
    CFakeComponents fakes(m_Manage);
    // High enough that the video limit plays no part in the requests below.
    m_Manage.m_ConfCreateInfo.m_dwVideoChannelsForHost = 9;
    // Ann has devices but nothing open, Bob has both open and already holds the speak right, and
    // Cy is there to own the two camera rows.
    Join(Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera | kMic),
          Rec(12, "Bob", ROLE_ATTENDEE, kVideo | kMic | KW_STATE_NEW_AUDIO, KW_PRI_SPEAK), Rec(13, "Cy", ROLE_HOST)});
    m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
    for (DWORD camera : {21u, 22u}) {
        ASSERT_TRUE(m_Manage.m_ConfVLManage.AddChildVisitor(Rec(13, "Cy").GetUserId(), Rec(camera, "Cam", 0, kCamera))
                        .IsSuccess());
    }
    m_Window.Refill(TRUE);
    Pump();
    fakes.LoadVoice();
    fakes.LoadVideo();
    fakes.Calls();
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwSelect;
        UINT m_nCommand;
        // A video request carries the user and then the camera. An attendee's own row has 0 as
        // camera; camera row 21 is turned into its owner 13 with 21 as the camera.
        Calls m_Calls;
        // Empty when no right changes. Bob already has his video, his microphone and the speak
        // right, so allowing him to speak sends neither a call nor a privilege.
        std::vector<CChange> m_Privileges;
    } cases[] = {
        {"give the microphone", 11, IDM_POP_ALLOW_AUDIO, {"kwav PassMicro " + Int(Id(11))}, {}},
        {"take it back", 12, IDM_POP_AUDIO_CANCEL, {"kwav PassBackMicro " + Int(Id(12))}, {}},
        {"open a video on the attendee's own node",
         11,
         IDM_POP_VIEW_VIDEO,
         {"kwav StartUserVideo " + Word(Id(11)) + " 0"},
         {}},
        {"close an open video", 12, IDM_POP_VIDEO_CANCEL, {"kwav StopUserVideo " + Word(Id(12)) + " 0"}, {}},
        {"a video that is not open is not closed", 11, IDM_POP_VIDEO_CANCEL, {}, {}},
        {"a camera row opens on its owner with the camera shown",
         21,
         IDM_POP_VIEW_VIDEO,
         {"kwav StartUserVideo " + Word(Id(13)) + " " + Word(Id(21))},
         {}},
        {"allow speak opens what is there and grants the right",
         11,
         IDM_POP_ALLOW_SPEAK,
         {"kwav StartUserVideo " + Word(Id(11)) + " 0", "kwav PassMicro " + Int(Id(11))},
         {{0, KW_PRI_SPEAK, Id(11)}}},
        {"cancel speak closes both and withdraws it",
         12,
         IDM_POP_CANCEL_SPEAK,
         {"kwav StopUserVideo " + Word(Id(12)) + " 0", "kwav PassBackMicro " + Int(Id(12))},
         {{KW_PRI_SPEAK, 0, Id(12)}}},
        {"allow speak with everything open only grants", 12, IDM_POP_ALLOW_SPEAK, {}, {}},
        {"volume", 11, IDM_POP_VOLUME, {"kwav VolumeControl " + Int(Id(11))}, {}},
    };
    // The fakes only log and send no status back, so opening or closing something in one case does
    // not change what the next one starts from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Conference.m_Privileges.clear();
        Select(c.m_dwSelect);
        m_Window.OnCommand(c.m_nCommand);
        EXPECT_EQ(fakes.Calls(), c.m_Calls);
        EXPECT_EQ(m_Conference.m_Privileges, c.m_Privileges);
    }
    // Without an entry to act on, the request is dropped and nothing reaches a component.
    m_Window.RequestOP(IDM_POP_ALLOW_AUDIO, nullptr, FALSE);
    EXPECT_TRUE(fakes.Calls().empty());
    // Without the video component only the voice is asked.
    m_Manage.m_VideoManage.RemoveComponentBase(0);
    // Drops what the removal itself may have logged.
    fakes.Calls();
    Select(11);
    m_Window.OnCommand(IDM_POP_ALLOW_SPEAK);
    // Ann still has a closed camera, but with no video component there is no one to ask, and the
    // microphone is passed all the same.
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassMicro " + Int(Id(11))}));
}

TEST_F(VLWindowMenuTest, OwnMicrophoneFollowsTheRightToSendAudio)
{
    CFakeComponents fakes(m_Manage);
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwRole;
        DWORD m_dwStatus;
        // Goes into m_bHostSeen, and while that is 0 SyncOwnAudio asks for nothing. In the last
        // case the component is loaded, so this flag is what holds the request back.
        bool m_bReady;
        Calls m_Calls;
    } cases[] = {
        {"a host that may send audio gets the microphone", ROLE_HOST, kMic, true, {"kwav PassMicro " + Int(Id(10))}},
        {"a presenter whose audio is open keeps it", ROLE_PRESENTOR, kMic | KW_STATE_NEW_AUDIO, true, {}},
        {"a host that may no longer send gives it back",
         ROLE_HOST,
         KW_STATE_NEW_AUDIO,
         true,
         {"kwav PassBackMicro " + Int(Id(10))}},
        {"a plain attendee is left alone", ROLE_ATTENDEE, kMic, true, {}},
        {"nothing before the voice component is ready", ROLE_PRESENTOR, kMic, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Window.DestroyWindow();
        m_Window.ResetList();
        m_Manage.m_bHostSeen = c.m_bReady ? 1 : 0;
        Join(Rec(10, "Me", c.m_dwRole, c.m_dwStatus), {Rec(11, "Ann")});
        // The manager keeps its component from case to case, so it is loaded once.
        if (!m_Manage.m_VoiceManage.HasComponent()) {
            fakes.LoadVoice();
        }
        fakes.Calls();
        // The standing wish for the microphone, which SyncOwnAudio drops once it has asked for it.
        m_Manage.m_bAutoAudio = 1;
        m_Manage.SyncOwnAudio();
        EXPECT_EQ(fakes.Calls(), c.m_Calls);
        // The wish ends only when the microphone was asked for. The first case has one call and a
        // status of kMic, so it drops to 0; giving the microphone back is also one call but with
        // another status, and keeps 1; the plain attendee makes no call and keeps 1.
        EXPECT_EQ(m_Manage.m_bAutoAudio, c.m_Calls.size() == 1 && c.m_dwStatus == kMic ? 0u : 1u);
    }
    // A status change of the right to send runs it again while it is wanted.
    m_Window.DestroyWindow();
    m_Window.ResetList();
    m_Manage.m_bHostSeen = 1;
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann")});
    fakes.Calls();
    m_Manage.m_bAutoAudio = 1;
    // The last two arguments are the old and the new status. The microphone bit appears here, and
    // that is what sets off the request.
    m_Manage.OnUserStatus(Rec(10, "x").GetUserId(), Rec(10, "x").GetUserId(), 0, kMic);
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassMicro " + Int(Id(10))}));
    // The microphone bit is set on both sides and only the hand changes.
    m_Manage.OnUserStatus(Rec(10, "x").GetUserId(), Rec(10, "x").GetUserId(), kMic, kMic | KW_STATE_HAND);
    EXPECT_TRUE(fakes.Calls().empty()) << "only the right to send runs it";
}

TEST_F(VLWindowMenuTest, LeavingCancelsOwnAudioAndVideoBeforeTheComponentsGo)
{
    CFakeComponents fakes(m_Manage);
    // The local user's own video and audio are both open, so leaving has two things to close.
    Join(Rec(10, "Me", ROLE_HOST, kVideo | kMic | KW_STATE_NEW_AUDIO), {Rec(11, "Ann")});
    fakes.LoadVoice();
    fakes.LoadVideo();
    fakes.Calls();
    m_Manage.RemoveAllModules();
    // The requests are logged by the components themselves, so both were still loaded when asked.
    // Audio is given back before the video is stopped.
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassBackMicro " + Int(Id(10)), "kwav StopUserVideo " + Word(Id(10)) + " 0"}));
}

TEST_F(VLWindowMenuTest, SpeakingPictureOnlyForOpenAudio)
{
    Join(Rec(10, "Me", ROLE_HOST),
         {Rec(11, "Ann", ROLE_ATTENDEE, KW_STATE_NEW_AUDIO),
          Rec(12, "Bob", ROLE_ATTENDEE, KW_STATE_NEW_AUDIO | KW_STATE_NEW_AUDIO_MUTE), Rec(13, "Cy")});
    const struct
    {
        DWORD m_dwNode;
        BOOL m_bSpeaking;
        // The steps run on the same rows in turn. When speaking ends the picture falls back to
        // what the status says: 0 for Ann's open audio and 8 for Bob's muted one. Cy has no open
        // audio, so speaking changes nothing for him.
        int m_nPicture;
    } cases[] = {{11, TRUE, 7}, {11, FALSE, 0}, {12, TRUE, 7}, {12, FALSE, 8}, {13, TRUE, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_dwNode);
        m_Manage.SetSpeakingIcon(Id(c.m_dwNode), 0, c.m_bSpeaking);
        EXPECT_EQ(Picture(c.m_dwNode, CVLWindow::COLUMN_TALK), c.m_nPicture);
    }
}

TEST_F(VLWindowMenuTest, ResourceItemsShowTheHolderAndHandTheResourceOver)
{
    // The items for handing over resources are left out of the menu in the main meeting.
    m_Manage.m_bMainConf = 0;
    for (DWORD type : {8u, 9u}) {
        CQuenResource resource;
        // Resource 8 starts with node 11 and resource 9 with node 12, so each attendee is the
        // holder of one and a candidate for the other.
        resource.Reset(static_cast<RESOURCE_TYPE>(type), "", type == 8 ? 11 : 12, 0, 0);
        m_Manage.m_ResourceList.Add(resource);
    }
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann"), Rec(12, "Bob")});
    Select(11);
    Items items = Menu();
    EXPECT_EQ(items[IDM_POP_AS_USER], "gc") << "the holder is checked and cannot be given it again";
    EXPECT_EQ(items[IDM_POP_PLAYER_USER], "e");
    Select(12);
    items = Menu();
    EXPECT_EQ(items[IDM_POP_AS_USER], "e");
    EXPECT_EQ(items[IDM_POP_PLAYER_USER], "gc");
    // Bob is still selected, so resource 8 moves from 11 to 12.
    m_Window.OnCommand(IDM_POP_AS_USER);
    ASSERT_EQ(m_Conference.m_Resources.size(), 1u);
    EXPECT_EQ(static_cast<DWORD>(m_Conference.m_Resources[0].m_Resource.GetType()), 8u);
    EXPECT_EQ(m_Conference.m_Resources[0].m_Resource.GetValue(), 12u);
    // The resource already has a holder, so this is a change and not an addition.
    EXPECT_EQ(m_Conference.m_Resources[0].m_UpdateType, UPDATE_TYPE_MODIFY);
    // The H.323 call goes to the main window as its dialling command.
    m_Manage.m_hMainWnd = m_Parent.m_hWnd;
    m_Window.OnCommand(IDM_POP_H323_CALL);
    MSG message{};
    // The command is posted, so it is still in the queue. PM_REMOVE takes it out before the parent
    // could act on it.
    ASSERT_TRUE(PeekMessageW(&message, m_Parent.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, 40115u);
    m_Manage.m_hMainWnd = nullptr;
}

TEST_F(VLWindowMenuTest, ButtonsFollowRoleRightsAndOwnAudio)
{
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwRole;
        DWORD m_dwStatus;
        DWORD m_dwPri;
        bool m_bHandShown;
        // The picture goes with the state: 205 when the button is disabled, 206 when the user may
        // ask for the microphone and 202 while it is open. The layout button has 207 for disabled
        // and 191 for enabled.
        UINT m_nSpeak; // its picture
        bool m_bSpeak;
        UINT m_nLayout;
        bool m_bLayout;
    } cases[] = {
        {"a plain attendee without rights", ROLE_ATTENDEE, kMic, 0, true, 205, false, 207, false},
        {"with the speak and layout rights", ROLE_ATTENDEE, kMic, 0x80000000u | 0x00040000u, true, 206, true, 191,
         true},
        {"the right without a microphone", ROLE_ATTENDEE, 0, 0x80000000u, true, 205, false, 207, false},
        {"a host with the microphone open", ROLE_HOST, kMic | KW_STATE_NEW_AUDIO, 0, false, 202, true, 191, true},
        {"a presenter has no hand to raise", ROLE_PRESENTOR, kMic, 0, false, 206, true, 191, true},
        {"an assistant", ROLE_ASSISTANT, kMic, 0, true, 206, true, 191, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Window.DestroyWindow();
        m_Window.ResetList();
        // Ann joins as host because the hand button is expected to be enabled in every case, and
        // that needs a host in the meeting.
        Join(Rec(10, "Me", c.m_dwRole, c.m_dwStatus, c.m_dwPri), {Rec(11, "Ann", ROLE_HOST)});
        m_Window.UpdateButtons();
        EXPECT_EQ(IsWindowVisible(m_Window.GetHandButton()) != FALSE, c.m_bHandShown);
        EXPECT_TRUE(IsWindowEnabled(m_Window.GetHandButton())) << "a host is present";
        // The speak right alone is not enough: the third case has it but no microphone, and the
        // button stays disabled.
        EXPECT_EQ(m_Window.GetButtonPicture(m_Window.GetSpeakButton()), c.m_nSpeak);
        EXPECT_EQ(IsWindowEnabled(m_Window.GetSpeakButton()) != FALSE, c.m_bSpeak);
        EXPECT_EQ(m_Window.GetButtonPicture(m_Window.GetLayoutButton()), c.m_nLayout);
        EXPECT_EQ(IsWindowEnabled(m_Window.GetLayoutButton()) != FALSE, c.m_bLayout);
    }
}

TEST_F(VLWindowMenuTest, HandAndSpeakButtonsChangeTheLocalUser)
{
    CFakeComponents fakes(m_Manage);
    // The user has both the microphone and the speak right, so the speak button has something to
    // ask for.
    Join(Rec(10, "Me", ROLE_ATTENDEE, kMic, 0x80000000u), {Rec(11, "Ann", ROLE_HOST)});
    fakes.LoadVoice();
    fakes.Calls();
    Click(m_Window.GetHandButton());
    Click(m_Window.GetHandButton());
    // The old value of the second change already holds the hand bit, so the first click updated
    // the local status at once and did not wait for an answer.
    EXPECT_EQ(m_Conference.m_Statuses,
              (std::vector<CChange>{{kMic, kMic | KW_STATE_HAND, Id(10)}, {kMic | KW_STATE_HAND, kMic, Id(10)}}));
    EXPECT_EQ(m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus(), kMic);
    // A click on the button gives the focus back to the list.
    EXPECT_EQ(GetFocus(), m_Window.GetList().m_hWnd);
    // Apply to speak asks for the microphone, and with it open gives it back; its picture follows.
    Click(m_Window.GetSpeakButton());
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassMicro " + Int(Id(10))}));
    // Plays the server's answer. The click above only asked, and the picture changes with this
    // status.
    m_Manage.OnUserStatus(Rec(10, "x").GetUserId(), Rec(10, "x").GetUserId(), kMic, kMic | KW_STATE_NEW_AUDIO);
    EXPECT_EQ(m_Window.GetButtonPicture(m_Window.GetSpeakButton()), 202u);
    Click(m_Window.GetSpeakButton());
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassBackMicro " + Int(Id(10))}));
    // The server taking the microphone away makes the voice component let it go as well.
    m_Manage.OnUserStatus(Rec(10, "x").GetUserId(), Rec(10, "x").GetUserId(), kMic | KW_STATE_NEW_AUDIO, kMic);
    // No button was clicked this time. Losing the open audio bit is by itself enough to make the
    // request.
    EXPECT_EQ(fakes.Calls(), (Calls{"kwav PassBackMicro " + Int(Id(10))}));
    EXPECT_EQ(m_Window.GetButtonPicture(m_Window.GetSpeakButton()), 206u);
    // A host has no hand to raise.
    m_Conference.m_Statuses.clear();
    m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(ROLE_HOST);
    // The click reaches the handler whatever the button looks like, so this checks the handler's
    // own test of the role.
    Click(m_Window.GetHandButton());
    EXPECT_TRUE(m_Conference.m_Statuses.empty());
}

TEST_F(VLWindowMenuTest, CameraLinksFollowRightsAndTheVideoLimit)
{
    CFakeComponents fakes(m_Manage);
    const struct
    {
        const char* m_pszWhat;
        CQuenRosterInfo m_Me;
        std::vector<CQuenRosterInfo> m_Others;
        // The limit for an assistant is 2. With Bob and Cy open, Ann's closed camera is no link.
        // With Ann and Bob open the count is the same, but her link stays because it closes a
        // video.
        bool m_bLink; // for node 11
    } cases[] = {
        {"a manager's link to a closed camera",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)},
         true},
        {"no camera, no link", Rec(10, "Me", ROLE_ASSISTANT), {Rec(11, "Ann")}, false},
        {"a camera in a sub-conference",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera | KW_STATE_NEW_SUB)},
         false},
        {"a plain attendee needs the video right", Rec(10, "Me"), {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)}, false},
        {"which it has",
         Rec(10, "Me", ROLE_ATTENDEE, 0, KW_PRI_VIEW_VIDEO),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)},
         true},
        {"videos at the limit",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera), Rec(12, "Bob", ROLE_ATTENDEE, kVideo),
          Rec(13, "Cy", ROLE_ATTENDEE, kVideo)},
         false},
        {"an open video stays a link at the limit",
         Rec(10, "Me", ROLE_ASSISTANT),
         {Rec(11, "Ann", ROLE_ATTENDEE, kVideo), Rec(12, "Bob", ROLE_ATTENDEE, kVideo)},
         true},
        {"others' videos barred for me",
         Rec(10, "Me", ROLE_ASSISTANT, KW_STATE_NO_VIDEO),
         {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Window.DestroyWindow();
        m_Window.ResetList();
        Join(c.m_Me, c.m_Others);
        // The row is looked up again for each case, since the list has been filled anew.
        EXPECT_EQ(m_Window.IsLinkItem(m_Window.FindRow(Rec(11, "x").User2NodeId())) != FALSE, c.m_bLink);
    }
    // A click on the link opens a closed video and closes an open one.
    m_Window.DestroyWindow();
    m_Window.ResetList();
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann", ROLE_ATTENDEE, kCamera), Rec(12, "Bob", ROLE_ATTENDEE, kVideo)});
    fakes.LoadVideo();
    fakes.Calls();
    HWND list = m_Window.GetList().m_hWnd;
    m_Window.OnLinkCtrlClick(list, m_Window.FindRow(Rec(11, "x").User2NodeId()), 0);
    m_Window.OnLinkCtrlClick(list, m_Window.FindRow(Rec(12, "x").User2NodeId()), 0);
    // A click with flag 1 asks for nothing, as the log below has two lines for three clicks. The
    // list's link button reports flag 0.
    m_Window.OnLinkCtrlClick(list, m_Window.FindRow(Rec(12, "x").User2NodeId()), 1);
    EXPECT_EQ(fakes.Calls(),
              (Calls{"kwav StartUserVideo " + Word(Id(11)) + " 0", "kwav StopUserVideo " + Word(Id(12)) + " 0"}));
}

TEST_F(VLWindowMenuTest, DeviceStatusGoesOutOnlyForTheLocalUser)
{
    Join(Rec(10, "Me", ROLE_HOST, kMic), {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)});
    m_Window.SetDeviceStatus(Rec(10, "x").GetUserId(), kMic | kCamera);
    m_Window.SetDeviceStatus(Rec(10, "x").GetUserId(), kMic | kCamera); // unchanged: nothing more
    // One entry for two calls. The local record has already taken the new status, so the second
    // call finds no difference.
    EXPECT_EQ(m_Conference.m_Statuses, (std::vector<CChange>{{kMic, kMic | kCamera, Id(10)}}));
    EXPECT_EQ(m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus(), kMic | kCamera);
    // Another attendee's camera picture is drawn again from the model; the word given is not used.
    // The audio/video manager's device handling keeps the camera bits in the model.
    m_Manage.m_ConfVLManage.FindVisitorList(Rec(11, "x").GetUserId())->userInfo.SetStatus(kVideo);
    // Setting the status in the model draws nothing, so the old picture still stands until the
    // window is told to look again.
    EXPECT_EQ(Picture(11, CVLWindow::COLUMN_ICON), 14);
    m_Window.SetDeviceStatus(Rec(11, "x").GetUserId(), 0);
    // The call passed 0, yet the picture is the one for an open video, which can only come from
    // the model.
    EXPECT_EQ(Picture(11, CVLWindow::COLUMN_ICON), 4);
    EXPECT_EQ(m_Conference.m_Statuses.size(), 1u);
}

TEST_F(VLWindowMenuTest, DeviceBitsOfTheAudioVideoManagerGoOutThroughTheList)
{
    constexpr DWORD kBit23 = 0x00800000u;
    constexpr DWORD kBit24 = KW_STATE_NO_VIDEO;
    Join(Rec(10, "Me", ROLE_ATTENDEE, kMic, KW_PRI_VIEW_VIDEO), {Rec(11, "Ann", ROLE_ATTENDEE, kCamera)});
    // The roster does not change in this test, so the row number stays valid to the end.
    const int ann = m_Window.FindRow(Rec(11, "x").User2NodeId());
    EXPECT_TRUE(m_Window.IsLinkItem(ann));
    const struct
    {
        const char* m_pszWhat;
        int m_nCommand;
        int m_nFlag;
        // The status builds up over the steps. It starts at the microphone bit, gains bit 23 and
        // then bit 24, and loses bit 23 while the others stay. Setting a bit that is already set
        // sends nothing.
        std::vector<CChange> m_Sent;
    } steps[] = {
        {"bit 23 on", AV_DEVICE_BIT_23, 1, {{kMic, kMic | kBit23, Id(10)}}},
        {"bit 24 on", AV_DEVICE_BIT_24, 1, {{kMic | kBit23, kMic | kBit23 | kBit24, Id(10)}}},
        {"bit 24 again: nothing", AV_DEVICE_BIT_24, 1, {}},
        {"bit 23 off", AV_DEVICE_BIT_23, 0, {{kMic | kBit23 | kBit24, kMic | kBit24, Id(10)}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.m_pszWhat);
        m_Conference.m_Statuses.clear();
        // The command takes the address of its value, and the steps are const, so a local copy is
        // passed.
        int flag = s.m_nFlag;
        m_Manage.m_VideoManage.OnAVCommand(s.m_nCommand, &flag);
        EXPECT_EQ(m_Conference.m_Statuses, s.m_Sent);
        // The local user's status is held both in the create info and in the model's entry, and
        // the two must agree after every step.
        EXPECT_EQ(m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus(),
                  m_Manage.m_ConfVLManage.FindVisitorList(Rec(10, "x").GetUserId())->userInfo.GetStatus());
    }
    // Bit 24 is still set after the last step, so the same row that was a link at the start no
    // longer is one, although the right to view video is unchanged.
    EXPECT_FALSE(m_Window.IsLinkItem(ann)) << "with bit 24 an attendee may not open videos";
}

TEST_F(VLWindowMenuTest, SearchButtonClearsAndEnterFilters)
{
    Join(Rec(10, "Me", ROLE_HOST), {Rec(11, "Ann"), Rec(12, "Bob")});
    HWND box = m_Window.GetSearchBox();
    HWND button = m_Window.GetSearchButton();
    auto Rows = [&] { return static_cast<int>(SendMessageW(m_Window.GetList().m_hWnd, LVM_GETITEMCOUNT, 0, 0)); };
    EXPECT_EQ(m_Window.GetButtonPicture(button), 259u);
    EXPECT_FALSE(IsWindowEnabled(button));
    // Taking the focus removes the cue text and leaves the box empty, which hides the button.
    SetFocus(box);
    Pump();
    EXPECT_FALSE(IsWindowVisible(button)) << "an empty box has nothing to clear";
    SetWindowTextA(box, "an");
    Pump();
    // The local user's row stays although "Me" does not contain the search text.
    EXPECT_EQ(Rows(), 2) << "me and Ann";
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(m_Window.GetButtonPicture(button), 260u);
    // Enter with the same text in other letters changes nothing; another text filters and marks the button.
    SetWindowTextA(box, "AN");
    // The notification is sent by hand, with the box's id in the low word and the code in the high
    // word.
    SendMessageW(m_Window.m_hWnd, WM_COMMAND, MAKEWPARAM(CVLWindow::kSearchBoxId, EN_UPDATE),
                 reinterpret_cast<LPARAM>(box));
    SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    // The comparison ignores case, so "AN" finds the same two rows as "an".
    EXPECT_EQ(Rows(), 2);
    Click(button);
    Pump();
    EXPECT_EQ(Rows(), 3) << "the cue is back and every row with it";
    EXPECT_EQ(m_Window.GetButtonPicture(button), 259u);
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_TRUE(IsWindowVisible(button));
    char text[64] = {};
    GetWindowTextA(box, text, sizeof(text));
    // The cue is the box's own text, so it can be read back like typed text. All three rows are
    // shown, so the window does not use it as a filter.
    EXPECT_STREQ(text, "Search attendees");
}

} // namespace vlmenu
