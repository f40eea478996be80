#include "CSelfRecordTargetDlg.h"

#include <algorithm>

#include "CRecorderUi.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwPlatformCom.h"
#include "KwPlatformFiles.h"
#include "KwUserDialogs.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

using namespace KwRecorderRes;

namespace {

LPWSTR W(std::u16string& aText)
{
    return reinterpret_cast<LPWSTR>(aText.data());
}

} // namespace

LRESULT CSelfRecordTargetDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND list = GetDlgItem(kList);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
                   LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    std::u16string title = u"Title";
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 280;
    column.pszText = W(title);
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    if (!m_Target.m_Folder.empty()) {
        ::SetDlgItemTextW(m_hWnd, kFolder, reinterpret_cast<LPCWSTR>(m_Target.m_Folder.c_str()));
        ::EnableWindow(GetDlgItem(kBrowse), FALSE);
    }
    if (!m_Target.m_Name.empty()) {
        ::SetDlgItemTextW(m_hWnd, kName, reinterpret_cast<LPCWSTR>(m_Target.m_Name.c_str()));
        ::EnableWindow(GetDlgItem(kName), FALSE);
    }
    SetMode(m_Target.m_bDesktop);
    ::SetTimer(m_hWnd, kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

LRESULT CSelfRecordTargetDlg::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kRefreshTimer) {
        aHandled = FALSE;
        return 0;
    }
    Refresh();
    return 0;
}

LRESULT CSelfRecordTargetDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    ::KillTimer(m_hWnd, kRefreshTimer);
    m_Rows.clear();
    aHandled = FALSE;
    return 0;
}

bool CSelfRecordTargetDlg::ListChecked(int aRow) const
{
    LRESULT state =
        ::SendDlgItemMessageW(m_hWnd, kList, LVM_GETITEMSTATE, static_cast<WPARAM>(aRow), LVIS_STATEIMAGEMASK);
    return ((static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void CSelfRecordTargetDlg::SetListChecked(int aRow, bool aChecked)
{
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(aChecked ? 2 : 1);
    ::SendDlgItemMessageW(m_hWnd, kList, LVM_SETITEMSTATE, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
}

BOOL CALLBACK CSelfRecordTargetDlg::OnWindow(HWND aWindow, LPARAM aThis)
{
    reinterpret_cast<CSelfRecordTargetDlg*>(aThis)->Take(aWindow);
    return TRUE;
}

void CSelfRecordTargetDlg::Take(HWND aWindow)
{
    if (!::IsWindowVisible(aWindow) || (::GetWindowLongW(aWindow, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0 ||
        ::GetWindow(aWindow, GW_OWNER) != nullptr)
        return;
    WCHAR buffer[kMaxTitle + 1] = {};
    const int length = ::GetWindowTextW(aWindow, buffer, static_cast<int>(kMaxTitle));
    if (length <= 0)
        return;
    std::u16string title(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
    HWND list = GetDlgItem(kList);
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        WindowItem& row = m_Rows[i];
        if (row.m_hWnd != aWindow)
            continue;
        row.m_bStale = false;
        if (row.m_Title != title) {
            row.m_Title = title;
            LVITEMW item{};
            item.pszText = W(row.m_Title);
            ::SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        }
        return;
    }
    WindowItem row;
    row.m_hWnd = aWindow;
    row.m_Title = title;
    ::GetWindowThreadProcessId(aWindow, &row.m_ProcessId);
    m_Rows.push_back(row);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(m_Rows.size() - 1);
    item.pszText = W(m_Rows.back().m_Title);
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CSelfRecordTargetDlg::Refresh()
{
    for (WindowItem& row : m_Rows)
        row.m_bStale = true;
    ::EnumWindows(&OnWindow, reinterpret_cast<LPARAM>(this));
    if (m_Target.m_bFirstRefresh) {
        m_Target.m_bFirstRefresh = false;
        for (size_t i = 0; i < m_Rows.size(); ++i) {
            const auto& ids = m_Target.m_ProcessIds;
            if (std::find(ids.begin(), ids.end(), m_Rows[i].m_ProcessId) != ids.end()) {
                m_Rows[i].m_bChecked = true;
                SetListChecked(static_cast<int>(i), true);
            }
        }
    }
    for (size_t i = m_Rows.size(); i-- > 0;) {
        if (m_Rows[i].m_bStale) {
            m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(i));
            ::SendDlgItemMessageW(m_hWnd, kList, LVM_DELETEITEM, i, 0);
        }
    }
    // A box turned on or off since the last pass carries every window of its program with it.
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        const bool now = ListChecked(static_cast<int>(i));
        if (now == m_Rows[i].m_bChecked)
            continue;
        for (size_t j = 0; j < m_Rows.size(); ++j) {
            if (m_Rows[j].m_ProcessId != m_Rows[i].m_ProcessId)
                continue;
            m_Rows[j].m_bChecked = now;
            if (ListChecked(static_cast<int>(j)) != now)
                SetListChecked(static_cast<int>(j), now);
        }
    }
}

void CSelfRecordTargetDlg::SetMode(bool aDesktop)
{
    ::CheckDlgButton(m_hWnd, kDesktop, aDesktop ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kPrograms, aDesktop ? BST_UNCHECKED : BST_CHECKED);
    ::EnableWindow(GetDlgItem(kList), aDesktop ? FALSE : TRUE);
}

LRESULT CSelfRecordTargetDlg::OnMode(WORD, WORD aId, HWND, BOOL&)
{
    SetMode(aId == kDesktop);
    return 0;
}

LRESULT CSelfRecordTargetDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    std::u16string title = CRecorderUi::Text(kBrowseTitleText);
    WCHAR name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = name;
    info.lpszTitle = reinterpret_cast<LPCWSTR>(title.c_str());
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen == nullptr)
        return 0;
    WCHAR path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    if (!ok)
        return 0;
    std::u16string folder(reinterpret_cast<const char16_t*>(path));
    if (folder.empty())
        return 0;
    if (folder.back() != u'\\' && folder.back() != u'/')
        folder += u'\\';
    // Made when missing; one that is there already is fine.
    ::CreateDirectoryA(CRecorderUi::Narrow(folder).c_str(), nullptr);
    m_Target.m_Folder = folder;
    ::SetDlgItemTextW(m_hWnd, kFolder, reinterpret_cast<LPCWSTR>(folder.c_str()));
    return 0;
}

void CSelfRecordTargetDlg::Say(UINT aText)
{
    CRecorderUi::ShowText(m_hWnd, aText);
}

LRESULT CSelfRecordTargetDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    std::vector<DWORD> ids;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        if (ListChecked(static_cast<int>(i)) && std::find(ids.begin(), ids.end(), m_Rows[i].m_ProcessId) == ids.end())
            ids.push_back(m_Rows[i].m_ProcessId);
    }
    const bool desktop = ::IsDlgButtonChecked(m_hWnd, kDesktop) == BST_CHECKED;
    WCHAR name[kMaxName + 1] = {};
    ::GetDlgItemTextW(m_hWnd, kName, name, static_cast<int>(kMaxName + 1));
    if (m_Target.m_Folder.empty()) {
        Say(kNoFolderText);
        return 0;
    }
    if (name[0] == 0) {
        Say(kNoNameText);
        return 0;
    }
    m_Target.m_ProcessIds = ids;
    m_Target.m_bDesktop = desktop;
    m_Target.m_Name = reinterpret_cast<const char16_t*>(name);
    EndDialog(IDOK);
    return 0;
}

LRESULT CSelfRecordTargetDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
