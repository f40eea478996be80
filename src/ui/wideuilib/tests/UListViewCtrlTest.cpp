// The list view wrappers: items through the handle wrapper, the bound list's row and grid colours, the hovered row's
// tool tip, letting go of the window, the row height asked again of the owner, the skinned header's separators, and a
// golden picture of the list.
#include <gtest/gtest.h>

#include "KwControlsTestKit.h"
#include "KwControlsToolTips.h"
#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "UListTestKit.h"
#include "UListViewCtrl.h"
#include "USkinHeaderCtrl.h"

// Inside the kit's namespace: the other controls' tests share the unity batch with their own kit.
namespace UListTestKit {

namespace {

constexpr int kCtrlListId = 7;
constexpr COLORREF kCtrlGrid = RGB(207, 218, 233);
constexpr COLORREF kCtrlEven = RGB(238, 243, 249);
constexpr COLORREF kCtrlOdd = RGB(224, 232, 243);

std::u16string Cell(CUListViewCtrlS& aList, int aItem, int aSubItem)
{
    WCHAR buffer[64] = {};
    int n = aList.GetItemText(aItem, aSubItem, buffer, 64);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

// A report list of two columns (60 and 80 points) bound with tool tips; the parent hands it its notifications.
struct CUListFixture
{
    explicit CUListFixture(int aRows = 3, BOOL aToolTips = TRUE)
    {
        m_Window =
            m_Parent.Make(u"SysListView32", u"", LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 210, 170}, kCtrlListId);
        m_Parent.ForwardNotifyTo(m_Window);
        m_Items = m_Window;
        AddColumn(m_Window, 0, u"Name", 60);
        AddColumn(m_Window, 1, u"Size", 80);
        // As the file transfer panels do: a small image list of one 1 x 20 picture makes the rows 21 pixels high,
        // the step of the bound list's grid (the list destroys it).
        SendMessageW(m_Window, LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(ImageList_Create(1, 20, ILC_COLOR4, 1, 0)));
        const char16_t* names[] = {u"alpha", u"beta", u"gamma", u"delta", u"epsilon"};
        for (int i = 0; i < aRows; ++i) {
            m_Items.AddItem(i, 0, W(names[i % 5]));
            m_Items.AddItem(i, 1, W(u"12 KB"));
        }
        EXPECT_TRUE(m_List.SubclassWindow(m_Window, aToolTips));
        m_List.SetFontColor(RGB(0, 0, 0));
        Pump();
    }
    ~CUListFixture() { DestroyWindow(m_Window); }
    CUListFixture(const CUListFixture&) = delete;
    CUListFixture& operator=(const CUListFixture&) = delete;
    RECT Row(int aRow) { return RowBounds(m_Window, aRow); }
    int HeaderHeight()
    {
        RECT r{};
        GetClientRect(reinterpret_cast<HWND>(SendMessageW(m_Window, LVM_GETHEADER, 0, 0)), &r);
        return r.bottom;
    }

    CUTestParent m_Parent{260, 200};
    HWND m_Window = nullptr;
    CUListViewCtrlS m_Items;
    CUListViewCtrl m_List;
};

} // namespace

TEST(UListViewCtrlTest, TheHandleWrapperAddsAndChangesCells)
{
    CKwTestClockHeld clock;
    CUListFixture f(3, FALSE);
    EXPECT_EQ(f.m_Items.AddItem(5, 2, W(u"late")), -1);
    EXPECT_EQ(f.m_Items.AddItem(1, 1, W(u"3 MB")), 1);
    EXPECT_EQ(Cell(f.m_Items, 1, 1), u"3 MB");
    EXPECT_EQ(f.m_Items.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, W(u"inserted"), 0, 0, 0, 77), 1);
    EXPECT_EQ(Cell(f.m_Items, 1, 0), u"inserted");
    EXPECT_EQ(Cell(f.m_Items, 2, 1), u"3 MB");
    EXPECT_TRUE(f.m_Items.SetItemText(0, 1, W(u"0 KB")));
    EXPECT_EQ(Cell(f.m_Items, 0, 1), u"0 KB");

    EXPECT_TRUE(f.m_Items.SetItemImage(0, 0, 2));
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    SendMessageW(f.m_Window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, 2);
    EXPECT_TRUE(f.m_Items.SetItemImage(0, 0, 2)); // already so: TRUE as it stands
    EXPECT_FALSE(f.m_Items.SetItemImage(9, 0, 1));
}

