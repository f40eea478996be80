#include "CSelfRecordHotKeyDlg.h"

#include "CRecorderUi.h"
#include "KwControlsHotKey.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

LRESULT CSelfRecordHotKeyDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    const std::vector<CRecorderHotKeys::Key> keys = m_Keys.GetKeys();
    for (size_t i = 0; i < keys.size() && i < CRecorderHotKeys::KEY_COUNT; ++i)
        ::SendDlgItemMessageW(m_hWnd, kFirstField + static_cast<int>(i), HKM_SETHOTKEY,
                              MAKEWORD(keys[i].m_VirtualKey, keys[i].m_Flags), 0);
    return TRUE;
}

LRESULT CSelfRecordHotKeyDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    std::vector<CRecorderHotKeys::Key> keys;
    for (int i = 0; i < CRecorderHotKeys::KEY_COUNT; ++i) {
        const WORD word = static_cast<WORD>(::SendDlgItemMessageW(m_hWnd, kFirstField + i, HKM_GETHOTKEY, 0, 0));
        CRecorderHotKeys::Key key;
        key.m_VirtualKey = LOBYTE(word);
        key.m_Flags = HIBYTE(word);
        keys.push_back(key);
    }
    if (CRecorderHotKeys::FindDuplicate(keys) >= 0) {
        CRecorderUi::ShowText(m_hWnd, KwRecorderRes::kDuplicateHotKeyText);
        return 0;
    }
    if (!m_Keys.Save(m_Path, keys))
        return 0;
    EndDialog(IDOK);
    return 0;
}

LRESULT CSelfRecordHotKeyDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
