#include "NoticeDlg.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiObjects.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr COLORREF kNoticeTextBack = 0xF3E8E0;

} // namespace

CNoticeDlg::CNoticeDlg(CConfManage* aManage) : m_pManage(aManage), m_pClose(std::make_unique<CPellamBmpButton>()) {}

CNoticeDlg::~CNoticeDlg()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
}

void CNoticeDlg::SetText(const CKwString& aTitle, const CKwString& aText)
{
    m_strTitle = aTitle;
    m_strText = aText;
}

void CNoticeDlg::Show(const CKwString& aTitle, const CKwString& aText)
{
    SetText(aTitle, aText);
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::SetWindowTextA(m_hWnd, m_strTitle.c_str());
        ::SetDlgItemTextA(m_hWnd, kTextId, m_strText.c_str());
    } else {
        m_hWnd = nullptr;
        if (Create(m_pManage->m_hMainWnd) == nullptr) {
            return;
        }
        CenterWindow(m_pManage->m_hMainWnd);
    }
    ShowWindow(SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT CNoticeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetWindowTextA(m_hWnd, m_strTitle.c_str());
    ::SetDlgItemTextA(m_hWnd, kTextId, m_strText.c_str());
    InitDialogBmpButtonSized(m_hWnd, *m_pClose, kCloseId, 151, 152, 150);
    return TRUE;
}

LRESULT CNoticeDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CNoticeDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam), kNoticeTextBack);
}

LRESULT CNoticeDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    DestroyWindow();
    return 0;
}

LRESULT CNoticeDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_pClose->UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}

LRESULT CNoticeDlg::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    return 0;
}
