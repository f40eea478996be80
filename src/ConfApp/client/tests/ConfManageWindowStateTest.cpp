// The conference window's state: the main menu's commands for each role and meeting state as the window layer
// holds them, the audience's disabled window after its join, and the shared fonts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwTestMeetingHost.h"
#include "KwUserMenus.h"
#include "MainFrame.h"
#include "MeetCoreWindowKit.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// The fixture's menu is built from this list alone. StateOf answers "missing" for a command
// outside it, so a command that a new row names has to be added here as well.
constexpr UINT kCommands[] = {40119, 40243, 59392, 59393, 40074, 40128, 40078, 40012, 40013, 40052,
                              40109, 40112, 40113, 40118, 40127, 40103, 40051, 40081, 40108, 40115,
                              40122, 40129, 40117, 40124, 40111, 40003, 40102, 40106, 40107};

// "e" enabled, "c" checked, "ec" both, "" neither.
std::string StateOf(HMENU aMenu, UINT aCommand)
{
    // The state is read from the menu itself and not from the controller's fields, so the tests
    // see what UpdateMenuState left in the menu.
    for (const KwPlatformMenuItemRecord& item : KwPlatformMenuItems(aMenu)) {
        if (item.m_Id == aCommand) {
            // Either of the two flags counts as not enabled, and the check mark is looked at
            // separately. An item that is both checked and grayed therefore reads "c", which the
            // last row of the role test expects of 40124.
            std::string state = (item.m_State & (MF_GRAYED | MF_DISABLED)) != 0 ? "" : "e";
            return state + ((item.m_State & MF_CHECKED) != 0 ? "c" : "");
        }
    }
    return "missing";
}

// Two controllers live side by side. m_Manage is the one whose menu is tested, while m_Main plays
// the main conference when a test turns m_Manage into a sub-conference. Both start as main
// conferences, and their state is set straight through their fields, with no meeting joined.
class ConfManageWindowStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Main.m_bMainConf = 1;
        m_Manage.m_bMainConf = 1;
        m_hMenu = CreatePopupMenu();
        // MF_STRING alone makes an item enabled and unchecked, so each command starts as "e". An
        // expected "" or "c" thus shows that an update really changed the item.
        for (UINT command : kCommands) {
            AppendMenuA(m_hMenu, MF_STRING, command, "command");
        }
        // The controller gets the very handle the tests read back through StateOf.
        m_Manage.SetMainMenu(m_hMenu);
    }
    // The fixture made the menu and destroys it here, which runs before the two controllers are
    // destructed.
    void TearDown() override { DestroyMenu(m_hMenu); }

    // Declared before m_Manage and so destroyed after it: the sub-conference test leaves m_Manage
    // pointing at m_Main, and the pointer stays valid until m_Manage is gone.
    CConfManage m_Main;
    CConfManage m_Manage;
    HMENU m_hMenu = nullptr;
};

