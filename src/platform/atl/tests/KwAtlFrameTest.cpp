// The frame pieces: a frame laying out its rebar (holding a command bar) above its view, update-UI states put on a
// popup as it opens from the command bar, the chosen command reaching the frame, the bar worked by the keys, and the
// frame's picture with the bar's item hot.
#include <gtest/gtest.h>

#include <vector>

#include "KwAtlFrame.h"
#include "KwPlatformTestPump.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "KwUserInput.h"

namespace {

// The three ids must stay consecutive with kOpen lowest and kQuit highest, because the frame's map
// takes them as one range, 101 to 103.
constexpr UINT kOpen = 101;
constexpr UINT kSave = 102;
constexpr UINT kQuit = 103;

// OnCreate builds the menu, bar and view, and OnCommand logs each chosen id in m_Commands for the
// tests. The map handles these first and then chains to the update-UI base and the frame base,
// which see what is left.
class CKwMainFrame : public CFrameWindowImpl<CKwMainFrame>, public CUpdateUI<CKwMainFrame>
{
public:
    DECLARE_FRAME_WND_CLASS(reinterpret_cast<LPCWSTR>(u"KwAtlMainFrame"), 0)

    BEGIN_UPDATE_UI_MAP(CKwMainFrame)
    UPDATE_ELEMENT(kOpen, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(kSave, UPDUI_MENUPOPUP)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CKwMainFrame)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    COMMAND_RANGE_HANDLER(kOpen, kQuit, OnCommand)
    CHAIN_MSG_MAP(CUpdateUI<CKwMainFrame>)
    CHAIN_MSG_MAP(CFrameWindowImpl<CKwMainFrame>)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The order matters: the menu is complete before the bar takes it, the bar and the rebar
        // exist before the band joins them, and the layout comes last.
        m_Menu = CreateMenu();
        m_File = CreatePopupMenu();
        AppendMenuW(m_File, MF_STRING, kOpen, reinterpret_cast<LPCWSTR>(u"&Open"));
        AppendMenuW(m_File, MF_STRING, kSave, reinterpret_cast<LPCWSTR>(u"&Save"));
        // With MF_POPUP the id argument carries the submenu's handle, and the popup then belongs
        // to m_Menu.
        AppendMenuW(m_Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_File), reinterpret_cast<LPCWSTR>(u"&File"));
        AppendMenuW(m_Menu, MF_STRING, kQuit, reinterpret_cast<LPCWSTR>(u"&Quit"));
        m_Bar.Create(m_hWnd);
        m_Bar.AttachMenu(m_Menu);
        CreateSimpleReBar();
        AddSimpleReBarBand(m_Bar.m_hWnd);
        // The 10 by 10 size is only a start; UpdateLayout fits m_hWndClient into the space below
        // the bar.
        m_hWndClient = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Static"), reinterpret_cast<LPCWSTR>(u"view"),
                                       WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd, nullptr, nullptr, nullptr);
        UpdateLayout();
        // Zero lets the creation go on; -1 from WM_CREATE would make it fail.
        return 0;
    }
    LRESULT OnCommand(WORD, WORD aId, HWND, BOOL&)
    {
        m_Commands.push_back(aId);
        return 0;
    }
    // DestroyMenu works down through submenus, so this frees the File popup too and m_File needs
    // no call of its own.
    void OnFinalMessage(HWND) override { DestroyMenu(m_Menu); }

    CCommandBarCtrl m_Bar;
    HMENU m_Menu = nullptr;
    HMENU m_File = nullptr;
    std::vector<UINT> m_Commands;
};

void FramePump()
{
    KwPlatformSettle({}, 2000);
}

// The point is given in the window's client coordinates and turned into screen ones for the
// injected mouse. The move comes first so that the pointer is over the window when the button goes
// down.
void FrameClick(HWND aWindow, int aX, int aY)
{
    POINT p{aX, aY};
    ClientToScreen(aWindow, &p);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, p.x, p.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, p.x, p.y);
    FramePump();
}

