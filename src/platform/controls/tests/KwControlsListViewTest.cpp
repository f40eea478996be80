// "SysListView32" (report view) and its "SysHeader32" child: columns and items through their messages, the row
// geometry and hit tests, the state-change notifications of calls and clicks, check boxes, the custom-draw stages
// of a paint, owner-drawn rows, callback items, label editing, and the icon, small-icon and list views.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwUserSystem.h"

using namespace KwControlsTestKit;

namespace {

// Returns void because gtest's ASSERT macros need that. A failed insertion therefore leaves only
// this helper, and the calling test runs on with a column too few.
void LvAddColumn(HWND aList, int aIndex, const char16_t* aText, int aWidth)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // LVCOLUMNW uses one text pointer for both setting and getting, so it is not const. The cast
    // drops const from a literal that the insertion only reads.
    column.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    column.cx = aWidth;
    ASSERT_EQ(SendMessageW(aList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(aIndex), reinterpret_cast<LPARAM>(&column)),
              aIndex);
}

// Gives the index the list reports for the new row, which is -1 when the insertion fails. aData
// becomes the row's lParam, the number that later comes back in custom-draw and LVN_GETDISPINFO
// notifications, so each row gets a telling value such as 101.
int LvAddItem(HWND aList, int aIndex, const char16_t* aText, LPARAM aData)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = aIndex;
    item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    item.lParam = aData;
    return static_cast<int>(SendMessageW(aList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// LVM_SETITEMTEXTW takes the row from wParam and just the column and the text from the structure,
// so neither iItem nor a mask is filled in.
void LvSetSubText(HWND aList, int aRow, int aColumn, const char16_t* aText)
{
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    SendMessageW(aList, LVM_SETITEMTEXTW, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
}

// Reads a cell through LVM_GETITEMTEXTW. The zeroed buffer makes a message that writes nothing
// come back as an empty string, and 64 units with the terminator leave room for 63 characters. On
// a callback cell this read is what makes the list ask the parent.
std::u16string LvSubText(HWND aList, int aRow, int aColumn)
{
    char16_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = reinterpret_cast<LPWSTR>(buffer);
    item.cchTextMax = 64;
    SendMessageW(aList, LVM_GETITEMTEXTW, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// LVM_GETITEMRECT reads the wanted part (LVIR_BOUNDS, LVIR_LABEL, LVIR_ICON) out of the
// rectangle's left field and then overwrites it with the answer, so left has to be set before the
// call. The result is in the list's client coordinates.
RECT LvItemRect(HWND aList, int aRow, int aKind)
{
    RECT r{};
    r.left = aKind;
    SendMessageW(aList, LVM_GETITEMRECT, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&r));
    return r;
}

// (code, item, new state, old state) of the list's LVN_ITEMCHANGED / NM_CLICK / LVN_DELETEITEM notifications.
using CKwLvNote = std::tuple<UINT, int, UINT, UINT>;

// Picks the notifications a CKwNotes recorder keeps: true means aRow was filled, false leaves the
// notification out. The header is cast before its code is known, so nothing past hdr may be read
// until the code has matched.
bool LvTake(const NMHDR* aHeader, CKwLvNote& aRow)
{
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(aHeader);
    if (nm->hdr.code == LVN_ITEMCHANGED || nm->hdr.code == LVN_DELETEITEM) {
        aRow = CKwLvNote(nm->hdr.code, nm->iItem, nm->uNewState, nm->uOldState);
        return true;
    }
    if (nm->hdr.code == NM_CLICK) {
        // A click is recorded with both states as 0, so an expected row needs just the code and
        // the item.
        aRow = CKwLvNote(nm->hdr.code, nm->iItem, 0, 0);
        return true;
    }
    return false;
}

// A list of three rows under columns "Name" (80) and "Size" (60).
HWND LvMakeList(CKwParent& aParent, DWORD aStyle, int aId)
{
    // The rectangle is given by its edges, so the list is 200 wide and 140 high. The columns add
    // up to 140 and fit across. Tests that paint into a bitmap of their own use the same 200 by
    // 140.
    HWND list = aParent.Make(WC_LISTVIEWA, u"", LVS_REPORT | aStyle, RECT{10, 10, 210, 150}, aId);
    LvAddColumn(list, 0, u"Name", 80);
    LvAddColumn(list, 1, u"Size", 60);
    LvAddItem(list, 0, u"alpha", 100);
    LvAddItem(list, 1, u"beta", 101);
    LvAddItem(list, 2, u"gamma", 102);
    // Row 1 gets no "Size" text on purpose: it is the unset cell that has to read back as empty.
    LvSetSubText(list, 0, 1, u"1 KB");
    LvSetSubText(list, 2, 1, u"3 KB");
    return list;
}

} // namespace

// Reads back what LvMakeList stored, first from the list and then from the header child, which has
// to agree with the list on the number, text and width of the columns. The deletion comes last
// because it renumbers the rows.
TEST(KwControlsListViewTest, ColumnsAndItemsAreKeptAndTheHeaderShowsTheColumns)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, 0, 80);
    CKwNotes<CKwLvNote> rec(parent.Window(), LvTake);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(LvSubText(list, 1, 0), u"beta");
    EXPECT_EQ(LvSubText(list, 2, 1), u"3 KB");
    EXPECT_EQ(LvSubText(list, 1, 1), u"");
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    char16_t buffer[32] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT | HDI_WIDTH;
    hd.pszText = reinterpret_cast<LPWSTR>(buffer);
    hd.cchTextMax = 32;
    SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&hd));
    EXPECT_EQ(std::u16string(buffer), u"Size");
    EXPECT_EQ(hd.cxy, 60);
    // The width is changed through the list and read from the header. hd still carries its mask
    // and buffer from the call before, so the text is fetched again too, but only cxy matters
    // here.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 90);
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&hd));
    EXPECT_EQ(hd.cxy, 90) << "the header follows the list's column";

    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = 2;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 102);
    // A cell's own picture stays the cell's: the row keeps its image, an unset cell has none.
    LVITEMW picture{};
    picture.mask = LVIF_IMAGE;
    picture.iItem = 2;
    picture.iSubItem = 1;
    picture.iImage = 6;
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&picture)));
    // Column 0 still has the image 0 of a row inserted without LVIF_IMAGE, column 1 has the 6 just
    // set, and column 2, for which nothing was set, answers -1.
    for (const auto& [column, image] : {std::pair{0, 0}, std::pair{1, 6}, std::pair{2, -1}}) {
        picture.iSubItem = column;
        // 99 is none of the expected images, so a call that reports success without writing iImage
        // fails the comparison instead of passing on the value of the round before.
        picture.iImage = 99;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&picture)));
        EXPECT_EQ(picture.iImage, image) << column;
    }
    LVFINDINFOW find{};
    find.flags = 0x0002; // LVFI_STRING
    find.psz = reinterpret_cast<LPCWSTR>(u"beta");
    // The search begins after the index in wParam, so -1 makes it begin with row 0.
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);

    rec.Clear();
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    // The rows below a deleted one move up: "gamma" goes from 2 to 1. The one notification names
    // the index the deleted row had, and the move itself is not reported.
    EXPECT_EQ(LvSubText(list, 1, 0), u"gamma");
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvNote>{{LVN_DELETEITEM, 1, 0, 0}}));
}

