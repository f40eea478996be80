// The main frame: its menus as the layer holds them, its size limits and placement, the monitor count, leaving
// through the close box in both ways of running, and the caption's attention.
#include "MainFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

class MainFrameTest : public ::testing::Test
{
protected:
    // A frame over a sub-conference controller (no conference object, so creating one fails at once) or over a
    // main one; aSessionLoad's bit 22 keeps the recording command.
    void Open(bool aMain, DWORD aSessionLoad = 1u << 22)
    {
        m_Main = std::make_unique<CConfManage>();
        m_Main->m_bMainConf = 1;
        m_Manage = std::make_unique<CConfManage>();
        if (!aMain) {
            m_Manage->m_bMainConf = 0;
            m_Manage->m_pMainConf = m_Main.get();
        } else {
            m_Manage->m_bMainConf = 1;
        }
        m_Manage->m_ConfCreateInfo.m_dwSessionLoad = aSessionLoad;
        m_Frame = std::make_unique<CMainFrame>(m_Manage.get());
        ASSERT_NE(m_Frame->CreateEx(nullptr, RECT{100, 80, 900, 680}, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        Pump();
        KwPlatformMessageBoxClearRecords();
    }
    void TearDown() override
    {
        KwPlatformMessageBoxClearScript();
        if (m_Frame && m_Frame->IsWindow()) {
            m_Frame->DestroyWindow();
        }
        Pump();
        m_Frame.reset();
        m_Manage.reset();
        m_Main.reset();
    }
    // A popup's items: command ids, 0 for separators.
    static std::vector<UINT> Items(HMENU aMenu)
    {
        std::vector<UINT> ids;
        for (const KwPlatformMenuItemRecord& item : KwPlatformMenuItems(aMenu)) {
            ids.push_back(item.m_Id);
        }
        return ids;
    }
    bool IsFrameAlive() const { return m_Frame && m_Frame->IsWindow(); }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    std::unique_ptr<CConfManage> m_Main;
    std::unique_ptr<CConfManage> m_Manage;
    std::unique_ptr<CMainFrame> m_Frame;
};

// A main frame whose creation fails before its own WM_CREATE handler runs.
class CFrameThatFailsToCreate : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    BEGIN_MSG_MAP(CFrameThatFailsToCreate)
    MESSAGE_HANDLER(WM_CREATE, OnCreateFails)
    CHAIN_MSG_MAP(CMainFrame)
    END_MSG_MAP()

    LRESULT OnCreateFails(UINT, WPARAM, LPARAM, BOOL&) { return -1; }
};

bool TakeQuit(WPARAM& aCode)
{
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return false;
    }
    aCode = msg.wParam;
    return true;
}

} // namespace

// In the hosted way the thread's loop is the host's: a frame that failed to be made must not end it.
TEST_F(MainFrameTest, FrameThatFailedToCreatePostedQuitToTheHostsLoop)
{
    WPARAM code = 0;
    while (TakeQuit(code)) {
    }
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CConfManage manage;
    manage.m_bMainConf = 1;
    manage.m_hHostWnd = host;
    {
        CFrameThatFailsToCreate frame(&manage);
        EXPECT_EQ(nullptr, frame.CreateEx(nullptr, RECT{100, 80, 900, 680}, WS_OVERLAPPEDWINDOW));
        EXPECT_FALSE(TakeQuit(code));
    }
    // A frame that was made still ends the loop when it goes.
    {
        CMainFrame frame(&manage);
        ASSERT_NE(nullptr, frame.CreateEx(nullptr, RECT{100, 80, 900, 680}, WS_OVERLAPPEDWINDOW));
        frame.DestroyWindow();
        ASSERT_TRUE(TakeQuit(code));
        EXPECT_EQ(1u, code);
    }
    Pump();
    DestroyWindow(host);
}