// Each row sets the local role and the meeting's state on a connected controller (unless it says otherwise) and
// names the commands whose state it expects; a command a row does not name is not looked at.
TEST_F(ConfManageWindowStateTest, MenuCommandsFollowTheRoleAndTheMeetingsState)
{
    struct CCase
    {
        const char* m_Name;
        DWORD m_Role;
        DWORD m_Privilege;
        // Runs after the loop has put the defaults back, so it holds only what differs from a
        // connected, unlocked meeting with one monitor.
        std::function<void(CConfManage&)> m_Setup;
        std::map<UINT, std::string> m_Expected;
    };
    // The roles are bits and are combined: host, presenter, assistant and audience each carry the
    // attendee bit too. A test of the attendee bit alone would therefore match all five values
    // here.
    const DWORD host = KW_ROLE_HOST | KW_ROLE_ATTENDEE;
    const DWORD presenter = KW_ROLE_PRESENTOR | KW_ROLE_ATTENDEE;
    const DWORD assistant = KW_ROLE_ASSISTANT | KW_ROLE_ATTENDEE;
    const DWORD attendee = KW_ROLE_ATTENDEE;
    const DWORD audience = KW_ROLE_ATTENDEE | KW_ROLE_AUDIENCE;
    auto none = [](CConfManage&) {};
    const CCase cases[] = {
        {"host, nothing else set", host, 0, none, {{40012, "e"}, {40013, "e"}, {40052, "e"}, {40103, "e"}, {40128, "e"},
                                                   {40078, "e"}, {40111, "e"}, {40106, "e"}, {40107, "e"}, {40051, ""},
                                                   {40081, ""},  {40108, ""},  {40115, ""},  {40129, ""},  {40119, ""},
                                                   {40243, "e"}, {40117, ""},  {40003, ""},  {40102, ""},  {59392, "e"},
                                                   {40074, "e"}}},
        {"host, not connected: only the commands without a connection test",
         host,
         0,
         [](CConfManage& m) { m.m_bConnect = 0; },
         {{40012, ""}, {40103, ""}, {40128, ""}, {40111, ""}, {40106, "e"}, {40107, "e"}, {40243, "e"}}},
        {"host of a locked meeting with the all-video loop, a bulletin and two monitors",
         host,
         0,
         [](CConfManage& m) {
             // Six fields change together, so compare with the first row to see the effect: 40103,
             // 40119 and 40128 gain a check mark, 40129 becomes enabled and 40078 becomes
             // disabled. Loop value 2 checks 40112 and leaves 40111 unchecked.
             m.m_bLocked = 1;
             m.m_nVideoLoop = 2;
             m.m_CurBulletin.m_nShowTime = 3;
             m.m_nMonitorCount = 2;
             m.m_nUIType = 6;
             m.m_dwSyncWord = 1;
         },
         {{40103, "ec"}, {40112, "ec"}, {40111, "e"}, {40129, "e"}, {40119, "ec"}, {40078, ""}, {40128, "ec"}}},
        {"host with recording loaded, H.323 integrated, joined by the file, the one-video loop",
         host,
         0,
         [](CConfManage& m) {
             // Bit 22 is what recording (40051) needs: the first row has the same role without the
             // bit and expects "".
             m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22;
             m.m_ConfCreateInfo.m_dwIntegrateValue = 1u << 4;
             m.m_bHostByFile = 1;
             // The counterpart of value 2 in the row before: with 1 the check mark sits on 40111,
             // and 40112 is enabled without one.
             m.m_nVideoLoop = 1;
         },
         {{40051, "e"}, {40115, "e"}, {40122, "e"}, {40108, "e"}, {40111, "ec"}, {40112, "e"}}},
        {"host of a meeting without rights: no recording, no user settings, the wizard stays",
         host,
         0,
         [](CConfManage& m) {
             // The load bit and the seen host are set on purpose. In other rows they go with an
             // enabled 40051 and 40081, so the "" expected here comes from bit 10 of the meeting
             // type and not from a condition that was left out.
             m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22;
             m.m_ConfCreateInfo.m_dwMeetingType = 1u << 10;
             m.m_bHostSeen = 1;
         },
         {{40051, ""}, {40081, ""}, {40102, "e"}}},
        {"presenter: synchronisation and recording, not the host's commands",
         presenter,
         0,
         [](CConfManage& m) { m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22; },
         {{40128, "e"}, {40078, "e"}, {40051, "e"}, {40111, "e"}, {40012, ""}, {40103, ""}, {40106, ""}}},
        {"assistant with a host seen",
         assistant,
         0,
         [](CConfManage& m) {
             m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22;
             m.m_bHostSeen = 1;
         },
         {{40051, "e"}, {40081, "e"}, {40111, "e"}, {40128, ""}, {40052, ""}}},
        {"attendee: user settings once a host was seen, nothing of the roles",
         attendee,
         0,
         [](CConfManage& m) {
             // Recording is loaded here too, so the "" for 40051 is due to the role. The next row
             // gives the same role two privilege bits and expects "e".
             m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22;
             m.m_bHostSeen = 1;
         },
         {{40081, "e"}, {40051, ""}, {40111, ""}, {40128, ""}, {40012, ""}, {40243, "e"}}},
        {"attendee with privilege bits 19 and 29: recording and the video loop",
         attendee,
         (1u << 19) | (1u << 29),
         [](CConfManage& m) { m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22; },
         {{40051, "e"}, {40111, "e"}}},
        {"audience: no summary pane, no recording, no user settings",
         audience,
         1u << 19,
         [](CConfManage& m) {
             // Load bit, privilege bit 19 and a seen host are all present, yet 40051 and 40081
             // stay disabled: being in the audience outweighs them.
             m.m_ConfCreateInfo.m_dwSessionLoad = 1u << 22;
             m.m_bHostSeen = 1;
         },
         {{40243, ""}, {40051, ""}, {40081, ""}}},
        {"the frame's flags check their commands whatever the role",
         attendee,
         0,
         [](CConfManage& m) {
             // The check mark and the enabled state are independent: 40074 ends up checked and
             // enabled, 40124 checked but disabled.
             m.m_bTopMost = 1;
             m.m_bCaptureHide = 1;
         },
         {{40074, "ec"}, {40124, "c"}, {40117, ""}}},
    };
    // The rows share one controller and one menu, so whatever a row sets would carry over into the
    // next. Each field that a row's m_Setup touches is put back below; a new row that touches
    // another field needs a reset for it here.
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.m_Name);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(k.m_Role);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetPriviledge(k.m_Privilege);
        m_Manage.m_ConfCreateInfo.m_dwSessionLoad = 0;
        m_Manage.m_ConfCreateInfo.m_dwMeetingType = 0;
        m_Manage.m_ConfCreateInfo.m_dwIntegrateValue = 0;
        m_Manage.m_bConnect = 1;
        m_Manage.m_bLocked = 0;
        m_Manage.m_bHostSeen = 0;
        m_Manage.m_bHostByFile = 0;
        m_Manage.m_bTopMost = 0;
        m_Manage.m_bCaptureHide = 0;
        m_Manage.m_nVideoLoop = 0;
        m_Manage.m_nMonitorCount = 1;
        m_Manage.m_nUIType = 0;
        m_Manage.m_dwSyncWord = 0;
        m_Manage.m_CurBulletin.Reset();
        // The order matters: defaults first, then the row's changes, then the update that turns
        // the fields into menu states.
        k.m_Setup(m_Manage);
        m_Manage.UpdateMenuState();
        for (const auto& [command, state] : k.m_Expected) {
            EXPECT_EQ(StateOf(m_hMenu, command), state) << "command " << command;
        }
    }
}