TEST(UListViewCtrlTest, RowsAlternateTheirColoursAndSelectionUsesTheHighlight)
{
    CKwTestClockHeld clock;
    CUListFixture f;
    RECT r0 = f.Row(0);
    RECT r1 = f.Row(1);
    RECT r2 = f.Row(2);
    // A point of each row's cell that no text and no grid line covers.
    auto Blank = [&](const RECT& aRow) { return PixelAt(f.m_Window, 56, (aRow.top + aRow.bottom) / 2); };
    EXPECT_EQ(Blank(r0), kCtrlEven);
    EXPECT_EQ(Blank(r1), kCtrlOdd);
    EXPECT_EQ(Blank(r2), kCtrlEven);

    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(f.m_Window, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    Pump();
    EXPECT_EQ(Blank(r1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(PixelAt(f.m_Window, 130, (r1.top + r1.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(UListViewCtrlTest, GridLinesFollowTheColumnsAndTheRowStep)
{
    CKwTestClockHeld clock;
    {
        CUListFixture f;
        RECT client{};
        GetClientRect(f.m_Window, &client);
        int y = f.Row(0).top - 1; // that first line lies under the header
        EXPECT_EQ(PixelAt(f.m_Window, 30, y + 21), kCtrlGrid);
        EXPECT_EQ(PixelAt(f.m_Window, 30, y + 42), kCtrlGrid);
        EXPECT_NE(PixelAt(f.m_Window, 30, y + 20), kCtrlGrid);
        EXPECT_EQ(PixelAt(f.m_Window, 60, y + 6), kCtrlGrid);
        EXPECT_EQ(PixelAt(f.m_Window, 140, y + 6), kCtrlGrid);
        EXPECT_NE(PixelAt(f.m_Window, 59, y + 6), kCtrlGrid);
    }
    {
        // No rows: a line at 0, the next below the header, then every 21 points.
        CUListFixture f(0);
        int header = f.HeaderHeight();
        RECT client{};
        GetClientRect(f.m_Window, &client);
        EXPECT_EQ(PixelAt(f.m_Window, 30, header + 1), kCtrlGrid);
        EXPECT_EQ(PixelAt(f.m_Window, 30, header + 22), kCtrlGrid);
        EXPECT_NE(PixelAt(f.m_Window, 30, header + 21), kCtrlGrid);
        // Scrolled sideways, the vertical lines move with the columns.
        SendMessageW(f.m_Window, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(400, 0));
        SendMessageW(f.m_Window, LVM_SCROLL, 20, 0);
        Pump();
        ASSERT_EQ(GetScrollPos(f.m_Window, SB_HORZ), 20);
        EXPECT_EQ(PixelAt(f.m_Window, 40, header + 6), kCtrlGrid);
        EXPECT_NE(PixelAt(f.m_Window, 60, header + 6), kCtrlGrid);
    }
}

TEST(UListViewCtrlTest, TheToolTipShowsTheHoveredRowAndGoesOffTheRows)
{
    CKwTestClockHeld clock;
    CUListFixture f(4);
    HWND tip = f.m_List.GetToolTipWindow();
    ASSERT_NE(tip, nullptr);
    RECT r2 = f.Row(2);
    RECT r3 = f.Row(3);
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 20, r2.top + 3);
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 22, r2.top + 3);
    EXPECT_EQ(f.m_List.GetCurItem(), 2);
    Advance(static_cast<int>(GetDoubleClickTime()) + 10);
    std::u16string text;
    ASSERT_TRUE(KwPlatformToolTipShown(tip, &text));
    EXPECT_EQ(text, u"gamma");

    MouseAt(f.m_Window, KW_MOUSE_MOVE, 20, r3.top + 3);
    EXPECT_EQ(f.m_List.GetCurItem(), 3);
    EXPECT_FALSE(KwPlatformToolTipShown(tip));
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 22, r3.top + 3);
    Advance(static_cast<int>(GetDoubleClickTime()) + 10);
    ASSERT_TRUE(KwPlatformToolTipShown(tip, &text));
    EXPECT_EQ(text, u"delta");

    MouseAt(f.m_Window, KW_MOUSE_MOVE, 20, r3.bottom + 30); // below the last row
    EXPECT_EQ(f.m_List.GetCurItem(), -1);
    EXPECT_FALSE(KwPlatformToolTipShown(tip));
}

TEST(UListViewCtrlTest, UnsubclassingRemovesTheToolTipAndRefusesUnderAnotherSubclass)
{
    CKwTestClockHeld clock;
    CUListFixture f;
    HWND tip = f.m_List.GetToolTipWindow();
    ASSERT_TRUE(IsWindow(tip));
    // Another subclass on top of the list's.
    static WNDPROC below = nullptr;
    below = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(f.m_Window, GWLP_WNDPROC));
    WNDPROC above = [](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) -> LRESULT {
        return CallWindowProcW(below, aWindow, aMessage, aWParam, aLParam);
    };
    SetWindowLongPtrW(f.m_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(above));
    EXPECT_EQ(f.m_List.UnsubclassWindow(FALSE), nullptr);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(f.m_List.m_hWnd, f.m_Window);
    SetWindowLongPtrW(f.m_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(below));
    EXPECT_EQ(f.m_List.UnsubclassWindow(FALSE), f.m_Window);
    EXPECT_EQ(f.m_List.m_hWnd, nullptr);
}

TEST(UListViewCtrlTest, TheSkinnedHeaderPaintsFlatCaptionsWithSeparators)
{
    CKwTestClockHeld clock;
    CUSkinHeaderCtrl skin; // outlives the fixture's windows
    CUListFixture f;
    HWND header = reinterpret_cast<HWND>(SendMessageW(f.m_Window, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(skin.SubclassWindow(header));
    skin.SetBackColor(RGB(255, 255, 255));
    Pump();
    RECT item0{};
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item0));
    EXPECT_EQ(PixelAt(header, item0.right, item0.top + 3), RGB(207, 228, 233));
    EXPECT_EQ(PixelAt(header, item0.right - 1, item0.bottom - 2), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(header, 1, 1), RGB(255, 255, 255));
    skin.SetBackColor(RGB(200, 220, 255));
    EXPECT_EQ(PixelAt(header, 1, 1), RGB(200, 220, 255));
    EXPECT_EQ(skin.GetBackColor(), RGB(200, 220, 255));
}

TEST(UListViewCtrlTest, ForcingTheMeasureAsksTheOwnerAgainForOneAndAHalfLines)
{
    // An owner-drawn list whose owner answers with the bound list's MeasureItem, once it is bound.
    KwControlsTestKit::CKwParent parent(260, 200);
    HWND window = parent.Make("SysListView32", u"", LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{10, 10, 210, 170}, 7);
    CUListViewCtrlS items(window);
    AddColumn(window, 0, u"Name", 120);
    items.AddItem(0, 0, W(u"alpha"));
    items.AddItem(1, 0, W(u"beta"));
    CUListViewCtrl list;
    ASSERT_TRUE(list.SubclassWindow(window, FALSE));
    auto step = [&] { return RowBounds(window, 1).top - RowBounds(window, 0).top; };
    int asked = 0;
    KwControlsTestKit::Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow != parent.Window() || aMessage != WM_MEASUREITEM) {
            return false;
        }
        ++asked;
        list.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(aLParam));
        *aResult = TRUE;
        return true;
    });
    // The list's default font: (character height + external leading) x 1.5, truncated.
    HDC dc = GetDC(window);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(window, dc);
    int measured = (metrics.tmHeight + metrics.tmExternalLeading) * 3 / 2;
    ASSERT_NE(step(), measured); // the height the list chose before anyone answered
    RECT before{};
    GetWindowRect(window, &before);
    list.ForceMeasureItemMessage();
    Pump();
    EXPECT_GE(asked, 1);
    EXPECT_EQ(step(), measured);
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // Called directly, it writes only the height.
    MEASUREITEMSTRUCT item{ODT_LISTVIEW, 7, 3, 55, 0, 9};
    list.MeasureItem(&item);
    EXPECT_EQ(item.itemHeight, static_cast<UINT>(measured));
    EXPECT_EQ(item.itemWidth, 55u);
    list.UnsubclassWindow(TRUE);
    KwControlsTestKit::Log().SetReact(nullptr);
}

TEST(UListViewCtrlTest, AListWithSkinnedHeaderMatchesTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUSkinHeaderCtrl skin; // outlives the fixture's windows
    CUListFixture f(4, FALSE);
    HWND header = reinterpret_cast<HWND>(SendMessageW(f.m_Window, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(skin.SubclassWindow(header));
    f.m_Items.SetItemText(3, 0, W(u"a name far too long for its cell"));
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(f.m_Window, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    RedrawWindow(f.m_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    // The grid's lines lie between the rows, not through their text.
    ASSERT_EQ(21, f.Row(1).top - f.Row(0).top);
    HDC dc = GetWindowDC(f.m_Parent);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/listviewctrl.png", dc));
    ReleaseDC(f.m_Parent, dc);
}

} // namespace UListTestKit