// Measures the header and one row first and derives the other positions from them, so the test
// does not depend on the font. With a header of H and rows of h, row 2 begins at H + 2h.
TEST(KwControlsListViewTest, RowsLieUnderTheHeaderAndHitTestsFindThem)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, 0, 81);
    RECT header{};
    GetWindowRect(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), &header);
    // GetWindowRect answers in screen coordinates, but only the difference of the two edges is
    // used, so no mapping to the list is needed.
    int headerHeight = header.bottom - header.top;
    EXPECT_GT(headerHeight, 0);
    RECT row0 = LvItemRect(list, 0, LVIR_BOUNDS);
    RECT row2 = LvItemRect(list, 2, LVIR_BOUNDS);
    int height = row0.bottom - row0.top;
    EXPECT_GT(height, 0);
    EXPECT_EQ(row0.top, headerHeight);
    EXPECT_EQ(row2.top, headerHeight + 2 * height);
    EXPECT_EQ(row0.left, 0);
    EXPECT_EQ(row0.right, 140) << "the sum of the column widths";
    RECT label = LvItemRect(list, 1, LVIR_LABEL);
    EXPECT_EQ(label.left, 0) << "no check boxes, no icons";
    EXPECT_EQ(label.right, 80);
    RECT sub{};
    // LVM_GETSUBITEMRECT takes the column in top and the wanted part in left, and both are
    // overwritten by the answer. Column 1 runs from 80 to 80 + 60 = 140.
    sub.top = 1;
    sub.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(sub.left, 80);
    EXPECT_EQ(sub.right, 140);
    EXPECT_EQ(sub.top, row2.top);

    LVHITTESTINFO hit{};
    hit.pt = POINT{10, row2.top + 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    // x = 100 lies between 80 and 140, so the hit is in column 1. LVM_SUBITEMHITTEST returns the
    // row and leaves the column in iSubItem.
    hit.pt = POINT{100, row0.top + 2};
    EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.iSubItem, 1);
    hit.pt = POINT{10, row2.bottom + 5};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);

    // Check boxes push the label right by 16.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    label = LvItemRect(list, 1, LVIR_LABEL);
    EXPECT_EQ(label.left, 16);
    // x = 5 is inside the 16 units that the box now takes before the label, so the same row
    // answers with LVHT_ONITEMSTATEICON instead of LVHT_ONITEMLABEL.
    hit.pt = POINT{5, LvItemRect(list, 1, LVIR_BOUNDS).top + 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);

    // Small icons taller than a line make the rows: an icon and 1.
    ASSERT_LT(height, 33);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL,
                 reinterpret_cast<LPARAM>(ImageList_Create(32, 32, ILC_COLOR32, 1, 1)));
    RECT tall = LvItemRect(list, 2, LVIR_BOUNDS);
    EXPECT_EQ(tall.bottom - tall.top, 33);
    // The new height applies to rows that were there before the image list: row 2 now begins 66
    // below the header.
    EXPECT_EQ(tall.top, headerHeight + 2 * 33);
}