// Gives the window's rectangle in its parent's client coordinates, so bars and views compare
// directly with the frame's client size.
RECT InParent(HWND aWindow)
{
    RECT r{};
    GetWindowRect(aWindow, &r);
    // A null source window means screen coordinates, and the count of 2 maps both corners of the
    // RECT.
    MapWindowPoints(nullptr, GetParent(aWindow), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

TEST(KwAtlFrameTest, TheFrameLaysOutItsBarAboveItsView)
{
    CKwMainFrame frame;
    // A RECT holds edges, not sizes: 450 - 50 gives a width of 400 and 340 - 40 a height of 300,
    // the numbers expected below. A plain popup has no border or caption to take from them.
    ASSERT_NE(frame.CreateEx(nullptr, RECT{50, 40, 450, 340}, WS_POPUP | WS_VISIBLE), nullptr);
    FramePump();
    int barHeight = frame.m_Bar.BarHeight();
    RECT bar = InParent(frame.m_hWndToolBar);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.right - bar.left, 400);
    EXPECT_EQ(bar.bottom - bar.top, barHeight + 4) << "one row: the command bar's height plus 4";
    RECT view = InParent(frame.m_hWndClient);
    EXPECT_EQ(view.top, bar.bottom);
    EXPECT_EQ(view.bottom, 300);
    EXPECT_EQ(view.right, 400);
    EXPECT_EQ(frame.m_Bar.ItemCount(), 2);
    EXPECT_EQ(frame.m_Bar.ItemText(0), u"File");

    // A resize moves the view with it.
    SetWindowPos(frame.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    // The earlier rectangle is a snapshot, so it has to be read again after the resize.
    view = InParent(frame.m_hWndClient);
    EXPECT_EQ(view.bottom, 200);
    EXPECT_EQ(view.right, 300);
    frame.DestroyWindow();
}

TEST(KwAtlFrameTest, UpdateUiStatesReachThePopupAsTheCommandBarOpensIt)
{
    CKwMainFrame frame;
    frame.CreateEx(nullptr, RECT{50, 40, 450, 340}, WS_POPUP | WS_VISIBLE);
    FramePump();
    // Only ids in the update-UI map are accepted. The popup is not open yet, so these states have
    // to be kept until it is.
    EXPECT_TRUE(frame.UIEnable(kSave, FALSE));
    EXPECT_TRUE(frame.UISetCheck(kOpen, 1));
    EXPECT_FALSE(frame.UIEnable(kQuit, FALSE)) << "not an element of the map";
    EXPECT_EQ(frame.UIGetState(kSave), UPDUI_DISABLED);
    KwPlatformMenuClearRecords();
    // The choice is queued before the click, because the popup opens and is answered while the
    // click is being handled.
    KwPlatformMenuPushCommand(kOpen);
    RECT file = frame.m_Bar.ItemRect(0);
    FrameClick(frame.m_Bar.m_hWnd, (file.left + file.right) / 2, 5);
    EXPECT_EQ(frame.m_Commands, std::vector<UINT>{kOpen});
    std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
    // The size checks are fatal because the lines after them index into the vectors.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_Owner, frame.m_hWnd);
    ASSERT_EQ(shown[0].m_Items.size(), 2u);
    EXPECT_TRUE(shown[0].m_Items[0].m_State & MF_CHECKED);
    EXPECT_TRUE(shown[0].m_Items[1].m_State & MF_GRAYED);
    EXPECT_EQ(shown[0].m_Point.y, 40 + file.bottom + frame.m_Bar.ItemRect(0).top + 2)
        << "under the item (the bar sits 2 down in its row)";

    // An item without a popup is a command of its own.
    RECT quit = frame.m_Bar.ItemRect(1);
    FrameClick(frame.m_Bar.m_hWnd, (quit.left + quit.right) / 2, 5);
    // The log keeps growing through the test, so the first click's kOpen is still in front.
    EXPECT_EQ(frame.m_Commands, (std::vector<UINT>{kOpen, kQuit}));
    frame.DestroyWindow();
}

namespace {

// A key pressed and let go on the focus window, its messages run through the loop's filters as the loop does.
void LoopKey(CMessageLoop& aLoop, UINT aKey, bool aDown = true, bool aUp = true)
{
    // The two flags let a key be held: Alt goes down in one call, F is pressed in the next, and
    // Alt comes up in a third.
    if (aDown) {
        KwPlatformInjectKey(aKey, true);
    }
    if (aUp) {
        KwPlatformInjectKey(aKey, false);
    }
    MSG m;
    // The limit of 1000 ends the loop even if the queue keeps refilling.
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        // TRUE means a filter has used the message up, so it is neither translated into a
        // character nor dispatched.
        if (!aLoop.PreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    FramePump();
}

} // namespace

TEST(KwAtlFrameTest, TheCommandBarOpensItsItemsFromTheKeyboard)
{
    CAppModule module;
    CMessageLoop loop;
    // The loop is registered before the frame is created and removed after the inner block has
    // ended, so it outlives the frame.
    module.AddMessageLoop(&loop);
    {
        CKwMainFrame frame;
        frame.CreateEx(nullptr, RECT{50, 40, 450, 340}, WS_POPUP | WS_VISIBLE);
        FramePump();
        // Injected keys go to the focus window, so without the focus inside the frame the rest
        // would prove nothing.
        ASSERT_EQ(GetAncestor(GetFocus(), GA_ROOT), frame.m_hWnd);
        KwPlatformMenuClearRecords();

        // Alt with the mnemonic opens the popup.
        KwPlatformMenuPushCommand(kSave);
        LoopKey(loop, VK_MENU, true, false);
        LoopKey(loop, 'F');
        LoopKey(loop, VK_MENU, false, true);
        EXPECT_EQ(frame.m_Commands, std::vector<UINT>{kSave});
        std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].m_Items.size(), 2u) << "File's popup";
        EXPECT_EQ(frame.m_Bar.HotItem(), -1);

        // F10 makes the first item hot, the arrows move it, Enter takes an item without a popup.
        LoopKey(loop, VK_F10);
        EXPECT_EQ(frame.m_Bar.HotItem(), 0);
        LoopKey(loop, VK_RIGHT);
        EXPECT_EQ(frame.m_Bar.HotItem(), 1);
        LoopKey(loop, VK_RIGHT);
        EXPECT_EQ(frame.m_Bar.HotItem(), 0) << "round to the first";
        // There are two items, so left from item 0 wraps round to item 1. That is Quit, which has
        // no popup, and Enter therefore sends kQuit.
        LoopKey(loop, VK_LEFT);
        LoopKey(loop, VK_RETURN);
        EXPECT_EQ(frame.m_Commands, (std::vector<UINT>{kSave, kQuit}));
        EXPECT_EQ(frame.m_Bar.HotItem(), -1);

        // Alt alone enters the bar, Esc leaves it, and other keys go on to the windows.
        LoopKey(loop, VK_MENU);
        EXPECT_EQ(frame.m_Bar.HotItem(), 0);
        LoopKey(loop, VK_ESCAPE);
        EXPECT_EQ(frame.m_Bar.HotItem(), -1);
        LoopKey(loop, 'Q');
        EXPECT_EQ(frame.m_Commands.size(), 2u) << "a mnemonic without Alt is the view's key";
        frame.DestroyWindow();
    }
    module.RemoveMessageLoop();
}

TEST(KwAtlFrameTest, TheFrameWithItsCommandBarHotMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock;
    CAppModule module;
    CMessageLoop loop;
    module.AddMessageLoop(&loop);
    {
        CKwMainFrame frame;
        // The picture depends on this size, 200 by 100, so a change here needs a new golden file.
        frame.CreateEx(nullptr, RECT{50, 40, 250, 140}, WS_POPUP | WS_VISIBLE);
        FramePump();
        LoopKey(loop, VK_F10);
        LoopKey(loop, VK_RIGHT);
        // A wrong hot item stops the test here, before it can show up as a mere difference in
        // pixels.
        ASSERT_EQ(frame.m_Bar.HotItem(), 1);
        FramePump();
        // The window DC covers the whole window, not just its client area, and has to be given
        // back with ReleaseDC.
        HDC dc = GetWindowDC(frame.m_hWnd);
        EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/frame.png", dc));
        ReleaseDC(frame.m_hWnd, dc);
        // Esc takes the bar out of its keyboard mode before the frame is destroyed.
        LoopKey(loop, VK_ESCAPE);
        frame.DestroyWindow();
    }
    module.RemoveMessageLoop();
}
