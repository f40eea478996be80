// "SysListView32" in report view (KwControlsListView.h).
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
    int height = KwCtlLineHeight(aState) + 3;
    if (aState.m_Images[LVSIL_SMALL] != nullptr) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(aState.m_Images[LVSIL_SMALL], &cx, &cy);
        height = std::max(height, cy + 1);
    }
    if (aState.m_ExStyle & LVS_EX_CHECKBOXES) {
        height = std::max(height, kCheckWidth);
    }
    return height;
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

int PerPage(const CKwListView& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    return std::max(0, static_cast<int>(client.bottom - HeaderHeight(aState, aWindow)) / RowHeight(aState));
}

RECT RowBounds(const CKwListView& aState, HWND aWindow, int aRow)
{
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
    RECT r = RowBounds(aState, aWindow, aRow);
    int width = (aState.m_ExStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
    return RECT{r.left, r.top, r.left + width, r.bottom};
}

RECT IconRect(const CKwListView& aState, HWND aWindow, int aRow)
{
    RECT state = StateIconRect(aState, aWindow, aRow);
    return RECT{state.right, state.top, state.right + SmallIconWidth(aState), state.bottom};
}

RECT LabelRect(const CKwListView& aState, HWND aWindow, int aRow)
{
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

void UpdateScroll(CKwListView& aState, HWND aWindow)
{
    SCROLLINFO v{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, Count(aState) - 1),
                 static_cast<UINT>(PerPage(aState, aWindow)),
                 aState.m_Top,
                 0};
    SetScrollInfo(aWindow, SB_VERT, &v, TRUE);
    RECT client{};
    GetClientRect(aWindow, &client);
    SCROLLINFO h{sizeof(SCROLLINFO),
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, TotalWidth(aState) - 1),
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
    int top = std::clamp(aTop, 0, std::max(0, Count(aState) - PerPage(aState, aWindow)));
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
    int x = std::clamp(aX, 0, std::max(0, TotalWidth(aState) - static_cast<int>(client.right)));
    if (x != aState.m_ScrollX) {
        aState.m_ScrollX = x;
        PlaceHeader(aState, aWindow);
        UpdateScroll(aState, aWindow);
        Redraw(aWindow);
    }
}

void EnsureVisible(CKwListView& aState, HWND aWindow, int aRow)
{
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
            HWND parent = GetParent(aWindow);
            if (parent != nullptr) {
                SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            }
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
    HWND parent = GetParent(aWindow);
    if (parent != nullptr) {
        SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    }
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

int StringWidth(CKwListView& aState, const std::u16string& aText)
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

LRESULT Handle(CKwListView* aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aState == nullptr) {
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    CKwListView& s = *aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case WM_CREATE:
        if ((style & LVS_TYPEMASK) == LVS_REPORT) {
            DWORD headerStyle = WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) |
                                ((style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE);
            s.m_Header = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"SysHeader32"), reinterpret_cast<LPCWSTR>(u""),
                                         headerStyle, 0, 0, 0, 0, aWindow,
                                         reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr, nullptr);
            PlaceHeader(s, aWindow);
        }
        Measure(s, aWindow);
        UpdateScroll(s, aWindow);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        LRESULT result = DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        Measure(s, aWindow); // an owner-drawn list asks its row height again after a move
        return result;
    }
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
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        Paint(s, aWindow, dc);
        EndPaint(aWindow, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(s, aWindow, reinterpret_cast<HDC>(aWParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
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
            HWND parent = GetParent(aWindow);
            return parent != nullptr ? SendMessageW(parent, WM_NOTIFY, aWParam, aLParam) : 0;
        }
        return 0;
    }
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
        return static_cast<int>(aWParam) >= 0 && static_cast<int>(aWParam) < static_cast<int>(s.m_Columns.size())
                   ? s.m_Columns[aWParam].m_Width
                   : 0;
    case LVM_SETCOLUMNWIDTH: {
        int c = static_cast<int>(aWParam);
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
    case LVM_GETCOUNTPERPAGE:
        return PerPage(s, aWindow);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        Redraw(aWindow);
        return TRUE;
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
    case LVM_SETHOTITEM: {
        int old = s.m_Hot;
        s.m_Hot = static_cast<int>(aWParam);
        Redraw(aWindow);
        return old;
    }
    case LVM_GETHOTITEM:
        return s.m_Hot;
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
    case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(aWParam);
        KwCtlNotify(aWindow, &nm.hdr, LVN_KEYDOWN);
        int focused = FocusedRow(s);
        int page = std::max(1, PerPage(s, aWindow));
        int to = -1;
        switch (aWParam) {
        case VK_UP:
            to = std::max(0, focused - 1);
            break;
        case VK_DOWN:
            to = std::min(Count(s) - 1, focused + 1);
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
            NMHDR activate{};
            KwCtlNotify(aWindow, &activate, NM_RETURN);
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
    case WM_SETFOCUS: {
        s.m_Focus = true;
        Redraw(aWindow);
        NMHDR nm{};
        KwCtlNotify(aWindow, &nm, NM_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS: {
        s.m_Focus = false;
        Redraw(aWindow);
        NMHDR nm{};
        KwCtlNotify(aWindow, &nm, NM_KILLFOCUS);
        return 0;
    }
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
        SetTop(s, aWindow, s.m_Top - static_cast<short>(HIWORD(aWParam)) / WHEEL_DELTA * 3);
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
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

LRESULT CALLBACK ListViewProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlDispatch<CKwListView>(aWindow, aMessage, aWParam, aLParam, Handle);
}

} // namespace

void KwCtlRegisterListView()
{
    WNDCLASSA cls{};
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = &ListViewProc;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&cls);
}