// Follows one selection through a message, a click and the keys, and compares the notifications
// after the first two. Each step starts from the row the step before left selected, so the order
// of the steps matters.
TEST(KwControlsListViewTest, CallsAndClicksChangeStatesAndTellTheParent)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, LVS_SINGLESEL, 82);
    CKwNotes<CKwLvNote> rec(parent.Window(), LvTake);
    rec.Clear();
    LVITEMW state{};
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // stateMask names the bits the message may change. Both bits change in one call and give one
    // LVN_ITEMCHANGED that carries them together.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvNote>{{LVN_ITEMCHANGED, 0, LVIS_SELECTED | LVIS_FOCUSED, 0}}));

    rec.Clear();
    RECT row2 = LvItemRect(list, 2, LVIR_BOUNDS);
    ClickAt(list, 10, row2.top + 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // Pins the order in which a click moves a single selection: row 0 loses LVIS_SELECTED, then
    // LVIS_FOCUSED, row 2 gains both at once, and NM_CLICK comes after the states have settled.
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvNote>{{LVN_ITEMCHANGED, 0, LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED},
                                                  {LVN_ITEMCHANGED, 0, 0, LVIS_FOCUSED},
                                                  {LVN_ITEMCHANGED, 2, LVIS_SELECTED | LVIS_FOCUSED, 0},
                                                  {NM_CLICK, 2, 0, 0}}));
    rec.Clear();
    // Key names no window, so it relies on the keyboard focus that the click gave the list. Focus
    // and selection go together from row 2 to row 1.
    Key(VK_UP);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);

    // A veto from LVN_ITEMCHANGING keeps the state.
    rec.Answer([](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage == WM_NOTIFY && reinterpret_cast<NMHDR*>(aLParam)->code == LVN_ITEMCHANGING) {
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    // Home would go to row 0. With the veto the selection stays on row 1.
    Key(VK_HOME);
    // The answer is taken away before the check boxes are tried, since it would go on refusing
    // each LVN_ITEMCHANGING.
    rec.Answer(nullptr);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);

    // Check boxes: the state image toggles on a click on the box and on the space bar.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // The state image is kept as a number in the upper state bits, 1 for an empty box (0x1000) and
    // 2 for a checked one (0x2000). Turning the style on gives rows that already exist the empty
    // box.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    RECT row0 = LvItemRect(list, 0, LVIR_BOUNDS);
    ClickAt(list, 5, row0.top + 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // The space bar names no row. Row 0 is the one that goes back from 2 to 1, so the key acts on
    // the row whose box was clicked, not on row 1 that was selected before.
    Key(VK_SPACE);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

// The parent's answer to each stage decides which stages follow. The handler asks for more detail
// on row 2 alone, so one paint shows both the short and the full sequence.
TEST(KwControlsListViewTest, APaintGivesTheCustomDrawStagesRowByRow)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, LVS_SHOWSELALWAYS, 83); // selected rows show so without the focus
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    // (stage, item, sub-item, item state, item data) as the parent saw them.
    using CKwStage = std::tuple<DWORD, DWORD_PTR, int, UINT, LPARAM>;
    std::vector<CKwStage> stages;
    // The handler holds references to stages and list, so it is removed again before the results
    // are compared and these locals end.
    Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage != WM_NOTIFY) {
            return false;
        }
        const auto* cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(aLParam);
        // The sender is checked as well as the code, because NM_CUSTOMDRAW is shared by several
        // common controls and just the list's own stages belong in the record.
        if (cd->nmcd.hdr.code != NM_CUSTOMDRAW || cd->nmcd.hdr.hwndFrom != list) {
            return false;
        }
        stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwItemSpec, cd->iSubItem, cd->nmcd.uItemState,
                            cd->nmcd.lItemlParam);
        switch (cd->nmcd.dwDrawStage) {
        // Without CDRF_NOTIFYITEMDRAW here no row would be reported, and without
        // CDRF_NOTIFYPOSTPAINT the closing CDDS_POSTPAINT would be missing.
        case CDDS_PREPAINT:
            *aResult = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            break;
        // Rows 0 and 1 answer CDRF_DODEFAULT and give one entry each. Row 2 gives four: its
        // prepaint, one stage for each of the two columns, and its postpaint. With the two stages
        // of the whole list that makes eight entries.
        case CDDS_ITEMPREPAINT:
            *aResult = cd->nmcd.dwItemSpec == 2 ? (CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT) : CDRF_DODEFAULT;
            break;
        default:
            *aResult = CDRF_DODEFAULT;
            break;
        }
        return true;
    });
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 140);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // WM_PRINTCLIENT is sent, not posted, so the paint is over and stages is full when the call
    // returns, with no need to wait for a WM_PAINT.
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // The bitmap has to leave the device context before it is deleted, because GDI does not delete
    // a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    Log().SetReact(nullptr);
    const DWORD sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    EXPECT_EQ(stages, (std::vector<CKwStage>{{CDDS_PREPAINT, 0, 0, 0, 0},
                                             {CDDS_ITEMPREPAINT, 0, 0, 0, 100},
                                             {CDDS_ITEMPREPAINT, 1, 0, CDIS_SELECTED, 101},
                                             {CDDS_ITEMPREPAINT, 2, 0, 0, 102},
                                             {sub, 2, 0, 0, 102},
                                             {sub, 2, 1, 0, 102},
                                             {CDDS_ITEMPOSTPAINT, 2, 0, 0, 102},
                                             {CDDS_POSTPAINT, 0, 0, 0, 0}}));
}

