// "SysHeader32" and "ReBarWindow32" through their messages and the pointer: header items, layout, divider drags
// and clicks; rebar bands in rows with their children laid out and the height the parent hears of.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KwControlsListView.h"
#include "KwControlsReBar.h"
#include "KwControlsTestKit.h"

using namespace KwControlsTestKit;

namespace {

void HdAddItem(HWND aHeader, int aIndex, const char16_t* aText, int aWidth)
{
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    // The field is not const because the same structure also receives text; inserting only reads
    // from it.
    item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    item.cxy = aWidth;
    item.fmt = HDF_LEFT | HDF_STRING;
    // An ASSERT returns only from this helper, so the calling test carries on after a failed
    // insert.
    ASSERT_EQ(SendMessageW(aHeader, HDM_INSERTITEMW, static_cast<WPARAM>(aIndex), reinterpret_cast<LPARAM>(&item)),
              aIndex);
}

// (code, item) of the header notifications the parent got, with the width for the width-carrying ones.
using CKwHdNote = std::tuple<UINT, int, int>;

// Fills one row for the recorder; false leaves the notification out.
bool HdTake(const NMHDR* aHeader, CKwHdNote& aRow)
{
    const auto* nm = reinterpret_cast<const NMHEADERW*>(aHeader);
    // Custom draw and the rebar's height notification do not carry an NMHEADERW, so they must be
    // turned away on the common header before the item fields are read.
    if (nm->hdr.code == NM_CUSTOMDRAW || nm->hdr.code == RBN_HEIGHTCHANGE) {
        return false;
    }
    // -1 stands for a notification with no item or with one whose mask does not include the width.
    int width = nm->pitem != nullptr && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : -1;
    aRow = CKwHdNote(nm->hdr.code, nm->iItem, width);
    return true;
}

} // namespace

TEST(KwControlsHeaderTest, ItemsLayOutLeftToRightAndTheLayoutGivesTheHeight)
{
    CKwParent parent;
    HWND header = parent.Make(WC_HEADERA, u"", HDS_BUTTONS, RECT{0, 0, 300, 24}, 100);
    HdAddItem(header, 0, u"One", 70);
    HdAddItem(header, 1, u"Three", 90);
    // Inserted at 1, "Two" moves "Three" on to 2. That item then begins at 70 + 50 = 120 and ends
    // at 210.
    HdAddItem(header, 1, u"Two", 50);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.right, 210);
    char16_t buffer[16] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(buffer);
    item.cchTextMax = 16;
    SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(buffer), u"Two");

    // HDM_LAYOUT changes both structures: place receives the header's position and size, and the
    // top of area moves down by its height.
    RECT area{0, 0, 300, 200};
    WINDOWPOS place{};
    HDLAYOUT layout{&area, &place};
    EXPECT_TRUE(SendMessageW(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(place.cy, 8);
    EXPECT_EQ(area.top, place.cy) << "the area below the header";
    EXPECT_EQ(place.cx, 300);

    HDHITTESTINFO hit{};
    hit.pt = POINT{100, 5};
    EXPECT_EQ(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, HHT_ONHEADER);
    // Item 1 spans 70 to 120. Its middle answers as the header's face, while one pixel before its
    // right edge is the divider, which counts to the item on its left.
    hit.pt = POINT{119, 5};
    EXPECT_EQ(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, HHT_ONDIVIDER);
    // With "One" gone, "Two" becomes item 0 and moves to the left edge, so its right side equals
    // its width of 50.
    EXPECT_TRUE(SendMessageW(header, HDM_DELETEITEM, 0, 0));
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 50);
}

TEST(KwControlsHeaderTest, DraggingADividerTracksAndAClickSaysWhichItem)
{
    CKwParent parent;
    HWND header = parent.Make(WC_HEADERA, u"", HDS_BUTTONS, RECT{0, 0, 300, 24}, 101);
    HdAddItem(header, 0, u"One", 70);
    HdAddItem(header, 1, u"Two", 50);
    CKwNotes<CKwHdNote> rec(parent.Window(), HdTake);
    // The divider at 70 belongs to item 0, and dragging it 20 to the right widens that item from
    // 70 to 90.
    MouseAt(header, KW_MOUSE_LEFT_DOWN, 70, 10);
    MouseAt(header, KW_MOUSE_MOVE, 90, 10);
    MouseAt(header, KW_MOUSE_LEFT_UP, 90, 10);
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 90);
    std::vector<CKwHdNote> notes = rec.Rows();
    // Only a minimum is asked for, as the number of tracking steps may vary. The first and last
    // notes are fixed, and those between are searched for.
    ASSERT_GE(notes.size(), 5u);
    EXPECT_EQ(notes.front(), (CKwHdNote{HDN_BEGINTRACKW, 0, 70}));
    EXPECT_EQ(notes.back(), (CKwHdNote{HDN_ENDTRACKW, 0, 90}));
    EXPECT_NE(std::find(notes.begin(), notes.end(), CKwHdNote{HDN_TRACKW, 0, 90}), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), CKwHdNote{HDN_ITEMCHANGEDW, 0, 90}), notes.end());

    rec.Clear();
    // After the drag "Two" spans 90 to 140, so 120 hits its face well away from both dividers.
    ClickAt(header, 120, 10);
    notes = rec.Rows();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(std::get<0>(notes[0]), HDN_ITEMCLICKW);
    EXPECT_EQ(std::get<1>(notes[0]), 1);

    // A veto of the beginning leaves the width alone.
    rec.Answer([](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage == WM_NOTIFY && reinterpret_cast<NMHDR*>(aLParam)->code == HDN_BEGINTRACKW) {
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    // The divider now stands at 90. Without the veto this drag would make the item 110 wide.
    MouseAt(header, KW_MOUSE_LEFT_DOWN, 90, 10);
    MouseAt(header, KW_MOUSE_MOVE, 110, 10);
    MouseAt(header, KW_MOUSE_LEFT_UP, 110, 10);
    rec.Answer(nullptr);
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 90);
}

