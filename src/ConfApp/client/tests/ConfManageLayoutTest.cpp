// The conference windows laid out by UI type in a client window of two sizes, the UI type rules, the panes and the
// bars' effects, and pictures of the standard layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "DualScreen.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// A frame stand-in: a captioned top-level window at (0, 0) with a client child of a fixed size, as the frame's
// view would be.
class ConfManageLayoutTest : public ::testing::Test
{
protected:
    void Open(int aClientWidth, int aClientHeight, bool aShown = true)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MeetCoreTestFrame";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc); // a second registration fails harmlessly
        m_hMain = CreateWindowExA(0, "MeetCoreTestFrame", "Meeting",
                                  WS_OVERLAPPEDWINDOW | (aShown ? WS_VISIBLE : 0u) | WS_CLIPCHILDREN, 0, 0, 1024, 768,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hMain, nullptr);
        m_hClient = CreateWindowExA(0, "MeetCoreTestFrame", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                    aClientWidth, aClientHeight, m_hMain, nullptr, nullptr, nullptr);
        m_Manage = std::make_unique<CConfManage>();
        m_Manage->m_bMainConf = 1;
        m_Manage->SetMainWnd(m_hMain);
        m_Manage->SetFrameClientWnd(m_hClient);
        m_Manage->CreateConfWindows(m_hClient);
        Pump();
    }
    void TearDown() override
    {
        if (m_Manage) {
            m_Manage->DestroyConfWindows();
            m_Manage.reset();
        }
        if (m_hMain != nullptr) {
            DestroyWindow(m_hMain);
        }
        KwPlatformSetMonitors(kOneMonitor, 1);
    }
    // Two monitors side by side, as the frame's enumeration reports them to the controller.
    void UseTwoMonitors()
    {
        KwPlatformSetMonitors(kTwoMonitors, 2);
        s_pManage = m_Manage.get();
        s_pManage->m_nMonitorCount = 0;
        GetDualScreen([](HMONITOR aMonitor, LPRECT aRect) -> BOOL {
            int i = s_pManage->m_nMonitorCount++;
            if (i < 2) {
                s_pManage->m_hMonitors[i] = aMonitor;
                s_pManage->m_rcMonitors[i] = *aRect;
            }
            return TRUE;
        });
    }

    // "x,y wxh" of a shown window in its parent's client points, "-" for a hidden one.
    static std::string Where(const KwAtl::CWindow& aWindow)
    {
        if (aWindow.m_hWnd == nullptr || !IsWindowVisible(aWindow.m_hWnd)) {
            return "-";
        }
        RECT r{};
        GetWindowRect(aWindow.m_hWnd, &r);
        HWND parent = GetParent(aWindow.m_hWnd);
        if (parent != nullptr) {
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%ld,%ld %ldx%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                      static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
        return text;
    }

    static constexpr RECT kOneMonitor[1] = {{0, 0, 1024, 768}};
    static constexpr RECT kTwoMonitors[2] = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
    static inline CConfManage* s_pManage = nullptr;

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    HWND m_hMain = nullptr;
    HWND m_hClient = nullptr;
    std::unique_ptr<CConfManage> m_Manage;
};

} // namespace