// The handler is installed before the list is made, because WM_MEASUREITEM is sent while the list
// is being set up. Installed later, it would miss the question and the rows would not get the
// height of 30.
TEST(KwControlsListViewTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheParent)
{
    CKwParent parent;
    int measured = 0;
    std::vector<UINT> drawn;
    Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
            EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_LISTVIEW));
            // The answer travels back in the structure: the list takes this height for its rows,
            // as the row rectangle and each WM_DRAWITEM rectangle confirm.
            m->itemHeight = 30;
            ++measured;
            *aResult = TRUE;
            return true;
        }
        if (aMessage == WM_DRAWITEM) {
            const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
            drawn.push_back(d->itemID);
            EXPECT_EQ(d->rcItem.bottom - d->rcItem.top, 30);
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    HWND list = LvMakeList(parent, LVS_OWNERDRAWFIXED, 84);
    // The number of times the height is asked for is left open; it only has to be asked at least
    // once.
    EXPECT_GE(measured, 1);
    RECT row1 = LvItemRect(list, 1, LVIR_BOUNDS);
    EXPECT_EQ(row1.bottom - row1.top, 30);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 140);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    Log().SetReact(nullptr);
    // One paint draws each row once, from the top down. The itemID in WM_DRAWITEM is the row's
    // index.
    EXPECT_EQ(drawn, (std::vector<UINT>{0, 1, 2}));
}

namespace {

// The list's client area as it paints itself into a memory bitmap, pixel by pixel.
std::vector<COLORREF> LvPicture(HWND aList)
{
    // A client rectangle begins at 0, 0, so right and bottom are also the width and height of the
    // bitmap and the limits of the loops.
    RECT client{};
    GetClientRect(aList, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(aList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<COLORREF> pixels;
    // The pixels are stored row after row, so the one at x, y has the index y * width + x. Callers
    // that look up single pixels depend on this order.
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            pixels.push_back(GetPixel(dc, x, y));
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// LPSTR_TEXTCALLBACKW is a marker value and not the address of a text. It tells the list to ask
// the parent for the text when it is needed, and it must never be read through.
LPWSTR LvCallbackText()
{
    return LPSTR_TEXTCALLBACKW;
}

// (code, item, sub-item, mask, item data) of the parent's LVN_GETDISPINFO notifications.
using CKwLvAsk = std::tuple<UINT, int, int, UINT, LPARAM>;

// Takes both forms of the question. The A and W structures differ in the type of the text pointer,
// so each is read through its own type, and the recorded code shows which form the list used.
bool LvTakeAsk(const NMHDR* aHeader, CKwLvAsk& aRow)
{
    if (aHeader->code == LVN_GETDISPINFOW) {
        const auto* nm = reinterpret_cast<const NMLVDISPINFOW*>(aHeader);
        aRow = CKwLvAsk(nm->hdr.code, nm->item.iItem, nm->item.iSubItem, nm->item.mask, nm->item.lParam);
        return true;
    }
    if (aHeader->code == LVN_GETDISPINFOA) {
        const auto* nm = reinterpret_cast<const NMLVDISPINFOA*>(aHeader);
        aRow = CKwLvAsk(nm->hdr.code, nm->item.iItem, nm->item.iSubItem, nm->item.mask, nm->item.lParam);
        return true;
    }
    return false;
}

} // namespace

// Two lists of equal size show the same texts, one by asking the parent and one from its own
// store. Equal pictures then prove that the answers are drawn as stored texts are.
TEST(KwControlsListViewTest, CallbackTextsAndImagesAreAskedOfTheParentWhenReadAndDrawn)
{
    CKwParent parent;
    HWND list = parent.Make(WC_LISTVIEWA, u"", LVS_REPORT, RECT{10, 10, 210, 150}, 85);
    HWND kept = parent.Make(WC_LISTVIEWA, u"", LVS_REPORT, RECT{10, 10, 210, 150}, 86);
    for (HWND l : {list, kept}) {
        LvAddColumn(l, 0, u"Name", 80);
        LvAddColumn(l, 1, u"Size", 60);
    }
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.pszText = LvCallbackText();
    item.iImage = I_IMAGECALLBACK;
    item.lParam = 7;
    ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    // The same structure now marks the cell in column 1 as a callback too: LVM_SETITEMTEXTW uses
    // iSubItem and pszText, which still holds the marker.
    item.iSubItem = 1;
    SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
    // These texts have to match what the handler below answers, "row" with the item data 7 and "2
    // KB", or the pictures would differ.
    LvAddItem(kept, 0, u"row7", 7);
    LvSetSubText(kept, 0, 1, u"2 KB");

    static const char16_t kSize[] = u"2 KB"; // the parent's own text, pointed at
    bool keep = false;
    CKwNotes<CKwLvAsk> asks(parent.Window(), LvTakeAsk);
    asks.Answer([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        auto* nm = reinterpret_cast<NMLVDISPINFOW*>(aLParam);
        // The message is tested first: for other messages lParam need not point to a notification,
        // and the short circuit keeps nm from being read.
        if (aMessage != WM_NOTIFY || nm->hdr.code != LVN_GETDISPINFOW) {
            return false;
        }
        // Covers both ways to answer: column 0 copies its text into the buffer the list offers,
        // and column 1 points pszText at the parent's own string, which is static and so outlives
        // the handler.
        if ((nm->item.mask & LVIF_TEXT) && nm->item.iSubItem == 0) {
            std::u16string text = u"row" + Wide(std::to_string(nm->item.lParam).c_str());
            std::copy(text.begin(), text.end() + 1, reinterpret_cast<char16_t*>(nm->item.pszText));
        } else if (nm->item.mask & LVIF_TEXT) {
            nm->item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(kSize));
        }
        if (nm->item.mask & LVIF_IMAGE) {
            nm->item.iImage = 3;
        }
        if (keep) {
            nm->item.mask |= LVIF_DI_SETITEM;
        }
        *aResult = 0;
        return true;
    });
    EXPECT_EQ(LvSubText(list, 0, 0), u"row7");
    EXPECT_EQ(LvSubText(list, 0, 1), u"2 KB");
    LVITEMW got{};
    got.mask = LVIF_IMAGE;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.iImage, 3);
    // Each read asks once, and only for what was requested: two texts, then the image alone. The
    // question for column 1 carries the row's item data 7 as well.
    EXPECT_EQ(asks.Rows(), (std::vector<CKwLvAsk>{{LVN_GETDISPINFOW, 0, 0, LVIF_TEXT, 7},
                                                  {LVN_GETDISPINFOW, 0, 1, LVIF_TEXT, 7},
                                                  {LVN_GETDISPINFOW, 0, 0, LVIF_IMAGE, 7}}));

    // A paint asks for each callback cell and draws what it was told, as the list that keeps the same texts.
    asks.Clear();
    // Just two questions are recorded for both paints, so the list with stored texts asks nothing.
    // There is no question for the callback image either, and neither list was given an image
    // list.
    EXPECT_EQ(LvPicture(list), LvPicture(kept));
    EXPECT_EQ(asks.Rows(),
              (std::vector<CKwLvAsk>{{LVN_GETDISPINFOW, 0, 0, LVIF_TEXT, 7}, {LVN_GETDISPINFOW, 0, 1, LVIF_TEXT, 7}}));

    // LVIF_DI_SETITEM in the answer: the list keeps the text and asks no more.
    keep = true;
    // This read is answered with LVIF_DI_SETITEM, which stores the text in column 1. After the
    // record is cleared, column 1 is read without a question, while column 0, not yet answered
    // with that flag, still asks once.
    EXPECT_EQ(LvSubText(list, 0, 1), u"2 KB");
    asks.Clear();
    EXPECT_EQ(LvSubText(list, 0, 1), u"2 KB");
    EXPECT_EQ(LvSubText(list, 0, 0), u"row7");
    EXPECT_EQ(asks.Rows(), (std::vector<CKwLvAsk>{{LVN_GETDISPINFOW, 0, 0, LVIF_TEXT, 7}}));
    asks.Answer(nullptr);

    // A list made by CreateWindowExA asks in the A form.
    HWND ansi = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 100,
                                parent.Window(), reinterpret_cast<HMENU>(static_cast<intptr_t>(87)), nullptr, nullptr);
    LvAddColumn(ansi, 0, u"Name", 80);
    // The structure is used again for a new row, so the column goes back to 0: an insertion makes
    // a whole row, not a cell. The callback marker is still in pszText, and 9 tells this row from
    // the others.
    item.iSubItem = 0;
    item.lParam = 9;
    SendMessageW(ansi, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    asks.Clear();
    asks.Answer([](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT*) {
        auto* nm = reinterpret_cast<NMLVDISPINFOA*>(aLParam);
        if (aMessage == WM_NOTIFY && nm->hdr.code == LVN_GETDISPINFOA && (nm->item.mask & LVIF_TEXT)) {
            // The answer is one byte per character, and the list has to turn it into UTF-16: the
            // byte 0xE9 comes back as U+00E9. The text is taken from the structure even though the
            // handler returns false.
            nm->item.pszText = const_cast<char*>("caf\xe9");
        }
        return false;
    });
    EXPECT_EQ(LvSubText(ansi, 0, 0), u"caf\u00e9");
    EXPECT_EQ(asks.Rows(), (std::vector<CKwLvAsk>{{LVN_GETDISPINFOA, 0, 0, LVIF_TEXT, 9}}));
}

namespace {

// (code, item, text or "(null)") of the parent's label-editing notifications.
using CKwLvEditNote = std::tuple<UINT, int, std::u16string>;

// A missing text is recorded as "(null)" so that a cancelled editing can be told from one that
// ended with an empty label.
bool LvTakeEdit(const NMHDR* aHeader, CKwLvEditNote& aRow)
{
    if (aHeader->code != LVN_BEGINLABELEDITW && aHeader->code != LVN_ENDLABELEDITW) {
        return false;
    }
    const auto* nm = reinterpret_cast<const NMLVDISPINFOW*>(aHeader);
    aRow = CKwLvEditNote(
        aHeader->code, nm->item.iItem,
        nm->item.pszText != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(nm->item.pszText)) : u"(null)");
    return true;
}

// Gives null while no label is being edited, which is how the tests find out whether an editing
// has begun or ended.
HWND LvEdit(HWND aList)
{
    return reinterpret_cast<HWND>(SendMessageW(aList, LVM_GETEDITCONTROL, 0, 0));
}

} // namespace

