// The tab strip: its layout arithmetic, the scrolling kind, clicks to the parent, the add-new area and its button
// window, and lookups.
#include <gtest/gtest.h>

#include <strings.h>

#include "CUTabCtrl.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "UNControlsTestKit.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace CUTabCtrlTests {

using namespace KwControlsTestKit;
using namespace UNControlsTestKit;

namespace {

constexpr COLORREF kBack = RGB(236, 240, 248);
constexpr COLORREF kItem = RGB(210, 218, 232);
constexpr COLORREF kSelected = RGB(255, 255, 255);
constexpr COLORREF kHead = RGB(255, 160, 0);
constexpr COLORREF kSplit = RGB(120, 130, 150);

struct CUStrip
{
    explicit CUStrip(int aKind = 1, int aWidth = 500, bool aTips = true, bool aAddNewButton = false)
        : m_Parent(aWidth + 20, 80), m_Reflector(m_Parent.Window())
    {
        m_Tabs.SetAppType(aKind);
        m_Tabs.EnableToolTip(aTips ? TRUE : FALSE);
        if (aAddNewButton) { // kwcomptres's add-new bitmaps
            m_Tabs.AddNew(TRUE);
            m_Tabs.SetAddNewBtnResID(200, 201, 202, 203);
        }
        m_Tabs.Create(m_Parent.Window(), RECT{10, 10, 10 + aWidth, 40});
        Pump();
    }
    void Add(int aCount, BOOL aActiveLast = FALSE)
    {
        const char16_t* names[] = {u"Agenda", u"Slides", u"Notes", u"Whiteboard", u"Poll", u"Chat"};
        for (int i = 0; i < aCount; ++i) {
            m_Tabs.AddTabItem(reinterpret_cast<LPCWSTR>(names[i % 6]), static_cast<DWORD>(100 + i), 90, 24,
                              aActiveLast && i == aCount - 1);
        }
        Pump();
    }
    HWND Window() const { return m_Tabs.m_hWnd; }

    // The strip outlives its window: the parent, made after it, goes first and takes the window with it.
    CUTabCtrl m_Tabs{55, kBack, kItem, kSelected, kHead, kSplit};
    CKwParent m_Parent;
    CUReflector m_Reflector;
};

} // namespace

TEST(CUTabCtrlTest, TabsStandInARowFromTheLeftMargin)
{
    CUStrip strip;
    strip.Add(4);
    int lefts[] = {20, 112, 203, 294};
    ASSERT_EQ(strip.m_Tabs.GetItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CUTabItem* item = strip.m_Tabs.GetTabItemInfoByItemUserData(static_cast<DWORD>(100 + i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_rcItem.left, lefts[i]) << i;
        EXPECT_EQ(item->m_rcItem.right, lefts[i] + 90) << i;
        EXPECT_EQ(item->m_nIndex, i);
        EXPECT_EQ(item->m_bShow, 1);
    }
}

TEST(CUTabCtrlTest, AStripTooNarrowScrollsAndDrawsTheTabsThatFit)
{
    // 4 tabs need 4 x 106 + 20 = 444 pixels: the bar stands at 340 to 370, two more tabs after the first are shown.
    CUStrip strip(2, 400);
    strip.Add(4);
    HWND bar = nullptr;
    for (HWND child = GetWindow(strip.Window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof(name));
        bar = strcasecmp(name, "SCROLLBAR") == 0 ? child : bar;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT r{};
    GetWindowRect(bar, &r);
    POINT origin{0, 0};
    ClientToScreen(strip.Window(), &origin);
    EXPECT_EQ(r.left - origin.x, 340);
    EXPECT_EQ(r.right - origin.x, 370);
    auto shown = [&] {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i) {
            out.push_back(strip.m_Tabs.GetTabItemInfoByItemUserData(static_cast<DWORD>(100 + i))->m_bShow);
        }
        return out;
    };
    // Adding the tab that made the strip scroll moved it to its end: the last three tabs are drawn.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_TRUE(IsRectEmpty(&strip.m_Tabs.GetTabItemInfoByItemUserData(100)->m_rcItem));
    EXPECT_EQ(strip.m_Tabs.HitTest(POINT{25, 10}), strip.m_Tabs.GetTabItemInfoByItemUserData(101));
    for (int step = 0; step < 2; ++step) { // one step left, then nothing further
        SendMessageW(strip.Window(), WM_HSCROLL, SB_LINELEFT, 0);
        Pump();
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
        EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 0}));
    }
    EXPECT_TRUE(IsRectEmpty(&strip.m_Tabs.GetTabItemInfoByItemUserData(103)->m_rcItem));
    for (int step = 0; step < 2; ++step) { // (4 - 1 - 1) is not above 2: one step right at most
        SendMessageW(strip.Window(), WM_HSCROLL, SB_LINERIGHT, 0);
        Pump();
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    }
}

