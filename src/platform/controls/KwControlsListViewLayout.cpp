// The list view's layout: rows and cells, the parts of an item, scrolling, hit tests, and the messages about them.
#include "internal/KwControlsListViewInternal.h"

#include <algorithm>

#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwUserSystem.h"

namespace KwControlsListView {

// IsWindowVisible also looks at the parents, so the result is 0 while the list itself is hidden,
// not just when the header is missing or hidden. Row positions in report view start below this
// height, so measuring, hit testing and painting have to take it from here to agree.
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

// A height stored by Measure wins outright over the font, the small images and the check boxes.
// Otherwise the row is at least kCheckWidth high when check boxes are on. HitTest and LVM_SCROLL
// divide by this result, so it must not become 0.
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

// The view is a number held in the low style bits, not a set of flags: LVS_ICON is 0. Compare the
// result with ==, because testing it with & would never find the icon view.
UINT ViewOf(HWND aWindow)
{
    return StyleOf(aWindow) & LVS_TYPEMASK;
}

// Works out the grid that the views other than report share: icon size, cell size and how many
// cells fit on one line. Nothing is cached, so the result holds only for the current client size,
// rows and images. Outside the icon view a call measures the text of all rows, so callers that
// loop over items should fetch the cells once, as PaintCells does.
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
        // A spacing that was set wins; otherwise the cell leaves room around the icon but is no
        // narrower than 75. An icon 32 wide gives max(75, 48) = 75.
        cells.m_Width = aState.m_SpacingX > 0 ? aState.m_SpacingX : std::max(75, cells.m_IconCx + 16);
        // Must stay large enough for the parts ItemParts stacks up: 2 above the icon, 2 below it,
        // two text lines and 2 more. With an icon of 32 and lines of 13 those end at 64, and the
        // cell is 70 high.
        cells.m_Height = aState.m_SpacingY > 0 ? aState.m_SpacingY : cells.m_IconCy + 2 * KwCtlLineHeight(aState) + 12;
    } else {
        cells.m_IconCx = SmallIconWidth(aState);
        cells.m_Height = RowHeight(aState);
        int widest = 0;
        for (const CKwRow& row : aState.m_Rows) {
            widest = std::max(widest, StringWidth(aState, RowText(row, 0)));
        }
        int check = (aState.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
        // The stored width counts in list view only. Small-icon cells follow the widest text,
        // which lets one long label widen them all: 16 for the icon, 40 for the text and 12 spare
        // make 68.
        cells.m_Width = cells.m_View == LVS_LIST && aState.m_ListWidth > 0
                            ? aState.m_ListWidth
                            : std::max(50, check + cells.m_IconCx + widest + 12);
    }
    // List view fills a column downwards before starting the next, so its line is limited by the
    // client's height; the icon views fill rows and are limited by its width. A client 200 high
    // with cells of 17 holds 11 to a column.
    int room = cells.m_View == LVS_LIST ? static_cast<int>(client.bottom) / std::max(1, cells.m_Height)
                                        : static_cast<int>(client.right) / std::max(1, cells.m_Width);
    // At least one cell per line, even in a window smaller than a cell, because LineCount,
    // ItemParts and EnsureVisible divide by this number.
    cells.m_PerLine = std::max(1, room);
    return cells;
}

CKwCells Cells(const CKwListView& aState, HWND aWindow)
{
    return CellsOf(aState, aWindow, ViewOf(aWindow));
}

namespace {

// The lines of cells: rows of the icon views, the columns of list view; of the report view its rows.
int LineCount(const CKwListView& aState, const CKwCells& aCells)
{
    // Rounds up so that a partly filled last line counts: 10 items at 4 per line give 13 / 4 = 3
    // lines. An empty list gives 0.
    return (Count(aState) + aCells.m_PerLine - 1) / aCells.m_PerLine;
}

} // namespace