// Goes through the ways an editing can end: Enter, Esc, loss of the focus and refusal at the
// start. Both answers are locals that the handler reads by reference, so the test changes the
// parent's mind by assigning to them.
TEST(KwControlsListViewTest, LabelEditingAsksTheParentAndKeepsTheTextItAccepts)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, LVS_EDITLABELS | LVS_SINGLESEL, 88);
    CKwNotes<CKwLvEditNote> rec(parent.Window(), LvTakeEdit);
    LRESULT endAnswer = TRUE;
    bool refuse = false;
    rec.Answer([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage != WM_NOTIFY) {
            return false;
        }
        UINT code = reinterpret_cast<NMHDR*>(aLParam)->code;
        // The two answers have opposite senses: TRUE to LVN_BEGINLABELEDITW refuses the editing,
        // while TRUE to LVN_ENDLABELEDITW accepts the new text.
        if (code == LVN_BEGINLABELEDITW) {
            *aResult = refuse ? TRUE : FALSE;
            return true;
        }
        if (code == LVN_ENDLABELEDITW) {
            *aResult = endAnswer;
            return true;
        }
        return false;
    });

    // LVM_EDITLABEL: an edit child over the label, the text selected and focused; typing and Enter keep it.
    HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 1, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(LvEdit(list), edit);
    EXPECT_EQ(GetParent(edit), list);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(TextOf(edit), u"beta");
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // A selection from 0 to 4 covers the whole of "beta", so the typed "be" replaces the label
    // instead of being added to it.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(DWORD{0}, DWORD{4}));
    RECT label = LvItemRect(list, 1, LVIR_LABEL);
    RECT at{};
    GetWindowRect(edit, &at);
    // The edit's position is in screen coordinates and the label's in the list's. The rectangle is
    // mapped as two points so that the corners can be compared.
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&at), 2);
    EXPECT_EQ(std::make_pair(at.left, at.top), std::make_pair(label.left, label.top));
    Type("be");
    Key(VK_RETURN);
    EXPECT_EQ(LvSubText(list, 1, 0), u"be");
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(LvEdit(list), nullptr);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(rec.Rows(),
              (std::vector<CKwLvEditNote>{{LVN_BEGINLABELEDITW, 1, u"beta"}, {LVN_ENDLABELEDITW, 1, u"be"}}));

    // Esc ends with no text; a FALSE answer to the end keeps the old text; losing the focus ends with the text.
    rec.Clear();
    edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    Type("x");
    Key(VK_ESCAPE);
    // endAnswer is still TRUE here, yet the label stays "alpha": after Esc there is no text to
    // accept.
    EXPECT_EQ(LvSubText(list, 0, 0), u"alpha");
    endAnswer = FALSE;
    edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    Type("y");
    // Taking the focus away ends the editing with the typed "y", which the parent is told of and
    // rejects, since endAnswer is FALSE by now.
    SetFocus(parent.Window());
    Pump();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(LvSubText(list, 0, 0), u"alpha");
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvEditNote>{{LVN_BEGINLABELEDITW, 0, u"alpha"},
                                                      {LVN_ENDLABELEDITW, 0, u"(null)"},
                                                      {LVN_BEGINLABELEDITW, 0, u"alpha"},
                                                      {LVN_ENDLABELEDITW, 0, u"y"}}));

    // A TRUE answer to the beginning refuses the editing.
    rec.Clear();
    refuse = true;
    EXPECT_EQ(SendMessageW(list, LVM_EDITLABELW, 2, 0), 0);
    EXPECT_EQ(LvEdit(list), nullptr);
    // A refused editing leaves just its beginning in the record; no LVN_ENDLABELEDITW follows,
    // since no edit was made.
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvEditNote>{{LVN_BEGINLABELEDITW, 2, u"gamma"}}));
    rec.Answer(nullptr);
}

