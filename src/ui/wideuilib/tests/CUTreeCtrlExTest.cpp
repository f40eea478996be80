// The tree with coloured rows: a folder's pictures step by one as it opens and closes, a leaf's icon tells the parent,
// and the rows take their four colours once the control is initialised.
#include <gtest/gtest.h>

#include <cstring>

#include "CUTreeCtrlEx.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTestFolders.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "UNControlsTestKit.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace CUTreeCtrlExTests {

using namespace KwControlsTestKit;
using namespace UNControlsTestKit;

namespace {

// Four 16 x 16 pictures: closed folder, open folder, leaf, spare.
HIMAGELIST MakeImages()
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
    COLORREF colours[] = {RGB(200, 150, 40), RGB(250, 210, 90), RGB(60, 120, 220), RGB(90, 90, 90)};
    HDC screen = GetDC(nullptr);
    for (COLORREF c : colours) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(c);
        RECT all{0, 0, 16, 16};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        SelectObject(memory, old);
        DeleteDC(memory);
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

HTREEITEM Insert(HWND aTree, HTREEITEM aParent, const char16_t* aText, int aImage, LPARAM aData)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = aParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    insert.item.iImage = aImage;
    insert.item.iSelectedImage = aImage;
    insert.item.lParam = aData;
    return reinterpret_cast<HTREEITEM>(SendMessageW(aTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

struct CUTree
{
    CUTree() : m_Reflector(m_Parent.Window())
    {
        m_Window = m_Parent.Make(WC_TREEVIEWA, u"", WS_BORDER | TVS_SHOWSELALWAYS, RECT{10, 10, 210, 150}, 31);
        SendMessageW(m_Window, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(MakeImages()));
        m_Room = Insert(m_Window, TVI_ROOT, u"Room", 0, 0);
        m_Alice = Insert(m_Window, m_Room, u"Alice", 2, 7);
        m_Bob = Insert(m_Window, TVI_ROOT, u"Bob", 2, 9);
        m_Carol = Insert(m_Window, TVI_ROOT, u"Carol", 2, 0);
        EXPECT_TRUE(m_Tree.SubclassWindow(m_Window));
        Pump();
        Log().Clear();
    }
    RECT Row(HTREEITEM aItem, bool aTextOnly)
    {
        RECT r{};
        std::memcpy(&r, &aItem, sizeof aItem);
        SendMessageW(m_Window, TVM_GETITEMRECT, aTextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    TVITEMW Item(HTREEITEM aItem)
    {
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        tv.hItem = aItem;
        tv.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
        SendMessageW(m_Window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv;
    }
    // A click on the item's picture (just left of its text) or on its text.
    void ClickIcon(HTREEITEM aItem)
    {
        RECT text = Row(aItem, true);
        ClickAt(m_Window, text.left - 8, (text.top + text.bottom) / 2);
        KwPlatformClockAdvance(1000);
    }
    void ClickText(HTREEITEM aItem)
    {
        RECT text = Row(aItem, true);
        ClickAt(m_Window, text.left + 4, (text.top + text.bottom) / 2);
        KwPlatformClockAdvance(1000); // the next click is a click of its own, not the second of a double click
    }

    // The control outlives its window: the parent, made after it, goes first and takes the window with it.
    CUTreeCtrlEx m_Tree;
    CKwParent m_Parent{240, 170};
    CUReflector m_Reflector;
    HWND m_Window = nullptr;
    HTREEITEM m_Room = nullptr, m_Alice = nullptr, m_Bob = nullptr, m_Carol = nullptr;
};

std::vector<WPARAM> LeafIcons(HWND aParent)
{
    std::vector<WPARAM> out;
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Window == aParent && e.m_Message == UWM_TREE_LEAF_ICON) {
            out.push_back(e.m_WParam);
        }
    }
    return out;
}

} // namespace

TEST(CUTreeCtrlExTest, AFolderOpensOnTheNextPictureAndClosesOnTheOneBefore)
{
    CKwTestClockHeld clock;
    CUTree tree;
    tree.ClickText(tree.m_Room);
    TVITEMW open = tree.Item(tree.m_Room);
    EXPECT_NE(open.state & TVIS_EXPANDED, 0u);
    EXPECT_EQ(open.iImage, 1);
    EXPECT_EQ(open.iSelectedImage, 1);
    EXPECT_NE(open.state & TVIS_SELECTED, 0u);
    tree.ClickText(tree.m_Room);
    TVITEMW closed = tree.Item(tree.m_Room);
    EXPECT_EQ(closed.state & TVIS_EXPANDED, 0u);
    EXPECT_EQ(closed.iImage, 0);
    EXPECT_EQ(closed.iSelectedImage, 0);
    EXPECT_TRUE(LeafIcons(tree.m_Parent.Window()).empty());
}

TEST(CUTreeCtrlExTest, ALeafsIconTellsTheParentAndItsTextOnlySelectsIt)
{
    CKwTestClockHeld clock;
    CUTree tree;
    tree.ClickText(tree.m_Bob);
    EXPECT_NE(tree.Item(tree.m_Bob).state & TVIS_SELECTED, 0u);
    EXPECT_TRUE(LeafIcons(tree.m_Parent.Window()).empty());
    tree.ClickIcon(tree.m_Bob);
    EXPECT_EQ(LeafIcons(tree.m_Parent.Window()), std::vector<WPARAM>{reinterpret_cast<WPARAM>(tree.m_Bob)});
    EXPECT_EQ(tree.Item(tree.m_Bob).iImage, 2); // a leaf's pictures stay
}

TEST(CUTreeCtrlExTest, RowsTakeTheirColoursOnceInitialised)
{
    CUTree tree;
    SendMessageW(tree.m_Window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tree.m_Bob));
    Pump();
    auto back = [&](HTREEITEM aItem) {
        RECT text = tree.Row(aItem, true);
        HDC dc = GetDC(tree.m_Window);
        COLORREF c = GetPixel(dc, text.right - 2, text.top + 1);
        ReleaseDC(tree.m_Window, dc);
        return c;
    };
    EXPECT_EQ(back(tree.m_Bob), GetSysColor(COLOR_HIGHLIGHT)); // the system's colours before
    tree.m_Tree.InitTreeCtrl();
    InvalidateRect(tree.m_Window, nullptr, TRUE);
    Pump();
    EXPECT_EQ(back(tree.m_Bob), RGB(198, 230, 183)); // selected, with item data
    EXPECT_EQ(back(tree.m_Carol), RGB(255, 255, 255));
    SendMessageW(tree.m_Window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tree.m_Carol));
    Pump();
    EXPECT_EQ(back(tree.m_Carol), RGB(209, 232, 242)); // selected, without item data
}

TEST(CUTreeCtrlExTest, ATreeMatchesItsGoldenPicture)
{
    CKwTestClockHeld clock;
    CUTree tree;
    tree.m_Tree.InitTreeCtrl();
    tree.m_Tree.SetTreeItemTextColor(RGB(40, 40, 120));
    tree.ClickText(tree.m_Room);
    tree.ClickText(tree.m_Bob);
    HDC dc = GetWindowDC(tree.m_Window);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/tree.png", dc));
    ReleaseDC(tree.m_Window, dc);
}

} // namespace CUTreeCtrlExTests
