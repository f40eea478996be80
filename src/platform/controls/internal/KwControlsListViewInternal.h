#pragma once
// Shared by the list view's files, one for each section: the frame and the view (KwControlsListView.cpp), the layout
// (...Layout.cpp), the items and columns (...Items.cpp), painting (...Paint.cpp), the mouse, the keys and label
// editing (...Input.cpp). Each file keeps its own helpers to itself.
#include <string>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsListView.h"

namespace KwControlsListView {

constexpr int kCheckWidth = 16;

constexpr UINT_PTR kEditTimer = 0x4C45; // a click on the focused row's label waits out a double click

struct CKwRow
{
    std::vector<std::u16string> m_Texts; // one per column, as far as set
    std::vector<bool> m_Callbacks; // the column's text is asked of the parent (LPSTR_TEXTCALLBACK)
    int m_Image = 0;
    std::vector<int> m_SubImages; // column c's picture at c - 1, -1 where none was set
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

inline DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

inline int Count(const CKwListView& aState)
{
    return static_cast<int>(aState.m_Rows.size());
}

inline bool Valid(const CKwListView& aState, WPARAM aIndex)
{
    return static_cast<int>(aIndex) >= 0 && static_cast<int>(aIndex) < Count(aState);
}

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

struct CKwItemParts
{
    RECT m_Bounds;
    RECT m_State;
    RECT m_Icon;
    RECT m_Label;
};

// --- The layout (KwControlsListViewLayout.cpp).

int HeaderHeight(const CKwListView& aState, HWND aWindow);
int RowHeight(const CKwListView& aState);
UINT ViewOf(HWND aWindow);
CKwCells CellsOf(const CKwListView& aState, HWND aWindow, UINT aView);
CKwCells Cells(const CKwListView& aState, HWND aWindow);
// An item's parts in the views other than report. Icon view: the icon centred at the top of its cell, the label
// under it (two lines); the others: check box, small icon and label side by side in the cell.
CKwItemParts ItemParts(const CKwListView& aState, const CKwCells& aCells, int aItem);
int ColumnLeft(const CKwListView& aState, int aColumn);
// Whole lines a page shows: rows of report view, rows of cells of the icon views, none in list view (it scrolls
// across).
int PerPage(const CKwListView& aState, HWND aWindow);
RECT RowBounds(const CKwListView& aState, HWND aWindow, int aRow);
int SmallIconWidth(const CKwListView& aState);
// The parts of a row: check box, icon and label of column 0.
RECT StateIconRect(const CKwListView& aState, HWND aWindow, int aRow);
RECT IconRect(const CKwListView& aState, HWND aWindow, int aRow);
RECT LabelRect(const CKwListView& aState, HWND aWindow, int aRow);
RECT SubItemRect(const CKwListView& aState, HWND aWindow, int aRow, int aColumn);
// The bars follow what there is to scroll (they come and go with it); LVS_NOSCROLL has none.
void UpdateScroll(CKwListView& aState, HWND aWindow);
void PlaceHeader(CKwListView& aState, HWND aWindow);
void Redraw(HWND aWindow);
void SetTop(CKwListView& aState, HWND aWindow, int aTop);
void EnsureVisible(CKwListView& aState, HWND aWindow, int aRow);
// Hit test of a client point: the row and column and what part of the row.
int HitTest(const CKwListView& aState, HWND aWindow, POINT aPoint, UINT* aFlags, int* aColumn);
// The focused item a key moves to in a view of cells: along its line, or a line on.
int CellStep(const CKwListView& aState, HWND aWindow, int aFrom, WPARAM aKey);
// Where the items are: their rectangles, hit tests, the rows shown, scrolling by call and redrawing.
std::optional<LRESULT> OnPlaces(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// The scroll bars and the wheel; scrolling ends a label's editing.
std::optional<LRESULT> OnScroll(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// --- Items and columns (KwControlsListViewItems.cpp).

// LVN_ITEMCHANGING (a TRUE answer keeps the old state) and LVN_ITEMCHANGED for one row's new state bits.
bool ChangeState(CKwListView& aState, HWND aWindow, int aRow, UINT aState_, UINT aMask);
// Single selection and one focused row: selecting or focusing a row takes the bit from the others first.
void SetItemState(CKwListView& aState, HWND aWindow, int aRow, UINT aValue, UINT aMask);
std::u16string RowText(const CKwRow& aRow, int aColumn);
bool IsCallback(const CKwRow& aRow, int aColumn);
void SetText(CKwRow& aRow, int aColumn, const std::u16string& aText, bool aCallback = false);
// The text shown for a cell: kept, or asked of the parent.
std::u16string DisplayText(CKwListView& aState, HWND aWindow, int aRow, int aColumn);
int DisplayImage(CKwListView& aState, HWND aWindow, int aRow);
void SyncHeaderColumn(CKwListView& aState, int aColumn, bool aInsert);
int StringWidth(const CKwListView& aState, const std::u16string& aText);
// The columns and their widths.
std::optional<LRESULT> OnColumns(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// The items: inserted, set, read, their texts and states, deleted.
std::optional<LRESULT> OnItems(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Walking the items by state, counting the selection, finding, measuring and sorting.
std::optional<LRESULT> OnSearch(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// --- Painting (KwControlsListViewPaint.cpp).

void Paint(CKwListView& aState, HWND aWindow, HDC aDc);
void Measure(CKwListView& aState, HWND aWindow);

// --- The mouse, the keys and label editing (KwControlsListViewInput.cpp).

// Ends the label editing: LVN_ENDLABELEDIT with the edited text (aKeep) or none, the text kept on a TRUE answer,
// the edit child gone. Its own loss of the focus while it goes ends nothing twice.
void EndEdit(CKwListView& aState, HWND aWindow, bool aKeep);
// Label editing by call and after a second click.
std::optional<LRESULT> OnLabels(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Clicks choose, check and activate items; the mouse tracks the hot item.
std::optional<LRESULT> OnMouse(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Moving the focus with the keys, checking, Enter and F2.
std::optional<LRESULT> OnKeys(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

} // namespace KwControlsListView