TEST_F(MainFrameTest, MainAndSubConferenceMenusAsTheLayerHoldsThem)
{
    struct
    {
        bool m_bMain;
        DWORD m_dwSessionLoad;
        std::vector<UINT> m_Third;
        std::vector<UINT> m_Fifth; // the fifth of the resource's menus
    } const kCases[] = {
        // The main meeting keeps every command but loses the sub-conference menu.
        {true,
         1u << 22,
         {40102, 40081, 40108, 0, 40051, 40111, 40112, 0, 40115, 40122, 40119, 0, 40074},
         {40128, 40078, 0, 40118, 40109, 40127, 40129, 40117, 40124, 40100, 40104, 40101}},
        {true,
         0,
         {40102, 40081, 40108, 0, 40111, 40112, 0, 40115, 40122, 40119, 0, 40074},
         {40128, 40078, 0, 40118, 40109, 40127, 40129, 40117, 40124, 40100, 40104, 40101}},
        // A sub-conference keeps the sub-conference menu and drops the host's and the main meeting's commands.
        {false, 1u << 22, {40102, 0, 40051, 40111, 40112, 0, 40074}, {40128, 40078}},
        {false, 0, {40102, 0, 40111, 40112, 0, 40074}, {40128, 40078}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.m_bMain ? "main" : "sub") + (c.m_dwSessionLoad ? " recording" : ""));
        Open(c.m_bMain, c.m_dwSessionLoad);
        HMENU menu = m_Frame->GetMenuHandle();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(GetMenu(m_Frame->m_hWnd), nullptr); // the command bar shows it
        EXPECT_EQ(m_Manage->GetMainMenu(), menu);
        ASSERT_EQ(GetMenuItemCount(menu), c.m_bMain ? 5 : 6);
        EXPECT_EQ(Items(GetSubMenu(menu, 2)), c.m_Third);
        EXPECT_EQ(Items(GetSubMenu(menu, c.m_bMain ? 3 : 4)), c.m_Fifth);
        // The wizard is greyed in a sub-conference only.
        EXPECT_EQ((GetMenuState(menu, 40102, MF_BYCOMMAND) & MF_GRAYED) != 0, !c.m_bMain);
        char text[64] = {};
        GetMenuStringA(menu, 3, text, sizeof(text), MF_BYPOSITION);
        EXPECT_EQ(std::string(text), c.m_bMain ? "&Tools" : "S&ub-conference");
        TearDown();
    }
}

TEST_F(MainFrameTest, SizeLimitsAndPlacementOffTheScreen)
{
    Open(false);
    MINMAXINFO info{};
    m_Frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 800);
    EXPECT_EQ(info.ptMinTrackSize.y, 600);

    // Left beyond the screen (or above it) after a display change: centred on the next WM_SIZE, at most the
    // screen's size (the frame is already at least 800 x 600).
    struct
    {
        RECT m_Placed;
        RECT m_Expected;
    } const kCases[] = {
        {{1100, 100, 1900, 700}, {112, 84, 912, 684}}, // off to the right
        {{100, -900, 1100, 2}, {12, 0, 1012, 768}}, // above the top, too high
        {{200, 100, 1000, 700}, {200, 100, 1000, 700}}, // on the screen: stays
    };
    for (const auto& c : kCases) {
        SetWindowPos(m_Frame->m_hWnd, nullptr, c.m_Placed.left, c.m_Placed.top, c.m_Placed.right - c.m_Placed.left,
                     c.m_Placed.bottom - c.m_Placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The size a display change brings.
        m_Frame->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
        Pump();
        RECT r{};
        GetWindowRect(m_Frame->m_hWnd, &r);
        EXPECT_EQ(r.left, c.m_Expected.left);
        EXPECT_EQ(r.top, c.m_Expected.top);
        EXPECT_EQ(r.right, c.m_Expected.right);
        EXPECT_EQ(r.bottom, c.m_Expected.bottom);
    }
}

