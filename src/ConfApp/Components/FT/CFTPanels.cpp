/*
 * Fills and drives two list pages, one for files others offer and one for the user's own, on a
 * shared template that handles list, buttons and painting. Each row carries a bare pointer to a
 * CItem that the panel's m_items owns, so a row must go before its item does. Offers, shares and
 * status reports find their row by file handle. Clicks to download, cancel or stop sharing go to
 * the holder first, and the row changes only if it returns 0. Row state and the user's rights
 * together decide which buttons work.
 */
#include "CFTPanels.h"

#include <cstdio>

#include "CFTComponentHolder.h"
#include "FTResults.h"
#include "KwControls.h"
#include "KwGdiImageLists.h"
#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiBlit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiText.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserOwnerDraw.h"
#include "KwUserTypes.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr COLORREF kListBackground = 0xF9F3EE;
constexpr COLORREF kBand = 0xF3E8E0;
// The top three bits of the role; any one of them gives both panels their right, whatever the
// privilege bits say.
constexpr DWORD kManaging = 0xE0000000u;

std::u16string Percent(DWORD aPercent)
{
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%u%%", static_cast<unsigned>(aPercent));
    return KwUtf8ToUtf16(text);
}

// Cut to a field of 260 units with its terminator.
std::u16string Field(const std::u16string& aText, size_t aUnits = 260)
{
    // One unit is left for the terminator: the default keeps 259 units, a field of 1024 keeps
    // 1023.
    return aText.substr(0, aUnits - 1);
}

// Progress texts change at most every 2000 ms.
bool ProgressDue(ULONGLONG& aStatusTime)
{
    const ULONGLONG now = GetTickCount64();
    // Zero means that no text was shown yet, so the first report is due at once. After a text at
    // 10000 ms, one at 12000 is still held back and one at 12001 is due.
    if (aStatusTime != 0 && now - aStatusTime <= kFTProgressTextMs)
        return false;
    // A clock reading of 0 is stored as 1, since 0 is kept for "not shown yet".
    aStatusTime = now == 0 ? 1 : now;
    return true;
}

} // namespace

// --- both panels ------------------------------------------------------------------------------------------------------

template <class T>
void CFTPanel<T>::SetRoleAndPrivilege(DWORD aRole, DWORD aPrivilege)
{
    m_role = aRole;
    m_privilege = aPrivilege;
    // Before the list exists only the values are stored. SetUp sets both back to 0, so rights
    // given earlier must be given again once the dialog has been initialised.
    if (m_listWindow == nullptr)
        return;
    const bool right = HasRight();
    // Without the right the rows are drawn in light grey; the colour goes to the list's wrapper
    // and to the control alike, as in SetUp.
    m_listText = right ? ::GetSysColor(COLOR_BTNTEXT) : 0xC0C0C0;
    m_list.SetFontColor(m_listText);
    ::SendMessageW(m_listWindow, LVM_SETTEXTCOLOR, 0, m_listText);
    ::InvalidateRect(m_listWindow, nullptr, TRUE);
    EnableButtons();
}