// Runs on the platform clock, which the test moves by hand. An editing started by a click comes
// only after the double-click time has passed, so each step moves the clock just beyond it and
// pumps.
TEST(KwControlsListViewTest, F2AndASecondClickOnTheFocusedLabelStartTheEditing)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, LVS_EDITLABELS | LVS_SINGLESEL, 89);
    CKwNotes<CKwLvEditNote> rec(parent.Window(), LvTakeEdit);
    RECT row2 = LvItemRect(list, 2, LVIR_LABEL);
    ClickAt(list, row2.left + 5, row2.top + 2); // selects and focuses: no editing yet
    // Serves two ends: a timer wrongly started by the first click would fire now, and the next
    // click comes too late to count as a double click.
    KwPlatformClockAdvance(GetDoubleClickTime() + 1);
    Pump();
    EXPECT_EQ(LvEdit(list), nullptr);
    ClickAt(list, row2.left + 5, row2.top + 2);
    EXPECT_EQ(LvEdit(list), nullptr) << "waits out a double click";
    KwPlatformClockAdvance(GetDoubleClickTime() + 1);
    Pump();
    HWND edit = LvEdit(list);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TextOf(edit), u"gamma");
    // Index -1 names no row and ends the running editing without a text, which is recorded as
    // "(null)".
    SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(-1), 0); // cancels
    EXPECT_FALSE(IsWindow(edit));

    // A double click on the label activates instead.
    KwPlatformClockAdvance(GetDoubleClickTime() + 1);
    ClickAt(list, row2.left + 5, row2.top + 2);
    // This second press comes with no time passed since the click before, so the pair is a double
    // click. Moving the clock on afterwards shows that the editing is dropped and not just
    // delayed.
    MouseAt(list, KW_MOUSE_LEFT_DOWN, row2.left + 5, row2.top + 2);
    MouseAt(list, KW_MOUSE_LEFT_UP, row2.left + 5, row2.top + 2);
    KwPlatformClockAdvance(GetDoubleClickTime() + 1);
    Pump();
    EXPECT_EQ(LvEdit(list), nullptr);

    // F2 edits the focused row; without LVS_EDITLABELS nothing happens.
    Key(VK_F1 + 1);
    ASSERT_NE(LvEdit(list), nullptr);
    EXPECT_EQ(TextOf(LvEdit(list)), u"gamma");
    Key(VK_ESCAPE);
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) & ~static_cast<LONG>(LVS_EDITLABELS));
    // The focus is put on the list so that F2 surely reaches it. That no edit appears is then due
    // to the missing style and not to a key that went elsewhere.
    SetFocus(list);
    Key(VK_F1 + 1);
    EXPECT_EQ(LvEdit(list), nullptr);
    // The two pairs come from the slow second click, cancelled by -1, and from the first F2, ended
    // by Esc. The double click and the F2 without the style add nothing.
    EXPECT_EQ(rec.Rows(), (std::vector<CKwLvEditNote>{{LVN_BEGINLABELEDITW, 2, u"gamma"},
                                                      {LVN_ENDLABELEDITW, 2, u"(null)"},
                                                      {LVN_BEGINLABELEDITW, 2, u"gamma"},
                                                      {LVN_ENDLABELEDITW, 2, u"(null)"}}));
}