TEST_F(MainFrameTest, OneMonitorReportedTwiceCountsOnce)
{
    Open(false);
    RECT a{0, 0, 1024, 768};
    RECT b{1024, 0, 2048, 768};
    HMONITOR first = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1));
    HMONITOR second = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(2));
    m_Frame->SendMessage(WM_DISPLAYCHANGE, 32, 0); // counts the layer's one monitor, whose rectangle is a
    EXPECT_EQ(CMainFrame::GetMonitorCount(), 1);
    EXPECT_EQ(m_Manage->m_nMonitorCount, 1);
    // The same monitor reported again: still one.
    EXPECT_TRUE(CMainFrame::OnMonitorFound(first, &a));
    EXPECT_EQ(CMainFrame::GetMonitorCount(), 1);
    // Another rectangle is a second monitor; later ones are only counted.
    EXPECT_TRUE(CMainFrame::OnMonitorFound(second, &b));
    EXPECT_EQ(CMainFrame::GetMonitorCount(), 2);
    EXPECT_TRUE(CMainFrame::OnMonitorFound(first, &a));
    EXPECT_EQ(CMainFrame::GetMonitorCount(), 3);

    // Two monitors of the layer: both reach the controller.
    const RECT two[2] = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
    KwPlatformSetMonitors(two, 2);
    Pump();
    EXPECT_EQ(m_Manage->m_nMonitorCount, 2);
    EXPECT_EQ(m_Manage->m_rcMonitors[1].right, 2304);
    const RECT one[1] = {{0, 0, 1024, 768}};
    KwPlatformSetMonitors(one, 1);
    Pump();
    EXPECT_EQ(m_Manage->m_nMonitorCount, 1);
}

TEST_F(MainFrameTest, CloseBoxAsksAndLeaves)
{
    struct
    {
        DWORD m_dwRole;
        DWORD m_nConfState;
        std::vector<int> m_Answers;
        std::vector<UINT> m_Texts; // the questions asked
        bool m_bClosedAtOnce;
        bool m_bClosedLater;
    } const kCases[] = {
        {0, 9, {IDNO}, {12}, false, false},
        {0, 9, {IDYES}, {12}, true, true},
        {KW_ROLE_HOST, 9, {IDYES}, {64}, true, true},
        // In the meeting: the leave request gets 5 seconds, the frame disabled meanwhile.
        {0, 10, {IDYES}, {12}, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_Texts[0]);
        Open(false);
        m_Manage->m_ConfCreateInfo.m_UserInfo.SetRole(c.m_dwRole);
        m_Manage->m_nConfState = c.m_nConfState;
        for (int answer : c.m_Answers) {
            KwPlatformMessageBoxPushAnswer(answer);
        }
        m_Frame->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        Pump();
        std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        ASSERT_EQ(boxes.size(), c.m_Texts.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].m_text, CConfManage::LoadResString(c.m_Texts[i]));
            EXPECT_EQ(boxes[i].m_caption, CConfManage::LoadResString(11));
            EXPECT_EQ(boxes[i].m_type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
        }
        EXPECT_EQ(!IsFrameAlive(), c.m_bClosedAtOnce);
        if (IsFrameAlive() && c.m_bClosedLater) {
            EXPECT_FALSE(IsWindowEnabled(m_Frame->m_hWnd));
            EXPECT_TRUE(m_Manage->m_bClosing);
            Advance(4900);
            EXPECT_TRUE(IsFrameAlive());
            Advance(200);
        }
        EXPECT_EQ(!IsFrameAlive(), c.m_bClosedLater);
        EXPECT_EQ(m_Manage->m_bCloseConfirmed, 0u);
        TearDown();
    }
}

