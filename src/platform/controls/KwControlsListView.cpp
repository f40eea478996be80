// "SysListView32" in its report, icon, small-icon and list views (KwControlsListView.h).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "KwControlsInternal.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace {

constexpr int kCheckWidth = 16;
constexpr int kHeaderId = 0;
constexpr int kEditId = 1;
constexpr UINT_PTR kEditTimer = 0x4C45; // a click on the focused row's label waits out a double click
constexpr int kDispInfoRoom = 260;
constexpr WPARAM kKeyF2 = VK_F1 + 1;

struct CKwRow
{
    std::vector<std::u16string> m_Texts; // one per column, as far as set
    std::vector<bool> m_Callbacks; // the column's text is asked of the parent (LPSTR_TEXTCALLBACK)
    int m_Image = 0;
    LPARAM m_Param = 0;
    UINT m_State = 0;
};

struct CKwColumn
{
    int m_Format = LVCFMT_LEFT;
    int m_Width = 50;
    std::u16string m_Text;
};

class CKwListView : public CKwCtlState
{
public:
    std::vector<CKwRow> m_Rows;
    std::vector<CKwColumn> m_Columns;
    HWND m_Header = nullptr;
    DWORD m_ExStyle = 0;
    HIMAGELIST m_Images[3] = {nullptr, nullptr, nullptr};
    int m_Top = 0;
    int m_ScrollX = 0;
    int m_RowHeight = 0; // measured (owner draw) or 0: from the font and images
    int m_Hot = -1;
    bool m_Focus = false;
    COLORREF m_Back = CLR_DEFAULT;
    COLORREF m_Text = CLR_DEFAULT;
    COLORREF m_TextBack = CLR_DEFAULT;
    // Label editing: the edit child and its row.
    HWND m_Edit = nullptr;
    int m_EditRow = -1;
    bool m_EditEnding = false;
    int m_EditArmed = -1; // the row whose label was clicked while focused and selected
    // The views other than report: the view the list was last laid out for, the icon spacing asked for (0: the
    // default) and list view's column width (0: from the labels).
    UINT m_View = LVS_REPORT;
    int m_SpacingX = 0;
    int m_SpacingY = 0;
    int m_ListWidth = 0;
};

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

int Count(const CKwListView& aState)
{
    return static_cast<int>(aState.m_Rows.size());
}

bool Valid(const CKwListView& aState, WPARAM aIndex)
{
    return static_cast<int>(aIndex) >= 0 && static_cast<int>(aIndex) < Count(aState);
}

int HeaderHeight(const CKwListView& aState, HWND aWindow)
{
    if (aState.m_Header == nullptr || !IsWindowVisible(aState.m_Header)) {
        return 0;
    }
    RECT r{};
    GetWindowRect(aState.m_Header, &r);
    (void)aWindow;
    return r.bottom - r.top;
}

int RowHeight(const CKwListView& aState)
{
    if (aState.m_RowHeight > 0) {
        return aState.m_RowHeight;
    }
    int height = KwCtlRowHeight(aState, aState.m_Images[LVSIL_SMALL]);
    if (aState.m_ExStyle & LVS_EX_CHECKBOXES) {
        height = std::max(height, kCheckWidth);
    }
    return height;
}

UINT ViewOf(HWND aWindow)
{
    return StyleOf(aWindow) & LVS_TYPEMASK;
}

int SmallIconWidth(const CKwListView& aState);
int StringWidth(const CKwListView& aState, const std::u16string& aText);
std::u16string RowText(const CKwRow& aRow, int aColumn);

// The cells of the icon, small-icon and list views: icon and small icon lay their items out in rows left to right,
// list in columns top down; aPerLine items to a row (a column in list view).
struct CKwCells
{
    UINT m_View;
    int m_Width;
    int m_Height;
    int m_PerLine;
    int m_IconCx;
    int m_IconCy;
};

CKwCells CellsOf(const CKwListView& aState, HWND aWindow, UINT aView)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    CKwCells cells{aView, 0, 0, 1, 0, 0};
    if (cells.m_View == LVS_ICON) {
        cells.m_IconCx = GetSystemMetrics(SM_CXICON);
        cells.m_IconCy = GetSystemMetrics(SM_CYICON);
        if (aState.m_Images[LVSIL_NORMAL] != nullptr) {
            ImageList_GetIconSize(aState.m_Images[LVSIL_NORMAL], &cells.m_IconCx, &cells.m_IconCy);
        }
        cells.m_Width = aState.m_SpacingX > 0 ? aState.m_SpacingX : std::max(75, cells.m_IconCx + 16);
        cells.m_Height = aState.m_SpacingY > 0 ? aState.m_SpacingY : cells.m_IconCy + 2 * KwCtlLineHeight(aState) + 12;
    } else {
        cells.m_IconCx = SmallIconWidth(aState);
        cells.m_Height = RowHeight(aState);
        int widest = 0;
        for (const CKwRow& row : aState.m_Rows) {
            widest = std::max(widest, StringWidth(aState, RowText(row, 0)));
        }
        int check = (aState.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
        cells.m_Width = cells.m_View == LVS_LIST && aState.m_ListWidth > 0
                            ? aState.m_ListWidth
                            : std::max(50, check + cells.m_IconCx + widest + 12);
    }
    int room = cells.m_View == LVS_LIST ? static_cast<int>(client.bottom) / std::max(1, cells.m_Height)
                                        : static_cast<int>(client.right) / std::max(1, cells.m_Width);
    cells.m_PerLine = std::max(1, room);
    return cells;
}

CKwCells Cells(const CKwListView& aState, HWND aWindow)
{
    return CellsOf(aState, aWindow, ViewOf(aWindow));
}

// The lines of cells: rows of the icon views, the columns of list view; of the report view its rows.
int LineCount(const CKwListView& aState, const CKwCells& aCells)
{
    return (Count(aState) + aCells.m_PerLine - 1) / aCells.m_PerLine;
}

struct CKwItemParts
{
    RECT m_Bounds;
    RECT m_State;
    RECT m_Icon;
    RECT m_Label;
};

// An item's parts in the views other than report. Icon view: the icon centred at the top of its cell, the label
// under it (two lines); the others: check box, small icon and label side by side in the cell.
CKwItemParts ItemParts(const CKwListView& aState, const CKwCells& aCells, int aItem)
{
    int line = aItem / aCells.m_PerLine;
    int place = aItem % aCells.m_PerLine;
    int x = 0;
    int y = 0;
    if (aCells.m_View == LVS_LIST) {
        x = line * aCells.m_Width - aState.m_ScrollX;
        y = place * aCells.m_Height;
    } else {
        x = place * aCells.m_Width;
        y = (line - aState.m_Top) * aCells.m_Height;
    }
    CKwItemParts parts{};
    if (aCells.m_View == LVS_ICON) {
        int left = x + (aCells.m_Width - aCells.m_IconCx) / 2;
        parts.m_State = RECT{left, y + 2, left, y + 2 + aCells.m_IconCy};
        parts.m_Icon = RECT{left, y + 2, left + aCells.m_IconCx, y + 2 + aCells.m_IconCy};
        parts.m_Label = RECT{x + 1, parts.m_Icon.bottom + 2, x + aCells.m_Width - 1,
                             parts.m_Icon.bottom + 2 + 2 * KwCtlLineHeight(aState) + 2};
        parts.m_Bounds = RECT{x + 1, y + 2, x + aCells.m_Width - 1, parts.m_Label.bottom};
    } else {
        int check = (aState.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
        int bottom = y + aCells.m_Height;
        parts.m_State = RECT{x, y, x + check, bottom};
        parts.m_Icon = RECT{x + check, y, x + check + aCells.m_IconCx, bottom};
        parts.m_Label = RECT{parts.m_Icon.right, y, std::max<int>(parts.m_Icon.right, x + aCells.m_Width - 4), bottom};
        parts.m_Bounds = RECT{x, y, parts.m_Label.right, bottom};
    }
    return parts;
}

int TotalWidth(const CKwListView& aState)
{
    int width = 0;
    for (const CKwColumn& c : aState.m_Columns) {
        width += c.m_Width;
    }
    return width;
}

int ColumnLeft(const CKwListView& aState, int aColumn)
{
    int x = -aState.m_ScrollX;
    for (int i = 0; i < aColumn && i < static_cast<int>(aState.m_Columns.size()); ++i) {
        x += aState.m_Columns[i].m_Width;
    }
    return x;
}

// Whole lines a page shows: rows of report view, rows of cells of the icon views, none in list view (it scrolls
// across).
int PerPage(const CKwListView& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    UINT view = ViewOf(aWindow);
    if (view == LVS_LIST) {
        return 0;
    }
    int height = view == LVS_REPORT ? RowHeight(aState) : Cells(aState, aWindow).m_Height;
    return std::max(0, static_cast<int>(client.bottom - HeaderHeight(aState, aWindow)) / std::max(1, height));
}

int Lines(const CKwListView& aState, HWND aWindow)
{
    UINT view = ViewOf(aWindow);
    if (view == LVS_REPORT) {
        return Count(aState);
    }
    return view == LVS_LIST ? 0 : LineCount(aState, Cells(aState, aWindow));
}

// How far the items reach across: the columns of report view, the cells' columns of list view.
int ContentWidth(const CKwListView& aState, HWND aWindow)
{
    UINT view = ViewOf(aWindow);
    if (view == LVS_REPORT) {
        return TotalWidth(aState);
    }
    CKwCells cells = Cells(aState, aWindow);
    return view == LVS_LIST ? LineCount(aState, cells) * cells.m_Width
                            : std::min(Count(aState), cells.m_PerLine) * cells.m_Width;
}

RECT RowBounds(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_Bounds;
    }
    int top = HeaderHeight(aState, aWindow) + (aRow - aState.m_Top) * RowHeight(aState);
    return RECT{-aState.m_ScrollX, top, -aState.m_ScrollX + TotalWidth(aState), top + RowHeight(aState)};
}

