// The wizard's tab strip: item places and separators, the scroll bar and scrolling when the items do not fit, a
// click making another item active with notification 101 (also beside every item, never on the active one), and
// the removals it refuses.
#include <gtest/gtest.h>

#include <string>

#include "CPellamTabCtrlEx.h"
#include "KwControlsStandard.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

// Checks the tab strip by its item rectangles, its pixels, its scroll position and the WM_NOTIFY
// records that the parent collects. CTabFixture creates the strip with four distinct colours, so a
// pixel tells whether it belongs to the background, an inactive item, the active item or its band.
// Add fills the strip and repaints it, Click sends mouse input, and Notes counts the click
// notifications so far. Items belong to the strip; the tests hold only pointers to them.
constexpr int kTabId = 900;
constexpr COLORREF kBack = RGB(224, 232, 243);
constexpr COLORREF kInactive = RGB(200, 210, 225);
constexpr COLORREF kActive = RGB(255, 255, 255);
constexpr COLORREF kHead = RGB(255, 153, 0);

struct CTabFixture
{
    // The parent is 20 pixels wider than the strip, which leaves 10 on either side.
    explicit CTabFixture(int aWidth = 400) : m_Parent(aWidth + 20, 80), m_Tabs(kBack, kInactive, kActive, kHead)
    {
        m_Window =
            m_Tabs.Create(m_Parent.m_hWnd, RECT{10, 10, 10 + aWidth, 40}, nullptr, WS_CHILD | WS_VISIBLE, 0, kTabId);
        EXPECT_NE(nullptr, m_Window);
    }
    ~CTabFixture()
    {
        if (IsWindow(m_Window)) {
            DestroyWindow(m_Window);
        }
    }
    CTabFixture(const CTabFixture&) = delete;
    CTabFixture& operator=(const CTabFixture&) = delete;
    void Add(int aCount, int aWidth = 60)
    {
        for (int i = 0; i < aCount; ++i) {
            // Item data counts from 100, and the first item of each call is added as the active
            // one. A second call starts again at 0, so its data values repeat those of the first.
            m_Tabs.AddItem(("Tab " + std::to_string(i)).c_str(), static_cast<DWORD_PTR>(100 + i), aWidth, i, i == 0);
        }
        InvalidateRect(m_Window, nullptr, TRUE);
        Pump();
    }
    size_t Notes() const
    {
        size_t n = 0;
        for (const NMHDR& h : m_Parent.m_Notes) {
            // Code, window and control id must all match, so notifications from the strip's scroll
            // bar or another control are not counted.
            n += h.code == CPellamTabCtrlEx::kClickNotification && h.hwndFrom == m_Window && h.idFrom == kTabId;
        }
        return n;
    }
    void Click(int aX, int aY) { KwControlsTestKit::ClickAt(m_Window, aX, aY); }

    CMeetCtlControllerDouble m_Controller;
    CMeetCtlParent m_Parent;
    CPellamTabCtrlEx m_Tabs;
    HWND m_Window = nullptr;
};

} // namespace

TEST(CPellamTabCtrlExTest, ItemsSitSideBySideWithSeparators)
{
    CTabFixture f;
    f.m_Tabs.AddItem("Video", 1, 40, 0, TRUE);
    f.m_Tabs.AddItem("Audio", 2, 60, 0, FALSE);
    f.m_Tabs.AddItem(nullptr, 3, 50, 0, FALSE);
    InvalidateRect(f.m_Window, nullptr, TRUE);
    Pump();
    // Each item is 16 pixels wider than the width it was given: 40 makes 0 to 56, 60 makes 58 to
    // 134 and 50 makes 135 to 201. The gaps hold the separators at 57 and 134. An item without
    // text keeps its place like the others.
    const RECT expected[3] = {{0, 0, 56, 30}, {58, 0, 134, 30}, {135, 0, 201, 30}};
    for (int i = 0; i < 3; ++i) {
        const RECT& r = f.m_Tabs.GetItem(i)->m_Rect;
        EXPECT_EQ(expected[i].left, r.left) << i;
        EXPECT_EQ(expected[i].right, r.right) << i;
    }
    EXPECT_EQ(kHead, PixelOf(f.m_Window, 3, 4)); // the active item's band
    EXPECT_EQ(kActive, PixelOf(f.m_Window, 3, 20));
    EXPECT_EQ(kInactive, PixelOf(f.m_Window, 62, 20));
    EXPECT_EQ(CPellamTabCtrlEx::kLineColor, PixelOf(f.m_Window, 57, 20)); // separators
    EXPECT_EQ(CPellamTabCtrlEx::kLineColor, PixelOf(f.m_Window, 134, 20));
    EXPECT_EQ(CPellamTabCtrlEx::kLineColor, PixelOf(f.m_Window, 300, 29)); // base line
    EXPECT_EQ(kBack, PixelOf(f.m_Window, 300, 15));
}