TEST_F(ConfManageLayoutTest, RectanglesOfEveryUITypeAtTwoSizes)
{
    // Per UI type and client size: the attendee panel, splitter A, the audio/video window, the selected pane,
    // splitter B, the chat window, the status bar, the toolbar, splitter C (each "x,y wxh" in its parent, "-"
    // hidden). Type 6 shows the audio/video window on the second monitor (screen points).
    struct
    {
        int m_nType;
        int m_nWidth;
        int m_nHeight;
        const char* m_Rects[9];
    } const kCases[] = {
        {0,
         1000,
         680,
         {"0,30 233x626", "233,30 4x626", "0,0 232x200", "237,34 763x474", "237,508 763x4", "237,512 763x140",
          "0,656 1000x22", "0,0 1000x30", "-"}},
        {0,
         780,
         500,
         {"0,30 233x446", "233,30 4x446", "0,0 232x200", "237,34 543x294", "237,328 543x4", "237,332 543x140",
          "0,476 780x22", "0,0 780x30", "-"}},
        {1,
         1000,
         680,
         {"0,30 233x626", "233,30 4x626", "767,34 233x618", "237,34 526x474", "237,508 526x4", "237,512 526x140",
          "0,656 1000x22", "0,0 1000x30", "763,34 4x618"}},
        {1,
         780,
         500,
         {"0,30 233x446", "233,30 4x446", "547,34 233x438", "237,34 306x294", "237,328 306x4", "237,332 306x140",
          "0,476 780x22", "0,0 780x30", "543,34 4x438"}},
        {2,
         1000,
         680,
         {"0,30 233x626", "233,30 4x626", "237,34 763x165", "237,203 763x449", "237,199 763x4", "-", "0,656 1000x22",
          "0,0 1000x30", "-"}},
        {2,
         780,
         500,
         {"0,30 233x446", "233,30 4x446", "237,34 543x165", "237,203 543x269", "237,199 543x4", "-", "0,476 780x22",
          "0,0 780x30", "-"}},
        {3,
         1000,
         680,
         {"0,30 233x626", "233,30 4x626", "237,34 763x618", "-", "-", "-", "0,656 1000x22", "0,0 1000x30", "-"}},
        {3,
         780,
         500,
         {"0,30 233x446", "233,30 4x446", "237,34 543x438", "-", "-", "-", "0,476 780x22", "0,0 780x30", "-"}},
        {4, 1000, 680, {"-", "-", "640,638 360x22", "0,0 1000x656", "-", "-", "0,660 1000x20", "0,0 1000x30", "-"}},
        {4, 780, 500, {"-", "-", "420,458 360x22", "0,0 780x476", "-", "-", "0,480 780x20", "0,0 780x30", "-"}},
        {5, 1000, 680, {"-", "-", "0,0 1000x656", "-", "-", "-", "0,660 1000x20", "0,0 1000x30", "-"}},
        {5, 780, 500, {"-", "-", "0,0 780x476", "-", "-", "-", "0,480 780x20", "0,0 780x30", "-"}},
        {6,
         1000,
         680,
         {"0,30 233x626", "233,30 4x626", "1024,0 1280x1024", "237,34 763x474", "237,508 763x4", "237,512 763x140",
          "0,656 1000x22", "0,0 1000x30", "-"}},
        {6,
         780,
         500,
         {"0,30 233x446", "233,30 4x446", "1024,0 1280x1024", "237,34 543x294", "237,328 543x4", "237,332 543x140",
          "0,476 780x22", "0,0 780x30", "-"}},
        {7, 1000, 680, {"-", "-", "-", "0,0 1000x656", "-", "-", "0,660 1000x20", "-", "-"}},
        {7, 780, 500, {"-", "-", "-", "0,0 780x476", "-", "-", "0,480 780x20", "-", "-"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.m_nType) + " at " + std::to_string(c.m_nWidth));
        Open(c.m_nWidth, c.m_nHeight);
        if (c.m_nType == 6) {
            UseTwoMonitors();
            m_Manage->NotifySecondScreen(TRUE);
        }
        m_Manage->SetUIType(c.m_nType, 0);
        Pump();
        CConfManage& m = *m_Manage;
        // The selected pane: the summary, the documents in type 4, the web page in type 7.
        const KwAtl::CWindow& pane = c.m_nType == 4   ? static_cast<const KwAtl::CWindow&>(m.m_DVWindow)
                                     : c.m_nType == 7 ? static_cast<const KwAtl::CWindow&>(m.m_CBWindow)
                                                      : static_cast<const KwAtl::CWindow&>(m.m_SummaryPanel);
        const KwAtl::CWindow* windows[9] = {&m.m_VLPanel,   &m.m_SplitterA, &m.m_AVWindow,
                                            &pane,          &m.m_SplitterB, &m.m_ChatWindow,
                                            &m.m_StatusBar, &m.m_ToolBar,   &m.m_SplitterC};
        const char* names[9] = {"panel", "A", "video", "pane", "B", "chat", "status", "toolbar", "C"};
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(Where(*windows[i]), c.m_Rects[i]) << names[i];
        }
        EXPECT_EQ(m.m_nUIType, c.m_nType);
        TearDown();
        m_hMain = nullptr;
    }
}