int SmallIconWidth(const CKwListView& aState)
{
    int cx = 0;
    int cy = 0;
    if (aState.m_Images[LVSIL_SMALL] != nullptr) {
        ImageList_GetIconSize(aState.m_Images[LVSIL_SMALL], &cx, &cy);
    }
    return cx;
}

// The parts of a row: check box, icon and label of column 0.
RECT StateIconRect(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_State;
    }
    RECT r = RowBounds(aState, aWindow, aRow);
    int width = (aState.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
    return RECT{r.left, r.top, r.left + width, r.bottom};
}

RECT IconRect(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_Icon;
    }
    RECT state = StateIconRect(aState, aWindow, aRow);
    return RECT{state.right, state.top, state.right + SmallIconWidth(aState), state.bottom};
}

RECT LabelRect(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_Label;
    }
    RECT icon = IconRect(aState, aWindow, aRow);
    int right = ColumnLeft(aState, 1);
    if (aState.m_Columns.empty()) {
        right = icon.right;
    }
    return RECT{icon.right, icon.top, std::max(icon.right, right), icon.bottom};
}

RECT SubItemRect(const CKwListView& aState, HWND aWindow, int aRow, int aColumn)
{
    RECT r = RowBounds(aState, aWindow, aRow);
    int left = ColumnLeft(aState, aColumn);
    int width = aColumn < static_cast<int>(aState.m_Columns.size()) ? aState.m_Columns[aColumn].m_Width : 0;
    return RECT{left, r.top, left + width, r.bottom};
}

// The bars follow what there is to scroll (they come and go with it); LVS_NOSCROLL has none.
void UpdateScroll(CKwListView& aState, HWND aWindow)
{
    if (StyleOf(aWindow) & LVS_NOSCROLL) {
        return;
    }
    SCROLLINFO v{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, Lines(aState, aWindow) - 1),
                 static_cast<UINT>(PerPage(aState, aWindow)),
                 aState.m_Top,
                 0};
    SetScrollInfo(aWindow, SB_VERT, &v, TRUE);
    RECT client{};
    GetClientRect(aWindow, &client);
    SCROLLINFO h{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, ContentWidth(aState, aWindow) - 1),
                 static_cast<UINT>(client.right),
                 aState.m_ScrollX,
                 0};
    SetScrollInfo(aWindow, SB_HORZ, &h, TRUE);
}