TEST_F(MainFrameTest, CloseBoxOfAHostedMeetingAsksTheHost)
{
    CMeetCoreParent host(100, 100);
    Open(false);
    m_Manage->m_hHostWnd = host.m_hWnd;
    m_Manage->m_nConfState = 10;
    m_Frame->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    ASSERT_EQ(host.m_Private.size(), 1u);
    EXPECT_EQ(host.m_Private[0].m_nMessage, KW_MSG_HOST_EXIT);
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
    Advance(6000);
    EXPECT_TRUE(IsFrameAlive());
    EXPECT_TRUE(IsWindowEnabled(m_Frame->m_hWnd));
    EXPECT_FALSE(m_Manage->m_bLeaving);
}

TEST_F(MainFrameTest, ActivationStopsTheFlashingCaption)
{
    Open(false);
    m_Frame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    m_Manage->StartFlashTimer();
    Advance(1200);
    EXPECT_EQ(m_Manage->m_nFlashCount, 2);
    EXPECT_TRUE(KwPlatformWindowAttention(m_Frame->m_hWnd)); // the display shows the request
    m_Frame->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(m_Manage->m_bCaptionFlashed);
    EXPECT_FALSE(KwPlatformWindowAttention(m_Frame->m_hWnd));
    Advance(1200);
    EXPECT_EQ(m_Manage->m_nFlashCount, 0);

    // Not activated: the flashing ends by itself after 10 s (the seventeenth tick).
    m_Frame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    m_Manage->StartFlashTimer();
    Advance(600 * 16);
    EXPECT_EQ(m_Manage->m_nFlashCount, 16);
    EXPECT_TRUE(KwPlatformWindowAttention(m_Frame->m_hWnd));
    Advance(600);
    EXPECT_EQ(m_Manage->m_nFlashCount, 0);
    EXPECT_FALSE(m_Manage->m_bCaptionFlashed);
    EXPECT_FALSE(KwPlatformWindowAttention(m_Frame->m_hWnd));
    EXPECT_FALSE(KwPlatformWindowFlashed(m_Frame->m_hWnd));
    Advance(1200);
    EXPECT_EQ(m_Manage->m_nFlashCount, 0);
    // An active frame does not start it.
    m_Frame->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    m_Manage->StartFlashTimer();
    Advance(1200);
    EXPECT_EQ(m_Manage->m_nFlashCount, 0);
}