TEST(CPellamTabCtrlExTest, ScrollBarOnlyWhenItemsDoNotFitAndScrollingStopsAtTheEnds)
{
    {
        CTabFixture f(400);
        f.Add(4); // exactly width / 100
        EXPECT_FALSE(IsWindowVisible(f.m_Tabs.GetScrollBar()));
        char name[16] = {};
        GetWindowTextA(f.m_Tabs.GetScrollBar(), name, 16);
        EXPECT_STREQ("Scroll", name);
    }
    CTabFixture f(400);
    f.Add(6);
    ASSERT_TRUE(IsWindowVisible(f.m_Tabs.GetScrollBar()));
    RECT bar{};
    GetWindowRect(f.m_Tabs.GetScrollBar(), &bar);
    POINT origin = ToScreen(f.m_Window, 0, 0);
    // The bar starts 35 pixels before the strip's right edge and is 30 wide, which leaves 5 free.
    EXPECT_EQ(origin.x + 400 - 35, bar.left);
    EXPECT_EQ(30, bar.right - bar.left);
    // Two visible (400 / 100 - 2): right while 6 - position - 1 > 2.
    for (int i = 0; i < 5; ++i) {
        SendMessageW(f.m_Window, WM_HSCROLL, SB_LINERIGHT, 0);
    }
    EXPECT_EQ(3, f.m_Tabs.GetScrollPosition());
    Pump();
    EXPECT_EQ(0, f.m_Tabs.GetItem(3)->m_Rect.left); // the first drawn item
    SendMessageW(f.m_Window, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(3, f.m_Tabs.GetScrollPosition());
    // Three steps lead back to 0 and the other two must leave it there.
    for (int i = 0; i < 5; ++i) {
        SendMessageW(f.m_Window, WM_HSCROLL, SB_LINELEFT, 0);
    }
    EXPECT_EQ(0, f.m_Tabs.GetScrollPosition());
}

TEST(CPellamTabCtrlExTest, ClicksActivateAndNotifyOffTheItemsToo)
{
    CTabFixture f;
    f.Add(3);
    CPellamTabCtrlEx::CTabItem* first = f.m_Tabs.GetItem(0);
    CPellamTabCtrlEx::CTabItem* second = f.m_Tabs.GetItem(1);
    EXPECT_EQ(first, f.m_Tabs.GetActiveItem());
    f.Click(10, 15); // the active item: nothing
    EXPECT_EQ(0u, f.Notes());
    f.Click(second->m_Rect.left + 5, 15);
    EXPECT_EQ(second, f.m_Tabs.GetActiveItem());
    EXPECT_EQ(1, second->m_nState);
    EXPECT_EQ(0, first->m_nState);
    EXPECT_EQ(1u, f.Notes());
    // The three items end near x = 231, so 350 is on the strip but past them: the parent is
    // notified although the active item stays the same.
    f.Click(350, 15); // beside every item
    EXPECT_EQ(2u, f.Notes());
    EXPECT_EQ(second, f.m_Tabs.GetActiveItem());
    EXPECT_EQ(second, f.m_Tabs.FindItemByData(101));
    EXPECT_EQ(nullptr, f.m_Tabs.FindItemByData(7));
}

TEST(CPellamTabCtrlExTest, RemovalsItRefuses)
{
    CTabFixture f;
    f.Add(1);
    CPellamTabCtrlEx::CTabItem* only = f.m_Tabs.GetItem(0);
    EXPECT_EQ(-1, f.m_Tabs.RemoveItem(only, nullptr, TRUE)); // the only item
    f.Add(2);
    CPellamTabCtrlEx::CTabItem* a = f.m_Tabs.GetItem(1);
    CPellamTabCtrlEx::CTabItem* b = f.m_Tabs.GetItem(2);
    CPellamTabCtrlEx::CTabItem stranger;
    // The second argument is the item to make active afterwards. It may not be the removed item or
    // one that is not in the strip, and null stands for the first item. A refusal returns -1 and
    // changes nothing, as the count of 3 below shows.
    EXPECT_EQ(-1, f.m_Tabs.RemoveItem(nullptr, a, TRUE));
    EXPECT_EQ(-1, f.m_Tabs.RemoveItem(a, a, TRUE));
    EXPECT_EQ(-1, f.m_Tabs.RemoveItem(a, &stranger, TRUE));
    EXPECT_EQ(-1, f.m_Tabs.RemoveItem(f.m_Tabs.GetItem(0), nullptr, TRUE)); // the first is the item itself
    EXPECT_EQ(3, f.m_Tabs.GetItemCount());
    EXPECT_EQ(0, f.m_Tabs.RemoveItem(a, b, TRUE));
    EXPECT_EQ(b, f.m_Tabs.GetActiveItem());
    // With null as the successor the first item becomes active, which is allowed here because b is
    // not the first.
    EXPECT_EQ(0, f.m_Tabs.RemoveItem(b, nullptr, FALSE));
    EXPECT_EQ(only, f.m_Tabs.GetActiveItem());
    EXPECT_EQ(1, f.m_Tabs.GetItemCount());
}
