#include "CSelfRecordInfoDlg.h"

#include "KwUserDialogs.h"
#include "KwUserWindows.h"

namespace {

INT_PTR CALLBACK AboutProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM)
{
    if (aMessage == WM_INITDIALOG)
        return TRUE;
    if (aMessage == WM_COMMAND && (LOWORD(aWParam) == IDOK || LOWORD(aWParam) == IDCANCEL)) {
        EndDialog(aDialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CSelfRecordInfoDlg::ShowAbout(HWND aOwner)
{
    DialogBoxParamW(KwAtl::ResourceInstance(), MAKEINTRESOURCEW(kAboutDialog), aOwner, &AboutProc, 0);
}

LRESULT CSelfRecordInfoDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The name without its folder.
    const size_t cut = m_FileName.find_last_of(u"\\/");
    const std::u16string name = cut == std::u16string::npos ? m_FileName : m_FileName.substr(cut + 1);
    ::SetDlgItemTextW(m_hWnd, kFile, reinterpret_cast<LPCWSTR>(name.c_str()));
    ::SetDlgItemTextW(m_hWnd, kFolder, reinterpret_cast<LPCWSTR>(m_Folder.c_str()));
    ::SetDlgItemTextW(m_hWnd, kStarted, reinterpret_cast<LPCWSTR>(m_Started.c_str()));
    return TRUE;
}

LRESULT CSelfRecordInfoDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDOK);
    return 0;
}