// One list of seven items is taken through all four views without being refilled. The focus
// carries over from view to view, so the key presses depend on where the view before left it.
TEST(KwControlsListViewTest, TheIconSmallIconAndListViewsLayTheItemsOutInCells)
{
    CKwParent parent(400, 300);
    HWND list = parent.Make(WC_LISTVIEWA, u"", LVS_ICON | LVS_SINGLESEL, RECT{10, 10, 250, 260}, 90); // no bars
    for (const char16_t* t : {u"i0", u"i1", u"i2", u"i3", u"i4", u"i5", u"i6"}) {
        LvAddItem(list, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), t, 0);
    }
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_EQ(client.right, 240);
    // Icon view: cells of the icon spacing in rows, the 32-point icon centred at the top, the label under it.
    auto spacing = static_cast<DWORD>(SendMessageW(list, LVM_GETITEMSPACING, FALSE, 0));
    int cx = LOWORD(spacing);
    int cy = HIWORD(spacing);
    EXPECT_EQ(cx, 75);
    EXPECT_GT(cy, 32);
    RECT icon = LvItemRect(list, 4, LVIR_ICON); // three cells to a row: the second row's second cell
    // Item 4 is in the second column: 75 + (75 - 32) / 2 = 75 + 21 = 96.
    EXPECT_EQ(icon.left, cx + (cx - 32) / 2);
    EXPECT_EQ(icon.top, cy + 2);
    EXPECT_EQ(icon.right - icon.left, 32);
    RECT label = LvItemRect(list, 4, LVIR_LABEL);
    EXPECT_GE(label.top, icon.bottom);
    LVHITTESTINFO hit{};
    hit.pt = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    hit.pt = POINT{(label.left + label.right) / 2, label.top + 2};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    hit.pt = POINT{2 * cx + 10, 2 * cy + 10}; // the cell after the last item
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    ClickAt(list, icon.left + 5, icon.top + 5);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 4);
    Key(VK_RIGHT);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 5);
    // With three cells to a row, Up goes back by three items: 5 - 3 = 2.
    Key(VK_UP);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2) << "a row up";

    // Small-icon view, by the style as a dialog restyles its list: rows of cells as high as a report row.
    SetWindowLongW(list, GWL_STYLE,
                   (GetWindowLongW(list, GWL_STYLE) & ~static_cast<LONG>(LVS_TYPEMASK)) | LVS_SMALLICON);
    spacing = static_cast<DWORD>(SendMessageW(list, LVM_GETITEMSPACING, TRUE, 0));
    int width = LOWORD(spacing);
    int height = HIWORD(spacing);
    EXPECT_EQ(width, 50) << "the least width for these short labels";
    // 240 / 50 gives four whole cells to a row, so item 6 is in column 6 % 4 = 2 of row 6 / 4 = 1,
    // with its left edge at 100 and its top one cell down.
    int perRow = 240 / width;
    RECT bounds = LvItemRect(list, 6, LVIR_BOUNDS);
    EXPECT_EQ(bounds.left, (6 % perRow) * width);
    EXPECT_EQ(bounds.top, (6 / perRow) * height);
    EXPECT_EQ(bounds.bottom - bounds.top, height);

    // List view: the same cells in columns top down; the arrows across move a column.
    EXPECT_EQ(SendMessageW(list, LVM_SETVIEW, LV_VIEW_LIST, 0), 1);
    // The list is made exactly three cells high, so its columns hold three items each: 0 to 2, 3
    // to 5, and 6 alone. Item 4 is then the second cell of the second column, at 70 and one height
    // down.
    SetWindowPos(list, nullptr, 0, 0, 240, 3 * height, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(70, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 70);
    bounds = LvItemRect(list, 4, LVIR_BOUNDS);
    EXPECT_EQ(bounds.left, 70);
    EXPECT_EQ(bounds.top, height);
    // The focus is still on item 2 from the icon view. It is in the first column, so Left has
    // nowhere to go.
    Key(VK_LEFT);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2) << "at the top already";
    // Down goes from item 2 to item 3 at the top of the next column, and Right adds the three
    // items of a column: 3 + 3 = 6.
    Key(VK_DOWN);
    Key(VK_RIGHT);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 6);
    // 240 / 70 gives three whole columns, and three rows in each make 9. The rest of the width
    // does not count as a column.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 9) << "three whole columns of three";

    // Report view, first shown now: its header is made with the columns given meanwhile.
    LvAddColumn(list, 0, u"Name", 80);
    // The column is accepted while the list view is shown, but there is no header window yet. The
    // header appears with the change to LV_VIEW_DETAILS.
    EXPECT_EQ(SendMessageW(list, LVM_GETHEADER, 0, 0), 0);
    SendMessageW(list, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETVIEW, 0, 0), LV_VIEW_DETAILS);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 1);
    RECT headerRect{};
    GetWindowRect(header, &headerRect);
    EXPECT_EQ(LvItemRect(list, 0, LVIR_BOUNDS).top, headerRect.bottom - headerRect.top);
}