void PlaceHeader(CKwListView& aState, HWND aWindow)
{
    if (aState.m_Header == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(aWindow, &client);
    RECT rc{-aState.m_ScrollX, 0, std::max<LONG>(client.right, TotalWidth(aState)), client.bottom};
    WINDOWPOS pos{};
    HDLAYOUT layout{&rc, &pos};
    SendMessageW(aState.m_Header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(aState.m_Header, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Redraw(HWND aWindow)
{
    InvalidateRect(aWindow, nullptr, TRUE);
}

void SetTop(CKwListView& aState, HWND aWindow, int aTop)
{
    int top = std::clamp(aTop, 0, std::max(0, Lines(aState, aWindow) - PerPage(aState, aWindow)));
    if (top != aState.m_Top) {
        aState.m_Top = top;
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

void SetScrollX(CKwListView& aState, HWND aWindow, int aX)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int x = std::clamp(aX, 0, std::max(0, ContentWidth(aState, aWindow) - static_cast<int>(client.right)));
    if (x != aState.m_ScrollX) {
        aState.m_ScrollX = x;
        PlaceHeader(aState, aWindow);
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

void EnsureVisible(CKwListView& aState, HWND aWindow, int aRow)
{
    UINT view = ViewOf(aWindow);
    if (view == LVS_LIST) {
        RECT client{};
        GetClientRect(aWindow, &client);
        RECT bounds = ItemParts(aState, Cells(aState, aWindow), aRow).m_Bounds;
        RECT cell{bounds.left, bounds.top, bounds.left + Cells(aState, aWindow).m_Width, bounds.bottom};
        if (cell.left < 0) {
            SetScrollX(aState, aWindow, aState.m_ScrollX + cell.left);
        } else if (cell.right > client.right) {
            SetScrollX(aState, aWindow, aState.m_ScrollX + cell.right - client.right);
        }
        return;
    }
    if (view != LVS_REPORT) {
        aRow /= Cells(aState, aWindow).m_PerLine; // its row of cells
    }
    if (aRow < aState.m_Top) {
        SetTop(aState, aWindow, aRow);
    } else if (aRow >= aState.m_Top + std::max(1, PerPage(aState, aWindow))) {
        SetTop(aState, aWindow, aRow - std::max(1, PerPage(aState, aWindow)) + 1);
    }
}

// LVN_ITEMCHANGING (a TRUE answer keeps the old state) and LVN_ITEMCHANGED for one row's new state bits.
bool ChangeState(CKwListView& aState, HWND aWindow, int aRow, UINT aState_, UINT aMask)
{
    CKwRow& row = aState.m_Rows[aRow];
    UINT next = (row.m_State & ~aMask) | (aState_ & aMask);
    if (next == row.m_State) {
        return false;
    }
    NMLISTVIEW nm{};
    nm.iItem = aRow;
    nm.uNewState = next;
    nm.uOldState = row.m_State;
    nm.uChanged = LVIF_STATE;
    nm.lParam = row.m_Param;
    if (KwCtlNotify(aWindow, &nm.hdr, LVN_ITEMCHANGING) != 0) {
        return false;
    }
    if (!Valid(aState, static_cast<WPARAM>(aRow))) {
        return false; // the parent deleted it meanwhile
    }
    aState.m_Rows[aRow].m_State = next;
    Redraw(aWindow);
    nm.uOldState = nm.uOldState;
    KwCtlNotify(aWindow, &nm.hdr, LVN_ITEMCHANGED);
    return true;
}

// Single selection and one focused row: selecting or focusing a row takes the bit from the others first.
void SetItemState(CKwListView& aState, HWND aWindow, int aRow, UINT aValue, UINT aMask)
{
    if (aRow < 0) {
        for (int i = 0; i < Count(aState); ++i) {
            ChangeState(aState, aWindow, i, aValue, aMask);
        }
        return;
    }
    if (!Valid(aState, static_cast<WPARAM>(aRow))) {
        return;
    }
    bool single = (StyleOf(aWindow) & LVS_SINGLESEL) != 0;
    if ((aMask & LVIS_SELECTED) && (aValue & LVIS_SELECTED) && single) {
        for (int i = 0; i < Count(aState); ++i) {
            if (i != aRow && (aState.m_Rows[i].m_State & LVIS_SELECTED)) {
                ChangeState(aState, aWindow, i, 0, LVIS_SELECTED);
            }
        }
    }
    if ((aMask & LVIS_FOCUSED) && (aValue & LVIS_FOCUSED)) {
        for (int i = 0; i < Count(aState); ++i) {
            if (i != aRow && (aState.m_Rows[i].m_State & LVIS_FOCUSED)) {
                ChangeState(aState, aWindow, i, 0, LVIS_FOCUSED);
            }
        }
    }
    ChangeState(aState, aWindow, aRow, aValue, aMask);
}

std::u16string RowText(const CKwRow& aRow, int aColumn)
{
    return aColumn >= 0 && aColumn < static_cast<int>(aRow.m_Texts.size()) ? aRow.m_Texts[aColumn] : std::u16string();
}

bool IsCallback(const CKwRow& aRow, int aColumn)
{
    return aColumn >= 0 && aColumn < static_cast<int>(aRow.m_Callbacks.size()) && aRow.m_Callbacks[aColumn];
}

void SetText(CKwRow& aRow, int aColumn, const std::u16string& aText, bool aCallback = false)
{
    if (aColumn < 0) {
        return;
    }
    if (static_cast<int>(aRow.m_Texts.size()) <= aColumn) {
        aRow.m_Texts.resize(static_cast<size_t>(aColumn) + 1);
    }
    if (static_cast<int>(aRow.m_Callbacks.size()) <= aColumn) {
        aRow.m_Callbacks.resize(static_cast<size_t>(aColumn) + 1);
    }
    aRow.m_Texts[aColumn] = aText;
    aRow.m_Callbacks[aColumn] = aCallback;
}

// A text parameter of the W messages: the text, or the callback mark.
void SetTextParam(CKwRow& aRow, int aColumn, LPCWSTR aText)
{
    if (aText == LPSTR_TEXTCALLBACKW) {
        SetText(aRow, aColumn, std::u16string(), true);
    } else {
        SetText(aRow, aColumn, aText != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(aText)) : u"");
    }
}

// LVN_GETDISPINFO for what aMask names of a callback item, in the form of the list's window; gives the text and
// image the parent answered (what it did not fill stays as it was), and keeps them with LVIF_DI_SETITEM.
void AskParent(CKwListView& aState, HWND aWindow, int aRow, int aColumn, UINT aMask, std::u16string* aText, int* aImage)
{
    const CKwRow& row = aState.m_Rows[aRow];
    UINT answered = 0;
    if (aState.m_Unicode) {
        char16_t buffer[kDispInfoRoom] = {};
        NMLVDISPINFOW nm{};
        nm.item.mask = aMask;
        nm.item.iItem = aRow;
        nm.item.iSubItem = aColumn;
        nm.item.state = row.m_State;
        nm.item.lParam = row.m_Param;
        nm.item.iImage = row.m_Image;
        nm.item.pszText = reinterpret_cast<LPWSTR>(buffer);
        nm.item.cchTextMax = kDispInfoRoom;
        KwCtlNotify(aWindow, &nm.hdr, LVN_GETDISPINFOW);
        buffer[kDispInfoRoom - 1] = 0;
        if (aText != nullptr && nm.item.pszText != nullptr && nm.item.pszText != LPSTR_TEXTCALLBACKW) {
            *aText = reinterpret_cast<const char16_t*>(nm.item.pszText); // the buffer or the parent's own text
        }
        if (aImage != nullptr) {
            *aImage = nm.item.iImage;
        }
        answered = nm.item.mask;
    } else {
        char buffer[kDispInfoRoom] = {};
        NMLVDISPINFOA nm{};
        nm.item.mask = aMask;
        nm.item.iItem = aRow;
        nm.item.iSubItem = aColumn;
        nm.item.state = row.m_State;
        nm.item.lParam = row.m_Param;
        nm.item.iImage = row.m_Image;
        nm.item.pszText = buffer;
        nm.item.cchTextMax = kDispInfoRoom;
        KwCtlNotify(aWindow, &nm.hdr, LVN_GETDISPINFOA);
        buffer[kDispInfoRoom - 1] = 0;
        if (aText != nullptr && nm.item.pszText != nullptr && nm.item.pszText != LPSTR_TEXTCALLBACKA) {
            *aText = KwCtlAnsiToWide(nm.item.pszText, std::strlen(nm.item.pszText));
        }
        if (aImage != nullptr) {
            *aImage = nm.item.iImage;
        }
        answered = nm.item.mask;
    }
    if ((answered & LVIF_DI_SETITEM) && Valid(aState, static_cast<WPARAM>(aRow))) {
        CKwRow& kept = aState.m_Rows[aRow];
        if ((aMask & LVIF_TEXT) && aText != nullptr) {
            SetText(kept, aColumn, *aText);
        }
        if ((aMask & LVIF_IMAGE) && aImage != nullptr && aColumn == 0) {
            kept.m_Image = *aImage;
        }
    }
}

// The text shown for a cell: kept, or asked of the parent.
std::u16string DisplayText(CKwListView& aState, HWND aWindow, int aRow, int aColumn)
{
    if (!IsCallback(aState.m_Rows[aRow], aColumn)) {
        return RowText(aState.m_Rows[aRow], aColumn);
    }
    std::u16string text;
    AskParent(aState, aWindow, aRow, aColumn, LVIF_TEXT, &text, nullptr);
    return text;
}

int DisplayImage(CKwListView& aState, HWND aWindow, int aRow)
{
    int image = aState.m_Rows[aRow].m_Image;
    if (image == I_IMAGECALLBACK) {
        AskParent(aState, aWindow, aRow, 0, LVIF_IMAGE, nullptr, &image);
    }
    return image;
}

// Applies an LVITEMW to a row (texts are UTF-16: the W messages).
void ApplyItem(CKwListView& aState, HWND aWindow, int aRow, const LVITEMW& aItem, bool aNotifyState)
{
    CKwRow& row = aState.m_Rows[aRow];
    if ((aItem.mask & LVIF_TEXT) && aItem.pszText != nullptr) {
        SetTextParam(row, aItem.iSubItem, aItem.pszText);
    }
    if (aItem.iSubItem != 0) {
        return;
    }
    if (aItem.mask & LVIF_IMAGE) {
        row.m_Image = aItem.iImage;
    }
    if (aItem.mask & LVIF_PARAM) {
        row.m_Param = aItem.lParam;
    }
    if (aItem.mask & LVIF_STATE) {
        if (aNotifyState) {
            SetItemState(aState, aWindow, aRow, aItem.state, aItem.stateMask);
        } else {
            aState.m_Rows[aRow].m_State = (row.m_State & ~aItem.stateMask) | (aItem.state & aItem.stateMask);
        }
    }
}

int Insert(CKwListView& aState, HWND aWindow, const LVITEMW& aItem)
{
    if (aItem.iSubItem != 0) {
        return -1;
    }
    DWORD style = StyleOf(aWindow);
    int at = std::clamp(aItem.iItem, 0, Count(aState));
    std::u16string text = (aItem.mask & LVIF_TEXT) && aItem.pszText != nullptr && aItem.pszText != LPSTR_TEXTCALLBACKW
                              ? std::u16string(reinterpret_cast<const char16_t*>(aItem.pszText))
                              : std::u16string();
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        at = 0;
        bool down = (style & LVS_SORTDESCENDING) != 0;
        while (at < Count(aState)) {
            int order = KwCtlCompareText(RowText(aState.m_Rows[at], 0), text);
            if (down ? order < 0 : order > 0) {
                break;
            }
            ++at;
        }
    }
    CKwRow row;
    if (aState.m_ExStyle & LVS_EX_CHECKBOXES) {
        row.m_State = INDEXTOSTATEIMAGEMASK(1);
    }
    aState.m_Rows.insert(aState.m_Rows.begin() + at, row);
    LVITEMW quiet = aItem;
    ApplyItem(aState, aWindow, at, quiet, false);
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = aState.m_Rows[at].m_Param;
    KwCtlNotify(aWindow, &nm.hdr, LVN_INSERTITEM);
    return at;
}

void EndEdit(CKwListView& aState, HWND aWindow, bool aKeep);

bool Delete(CKwListView& aState, HWND aWindow, int aRow)
{
    if (!Valid(aState, static_cast<WPARAM>(aRow))) {
        return false;
    }
    if (aState.m_Edit != nullptr) {
        EndEdit(aState, aWindow, false);
    }
    NMLISTVIEW nm{};
    nm.iItem = aRow;
    nm.lParam = aState.m_Rows[aRow].m_Param;
    KwCtlNotify(aWindow, &nm.hdr, LVN_DELETEITEM);
    if (Valid(aState, static_cast<WPARAM>(aRow))) {
        aState.m_Rows.erase(aState.m_Rows.begin() + aRow);
    }
    SetTop(aState, aWindow, aState.m_Top);
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
    return true;
}

// Hit test of a client point: the row and column and what part of the row.
int HitTest(const CKwListView& aState, HWND aWindow, POINT aPoint, UINT* aFlags, int* aColumn)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int header = HeaderHeight(aState, aWindow);
    *aColumn = -1;
    if (aPoint.y < header) {
        *aFlags = aPoint.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    if (aPoint.x < 0 || aPoint.x >= client.right || aPoint.y >= client.bottom) {
        *aFlags = aPoint.x < 0 ? LVHT_TOLEFT : aPoint.x >= client.right ? LVHT_TORIGHT : LVHT_BELOW;
        return -1;
    }
    if (ViewOf(aWindow) != LVS_REPORT) {
        CKwCells cells = Cells(aState, aWindow);
        int item = -1;
        if (cells.m_View == LVS_LIST) {
            int place = aPoint.y / cells.m_Height;
            if (place < cells.m_PerLine) {
                item = (aPoint.x + aState.m_ScrollX) / cells.m_Width * cells.m_PerLine + place;
            }
        } else {
            int place = aPoint.x / cells.m_Width;
            if (place < cells.m_PerLine) {
                item = (aPoint.y / cells.m_Height + aState.m_Top) * cells.m_PerLine + place;
            }
        }
        *aFlags = LVHT_NOWHERE;
        if (item < 0 || item >= Count(aState)) {
            return -1;
        }
        CKwItemParts parts = ItemParts(aState, cells, item);
        auto inside = [&](const RECT& aRect) { return PtInRect(&aRect, aPoint) != FALSE; };
        *aFlags = inside(parts.m_State)   ? LVHT_ONITEMSTATEICON
                  : inside(parts.m_Icon)  ? LVHT_ONITEMICON
                  : inside(parts.m_Label) ? LVHT_ONITEMLABEL
                                          : LVHT_NOWHERE;
        *aColumn = 0;
        return *aFlags == LVHT_NOWHERE ? -1 : item;
    }
    int row = aState.m_Top + (aPoint.y - header) / RowHeight(aState);
    if (row >= Count(aState)) {
        *aFlags = LVHT_NOWHERE;
        return -1;
    }
    for (int c = 0; c < static_cast<int>(aState.m_Columns.size()); ++c) {
        RECT r = SubItemRect(aState, aWindow, row, c);
        if (aPoint.x >= r.left && aPoint.x < r.right) {
            *aColumn = c;
        }
    }
    RECT stateIcon = StateIconRect(aState, aWindow, row);
    RECT icon = IconRect(aState, aWindow, row);
    RECT label = LabelRect(aState, aWindow, row);
    bool fullRow = (aState.m_ExStyle & LVS_EX_FULLROWSELECT) != 0;
    if (aPoint.x >= stateIcon.left && aPoint.x < stateIcon.right) {
        *aFlags = LVHT_ONITEMSTATEICON;
    } else if (aPoint.x >= icon.left && aPoint.x < icon.right) {
        *aFlags = LVHT_ONITEMICON;
    } else if (aPoint.x >= label.left && aPoint.x < label.right) {
        *aFlags = LVHT_ONITEMLABEL;
    } else if (*aColumn >= 0 && fullRow) {
        *aFlags = LVHT_ONITEMLABEL;
    } else {
        *aFlags = LVHT_NOWHERE;
        return *aColumn >= 0 ? row : -1;
    }
    return row;
}

UINT DrawState(const CKwListView& aState, HWND aWindow, int aRow)
{
    UINT state = aState.m_Rows[aRow].m_State;
    bool showSelection = aState.m_Focus || (StyleOf(aWindow) & LVS_SHOWSELALWAYS);
    return ((state & LVIS_SELECTED) && showSelection ? CDIS_SELECTED : 0) |
           ((state & LVIS_FOCUSED) && aState.m_Focus ? CDIS_FOCUS : 0) | (aRow == aState.m_Hot ? CDIS_HOT : 0);
}

LRESULT CustomDraw(HWND aWindow, NMLVCUSTOMDRAW& aDraw, DWORD aStage)
{
    aDraw.nmcd.dwDrawStage = aStage;
    return KwCtlNotify(aWindow, &aDraw.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawCell(CKwListView& aState, HWND aWindow, HDC aDc, int aRow, int aColumn, COLORREF aText, COLORREF aBack,
              bool aSelected)
{
    const CKwRow& row = aState.m_Rows[aRow];
    RECT cell = SubItemRect(aState, aWindow, aRow, aColumn);
    RECT label = cell;
    if (aColumn == 0) {
        RECT box = StateIconRect(aState, aWindow, aRow);
        if (aState.m_ExStyle & LVS_EX_CHECKBOXES) {
            UINT image = (row.m_State & LVIS_STATEIMAGEMASK) >> 12;
            RECT square{box.left + 2, box.top + (box.bottom - box.top - 13) / 2, box.left + 15,
                        box.top + (box.bottom - box.top - 13) / 2 + 13};
            KwCtlDrawCheck(aDc, square, image == 2 ? 1 : 0, false, false);
        }
        RECT icon = IconRect(aState, aWindow, aRow);
        if (aState.m_Images[LVSIL_SMALL] != nullptr) {
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(aState.m_Images[LVSIL_SMALL], &cx, &cy);
            ImageList_Draw(aState.m_Images[LVSIL_SMALL], DisplayImage(aState, aWindow, aRow), aDc, icon.left,
                           icon.top + (icon.bottom - icon.top - cy) / 2, ILD_NORMAL);
        }
        label = LabelRect(aState, aWindow, aRow);
    }
    bool fullRow = (aState.m_ExStyle & LVS_EX_FULLROWSELECT) != 0;
    if (aSelected && (aColumn == 0 || fullRow)) {
        KwCtlFill(aDc, label, aBack);
    } else if (aBack != CLR_NONE && aBack != CLR_DEFAULT) {
        KwCtlFill(aDc, label, aBack);
    }
    std::u16string text = DisplayText(aState, aWindow, aRow, aColumn);
    const CKwColumn* column =
        aColumn < static_cast<int>(aState.m_Columns.size()) ? &aState.m_Columns[aColumn] : nullptr;
    UINT align = column == nullptr                                          ? DT_LEFT
                 : (column->m_Format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT  ? DT_RIGHT
                 : (column->m_Format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                            : DT_LEFT;
    RECT inner{label.left + 2, label.top, label.right - 2, label.bottom};
    SetTextColor(aDc, aText);
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &inner,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The items of the icon, small-icon and list views: each with its item custom-draw stages, its check box and
// icon, and its label (icon view: centred under the icon in up to two lines), highlighted when selected.
void PaintCells(CKwListView& aState, HWND aWindow, HDC aDc, const NMLVCUSTOMDRAW& aDraw, LRESULT aAnswer)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    CKwCells cells = Cells(aState, aWindow);
    HIMAGELIST images = aState.m_Images[cells.m_View == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL];
    for (int i = 0; i < Count(aState); ++i) {
        CKwItemParts parts = ItemParts(aState, cells, i);
        RECT seen{};
        if (!IntersectRect(&seen, &parts.m_Bounds, &client)) {
            continue;
        }
        UINT state = DrawState(aState, aWindow, i);
        bool selected = (state & CDIS_SELECTED) != 0;
        NMLVCUSTOMDRAW item = aDraw;
        item.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        item.nmcd.uItemState = state;
        item.nmcd.lItemlParam = aState.m_Rows[i].m_Param;
        item.nmcd.rc = parts.m_Bounds;
        item.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : aDraw.clrText;
        item.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : aDraw.clrTextBk;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if (aAnswer & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = CustomDraw(aWindow, item, CDDS_ITEMPREPAINT);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            if ((aState.m_ExStyle & LVS_EX_CHECKBOXES) && cells.m_View != LVS_ICON) {
                UINT image = (aState.m_Rows[i].m_State & LVIS_STATEIMAGEMASK) >> 12;
                int top = parts.m_State.top + (parts.m_State.bottom - parts.m_State.top - 13) / 2;
                KwCtlDrawCheck(aDc, RECT{parts.m_State.left + 2, top, parts.m_State.left + 15, top + 13},
                               image == 2 ? 1 : 0, false, false);
            }
            if (images != nullptr) {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(images, &cx, &cy);
                ImageList_Draw(images, DisplayImage(aState, aWindow, i), aDc, parts.m_Icon.left,
                               parts.m_Icon.top + (parts.m_Icon.bottom - parts.m_Icon.top - cy) / 2, ILD_NORMAL);
            }
            std::u16string text = DisplayText(aState, aWindow, i, 0);
            RECT label = parts.m_Label;
            UINT format = DT_NOPREFIX | DT_END_ELLIPSIS;
            if (cells.m_View == LVS_ICON) {
                // The text's own box, centred under the icon, no more than the label's two lines.
                RECT measure{label.left + 2, label.top, label.right - 2, label.top};
                DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &measure,
                          DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
                int width = std::min<int>(measure.right - measure.left, label.right - label.left - 4);
                int middle = (label.left + label.right) / 2;
                label = RECT{middle - width / 2 - 2, label.top, middle + (width + 1) / 2 + 2,
                             std::min<LONG>(label.bottom, measure.bottom + 1)};
                format |= DT_CENTER | DT_WORDBREAK;
            } else {
                label.right = std::min<LONG>(label.right, label.left + StringWidth(aState, text) + 4);
                format |= DT_SINGLELINE | DT_VCENTER;
            }
            if (selected) {
                KwCtlFill(aDc, label, item.clrTextBk);
            }
            SetTextColor(aDc, item.clrText);
            RECT inner{label.left + 2, label.top, label.right - 2, label.bottom};
            DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &inner, format);
            if (state & CDIS_FOCUS) {
                DrawFocusRect(aDc, &label);
            }
        }
        if ((aAnswer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            CustomDraw(aWindow, item, CDDS_ITEMPOSTPAINT);
        }
    }
}

void Paint(CKwListView& aState, HWND aWindow, HDC aDc)
{
    DWORD style = StyleOf(aWindow);
    RECT client{};
    GetClientRect(aWindow, &client);
    COLORREF back = aState.m_Back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : aState.m_Back;
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = aDc;
    cd.nmcd.rc = client;
    cd.clrText = aState.m_Text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : aState.m_Text;
    cd.clrTextBk = aState.m_TextBack == CLR_DEFAULT ? back : aState.m_TextBack;
    LRESULT answer = CustomDraw(aWindow, cd, CDDS_PREPAINT);
    if (answer & CDRF_SKIPDEFAULT) {
        return;
    }
    if (back != CLR_NONE) {
        KwCtlFill(aDc, client, back);
    }
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    if (ViewOf(aWindow) != LVS_REPORT) {
        PaintCells(aState, aWindow, aDc, cd, answer);
        SelectObject(aDc, oldFont);
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.rc = client;
            CustomDraw(aWindow, cd, CDDS_POSTPAINT);
        }
        return;
    }
    int header = HeaderHeight(aState, aWindow);
    for (int i = aState.m_Top; i < Count(aState); ++i) {
        RECT bounds = RowBounds(aState, aWindow, i);
        if (bounds.top >= client.bottom) {
            break;
        }
        if (bounds.bottom <= header) {
            continue;
        }
        UINT state = DrawState(aState, aWindow, i);
        if (style & LVS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = ((state & CDIS_SELECTED) ? ODS_SELECTED : 0) | ((state & CDIS_FOCUS) ? ODS_FOCUS : 0);
            draw.hwndItem = aWindow;
            draw.hDC = aDc;
            draw.rcItem = bounds;
            draw.itemData = static_cast<ULONG_PTR>(aState.m_Rows[i].m_Param);
            KwCtlToParent(aWindow, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        NMLVCUSTOMDRAW item = cd;
        item.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        item.nmcd.uItemState = state;
        item.nmcd.lItemlParam = aState.m_Rows[i].m_Param;
        item.nmcd.rc = bounds;
        item.iSubItem = 0;
        bool selected = (state & CDIS_SELECTED) != 0;
        item.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cd.clrText;
        item.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : cd.clrTextBk;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = CustomDraw(aWindow, item, CDDS_ITEMPREPAINT);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            int columns = std::max<int>(1, static_cast<int>(aState.m_Columns.size()));
            for (int c = 0; c < columns; ++c) {
                NMLVCUSTOMDRAW sub = item;
                sub.iSubItem = c;
                sub.nmcd.rc = SubItemRect(aState, aWindow, i, c);
                if (c > 0 && !(aState.m_ExStyle & LVS_EX_FULLROWSELECT)) {
                    sub.clrText = cd.clrText;
                    sub.clrTextBk = cd.clrTextBk;
                }
                LRESULT subAnswer = CDRF_DODEFAULT;
                if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
                    subAnswer = CustomDraw(aWindow, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                }
                if (!(subAnswer & CDRF_SKIPDEFAULT)) {
                    DrawCell(aState, aWindow, aDc, i, c, sub.clrText, sub.clrTextBk, selected);
                }
                if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) && (subAnswer & CDRF_NOTIFYPOSTPAINT)) {
                    CustomDraw(aWindow, sub, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
                }
            }
            if (state & CDIS_FOCUS) {
                RECT focus = (aState.m_ExStyle & LVS_EX_FULLROWSELECT) ? bounds : LabelRect(aState, aWindow, i);
                DrawFocusRect(aDc, &focus);
            }
        }
        if ((answer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            CustomDraw(aWindow, item, CDDS_ITEMPOSTPAINT);
        }
    }
    if (aState.m_ExStyle & LVS_EX_GRIDLINES) {
        COLORREF line = GetSysColor(COLOR_BTNFACE);
        for (int y = header + RowHeight(aState) - 1; y < client.bottom; y += RowHeight(aState)) {
            KwCtlFill(aDc, RECT{0, y, client.right, y + 1}, line);
        }
        for (int c = 1; c <= static_cast<int>(aState.m_Columns.size()); ++c) {
            int x = ColumnLeft(aState, c) - 1;
            KwCtlFill(aDc, RECT{x, header, x + 1, client.bottom}, line);
        }
    }
    SelectObject(aDc, oldFont);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.rc = client;
        CustomDraw(aWindow, cd, CDDS_POSTPAINT);
    }
}

void Measure(CKwListView& aState, HWND aWindow)
{
    if (!(StyleOf(aWindow) & LVS_OWNERDRAWFIXED)) {
        return;
    }
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTVIEW;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
    measure.itemHeight = static_cast<UINT>(KwCtlLineHeight(aState) + 3);
    KwCtlToParent(aWindow, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    aState.m_RowHeight = static_cast<int>(std::max<UINT>(1, measure.itemHeight));
}

void SyncHeaderColumn(CKwListView& aState, int aColumn, bool aInsert)
{
    if (aState.m_Header == nullptr) {
        return;
    }
    const CKwColumn& c = aState.m_Columns[aColumn];
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.cxy = c.m_Width;
    item.fmt = (c.m_Format & LVCFMT_JUSTIFYMASK) | HDF_STRING;
    item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(c.m_Text.c_str()));
    SendMessageW(aState.m_Header, aInsert ? HDM_INSERTITEMW : HDM_SETITEMW, static_cast<WPARAM>(aColumn),
                 reinterpret_cast<LPARAM>(&item));
}

void ReadColumn(CKwColumn& aColumn, const LVCOLUMNW& aInfo)
{
    if (aInfo.mask & LVCF_FMT) {
        aColumn.m_Format = aInfo.fmt;
    }
    if (aInfo.mask & LVCF_WIDTH) {
        aColumn.m_Width = std::max(0, aInfo.cx);
    }
    if ((aInfo.mask & LVCF_TEXT) && aInfo.pszText != nullptr) {
        aColumn.m_Text = reinterpret_cast<const char16_t*>(aInfo.pszText);
    }
}

int StringWidth(const CKwListView& aState, const std::u16string& aText)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

NMITEMACTIVATE Activation(const CKwListView& aState, HWND aWindow, LPARAM aPoint)
{
    NMITEMACTIVATE nm{};
    POINT p{GET_X_LPARAM(aPoint), GET_Y_LPARAM(aPoint)};
    UINT flags = 0;
    int column = -1;
    nm.iItem = HitTest(aState, aWindow, p, &flags, &column);
    nm.iSubItem = std::max(0, column);
    nm.ptAction = p;
    if (nm.iItem >= 0) {
        nm.lParam = aState.m_Rows[nm.iItem].m_Param;
        nm.uNewState = aState.m_Rows[nm.iItem].m_State;
    }
    nm.uKeyFlags = ((GetKeyState(VK_SHIFT) & 0x8000) ? 0x4u : 0u) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 0x1u : 0u);
    return nm;
}

int FocusedRow(const CKwListView& aState)
{
    for (int i = 0; i < Count(aState); ++i) {
        if (aState.m_Rows[i].m_State & LVIS_FOCUSED) {
            return i;
        }
    }
    return -1;
}

void Choose(CKwListView& aState, HWND aWindow, int aRow)
{
    if (!(StyleOf(aWindow) & LVS_SINGLESEL)) {
        for (int i = 0; i < Count(aState); ++i) {
            if (i != aRow && (aState.m_Rows[i].m_State & LVIS_SELECTED)) {
                ChangeState(aState, aWindow, i, 0, LVIS_SELECTED);
            }
        }
    }
    SetItemState(aState, aWindow, aRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(aState, aWindow, aRow);
}

void ToggleCheck(CKwListView& aState, HWND aWindow, int aRow)
{
    UINT image = (aState.m_Rows[aRow].m_State & LVIS_STATEIMAGEMASK) >> 12;
    SetItemState(aState, aWindow, aRow, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT in the form of the list's window; aText NULL: no text (a cancel).
LRESULT NotifyLabel(CKwListView& aState, HWND aWindow, int aRow, UINT aCodeW, UINT aCodeA, const std::u16string* aText)
{
    const CKwRow& row = aState.m_Rows[aRow];
    if (aState.m_Unicode) {
        std::u16string text = aText != nullptr ? *aText : std::u16string();
        NMLVDISPINFOW nm{};
        nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        nm.item.iItem = aRow;
        nm.item.state = row.m_State;
        nm.item.lParam = row.m_Param;
        nm.item.pszText = aText != nullptr ? reinterpret_cast<LPWSTR>(text.data()) : nullptr;
        nm.item.cchTextMax = aText != nullptr ? static_cast<int>(text.size()) + 1 : 0;
        return KwCtlNotify(aWindow, &nm.hdr, aCodeW);
    }
    std::string text = aText != nullptr ? KwCtlWideToAnsi(*aText) : std::string();
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    nm.item.iItem = aRow;
    nm.item.state = row.m_State;
    nm.item.lParam = row.m_Param;
    nm.item.pszText = aText != nullptr ? text.data() : nullptr;
    nm.item.cchTextMax = aText != nullptr ? static_cast<int>(text.size()) + 1 : 0;
    return KwCtlNotify(aWindow, &nm.hdr, aCodeA);
}

// Ends the label editing: LVN_ENDLABELEDIT with the edited text (aKeep) or none, the text kept on a TRUE answer,
// the edit child gone. Its own loss of the focus while it goes ends nothing twice.
void EndEdit(CKwListView& aState, HWND aWindow, bool aKeep)
{
    if (aState.m_Edit == nullptr || aState.m_EditEnding) {
        return;
    }
    aState.m_EditEnding = true;
    HWND edit = aState.m_Edit;
    int row = aState.m_EditRow;
    std::u16string text = KwCtlWindowText(edit);
    LRESULT answer = 0;
    if (Valid(aState, static_cast<WPARAM>(row))) {
        answer = NotifyLabel(aState, aWindow, row, LVN_ENDLABELEDITW, LVN_ENDLABELEDITA, aKeep ? &text : nullptr);
    }
    if (aKeep && answer != 0 && Valid(aState, static_cast<WPARAM>(row)) && !IsCallback(aState.m_Rows[row], 0)) {
        SetText(aState.m_Rows[row], 0, text);
    }
    if (aState.m_Edit == edit) {
        if (GetFocus() == edit) {
            SetFocus(aWindow);
        }
        aState.m_Edit = nullptr;
        aState.m_EditRow = -1;
        DestroyWindow(edit);
    }
    aState.m_EditEnding = false;
    Redraw(aWindow);
}

// The "Edit" class's procedure under the label editors (every one of them had it).
std::atomic<WNDPROC> g_EditProc{nullptr};

LRESULT CALLBACK LabelEditProc(HWND aEdit, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    WNDPROC next = g_EditProc;
    HWND list = GetParent(aEdit);
    std::shared_ptr<CKwListView> state = KwCtlGet<CKwListView>(list);
    if (!state || state->m_Edit != aEdit) {
        return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
    }
    switch (aMessage) {
    case WM_GETDLGCODE:
        return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (aWParam == VK_RETURN || aWParam == VK_ESCAPE) {
            EndEdit(*state, list, aWParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (aWParam == '\r' || aWParam == 0x1B) {
            return 0; // the key ended the editing already
        }
        break;
    case WM_KILLFOCUS: {
        LRESULT result = CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
        EndEdit(*state, list, true);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(next, aEdit, aMessage, aWParam, aLParam);
}

// Starts editing a row's label; gives the edit child, or NULL when the parent refused or the row is not there.
HWND EditLabel(CKwListView& aState, HWND aWindow, int aRow)
{
    EndEdit(aState, aWindow, true);
    aState.m_EditArmed = -1;
    KillTimer(aWindow, kEditTimer);
    if (!Valid(aState, static_cast<WPARAM>(aRow))) {
        return nullptr;
    }
    SetFocus(aWindow);
    EnsureVisible(aState, aWindow, aRow);
    std::u16string text = DisplayText(aState, aWindow, aRow, 0);
    if (!Valid(aState, static_cast<WPARAM>(aRow)) ||
        NotifyLabel(aState, aWindow, aRow, LVN_BEGINLABELEDITW, LVN_BEGINLABELEDITA, &text) != 0 ||
        !Valid(aState, static_cast<WPARAM>(aRow))) {
        return nullptr;
    }
    RECT label = LabelRect(aState, aWindow, aRow);
    HWND edit = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Edit"), reinterpret_cast<LPCWSTR>(text.c_str()),
                                WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
                                std::max<int>(label.right - label.left, 20), label.bottom - label.top, aWindow,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (edit == nullptr) {
        return nullptr;
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(aState.m_Font), FALSE);
    aState.m_Edit = edit;
    aState.m_EditRow = aRow;
    g_EditProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
}

// Report view has its header: made when the list first shows that view, shown only in it (and without
// LVS_NOCOLUMNHEADER), given the columns made meanwhile.
void SyncHeader(CKwListView& aState, HWND aWindow)
{
    DWORD style = StyleOf(aWindow);
    bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    if (report && aState.m_Header == nullptr) {
        DWORD headerStyle = WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
        aState.m_Header = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"SysHeader32"), reinterpret_cast<LPCWSTR>(u""),
                                          headerStyle, 0, 0, 0, 0, aWindow,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr, nullptr);
        if (aState.m_Header != nullptr && aState.m_Font != nullptr) {
            SendMessageW(aState.m_Header, WM_SETFONT, reinterpret_cast<WPARAM>(aState.m_Font), FALSE);
        }
        for (int c = 0; c < static_cast<int>(aState.m_Columns.size()); ++c) {
            SyncHeaderColumn(aState, c, true);
        }
    }
    if (aState.m_Header != nullptr) {
        bool shown = report && !(style & LVS_NOCOLUMNHEADER);
        if ((IsWindowVisible(aState.m_Header) != FALSE) != shown) {
            ShowWindow(aState.m_Header, shown ? SW_SHOWNA : SW_HIDE);
        }
        PlaceHeader(aState, aWindow);
    }
}

// The view changes with the style (SetWindowLong, LVM_SETVIEW): the header, the row height and the scrolling follow.
void SyncView(CKwListView& aState, HWND aWindow)
{
    UINT view = ViewOf(aWindow);
    if (view == aState.m_View) {
        return;
    }
    EndEdit(aState, aWindow, true);
    aState.m_View = view;
    aState.m_Top = 0;
    aState.m_ScrollX = 0;
    SyncHeader(aState, aWindow);
    Measure(aState, aWindow);
    UpdateScroll(aState, aWindow);
    Redraw(aWindow);
}

// The focused item a key moves to in a view of cells: along its line, or a line on.
int CellStep(const CKwListView& aState, HWND aWindow, int aFrom, WPARAM aKey)
{
    CKwCells cells = Cells(aState, aWindow);
    bool across = aKey == VK_LEFT || aKey == VK_RIGHT;
    bool back = aKey == VK_LEFT || aKey == VK_UP;
    int step = (cells.m_View == LVS_LIST) == across ? cells.m_PerLine : 1;
    int to = aFrom + (back ? -step : step);
    return to >= 0 && to < Count(aState) ? to : aFrom;
}

// Creation, moves and size, the font, painting, the dialog code, the header's notifications, focus and the end.
std::optional<LRESULT> OnFrame(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE:
        s.m_View = ViewOf(aWindow);
        SyncHeader(s, aWindow);
        Measure(s, aWindow);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        LRESULT result = DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        Measure(s, aWindow); // an owner-drawn list asks its row height again after a move
        return result;
    }
    case WM_STYLECHANGED:
        return 0; // SyncView has seen to it
    case WM_SIZE:
        PlaceHeader(s, aWindow);
        SetTop(s, aWindow, s.m_Top);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_SETFONT:
        if (s.m_Header != nullptr) {
            SendMessageW(s.m_Header, WM_SETFONT, aWParam, aLParam);
            PlaceHeader(s, aWindow);
        }
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY: {
        // The header's changes of width move the columns; its notifications go on to the parent.
        auto* header = reinterpret_cast<NMHDR*>(aLParam);
        if (header != nullptr && header->hwndFrom == s.m_Header) {
            if (header->code == HDN_ITEMCHANGEDW) {
                auto* nm = reinterpret_cast<NMHEADERW*>(aLParam);
                if (nm->iItem >= 0 && nm->iItem < static_cast<int>(s.m_Columns.size()) && nm->pitem != nullptr &&
                    (nm->pitem->mask & HDI_WIDTH)) {
                    s.m_Columns[nm->iItem].m_Width = nm->pitem->cxy;
                    UpdateScroll(s, aWindow);
                    Redraw(aWindow);
                }
            }
            if (header->code == HDN_ITEMCLICKW) {
                auto* nm = reinterpret_cast<NMHEADERW*>(aLParam);
                NMLISTVIEW click{};
                click.iItem = -1;
                click.iSubItem = nm->iItem;
                KwCtlNotify(aWindow, &click.hdr, LVN_COLUMNCLICK);
                return 0;
            }
            return KwCtlToParent(aWindow, WM_NOTIFY, aWParam, aLParam);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.m_Focus = aMessage == WM_SETFOCUS;
        Redraw(aWindow);
        KwCtlNotify(aWindow, aMessage == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_DESTROY: {
        KillTimer(aWindow, kEditTimer);
        s.m_EditEnding = true; // the edit child goes with the list, unannounced
        if (!(style & LVS_SHAREIMAGELISTS)) {
            for (HIMAGELIST& list : s.m_Images) {
                if (list != nullptr) {
                    ImageList_Destroy(list);
                    list = nullptr;
                }
            }
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The view and its icon spacing, the image lists, the extended styles, the colours and the hot item.
std::optional<LRESULT> OnView(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case LVM_SETVIEW:
        if (aWParam > LVS_LIST) {
            return -1;
        }
        SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>((style & ~LVS_TYPEMASK) | static_cast<DWORD>(aWParam)));
        SyncView(s, aWindow);
        return 1;
    case LVM_GETVIEW:
        return ViewOf(aWindow);
    case LVM_ARRANGE:
        return TRUE; // the items are always in their cells' order
    case LVM_GETITEMSPACING: {
        CKwCells cells = CellsOf(s, aWindow, aWParam ? LVS_SMALLICON : LVS_ICON);
        return MAKELONG(cells.m_Width, cells.m_Height);
    }
    case LVM_SETICONSPACING: {
        CKwCells cells = CellsOf(s, aWindow, LVS_ICON);
        int cx = static_cast<short>(LOWORD(aLParam));
        int cy = static_cast<short>(HIWORD(aLParam));
        s.m_SpacingX = cx > 0 ? cx : 0;
        s.m_SpacingY = cy > 0 ? cy : 0;
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return MAKELONG(cells.m_Width, cells.m_Height);
    }
    case LVM_SETIMAGELIST: {
        int which = static_cast<int>(aWParam);
        if (which < 0 || which > 2) {
            return 0;
        }
        HIMAGELIST old = s.m_Images[which];
        s.m_Images[which] = reinterpret_cast<HIMAGELIST>(aLParam);
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return static_cast<int>(aWParam) >= 0 && aWParam <= 2 ? reinterpret_cast<LRESULT>(s.m_Images[aWParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s.m_ExStyle;
        DWORD mask = aWParam != 0 ? static_cast<DWORD>(aWParam) : 0xFFFFFFFFu;
        s.m_ExStyle = (s.m_ExStyle & ~mask) | (static_cast<DWORD>(aLParam) & mask);
        if ((s.m_ExStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            for (CKwRow& row : s.m_Rows) {
                if ((row.m_State & LVIS_STATEIMAGEMASK) == 0) {
                    row.m_State |= INDEXTOSTATEIMAGEMASK(1);
                }
            }
        }
        Redraw(aWindow);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.m_ExStyle;
    case LVM_SETBKCOLOR:
        s.m_Back = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETBKCOLOR:
        return s.m_Back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.m_Back;
    case LVM_SETTEXTCOLOR:
        s.m_Text = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return s.m_Text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s.m_Text;
    case LVM_SETTEXTBKCOLOR:
        s.m_TextBack = static_cast<COLORREF>(aLParam);
        Redraw(aWindow);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return s.m_TextBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.m_TextBack;
    case LVM_SETHOTITEM: {
        int old = s.m_Hot;
        s.m_Hot = static_cast<int>(aWParam);
        Redraw(aWindow);
        return old;
    }
    case LVM_GETHOTITEM:
        return s.m_Hot;
    default:
        return std::nullopt;
    }
}

// The columns and their widths.
std::optional<LRESULT> OnColumns(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_INSERTCOLUMNW: {
        const auto* info = reinterpret_cast<const LVCOLUMNW*>(aLParam);
        if (info == nullptr) {
            return -1;
        }
        CKwColumn column;
        ReadColumn(column, *info);
        int at = std::clamp(static_cast<int>(aWParam), 0, static_cast<int>(s.m_Columns.size()));
        s.m_Columns.insert(s.m_Columns.begin() + at, column);
        for (CKwRow& row : s.m_Rows) {
            if (at > 0 && static_cast<int>(row.m_Texts.size()) > at) {
                row.m_Texts.insert(row.m_Texts.begin() + at, std::u16string());
            }
        }
        SyncHeaderColumn(s, at, true);
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
        auto* info = reinterpret_cast<LVCOLUMNW*>(aLParam);
        if (info == nullptr || static_cast<int>(aWParam) < 0 ||
            static_cast<int>(aWParam) >= static_cast<int>(s.m_Columns.size())) {
            return FALSE;
        }
        CKwColumn& column = s.m_Columns[aWParam];
        if (aMessage == LVM_SETCOLUMNW) {
            ReadColumn(column, *info);
            SyncHeaderColumn(s, static_cast<int>(aWParam), false);
            Redraw(aWindow);
            return TRUE;
        }
        if (info->mask & LVCF_FMT) {
            info->fmt = column.m_Format;
        }
        if (info->mask & LVCF_WIDTH) {
            info->cx = column.m_Width;
        }
        if (info->mask & LVCF_SUBITEM) {
            info->iSubItem = static_cast<int>(aWParam);
        }
        if ((info->mask & LVCF_TEXT) && info->pszText != nullptr && info->cchTextMax > 0) {
            CKwCtlState wide;
            wide.m_Unicode = true;
            KwCtlWriteText(wide, column.m_Text, reinterpret_cast<LPARAM>(info->pszText), info->cchTextMax);
        }
        return TRUE;
    }
    case LVM_DELETECOLUMN:
        if (static_cast<int>(aWParam) < 0 || static_cast<int>(aWParam) >= static_cast<int>(s.m_Columns.size())) {
            return FALSE;
        }
        s.m_Columns.erase(s.m_Columns.begin() + static_cast<int>(aWParam));
        for (CKwRow& row : s.m_Rows) {
            if (static_cast<int>(row.m_Texts.size()) > static_cast<int>(aWParam)) {
                row.m_Texts.erase(row.m_Texts.begin() + static_cast<int>(aWParam));
            }
        }
        if (s.m_Header != nullptr) {
            SendMessageW(s.m_Header, HDM_DELETEITEM, aWParam, 0);
        }
        Redraw(aWindow);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        if (ViewOf(aWindow) == LVS_LIST) {
            return Cells(s, aWindow).m_Width;
        }
        return static_cast<int>(aWParam) >= 0 && static_cast<int>(aWParam) < static_cast<int>(s.m_Columns.size())
                   ? s.m_Columns[aWParam].m_Width
                   : 0;
    case LVM_SETCOLUMNWIDTH: {
        int c = static_cast<int>(aWParam);
        if (ViewOf(aWindow) == LVS_LIST) {
            // List view's one column width; an automatic size is the labels' again.
            int width = static_cast<short>(LOWORD(aLParam));
            if (c != 0) {
                return FALSE;
            }
            s.m_ListWidth = width > 0 ? width : 0;
            UpdateScroll(s, aWindow);
            Redraw(aWindow);
            return TRUE;
        }
        if (c < 0 || c >= static_cast<int>(s.m_Columns.size())) {
            return FALSE;
        }
        int width = static_cast<short>(LOWORD(aLParam));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            int widest = width == LVSCW_AUTOSIZE_USEHEADER ? StringWidth(s, s.m_Columns[c].m_Text) + 12 : 0;
            for (const CKwRow& row : s.m_Rows) {
                widest = std::max(
                    widest,
                    StringWidth(s, RowText(row, c)) + 4 +
                        (c == 0 ? SmallIconWidth(s) + ((s.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0) : 0));
            }
            width = widest;
        }
        s.m_Columns[c].m_Width = std::max(0, width);
        SyncHeaderColumn(s, c, false);
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return TRUE;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s.m_Header);
    default:
        return std::nullopt;
    }
}

// The items: inserted, set, read, their texts and states, deleted.
std::optional<LRESULT> OnItems(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(aLParam);
        return item != nullptr ? Insert(s, aWindow, *item) : -1;
    }
    case LVM_SETITEMW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(aLParam);
        if (item == nullptr || !Valid(s, static_cast<WPARAM>(item->iItem))) {
            return FALSE;
        }
        ApplyItem(s, aWindow, item->iItem, *item, true);
        Redraw(aWindow);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(aLParam);
        if (item == nullptr || !Valid(s, static_cast<WPARAM>(item->iItem))) {
            return FALSE;
        }
        if ((item->mask & LVIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
            CKwCtlState wide;
            wide.m_Unicode = true;
            KwCtlWriteText(wide, DisplayText(s, aWindow, item->iItem, item->iSubItem),
                           reinterpret_cast<LPARAM>(item->pszText), item->cchTextMax);
        }
        if (!Valid(s, static_cast<WPARAM>(item->iItem))) {
            return FALSE; // the parent deleted it while it was asked
        }
        if (item->mask & LVIF_IMAGE) {
            item->iImage = DisplayImage(s, aWindow, item->iItem);
        }
        if (!Valid(s, static_cast<WPARAM>(item->iItem))) {
            return FALSE;
        }
        const CKwRow& row = s.m_Rows[item->iItem];
        if (item->mask & LVIF_PARAM) {
            item->lParam = row.m_Param;
        }
        if (item->mask & LVIF_STATE) {
            item->state = row.m_State & item->stateMask;
        }
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(aLParam);
        if (item == nullptr || !Valid(s, aWParam) || item->pszText == nullptr || item->cchTextMax <= 0) {
            return 0;
        }
        CKwCtlState wide;
        wide.m_Unicode = true;
        return KwCtlWriteText(wide, DisplayText(s, aWindow, static_cast<int>(aWParam), item->iSubItem),
                              reinterpret_cast<LPARAM>(item->pszText), item->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(aLParam);
        if (item == nullptr || !Valid(s, aWParam)) {
            return FALSE;
        }
        SetTextParam(s.m_Rows[aWParam], item->iSubItem, item->pszText);
        Redraw(aWindow);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(aLParam);
        if (item == nullptr) {
            return FALSE;
        }
        int row = static_cast<int>(aWParam);
        if (row >= 0 && !Valid(s, aWParam)) {
            return FALSE;
        }
        SetItemState(s, aWindow, row, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(s, aWParam) ? static_cast<LRESULT>(s.m_Rows[aWParam].m_State & static_cast<UINT>(aLParam)) : 0;
    case LVM_GETITEMCOUNT:
        return Count(s);
    case LVM_SETITEMCOUNT:
        return TRUE;
    case LVM_DELETEITEM:
        return Delete(s, aWindow, static_cast<int>(aWParam)) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        bool quiet = KwCtlNotify(aWindow, &nm.hdr, LVN_DELETEALLITEMS) != 0;
        while (Count(s) > 0) {
            if (quiet) {
                s.m_Rows.pop_back();
            } else {
                Delete(s, aWindow, Count(s) - 1);
            }
        }
        s.m_Top = 0;
        UpdateScroll(s, aWindow);
        Redraw(aWindow);
        return TRUE;
    }
    default:
        return std::nullopt;
    }
}

// Walking the items by state, counting the selection, finding, measuring and sorting.
std::optional<LRESULT> OnSearch(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_GETNEXTITEM: {
        UINT flags = static_cast<UINT>(aLParam);
        int start = static_cast<int>(aWParam);
        int step = (flags & LVNI_ABOVE) ? -1 : 1;
        for (int i = start + step; i >= 0 && i < Count(s); i += step) {
            UINT state = s.m_Rows[i].m_State;
            if (((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) ||
                ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED))) {
                continue;
            }
            return i;
        }
        return -1;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s.m_Rows.begin(), s.m_Rows.end(),
                             [](const CKwRow& aRow) { return (aRow.m_State & LVIS_SELECTED) != 0; });
    case LVM_FINDITEMW: {
        const auto* find = reinterpret_cast<const LVFINDINFOW*>(aLParam);
        if (find == nullptr) {
            return -1;
        }
        for (int i = static_cast<int>(aWParam) + 1; i < Count(s); ++i) {
            if ((find->flags & LVFI_PARAM) && s.m_Rows[i].m_Param == find->lParam) {
                return i;
            }
            if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz != nullptr) {
                std::u16string wanted = reinterpret_cast<const char16_t*>(find->psz);
                std::u16string text = RowText(s.m_Rows[i], 0);
                if ((find->flags & LVFI_PARTIAL) ? KwCtlCompareText(text.substr(0, wanted.size()), wanted) == 0
                                                 : KwCtlCompareText(text, wanted) == 0) {
                    return i;
                }
            }
        }
        return -1;
    }
    case LVM_GETSTRINGWIDTHW:
        return aLParam != 0 ? StringWidth(s, reinterpret_cast<const char16_t*>(aLParam)) : 0;
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(aLParam);
        if (compare == nullptr) {
            return FALSE;
        }
        std::stable_sort(s.m_Rows.begin(), s.m_Rows.end(), [&](const CKwRow& aA, const CKwRow& aB) {
            return compare(aA.m_Param, aB.m_Param, static_cast<LPARAM>(aWParam)) < 0;
        });
        Redraw(aWindow);
        return TRUE;
    }
    default:
        return std::nullopt;
    }
}

// Where the items are: their rectangles, hit tests, the rows shown, scrolling by call and redrawing.
std::optional<LRESULT> OnPlaces(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect == nullptr || !Valid(s, aWParam)) {
            return FALSE;
        }
        int row = static_cast<int>(aWParam);
        switch (rect->left) {
        case LVIR_ICON:
            *rect = IconRect(s, aWindow, row);
            break;
        case LVIR_LABEL:
            *rect = LabelRect(s, aWindow, row);
            break;
        case LVIR_SELECTBOUNDS: {
            RECT label = LabelRect(s, aWindow, row);
            *rect = (s.m_ExStyle & LVS_EX_FULLROWSELECT)
                        ? RowBounds(s, aWindow, row)
                        : RECT{IconRect(s, aWindow, row).left, label.top, label.right, label.bottom};
            break;
        }
        default:
            *rect = RowBounds(s, aWindow, row);
            break;
        }
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect == nullptr || !Valid(s, aWParam)) {
            return FALSE;
        }
        int row = static_cast<int>(aWParam);
        int column = rect->top;
        int kind = rect->left;
        if (column < 0 || column >= std::max<int>(1, static_cast<int>(s.m_Columns.size()))) {
            return FALSE;
        }
        if (column == 0) {
            *rect = kind == LVIR_ICON    ? IconRect(s, aWindow, row)
                    : kind == LVIR_LABEL ? LabelRect(s, aWindow, row)
                                         : RowBounds(s, aWindow, row); // sub-item 0's bounds: the whole row
        } else {
            RECT cell = SubItemRect(s, aWindow, row, column);
            *rect = kind == LVIR_ICON ? RECT{cell.left, cell.top, cell.left, cell.bottom} : cell;
        }
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(aLParam);
        if (hit == nullptr) {
            return -1;
        }
        int column = -1;
        hit->iItem = HitTest(s, aWindow, hit->pt, &hit->flags, &column);
        if (aMessage == LVM_SUBITEMHITTEST) {
            hit->iSubItem = hit->iItem >= 0 ? std::max(0, column) : -1;
            if (hit->iItem >= 0 && hit->flags == LVHT_NOWHERE) {
                hit->flags = LVHT_ONITEMLABEL; // a sub-item's cell
            }
        } else if (hit->flags == LVHT_NOWHERE) {
            hit->iItem = -1;
        }
        return hit->iItem;
    }
    case LVM_ENSUREVISIBLE:
        if (!Valid(s, aWParam)) {
            return FALSE;
        }
        EnsureVisible(s, aWindow, static_cast<int>(aWParam));
        return TRUE;
    case LVM_SCROLL:
        // dx in points, dy in points turned into whole rows.
        SetScrollX(s, aWindow, s.m_ScrollX + static_cast<int>(aWParam));
        SetTop(s, aWindow, s.m_Top + static_cast<int>(aLParam) / RowHeight(s));
        return TRUE;
    case LVM_GETTOPINDEX:
        return s.m_Top;
    case LVM_GETCOUNTPERPAGE: {
        UINT view = ViewOf(aWindow);
        if (view == LVS_REPORT) {
            return PerPage(s, aWindow);
        }
        // The items whole cells show.
        CKwCells cells = Cells(s, aWindow);
        RECT client{};
        GetClientRect(aWindow, &client);
        int lines = view == LVS_LIST ? static_cast<int>(client.right) / cells.m_Width : PerPage(s, aWindow);
        return std::max(1, lines) * cells.m_PerLine;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        Redraw(aWindow);
        return TRUE;
    default:
        return std::nullopt;
    }
}

// Label editing by call and after a second click.
std::optional<LRESULT> OnLabels(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case LVM_EDITLABELW:
    case LVM_EDITLABELA:
        if (static_cast<int>(aWParam) < 0) {
            EndEdit(s, aWindow, false);
            return 0;
        }
        return reinterpret_cast<LRESULT>(EditLabel(s, aWindow, static_cast<int>(aWParam)));
    case LVM_CANCELEDITLABEL:
        EndEdit(s, aWindow, false);
        return 0;
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s.m_Edit);
    case WM_TIMER:
        if (aWParam == kEditTimer) {
            KillTimer(aWindow, kEditTimer);
            int row = s.m_EditArmed;
            s.m_EditArmed = -1;
            if (Valid(s, static_cast<WPARAM>(row)) && (s.m_Rows[row].m_State & LVIS_FOCUSED)) {
                EditLabel(s, aWindow, row);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// Clicks choose, check and activate items; the mouse tracks the hot item.
std::optional<LRESULT> OnMouse(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        bool hadFocus = s.m_Focus;
        SetFocus(aWindow);
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        UINT flags = 0;
        int column = -1;
        int row = HitTest(s, aWindow, p, &flags, &column);
        KillTimer(aWindow, kEditTimer);
        s.m_EditArmed = -1;
        if (aMessage == WM_LBUTTONDOWN && (style & LVS_EDITLABELS) && hadFocus && row >= 0 &&
            flags == LVHT_ONITEMLABEL && column == 0 &&
            (s.m_Rows[row].m_State & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED)) {
            s.m_EditArmed = row; // a second click on the label: editing once no double click follows
        }
        if (row >= 0 && !(flags == LVHT_NOWHERE && !(s.m_ExStyle & LVS_EX_FULLROWSELECT))) {
            if (aMessage == WM_LBUTTONDOWN && (flags & LVHT_ONITEMSTATEICON) && (s.m_ExStyle & LVS_EX_CHECKBOXES)) {
                ToggleCheck(s, aWindow, row);
            }
            Choose(s, aWindow, row);
        } else if (aMessage != WM_LBUTTONDBLCLK && !(style & LVS_SINGLESEL)) {
            SetItemState(s, aWindow, -1, 0, LVIS_SELECTED);
        } else if (aMessage != WM_LBUTTONDBLCLK) {
            SetItemState(s, aWindow, -1, 0, LVIS_SELECTED);
        }
        if (aMessage == WM_LBUTTONDBLCLK) {
            NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
            KwCtlNotify(aWindow, &nm.hdr, NM_DBLCLK);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (s.m_EditArmed >= 0) {
            SetTimer(aWindow, kEditTimer, GetDoubleClickTime(), nullptr);
        }
        NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
        KwCtlNotify(aWindow, &nm.hdr, NM_CLICK);
        return 0;
    }
    case WM_RBUTTONUP: {
        NMITEMACTIVATE nm = Activation(s, aWindow, aLParam);
        if (KwCtlNotify(aWindow, &nm.hdr, NM_RCLICK) == 0) {
            POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
            ClientToScreen(aWindow, &p);
            SendMessageW(aWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(aWindow), MAKELPARAM(p.x, p.y));
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.m_ExStyle & LVS_EX_TRACKSELECT) {
            POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
            UINT flags = 0;
            int column = -1;
            int row = HitTest(s, aWindow, p, &flags, &column);
            if (row != s.m_Hot) {
                s.m_Hot = row;
                Redraw(aWindow);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// Moving the focus with the keys, checking, Enter and F2.
std::optional<LRESULT> OnKeys(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(aWParam);
        KwCtlNotify(aWindow, &nm.hdr, LVN_KEYDOWN);
        int focused = FocusedRow(s);
        int page = std::max(1, PerPage(s, aWindow));
        int to = -1;
        bool cells = ViewOf(aWindow) != LVS_REPORT;
        switch (aWParam) {
        case VK_UP:
            to = cells ? CellStep(s, aWindow, std::max(0, focused), aWParam) : std::max(0, focused - 1);
            break;
        case VK_DOWN:
            to = cells ? CellStep(s, aWindow, std::max(0, focused), aWParam) : std::min(Count(s) - 1, focused + 1);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (cells) {
                to = CellStep(s, aWindow, std::max(0, focused), aWParam);
            }
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = Count(s) - 1;
            break;
        case VK_PRIOR:
            to = std::max(0, focused - page);
            break;
        case VK_NEXT:
            to = std::min(Count(s) - 1, focused + page);
            break;
        case VK_SPACE:
            if ((s.m_ExStyle & LVS_EX_CHECKBOXES) && focused >= 0) {
                ToggleCheck(s, aWindow, focused);
            }
            break;
        case VK_RETURN: {
            KwCtlNotify(aWindow, NM_RETURN);
            break;
        }
        case kKeyF2:
            if ((style & LVS_EDITLABELS) && focused >= 0) {
                EditLabel(s, aWindow, focused);
            }
            break;
        default:
            break;
        }
        if (to >= 0 && Count(s) > 0) {
            Choose(s, aWindow, to);
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// The scroll bars and the wheel; scrolling ends a label's editing.
std::optional<LRESULT> OnScroll(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case WM_VSCROLL: {
        EndEdit(s, aWindow, true);
        int line = 0;
        if (KwCtlScrollLine(aWParam, s.m_Top, std::max(1, PerPage(s, aWindow)), -1, line))
            SetTop(s, aWindow, line);
        return 0;
    }
    case WM_HSCROLL:
        EndEdit(s, aWindow, true);
        switch (LOWORD(aWParam)) {
        case SB_LINELEFT:
            SetScrollX(s, aWindow, s.m_ScrollX - 8);
            break;
        case SB_LINERIGHT:
            SetScrollX(s, aWindow, s.m_ScrollX + 8);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetScrollX(s, aWindow, static_cast<short>(HIWORD(aWParam)));
            break;
        default:
            break;
        }
        return 0;
    case WM_MOUSEWHEEL:
        EndEdit(s, aWindow, true);
        SetTop(s, aWindow, KwCtlWheelLine(aWParam, s.m_Top));
        return 0;
    default:
        return std::nullopt;
    }
}

LRESULT Handle(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage != WM_NCCREATE && aMessage != WM_CREATE && aMessage != WM_DESTROY && aMessage != WM_NCDESTROY) {
        SyncView(aState, aWindow);
    }
    return KwCtlRoute<CKwListView, OnFrame, OnView, OnColumns, OnItems, OnSearch, OnPlaces, OnLabels, OnMouse, OnKeys,
                      OnScroll>(aState, aWindow, aMessage, aWParam, aLParam);
}

} // namespace

void KwCtlRegisterListView()
{
    KwCtlRegisterClass(WC_LISTVIEWA, &KwCtlProc<CKwListView, Handle>, CS_DBLCLKS);
}
