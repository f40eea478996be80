// "SysTreeView32" through its messages, clicks and keys: items under items, expansion and its notifications,
// the caret, hit tests on the parts of a row, deletion, and the lines between the items.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "KwControlsTestKit.h"
#include "KwControlsTreeView.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserSystem.h"

using namespace KwControlsTestKit;

namespace {

HTREEITEM TvInsert(HWND aTree, HTREEITEM aParent, const char16_t* aText, LPARAM aData = 0)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = aParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    insert.item.lParam = aData;
    return reinterpret_cast<HTREEITEM>(SendMessageW(aTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM TvNext(HWND aTree, HTREEITEM aItem, UINT aHow)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(aTree, TVM_GETNEXTITEM, aHow, reinterpret_cast<LPARAM>(aItem)));
}

RECT TvItemRect(HWND aTree, HTREEITEM aItem, bool aLabel)
{
    RECT r{};
    std::memcpy(&r, &aItem, sizeof aItem);
    EXPECT_TRUE(SendMessageW(aTree, TVM_GETITEMRECT, aLabel ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r)));
    return r;
}

// (code, action, the new item) of the tree's notifications other than custom draw and clicks.
using CKwTvNote = std::tuple<UINT, UINT, HTREEITEM>;

bool TvTake(const NMHDR* aHeader, CKwTvNote& aRow)
{
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(aHeader);
    UINT code = nm->hdr.code;
    if (code == TVN_ITEMEXPANDINGW || code == TVN_ITEMEXPANDEDW || code == TVN_SELCHANGINGW ||
        code == TVN_SELCHANGEDW || code == TVN_DELETEITEMW) {
        aRow = CKwTvNote(code, nm->action, code == TVN_DELETEITEMW ? nm->itemOld.hItem : nm->itemNew.hItem);
        return true;
    }
    return false;
}

struct CKwTvFixture
{
    explicit CKwTvFixture(CKwParent& aParent, DWORD aStyle)
    {
        m_Tree = aParent.Make(WC_TREEVIEWA, u"", aStyle, RECT{10, 10, 210, 190}, 90);
        m_Fruit = TvInsert(m_Tree, TVI_ROOT, u"Fruit", 1);
        m_Apple = TvInsert(m_Tree, m_Fruit, u"Apple", 2);
        m_Pear = TvInsert(m_Tree, m_Fruit, u"Pear", 3);
        m_Veg = TvInsert(m_Tree, TVI_ROOT, u"Vegetables", 4);
    }
    HWND m_Tree;
    HTREEITEM m_Fruit;
    HTREEITEM m_Apple;
    HTREEITEM m_Pear;
    HTREEITEM m_Veg;
};

} // namespace

TEST(KwControlsTreeViewTest, ItemsKeepTheirPlacesAndTexts)
{
    CKwParent parent;
    CKwTvFixture f(parent, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES);
    CKwNotes<CKwTvNote> rec(parent.Window(), TvTake);
    EXPECT_EQ(SendMessageW(f.m_Tree, TVM_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_ROOT), f.m_Fruit);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_CHILD), f.m_Apple);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Apple, TVGN_NEXT), f.m_Pear);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Pear, TVGN_PARENT), f.m_Fruit);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXT), f.m_Veg);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Veg) << "the children are hidden until expanded";
    char16_t buffer[32] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = f.m_Pear;
    item.pszText = reinterpret_cast<LPWSTR>(buffer);
    item.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(f.m_Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(buffer), u"Pear");
    EXPECT_EQ(item.lParam, 3);
    EXPECT_EQ(item.cChildren, 0);
    item.hItem = f.m_Fruit;
    SendMessageW(f.m_Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.cChildren, 1);
    item.mask = TVIF_TEXT;
    item.hItem = f.m_Pear;
    item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Quince"));
    EXPECT_TRUE(SendMessageW(f.m_Tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.pszText = reinterpret_cast<LPWSTR>(buffer);
    SendMessageW(f.m_Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(buffer), u"Quince");

    rec.Clear();
    EXPECT_TRUE(SendMessageW(f.m_Tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f.m_Fruit)));
    EXPECT_EQ(SendMessageW(f.m_Tree, TVM_GETCOUNT, 0, 0), 1);
    std::vector<CKwTvNote> notes = rec.Rows();
    ASSERT_EQ(notes.size(), 3u) << "the item and both children";
    EXPECT_EQ(std::get<2>(notes.back()), f.m_Fruit) << "the children go first";
}