TEST(KwControlsListViewTest, TheIconViewDrawsEachItemWithItsStagesAndItsSelectedLabel)
{
    CKwParent parent(400, 300);
    // LVS_SHOWSELALWAYS is needed here because the test never gives the list the focus, and the
    // highlight of item 1 is what the pixels are searched for.
    HWND list = parent.Make(WC_LISTVIEWA, u"", LVS_ICON | LVS_SHOWSELALWAYS, RECT{10, 10, 250, 210}, 91);
    for (const char16_t* t : {u"alpha", u"beta", u"gamma"}) {
        LvAddItem(list, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), t, 0);
    }
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        const auto* cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(aLParam);
        if (aMessage != WM_NOTIFY || cd->nmcd.hdr.code != NM_CUSTOMDRAW) {
            return false;
        }
        stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwItemSpec);
        *aResult = cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return true;
    });
    // One paint serves both checks: the handler records its stages while the picture is taken, and
    // the labels are then searched in the same pixels.
    std::vector<COLORREF> picture = LvPicture(list);
    Log().SetReact(nullptr);
    EXPECT_EQ(stages, (std::vector<std::pair<DWORD, DWORD_PTR>>{
                          {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}, {CDDS_ITEMPREPAINT, 2}}));
    RECT client{};
    GetClientRect(list, &client);
    // Counts the highlight-coloured pixels inside an item's label. With the client 240 wide, the
    // pixel at x = 5, y = 2 is entry 2 * 240 + 5 = 485 of the picture.
    auto highlighted = [&](int aItem) {
        RECT label = LvItemRect(list, aItem, LVIR_LABEL);
        int n = 0;
        for (int y = label.top; y < label.bottom; ++y) {
            for (int x = label.left; x < label.right; ++x) {
                n += picture[static_cast<size_t>(y * client.right + x)] == GetSysColor(COLOR_HIGHLIGHT) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(highlighted(1), 0);
    EXPECT_EQ(highlighted(0), 0);
    EXPECT_EQ(highlighted(2), 0);
}

TEST(KwControlsListViewTest, ABarShowsWhenTheRowsOrColumnsOverflowUnlessTheListMayNotScroll)
{
    CKwParent parent(400, 300);
    // The lists are 200 wide and 150 high. Two columns of 80 make 160 and fit, even beside a
    // vertical bar, while two of 150 make 300 and do not. Three rows fit and thirty overflow. The
    // last case overflows both ways but carries LVS_NOSCROLL.
    const struct
    {
        DWORD m_Style;
        int m_Rows;
        int m_ColumnWidth;
        bool m_Vertical;
        bool m_Horizontal;
    } cases[] = {
        {0, 3, 80, false, false},
        {0, 30, 80, true, false},
        {0, 3, 150, false, true},
        {0, 30, 150, true, true},
        {LVS_NOSCROLL, 30, 150, false, false},
    };
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Rows);
        SCOPED_TRACE(c.m_ColumnWidth);
        HWND list = parent.Make(WC_LISTVIEWA, u"", LVS_REPORT | c.m_Style, RECT{10, 10, 210, 160}, ++id);
        LvAddColumn(list, 0, u"Name", c.m_ColumnWidth);
        LvAddColumn(list, 1, u"Size", c.m_ColumnWidth);
        for (int i = 0; i < c.m_Rows; ++i) {
            LvAddItem(list, i, u"row", i);
        }
        Pump();
        auto style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.m_Vertical);
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.m_Horizontal);
        RECT client{};
        GetClientRect(list, &client);
        // A vertical bar takes its width out of the client area, while a horizontal one leaves the
        // width alone.
        EXPECT_EQ(client.right, 200 - (c.m_Vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        Pump();
        // Only the vertical bar is checked after the deletion, because the columns are still there
        // and may still be too wide.
        EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) << "no rows, nothing to scroll";
        // The lists all take the same place in one parent, so each is removed before the next case
        // makes its own.
        DestroyWindow(list);
    }
}

// Samples one pixel of the header before and after the rows are repainted. The first sample proves
// that the header had been drawn at that spot, without which the second would say nothing about
// the repaint.
TEST(KwControlsListViewTest, ARepaintOfTheRowsLeavesTheHeaderShown)
{
    CKwParent parent;
    HWND list = LvMakeList(parent, 0, 90);
    Pump();
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    RECT place{};
    GetWindowRect(header, &place);
    RECT frame{};
    GetWindowRect(parent.Window(), &frame);
    // Inside the header, past the first column's text: the header's face.
    const int x = place.left - frame.left + 60;
    const int y = place.top - frame.top + (place.bottom - place.top) / 2;
    EXPECT_EQ(KwTestWindowPixel(parent.Window(), x, y), GetSysColor(COLOR_BTNFACE));
    // Rows that change repaint the list, not the header over them.
    LvSetSubText(list, 1, 1, u"2 KB");
    // Passing TRUE also asks for the background to be erased, and a null rectangle covers the
    // whole client area with the header's strip in it, the hardest case for the header.
    InvalidateRect(list, nullptr, TRUE);
    Pump();
    EXPECT_EQ(KwTestWindowPixel(parent.Window(), x, y), GetSysColor(COLOR_BTNFACE));
}
