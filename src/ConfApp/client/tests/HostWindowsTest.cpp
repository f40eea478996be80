// The features' host windows: they keep their component over their client area, paint what the component leaves
// bare, hand control notifications back to the controls, and the web page's full-window request.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ComponentContainer.h"
#include "ConfManage.h"
#include "FakeComponentCalls.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// A child control that keeps the reflected messages it gets.
class CReflectedLog : public CWindowImpl<CReflectedLog>
{
public:
    // Reflection adds OCM_BASE to the message number, so this range takes in every system message
    // below WM_USER that a parent hands back, and nothing sent to the control directly.
    BEGIN_MSG_MAP(CReflectedLog)
    MESSAGE_RANGE_HANDLER(OCM_BASE, OCM_BASE + WM_USER - 1, OnReflected)
    END_MSG_MAP()

    LRESULT OnReflected(UINT aMessage, WPARAM, LPARAM, BOOL&)
    {
        m_Messages.push_back(aMessage);
        return 0;
    }
    std::vector<UINT> m_Messages;
};

// The main window's commands, in order, with their lParam.
class CCommandLog : public CWindowImpl<CCommandLog>
{
public:
    BEGIN_MSG_MAP(CCommandLog)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
    {
        // LOWORD drops the notification code in the upper half and leaves the command id.
        m_Commands.push_back({LOWORD(aWParam), aLParam});
        return 0;
    }
    std::vector<std::pair<UINT, LPARAM>> m_Commands;
};

