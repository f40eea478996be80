// The report list: link clicks only on the link text, the hand cursor, setting and removing links, what a deleted
// row leaves selected, right clicks handed to the parent, double clicks, row colours asked of the sink, the header's
// separators, and a golden picture of a report list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "UIListView.h"
#include "UListTestKit.h"

// Inside the kit's namespace: the other controls' tests share the unity batch with their own kit.
namespace UListTestKit {

namespace {

constexpr int kListId = 9;

// Link text is drawn in RGB(0, 0, 255); its smoothed edges lie between that and the cell's white.
bool Bluish(COLORREF aColor)
{
    return GetBValue(aColor) > GetRValue(aColor) + 60 && GetBValue(aColor) > GetGValue(aColor) + 60;
}
constexpr COLORREF kGrid = RGB(207, 218, 233);

// What the sink heard, one line per call.
class CURecordingSink : public IListViewSink
{
public:
    void OnGetItemTextColor(HWND, LPARAM aData, COLORREF* aColor) override
    {
        m_Calls.push_back("color " + std::to_string(aData));
        *aColor = m_Color;
    }
    void OnPictureClick(HWND, int aPicture) override { m_Calls.push_back("picture " + std::to_string(aPicture)); }
    void OnPictureHover(HWND, BOOL aHot, int aPicture, int aColumn) override
    {
        m_Calls.push_back("hover " + std::to_string(aHot) + " " + std::to_string(aPicture) + " " +
                          std::to_string(aColumn));
    }
    void OnItemDblClick(HWND, int aItem, int aSubItem) override
    {
        m_Calls.push_back("dblclick " + std::to_string(aItem) + " " + std::to_string(aSubItem));
    }
    void OnLinkClick(HWND, int aItem, int aSubItem) override
    {
        m_Calls.push_back("link " + std::to_string(aItem) + " " + std::to_string(aSubItem));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        // Colour questions come with every paint; the tests that want them ask for them alone.
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.rfind("color", 0) != 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::vector<std::string> m_Calls;
    COLORREF m_Color = RGB(0, 0, 0);
};

// A report list "UI_ListView" of three columns (60, 80, 60 points) and aRows rows, in a parent that reflects.
struct CUReportFixture
{
    explicit CUReportFixture(int aRows = 3, DWORD aExStyle = LVS_EX_GRIDLINES, DWORD aStyle = 0) : m_List(&m_Sink)
    {
        m_Window = m_List.Create(m_Parent, RECT{10, 10, 230, 170}, nullptr,
                                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | aStyle, 0, kListId);
        EXPECT_NE(m_Window, nullptr);
        SendMessageW(m_Window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, aExStyle);
        AddColumn(m_Window, 0, u"Name", 60);
        AddColumn(m_Window, 1, u"Link", 80);
        AddColumn(m_Window, 2, u"Note", 60);
        const char16_t* names[] = {u"row0", u"row1", u"row2", u"row3", u"row4"};
        for (int i = 0; i < aRows; ++i) {
            m_List.InsertItem(LVIF_TEXT | LVIF_PARAM, i, W(names[i % 5]), 0, 0, 0, 100 + i);
            m_List.AddItem(i, 1, W(u"ab"));
            m_List.AddItem(i, 2, "n");
        }
        m_List.SetFontColor(RGB(0, 0, 0));
        Pump();
        m_Sink.Take();
    }
    // The list's window goes before the list object does.
    ~CUReportFixture() { DestroyWindow(m_Window); }
    CUReportFixture(const CUReportFixture&) = delete;
    CUReportFixture& operator=(const CUReportFixture&) = delete;
    RECT Row(int aRow) { return RowBounds(m_Window, aRow); }
    int Selected()
    {
        return static_cast<int>(SendMessageW(m_Window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    void Deselect()
    {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        SendMessageW(m_Window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        Repaint();
    }
    // The list and its header, the header last (the list paints over its children).
    void Repaint()
    {
        RedrawWindow(m_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
    }
    // The width of a text in the list's font.
    int TextWidth(const char16_t* aText)
    {
        HDC dc = GetDC(m_Window);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_Window, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, W(aText), static_cast<int>(std::u16string(aText).size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_Window, dc);
        return size.cx;
    }

    CUTestParent m_Parent{260, 200};
    CURecordingSink m_Sink;
    CUIListView m_List;
    HWND m_Window = nullptr;
};

} // namespace

TEST(UIListViewTest, ALinkClickCountsOnlyOnTheLinkText)
{
    CKwTestClockHeld clock;
    CUReportFixture f;
    f.m_List.SetLink(1, 1);
    f.Repaint();
    RECT r1 = f.Row(1);
    int mid = (r1.top + r1.bottom) / 2;
    int textRight = 60 + f.TextWidth(u"ab");
    ASSERT_LT(textRight + 10, 140);
    // The link's text is blue.
    bool blue = false;
    for (int x = 60; x < textRight + 2 && !blue; ++x) {
        for (int y = r1.top; y < r1.bottom && !blue; ++y) {
            blue = Bluish(PixelAt(f.m_Window, x, y));
        }
    }
    EXPECT_TRUE(blue);

    ClickAt(f.m_Window, 62, mid); // on the text
    EXPECT_EQ(f.m_Sink.Take(), std::vector<std::string>{"link 1 1"});
    ClickAt(f.m_Window, textRight + 10, mid); // in the cell, beside the text
    EXPECT_TRUE(f.m_Sink.Take().empty());
    RECT r2 = f.Row(2);
    ClickAt(f.m_Window, 62, (r2.top + r2.bottom) / 2); // the same text in a cell that is no link
    EXPECT_TRUE(f.m_Sink.Take().empty());
    ClickAt(f.m_Window, 100, f.Row(2).bottom + 20); // below the rows
    EXPECT_TRUE(f.m_Sink.Take().empty());
}

TEST(UIListViewTest, TheCursorIsAHandOverLinkTextOnly)
{
    CKwTestClockHeld clock;
    CUReportFixture f;
    f.m_List.SetLink(0, 1);
    f.Repaint();
    RECT r0 = f.Row(0);
    int mid = (r0.top + r0.bottom) / 2;
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 62, mid);
    EXPECT_EQ(KwPlatformCursorId(GetCursor()), 32649u); // IDC_HAND
    MouseAt(f.m_Window, KW_MOUSE_MOVE, 130, mid);
    EXPECT_EQ(KwPlatformCursorId(GetCursor()), 32512u); // IDC_ARROW
}

TEST(UIListViewTest, LinksAreSetAndRemovedOneRecordAtATime)
{
    CKwTestClockHeld clock;
    CUReportFixture f;
    f.m_List.SetLink(1, 1);
    f.m_List.SetLink(1, 1);
    f.m_List.RemoveLink(1, 1);
    f.Repaint();
    RECT r1 = f.Row(1);
    int mid = (r1.top + r1.bottom) / 2;
    ClickAt(f.m_Window, 62, mid);
    EXPECT_EQ(f.m_Sink.Take(), std::vector<std::string>{"link 1 1"});
    f.m_List.RemoveLink(1, 1);
    f.m_List.RemoveLink(1, 1); // nothing left to remove
    Advance(static_cast<int>(GetDoubleClickTime()) + 10); // a click of its own, not a double click
    ClickAt(f.m_Window, 62, mid);
    EXPECT_TRUE(f.m_Sink.Take().empty());
    f.Deselect();
    for (int x = 60; x < 60 + f.TextWidth(u"ab"); ++x) {
        for (int y = r1.top; y < r1.bottom; ++y) {
            ASSERT_FALSE(Bluish(PixelAt(f.m_Window, x, y))) << x << "," << y;
        }
    }
}

TEST(UIListViewTest, WithoutGridLinesThereAreNoLinks)
{
    CKwTestClockHeld clock;
    CUReportFixture f(3, 0);
    f.m_List.SetLink(1, 1);
    f.Repaint();
    RECT r1 = f.Row(1);
    ClickAt(f.m_Window, 62, (r1.top + r1.bottom) / 2);
    EXPECT_TRUE(f.m_Sink.Take().empty());
}

TEST(UIListViewTest, DeletingARowSelectsTheRowInItsPlaceOrThePreviousOne)
{
    CKwTestClockHeld clock;
    CUReportFixture f(5);
    f.m_List.DeleteItem(4);
    EXPECT_EQ(f.Selected(), 3);
    EXPECT_EQ(SendMessageW(f.m_Window, LVM_GETITEMCOUNT, 0, 0), 4);

    CUReportFixture g(5);
    g.m_List.DeleteItem(1);
    EXPECT_EQ(g.Selected(), 1);
    WCHAR text[16] = {};
    g.m_List.GetItemText(1, 0, text, 16);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"row2");

    CUReportFixture h(1);
    h.m_List.DeleteItem(0);
    EXPECT_EQ(h.Selected(), -1);
}

TEST(UIListViewTest, ARightClickGoesToTheParentAndSelectsNothing)
{
    CKwTestClockHeld clock;
    CUReportFixture f;
    RECT r1 = f.Row(1);
    MouseAt(f.m_Window, KW_MOUSE_RIGHT_DOWN, 30, (r1.top + r1.bottom) / 2);
    MouseAt(f.m_Window, KW_MOUSE_RIGHT_UP, 30, (r1.top + r1.bottom) / 2);
    ASSERT_EQ(f.m_Parent.m_RightClicks.size(), 1u);
    EXPECT_EQ(f.m_Parent.m_RightClicks[0].first, static_cast<WPARAM>(MK_RBUTTON));
    EXPECT_EQ(f.m_Parent.m_RightClicks[0].second, reinterpret_cast<LPARAM>(f.m_Window));
    EXPECT_EQ(f.Selected(), -1);
}

TEST(UIListViewTest, ADoubleClickOnACellReachesTheSink)
{
    CKwTestClockHeld clock;
    CUReportFixture f;
    RECT r2 = f.Row(2);
    DoubleClick(f.m_Window, 150, (r2.top + r2.bottom) / 2);
    EXPECT_EQ(f.m_Sink.Take(), std::vector<std::string>{"dblclick 2 2"});
    EXPECT_EQ(f.m_List.GetEditorWindow(), nullptr); // editing is off
}

TEST(UIListViewTest, RowsOfAListWithoutHeaderTakeTheSinksTextColour)
{
    CKwTestClockHeld clock;
    CUReportFixture f(3, LVS_EX_GRIDLINES, LVS_NOCOLUMNHEADER);
    f.m_Sink.m_Color = RGB(0, 128, 0);
    f.m_Sink.m_Calls.clear();
    f.Repaint();
    std::vector<std::string> asked;
    for (const std::string& c : f.m_Sink.m_Calls) {
        if (c.rfind("color", 0) == 0 && (asked.empty() || asked.back() != c)) {
            asked.push_back(c);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"color 100", "color 101", "color 102"}));
    RECT r0 = f.Row(0);
    RECT r1 = f.Row(1);
    EXPECT_EQ(PixelAt(f.m_Window, 45, (r0.top + r0.bottom) / 2), RGB(221, 231, 243));
    EXPECT_EQ(PixelAt(f.m_Window, 45, (r1.top + r1.bottom) / 2), RGB(238, 243, 249));
    // The row text in the sink's colour.
    bool green = false;
    for (int x = 2; x < 40 && !green; ++x) {
        for (int y = r0.top; y < r0.bottom && !green; ++y) {
            COLORREF c = PixelAt(f.m_Window, x, y);
            green = GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40;
        }
    }
    EXPECT_TRUE(green);
}

TEST(UIListViewTest, TheHeaderShowsSeparatorsAndCaptionsForAllButTheLastColumn)
{
    CKwTestClockHeld clock;
    CUIHeaderCtrl skin; // outlives the fixture's windows
    CUReportFixture f;
    HWND header = reinterpret_cast<HWND>(SendMessageW(f.m_Window, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(skin.SubclassWindow(header));
    skin.SetFontColor(RGB(0, 0, 0));
    Pump();
    const COLORREF back = RGB(213, 229, 249);
    RECT items[3];
    for (int i = 0; i < 3; ++i) {
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&items[i]));
    }
    EXPECT_EQ(PixelAt(header, items[0].right, 2), RGB(180, 180, 180));
    EXPECT_EQ(PixelAt(header, items[1].right, 2), RGB(180, 180, 180));
    EXPECT_EQ(PixelAt(header, items[2].right, 2), back);
    auto Inked = [&](const RECT& aItem) {
        for (int x = aItem.left + 1; x < aItem.right; ++x) { // the left column is the separator before it
            for (int y = aItem.top; y < aItem.bottom; ++y) {
                if (PixelAt(header, x, y) != back) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(Inked(items[0]));
    EXPECT_TRUE(Inked(items[1]));
    EXPECT_FALSE(Inked(items[2]));
}

TEST(UIListViewTest, GridLinesOfAListWithHeader)
{
    CKwTestClockHeld clock;
    CUReportFixture f(2);
    RECT client{};
    GetClientRect(f.m_Window, &client);
    RECT headerRect{};
    GetClientRect(reinterpret_cast<HWND>(SendMessageW(f.m_Window, LVM_GETHEADER, 0, 0)), &headerRect);
    RECT r0 = f.Row(0);
    int step = r0.bottom - r0.top;
    int first = 1 + headerRect.bottom;
    EXPECT_EQ(PixelAt(f.m_Window, 30, first), kGrid);
    EXPECT_EQ(PixelAt(f.m_Window, 30, first + step), kGrid);
    EXPECT_EQ(PixelAt(f.m_Window, 30, first + 4 * step), kGrid);
    EXPECT_EQ(PixelAt(f.m_Window, 60, first + step + 3), kGrid);
    EXPECT_EQ(PixelAt(f.m_Window, 140, first + step + 3), kGrid);
    EXPECT_NE(PixelAt(f.m_Window, 200, first + step + 3), kGrid); // no line after the last column
}

TEST(UIListViewTest, AReportListMatchesTheGoldenPicture)
{
    CKwTestClockHeld clock;
    CUIHeaderCtrl skin; // outlives the fixture's windows
    CUReportFixture f(4);
    HWND header = reinterpret_cast<HWND>(SendMessageW(f.m_Window, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(skin.SubclassWindow(header));
    f.m_List.SetItemText(0, 1, W(u"join sub-meeting"));
    f.m_List.SetLink(0, 1);
    f.m_List.SetLink(2, 1);
    f.m_List.SetItemText(3, 2, W(u"a note too long for the cell"));
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(f.m_Window, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    f.Repaint();
    HDC dc = GetWindowDC(f.m_Parent);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/reportlist.png", dc));
    ReleaseDC(f.m_Parent, dc);
}

// Dragging one scroll bar's thumb scrolls the list by pixels along that axis only.
TEST(UIListViewTest, ThumbScrollingMovesOnlyTheDraggedAxis)
{
    CKwTestClockHeld clock;
    CUReportFixture f(30);
    SendMessageW(f.m_Window, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(400, 0));
    SendMessageW(f.m_Window, LVM_SCROLL, 20, 0);
    ASSERT_EQ(GetScrollPos(f.m_Window, SB_HORZ), 20);
    SendMessageW(f.m_Window, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), 0);
    EXPECT_GE(SendMessageW(f.m_Window, LVM_GETTOPINDEX, 0, 0), 10);
    EXPECT_EQ(GetScrollPos(f.m_Window, SB_HORZ), 20);
    EXPECT_EQ(GetFocus(), f.m_Window);

    LRESULT top = SendMessageW(f.m_Window, LVM_GETTOPINDEX, 0, 0);
    SendMessageW(f.m_Window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 120), 0);
    EXPECT_GT(GetScrollPos(f.m_Window, SB_HORZ), 20);
    EXPECT_EQ(SendMessageW(f.m_Window, LVM_GETTOPINDEX, 0, 0), top);

    // Other scroll codes go to the list view as they are.
    SendMessageW(f.m_Window, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(SendMessageW(f.m_Window, LVM_GETTOPINDEX, 0, 0), top + 1);
}

} // namespace UListTestKit
