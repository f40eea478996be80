// In-place editing of the report list's cells (the chain of Enter across cells and into a new row, Escape, an empty
// cell's row deleted) and the picture grid's hover and click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwGdiImageLists.h"
#include "KwTestClockHeld.h"
#include "UIListView.h"
#include "UListTestKit.h"

// Inside the kit's namespace: the other controls' tests share the unity batch with their own kit.
namespace UListTestKit {

namespace {

constexpr int kEditListId = 11;

class CUSink : public IListViewSink
{
public:
    void OnGetItemTextColor(HWND, LPARAM, COLORREF*) override {}
    void OnPictureClick(HWND, int aPicture) override { m_Calls.push_back("click " + std::to_string(aPicture)); }
    void OnPictureHover(HWND, BOOL aHot, int aPicture, int aColumn) override
    {
        m_Calls.push_back("hover " + std::to_string(aHot) + " " + std::to_string(aPicture) + " " +
                          std::to_string(aColumn));
    }
    void OnItemDblClick(HWND, int aItem, int aSubItem) override
    {
        m_Calls.push_back("dblclick " + std::to_string(aItem) + " " + std::to_string(aSubItem));
    }
    void OnLinkClick(HWND, int, int) override {}
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_Calls);
        return out;
    }
    std::vector<std::string> m_Calls;
};

// An editable report list of two columns (80 points each) with the given first-column texts ("b" + row in the
// second column).
struct CUEditFixture
{
    explicit CUEditFixture(std::vector<std::u16string> aRows) : m_List(&m_Sink)
    {
        m_Window =
            m_List.Create(m_Parent, RECT{10, 10, 230, 170}, nullptr,
                          WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, kEditListId);
        SendMessageW(m_Window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES);
        AddColumn(m_Window, 0, u"Key", 80);
        AddColumn(m_Window, 1, u"Value", 80);
        for (size_t i = 0; i < aRows.size(); ++i) {
            m_List.AddItem(static_cast<int>(i), 0, W(aRows[i].c_str()));
            std::u16string second = u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            m_List.AddItem(static_cast<int>(i), 1, W(second.c_str()));
        }
        m_List.EnableEdit(1);
        Pump();
    }
    ~CUEditFixture() { DestroyWindow(m_Window); }
    CUEditFixture(const CUEditFixture&) = delete;
    CUEditFixture& operator=(const CUEditFixture&) = delete;
    std::u16string Cell(int aItem, int aSubItem)
    {
        WCHAR text[64] = {};
        int n = m_List.GetItemText(aItem, aSubItem, text, 64);
        return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(n));
    }
    int Rows() { return static_cast<int>(SendMessageW(m_Window, LVM_GETITEMCOUNT, 0, 0)); }
    POINT CellMiddle(int aItem, int aSubItem)
    {
        RECT r = RowBounds(m_Window, aItem);
        return POINT{aSubItem * 80 + 40, (r.top + r.bottom) / 2};
    }
    void DoubleClickCell(int aItem, int aSubItem)
    {
        POINT p = CellMiddle(aItem, aSubItem);
        DoubleClick(m_Window, p.x, p.y);
    }
    // The cell the open editor covers, as (row, column) of its middle; (-1, -1) when no editor is open.
    std::pair<int, int> EditorCell()
    {
        HWND editor = m_List.GetEditorWindow();
        if (editor == nullptr || !IsWindowVisible(editor)) {
            return {-1, -1};
        }
        RECT r{};
        GetWindowRect(editor, &r);
        POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(m_Window, &middle);
        LVHITTESTINFO hit{};
        hit.pt = middle;
        SendMessageW(m_Window, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        return {hit.iItem, hit.iSubItem};
    }

    CUTestParent m_Parent{260, 200};
    CUSink m_Sink;
    CUIListView m_List;
    HWND m_Window = nullptr;
};

} // namespace

TEST(UInPlaceEditTest, EnterStoresTheTextAndMovesOnToTheNextCellAndANewRow)
{
    CKwTestClockHeld clock;
    CUEditFixture f({u"a0", u"a1"});
    f.DoubleClickCell(0, 1);
    EXPECT_EQ(f.m_Sink.Take(), std::vector<std::string>{"dblclick 0 1"});
    ASSERT_EQ(f.EditorCell(), std::make_pair(0, 1));
    HWND editor = f.m_List.GetEditorWindow();
    EXPECT_EQ(TextOf(editor), u"b0");
    EXPECT_EQ(GetFocus(), editor);

    Type("x"); // replaces the selected text
    Key(VK_RETURN);
    EXPECT_EQ(f.Cell(0, 1), u"x");
    EXPECT_EQ(f.EditorCell(), std::make_pair(1, 0)); // last column: on to the next row's first cell
    EXPECT_EQ(TextOf(f.m_List.GetEditorWindow()), u"a1");
    Key(VK_RETURN); // unchanged text: stored as it is
    EXPECT_EQ(f.EditorCell(), std::make_pair(1, 1));
    Type("y");
    Key(VK_RETURN); // the last cell of the last row: a new empty row opens
    EXPECT_EQ(f.Cell(1, 1), u"y");
    ASSERT_EQ(f.Rows(), 3);
    EXPECT_EQ(f.EditorCell(), std::make_pair(2, 0));
    EXPECT_EQ(TextOf(f.m_List.GetEditorWindow()), u"");

    Key(VK_RETURN); // Enter on an empty editor: nothing happens
    EXPECT_EQ(f.EditorCell(), std::make_pair(2, 0));
    EXPECT_EQ(f.Rows(), 3);
    EXPECT_EQ(f.m_List.IsEditing(), 1);

    Key(VK_ESCAPE); // cancelled on a row whose cell is empty: the row goes
    EXPECT_EQ(f.EditorCell(), std::make_pair(-1, -1));
    EXPECT_EQ(f.Rows(), 2);
    EXPECT_EQ(f.m_List.IsEditing(), 0);
    EXPECT_EQ(GetFocus(), f.m_Window);
}