// Gives each test a fresh manager, a parent frame and a log file in which the fake components note
// the calls they receive. The tests act on a host window and then compare what reached that log.
class HostWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/kwhostwindowsXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Log = m_Folder + "/calls.txt";
        // The log path and the component folder are set before any test loads a component.
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
        m_Manage.InitFonts();
    }
    void TearDown() override
    {
        // Modules go first, while the log and its path still exist. The log is deleted before
        // rmdir, which removes only an empty folder.
        m_Manage.RemoveAllModules();
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        unlink(m_Log.c_str());
        rmdir(m_Folder.c_str());
    }
    // For these managers a non-zero return means the component was created; the video manager
    // further down reports success with 0. The session pointer is only the address of an int, so
    // nothing may call through it.
    void Load(CComponentManage& aManage, int aInterface)
    {
        const CSessionKey key(0x100, 3);
        ASSERT_NE(aManage.CreateComponent(aInterface, 1, nullptr, &key, reinterpret_cast<ISessionClient*>(&m_Session),
                                          &m_Manage.m_ConfCreateInfo.m_UserInfo, 0, nullptr, nullptr),
                  0u);
    }
    // Reading empties the log, so a call whose result is dropped serves to forget earlier traffic.
    // Lines other than moves are lost with it.
    std::vector<std::string> MoveCalls()
    {
        std::vector<std::string> out;
        for (const std::string& line : TakeFakeComponentCalls(m_Log)) {
            if (line.find(" Move ") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

    // Members are destroyed in reverse order: the manager goes before the frame that its windows
    // were children of, and the held clock goes last.
    CKwTestClockHeld m_Clock;
    CMeetCoreParent m_Frame{640, 480};
    std::string m_Folder;
    std::string m_Log;
    int m_Session = 0;
    CConfManage m_Manage;
};

TEST_F(HostWindowsTest, ResizingMovesTheComponentOverTheClientArea)
{
    // The number in the expected text is the new width. The window goes from 100 to 110 to 120, so
    // each step is a real size change, and only the last one happens with a component loaded.
    const struct
    {
        CConfHostWindow* m_pWindow;
        CComponentManage* m_pManager;
        int m_nInterface;
        const char* m_pszExpected;
    } kCases[] = {
        {&m_Manage.m_ChatWindow, &m_Manage.m_ChatManage, KW_IID_COMPONENT_CHAT, "kwchat Move 120"},
        {&m_Manage.m_QAWindow, &m_Manage.m_QAManage, KW_IID_COMPONENT_QA, "kwqa Move 120"},
        {&m_Manage.m_FTWindow, &m_Manage.m_FTManage, KW_IID_COMPONENT_FT, "kwft Move 120"},
        {&m_Manage.m_MPWindow, &m_Manage.m_MPManage, KW_IID_COMPONENT_PLAYER, "kwmp Move 120"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszExpected);
        ASSERT_NE(c.m_pWindow->Create(m_Frame.m_hWnd, RECT{0, 0, 100, 60}, WS_CHILD | WS_VISIBLE), nullptr);
        // Drops whatever creating the window may have logged, so the next check sees the resize
        // alone.
        MoveCalls();
        // Without a component the window only resizes.
        MoveWindow(c.m_pWindow->m_hWnd, 0, 0, 110, 60, TRUE);
        EXPECT_TRUE(MoveCalls().empty());
        Load(*c.m_pManager, c.m_nInterface);
        MoveWindow(c.m_pWindow->m_hWnd, 0, 0, 120, 60, TRUE);
        // Comparing the whole list also rules out a second, redundant move for the one resize.
        EXPECT_EQ(MoveCalls(), (std::vector<std::string>{c.m_pszExpected}));
        c.m_pWindow->DestroyWindow();
    }
}

TEST_F(HostWindowsTest, BareAreasShowTheirFillOrTheFramedWhite)
{
    const COLORREF fill = CConfHostWindow::kFill;
    const COLORREF frame = CConfHostWindow::kFrame;
    const COLORREF white = RGB(255, 255, 255);
    const struct
    {
        const char* m_pszWhat;
        CConfHostWindow* m_pWindow;
        COLORREF m_Corner;
        COLORREF m_Middle;
        COLORREF m_LastPixel;
    } kCases[] = {
        {"documents", &m_Manage.m_DVWindow, fill, fill, fill},
        {"player", &m_Manage.m_MPWindow, fill, fill, fill},
        {"polling", &m_Manage.m_PollingWindow, frame, white, frame},
        {"sharing", &m_Manage.m_ASWindow, frame, white, frame},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszWhat);
        // The rectangle from 10,10 to 90,50 makes a window of 80 by 40, hence the middle at 40,20
        // and the last pixel at 79,39.
        ASSERT_NE(c.m_pWindow->Create(m_Frame.m_hWnd, RECT{10, 10, 90, 50}, WS_CHILD | WS_VISIBLE), nullptr);
        // RDW_UPDATENOW makes the window erase and paint before the call returns; without it the
        // pixels might be read before anything was drawn.
        RedrawWindow(c.m_pWindow->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(KwTestWindowPixel(c.m_pWindow->m_hWnd, 0, 0), c.m_Corner);
        EXPECT_EQ(KwTestWindowPixel(c.m_pWindow->m_hWnd, 40, 20), c.m_Middle);
        // The bottom and right lines lie one pixel inside the client rectangle.
        EXPECT_EQ(KwTestWindowPixel(c.m_pWindow->m_hWnd, 79, 39), c.m_LastPixel);
        // The middle of the bottom row shows that the line runs along the edge and is not just a
        // coloured corner.
        EXPECT_EQ(KwTestWindowPixel(c.m_pWindow->m_hWnd, 40, 39), c.m_LastPixel);
        c.m_pWindow->DestroyWindow();
    }
}

TEST_F(HostWindowsTest, ControlNotificationsGoBackToTheControlOnlyWhereReflected)
{
    const struct
    {
        const char* m_pszWhat;
        CConfHostWindow* m_pWindow;
        bool m_bReflects;
    } kCases[] = {
        {"files", &m_Manage.m_FTWindow, true},        {"questions", &m_Manage.m_QAWindow, true},
        {"polling", &m_Manage.m_PollingWindow, true}, {"sharing", &m_Manage.m_ASWindow, true},
        {"web", &m_Manage.m_CBWindow, true},          {"documents", &m_Manage.m_DVWindow, false},
        {"chat", &m_Manage.m_ChatWindow, false},      {"player", &m_Manage.m_MPWindow, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszWhat);
        ASSERT_NE(c.m_pWindow->Create(m_Frame.m_hWnd, RECT{0, 0, 100, 60}, WS_CHILD | WS_VISIBLE), nullptr);
        CReflectedLog control;
        // Creating a child makes the system send WM_PARENTNOTIFY to its parent, which is why a
        // reflecting window's list starts with that message before the test has sent anything.
        ASSERT_NE(control.Create(c.m_pWindow->m_hWnd, RECT{0, 0, 20, 20}, nullptr, WS_CHILD, 0, 77u), nullptr);
        // The control's handle has to travel in lParam, since that is how a reflecting parent
        // finds the window to send the message back to.
        SendMessageA(c.m_pWindow->m_hWnd, WM_COMMAND, MAKEWPARAM(77, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control.m_hWnd));
        SendMessageA(c.m_pWindow->m_hWnd, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(control.m_hWnd));
        EXPECT_EQ(control.m_Messages, c.m_bReflects
                                          ? (std::vector<UINT>{OCM_BASE + WM_PARENTNOTIFY, OCM_COMMAND, OCM_HSCROLL})
                                          : std::vector<UINT>{});
        // Destroyed only after the comparison, because the end of a child can notify the parent
        // again and lengthen the list.
        control.DestroyWindow();
        c.m_pWindow->DestroyWindow();
    }
}

TEST_F(HostWindowsTest, WebPageFullWindowPicksTheLayoutAndSyncsForAPresenter)
{
    CCommandLog main;
    ASSERT_NE(main.Create(nullptr, RECT{0, 0, 100, 100}, nullptr, WS_POPUP), nullptr);
    m_Manage.SetMainWnd(main.m_hWnd);
    ASSERT_NE(m_Manage.m_CBWindow.Create(m_Frame.m_hWnd, RECT{0, 0, 100, 60}, WS_CHILD | WS_VISIBLE), nullptr);
    // The current layout decides the command: type 7 asks for 40095, while the other types tried
    // here, 0 and 3, ask for 40094. A presenter's request adds 40078 with lParam 1, and it must
    // come after the layout command.
    const struct
    {
        int m_nUIType;
        DWORD m_dwRole;
        std::vector<std::pair<UINT, LPARAM>> m_Expected;
    } kCases[] = {
        {0, KW_ROLE_ATTENDEE, {{40094, 0}}},
        {7, KW_ROLE_ATTENDEE, {{40095, 0}}},
        {3, KW_ROLE_PRESENTOR, {{40094, 0}, {40078, 1}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nUIType);
        m_Manage.m_nUIType = c.m_nUIType;
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(c.m_dwRole);
        // The log is shared by all rounds, so it is emptied to compare this round's commands only.
        main.m_Commands.clear();
        // No messages are pumped before the check, so the host window has to send its commands to
        // the main window and not post them.
        SendMessageA(m_Manage.m_CBWindow.m_hWnd, CCBWindow::WM_FULL_SCREEN, 0, 0);
        EXPECT_EQ(main.m_Commands, c.m_Expected);
    }
    m_Manage.m_CBWindow.DestroyWindow();
    // The manager lets go of the main window before that window is destroyed, so it never holds a
    // dead handle.
    m_Manage.SetMainWnd(nullptr);
    main.DestroyWindow();
}

} // namespace

namespace {

// The status bar with a video bar host inside it once the video component is ready and the local user may speak.
TEST_F(HostWindowsTest, VideoBarHostShowsInTheStatusBarAndKeepsTheBarOverItself)
{
    CConfStatusBar& bar = m_Manage.m_StatusBar;
    CVideoBarHost& host = m_Manage.m_VideoBarHost;
    m_Manage.m_bHostSeen = 1; // components count as ready only once a host was seen
    ASSERT_NE(bar.Create(m_Frame.m_hWnd, RECT{0, 0, 900, 24}, WS_CHILD | WS_VISIBLE), nullptr);
    // Nobody created the host here: it came with the status bar, and the last check shows that it
    // goes with the bar too.
    ASSERT_TRUE(host.IsWindow());
    EXPECT_EQ(host.GetParent(), bar.m_hWnd);
    // Returns the whole rectangle in the bar's coordinates, not only its left edge. Mapping from a
    // null window means from the screen, and the count of 2 converts both corners.
    auto Left = [&](HWND aWindow) {
        RECT r{};
        ::GetWindowRect(aWindow, &r);
        ::MapWindowPoints(nullptr, bar.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The order of the cases matters: a component once created stays for the later rounds, so the
    // case without one has to come first.
    const struct
    {
        const char* m_pszWhat;
        bool m_bVideo;
        DWORD m_dwStatus;
        bool m_bShown;
    } kCases[] = {
        {"no video component", false, KW_STATE_MICROPHONE, false},
        {"video without the microphone bit", true, 0, false},
        {"video and the microphone bit", true, KW_STATE_MICROPHONE, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszWhat);
        if (c.m_bVideo && !m_Manage.m_VideoManage.IsComponentReady()) {
            const CSessionKey key(0x20, 1);
            ASSERT_EQ(
                m_Manage.m_VideoManage.CreateComponent(nullptr, &key, reinterpret_cast<ISessionClient*>(&m_Session),
                                                       &m_Manage.m_ConfCreateInfo.m_UserInfo, 0, nullptr, nullptr),
                0);
        }
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetStatus(c.m_dwStatus);
        MoveCalls();
        // The first move puts the bar back to 900, so the second is a real change of width in each
        // round, also when the round before left it at 880. The layout is then worked out with the
        // status just set.
        bar.MoveWindow(0, 0, 900, 24, TRUE);
        bar.MoveWindow(0, 0, 880, 24, TRUE);
        EXPECT_EQ(host.IsWindowVisible() != FALSE, c.m_bShown);
        EXPECT_EQ(bar.IsVideoBarShown() != FALSE, c.m_bShown);
        // The two buttons make room for the video bar.
        EXPECT_EQ(Left(bar.GetGetBackButton()).left, 880 - (c.m_bShown ? 678 : 482));
        EXPECT_EQ(Left(bar.GetSynWindowButton()).left, 880 - (c.m_bShown ? 789 : 593));
        if (!c.m_bShown) {
            continue;
        }
        const RECT placed = Left(host.m_hWnd);
        // The host spans 266 to 450, which is the width of 184 that the component is told below.
        EXPECT_EQ(placed.left, 880 - 614);
        EXPECT_EQ(placed.right, 880 - 430);
        EXPECT_EQ(placed.top, 2);
        EXPECT_EQ(placed.bottom, 22);
        // The bar was moved twice, yet one call is expected: the bar's width changes where the
        // host lies, not how wide it is.
        EXPECT_EQ(MoveCalls(), std::vector<std::string>{"kwav Move 184"});
        RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // The host is 20 high, so rows 18 and 19 are its last two: a white line above the bottom
        // line, with the face colour higher up. Column 90 is near the middle of the 184.
        EXPECT_EQ(KwTestWindowPixel(host.m_hWnd, 90, 5), CVideoBarHost::kFace);
        EXPECT_EQ(KwTestWindowPixel(host.m_hWnd, 90, 18), RGB(255, 255, 255));
        EXPECT_EQ(KwTestWindowPixel(host.m_hWnd, 90, 19), CVideoBarHost::kBottomLine);
    }
    bar.DestroyWindow();
    EXPECT_FALSE(host.IsWindow());
}

} // namespace