TEST(CUTabCtrlTest, ClicksReachTheParentAsNotifications)
{
    CUStrip strip;
    strip.Add(3, TRUE);
    CUReflector& notes = strip.m_Reflector;
    ClickAt(strip.Window(), 30, 15); // the first tab: now active
    ASSERT_EQ(notes.Notes().size(), 1u);
    EXPECT_EQ(notes.Notes()[0].m_Code, 101u);
    EXPECT_EQ(notes.Notes()[0].m_WParam, 100u);
    EXPECT_EQ(notes.Notes()[0].m_From, 55u);
    EXPECT_EQ(strip.m_Tabs.GetCurSelData(), 100u);
    ClickAt(strip.Window(), 30, 15); // already active: nothing
    EXPECT_EQ(notes.Notes().size(), 1u);
    // The close sign of the active tab, its right top corner (no bitmap: 6 pixels).
    notes.Answer([&](const CUNote& aNote) -> LRESULT {
        if (aNote.m_Code == 102) {
            strip.m_Tabs.RemoveTabItemByUserData(static_cast<DWORD>(aNote.m_WParam));
            return 1;
        }
        return 0;
    });
    ClickAt(strip.Window(), 107, 3);
    ASSERT_EQ(notes.Notes().size(), 2u);
    EXPECT_EQ(notes.Notes()[1].m_Code, 102u);
    EXPECT_EQ(notes.Notes()[1].m_WParam, 100u);
    EXPECT_EQ(strip.m_Tabs.GetItemCount(), 2);
    EXPECT_EQ(strip.m_Tabs.GetActiveItemInfo(), nullptr);
    // The add-new area: 10 pixels right of the last tab, 18 square, with no bitmap set.
    CUTabItem* last = strip.m_Tabs.BackItem();
    ClickAt(strip.Window(), last->m_rcItem.right + 15, 5);
    ASSERT_EQ(notes.Notes().size(), 3u);
    EXPECT_EQ(notes.Notes()[2].m_Code, 103u);
    EXPECT_EQ(notes.Notes()[2].m_WParam, 0u);
    // Inert clicks and the lock keep everything quiet; a fixed selection still lets the add-new area through.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        notes.Clear();
        strip.m_Tabs.DumOperation(way == 0 ? TRUE : FALSE);
        strip.m_Tabs.Lock(way == 1 ? TRUE : FALSE);
        strip.m_Tabs.DumChangeItem(way == 2 ? TRUE : FALSE);
        ClickAt(strip.Window(), 30, 15);
        ClickAt(strip.Window(), last->m_rcItem.right + 15, 5);
        if (way == 2) {
            ASSERT_EQ(notes.Notes().size(), 1u);
            EXPECT_EQ(notes.Notes()[0].m_Code, 103u);
        } else {
            EXPECT_TRUE(notes.Notes().empty());
        }
        EXPECT_EQ(strip.m_Tabs.GetActiveItemInfo(), nullptr);
    }
    strip.m_Tabs.DumOperation(FALSE);
    strip.m_Tabs.Lock(FALSE);
    strip.m_Tabs.DumChangeItem(FALSE);
}

TEST(CUTabCtrlTest, TheAddNewButtonStandsOnTheAddNewAreaAndItsClickIsTheAreas)
{
    CUStrip strip(1, 480, true, true);
    HWND button = strip.m_Tabs.GetAddNewBtn();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetParent(button), strip.Window());
    auto placed = [&] {
        RECT r{};
        GetWindowRect(button, &r);
        MapWindowPoints(nullptr, strip.Window(), reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    };
    RECT r = placed(); // no tabs yet: at x = 5
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 18);
    EXPECT_EQ(r.bottom - r.top, 18);
    strip.Add(2, TRUE);
    EXPECT_EQ(placed().left, 212); // 10 pixels right of the last tab (112 + 90)
    // It shows at its new place, and the strip where it stood.
    auto pixel = [](HWND aWindow, int aX, int aY) {
        HDC dc = GetDC(aWindow);
        COLORREF c = GetPixel(dc, aX, aY);
        ReleaseDC(aWindow, dc);
        return c;
    };
    const COLORREF face = RGB(220, 232, 248); // kwcomptres's normal bitmap 200
    EXPECT_EQ(pixel(button, 4, 4), face);
    EXPECT_NE(pixel(strip.Window(), 9, 4), face);

    CUReflector& notes = strip.m_Reflector;
    ClickAt(button, 9, 9);
    ASSERT_EQ(notes.Notes().size(), 1u);
    EXPECT_EQ(notes.Notes()[0].m_Code, 103u);
    EXPECT_EQ(notes.Notes()[0].m_WParam, 0u);
    EXPECT_EQ(notes.Notes()[0].m_From, 55u);
    // Inert clicks and the lock hold for the button as for the area.
    for (int way = 0; way < 2; ++way) {
        notes.Clear();
        strip.m_Tabs.DumOperation(way == 0 ? TRUE : FALSE);
        strip.m_Tabs.Lock(way == 1 ? TRUE : FALSE);
        ClickAt(button, 9, 9);
        EXPECT_TRUE(notes.Notes().empty()) << way;
    }
    strip.m_Tabs.Lock(FALSE);
    strip.m_Tabs.RemoveTabItemByUserData(101); // back beside the first tab
    Pump();
    EXPECT_EQ(placed().left, 120);
    DestroyWindow(strip.Window());
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(strip.m_Tabs.GetAddNewBtn(), nullptr);
}