// Turns an item's index into client rectangles for its parts. aCells must come from the same view
// and window size as the drawing or hit test it serves, or the two disagree about where items are.
// No header height is added here; the report view has its own functions for that.
CKwItemParts ItemParts(const CKwListView& aState, const CKwCells& aCells, int aItem)
{
    int line = aItem / aCells.m_PerLine;
    int place = aItem % aCells.m_PerLine;
    int x = 0;
    int y = 0;
    // The two kinds of scrolling use different units: list view shifts its columns by m_ScrollX
    // points, the icon views shift by m_Top whole lines of cells.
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
        // The state part has no width in icon view, so HitTest can't land on it.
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
        // The label stops 4 points short of the cell, which keeps neighbours apart. The maximum
        // keeps the rectangle from turning inside out when a set list width is narrower than the
        // check box and icon.
        parts.m_Label = RECT{parts.m_Icon.right, y, std::max<int>(parts.m_Icon.right, x + aCells.m_Width - 4), bottom};
        parts.m_Bounds = RECT{x, y, parts.m_Label.right, bottom};
    }
    return parts;
}

namespace {

int TotalWidth(const CKwListView& aState)
{
    int width = 0;
    for (const CKwColumn& c : aState.m_Columns) {
        width += c.m_Width;
    }
    return width;
}

} // namespace

// Also accepts the number of columns, which yields the right edge of the last one; LabelRect and
// the grid lines depend on that. With widths 100 and 60 and a scroll of 20, column 2 gives -20 +
// 160 = 140.
int ColumnLeft(const CKwListView& aState, int aColumn)
{
    int x = -aState.m_ScrollX;
    for (int i = 0; i < aColumn && i < static_cast<int>(aState.m_Columns.size()); ++i) {
        x += aState.m_Columns[i].m_Width;
    }
    return x;
}

// Counts whole lines only: a client 200 high with a header of 24 and rows of 17 holds 176 / 17 =
// 10. The result can be 0 in a very low window, so callers that need a step raise it to 1. List
// view gets 0 because it doesn't scroll vertically.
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

namespace {

// The number of units m_Top can count: rows in report view, lines of cells in the icon views. The
// 0 for list view makes SetTop clamp to 0 there.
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
    // Icon views with fewer items than fit on one line are only as wide as those items: 3 items in
    // cells of 75 reach 225, even where 5 would fit.
    return view == LVS_LIST ? LineCount(aState, cells) * cells.m_Width
                            : std::min(Count(aState), cells.m_PerLine) * cells.m_Width;
}

} // namespace

// In report view the rectangle spans the columns, not the client, and may lie wholly outside the
// window: rows before m_Top come out above the header's lower edge. With a header of 24, m_Top 5
// and rows of 17, row 7 starts at 24 + 2 * 17 = 58.
RECT RowBounds(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_Bounds;
    }
    int top = HeaderHeight(aState, aWindow) + (aRow - aState.m_Top) * RowHeight(aState);
    return RECT{-aState.m_ScrollX, top, -aState.m_ScrollX + TotalWidth(aState), top + RowHeight(aState)};
}

// Stays 0 without a small image list, so labels then begin right after the check box.
int SmallIconWidth(const CKwListView& aState)
{
    int cx = 0;
    int cy = 0;
    if (aState.m_Images[LVSIL_SMALL] != nullptr) {
        ImageList_GetIconSize(aState.m_Images[LVSIL_SMALL], &cx, &cy);
    }
    return cx;
}

// First link of a chain in report view: IconRect starts at this right edge and LabelRect at the
// icon's. Without check boxes the rectangle has no width but still gives the icon its starting
// point.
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