TEST(KwControlsTreeViewTest, ExpansionByCallNotifiesUntilExpandedOnceAndByTheUserAlways)
{
    CKwParent parent;
    CKwTvFixture f(parent, TVS_HASBUTTONS | TVS_LINESATROOT);
    CKwNotes<CKwTvNote> rec(parent.Window(), TvTake);
    rec.Clear();
    EXPECT_TRUE(SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit)));
    EXPECT_EQ(SendMessageW(f.m_Tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(f.m_Fruit),
                           TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Apple);
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(f.m_Fruit));
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit));
    EXPECT_EQ(rec.Rows(), (std::vector<CKwTvNote>{{TVN_ITEMEXPANDINGW, TVE_EXPAND, f.m_Fruit},
                                                  {TVN_ITEMEXPANDEDW, TVE_EXPAND, f.m_Fruit}}));
    EXPECT_FALSE(SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Pear)))
        << "nothing under it";

    // The button cell toggles by the user, notifying both times; a veto keeps the item open.
    RECT row = TvItemRect(f.m_Tree, f.m_Fruit, false);
    int indent = static_cast<int>(SendMessageW(f.m_Tree, TVM_GETINDENT, 0, 0));
    TVHITTESTINFO hit{};
    hit.pt = POINT{indent / 2, row.top + 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
              f.m_Fruit);
    EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
    rec.Clear();
    ClickAt(f.m_Tree, indent / 2, row.top + 2);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Veg);
    ClickAt(f.m_Tree, indent / 2, row.top + 2);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Apple);
    EXPECT_EQ(rec.Rows(), (std::vector<CKwTvNote>{{TVN_ITEMEXPANDINGW, TVE_COLLAPSE, f.m_Fruit},
                                                  {TVN_ITEMEXPANDEDW, TVE_COLLAPSE, f.m_Fruit},
                                                  {TVN_ITEMEXPANDINGW, TVE_EXPAND, f.m_Fruit},
                                                  {TVN_ITEMEXPANDEDW, TVE_EXPAND, f.m_Fruit}}));
    rec.Answer([](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage == WM_NOTIFY && reinterpret_cast<NMHDR*>(aLParam)->code == TVN_ITEMEXPANDINGW) {
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    ClickAt(f.m_Tree, indent / 2, row.top + 2);
    rec.Answer(nullptr);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Apple) << "vetoed";
}

TEST(KwControlsTreeViewTest, RowsAreLaidOutByLevelAndTheCaretMovesByMouseAndKeys)
{
    CKwParent parent;
    CKwTvFixture f(parent, TVS_HASBUTTONS | TVS_LINESATROOT);
    CKwNotes<CKwTvNote> rec(parent.Window(), TvTake);
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit));
    int indent = static_cast<int>(SendMessageW(f.m_Tree, TVM_GETINDENT, 0, 0));
    EXPECT_EQ(indent, 19);
    int height = static_cast<int>(SendMessageW(f.m_Tree, TVM_GETITEMHEIGHT, 0, 0));
    RECT fruit = TvItemRect(f.m_Tree, f.m_Fruit, true);
    RECT apple = TvItemRect(f.m_Tree, f.m_Apple, true);
    RECT veg = TvItemRect(f.m_Tree, f.m_Veg, false);
    EXPECT_EQ(fruit.left, indent) << "lines at the root: one indent";
    EXPECT_EQ(apple.left, 2 * indent);
    EXPECT_EQ(apple.top, height);
    EXPECT_EQ(veg.top, 3 * height);
    EXPECT_EQ(veg.left, 0) << "the whole row";

    TVHITTESTINFO hit{};
    hit.pt = POINT{apple.left + 2, apple.top + 1};
    SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.hItem, f.m_Apple);
    EXPECT_EQ(hit.flags, TVHT_ONITEMLABEL);
    hit.pt = POINT{apple.right + 5, apple.top + 1};
    SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMRIGHT);
    hit.pt = POINT{2, apple.top + 1};
    SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMINDENT);
    hit.pt = POINT{2, 5 * height};
    EXPECT_EQ(SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, TVHT_NOWHERE);

    rec.Clear();
    ClickAt(f.m_Tree, apple.left + 2, apple.top + 2);
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Apple);
    Key(VK_DOWN);
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Pear);
    Key(VK_LEFT);
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Fruit) << "left on a leaf goes to the parent";
    Key(VK_LEFT);
    EXPECT_EQ(TvNext(f.m_Tree, f.m_Fruit, TVGN_NEXTVISIBLE), f.m_Veg) << "left on an open item closes it";
    std::vector<CKwTvNote> notes = rec.Rows();
    std::vector<std::pair<UINT, UINT>> selections;
    for (const CKwTvNote& n : notes) {
        if (std::get<0>(n) == TVN_SELCHANGEDW) {
            selections.emplace_back(std::get<1>(n), 0);
        }
    }
    EXPECT_EQ(selections,
              (std::vector<std::pair<UINT, UINT>>{{TVC_BYMOUSE, 0}, {TVC_BYKEYBOARD, 0}, {TVC_BYKEYBOARD, 0}}));

    // Selecting by a call says TVC_UNKNOWN; a collapse that hides the caret moves it to the item.
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit));
    SendMessageW(f.m_Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.m_Apple));
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Apple);
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(f.m_Fruit));
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Fruit);
}