TEST_F(ConfManageLayoutTest, SetUITypeSkipsTheCurrentTypeAndMovesToTheSecondScreen)
{
    Open(1000, 680);
    CConfManage& m = *m_Manage;
    ASSERT_EQ(m.m_nUIType, 0); // the summary pane's selection laid out the standard type
    MoveWindow(m.m_SummaryPanel.m_hWnd, 5, 5, 10, 10, TRUE);
    m.SetUIType(0, 0);
    EXPECT_EQ(Where(m.m_SummaryPanel), "5,5 10x10"); // the current type: nothing moves
    m.m_bForceRelayout = 1;
    m.SetUIType(0, 0);
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 763x474");

    // The second screen in use (which forces the next layout): types 0 to 3 of the main meeting become 6, and the
    // video leaves for the other monitor.
    UseTwoMonitors();
    m.NotifySecondScreen(TRUE);
    EXPECT_TRUE(m.m_bForceRelayout);
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        m.m_bForceRelayout = 1;
        m.SetUIType(type, 0);
        EXPECT_EQ(m.m_nUIType, 6);
        EXPECT_EQ(Where(m.m_AVWindow), "1024,0 1280x1024");
    }
    // A sub-conference's controller keeps the type it is given.
    m.m_bMainConf = 0;
    m.m_bForceRelayout = 1;
    m.SetUIType(1, 0);
    EXPECT_EQ(m.m_nUIType, 1);
    // Back on one screen: the video returns beside the panes.
    m.m_bMainConf = 1;
    m.NotifySecondScreen(FALSE);
    m.SetUIType(1, 0);
    EXPECT_EQ(Where(m.m_AVWindow), "767,34 233x618");
}

TEST_F(ConfManageLayoutTest, LeftPaneGivesTheVideoItsHeightAndTheListTheRest)
{
    Open(1000, 680);
    CConfManage& m = *m_Manage;
    // A video window made taller by its splitter keeps its height without a reset and gets 200 with one.
    MoveWindow(m.m_AVWindow.m_hWnd, 0, 0, 232, 260, TRUE);
    m.LayoutLeftPane(m.m_VLPanel.m_hWnd, FALSE);
    EXPECT_EQ(Where(m.m_AVWindow), "0,0 232x260");
    EXPECT_EQ(Where(m.m_SplitterD), "0,260 232x4");
    EXPECT_EQ(Where(m.m_VLWindow), "0,264 232x362");
    m.LayoutLeftPane(m.m_VLPanel.m_hWnd, TRUE);
    // All three one pixel narrower than the 233-pixel panel, down to its bottom (626).
    EXPECT_EQ(Where(m.m_AVWindow), "0,0 232x200");
    EXPECT_EQ(Where(m.m_SplitterD), "0,200 232x4");
    EXPECT_EQ(Where(m.m_VLWindow), "0,204 232x422");
}