TEST(UInPlaceEditTest, EscapeOnACellWithTextOnlyClosesTheEditor)
{
    CKwTestClockHeld clock;
    CUEditFixture f({u"a0", u"a1"});
    f.DoubleClickCell(1, 0);
    ASSERT_EQ(f.EditorCell(), std::make_pair(1, 0));
    Type("zz");
    Key(VK_ESCAPE);
    EXPECT_EQ(f.EditorCell(), std::make_pair(-1, -1));
    EXPECT_EQ(f.Cell(1, 0), u"a1");
    EXPECT_EQ(f.Rows(), 2);
}

TEST(UInPlaceEditTest, ACellClearedAndLeftDeletesItsRow)
{
    CKwTestClockHeld clock;
    CUEditFixture f({u"a0", u"a1", u"a2"});
    f.DoubleClickCell(1, 0);
    ASSERT_EQ(f.EditorCell(), std::make_pair(1, 0));
    Key(VK_DELETE); // the whole text was selected
    EXPECT_EQ(TextOf(f.m_List.GetEditorWindow()), u"");
    SetFocus(f.m_Parent); // the editor loses the focus: committed empty
    Pump();
    EXPECT_EQ(f.EditorCell(), std::make_pair(-1, -1));
    ASSERT_EQ(f.Rows(), 2);
    EXPECT_EQ(f.Cell(1, 0), u"a2");

    // A committed text that is not empty stays.
    f.DoubleClickCell(0, 1);
    Type("q");
    SetFocus(f.m_Parent);
    Pump();
    EXPECT_EQ(f.Cell(0, 1), u"q");
    EXPECT_EQ(f.Rows(), 2);
}

TEST(UInPlaceEditTest, WithoutEditingADoubleClickOpensNothing)
{
    CKwTestClockHeld clock;
    CUEditFixture f({u"a0"});
    f.m_List.EnableEdit(0);
    f.DoubleClickCell(0, 0);
    EXPECT_EQ(f.EditorCell(), std::make_pair(-1, -1));
    EXPECT_EQ(f.m_Sink.Take(), std::vector<std::string>{"dblclick 0 0"});
}

// Face mode: 7 pictures in a grid of 4 columns and 2 rows of 16-point images.
TEST(UInPlaceEditTest, ThePictureGridReportsTheHotPictureAndItsClick)
{
    CKwTestClockHeld clock;
    CUTestParent parent(260, 200);
    CUSink sink;
    CUIListView list(&sink);
    HWND window = list.Create(parent, RECT{10, 10, 230, 170}, nullptr,
                              WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS, 0, 12);
    ASSERT_NE(window, nullptr);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 8, 0);
    for (int i = 0; i < 7; ++i) {
        HBITMAP face = SolidBitmap(16, 16, RGB(30 * i, 100, 200 - 20 * i));
        ImageList_Add(images, face, nullptr);
        DeleteObject(face);
    }
    SendMessageW(window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    for (int c = 0; c < 4; ++c) {
        AddColumn(window, c, nullptr, 16);
    }
    list.InsertItem(LVIF_IMAGE, 0, nullptr, 0, 0, 0, 0);
    list.InsertItem(LVIF_IMAGE, 1, nullptr, 0, 0, 4, 0);
    list.SetFaceCtrl(1);
    list.SetPictureNum(7);
    Pump();
    RECT icon{LVIR_ICON, 0, 0, 0};
    SendMessageW(window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    int w = icon.right - icon.left;
    int h = icon.bottom - icon.top;
    ASSERT_EQ(w, 16);
    ASSERT_GT(h, 0);
    auto At = [&](int aColumn, int aRow) { MouseAt(window, KW_MOUSE_MOVE, aColumn * w + w / 2, aRow * h + h / 2); };

    At(3, 1); // index 7: past the pictures
    EXPECT_TRUE(sink.Take().empty());
    At(2, 1);
    EXPECT_EQ(sink.Take(), std::vector<std::string>{"hover 1 6 2"});
    At(2, 1);
    EXPECT_TRUE(sink.Take().empty()); // still the same picture
    ClickAt(window, 2 * w + w / 2, h + h / 2);
    EXPECT_EQ(sink.Take(), std::vector<std::string>{"click 6"});
    EXPECT_EQ(GetFocus(), window);
    At(1, 0);
    EXPECT_EQ(sink.Take(), std::vector<std::string>{"hover 1 1 1"});
    At(3, 1); // off the pictures: no picture is hot any more
    EXPECT_EQ(sink.Take(), std::vector<std::string>{"hover 0 0 0"});
    ClickAt(window, 3 * w + w / 2, h + h / 2); // goes to the list view
    EXPECT_TRUE(sink.Take().empty());
    list.DestroyWindow();
    ImageList_Destroy(images);
}

} // namespace UListTestKit
