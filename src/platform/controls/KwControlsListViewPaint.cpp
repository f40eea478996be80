// Painting the list view: the rows of report view and the cells of the others, with the custom-draw stages and
// the owner's drawing.
#include "internal/KwControlsListViewInternal.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiDraw.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsListView {

namespace {

// Translates the row's LVIS bits into the CDIS bits that custom draw expects; the values differ,
// so they can't be passed on directly. A selected row counts as selected only while the list has
// the focus or LVS_SHOWSELALWAYS is set, so painting must ask here instead of reading m_State.
UINT DrawState(const CKwListView& aState, HWND aWindow, int aRow)
{
    UINT state = aState.m_Rows[aRow].m_State;
    bool showSelection = aState.m_Focus || (StyleOf(aWindow) & LVS_SHOWSELALWAYS);
    return ((state & LVIS_SELECTED) && showSelection ? CDIS_SELECTED : 0) |
           ((state & LVIS_FOCUSED) && aState.m_Focus ? CDIS_FOCUS : 0) | (aRow == aState.m_Hot ? CDIS_HOT : 0);
}

// Takes the structure by reference because the parent may change its colours while handling the
// notification; the caller reads them back afterwards. The result holds the CDRF flags that decide
// which later stages are sent.
LRESULT CustomDraw(HWND aWindow, NMLVCUSTOMDRAW& aDraw, DWORD aStage)
{
    aDraw.nmcd.dwDrawStage = aStage;
    return KwCtlNotify(aWindow, &aDraw.nmcd.hdr, NM_CUSTOMDRAW);
}

// Draws one cell of the report view with the colours left after the custom-draw stages. Column 0
// adds the check box and icon and keeps its text to the label; for other columns the label is the
// whole cell.
void DrawCell(CKwListView& aState, HWND aWindow, HDC aDc, int aRow, int aColumn, COLORREF aText, COLORREF aBack,
              bool aSelected)
{
    const CKwRow& row = aState.m_Rows[aRow];
    RECT cell = SubItemRect(aState, aWindow, aRow, aColumn);
    RECT label = cell;
    if (aColumn == 0) {
        RECT box = StateIconRect(aState, aWindow, aRow);
        if (aState.m_ExStyle & LVS_EX_CHECKBOXES) {
            // The state image's number sits in bits 12 to 15, and 2 stands for checked: 0x2000 >>
            // 12 = 2. Any other number draws an empty box.
            UINT image = (row.m_State & LVIS_STATEIMAGEMASK) >> 12;
            // A square of 13 centred in the row: a height of 17 leaves 2 above and 2 below.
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
    // The fill covers the label only, so the check box and icon keep the list's background. A
    // selected label is filled whatever its colour; otherwise CLR_NONE and CLR_DEFAULT leave what
    // is already behind the text.
    if (aSelected && (aColumn == 0 || fullRow)) {
        KwCtlFill(aDc, label, aBack);
    } else if (aBack != CLR_NONE && aBack != CLR_DEFAULT) {
        KwCtlFill(aDc, label, aBack);
    }
    std::u16string text = DisplayText(aState, aWindow, aRow, aColumn);
    // A list without columns still draws column 0; there is then no format to read and the text
    // goes left.
    const CKwColumn* column =
        aColumn < static_cast<int>(aState.m_Columns.size()) ? &aState.m_Columns[aColumn] : nullptr;
    // The alignment is a number within the mask, with left as 0, so the masked value is compared
    // instead of testing single bits.
    UINT align = column == nullptr                                          ? DT_LEFT
                 : (column->m_Format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT  ? DT_RIGHT
                 : (column->m_Format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                            : DT_LEFT;
    RECT inner{label.left + 2, label.top, label.right - 2, label.bottom};
    SetTextColor(aDc, aText);
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and
    // DT_VCENTER works only together with DT_SINGLELINE.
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
        // All items are visited, but those outside the client are dropped before any notification
        // or drawing.
        if (!IntersectRect(&seen, &parts.m_Bounds, &client)) {
            continue;
        }
        UINT state = DrawState(aState, aWindow, i);
        bool selected = (state & CDIS_SELECTED) != 0;
        // A fresh copy per item, so colours the parent sets for one item don't carry over to the
        // next.
        NMLVCUSTOMDRAW item = aDraw;
        item.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        item.nmcd.uItemState = state;
        item.nmcd.lItemlParam = aState.m_Rows[i].m_Param;
        item.nmcd.rc = parts.m_Bounds;
        // The highlight colours go in before the notification, so the parent sees them and can
        // replace them; the drawing below uses whatever is left in the structure.
        item.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : aDraw.clrText;
        item.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : aDraw.clrTextBk;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        // Items are announced only if the parent asked for it in its answer to CDDS_PREPAINT.
        // Otherwise the default answer lets everything be drawn.
        if (aAnswer & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = CustomDraw(aWindow, item, CDDS_ITEMPREPAINT);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            // Icon view is left out because ItemParts gives its state part no width.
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
                // Centres the image in height: 16 in a row of 20 starts 2 down. In icon view the
                // part is as high as the image, so the offset is 0.
                ImageList_Draw(images, DisplayImage(aState, aWindow, i), aDc, parts.m_Icon.left,
                               parts.m_Icon.top + (parts.m_Icon.bottom - parts.m_Icon.top - cy) / 2, ILD_NORMAL);
            }
            std::u16string text = DisplayText(aState, aWindow, i, 0);
            RECT label = parts.m_Label;
            UINT format = DT_NOPREFIX | DT_END_ELLIPSIS;
            if (cells.m_View == LVS_ICON) {
                // The text's own box, centred under the icon, no more than the label's two lines.
                RECT measure{label.left + 2, label.top, label.right - 2, label.top};
                // DT_CALCRECT only measures: it draws nothing and grows the rectangle to the
                // height the wrapped text needs. A single word wider than the label can widen it
                // too, which is why the width is limited next.
                DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &measure,
                          DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
                int width = std::min<int>(measure.right - measure.left, label.right - label.left - 4);
                int middle = (label.left + label.right) / 2;
                // Half the width is rounded down on the left and up on the right so an odd width
                // keeps its last point. For a label from 1 to 74 and text of 41, the box runs from
                // 15 to 60, and the margins of 2 leave exactly 41.
                label = RECT{middle - width / 2 - 2, label.top, middle + (width + 1) / 2 + 2,
                             std::min<LONG>(label.bottom, measure.bottom + 1)};
                format |= DT_CENTER | DT_WORDBREAK;
            } else {
                // Shrinks the label to its text plus 2 on either side, so the highlight and the
                // focus frame fit the text instead of the whole cell.
                label.right = std::min<LONG>(label.right, label.left + StringWidth(aState, text) + 4);
                format |= DT_SINGLELINE | DT_VCENTER;
            }
            if (selected) {
                KwCtlFill(aDc, label, item.clrTextBk);
            }
            SetTextColor(aDc, item.clrText);
            RECT inner{label.left + 2, label.top, label.right - 2, label.bottom};
            DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &inner, format);
            // Comes after the fill and the text, because DrawFocusRect inverts what is already
            // there and a later fill would wipe it out.
            if (state & CDIS_FOCUS) {
                DrawFocusRect(aDc, &label);
            }
        }
        // Doesn't depend on the default drawing: a parent that skipped it can still ask for the
        // stage after it.
        if ((aAnswer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            CustomDraw(aWindow, item, CDDS_ITEMPOSTPAINT);
        }
    }
}

} // namespace

// Paints in a fixed order: clip out the header, ask the parent, fill the background, draw the
// items, then the grid lines and the closing stage. The parent's answer to the first stage governs
// which notifications follow, so it is kept to the end.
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
    // Text without a colour of its own takes the list's background, CLR_NONE included, and
    // DrawCell then fills nothing behind unselected text.
    cd.clrTextBk = aState.m_TextBack == CLR_DEFAULT ? back : aState.m_TextBack;
    // The header is a child the list's own paint must not cover (its face would stay lost until it repaints).
    if (aState.m_Header != nullptr && IsWindowVisible(aState.m_Header)) {
        RECT header{};
        GetWindowRect(aState.m_Header, &header);
        // GetWindowRect answers in screen coordinates; the rectangle is converted as its two
        // corner points, since the clipping below works in the list's client coordinates.
        MapWindowPoints(nullptr, aWindow, reinterpret_cast<LPPOINT>(&header), 2);
        ExcludeClipRect(aDc, header.left, header.top, header.right, header.bottom);
    }
    LRESULT answer = CustomDraw(aWindow, cd, CDDS_PREPAINT);
    // Leaves before the font is selected, so there is nothing to restore on this path.
    if (answer & CDRF_SKIPDEFAULT) {
        return;
    }
    if (back != CLR_NONE) {
        KwCtlFill(aDc, client, back);
    }
    // The previous font has to go back into the device context on both ways out, after the cells
    // and after the rows.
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
    // Starts at m_Top, so rows scrolled off above cost nothing, and stops at the first row below
    // the client. A long list therefore paints only what shows.
    for (int i = aState.m_Top; i < Count(aState); ++i) {
        RECT bounds = RowBounds(aState, aWindow, i);
        if (bounds.top >= client.bottom) {
            break;
        }
        if (bounds.bottom <= header) {
            continue;
        }
        UINT state = DrawState(aState, aWindow, i);
        // The parent draws these rows whole: no item or sub-item stages are sent for them and
        // DrawCell isn't used. The stages for the list as a whole, and the grid lines, still
        // apply.
        if (style & LVS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            // Built from DrawState, so the parent is told of a selection only when the list would
            // show it itself.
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
        // Set before the item stage, so the parent may override them; the sub-items below are
        // copied from the result.
        item.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cd.clrText;
        item.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : cd.clrTextBk;
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = CustomDraw(aWindow, item, CDDS_ITEMPREPAINT);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            // At least one pass, so a list without columns still shows its check boxes and icons,
            // whose places don't depend on a column's width.
            int columns = std::max<int>(1, static_cast<int>(aState.m_Columns.size()));
            for (int c = 0; c < columns; ++c) {
                // Starts from the item as the parent left it, so colours set for the row reach its
                // cells, while a change made for one cell stays in that cell.
                NMLVCUSTOMDRAW sub = item;
                sub.iSubItem = c;
                sub.nmcd.rc = SubItemRect(aState, aWindow, i, c);
                // Without full-row selection the highlight belongs to the first column alone, so
                // the others go back to the list's colours.
                if (c > 0 && !(aState.m_ExStyle & LVS_EX_FULLROWSELECT)) {
                    sub.clrText = cd.clrText;
                    sub.clrTextBk = cd.clrTextBk;
                }
                LRESULT subAnswer = CDRF_DODEFAULT;
                // Cells are announced only if the parent asked for that in this row's own answer,
                // so it can differ from row to row.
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
                // The frame goes round what selection covers: the full row or just the label. It
                // is drawn after the cells so their fills can't hide it.
                RECT focus = (aState.m_ExStyle & LVS_EX_FULLROWSELECT) ? bounds : LabelRect(aState, aWindow, i);
                DrawFocusRect(aDc, &focus);
            }
        }
        if ((answer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            CustomDraw(aWindow, item, CDDS_ITEMPOSTPAINT);
        }
    }
    // Drawn after the rows, whose fills would cover the lines.
    if (aState.m_ExStyle & LVS_EX_GRIDLINES) {
        COLORREF line = GetSysColor(COLOR_BTNFACE);
        // Each line takes a row's last point: with a header of 24 and rows of 17 they lie at 40,
        // 57 and so on. They go on below the last item down to the client's edge, and they match
        // the rows because scrolling moves by whole rows.
        for (int y = header + RowHeight(aState) - 1; y < client.bottom; y += RowHeight(aState)) {
            KwCtlFill(aDc, RECT{0, y, client.right, y + 1}, line);
        }
        // Each line takes the last point of the column before it; running up to the number of
        // columns includes the right edge of the last one.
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

// Asks the parent for the height of owner-drawn rows and stores it where RowHeight looks first.
// Lists without LVS_OWNERDRAWFIXED keep the height they had.
void Measure(CKwListView& aState, HWND aWindow)
{
    if (!(StyleOf(aWindow) & LVS_OWNERDRAWFIXED)) {
        return;
    }
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTVIEW;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
    // A suggestion the parent may overwrite; if it doesn't, it stands. A line height of 13 gives
    // rows of 16.
    measure.itemHeight = static_cast<UINT>(KwCtlLineHeight(aState) + 3);
    KwCtlToParent(aWindow, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // RowHeight takes 0 to mean that no height was set, so an answer of 0 is raised to 1 and still
    // counts as the parent's choice.
    aState.m_RowHeight = static_cast<int>(std::max<UINT>(1, measure.itemHeight));
}

} // namespace KwControlsListView
