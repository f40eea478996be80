/*
 * Draws the rows of an owner-drawn list cell by cell and starts editing in a single cell.
 * OnMeasureItem derives the row height from the font that OnDrawItem later draws with, both taking
 * it from ListFont. OnDrawItem takes column positions and alignment from the header control, and
 * moves an open editor along with its cell instead of painting that cell.
 */
#include "EditableListView.h"

#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr int kCellRead = 512;

} // namespace

void CEditableListView::BeginEdit(int aRow, int aColumn)
{
    // Checked before the casts, since -1 would turn into a huge unsigned index.
    if (aRow >= 0 && aColumn >= 0) {
        EditSubitem(static_cast<UINT>(aRow), static_cast<UINT>(aColumn));
    }
}

HFONT CEditableListView::ListFont() const
{
    // The font set on this object wins; otherwise the control is asked for its own, and null there
    // means the system font.
    return GetFont() != nullptr ? GetFont() : reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
}

// Rows half as high again as a line of the list's font.
LRESULT CEditableListView::OnMeasureItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
    if (measure == nullptr || m_hWnd == nullptr) {
        return 0;
    }
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = ListFont();
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICW metric{};
    if (::GetTextMetricsW(dc, &metric)) {
        // The division drops the fraction: a line of 16 pixels gives a row of 24, one of 15 gives
        // 22. If the metrics can't be read, the height already in the structure stays.
        measure->itemHeight = static_cast<UINT>((metric.tmHeight + metric.tmExternalLeading) * 3 / 2);
    }
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    return TRUE;
}

LRESULT CEditableListView::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (draw == nullptr || draw->CtlType != ODT_LISTVIEW) {
        aHandled = FALSE;
        return 0;
    }
    HDC dc = draw->hDC;
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    // Without a header there are no columns, so nothing is drawn though the message still counts
    // as handled.
    const int columns = header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    const int scroll = ::GetScrollPos(m_hWnd, SB_HORZ);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool enabled = IsWindowEnabled() != FALSE;
    const int row = static_cast<int>(draw->itemID);
    HWND editor = GetEditorWindow();
    HFONT font = ListFont();
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    for (int c = 0; c < columns; ++c) {
        RECT item{};
        ::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
        // Header rectangles ignore the list's scrolling, so the offset is taken off: a column from
        // 120 to 200 in a list scrolled by 50 is drawn from 70 to 150.
        RECT cell{item.left - scroll, draw->rcItem.top, item.right - scroll, draw->rcItem.bottom};
        if (editor != nullptr && GetEditorRow() == row && GetEditorColumn() == c) {
            // The edit lies over this cell: it follows the cell and draws itself.
            ::SetWindowPos(editor, nullptr, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top,
                           SWP_NOZORDER | SWP_NOREDRAW);
            ::InvalidateRect(editor, nullptr, TRUE);
            continue;
        }
        COLORREF face = RGB(255, 255, 255);
        COLORREF text = GetFontColor();
        // Selection colours take precedence over the alert colour, which applies just to the
        // second column of a row whose item data is kAlertRow.
        if (selected) {
            face = enabled ? ::GetSysColor(COLOR_HIGHLIGHT) : kDisabledSelection;
            text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else if (c == 1 && static_cast<LPARAM>(draw->itemData) == kAlertRow) {
            text = kAlertText;
        }
        HBRUSH brush = ::CreateSolidBrush(face);
        ::FillRect(dc, &cell, brush);
        ::DeleteObject(brush);
        WCHAR value[kCellRead] = {};
        LVITEMW read{};
        read.iSubItem = c;
        read.pszText = value;
        // The room includes the terminator, so at most 511 characters of a cell are drawn.
        read.cchTextMax = kCellRead;
        SendMessage(LVM_GETITEMTEXTW, draw->itemID, reinterpret_cast<LPARAM>(&read));
        HDITEMW info{};
        info.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&info));
        UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
        // Cells follow their column header's alignment; left needs no flag, being the default of
        // DrawText.
        if ((info.fmt & HDF_CENTER) != 0) {
            format |= DT_CENTER;
        } else if ((info.fmt & HDF_RIGHT) != 0) {
            format |= DT_RIGHT;
        }
        ::SetTextColor(dc, text);
        // One pixel is kept free on either side so that text doesn't touch the neighbouring cell.
        RECT inner{cell.left + 1, cell.top, cell.right - 1, cell.bottom};
        ::DrawTextW(dc, value, -1, &inner, format);
    }
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
    return TRUE;
}