// The layout refresh after a roster change ran on the flash timer's id, so each change flashed the caption.
TEST_F(MainFrameTest, RosterRefreshLaysOutAgainWithoutFlashingTheCaption)
{
    Open(false);
    m_Frame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    m_Manage->m_bCreating = 0;
    CVLPanel& panel = m_Manage->m_VLPanel;
    ASSERT_TRUE(panel.IsWindow());
    // The panel's place in the frame, and a height of 1 that only a new layout mends.
    auto Place = [&] {
        RECT r{};
        panel.GetWindowRect(&r);
        MapWindowPoints(nullptr, panel.GetParent(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT placed = Place();
    ASSERT_GT(placed.bottom - placed.top, 1);
    auto Squash = [&] { panel.MoveWindow(placed.left, placed.top, placed.right - placed.left, 1, FALSE); };
    Squash();
    // A burst of changes lays out once, 600 ms after the last start.
    m_Manage->StartRefreshTimer();
    Advance(300);
    m_Manage->StartRefreshTimer();
    Advance(500);
    EXPECT_EQ(Place().bottom - Place().top, 1);
    Advance(100);
    const RECT again = Place();
    EXPECT_TRUE(EqualRect(&again, &placed));
    Advance(1200);
    EXPECT_EQ(m_Manage->m_nFlashCount, 0);
    EXPECT_FALSE(KwPlatformWindowAttention(m_Frame->m_hWnd));

    // While the conference is being made again the refill's changes wait for it.
    m_Manage->m_bCreating = 1;
    Squash();
    m_Manage->StartRefreshTimer();
    Advance(1200);
    EXPECT_EQ(Place().bottom - Place().top, 1);
}

TEST_F(MainFrameTest, ConnectCheckRetriesWithinTheReconnectTimeThenGivesUp)
{
    // A sub-conference's controller without a conference object: each creation only marks itself as creating.
    Open(false);
    CConfManage& m = *m_Manage;
    m.m_ConfCreateInfo.m_dwReconnectLimit = 600000;
    auto check = [&]() { Advance(30000, 1000); };

    // Still creating, or no retry asked for: the check waits.
    m.m_bReConnectNext = 1;
    check();
    EXPECT_TRUE(m.m_bReConnectNext);
    m.m_bCreating = 0;
    m.m_bReConnectNext = 0;
    check();
    EXPECT_FALSE(m.m_bCreating);

    // Asked for within the reconnect time: created again, with one more chance kept.
    m.m_bReConnectNext = 1;
    m.m_bLastChance = 0;
    check();
    EXPECT_TRUE(m.m_bCreating);
    EXPECT_TRUE(m.m_bLastChance);
    EXPECT_FALSE(m.m_bReConnectNext);

    // Beyond it: the last chance is used once...
    m.m_bCreating = 0;
    m.m_dwJoinTick = GetTickCount64() - 700000;
    m.m_bReConnectNext = 1;
    check();
    EXPECT_TRUE(m.m_bCreating);
    EXPECT_FALSE(m.m_bLastChance);
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());

    // ...then the user is told and the frame closes after the leave's 5 s (the meeting had been entered).
    m.m_bCreating = 0;
    m.m_bReConnectNext = 1;
    m.m_nConfState = 10;
    KwPlatformMessageBoxPushAnswer(IDOK);
    check();
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(41));
    EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(40));
    EXPECT_EQ(boxes[0].m_type & 0xF0u, static_cast<UINT>(MB_ICONSTOP)); // the icon bits
    EXPECT_TRUE(m.m_bLeaving);
    EXPECT_TRUE(m.m_bClosing);
    EXPECT_TRUE(IsFrameAlive());
    Advance(5000, 1000);
    EXPECT_FALSE(IsFrameAlive());
}

TEST_F(MainFrameTest, ConnectCheckStopsOnceConnected)
{
    Open(false);
    CConfManage& m = *m_Manage;
    m.m_bCreating = 0;
    m.m_bConnect = 1;
    Advance(30000, 1000);
    // The timer is gone: a retry asked for later is never made.
    m.m_bConnect = 0;
    m.m_bReConnectNext = 1;
    Advance(60000, 1000);
    EXPECT_FALSE(m.m_bCreating);
    EXPECT_TRUE(m.m_bReConnectNext);
}

TEST_F(MainFrameTest, CreationReportShowsTheFrameOnceOrRetriesOrCloses)
{
    struct
    {
        LPARAM m_nReport;
        DWORD m_bReconnectTimerSet;
        DWORD m_bLastChance;
        DWORD m_nConfState;
        bool m_bRetried; // m_bReConnectNext set, nothing else
        bool m_bShown;
        bool m_bClosedAtOnce;
    } const kCases[] = {
        {0, 0, 0, 10, false, true, false},
        {KW_CONF_CREATE_NORMAL, 0, 0, 10, false, true, false},
        {KW_CONF_CREATE_ERROR, 1, 0, 2, true, false, false},
        {KW_CONF_CREATE_ERROR, 0, 1, 2, true, false, false},
        {KW_CONF_CREATE_ERROR, 0, 0, 2, false, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.m_nReport));
        Open(false);
        CConfManage& m = *m_Manage;
        ShowWindow(m_Frame->m_hWnd, SW_HIDE);
        m.m_bReconnectTimerSet = c.m_bReconnectTimerSet;
        m.m_bLastChance = c.m_bLastChance;
        m.m_nConfState = c.m_nConfState;
        m.m_bReConnectNext = 0;
        m_Frame->PostMessage(3025, 0, c.m_nReport);
        Pump();
        EXPECT_EQ(m.m_bReConnectNext != 0, c.m_bRetried);
        EXPECT_EQ(!IsFrameAlive(), c.m_bClosedAtOnce);
        if (IsFrameAlive()) {
            EXPECT_EQ(IsWindowVisible(m_Frame->m_hWnd) != 0, c.m_bShown);
            EXPECT_EQ(IsZoomed(m_Frame->m_hWnd) != 0, c.m_bShown);
            if (c.m_bShown) {
                // Only once.
                ShowWindow(m_Frame->m_hWnd, SW_HIDE);
                m_Frame->PostMessage(3025, 0, 0);
                Pump();
                EXPECT_FALSE(IsWindowVisible(m_Frame->m_hWnd));
            }
        }
        TearDown();
    }
}

