// The meeting view's hot keys and the status bar's buttons, in a controller with its conference windows under a
// main window that keeps the commands it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ConfManage.h"
#include "ConfView.h"
#include "ConfWindows.h"
#include "MainFrame.h"
#include "SplitterBar.h"
#include "KwTestClockHeld.h"
#include "KwUserInput.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace confview {

// Runs the meeting view and the status bar on real windows: each test gets a CConfManage whose
// conference windows live in a child of a recording main window. A test sets the local role and
// layout, sends a key through CConfView or a notification to a bar or pane, then reads the
// recorded commands, m_nUIType or window positions. SetUp hands the manager both window handles
// before it creates the conference windows, and TearDown destroys those windows while the manager
// and the main window still exist.
class ConfViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hMain = m_Main.m_hWnd;
        m_hClient = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 700, m_hMain, nullptr, nullptr,
                                    nullptr);
        m_Manage.m_bMainConf = 1;
        m_Manage.SetMainWnd(m_hMain);
        m_Manage.SetFrameClientWnd(m_hClient);
        m_Manage.CreateConfWindows(m_hClient);
        // Hot keys need this flag: with it at 0, Ctrl+H sends nothing even for a host.
        m_Manage.m_bConnect = 1;
        // Messages left from creating the windows are handled first, so whatever they send to the
        // main window is wiped by the clear below and not counted in a test.
        Pump();
        m_Main.m_Commands.clear();
    }
    void TearDown() override
    {
        // Injected key state belongs to the platform and not to this fixture, so a key left down
        // would reach the next test. The list holds Ctrl and the letters the tests pass to Press;
        // a test for a new hot key adds its letter here.
        for (int key : {int{VK_CONTROL}, int{'W'}, int{'H'}, int{'P'}, int{'B'}, int{'L'}}) {
            KwPlatformInjectKey(static_cast<UINT>(key), false);
        }
        m_Manage.DestroyConfWindows();
    }
    // Leaving out aPri sets the rights to 0, so a plain Me(role) also takes away a right given by
    // an earlier call.
    void Me(DWORD aRole, DWORD aPri = 0)
    {
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(aRole);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetPriviledge(aPri);
    }
    // Ctrl and aKey held, the key's press through the view; the commands the main window got.
    std::vector<WPARAM> Press(int aKey)
    {
        m_Main.m_Commands.clear();
        // The message below carries only the letter. That Ctrl is held can be read only from the
        // key state, so it is injected before the message is passed on.
        KwPlatformInjectKey(VK_CONTROL, true);
        KwPlatformInjectKey(static_cast<UINT>(aKey), true);
        // The lParam 0x10001 means repeat count 1 and scan code 1 with bit 30 clear, which marks a
        // new press and not an auto-repeat.
        MSG press{m_hClient, WM_KEYDOWN, static_cast<WPARAM>(aKey), 0x10001};
        EXPECT_FALSE(m_View.PreTranslateMessage(&press)) << "the key goes on to its window";
        KwPlatformInjectKey(static_cast<UINT>(aKey), false);
        KwPlatformInjectKey(VK_CONTROL, false);
        std::vector<WPARAM> sent;
        for (WPARAM command : m_Main.m_Commands) {
            // 40078 counts only when W is the key under test. A press of H that brings 40078 and
            // 40109 therefore returns just {40109}, and the table rows can name their own command
            // alone.
            if (command != 40078 || aKey == 'W') {
                sent.push_back(command);
            }
        }
        return sent;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Main{1024, 768};
    HWND m_hMain = nullptr;
    HWND m_hClient = nullptr;
    // Declared before m_View, which holds its address, so the view is destroyed first.
    CConfManage m_Manage;
    CConfView m_View{&m_Manage};
};

using Commands = std::vector<WPARAM>;

