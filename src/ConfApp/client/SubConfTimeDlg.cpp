#include "SubConfTimeDlg.h"

#include <string>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfManagers.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

// The last limit the field held that was valid, kept for the life of the process.
int g_nTimeDlgLastLimit = 5;

} // namespace

CSubConfTimeDlg::CSubConfTimeDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CSubConfTimeDlg::~CSubConfTimeDlg() = default;

INT_PTR CSubConfTimeDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CSubConfTimeDlg>::DoModal(aParent, aInit);
}

LRESULT CSubConfTimeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(m_pManage->m_hMainWnd != nullptr ? m_pManage->m_hMainWnd : GetParent());
    HWND limit = GetDlgItem(kLimitId);
    ::SetWindowLongPtrW(limit, GWL_STYLE, ::GetWindowLongPtrW(limit, GWL_STYLE) | ES_NUMBER);
    InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 152, 0);
    InitDialogBmpButtonSized(m_hWnd, *m_pCancel, IDCANCEL, 155, 156, 0);
    m_nOpenEntry = 0;
    m_nLimit = 5;
    bool limited = false;
    const CSubConfInfo* node = FindOwnSubConf(m_pManage);
    if (node != nullptr) {
        m_nOpenEntry = static_cast<int>(node->m_SubConf.m_dwWord2);
        if (node->m_SubConf.m_ConfInfo.m_wMaxAttendee < kSubConfNoLimit) {
            limited = true;
            m_nLimit = node->m_SubConf.m_ConfInfo.m_wMaxAttendee;
        }
    }
    ::CheckDlgButton(m_hWnd, kLimitBoxId, limited ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemTextA(m_hWnd, kLimitId, std::to_string(m_nLimit).c_str());
    ::CheckDlgButton(m_hWnd, kOpenEntryId, m_nOpenEntry != 0 ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(limit, limited ? TRUE : FALSE);
    return TRUE;
}

LRESULT CSubConfTimeDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
    return 1;
}

LRESULT CSubConfTimeDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CSubConfTimeDlg::OnLimitUpdate(WORD, WORD, HWND aControl, BOOL&)
{
    GuardLimitField(aControl, g_nTimeDlgLastLimit);
    return 0;
}

LRESULT CSubConfTimeDlg::OnOpenEntry(WORD, WORD, HWND, BOOL&)
{
    m_nOpenEntry = ::IsDlgButtonChecked(m_hWnd, kOpenEntryId) == BST_CHECKED ? 1 : 0;
    return 0;
}

LRESULT CSubConfTimeDlg::OnLimitBox(WORD, WORD, HWND, BOOL&)
{
    ::EnableWindow(GetDlgItem(kLimitId), ::IsDlgButtonChecked(m_hWnd, kLimitBoxId) == BST_CHECKED ? TRUE : FALSE);
    return 0;
}

LRESULT CSubConfTimeDlg::OnClose(WORD, WORD aId, HWND, BOOL&)
{
    m_nLimit = ::IsDlgButtonChecked(m_hWnd, kLimitBoxId) == BST_CHECKED ? ReadLimitField(GetDlgItem(kLimitId))
                                                                        : kSubConfNoLimit;
    EndDialog(aId);
    return 0;
}
