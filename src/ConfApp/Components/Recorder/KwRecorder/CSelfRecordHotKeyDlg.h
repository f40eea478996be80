#pragma once
// The editor of the self recorder's four hot keys: four hot-key fields; OK refuses a key given twice (nothing is
// written) and otherwise writes "HotKey.dat". UI thread only.
#include <string>

#include "CRecorderHotKeys.h"
#include "KwAtlWindow.h"

class CSelfRecordHotKeyDlg : public CDialogImpl<CSelfRecordHotKeyDlg>
{
public:
    enum
    {
        IDD = 18052
    };
    static constexpr int kFirstField = 18053; // to 18056: start, pause, stop, exit

    BEGIN_MSG_MAP(CSelfRecordHotKeyDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    CSelfRecordHotKeyDlg(CRecorderHotKeys& aKeys, const std::string& aPath) : m_Keys(aKeys), m_Path(aPath) {}

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    CRecorderHotKeys& m_Keys;
    std::string m_Path;
};
