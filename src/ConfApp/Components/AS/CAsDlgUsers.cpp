/*
 * Shows the roster rows in a two-column list and returns the SID of the one selected.
 * WM_INITDIALOG builds the columns, dresses the buttons and stores each row's index in its list
 * item; OK reads that index back to find the SID. A missing or unusable selection ends the dialog
 * as Cancel, so the chosen SID counts only after IDOK.
 */
#include "CAsDlgUsers.h"

#include <cstdio>

#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "UListViewCtrl.h"

namespace {

constexpr COLORREF kUsersBackground = RGB(199, 214, 235);

// Used for both erasing and painting, so the two give the same background. The brush is made and
// deleted on each call.
void FillUsers(HWND aWindow, HDC aDc)
{
    RECT client{};
    ::GetClientRect(aWindow, &client);
    HBRUSH brush = CreateSolidBrush(kUsersBackground);
    FillRect(aDc, &client, brush);
    DeleteObject(brush);
}

// Widens byte by byte, which is right for ASCII only. The cast stops sign extension: where char is
// signed, byte 0xE9 would otherwise become 0xFFE9 instead of 0x00E9.
std::u16string AsciiWide(const char* aText)
{
    std::u16string text;
    for (const char* c = aText; *c != 0; ++c)
        text.push_back(static_cast<unsigned char>(*c));
    return text;
}

} // namespace

LRESULT CAsDlgUsers::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND list = GetDlgItem(kListId);
    const DWORD extended = static_cast<DWORD>(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   extended | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    ::ShowScrollBar(list, SB_VERT, FALSE);
    // Column 0 takes the running number and column 1 the name; the rows below are filled in the
    // same order.
    int column = 0;
    for (const char* title : {"SN", "NAME"}) {
        std::u16string text = AsciiWide(title);
        const int width =
            static_cast<int>(::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        info.cx = width + 15;
        info.pszText = reinterpret_cast<LPWSTR>(text.data());
        info.iSubItem = column;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
        ++column;
    }
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 26);
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 160);
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    if (m_Ok.SubclassWindow(GetDlgItem(IDOK))) {
        m_Ok.SetCaption(nullptr);
        m_Ok.SetBitmaps(14067, 14068, 14068);
        m_Ok.SetCursor(hand);
        m_Ok.SetAutoSize(TRUE);
    }
    if (m_Cancel.SubclassWindow(GetDlgItem(IDCANCEL))) {
        m_Cancel.SetCaption(nullptr);
        m_Cancel.SetBitmaps(14064, 14065, 14065);
        m_Cancel.SetCursor(hand);
        m_Cancel.SetAutoSize(TRUE);
    }
    CUListViewCtrlS rows(list);
    for (size_t n = 0; n < m_Rows.size(); ++n) {
        char number[24] = {};
        std::snprintf(number, sizeof(number), "%ld", static_cast<long>(n));
        const std::u16string text = AsciiWide(number);
        // The list returns the position it really used; a row it could not insert is skipped and
        // the rest still go in.
        const int item = rows.AddItem(static_cast<int>(n), 0, reinterpret_cast<LPCWSTR>(text.c_str()));
        if (item < 0)
            continue;
        rows.AddItem(item, 1, reinterpret_cast<LPCWSTR>(m_Rows[n].m_Name.c_str()));
        LVITEMW data{};
        data.mask = LVIF_PARAM;
        data.iItem = item;
        // The item carries its index in m_Rows because list positions can differ: if row 2 failed
        // to insert, row 3 may sit at position 2 but still carries 3.
        data.lParam = static_cast<LPARAM>(n);
        ::SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    }
    return TRUE;
}

LRESULT CAsDlgUsers::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    FillUsers(m_hWnd, reinterpret_cast<HDC>(aWParam));
    // Nonzero tells Windows that the background is already erased.
    return 1;
}

LRESULT CAsDlgUsers::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    FillUsers(m_hWnd, dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Transparent text and a hollow brush let the dialog's own fill show behind the labels. The brush
// is a stock object, so nobody has to delete it.
LRESULT CAsDlgUsers::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT CAsDlgUsers::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return 0;
    }
    if (id != IDOK) {
        // Notifications from the list end here; commands from other controls stay unhandled and go
        // on to the default processing.
        aHandled = id != kListId ? FALSE : TRUE;
        return 0;
    }
    HWND list = GetDlgItem(kListId);
    if (::SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) != 1) {
        EndDialog(IDCANCEL);
        return 0;
    }
    const int item = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    LVITEMW data{};
    data.mask = LVIF_PARAM;
    data.iItem = item;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    const size_t row = static_cast<size_t>(data.lParam);
    // The item is tested as well as the row: with item -1 nothing is read, lParam stays 0, and
    // that would pass as row 0.
    if (item < 0 || row >= m_Rows.size() || m_Rows[row].m_pSid == nullptr) {
        EndDialog(IDCANCEL);
        return 0;
    }
    // Stored before EndDialog, because the caller reads it once the modal run is over.
    m_Chosen = *m_Rows[row].m_pSid;
    EndDialog(IDOK);
    return 0;
}

LRESULT CAsDlgUsers::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The buttons are detached while their windows still exist; one that was not subclassed has a
    // null handle and is passed over.
    for (CPellamBmpButton* button : {&m_Ok, &m_Cancel}) {
        if (button->m_hWnd != nullptr)
            button->UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}
