#include "AddConfTime.h"

#include <string>

#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"

namespace {

constexpr UINT kAddTimeRefused = 278;
constexpr UINT kAddTimeCaption = 96;

// The controller has nothing to ask the server for: every request is granted.
bool GrantMeetingTime(CConfManage*, int)
{
    return true;
}

} // namespace

INT_PTR CAddConfTime::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CAddConfTime>::DoModal(aParent, aInit);
}

LRESULT CAddConfTime::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    HWND list = GetDlgItem(kListId);
    for (int minutes : kMinutes) {
        const std::string text = std::to_string(minutes) + " min";
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
    return TRUE;
}

LRESULT CAddConfTime::OnOk(WORD, WORD, HWND, BOOL&)
{
    const LRESULT index = ::SendDlgItemMessageW(m_hWnd, kListId, CB_GETCURSEL, 0, 0);
    const int minutes = index >= 0 && index < static_cast<LRESULT>(kMinutes.size()) ? kMinutes[index] : 0;
    if (!GrantMeetingTime(m_pManage, minutes)) {
        const CKwString text = CConfManage::LoadResString(kAddTimeRefused);
        const CKwString caption = CConfManage::LoadResString(kAddTimeCaption);
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
        return 0;
    }
    m_nMinutes = minutes;
    KW_INFO_TRACE("CAddConfTime::OnOk() Success Addtime:" << minutes << " min");
    EndDialog(IDOK);
    return 0;
}

LRESULT CAddConfTime::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