TEST(KwControlsReBarTest, BandsFormRowsAndTheirChildrenSitInside)
{
    CKwParent parent(400, 300);
    HWND bar = parent.Make(REBARCLASSNAMEA, u"", RBS_VARHEIGHT | RBS_BANDBORDERS, RECT{0, 0, 100, 10}, 110);
    ASSERT_NE(bar, nullptr);
    HWND first = parent.Make(WC_BUTTONA, u"A", BS_PUSHBUTTON, RECT{0, 0, 10, 10}, 111);
    HWND second = parent.Make(WC_EDITA, u"", 0, RECT{0, 0, 10, 10}, 112);
    HWND third = parent.Make(WC_BUTTONA, u"C", BS_PUSHBUTTON, RECT{0, 0, 10, 10}, 113);
    // Records the height notifications alone, so the size of the list is the number of times the
    // parent was told.
    CKwNotes<UINT> heights(parent.Window(), [](const NMHDR* aHeader, UINT& aRow) {
        aRow = aHeader->code;
        return aHeader->code == RBN_HEIGHTCHANGE;
    });
    // One structure serves all three bands. Fields that are not set again carry over, so each band
    // keeps the width of 120 and the minimum child width of 40.
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_STYLE;
    band.fStyle = 0;
    band.hwndChild = first;
    band.cxMinChild = 40;
    band.cyMinChild = 22;
    band.cx = 120;
    band.wID = 1;
    EXPECT_TRUE(SendMessageW(bar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
    band.hwndChild = second;
    band.cyMinChild = 18;
    band.wID = 2;
    band.fStyle = RBBS_NOGRIPPER;
    SendMessageW(bar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    EXPECT_EQ(GetParent(first), bar) << "the band's child moves into the bar";
    EXPECT_EQ(SendMessageW(bar, RB_GETBANDCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(bar, RB_GETROWCOUNT, 0, 0), 1);
    // The taller child, 22, sets the row's height, with 2 above and 2 below it: 26.
    EXPECT_EQ(SendMessageW(bar, RB_GETBARHEIGHT, 0, 0), 26);
    RECT self{};
    GetWindowRect(bar, &self);
    EXPECT_EQ(self.right - self.left, 400) << "the parent's width";
    EXPECT_EQ(self.bottom - self.top, 26);

    RECT child{};
    GetWindowRect(first, &child);
    // The rectangle is passed as two points, which turns its screen coordinates into the bar's.
    MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&child), 2);
    EXPECT_EQ(child.left, 10) << "after the gripper";
    EXPECT_EQ(child.top, 2);
    EXPECT_EQ(child.bottom, 24);
    RECT rect{};
    SendMessageW(bar, RB_GETRECT, 1, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.right, 400) << "the last band takes the rest";
    GetWindowRect(second, &child);
    MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&child), 2);
    // This band begins at 120 and has no gripper, so its child starts 2 further on rather than 10.
    // Its height of 18 leaves 8 of the row's 26, hence a top of 4.
    EXPECT_EQ(child.left, 122);
    EXPECT_EQ(child.top, 4) << "centred in the row";

    band.hwndChild = third;
    band.cyMinChild = 30;
    band.wID = 3;
    // This replaces the style, so RBBS_NOGRIPPER does not carry over; the break starts a second
    // row.
    band.fStyle = RBBS_BREAK;
    SendMessageW(bar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    EXPECT_EQ(SendMessageW(bar, RB_GETROWCOUNT, 0, 0), 2);
    // The second row is 30 + 4 = 34 high.
    EXPECT_EQ(SendMessageW(bar, RB_GETBARHEIGHT, 0, 0), 26 + 34);
    EXPECT_EQ(SendMessageW(bar, RB_IDTOINDEX, 3, 0), 2);
    // Three bands were inserted but the parent heard twice: the second band is lower than the
    // first and left the row at 26.
    EXPECT_EQ(heights.Rows().size(), 2u);

    // Hiding the second row's band gives the height back; the children's commands reach the bar's parent.
    SendMessageW(bar, RB_SHOWBAND, 2, FALSE);
    EXPECT_EQ(SendMessageW(bar, RB_GETBARHEIGHT, 0, 0), 26);
    Log().Clear();
    ClickAt(first, 5, 5);
    // The button is now a child of the bar, so its command reaches this parent only if the bar
    // passes it on.
    EXPECT_EQ(parent.Commands(), (std::vector<std::pair<int, int>>{{111, BN_CLICKED}}));
}