namespace {

// The tree painted into a memory bitmap, with counts of the points of the lines' colour in a column from aTop to
// aBottom, or in a row from aLeft to aRight.
class CKwTvPicture : public CKwPrinted
{
public:
    using CKwPrinted::CKwPrinted;

    int Down(int aX, int aTop, int aBottom) const
    {
        int n = 0;
        for (int y = aTop; y < aBottom; ++y) {
            n += At(aX, y) == GetSysColor(COLOR_GRAYTEXT) ? 1 : 0;
        }
        return n;
    }
    int Across(int aLeft, int aRight, int aY) const
    {
        int n = 0;
        for (int x = aLeft; x < aRight; ++x) {
            n += At(x, aY) == GetSysColor(COLOR_GRAYTEXT) ? 1 : 0;
        }
        return n;
    }
};

} // namespace

TEST(KwControlsTreeViewTest, LinesJoinEachItemToItsParentAndItsNextSibling)
{
    CKwParent parent;
    CKwTvFixture f(parent, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES);
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit));
    ASSERT_EQ(SendMessageW(f.m_Tree, TVM_GETINDENT, 0, 0), 19);
    // The middles of the button cells of the root items and of their children.
    const int root = 19 / 2;
    const int child = 19 + 19 / 2;
    struct CKwRow
    {
        int m_Top;
        int m_Middle;
        int m_Bottom;
    };
    auto rowOf = [&](HTREEITEM aItem) {
        RECT r = TvItemRect(f.m_Tree, aItem, false);
        return CKwRow{static_cast<int>(r.top), static_cast<int>(r.top + r.bottom) / 2, static_cast<int>(r.bottom)};
    };
    CKwRow fruit = rowOf(f.m_Fruit);
    CKwRow apple = rowOf(f.m_Apple);
    CKwRow pear = rowOf(f.m_Pear);
    CKwRow veg = rowOf(f.m_Veg);
    {
        CKwTvPicture picture(f.m_Tree);
        // Beside the plus / minus box (its 9 points around the middle), and never above the first item.
        EXPECT_EQ(picture.Down(root, fruit.m_Top, fruit.m_Middle - 4), 0) << "nothing above the first item";
        EXPECT_GT(picture.Down(root, fruit.m_Middle + 5, fruit.m_Bottom), 0) << "down to Vegetables";
        EXPECT_GT(picture.Down(root, apple.m_Top, apple.m_Bottom), 0) << "Fruit's line passes Apple's row";
        EXPECT_GT(picture.Down(root, pear.m_Top, pear.m_Bottom), 0);
        EXPECT_GT(picture.Down(child, apple.m_Top, apple.m_Middle), 0) << "up to Fruit";
        EXPECT_GT(picture.Down(child, apple.m_Middle + 1, apple.m_Bottom), 0) << "down to Pear";
        EXPECT_GT(picture.Across(child, 2 * 19, apple.m_Middle), 0) << "across to Apple";
        EXPECT_GT(picture.Down(child, pear.m_Top, pear.m_Middle), 0);
        EXPECT_EQ(picture.Down(child, pear.m_Middle + 1, pear.m_Bottom), 0) << "Pear is the last child";
        EXPECT_GT(picture.Down(root, veg.m_Top, veg.m_Middle), 0);
        EXPECT_EQ(picture.Down(root, veg.m_Middle + 1, veg.m_Bottom), 0) << "Vegetables is the last root item";
        EXPECT_GT(picture.Across(root, 19, veg.m_Middle), 0);
    }

    // Without TVS_HASLINES only the box is drawn.
    SetWindowLongW(f.m_Tree, GWL_STYLE, GetWindowLongW(f.m_Tree, GWL_STYLE) & ~static_cast<LONG>(TVS_HASLINES));
    CKwTvPicture plain(f.m_Tree);
    EXPECT_EQ(plain.Down(child, apple.m_Top, pear.m_Bottom), 0);
    EXPECT_EQ(plain.Down(root, apple.m_Top, veg.m_Bottom), 0);
    EXPECT_EQ(plain.Across(child, 2 * 19, apple.m_Middle), 0);
}

