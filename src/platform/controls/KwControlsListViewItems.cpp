// The list view's items and columns: states and their notifications, texts kept or asked of the parent, and their
// messages.
#include "internal/KwControlsListViewInternal.h"

#include <algorithm>
#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace KwControlsListView {

namespace {

constexpr int kDispInfoRoom = 260;

} // namespace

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

void SetText(CKwRow& aRow, int aColumn, const std::u16string& aText, bool aCallback)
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

namespace {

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

} // namespace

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

namespace {

// Applies an LVITEMW to a row (texts are UTF-16: the W messages).
void ApplyItem(CKwListView& aState, HWND aWindow, int aRow, const LVITEMW& aItem, bool aNotifyState)
{
    CKwRow& row = aState.m_Rows[aRow];
    if ((aItem.mask & LVIF_TEXT) && aItem.pszText != nullptr) {
        SetTextParam(row, aItem.iSubItem, aItem.pszText);
    }
    if (aItem.iSubItem > 0 && (aItem.mask & LVIF_IMAGE)) {
        auto column = static_cast<size_t>(aItem.iSubItem);
        if (row.m_SubImages.size() < column) {
            row.m_SubImages.resize(column, -1);
        }
        row.m_SubImages[column - 1] = aItem.iImage;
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

} // namespace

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

namespace {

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

} // namespace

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
        if ((item->mask & LVIF_IMAGE) && item->iSubItem > 0) {
            const auto& images = s.m_Rows[item->iItem].m_SubImages;
            auto column = static_cast<size_t>(item->iSubItem);
            item->iImage = column <= images.size() ? images[column - 1] : -1;
        } else if (item->mask & LVIF_IMAGE) {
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

} // namespace KwControlsListView