// Recording in a sub-conference: the presenter loses it, and the session load bit of the main conference serves.
TEST_F(ConfManageWindowStateTest, SubConferenceRecordingTakesTheMainConferencesLoadAndNoPresenter)
{
    // With the flag cleared and the pointer set, m_Manage acts as a sub-conference of m_Main.
    m_Manage.m_bMainConf = 0;
    m_Manage.m_pMainConf = &m_Main;
    m_Manage.m_bConnect = 1;
    struct CCase
    {
        // The rows separate role from load. A presenter gets "" with both bits set, an assistant
        // gets "e" from the main conference's bit alone, a host gets "e" from its own bit alone,
        // and a host with neither gets "".
        DWORD m_Role;
        DWORD m_OwnLoad;
        DWORD m_MainLoad;
        const char* m_Expected;
    } const cases[] = {
        {KW_ROLE_PRESENTOR, 1u << 22, 1u << 22, ""},
        {KW_ROLE_ASSISTANT, 0, 1u << 22, "e"},
        {KW_ROLE_HOST, 1u << 22, 0, "e"},
        {KW_ROLE_HOST, 0, 0, ""},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.m_Role);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(k.m_Role);
        // Both loads are written for each row, because the two controllers keep their values from
        // one row to the next.
        m_Manage.m_ConfCreateInfo.m_dwSessionLoad = k.m_OwnLoad;
        m_Main.m_ConfCreateInfo.m_dwSessionLoad = k.m_MainLoad;
        m_Manage.UpdateMenuState();
        EXPECT_EQ(StateOf(m_hMenu, 40051), k.m_Expected);
        EXPECT_EQ(StateOf(m_hMenu, 40102), ""); // the wizard belongs to the main conference
    }
}