// In report view the label takes what is left of column 0 after the check box and icon.
RECT LabelRect(const CKwListView& aState, HWND aWindow, int aRow)
{
    if (ViewOf(aWindow) != LVS_REPORT) {
        return ItemParts(aState, Cells(aState, aWindow), aRow).m_Label;
    }
    RECT icon = IconRect(aState, aWindow, aRow);
    int right = ColumnLeft(aState, 1);
    // Without columns ColumnLeft has no width to add, so the label is closed at the icon's right
    // edge and comes out empty.
    if (aState.m_Columns.empty()) {
        right = icon.right;
    }
    // A first column narrower than its check box and icon gives an empty label instead of one
    // whose right lies before its left.
    return RECT{icon.right, icon.top, std::max(icon.right, right), icon.bottom};
}

// The whole cell, so for column 0 it includes the check box and the icon; use LabelRect for the
// text alone. A column past the last one gets no width.
RECT SubItemRect(const CKwListView& aState, HWND aWindow, int aRow, int aColumn)
{
    RECT r = RowBounds(aState, aWindow, aRow);
    int left = ColumnLeft(aState, aColumn);
    int width = aColumn < static_cast<int>(aState.m_Columns.size()) ? aState.m_Columns[aColumn].m_Width : 0;
    return RECT{left, r.top, left + width, r.bottom};
}

// Copies the current position and extent to both scroll bars. It doesn't clamp m_Top or m_ScrollX;
// SetTop and SetScrollX do that before they call it.
void UpdateScroll(CKwListView& aState, HWND aWindow)
{
    if (StyleOf(aWindow) & LVS_NOSCROLL) {
        return;
    }
    // The range's end is inclusive, hence the - 1. With 100 lines and 10 to a page the bar runs
    // from 0 to 99 and its last position is 90, the same limit SetTop uses.
    SCROLLINFO v{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, Lines(aState, aWindow) - 1),
                 static_cast<UINT>(PerPage(aState, aWindow)),
                 aState.m_Top,
                 0};
    SetScrollInfo(aWindow, SB_VERT, &v, TRUE);
    // Read after the vertical bar is set, because a bar that appears or goes changes the client's
    // width, which is the page of the horizontal bar.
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

// The header works out its own place from the rectangle sent with HDM_LAYOUT. Starting that at
// -m_ScrollX moves the header along with the columns, and reaching at least to the client's right
// edge leaves no gap beside the last column. Call it again whenever m_ScrollX changes.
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