// Runs one key press per row and compares the full list of commands, so an unexpected extra
// command fails as well as a missing one. All rows share one fixture, which is why each pass sets
// role, rights, layout and visibility anew.
TEST_F(ConfViewTest, HotKeysByRoleLayoutAndVisibility)
{
    const struct
    {
        const char* m_pszWhat;
        DWORD m_dwRole;
        DWORD m_dwPri;
        int m_nUIType;
        bool m_bShown;
        int m_nKey;
        Commands m_Sent;
    } cases[] = {
        {"a host sends the layout", ROLE_HOST, 0, 0, true, 'W', {40078}},
        {"even with the window hidden", ROLE_PRESENTOR, 0, 0, false, 'W', {40078}},
        {"not on the second screen", ROLE_HOST, 0, 6, true, 'W', {}},
        {"an attendee has no layout to send", ROLE_ATTENDEE, 0, 0, true, 'W', {}},
        {"applause for the host", ROLE_HOST, 0, 0, true, 'H', {40109}},
        {"not for a presenter", ROLE_PRESENTOR, 0, 0, true, 'H', {}},
        {"not while hidden", ROLE_HOST, 0, 0, false, 'H', {}},
        {"all videos loop for the host", ROLE_HOST, 0, 0, true, 'B', {40112}},
        {"the video loop for an assistant", ROLE_ASSISTANT, 0, 0, true, 'L', {40111}},
        {"and for an attendee with the loop right", ROLE_ATTENDEE, 0x20000000u, 0, true, 'L', {40111}},
        {"but not without it", ROLE_ATTENDEE, 0, 0, true, 'L', {}},
        {"capture needs the documents", ROLE_HOST, 0, 0, true, 'P', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        Me(c.m_dwRole, c.m_dwPri);
        // The field is written directly, so a row such as layout 6 changes the number the view
        // reads without going through SetUIType.
        m_Manage.m_nUIType = c.m_nUIType;
        // Hiding the main window also makes its children count as not visible, since
        // IsWindowVisible looks at the ancestors too.
        ShowWindow(m_hMain, c.m_bShown ? SW_SHOW : SW_HIDE);
        EXPECT_EQ(Press(c.m_nKey), c.m_Sent);
    }
    // Nothing before the conference is joined, or while the document view holds the keys.
    ShowWindow(m_hMain, SW_SHOW);
    // This is the state in which the table got 40109 for H, so an empty result below can come only
    // from the flag being tried.
    Me(ROLE_HOST);
    m_Manage.m_nUIType = 0;
    m_Manage.m_bHoldHotKeys = 1;
    EXPECT_TRUE(Press('H').empty());
    // The hold is lifted before the connection flag is cleared, so the last check depends on
    // m_bConnect alone.
    m_Manage.m_bHoldHotKeys = 0;
    m_Manage.m_bConnect = 0;
    EXPECT_TRUE(Press('H').empty());
}

TEST_F(ConfViewTest, EscLeavesFullScreenOnlyOnItsFirstPress)
{
    Me(ROLE_HOST);
    // Layout 1 is entered before 4 so that there is a layout to return to; Esc is expected to
    // bring back 1.
    m_Manage.SetUIType(1, 0);
    m_Manage.SetUIType(4, 0);
    m_Manage.m_StatusBar.ShowGetBackButton(TRUE);
    ASSERT_EQ(m_Manage.m_nUIType, 4);
    // Bit 30 of lParam is set (0x40000000), meaning the key was already down, as in auto-repeat.
    MSG held{m_hClient, WM_KEYDOWN, VK_ESCAPE, 0x40000001};
    m_View.PreTranslateMessage(&held);
    EXPECT_EQ(m_Manage.m_nUIType, 4) << "a held Esc stays in full screen";
    MSG first{m_hClient, WM_KEYDOWN, VK_ESCAPE, 0x10001};
    m_View.PreTranslateMessage(&first);
    EXPECT_EQ(m_Manage.m_nUIType, 1) << "back to the layout before full screen";
    EXPECT_FALSE(m_Manage.m_StatusBar.IsGetBackShown());
}

// While m_pSubConf is set, Ctrl+H yields no command in the main window and the key-down message
// turns up in the queue of the sub-conference's frame.
TEST_F(ConfViewTest, KeysGoToAnOpenSubConferenceWindowInstead)
{
    CConfManage sub;
    sub.m_bMainConf = 0;
    {
        // The inner block ends the frame's life before that of sub, whose address the frame was
        // given.
        CMainFrame frame(&sub);
        ASSERT_NE(nullptr, frame.CreateEx(nullptr, RECT{100, 80, 500, 380}, WS_OVERLAPPEDWINDOW));
        sub.m_pConfFrame = &frame;
        sub.SetMainWnd(frame.m_hWnd);
        m_Manage.m_pSubConf = &sub;
        Pump();
        Me(ROLE_HOST);
        EXPECT_TRUE(Press('H').empty()) << "no hot key of the main meeting";
        MSG forwarded{};
        // PeekMessageW finds posted messages, so this shows the key was queued for the frame.
        // PM_REMOVE takes it out, and the Pump below does not dispatch it.
        EXPECT_TRUE(PeekMessageW(&forwarded, frame.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        EXPECT_EQ(forwarded.wParam, static_cast<WPARAM>('H'));
        // Both links are cut before the frame is destroyed, so neither manager still points to it
        // while its window goes down.
        m_Manage.m_pSubConf = nullptr;
        sub.m_pConfFrame = nullptr;
        frame.DestroyWindow();
    }
    Pump();
    MSG quit{};
    // Takes out any WM_QUIT waiting in the thread's queue. One left behind would end the message
    // loop of a later test.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST_F(ConfViewTest, StatusBarButtonsFollowTheLayoutAndSynchronisation)
{
    CConfStatusBar& bar = m_Manage.m_StatusBar;
    HWND back = bar.GetGetBackButton();
    HWND sync = bar.GetSynWindowButton();
    EXPECT_EQ(bar.GetButtonPicture(bar.GetTimeButton()), 187u);
    EXPECT_FALSE(IsWindowVisible(back));
    EXPECT_FALSE(IsWindowVisible(sync));
    Me(ROLE_ATTENDEE);
    // The role is read when this is called: the same call leaves the button hidden for an attendee
    // and shows it for a presenter, so Me has to come first.
    bar.ShowSynWindowButton(TRUE);
    EXPECT_FALSE(IsWindowVisible(sync)) << "an attendee does not synchronise";
    Me(ROLE_PRESENTOR);
    bar.ShowSynWindowButton(TRUE);
    EXPECT_TRUE(IsWindowVisible(sync));
    bar.SetSynWindowState(TRUE);
    EXPECT_EQ(bar.GetButtonPicture(sync), 281u);
    bar.SetSynWindowState(FALSE);
    EXPECT_EQ(bar.GetButtonPicture(sync), 258u);
    // A click shows the state it asks for and leaves the toggling to the main window.
    m_Main.m_Commands.clear();
    // The control id in wParam is 0, so the bar can tell its buttons apart only by the handle in
    // lParam.
    SendMessageW(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(sync));
    EXPECT_EQ(bar.GetButtonPicture(sync), 281u);
    // Counts one command instead of comparing the list, so other commands do not matter here, but
    // sending 40128 twice would fail.
    EXPECT_EQ(std::count(m_Main.m_Commands.begin(), m_Main.m_Commands.end(), 40128u), 1);
    // Back from full screen: the layout before it, the button hidden with it.
    Me(ROLE_HOST);
    // Layout 2 is set before 5, so the click on the button must bring back 2.
    m_Manage.SetUIType(2, 0);
    m_Manage.SetUIType(5, 0);
    bar.ShowGetBackButton(TRUE);
    bar.EnableGetBackButton(FALSE);
    EXPECT_TRUE(IsWindowVisible(back));
    EXPECT_FALSE(IsWindowEnabled(back));
    bar.EnableGetBackButton(TRUE);
    SendMessageW(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(back));
    EXPECT_EQ(m_Manage.m_nUIType, 2);
    EXPECT_FALSE(IsWindowVisible(back));
}

TEST_F(ConfViewTest, StatusBarLooksAsAUserSeesIt)
{
    Me(ROLE_HOST);
    CConfStatusBar& bar = m_Manage.m_StatusBar;
    // Taken out of the conference window and given a fixed 820 by 22, the bar is drawn the same
    // whatever the layout around it.
    bar.SetParent(nullptr);
    bar.SetWindowPos(nullptr, 0, 0, 820, 22, SWP_NOZORDER);
    bar.ShowGetBackButton(TRUE);
    bar.ShowSynWindowButton(TRUE);
    bar.SetSynWindowState(TRUE);
    bar.SetStatusText("Recording");
    Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(bar.m_hWnd, "meetcore-status-bar"));
}

TEST_F(ConfViewTest, LeftPaneSplitterMovesTheBorderBetweenVideoAndList)
{
    HWND panel = m_Manage.m_VLPanel.m_hWnd;
    // Gives a window's rectangle in the pane's coordinates. A RECT is two points in a row, so
    // mapping 2 points converts both corners in one call.
    auto Place = [panel](HWND aWindow) {
        RECT r{};
        GetWindowRect(aWindow, &r);
        MapWindowPoints(nullptr, panel, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    };
    ASSERT_EQ(GetParent(m_Manage.m_AVWindow.m_hWnd), panel) << "the standard layout keeps the video in the pane";
    const RECT video = Place(m_Manage.m_AVWindow.m_hWnd);
    const RECT bar = Place(m_Manage.m_SplitterD.m_hWnd);
    const RECT list = Place(m_Manage.m_VLWindow.m_hWnd);
    // Video, bar and list touch without a gap at the start, so moving the bar must change the
    // edges of both neighbours.
    ASSERT_EQ(video.bottom, bar.top);
    ASSERT_EQ(bar.bottom, list.top);
    CSplitterNotify drag;
    drag.m_hWnd = m_Manage.m_SplitterD.m_hWnd;
    drag.m_nDistance = 30; // dragged 30 pixels up
    // SendMessageW returns after the pane has handled the notice, so the new places can be read at
    // once. A distance of 30 is subtracted: a bar top at 400 would go to 370, the video losing 30
    // pixels and the list gaining them.
    SendMessageW(panel, WM_SPLITTER_NOTIFY, SPLITTER_DRAG_HORZ, reinterpret_cast<LPARAM>(&drag));
    EXPECT_EQ(Place(m_Manage.m_SplitterD.m_hWnd).top, bar.top - 30);
    EXPECT_EQ(Place(m_Manage.m_SplitterD.m_hWnd).bottom, bar.bottom - 30);
    EXPECT_EQ(Place(m_Manage.m_AVWindow.m_hWnd).bottom, video.bottom - 30);
    EXPECT_EQ(Place(m_Manage.m_VLWindow.m_hWnd).top, list.top - 30);
    EXPECT_EQ(Place(m_Manage.m_VLWindow.m_hWnd).bottom, list.bottom) << "the list keeps its bottom";
    // Another bar's notice, or a click, moves nothing.
    drag.m_hWnd = m_Manage.m_SplitterA.m_hWnd;
    SendMessageW(panel, WM_SPLITTER_NOTIFY, SPLITTER_DRAG_HORZ, reinterpret_cast<LPARAM>(&drag));
    drag.m_hWnd = m_Manage.m_SplitterD.m_hWnd;
    SendMessageW(panel, WM_SPLITTER_NOTIFY, SPLITTER_CLICK_HORZ, reinterpret_cast<LPARAM>(&drag));
    // Still 30 above the start and not 60: the pane checks both which bar sent the notice and
    // which kind of notice it is.
    EXPECT_EQ(Place(m_Manage.m_SplitterD.m_hWnd).top, bar.top - 30);
}

TEST_F(ConfViewTest, SummaryShowsTheMeetingItsHostAndForTheHostTheKey)
{
    // Makes UTF-16 little-endian bytes in a byte string by adding a zero byte after each
    // character, so "We" becomes 57 00 65 00. This holds for plain ASCII text only.
    auto Wide = [](const char* aText) {
        CKwString bytes;
        for (const char* p = aText; *p; ++p) {
            bytes.push_back(*p);
            bytes.push_back('\0');
        }
        return bytes;
    };
    CConfCreateInfo& info = m_Manage.m_ConfCreateInfo;
    info.m_strConfName = Wide("Weekly review");
    info.m_strHostKey = "4711";
    info.m_strCourseNum = "C-12";
    Me(ROLE_ATTENDEE);
    CConfSummaryPanel& panel = m_Manage.m_SummaryPanel;
    // The host key is already set, yet an attendee gets no line for it. The host's line stays,
    // with an empty name, until the visitor list has a host.
    EXPECT_EQ(panel.GetLines(), (std::vector<CKwString>{"Meeting: Weekly review", "Host: "})) << "no host yet";
    const CQuenRosterInfo host(CQuenSID(CQuenSID::SID_TYPE_2, 1, 11, 0, 0), CCmUserID(7, 11), Wide("Helen Host"),
                               ROLE_HOST, 0, "");
    ASSERT_TRUE(m_Manage.m_ConfVLManage.AddVisitorList(host, nullptr).IsSuccess());
    Me(ROLE_HOST);
    EXPECT_EQ(panel.GetLines(),
              (std::vector<CKwString>{"Meeting: Weekly review", "Host: Helen Host", "Host key: 4711"}));
    // A sub-conference names its course first.
    m_Manage.m_bMainConf = 0;
    // The course line is added to the three lines above, not put in place of one.
    EXPECT_EQ(panel.GetLines().size(), 4u);
    EXPECT_EQ(panel.GetLines().front(), "Course: C-12");
    // Back to the main meeting, so the picture is taken without the course line.
    m_Manage.m_bMainConf = 1;
    panel.SetParent(nullptr);
    panel.SetWindowPos(nullptr, 0, 0, 420, 240, SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(panel.m_hWnd, "meetcore-summary"));
}

} // namespace confview