// The shared font comes from strings 74 and 75 at the screen's pixels per inch, once; the bold one beside it.
TEST_F(ConfManageWindowStateTest, FontsComeFromTheirStringsOnce)
{
    // Has to exist before InitFonts, which takes the face and size from strings.
    MeetCoreWindowKit::CMeetCoreResources resources;
    m_Manage.InitFonts();
    ASSERT_NE(m_Manage.GetFont(), nullptr);
    ASSERT_NE(m_Manage.GetBoldFont(), nullptr);
    const HFONT font = m_Manage.GetFont();
    LOGFONTA plain{};
    LOGFONTA bold{};
    // GetObjectA returns the number of bytes it copied, so comparing with the structure's size
    // stops the test if a handle is not a font, before zeroed fields are compared.
    ASSERT_EQ(GetObjectA(font, sizeof plain, &plain), static_cast<int>(sizeof plain));
    ASSERT_EQ(GetObjectA(m_Manage.GetBoldFont(), sizeof bold, &bold), static_cast<int>(sizeof bold));
    HDC screen = GetDC(nullptr);
    const int perInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_STREQ(plain.lfFaceName, CConfManage::LoadResString(74).c_str());
    // The string counts tenths of a point: 720 is 72 points per inch times ten, and adding 360
    // rounds to the nearest pixel. A string of 110 at 96 pixels per inch gives 10560 + 360 =
    // 10920, and 10920 / 720 is 15, so the height is -15; without the 360 it would be -14. A
    // negative height asks for the character height instead of the cell height.
    EXPECT_EQ(plain.lfHeight, -(std::atoi(CConfManage::LoadResString(75).c_str()) * perInch + 360) / 720);
    EXPECT_EQ(plain.lfWeight, FW_NORMAL);
    EXPECT_EQ(plain.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);
    EXPECT_EQ(bold.lfHeight, plain.lfHeight);
    EXPECT_STREQ(bold.lfFaceName, plain.lfFaceName);
    // A second call has to keep the existing handle, since windows may already be using the font.
    m_Manage.InitFonts();
    EXPECT_EQ(m_Manage.GetFont(), font);
    // The main controller makes the marquee; a sub-conference's is the main one's.
    ASSERT_NE(m_Manage.m_pMarquee, nullptr);
    // The roles are swapped for this part: m_Manage, which has made its marquee, is now the main
    // conference of m_Main.
    m_Main.m_bMainConf = 0;
    m_Main.m_pMainConf = &m_Manage;
    m_Main.InitFonts();
    EXPECT_EQ(m_Main.m_pMarquee, m_Manage.m_pMarquee);
    // m_Main only borrows the marquee and outlives m_Manage, so it drops the pointer before it
    // becomes a main conference again.
    m_Main.m_pMarquee = nullptr;
    m_Main.m_bMainConf = 1;
}

// An audience participant's join leaves its conference windows and the commands it never gets disabled.
TEST(ConfManageWindowStateJoinTest, AudienceJoinDisablesTheWindowAndItsCommands)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingKeys chairKeys = host.MeetingKeys(80);
    KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
    // The host is the control: the same windows are checked for both participants, so a window
    // that is disabled for everyone cannot pass as an effect of the audience role.
    CParticipant& chair = host.OpenInFrame(chairKeys);
    CKwTestMeetingKeys keys = host.MeetingKeys(81);
    KwTestSetMeetingKey(keys, "UserRole", "Audience");
    CParticipant& viewer = host.OpenInFrame(keys);
    // The states are looked at once both have enrolled, as they are the result of the join.
    ASSERT_TRUE(host.WaitEnrolled(chair));
    ASSERT_TRUE(host.WaitEnrolled(viewer));
    for (CParticipant* who : {&chair, &viewer}) {
        const bool disabled = who == &viewer;
        SCOPED_TRACE(disabled ? "audience" : "host");
        CConfManage& m = *who->m_pManage;
        for (CConfWindowBase* window : std::initializer_list<CConfWindowBase*>{
                 &m.m_ChatWindow, &m.m_QAWindow, &m.m_AVWindow, &m.m_SummaryPanel, &m.m_VLPanel, &m.m_ToolBar,
                 &m.m_StatusBar, &m.m_DVWindow, &m.m_CBWindow}) {
            // IsWindowEnabled also answers FALSE for a handle that is no window, so without this
            // check a window that was never created would pass as disabled for the audience.
            ASSERT_TRUE(window->IsWindow()) << window->GetName();
            // The layout keeps a docked video window disabled for everyone.
            if (disabled || window != &m.m_AVWindow) {
                // The comparison works both ways: the audience's window must be disabled and the
                // host's must be enabled.
                EXPECT_EQ(window->IsWindowEnabled() == FALSE, disabled) << window->GetName();
            }
        }
        ASSERT_TRUE(m.m_VLWindow.IsWindow());
        EXPECT_EQ(m.m_VLWindow.IsWindowEnabled() == FALSE, disabled) << "attendee list";
        HMENU menu = m.GetMainMenu();
        ASSERT_NE(menu, nullptr);
        for (UINT command :
             {40102u, 59392u, 40074u, 40081u, 40117u, 40124u, 40118u, 40104u, 40100u, 40101u, 40040u, 40051u}) {
            const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
            // For a command the menu lacks, GetMenuState returns -1, which has all bits set,
            // MF_GRAYED among them. Without this check a missing command would count as grayed.
            ASSERT_NE(state, static_cast<UINT>(-1)) << command;
            if (disabled) {
                EXPECT_NE(state & MF_GRAYED, 0u) << command;
            }
        }
        // In the loop the host's commands are only required to exist, since several depend on more
        // than the role. 40040 is the one that must be enabled for the host, in contrast to the
        // audience.
        if (!disabled) {
            EXPECT_EQ(GetMenuState(menu, 40040, MF_BYCOMMAND) & MF_GRAYED, 0u);
        }
    }
}

} // namespace