// Called from each panel's OnInitDialog, before any row is added. The column order in aColumns
// fixes the column numbers that SetCell and Cell use later. The array references accept exactly
// four bitmap ids per button.
template <class T>
void CFTPanel<T>::SetUp(int aListId, const std::vector<std::pair<UINT, int>>& aColumns, int aFirstButton,
                        const UINT (&aFirstBitmaps)[4], int aSecondButton, const UINT (&aSecondBitmaps)[4])
{
    m_role = 0;
    m_privilege = 0;
    // A font left from an earlier set-up is deleted first, so a repeated call does not leak it.
    if (m_font != nullptr)
        ::DeleteObject(m_font);
    m_font = FTMakeFont();
    HWND self = this->m_hWnd;
    m_first.Attach(::GetDlgItem(self, aFirstButton), aFirstBitmaps[0], aFirstBitmaps[1], aFirstBitmaps[2],
                   aFirstBitmaps[3]);
    m_second.Attach(::GetDlgItem(self, aSecondButton), aSecondBitmaps[0], aSecondBitmaps[1], aSecondBitmaps[2],
                    aSecondBitmaps[3]);
    const SIZE measured = m_first.BitmapSize();
    // The bitmap's size becomes the button size; if nothing could be measured, m_button keeps the
    // value it had.
    if (measured.cx > 0 && measured.cy > 0)
        m_button = measured;
    m_listWindow = ::GetDlgItem(self, aListId);
    m_list.SubclassWindow(m_listWindow, TRUE);
    ::SendMessageW(m_listWindow, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    ::SendMessageW(m_listWindow, LVM_SETBKCOLOR, 0, kListBackground);
    ::SendMessageW(m_listWindow, LVM_SETTEXTBKCOLOR, 0, kListBackground);
    m_list.ForceMeasureItemMessage();
    ::SendMessageW(m_listWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                   LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // One image 1 x 20: rows at least 20 pixels high.
    m_images = ImageList_Create(1, 20, ILC_COLOR4, 1, 0);
    ::SendMessageW(m_listWindow, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
    int index = 0;
    for (const auto& [id, width] : aColumns) {
        // A local copy, because pszText takes a pointer to writable text; the control copies the
        // heading during the call.
        std::u16string heading = FTString(id);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = width;
        column.pszText = heading.data();
        ::SendMessageW(m_listWindow, LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&column));
    }
    // The list starts grey, matching the cleared rights, until SetRoleAndPrivilege grants some.
    m_listText = 0xC0C0C0;
    m_list.SetFontColor(m_listText);
    ::SendMessageW(m_listWindow, LVM_SETTEXTCOLOR, 0, m_listText);
}

// Undoes SetUp. Callers clear m_items only afterwards, because the rows point to those items until
// they are deleted here.
template <class T>
void CFTPanel<T>::TearDown()
{
    if (m_listWindow != nullptr) {
        ::SendMessageW(m_listWindow, LVM_DELETEALLITEMS, 0, 0);
        ::SendMessageW(m_listWindow, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        // The rows and the image list are taken off while the window is still subclassed, and the
        // images are destroyed only after the list has let go of them.
        m_list.UnsubclassWindow(TRUE);
    }
    if (m_images != nullptr)
        ImageList_Destroy(m_images);
    m_images = nullptr;
    m_listWindow = nullptr;
    if (m_font != nullptr)
        ::DeleteObject(m_font);
    m_font = nullptr;
}

// Draws everything into a memory bitmap and copies it to the window in one step, so the background
// does not flicker under the band and frame.
template <class T>
void CFTPanel<T>::Paint()
{
    HWND self = this->m_hWnd;
    PAINTSTRUCT paint{};
    HDC target = ::BeginPaint(self, &paint);
    RECT client{};
    ::GetClientRect(self, &client);
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP buffer = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(dc, buffer);
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(dc, &client, white);
    ::DeleteObject(white);
    if (m_listWindow != nullptr) {
        RECT list{};
        ::GetWindowRect(m_listWindow, &list);
        ::MapWindowPoints(nullptr, self, reinterpret_cast<POINT*>(&list), 2);
        // The strip of m_band pixels directly above the list. OnSize leaves this room by placing
        // the list m_band + 10 below the top.
        RECT band{list.left, list.top - m_band, list.right, list.top};
        HBRUSH fill = ::CreateSolidBrush(kBand);
        ::FillRect(dc, &band, fill);
        ::DeleteObject(fill);
        HPEN pen = ::CreatePen(PS_SOLID, 1, kBand);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // An empty brush, so that the rectangle draws only the outline and leaves the band and the
        // inside as they are.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, band.left - 1, band.top - 1, list.right + 1, list.bottom + 1);
        ::MoveToEx(dc, list.left, list.top - 1, nullptr);
        ::LineTo(dc, list.right, list.top - 1);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteObject(buffer);
    ::DeleteDC(dc);
    ::EndPaint(self, &paint);
}

// Zero without a list window, so loops over the rows and the range check in RowItem need no test
// of their own.
template <class T>
int CFTPanel<T>::RowCount() const
{
    return m_listWindow != nullptr ? static_cast<int>(::SendMessageW(m_listWindow, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

template <class T>
std::u16string CFTPanel<T>::Cell(int aRow, int aColumn) const
{
    // Longer texts come back cut to 1023 units; the zeroed buffer gives an empty string if the
    // control writes nothing.
    WCHAR text[1024] = {};
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    ::SendMessageW(m_listWindow, LVM_GETITEMTEXTW, aRow, reinterpret_cast<LPARAM>(&item));
    return text;
}

template <class T>
int CFTPanel<T>::Selected() const
{
    // The search starts at -1, before the first row, so the result is the topmost selected row, or
    // -1 when there is none.
    return m_listWindow != nullptr
               ? static_cast<int>(::SendMessageW(m_listWindow, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED))
               : -1;
}

template <class T>
void CFTPanel<T>::Select(int aRow)
{
    LVITEMW state{};
    // The mask names the two bits to change; other state bits of the row stay as they were.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(m_listWindow, LVM_SETITEMSTATE, aRow, reinterpret_cast<LPARAM>(&state));
}

// Returns the index the control gave the row, or -1 if it refused; callers must check this before
// they fill cells or keep the item.
template <class T>
int CFTPanel<T>::Append(const std::u16string& aText, LPARAM aData)
{
    std::u16string text = aText;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The current count is the index just past the last row, so the row goes to the end.
    item.iItem = RowCount();
    item.pszText = text.data();
    item.lParam = aData;
    return static_cast<int>(::SendMessageW(m_listWindow, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

template <class T>
void CFTPanel<T>::SetCell(int aRow, int aColumn, const std::u16string& aText)
{
    std::u16string text = aText;
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = text.data();
    ::SendMessageW(m_listWindow, LVM_SETITEMTEXTW, aRow, reinterpret_cast<LPARAM>(&item));
}

template <class T>
void CFTPanel<T>::DeleteRow(int aRow)
{
    ::SendMessageW(m_listWindow, LVM_DELETEITEM, aRow, 0);
}

template <class T>
LPARAM CFTPanel<T>::RowData(int aRow) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    // A failed query gives 0, which RowItem turns into a null pointer.
    if (!::SendMessageW(m_listWindow, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return item.lParam;
}

// The width the columns can share. The 20 matches the margins of 10 on each side that OnSize
// leaves beside the list. For a client 500 wide, no vertical scroll bar and a border of 4 in all,
// the result is 500 - 20 - 4 = 476.
template <class T>
int CFTPanel<T>::ListWidth(const RECT& aClient) const
{
    int w = aClient.right - 20 - aClient.left;
    if ((::GetWindowLongW(m_listWindow, GWL_STYLE) & WS_VSCROLL) != 0)
        w -= ::GetSystemMetrics(SM_CXVSCROLL);
    // The list's border takes its share too: columns as wide as the window would need a horizontal scroll bar.
    RECT outer{};
    RECT inner{};
    ::GetWindowRect(m_listWindow, &outer);
    ::GetClientRect(m_listWindow, &inner);
    const int border = (outer.right - outer.left) - (inner.right - inner.left);
    return w - (border > 0 && (::GetWindowLongW(m_listWindow, GWL_STYLE) & WS_VSCROLL) == 0 ? border : 0);
}

// The template's bodies are in this source file only, so both panels are instantiated here for
// other sources to link against.
template class CFTPanel<CFTBrowsePanel>;
template class CFTPanel<CFTMySharePanel>;

// --- Browse Share -----------------------------------------------------------------------------------------------------

LRESULT CFTBrowsePanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    static const UINT download[4] = {8206, 8205, 8206, 8211};
    static const UINT cancel[4] = {8207, 8208, 8207, 8212};
    SetUp(IDC_FT_BROWSE_LIST, {{8009, 130}, {8010, 60}, {8011, 80}, {8013, 80}, {8014, 60}, {8012, 70}}, IDC_FT_ACCEPT,
          download, IDC_FT_CANCEL_DOWNLOAD, cancel);
    // No row is selected yet, and the listed state turns both buttons off.
    EnableFor(kFTRowListed);
    return TRUE;
}

LRESULT CFTBrowsePanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // A size message can arrive before SetUp has found the list, or after TearDown has dropped it.
    if (m_listWindow == nullptr)
        return 0;
    ::MoveWindow(m_listWindow, r.left + 10, r.top + m_band + 10, r.right - r.left - 20,
                 r.bottom - r.top - m_band - m_button.cy - 40, TRUE);
    ::MoveWindow(m_first.m_hWnd, r.right - (2 * m_button.cx + 30), r.bottom - m_button.cy - 20, m_button.cx,
                 m_button.cy, TRUE);
    ::MoveWindow(m_second.m_hWnd, r.right - m_button.cx - 10, r.bottom - m_button.cy - 20, m_button.cx, m_button.cy,
                 TRUE);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_listWindow, LVM_GETHEADER, 0, 0));
    // Without its columns the list is only moved; the widths below need them to exist.
    if (header == nullptr || ::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) < 5)
        return 0;
    int w = ListWidth(r);
    // Integer division rounds down, so the last column takes what is left. With w = 476 the five
    // are 95, 47, 71, 47 and 119, together 379, and the sixth gets 97.
    const int widths[5] = {w / 5, w / 10, 3 * w / 20, w / 10, w / 4};
    int used = 0;
    for (int i = 0; i < 5; ++i) {
        ::SendMessageW(m_listWindow, LVM_SETCOLUMNWIDTH, i, widths[i]);
        used += widths[i];
    }
    ::SendMessageW(m_listWindow, LVM_SETCOLUMNWIDTH, 5, w - used);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

bool CFTBrowsePanel::HasRight() const
{
    // Either a managing role or this one privilege bit is enough; My Share tests the neighbouring
    // bit.
    return (m_role & kManaging) != 0 || (m_privilege & 0x00800000u) != 0;
}

// Download works only for a ready row and cancel only for a receiving one, so the two are never on
// together.
void CFTBrowsePanel::EnableFor(DWORD aState)
{
    const bool right = HasRight();
    ::EnableWindow(m_first.m_hWnd, right && aState == kFTRowReady);
    ::EnableWindow(m_second.m_hWnd, right && aState == kFTRowReceiving);
}

void CFTBrowsePanel::EnableButtons()
{
    const CItem* item = RowItem(Selected());
    // With no row selected or no right, the listed state stands in and turns both buttons off.
    EnableFor(item != nullptr && HasRight() ? item->m_state : kFTRowListed);
}

CFTBrowsePanel::CItem* CFTBrowsePanel::RowItem(int aRow) const
{
    // Covers the -1 that Selected returns when nothing is selected, so callers can pass its result
    // straight in.
    if (aRow < 0 || aRow >= RowCount())
        return nullptr;
    return reinterpret_cast<CItem*>(RowData(aRow));
}

const CFTBrowsePanel::CItem* CFTBrowsePanel::Item(int aRow) const
{
    return RowItem(aRow);
}

void CFTBrowsePanel::AddOffer(const CQuenSID& aSharer, const std::u16string& aFullName,
                              const std::u16string& aDescription, uint64_t aSize)
{
    if (m_holder == nullptr || m_listWindow == nullptr)
        return;
    DWORD handle = 0;
    uint64_t size = 0;
    // Whether the holder already has a download entry decides the row: with one it starts ready,
    // without one it is only listed, with handle 0 and "*" as its status.
    const bool entry = m_holder->FindDownload(aSharer, aFullName, handle, size);
    if (entry) {
        for (int row = 0; row < RowCount(); ++row) {
            CItem* item = RowItem(row);
            if (item != nullptr && item->m_fileHandle == handle) {
                // The same file offered again gets no second row; only the sharer is brought up to
                // date, which Download passes on later.
                item->m_sharer = aSharer;
                return;
            }
        }
    }
    auto item = std::make_unique<CItem>();
    item->m_fullName = Field(aFullName);
    item->m_displayName = Field(FTDisplayName(aFullName));
    item->m_fileHandle = entry ? handle : 0;
    item->m_size = aSize;
    item->m_sharer = aSharer;
    item->m_state = entry ? kFTRowReady : kFTRowListed;
    // The item is complete before the row exists, because the list can send notices during the
    // insert and OnNotify then reads the item through the row.
    const int row = Append(item->m_displayName, reinterpret_cast<LPARAM>(item.get()));
    if (row < 0)
        return;
    SetCell(row, 1, FTSizeText(aSize));
    SetCell(row, 2, FTTypeText(item->m_fullName));
    SetCell(row, 3, entry ? u"" : u"*");
    SetCell(row, 4, u"");
    SetCell(row, 5, aDescription);
    // Moving the pointer, or growing the vector later, does not move the CItem itself, so the
    // address held by the row stays valid. If the insert failed, the early return has already
    // freed the item.
    m_items.push_back(std::move(item));
}

void CFTBrowsePanel::FileStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent)
{
    int row = -1;
    CItem* item = nullptr;
    for (int i = 0; i < RowCount() && item == nullptr; ++i) {
        CItem* candidate = RowItem(i);
        // Stopped rows keep their handle but take no more reports, so a newer row with the same
        // handle can receive them.
        if (candidate != nullptr && candidate->m_fileHandle == aFileHandle && candidate->m_state != kFTRowStopped) {
            row = i;
            item = candidate;
        }
    }
    if (item == nullptr)
        return;
    if (aStatus == kFTRunning) {
        item->m_state = kFTRowReceiving;
        // Only the text is held back; the state and the percentage below are taken from every
        // report.
        if (ProgressDue(item->m_statusTime))
            SetCell(row, 3, Percent(aPercent));
    } else if (aStatus == kFTFinished) {
        // Back to ready, so the same file can be downloaded again; the 100% is written without
        // waiting for the interval.
        item->m_state = kFTRowReady;
        SetCell(row, 3, Percent(100));
    } else if (aStatus == kFTWithdrawn) {
        // The holder is told only if a download is running or the last report was a finished one.
        // A ready row that was never fetched is removed without this call.
        if (item->m_lastStatus == kFTFinished || item->m_state == kFTRowReceiving)
            m_holder->CancelDownload(aFileHandle);
        // Nothing is under way, so the row simply goes. A receiving row falls through instead and
        // stays visible as stopped, with a text in the save path column.
        if (item->m_state == kFTRowListed || item->m_state == kFTRowReady) {
            // The row goes first: notices sent during the delete can still read the item, which is
            // freed only by the erase.
            DeleteRow(row);
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (it->get() == item) {
                    m_items.erase(it);
                    break;
                }
            }
            EnableButtons();
            // The item is gone, so the shared lines at the end must not run for it.
            return;
        }
        item->m_state = kFTRowStopped;
        SetCell(row, 4, FTString(8015));
    }
    item->m_lastStatus = aStatus;
    item->m_percent = static_cast<WORD>(aStatus == kFTFinished ? 100 : aPercent);
    // Buttons follow the selected row only; a report for another row leaves them alone.
    if (row == Selected())
        EnableFor(item->m_state);
}

void CFTBrowsePanel::Download()
{
    if (!HasRight() || m_holder == nullptr)
        return;
    const int row = Selected();
    CItem* item = RowItem(row);
    // Tested again here because a double-click also leads to this method, whatever the buttons
    // show.
    if (item == nullptr || item->m_state != kFTRowReady)
        return;
    std::u16string savePath;
    // The holder fills savePath; on any result but 0 the row stays ready and can be tried again.
    if (m_holder->AcceptOffer(item->m_sharer, item->m_fullName, savePath) != 0)
        return;
    item->m_state = kFTRowReceiving;
    item->m_savePath = Field(savePath);
    item->m_lastStatus = 0;
    item->m_percent = 0;
    // Zero makes the first progress report show at once instead of waiting out the interval.
    item->m_statusTime = 0;
    SetCell(row, 3, u"0%");
    SetCell(row, 4, item->m_savePath);
    EnableFor(kFTRowReceiving);
}

void CFTBrowsePanel::CancelDownload()
{
    if (!HasRight() || m_holder == nullptr)
        return;
    const int row = Selected();
    CItem* item = RowItem(row);
    if (item == nullptr || item->m_state != kFTRowReceiving)
        return;
    // If the holder does not cancel, the row goes on as receiving. After success it is ready
    // again, with status and save path emptied.
    if (m_holder->CancelDownload(item->m_fileHandle) != 0)
        return;
    item->m_lastStatus = 0;
    item->m_percent = 0;
    item->m_statusTime = 0;
    item->m_state = kFTRowReady;
    item->m_savePath.clear();
    SetCell(row, 3, u"");
    SetCell(row, 4, u"");
    EnableFor(kFTRowReady);
}

LRESULT CFTBrowsePanel::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    switch (LOWORD(aWParam)) {
    // A dialog turns Enter and Esc into these two commands; they end here, so neither key closes
    // the page.
    case IDOK:
    case IDCANCEL:
        break;
    case IDC_FT_ACCEPT:
        Download();
        break;
    case IDC_FT_CANCEL_DOWNLOAD:
        CancelDownload();
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CFTBrowsePanel::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(aLParam);
    // Notices from other windows, such as the list's own header, are passed on unhandled.
    if (header == nullptr || header->hwndFrom != m_listWindow) {
        aHandled = FALSE;
        return 0;
    }
    switch (header->code) {
    case NM_CLICK:
        return 0;
    case NM_DBLCLK:
        Download();
        return 0;
    // Sent for changes of selection, among others, so the buttons keep up with mouse and keyboard
    // alike.
    case LVN_ITEMCHANGED:
        EnableButtons();
        return 0;
    default:
        aHandled = FALSE;
        return 0;
    }
}

LRESULT CFTBrowsePanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    TearDown();
    m_items.clear();
    // Left unhandled so that the default handling of the message still runs.
    aHandled = FALSE;
    return 0;
}

// --- My Share ---------------------------------------------------------------------------------------------------------

LRESULT CFTMySharePanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    static const UINT share[4] = {8202, 8201, 8202, 8209};
    static const UINT stop[4] = {8203, 8204, 8203, 8210};
    SetUp(IDC_FT_MINE_LIST, {{8009, 130}, {8010, 60}, {8011, 150}, {8012, 200}}, IDC_FT_SHARE, share, IDC_FT_STOP_SHARE,
          stop);
    EnableButtons();
    return TRUE;
}

LRESULT CFTMySharePanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    if (m_listWindow == nullptr)
        return 0;
    ::MoveWindow(m_listWindow, r.left + 10, r.top + m_band + 10, r.right - r.left - 20, r.bottom - r.top - m_band - 60,
                 TRUE);
    ::MoveWindow(m_first.m_hWnd, r.right - 190, r.bottom - 40, 80, 20, TRUE);
    ::MoveWindow(m_second.m_hWnd, r.right - 90, r.bottom - 40, 80, 20, TRUE);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_listWindow, LVM_GETHEADER, 0, 0));
    if (header == nullptr || ::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) < 4)
        return 0;
    int w = ListWidth(r);
    // Three shares rounded down, the rest for the description: with w = 476 they are 95, 63 and
    // 95, which leaves 223.
    const int widths[3] = {w / 5, 4 * w / 30, w / 5};
    for (int i = 0; i < 3; ++i)
        ::SendMessageW(m_listWindow, LVM_SETCOLUMNWIDTH, i, widths[i]);
    ::SendMessageW(m_listWindow, LVM_SETCOLUMNWIDTH, 3, w - (widths[0] + widths[1] + widths[2]));
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