TEST_F(ConfManageLayoutTest, BarsFoldAndUnfoldTheirPanes)
{
    Open(1000, 680);
    CConfManage& m = *m_Manage;
    CSplitterNotify a{m.m_SplitterA.m_hWnd, 0};
    CSplitterNotify b{m.m_SplitterB.m_hWnd, 0};

    // The bottom bar collapsed: chat hidden, the panes grow down to the bar below where the chat ended.
    m.m_SplitterB.SetState(FALSE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_HORZ, &b);
    EXPECT_EQ(Where(m.m_ChatWindow), "-");
    EXPECT_EQ(Where(m.m_SplitterB), "237,652 763x4");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 763x618");
    EXPECT_EQ(m.m_bBottomSplitter, 0u);
    // Expanded again: the chat returns with its height and the bar just above it.
    m.m_SplitterB.SetState(TRUE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_HORZ, &b);
    EXPECT_EQ(Where(m.m_ChatWindow), "237,512 763x140");
    EXPECT_EQ(Where(m.m_SplitterB), "237,508 763x4");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 763x474");
    // Dragged 100 up: the panes end at the bar, the chat starts below it.
    b.m_nDistance = 100;
    m.OnSplitterNotify(m_hClient, SPLITTER_DRAG_HORZ, &b);
    EXPECT_EQ(Where(m.m_SplitterB), "237,408 763x4");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 763x374");
    EXPECT_EQ(Where(m.m_ChatWindow), "237,412 763x240");

    // The left bar collapsed: the panel goes, the bar moves to its left edge and the panes, the bottom bar and
    // the chat start right of it.
    m.m_SplitterA.SetState(FALSE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_VERT, &a);
    EXPECT_EQ(Where(m.m_VLPanel), "-");
    EXPECT_EQ(Where(m.m_SplitterA), "0,30 4x626");
    EXPECT_EQ(Where(m.m_SummaryPanel), "4,34 996x374");
    EXPECT_EQ(Where(m.m_SplitterB), "4,408 996x4");
    EXPECT_EQ(Where(m.m_ChatWindow), "4,412 996x240");
    // Dragged 150 right from there: the panel shows again, ending at the bar.
    a.m_nDistance = -150;
    m.OnSplitterNotify(m_hClient, SPLITTER_DRAG_VERT, &a);
    EXPECT_EQ(Where(m.m_VLPanel), "0,30 150x626");
    EXPECT_EQ(Where(m.m_SplitterA), "150,30 4x626");
    EXPECT_EQ(Where(m.m_SummaryPanel), "154,34 846x374");
    EXPECT_EQ(m.m_SplitterA.GetPaneSize(1), 600);

    // Nothing happens without a record.
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_VERT, nullptr);
    EXPECT_EQ(Where(m.m_SplitterA), "150,30 4x626");
}

TEST_F(ConfManageLayoutTest, StandardLayoutsLookAsAUserSeesThem)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        Open(0, 0);
        RECT client{};
        GetClientRect(m_hMain, &client);
        MoveWindow(m_hClient, 0, 0, client.right, client.bottom, TRUE);
        m_Manage->m_bForceRelayout = 1;
        m_Manage->SetUIType(type, 0);
        Pump();
        EXPECT_TRUE(KwTestWindowMatchesGolden(m_hMain, "meetcore-uitype-" + std::to_string(type)));
        TearDown();
        m_hMain = nullptr;
    }
}