TEST(CUTabCtrlTest, LookupsOfUnknownValuesGiveTheirDocumentedAnswers)
{
    CUStrip strip;
    strip.Add(3);
    EXPECT_EQ(strip.m_Tabs.GetIndexByItemData(999), 0); // like the first tab's index
    EXPECT_EQ(strip.m_Tabs.GetItemDataByIndex(9), 0u);
    EXPECT_EQ(strip.m_Tabs.GetItemData(3), static_cast<DWORD>(-1));
    EXPECT_EQ(strip.m_Tabs.GetItemData(-1), static_cast<DWORD>(-1));
    EXPECT_EQ(strip.m_Tabs.GetCurSelData(), static_cast<DWORD>(-1));
    EXPECT_EQ(strip.m_Tabs.GetCurSelIndex(), -1);
    EXPECT_EQ(strip.m_Tabs.GetTabItemInfoByItemUserData(999), nullptr);
    EXPECT_EQ(strip.m_Tabs.PreItem(100), nullptr);
    EXPECT_EQ(strip.m_Tabs.PostItem(102), nullptr);
    EXPECT_EQ(strip.m_Tabs.PostItem(100), strip.m_Tabs.GetTabItemInfoByItemUserData(101));
    EXPECT_EQ(strip.m_Tabs.SetActiveItem(999), 0);
    EXPECT_EQ(strip.m_Tabs.RemoveTabItemByUserData(999), 102u); // nothing removed: the last tab's value
    EXPECT_EQ(strip.m_Tabs.GetItemCount(), 3);
    EXPECT_EQ(strip.m_Tabs.RemoveTabItemByUserData(101), 102u); // the tab now at the removed place
    EXPECT_EQ(strip.m_Tabs.GetItemDataByIndex(1), 102u);
    EXPECT_EQ(strip.m_Tabs.RemoveTabItem(nullptr, nullptr, TRUE), -1);
    CUTabItem stranger;
    EXPECT_EQ(strip.m_Tabs.RemoveTabItem(strip.m_Tabs.FrontItem(), &stranger, TRUE), -1);
    EXPECT_EQ(strip.m_Tabs.RemoveTabItem(strip.m_Tabs.FrontItem(), strip.m_Tabs.BackItem(), TRUE), 0);
    EXPECT_EQ(strip.m_Tabs.GetCurSelData(), 102u);
    EXPECT_EQ(strip.m_Tabs.RemoveTabItemByUserData(102), static_cast<DWORD>(-1));
}

TEST(CUTabCtrlTest, NamesTooWideForTheirTabEndInThreeDots)
{
    CUStrip strip;
    strip.m_Tabs.AddTabItem(reinterpret_cast<LPCWSTR>(u"A very long document name.pdf"), 1, 90, 24, TRUE);
    strip.m_Tabs.AddTabItem(reinterpret_cast<LPCWSTR>(u"Ok"), 2, 90, 24, FALSE);
    Pump();
    std::u16string shown(reinterpret_cast<const char16_t*>(strip.m_Tabs.FrontItem()->m_pShowName));
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(strip.m_Tabs.BackItem()->m_pShowName)), u"Ok");
    // A longer text set later is kept whole in the shown name.
    std::u16string longer(300, u'x');
    strip.m_Tabs.SetItemTextByItemUserData(reinterpret_cast<LPCWSTR>(longer.c_str()), 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(strip.m_Tabs.BackItem()->m_pShowName)), longer);
}

TEST(CUTabCtrlTest, AStripMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock;
    CUStrip strip(1, 480, false, true);
    strip.Add(4);
    strip.m_Tabs.SetActiveItem(101);
    Pump();
    HDC dc = GetWindowDC(strip.Window());
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/tab-strip.png", dc));
    ReleaseDC(strip.Window(), dc);
}

} // namespace CUTabCtrlTests