TEST(KwControlsTreeViewTest, HitTestsNameTheButtonStateIconIconLabelAndRightOfARow)
{
    CKwParent parent;
    CKwTvFixture f(parent, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 2, 2);
    SendMessageW(f.m_Tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SendMessageW(f.m_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.m_Fruit));
    int indent = static_cast<int>(SendMessageW(f.m_Tree, TVM_GETINDENT, 0, 0));
    RECT fruit = TvItemRect(f.m_Tree, f.m_Fruit, true);
    RECT apple = TvItemRect(f.m_Tree, f.m_Apple, true);
    const int icon = 16 + 3;
    const int check = 16;
    const struct
    {
        HTREEITEM m_Item;
        int m_X; // from the label's left
        UINT m_Flags;
    } cases[] = {
        {f.m_Fruit, 2, TVHT_ONITEMLABEL},
        {f.m_Fruit, -icon / 2, TVHT_ONITEMICON},
        {f.m_Fruit, -icon - check / 2, TVHT_ONITEMSTATEICON},
        {f.m_Fruit, -icon - check - indent / 2, TVHT_ONITEMBUTTON},
        {f.m_Apple, -icon - check - indent / 2, TVHT_ONITEMINDENT}, // no children: no button
        {f.m_Apple, -icon / 2, TVHT_ONITEMICON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_X);
        RECT label = c.m_Item == f.m_Fruit ? fruit : apple;
        TVHITTESTINFO hit{};
        hit.pt = POINT{label.left + c.m_X, label.top + 2};
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(f.m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
                  c.m_Item);
        EXPECT_EQ(hit.hItem, c.m_Item);
        EXPECT_EQ(hit.flags, c.m_Flags);
    }
    // A click on the icon selects its item.
    ClickAt(f.m_Tree, apple.left - icon / 2, apple.top + 2);
    EXPECT_EQ(TvNext(f.m_Tree, nullptr, TVGN_CARET), f.m_Apple);
    SendMessageW(f.m_Tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images);
}

TEST(KwControlsTreeViewTest, TheBarShowsWhenTheRowsOverflowUnlessTheTreeMayNotScroll)
{
    CKwParent parent;
    for (DWORD style : {0u, static_cast<DWORD>(TVS_NOSCROLL)}) {
        SCOPED_TRACE(style);
        HWND tree = parent.Make(WC_TREEVIEWA, u"", style, RECT{10, 10, 160, 110}, 91);
        TvInsert(tree, TVI_ROOT, u"first");
        Pump();
        EXPECT_FALSE(GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL) << "one row fits";
        for (int i = 0; i < 30; ++i) {
            TvInsert(tree, TVI_ROOT, u"more");
        }
        Pump();
        EXPECT_EQ((GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL) != 0, style == 0);
        SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        Pump();
        EXPECT_FALSE(GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL) << "nothing left to scroll";
        DestroyWindow(tree);
    }
}
