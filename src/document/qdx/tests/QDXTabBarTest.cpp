/*
 * Drives the tab bar control through window messages and checks what it reports back, how it lays
 * out its tabs and what it draws. The fixture puts a bar into a visible parent window whose
 * procedure records every WM_NOTIFY in a global list, so a test clicks, then reads that list and
 * the bar's own tab data. A test makes its bar with Bar() before it calls Click() or Paint(),
 * since both use the window of the current bar. Title shortening is tested on its own, without a
 * window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMsgQueue.h"
#include "KwTestWindowGolden.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "viewer/ZMTabCtrl.h"

namespace {

struct Notice
{
    int id;
    UINT code;
};
// Global because a window procedure is a plain function with no pointer to the fixture; SetUp
// empties it so that counts start at zero in each test.
std::vector<Notice> g_notices;

LRESULT CALLBACK ParentProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_NOTIFY) {
        // Only the code is copied out of the NMHDR, as the sender's structure need not outlive the
        // message.
        g_notices.push_back({int(aWParam), reinterpret_cast<NMHDR*>(aLParam)->code});
        return 0;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

// The frame's bar: its five colours, tabs 80 wide, in a parent of its own.
class QDXTabBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCommonControls();
        g_notices.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"QDXTabBarTestParent";
        RegisterClassW(&wc);
        // The parent has to be visible: IsWindowVisible also looks at the ancestors, so under a
        // hidden parent the scroll arrows would never count as shown.
        m_parent = CreateWindowExW(0, u"QDXTabBarTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 60, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override
    {
        // The bar goes before its parent, because destroying a window destroys its children too
        // and the object would be left with a dead handle.
        m_bar.reset();
        DestroyWindow(m_parent);
        KwPlatformSetAnsiCodePage(1252);
    }
    CZMTabCtrl& Bar(int aWidth = 400)
    {
        // A second call in one test replaces the bar, so a reference from an earlier call is then
        // dangling.
        m_bar = std::make_unique<CZMTabCtrl>(1000, RGB(224, 232, 243), RGB(243, 244, 239), RGB(255, 255, 255),
                                             RGB(255, 204, 0), RGB(156, 156, 156));
        m_bar->SetTabWidth(80);
        m_bar->Create(m_parent, RECT{0, 0, aWidth, 26});
        m_bar->SetSelectionDisabled(0);
        return *m_bar;
    }
    void Click(int aX, int aY)
    {
        // SendMessageW returns after the bar has handled the click, so the tests can check the
        // notices at once without a message loop.
        SendMessageW(m_bar->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(aX, aY));
        UpdateWindow(m_bar->GetHWND());
    }
    void Paint()
    {
        InvalidateRect(m_bar->GetHWND(), nullptr, TRUE);
        UpdateWindow(m_bar->GetHWND());
    }

    HWND m_parent = nullptr;
    std::unique_ptr<CZMTabCtrl> m_bar;
};

TEST(QDXTabTitleTest, LongTitlesAreCutWithoutSplittingACharacter)
{
    EXPECT_EQ(ZMTabTitle("fourteen bytes"), "fourteen bytes");
    // At 15 bytes the title is cut: a space, the first 11 bytes and three dots, 15 bytes again.
    // The 14 bytes above stay as they are.
    EXPECT_EQ(ZMTabTitle("fifteen bytes!!"), " fifteen byt...");
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    // " " + ten bytes puts the lead byte of the character at the 12th byte: it comes whole.
    EXPECT_EQ(ZMTabTitle("0123456789\xD6\xD0xyz"), " 0123456789\xD6\xD0...");
    // Here the character fills the 11th and 12th bytes, so it ends exactly at the cut and nothing
    // extra is taken.
    EXPECT_EQ(ZMTabTitle("012345678\xD6\xD0xyzw"), " 012345678\xD6\xD0...");
    KwPlatformSetAnsiCodePage(1252);
}

TEST_F(QDXTabBarTest, OverflowBringsTheScrollArrows)
{
    // n tabs of 80 fit in n x 96 + 20 pixels; one pixel less brings the arrows.
    for (int width : {3 * 96 + 20, 3 * 96 + 19}) {
        SCOPED_TRACE(width);
        CZMTabCtrl& bar = Bar(width);
        for (int id = 1; id <= 3; ++id)
            bar.AddTab("Document", id, 80, id == 1);
        Paint();
        // Checks both ways: hidden at 308 pixels, visible at 307.
        EXPECT_EQ(IsWindowVisible(bar.GetScrollControl()) != 0, width == 3 * 96 + 19);
    }
}

TEST_F(QDXTabBarTest, ClicksSelectAndClose)
{
    CZMTabCtrl& bar = Bar();
    bar.AddTab("One", 11, 80, 1);
    bar.AddTab("Two", 12, 80, 0);
    bar.AddTab("Three", 13, 80, 0);
    Paint();
    // Copies, so the later clicks use the positions from this paint even after the selection
    // moves.
    const RECT one = bar.FindTab(11)->rect, two = bar.FindTab(12)->rect;
    // The selected tab's close glyph: (right - 9 .. right - 3, top .. height).
    Click(one.right - 9, one.top + 2);
    Click(one.right - 4, one.top + 2);
    Click(one.right - 3, one.top + 2); // just outside: a click on the selected tab, nothing
    // Stops the test on a wrong count, as the next lines index the list.
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[0].code, kZMTabClose);
    EXPECT_EQ(g_notices[0].id, 11);
    Click(two.left + 10, 10);
    ASSERT_EQ(g_notices.size(), 3u);
    EXPECT_EQ(g_notices[2].code, kZMTabSelected);
    EXPECT_EQ(g_notices[2].id, 12);
    EXPECT_EQ(bar.GetSelectedTab()->id, 12);
    EXPECT_EQ(bar.FindTab(11)->state, 0);
    // Selection off: other tabs send nothing, the close glyph still works; closing off: nothing at all.
    bar.SetSelectionDisabled(1);
    Paint();
    Click(one.left + 10, 10);
    EXPECT_EQ(g_notices.size(), 3u);
    // Read again after the paint, since tab 12 now carries the close glyph.
    const RECT selected = bar.FindTab(12)->rect;
    Click(selected.right - 6, selected.top + 2);
    ASSERT_EQ(g_notices.size(), 4u);
    EXPECT_EQ(g_notices[3].code, kZMTabClose);
    bar.SetCloseDisabled(1);
    Click(selected.right - 6, selected.top + 2);
    EXPECT_EQ(g_notices.size(), 4u);
    // Neighbours, and removal of the first, the last and the only tab.
    EXPECT_EQ(bar.GetPreviousTab(12)->id, 11);
    EXPECT_EQ(bar.GetNextTab(12)->id, 13);
    EXPECT_EQ(bar.GetNextTab(13), nullptr);
    EXPECT_EQ(bar.GetPreviousTab(99), nullptr);
    bar.RemoveTab(11);
    bar.RemoveTab(13);
    bar.RemoveTab(12);
    EXPECT_TRUE(bar.GetTabs().empty());
    EXPECT_EQ(bar.GetSelectedTab(), nullptr);
    // An id that is no longer there gives 1, even on an empty bar.
    EXPECT_EQ(bar.RemoveTab(12), 1);
}

TEST_F(QDXTabBarTest, RemovingTheLastTabWhileScrolledScrollsBack)
{
    CZMTabCtrl& bar = Bar(3 * 96 + 19);
    for (int id = 1; id <= 5; ++id)
        bar.AddTab("Document", id, 80, 0);
    Paint();
    SendMessageW(bar.GetHWND(), WM_HSCROLL, SB_LINERIGHT, 0);
    SendMessageW(bar.GetHWND(), WM_HSCROLL, SB_LINERIGHT, 0);
    SendMessageW(bar.GetHWND(), WM_HSCROLL, SB_LINERIGHT, 0); // no further than the last tabs in view
    Paint();
    EXPECT_EQ(bar.GetScrollPosition(), 2);
    EXPECT_EQ(bar.FindTab(1)->rect.right, 0); // scrolled out of view
    bar.RemoveTab(5);
    // Three tabs stay in view, so the furthest position falls from 5 - 3 = 2 to 4 - 3 = 1.
    EXPECT_EQ(bar.GetScrollPosition(), 1);
}

TEST_F(QDXTabBarTest, ThreeTabsGolden)
{
    // Wider than the 308 pixels three tabs need, so the picture is of a bar without arrows.
    CZMTabCtrl& bar = Bar(320);
    bar.AddTab("Agenda.qdx", 1, 80, 0);
    bar.AddTab("Quarterly figures.qdx", 2, 80, 1);
    bar.AddTab("Notes", 3, 80, 0);
    Paint();
    EXPECT_TRUE(KwTestWindowMatchesGolden(bar.GetHWND(), "qdx-tab-bar"));
}

} // namespace
