// The dialogs' painted list header and the list that draws its own rows: the header's face, separators and titles;
// row height, cell colours by selection, enabled state and item data; and the in-place edit over an owner-drawn row.
#include <gtest/gtest.h>

#include <string>

#include "EditableListView.h"
#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MeetCoreWindowKit.h"
#include "SkinHeaderCtrl.h"

using namespace MeetCoreWindowKit;

namespace {

constexpr int kListId = 21;
constexpr int kColumnWidth = 80;

// A dialog's stand-in: it hands its children's notifications back to them.
class CReflectingParent : public CWindowImpl<CReflectingParent>
{
public:
    BEGIN_MSG_MAP(CReflectingParent)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

class SkinListControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Parent.Create(nullptr, RECT{40, 30, 340, 230}, nullptr, WS_POPUP | WS_VISIBLE), nullptr);
        m_hList =
            CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"SysListView32"), nullptr,
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED,
                            0, 0, 260, 160, m_Parent.m_hWnd, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
        ASSERT_NE(m_hList, nullptr);
        AddColumn(0, u"Left", LVCFMT_LEFT);
        AddColumn(1, u"Middle", LVCFMT_CENTER);
        ASSERT_TRUE(m_Header.SubclassWindow(reinterpret_cast<HWND>(SendMessageW(m_hList, LVM_GETHEADER, 0, 0))));
        ASSERT_TRUE(m_List.SubclassWindow(m_hList));
        m_List.SetFont(m_hFont);
        m_List.SetFontColor(RGB(0, 0, 0));
        m_List.SetWindowPos(nullptr, 0, 0, 260, 160, SWP_NOZORDER); // an owner-drawn list measures after a move
        for (int r = 0; r < 3; ++r) {
            const std::u16string key = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + r));
            m_List.AddItem(r, 0, reinterpret_cast<LPCWSTR>(key.c_str()));
            m_List.AddItem(r, 1, reinterpret_cast<LPCWSTR>(u"WWWW"));
        }
        Pump();
    }
    void TearDown() override
    {
        m_List.UnsubclassWindow();
        m_Header.UnsubclassWindow();
        m_Parent.DestroyWindow();
    }
    void AddColumn(int aAt, const char16_t* aTitle, int aFormat)
    {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        column.fmt = aFormat;
        column.cx = kColumnWidth;
        column.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(aTitle));
        SendMessageW(m_hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(aAt), reinterpret_cast<LPARAM>(&column));
    }
    RECT Row(int aRow)
    {
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(m_hList, LVM_GETITEMRECT, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void SetData(int aRow, LPARAM aData)
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = aRow;
        item.lParam = aData;
        SendMessageW(m_hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    void Select(int aRow)
    {
        LVITEMW state{};
        state.state = LVIS_SELECTED;
        state.stateMask = LVIS_SELECTED;
        SendMessageW(m_hList, LVM_SETITEMSTATE, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&state));
    }
    void Repaint(HWND aWindow) { RedrawWindow(aWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
    // Whether any pixel of the window's area has the colour.
    static bool HasColour(HWND aWindow, const RECT& aArea, COLORREF aColour)
    {
        for (int y = aArea.top; y < aArea.bottom; ++y) {
            for (int x = aArea.left; x < aArea.right; ++x) {
                if (KwTestWindowPixel(aWindow, x, y) == aColour) {
                    return true;
                }
            }
        }
        return false;
    }

    CKwTestClockHeld m_Clock;
    CReflectingParent m_Parent;
    HWND m_hList = nullptr;
    HFONT m_hFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    CSkinHeaderCtrl m_Header;
    CEditableListView m_List;
};

TEST_F(SkinListControlsTest, HeaderPaintsItsFaceSeparatorsAndAlignedTitles)
{
    HWND header = m_Header.m_hWnd;
    Repaint(header);
    RECT client{};
    GetClientRect(header, &client);
    EXPECT_EQ(KwTestWindowPixel(header, 2, 1), CSkinHeaderCtrl::kBack);
    EXPECT_EQ(KwTestWindowPixel(header, kColumnWidth, client.bottom / 2), CSkinHeaderCtrl::kSeparator);
    EXPECT_EQ(KwTestWindowPixel(header, 2 * kColumnWidth, client.bottom / 2), CSkinHeaderCtrl::kSeparator);
    EXPECT_EQ(KwTestWindowPixel(header, 3 * kColumnWidth, client.bottom / 2), CSkinHeaderCtrl::kBack);
    // The left title starts 4 pixels in; the centred one leaves its column's first quarter bare.
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    EXPECT_FALSE(HasColour(header, RECT{0, 0, 4, client.bottom}, text));
    EXPECT_TRUE(HasColour(header, RECT{4, 0, 30, client.bottom}, text));
    EXPECT_FALSE(HasColour(header, RECT{kColumnWidth + 1, 0, kColumnWidth + 12, client.bottom}, text));
    EXPECT_TRUE(HasColour(header, RECT{kColumnWidth + 20, 0, 2 * kColumnWidth - 20, client.bottom}, text));

    // A new face shows at once, without waiting for the loop.
    m_Header.SetBkColor(RGB(10, 20, 30));
    EXPECT_EQ(KwTestWindowPixel(header, 2, 1), RGB(10, 20, 30));
}

TEST_F(SkinListControlsTest, RowsAreHalfALineTallerAndColouredByStateAndData)
{
    HDC dc = GetDC(m_hList);
    HGDIOBJ old = SelectObject(dc, m_hFont);
    TEXTMETRICW metric{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metric));
    SelectObject(dc, old);
    ReleaseDC(m_hList, dc);
    const RECT first = Row(0);
    EXPECT_EQ(first.bottom - first.top, (metric.tmHeight + metric.tmExternalLeading) * 3 / 2);

    SetData(1, CEditableListView::kAlertRow);
    Select(2);
    Repaint(m_hList);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const struct
    {
        const char* m_pszWhat;
        int m_nRow;
        BOOL m_bEnabled;
        COLORREF m_Face;
        COLORREF m_SecondColumnText;
    } kCases[] = {
        {"plain row", 0, TRUE, white, RGB(0, 0, 0)},
        {"alert row", 1, TRUE, white, CEditableListView::kAlertText},
        {"selected row", 2, TRUE, highlight, GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {"selected row of a disabled list", 2, FALSE, CEditableListView::kDisabledSelection,
         GetSysColor(COLOR_HIGHLIGHTTEXT)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_List.EnableWindow(c.m_bEnabled);
        Repaint(m_hList);
        const RECT r = Row(c.m_nRow);
        EXPECT_EQ(KwTestWindowPixel(m_hList, 0, r.top), c.m_Face);
        EXPECT_EQ(KwTestWindowPixel(m_hList, kColumnWidth + 1, r.top), c.m_Face);
        EXPECT_TRUE(HasColour(m_hList, RECT{kColumnWidth, r.top, 2 * kColumnWidth, r.bottom}, c.m_SecondColumnText));
        // Only the second column of an alert row is red.
        EXPECT_FALSE(HasColour(m_hList, RECT{0, r.top, kColumnWidth, r.bottom}, CEditableListView::kAlertText));
    }
}

TEST_F(SkinListControlsTest, EditorSitsOverItsCellAndEnterInTheLastCellOpensARow)
{
    m_List.BeginEdit(0, 1);
    EXPECT_EQ(m_List.GetEditorWindow(), nullptr) << "editing is off until the owner enables it";
    m_List.EnableEdit(1);
    m_List.BeginEdit(2, 1);
    HWND editor = m_List.GetEditorWindow();
    ASSERT_NE(editor, nullptr);
    Repaint(m_hList);
    RECT placed{};
    GetWindowRect(editor, &placed);
    MapWindowPoints(nullptr, m_hList, reinterpret_cast<POINT*>(&placed), 2);
    const RECT row = Row(2);
    EXPECT_EQ(placed.left, kColumnWidth);
    EXPECT_EQ(placed.right, 2 * kColumnWidth);
    EXPECT_EQ(placed.top, row.top);
    EXPECT_EQ(placed.bottom, row.bottom);

    SetWindowTextW(editor, reinterpret_cast<LPCWSTR>(u"x"));
    SendMessageW(editor, WM_CHAR, VK_RETURN, 0);
    Pump();
    ASSERT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(m_List.GetEditorRow(), 3);
    EXPECT_EQ(m_List.GetEditorColumn(), 0);
    // Cancelled on the new row's empty cell: the row goes again.
    SendMessageW(m_List.GetEditorWindow(), WM_CHAR, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(m_List.GetEditorWindow(), nullptr);
}

} // namespace