bool CFTMySharePanel::HasRight() const
{
    return (m_role & kManaging) != 0 || (m_privilege & 0x01000000u) != 0;
}

// Sharing a new file needs only the right; stopping also needs a selected row.
void CFTMySharePanel::EnableButtons()
{
    ::EnableWindow(m_first.m_hWnd, HasRight());
    ::EnableWindow(m_second.m_hWnd, HasRight() && Selected() >= 0);
}

CFTMySharePanel::CItem* CFTMySharePanel::RowItem(int aRow) const
{
    if (aRow < 0 || aRow >= RowCount())
        return nullptr;
    return reinterpret_cast<CItem*>(RowData(aRow));
}

const CFTMySharePanel::CItem* CFTMySharePanel::Item(int aRow) const
{
    return RowItem(aRow);
}

void CFTMySharePanel::AddShare(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle,
                               uint64_t aSize)
{
    if (m_holder == nullptr || m_listWindow == nullptr)
        return;
    for (int row = 0; row < RowCount(); ++row) {
        const CItem* item = RowItem(row);
        // One row per file handle: a repeated notice for the same share changes nothing, not even
        // the description.
        if (item != nullptr && item->m_fileHandle == aFileHandle)
            return;
    }
    auto item = std::make_unique<CItem>();
    item->m_path = Field(aPath);
    item->m_displayName = Field(FTDisplayName(aPath));
    item->m_description = Field(aDescription, 1024);
    item->m_fileHandle = aFileHandle;
    item->m_size = aSize;
    // As with offers, the row gets the address of a finished item, and m_items takes ownership
    // only once the insert has worked.
    const int row = Append(item->m_displayName, reinterpret_cast<LPARAM>(item.get()));
    if (row < 0)
        return;
    SetCell(row, 1, FTSizeText(aSize));
    SetCell(row, 2, FTTypeText(item->m_path));
    SetCell(row, 3, item->m_description);
    m_items.push_back(std::move(item));
}