// Clamps so that the last page stays full: 100 lines at 10 to a page allow at most 90. Callers may
// therefore pass negative or too large values. When the position doesn't change nothing is
// updated, so code that changes the number of rows can't count on this call to refresh the bars.
void SetTop(CKwListView& aState, HWND aWindow, int aTop)
{
    int top = std::clamp(aTop, 0, std::max(0, Lines(aState, aWindow) - PerPage(aState, aWindow)));
    if (top != aState.m_Top) {
        // Stored before UpdateScroll, which reads the position from the state.
        aState.m_Top = top;
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

namespace {

// The horizontal counterpart of SetTop, in points. Content of 500 in a client of 300 can move by
// at most 200; content that fits is held at 0.
void SetScrollX(CKwListView& aState, HWND aWindow, int aX)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int x = std::clamp(aX, 0, std::max(0, ContentWidth(aState, aWindow) - static_cast<int>(client.right)));
    if (x != aState.m_ScrollX) {
        aState.m_ScrollX = x;
        // Both calls read the new m_ScrollX, so they have to follow the assignment; without the
        // first the header would stay behind the columns.
        PlaceHeader(aState, aWindow);
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

} // namespace

// Moves the view by the least that brings the item in, and not at all if it already shows. aRow
// has to be a valid item; LVM_ENSUREVISIBLE checks that before calling.
void EnsureVisible(CKwListView& aState, HWND aWindow, int aRow)
{
    UINT view = ViewOf(aWindow);
    if (view == LVS_LIST) {
        RECT client{};
        GetClientRect(aWindow, &client);
        RECT bounds = ItemParts(aState, Cells(aState, aWindow), aRow).m_Bounds;
        // Uses the cell's full width, not the bounds, which end a little earlier, so a whole
        // column of cells comes into view.
        RECT cell{bounds.left, bounds.top, bounds.left + Cells(aState, aWindow).m_Width, bounds.bottom};
        if (cell.left < 0) {
            SetScrollX(aState, aWindow, aState.m_ScrollX + cell.left);
        } else if (cell.right > client.right) {
            // With a client of 300 and a cell from 290 to 410 the view moves on by 110, which puts
            // the cell's right edge on the client's.
            SetScrollX(aState, aWindow, aState.m_ScrollX + cell.right - client.right);
        }
        return;
    }
    if (view != LVS_REPORT) {
        aRow /= Cells(aState, aWindow).m_PerLine; // its row of cells
    }
    // A row above the view becomes the top one; a row below becomes the last whole one. With m_Top
    // 5 and 10 to a page, rows 5 to 14 show, so row 20 sets the top to 11. The minimum page of 1
    // makes a very low window show the row itself at the top.
    if (aRow < aState.m_Top) {
        SetTop(aState, aWindow, aRow);
    } else if (aRow >= aState.m_Top + std::max(1, PerPage(aState, aWindow))) {
        SetTop(aState, aWindow, aRow - std::max(1, PerPage(aState, aWindow)) + 1);
    }
}

// Returns the item at a client point, or -1, and always writes both outputs, so neither pointer
// may be null. In report view a row can come back together with LVHT_NOWHERE: the point is then
// over a column but on no part of the item, and OnPlaces decides what that means for each message.
int HitTest(const CKwListView& aState, HWND aWindow, POINT aPoint, UINT* aFlags, int* aColumn)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    int header = HeaderHeight(aState, aWindow);
    *aColumn = -1;
    // The vertical test comes first, so a point above the window and beside it reports only
    // LVHT_ABOVE. Points over the header belong to no row.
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
            // The strip left over after the last whole cell belongs to no item. With 11 cells of
            // 17 in a height of 200, a point at 190 gives place 11, which would otherwise name the
            // first item of the next column.
            if (place < cells.m_PerLine) {
                // With m_ScrollX 100, cells 100 wide and 11 to a column, x = 130 falls in column
                // 2, so place 3 is item 2 * 11 + 3 = 25.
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
        // PtInRect leaves out the right and bottom edges, so parts that touch don't overlap and a
        // part without width is never hit.
        auto inside = [&](const RECT& aRect) { return PtInRect(&aRect, aPoint) != FALSE; };
        *aFlags = inside(parts.m_State)   ? LVHT_ONITEMSTATEICON
                  : inside(parts.m_Icon)  ? LVHT_ONITEMICON
                  : inside(parts.m_Label) ? LVHT_ONITEMLABEL
                                          : LVHT_NOWHERE;
        *aColumn = 0;
        // The space between the parts of a cell counts as empty, though it lies within the item's
        // cell.
        return *aFlags == LVHT_NOWHERE ? -1 : item;
    }
    // With a header of 24, rows of 17 and m_Top 5, y = 60 gives 5 + 36 / 17 = 7. A row cut off by
    // the lower edge can be hit too.
    int row = aState.m_Top + (aPoint.y - header) / RowHeight(aState);
    if (row >= Count(aState)) {
        *aFlags = LVHT_NOWHERE;
        return -1;
    }
    // The column stays -1 to the right of the last one. A column with no width can't match.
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
    // Comparing x is enough, as the row has already settled y. The parts are tried before full-row
    // selection, so the check box and icon keep their own flags; the rest of the columns then
    // count as label.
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
        // Keeps the row for a point over another column, so that LVM_SUBITEMHITTEST can name the
        // cell.
        return *aColumn >= 0 ? row : -1;
    }
    return row;
}

// Gives the item an arrow key leads to, or aFrom when the step would leave the list, so a caller
// sees no move at the edges.
int CellStep(const CKwListView& aState, HWND aWindow, int aFrom, WPARAM aKey)
{
    CKwCells cells = Cells(aState, aWindow);
    bool across = aKey == VK_LEFT || aKey == VK_RIGHT;
    bool back = aKey == VK_LEFT || aKey == VK_UP;
    // Along a line the step is one item, across lines it is a whole line. With 11 per line, Right
    // from item 3 leads to 14 in list view but to 4 in the icon views, where Down leads to 14.
    int step = (cells.m_View == LVS_LIST) == across ? cells.m_PerLine : 1;
    int to = aFrom + (back ? -step : step);
    return to >= 0 && to < Count(aState) ? to : aFrom;
}

// An empty optional means the message isn't one of these and was left alone; a handled message
// that fails still returns a value, such as FALSE or -1.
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
        // On entry the rectangle's left field says which part is wanted, so it has to be read
        // before the answer overwrites it. Unknown kinds get the whole bounds.
        switch (rect->left) {
        case LVIR_ICON:
            *rect = IconRect(s, aWindow, row);
            break;
        case LVIR_LABEL:
            *rect = LabelRect(s, aWindow, row);
            break;
        // Without full-row selection the area runs from the icon to the end of the label and
        // leaves out the check box.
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
        // The request comes in the same rectangle, the sub-item in top and the kind in left; both
        // are copied out before the answer is written.
        int column = rect->top;
        int kind = rect->left;
        // Column 0 is accepted even when no columns exist, since each item has its own label and
        // bounds.
        if (column < 0 || column >= std::max<int>(1, static_cast<int>(s.m_Columns.size()))) {
            return FALSE;
        }
        if (column == 0) {
            *rect = kind == LVIR_ICON    ? IconRect(s, aWindow, row)
                    : kind == LVIR_LABEL ? LabelRect(s, aWindow, row)
                                         : RowBounds(s, aWindow, row); // sub-item 0's bounds: the whole row
        } else {
            // Columns after the first have no icon here, so theirs is an empty rectangle at the
            // cell's left edge.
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
            // A hit can come without a column, for instance on the icon when the list has no
            // columns; it then counts as sub-item 0.
            hit->iSubItem = hit->iItem >= 0 ? std::max(0, column) : -1;
            if (hit->iItem >= 0 && hit->flags == LVHT_NOWHERE) {
                hit->flags = LVHT_ONITEMLABEL; // a sub-item's cell
            }
        } else if (hit->flags == LVHT_NOWHERE) {
            // LVM_HITTEST asks about the item itself, so a point over another column's cell is a
            // miss unless full-row selection made it a label.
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
        // The division drops the remainder: with rows of 17, a dy of 40 moves two rows and one of
        // 10 moves none.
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
        // List view counts the whole columns across: a client of 300 with cells of 100 and 11 to a
        // column gives 33 items. At least one line is counted, however small the window.
        int lines = view == LVS_LIST ? static_cast<int>(client.right) / cells.m_Width : PerPage(s, aWindow);
        return std::max(1, lines) * cells.m_PerLine;
    }
    // The range of items is ignored and the whole window is invalidated.
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        Redraw(aWindow);
        return TRUE;
    default:
        return std::nullopt;
    }
}

// Answers the scroll bars and the wheel. EndEdit runs before any position is read or changed, and
// the moves themselves go through SetTop and SetScrollX, which clamp, so the steps computed here
// may overshoot either end.
std::optional<LRESULT> OnScroll(CKwListView& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwListView& s = aState;
    switch (aMessage) {
    case WM_VSCROLL: {
        EndEdit(s, aWindow, true);
        int line = 0;
        // The page is raised to 1 so that a window lower than one row still has a step to scroll
        // by. The view moves only when a target line was set.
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
            // The thumb's position travels in the high word of wParam and is already in points,
            // because UpdateScroll sets the horizontal range in points.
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

} // namespace KwControlsListView
