#include "CFTMainWnd.h"

#include <cstdio>
#include <cstring>

#include "KwControls.h"
#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"

std::u16string FTLoadString(UINT aId);

namespace {

std::u16string Text(UINT aId, const char16_t* aBuiltIn)
{
    std::u16string text = FTLoadString(aId);
    return text.empty() ? std::u16string(aBuiltIn) : text;
}

std::u16string SizeText(uint64_t aSize)
{
    char text[64] = {};
    if (aSize < 1024)
        std::snprintf(text, sizeof(text), "%llu B", static_cast<unsigned long long>(aSize));
    else if (aSize < 1024ull * 1024)
        std::snprintf(text, sizeof(text), "%.1f KB", double(aSize) / 1024.0);
    else
        std::snprintf(text, sizeof(text), "%.1f MB", double(aSize) / (1024.0 * 1024.0));
    return KwUtf8ToUtf16(text);
}

std::u16string StatusText(DWORD aStatus, DWORD aPercent)
{
    switch (aStatus) {
    case kFTRunning: {
        char text[32] = {};
        std::snprintf(text, sizeof(text), "%u%%", aPercent);
        return KwUtf8ToUtf16(text);
    }
    case kFTFinished:
        return u"Done";
    case kFTFailed:
        return u"Failed";
    case kFTWithdrawn:
        return u"Withdrawn";
    case kFTCancelled:
        return u"Cancelled";
    default:
        return u"";
    }
}

} // namespace

CFTMainWnd::CFTMainWnd() : m_container(*this) {}

CFTMainWnd::~CFTMainWnd()
{
    m_holder.ClearWindow();
    m_container.SetWindow(nullptr);
}

bool CFTMainWnd::Create(HWND aParent)
{
    RECT client{};
    if (aParent != nullptr)
        ::GetClientRect(aParent, &client);
    const std::u16string title = Text(8008, u"FT");
    CWindowImpl<CFTMainWnd>::Create(aParent, client, title.c_str(), 0x56000000u, 0);
    return m_hWnd != nullptr;
}

HWND CFTMainWnd::MakeList(int aId, const char16_t* const* aColumns, const int* aWidths, int aCount)
{
    HWND list = ::CreateWindowExW(
        0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
        0, 10, 10, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)), nullptr, nullptr);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < aCount; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = aWidths[i];
        column.pszText = const_cast<LPWSTR>(aColumns[i]);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    return list;
}

LRESULT CFTMainWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_container.SetWindow(m_hWnd);
    m_holder.SetWindow(&m_container);
    const std::u16string browse = Text(8005, u"Browse Share");
    const std::u16string mine = Text(8004, u"My Share");
    for (auto [id, text] : {std::pair<int, const std::u16string*>{IDC_FT_TAB_BROWSE, &browse},
                            std::pair<int, const std::u16string*>{IDC_FT_TAB_MINE, &mine}})
        ::CreateWindowExW(0, u"BUTTON", text->c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    static const char16_t* const kBrowse[] = {u"File", u"Size", u"From", u"Status"};
    static const int kBrowseWidths[] = {220, 80, 100, 80};
    MakeList(IDC_FT_BROWSE_LIST, kBrowse, kBrowseWidths, 4);
    static const char16_t* const kMine[] = {u"File", u"Size", u"Status"};
    static const int kMineWidths[] = {300, 80, 80};
    MakeList(IDC_FT_MINE_LIST, kMine, kMineWidths, 3);
    ::CreateWindowExW(0, u"BUTTON", u"Accept", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_FT_ACCEPT)), nullptr, nullptr);
    ::CreateWindowExW(0, u"BUTTON", u"Share...", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_FT_SHARE)), nullptr, nullptr);
    SelectTab(0);
    return 0;
}

void CFTMainWnd::SelectTab(int aTab)
{
    m_tab = aTab != 0 ? 1 : 0;
    const bool browse = m_tab == 0;
    ::ShowWindow(GetDlgItem(IDC_FT_BROWSE_LIST), browse ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_FT_ACCEPT), browse ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_FT_MINE_LIST), browse ? SW_HIDE : SW_SHOW);
    ::ShowWindow(GetDlgItem(IDC_FT_SHARE), browse ? SW_HIDE : SW_SHOW);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFTMainWnd::SetRoleAndPrivilege(DWORD aRole, DWORD)
{
    if (m_hWnd == nullptr)
        return;
    if ((aRole & 0xE0000000u) != 0) {
        SelectTab(1);
    } else if ((aRole & 0x10000000u) != 0) {
        SelectTab(0);
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CFTMainWnd::Layout()
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::InflateRect(&r, -1, -1);
    ::MoveWindow(GetDlgItem(IDC_FT_TAB_BROWSE), r.left, r.top, 100, 30, TRUE);
    ::MoveWindow(GetDlgItem(IDC_FT_TAB_MINE), r.left + 100, r.top, 100, 30, TRUE);
    const int pageTop = r.top + 30;
    const int buttons = 30;
    for (int id : {IDC_FT_BROWSE_LIST, IDC_FT_MINE_LIST})
        ::MoveWindow(GetDlgItem(id), r.left, pageTop, r.right - r.left, r.bottom - pageTop - buttons, TRUE);
    for (int id : {IDC_FT_ACCEPT, IDC_FT_SHARE})
        ::MoveWindow(GetDlgItem(id), r.right - 90, r.bottom - buttons + 4, 84, 22, TRUE);
}

LRESULT CFTMainWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
}