void CFTMySharePanel::FileStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent)
{
    for (int row = 0; row < RowCount(); ++row) {
        CItem* item = RowItem(row);
        if (item == nullptr || item->m_fileHandle != aFileHandle)
            continue;
        if (aStatus == kFTRunning) {
            // Progress shares the size column: a running transfer at 45 shows the size followed by
            // "(45%)", and a finished one shows the size alone again.
            if (ProgressDue(item->m_statusTime))
                SetCell(row, 1, FTSizeText(item->m_size) + u"(" + Percent(aPercent) + u")");
        } else if (aStatus == kFTFinished) {
            SetCell(row, 1, FTSizeText(item->m_size));
        }
        item->m_lastStatus = aStatus;
        item->m_percent = static_cast<WORD>(aPercent);
        // AddShare keeps handles unique, so the first match is the only one.
        return;
    }
}

void CFTMySharePanel::NewShare()
{
    if (!HasRight() || m_holder == nullptr)
        return;
    std::u16string path;
    std::u16string description;
    // No row is added here; it appears when AddShare is called for the new share. The two strings
    // only receive what the call returns.
    m_holder->ShareNewFile(path, description);
}

void CFTMySharePanel::StopSharing()
{
    if (!HasRight() || m_holder == nullptr)
        return;
    const int row = Selected();
    const CItem* item = RowItem(row);
    // A share the holder did not cancel keeps its row, so the list goes on showing it.
    if (item == nullptr || m_holder->CancelShareByPath(item->m_path) != 0)
        return;
    // After this the item is reached only through the local pointer, which stays valid until the
    // erase below.
    DeleteRow(row);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == item) {
            m_items.erase(it);
            break;
        }
    }
    EnableButtons();
}

LRESULT CFTMySharePanel::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    switch (LOWORD(aWParam)) {
    case IDOK:
    case IDCANCEL:
        break;
    case IDC_FT_SHARE:
        NewShare();
        break;
    case IDC_FT_STOP_SHARE:
        StopSharing();
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CFTMySharePanel::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(aLParam);
    if (header == nullptr || header->hwndFrom != m_listWindow) {
        aHandled = FALSE;
        return 0;
    }
    if (header->code == NM_CLICK)
        return 0;
    if (header->code == LVN_ITEMCHANGED) {
        EnableButtons();
        // The selection decides whether stop sharing is available, so each change updates the
        // buttons.
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFTMySharePanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Deletes the rows while their items still exist; clearing m_items first would leave rows
    // pointing at freed memory.
    TearDown();
    m_items.clear();
    aHandled = FALSE;
    return 0;
}