TEST_F(ConfManageLayoutTest, VideoColumnBarAndTopVideoBar)
{
    Open(1000, 680);
    CConfManage& m = *m_Manage;
    m.SetUIType(1, 0);
    CSplitterNotify c{m.m_SplitterC.m_hWnd, 0};
    // Collapsed: the video goes, the bar stands at the right edge over the whole height, the panes reach it.
    m.m_SplitterC.SetState(FALSE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_VERT, &c);
    EXPECT_EQ(Where(m.m_AVWindow), "-");
    EXPECT_EQ(Where(m.m_SplitterC), "996,0 4x680");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 759x474");
    EXPECT_EQ(Where(m.m_ChatWindow), "237,512 759x140");
    EXPECT_EQ(m.m_SplitterA.GetPaneSize(1), 300);
    // Expanded: the video returns where it was, the bar at its left.
    m.m_SplitterC.SetState(TRUE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_VERT, &c);
    EXPECT_EQ(Where(m.m_AVWindow), "767,34 233x618");
    EXPECT_EQ(Where(m.m_SplitterC), "763,34 4x618");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 526x474");
    // Dragged 100 left: the video widens, the panes end at the bar, the smallest sizes follow.
    c.m_nDistance = 100;
    m.OnSplitterNotify(m_hClient, SPLITTER_DRAG_VERT, &c);
    EXPECT_EQ(Where(m.m_AVWindow), "667,34 333x618");
    EXPECT_EQ(Where(m.m_SplitterC), "663,34 4x618");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 426x474");
    EXPECT_EQ(Where(m.m_SplitterB), "237,508 426x4");
    EXPECT_EQ(m.m_SplitterA.GetPaneSize(1), 933);
    EXPECT_EQ(m.m_SplitterC.GetPaneSize(0), 383);

    // Type 2: the bar under the video; collapsed, the video takes the panes' place.
    m.SetUIType(2, 0);
    CSplitterNotify b{m.m_SplitterB.m_hWnd, 0};
    m.m_SplitterB.SetState(FALSE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_HORZ, &b);
    EXPECT_EQ(Where(m.m_SplitterB), "237,652 763x4");
    EXPECT_EQ(Where(m.m_AVWindow), "237,34 763x618");
    EXPECT_EQ(Where(m.m_SummaryPanel), "-");
    m.m_SplitterB.SetState(TRUE);
    m.OnSplitterNotify(m_hClient, SPLITTER_CLICK_HORZ, &b);
    EXPECT_EQ(Where(m.m_SplitterB), "237,199 763x4");
    EXPECT_EQ(Where(m.m_AVWindow), "237,34 763x165");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,203 763x449");
}

TEST_F(ConfManageLayoutTest, FloatingVideoLeavesItsPlaceAndComesBack)
{
    Open(1000, 680);
    CConfManage& m = *m_Manage;
    m.ToggleAVWindowFloating();
    EXPECT_TRUE(m.m_bAVFloating);
    EXPECT_EQ(GetParent(m.m_AVWindow.m_hWnd), m_hMain);
    EXPECT_NE(GetWindowLongA(m.m_AVWindow.m_hWnd, GWL_STYLE) & WS_THICKFRAME, 0);
    // 375 x 305, its right and bottom edges 100 inside the client window's.
    EXPECT_EQ(Where(m.m_AVWindow), "525,275 375x305");
    EXPECT_EQ(Where(m.m_SplitterD), "-");
    EXPECT_EQ(Where(m.m_VLWindow), "0,0 232x626");

    m.ToggleAVWindowFloating();
    EXPECT_FALSE(m.m_bAVFloating);
    EXPECT_EQ(GetParent(m.m_AVWindow.m_hWnd), m.m_VLPanel.m_hWnd);
    EXPECT_EQ(GetWindowLongA(m.m_AVWindow.m_hWnd, GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(Where(m.m_SplitterD), "0,305 232x4");

    // Not in the full-screen types.
    m.SetUIType(5, 0);
    m.ToggleAVWindowFloating();
    EXPECT_FALSE(m.m_bAVFloating);
}

TEST_F(ConfManageLayoutTest, HiddenFrameIsLaidOutAsItWillShow)
{
    // The hosted way keeps the frame hidden, and every frame lays out before it is first shown.
    Open(1000, 680, false);
    CConfManage& m = *m_Manage;
    ShowWindow(m_hMain, SW_SHOW);
    Pump();
    EXPECT_EQ(Where(m.m_VLPanel), "0,30 233x626");
    EXPECT_EQ(Where(m.m_ToolBar), "0,0 1000x30");
    EXPECT_EQ(Where(m.m_SummaryPanel), "237,34 763x474");
    EXPECT_EQ(Where(m.m_ChatWindow), "237,512 763x140");
    EXPECT_EQ(Where(m.m_StatusBar), "0,656 1000x22");
}