LRESULT CFTMainWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HPEN pen = ::CreatePen(PS_SOLID, 1, kFTFrameColor);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CFTMainWnd::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CFTMainWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_holder.ClearWindow();
    m_container.SetWindow(nullptr);
    // Notices still queued for this window would never be freed.
    m_container.FreePending();
    aHandled = FALSE;
    return 0;
}

LRESULT CFTMainWnd::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    switch (LOWORD(aWParam)) {
    case IDC_FT_TAB_BROWSE:
        SelectTab(0);
        break;
    case IDC_FT_TAB_MINE:
        SelectTab(1);
        break;
    case IDC_FT_SHARE:
        ShareFromPicker();
        break;
    case IDC_FT_ACCEPT:
        AcceptSelected();
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

void CFTMainWnd::Fill(HWND aList, const std::vector<Row>& aRows)
{
    const bool browse = &aRows == &m_offers;
    const int selected = static_cast<int>(::SendMessageW(aList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    ::SendMessageW(aList, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < aRows.size(); ++i) {
        const Row& row = aRows[i];
        // Offers show the sharer's file name, not the folders of its path.
        const size_t slash = row.m_name.find_last_of(u"\\/");
        const std::u16string name = browse && slash != std::u16string::npos ? row.m_name.substr(slash + 1) : row.m_name;
        std::u16string cells[4] = {name, SizeText(row.m_size), u"", row.m_status};
        if (browse) {
            char from[16] = {};
            std::snprintf(from, sizeof(from), "%u", row.m_sharer.GetBuffer());
            cells[2] = KwUtf8ToUtf16(from);
        } else {
            cells[2] = row.m_status;
        }
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = cells[0].data();
        ::SendMessageW(aList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int column = 1; column < (browse ? 4 : 3); ++column) {
            item.iSubItem = column;
            item.pszText = cells[column].data();
            ::SendMessageW(aList, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    if (selected >= 0 && selected < static_cast<int>(aRows.size())) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        ::SendMessageW(aList, LVM_SETITEMSTATE, selected, reinterpret_cast<LPARAM>(&state));
    }
}

LRESULT CFTMainWnd::OnNotice(UINT aMessage, WPARAM, LPARAM aLParam, BOOL&)
{
    CFTNotify* record = reinterpret_cast<CFTNotify*>(aLParam);
    if (record == nullptr)
        return 0;
    m_container.Received(record);
    switch (aMessage) {
    case WM_FT_OFFER: {
        bool known = false;
        for (Row& row : m_offers) {
            if (row.m_sharer.GetBuffer() == record->m_user.GetBuffer() && row.m_name == record->m_first) {
                row.m_size = record->m_size;
                known = true;
            }
        }
        if (!known)
            m_offers.push_back({0, record->m_user, record->m_first, record->m_size, u""});
        Fill(GetDlgItem(IDC_FT_BROWSE_LIST), m_offers);
        break;
    }
    case WM_FT_SHARED:
        m_shares.push_back({record->m_fileHandle, CQuenSID(), record->m_first, record->m_size, u""});
        Fill(GetDlgItem(IDC_FT_MINE_LIST), m_shares);
        break;
    case WM_FT_STATUS: {
        const std::u16string status = StatusText(record->m_status, record->m_percent);
        for (auto* rows : {&m_offers, &m_shares}) {
            bool changed = false;
            for (Row& row : *rows) {
                if (row.m_fileHandle == record->m_fileHandle && record->m_fileHandle != 0) {
                    row.m_status = status;
                    changed = true;
                }
            }
            if (changed)
                Fill(GetDlgItem(rows == &m_offers ? IDC_FT_BROWSE_LIST : IDC_FT_MINE_LIST), *rows);
        }
        KW_INFO_TRACE("CFTMainWnd, status, filehandle:" << record->m_fileHandle << ", status:" << record->m_status
                                                        << ", percent:" << record->m_percent);
        break;
    }
    default:
        break;
    }
    delete record;
    return 0;
}

std::u16string CFTMainWnd::ProposedName(const std::u16string& aRemotePath)
{
    const size_t slash = aRemotePath.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? aRemotePath : aRemotePath.substr(slash + 1);
    std::u16string clean;
    for (char16_t c : name) {
        if (c < 0x20 || c == u':' || c == 0x7F || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|')
            continue;
        clean.push_back(c);
    }
    if (clean.empty() || clean == u"." || clean == u"..")
        return u"download";
    return clean;
}

void CFTMainWnd::ShareFromPicker()
{
    WCHAR path[1024] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = u"All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!::GetOpenFileNameW(&dialog) || path[0] == 0)
        return;
    const int result = m_holder.ShareNewFile(path, u"");
    KW_INFO_TRACE("CFTMainWnd, share, result:" << result);
}

void CFTMainWnd::AcceptSelected()
{
    HWND list = GetDlgItem(IDC_FT_BROWSE_LIST);
    int index = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (index < 0 && m_offers.size() == 1)
        index = 0;
    if (index < 0 || index >= static_cast<int>(m_offers.size()))
        return;
    Row& row = m_offers[size_t(index)];
    WCHAR path[1024] = {};
    const std::u16string proposed = ProposedName(row.m_name);
    std::memcpy(path, proposed.data(), std::min(proposed.size(), std::size(path) - 1) * 2);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = u"All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&dialog) || path[0] == 0)
        return;
    DWORD handle = 0;
    const int result = m_holder.AcceptOffer(row.m_sharer, row.m_name, path, handle);
    if (result == 0)
        row.m_fileHandle = handle;
    KW_INFO_TRACE("CFTMainWnd, accept, filehandle:" << handle << ", result:" << result);
}