TEST_F(MainFrameTest, SubConferenceFrameLooksAsAUserSeesIt)
{
    // Laid out before it was first shown: menu bar, toolbar, attendee panel with the video, panes and chat.
    m_Main = std::make_unique<CConfManage>();
    m_Main->m_bMainConf = 1;
    m_Manage = std::make_unique<CConfManage>();
    m_Manage->m_pMainConf = m_Main.get();
    m_Frame = std::make_unique<CMainFrame>(m_Manage.get());
    ASSERT_NE(m_Frame->CreateEx(nullptr, RECT{0, 0, 1024, 768}, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Frame->m_hWnd, "meetcore-frame"));
    // The menu's bar in its own colour, right of its items.
    EXPECT_EQ(KwTestWindowPixel(m_Frame->m_hWnd, 700, 35), static_cast<COLORREF>(0xEBD7C9));
}

TEST_F(MainFrameTest, SubConferenceFrameStandsInForTheMainOneWhileItRuns)
{
    // The main frame (this test's sub-conference controller stands in for the main one) and a sub-conference's.
    Open(false);
    CConfManage& main = *m_Manage;
    auto sub = std::make_unique<CConfManage>();
    sub->m_pMainConf = &main;
    auto subFrame = std::make_unique<CMainFrame>(sub.get());
    sub->m_pConfFrame = subFrame.get();
    main.m_pSubConf = sub.get();
    ASSERT_NE(subFrame->CreateEx(nullptr, RECT{0, 0, 1024, 768}, WS_OVERLAPPEDWINDOW), nullptr);
    Pump();

    m_Frame->SetTimer(TIME_CONF_SUBCONF, 500);
    Advance(500, 100);
    EXPECT_FALSE(IsWindowVisible(m_Frame->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(subFrame->m_hWnd));
    EXPECT_TRUE(IsZoomed(subFrame->m_hWnd));
    // Messages of the main loop go to the sub-conference's frame first: its accelerators.
    MSG key{m_Frame->m_hWnd, WM_KEYDOWN, 0x70, 0, 0, {}};
    EXPECT_TRUE(m_Frame->PreTranslateMessage(&key)); // F1 in the sub-conference's table

    // Its frame gone (it left): the main frame shows again, maximised, and the timer ends.
    subFrame->DestroyWindow();
    Pump();
    Advance(500, 100);
    EXPECT_TRUE(IsWindowVisible(m_Frame->m_hWnd));
    EXPECT_TRUE(IsZoomed(m_Frame->m_hWnd));
    ShowWindow(m_Frame->m_hWnd, SW_HIDE);
    Advance(1000, 100);
    EXPECT_FALSE(IsWindowVisible(m_Frame->m_hWnd));

    // The main frame's end takes a running sub-conference's frame with it.
    main.m_bLeaving = 0;
    subFrame = std::make_unique<CMainFrame>(sub.get());
    sub->m_pConfFrame = subFrame.get();
    sub->m_bLeaving = 0;
    ASSERT_NE(subFrame->CreateEx(nullptr, RECT{0, 0, 1024, 768}, WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    m_Frame->DestroyWindow();
    Pump();
    EXPECT_FALSE(subFrame->IsWindow());
    main.m_pSubConf = nullptr;
}
