#pragma once
// What is being recorded: the file's name, its folder and the time it started; and the about box. UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CSelfRecordInfoDlg : public CDialogImpl<CSelfRecordInfoDlg>
{
public:
    enum
    {
        IDD = 18051
    };
    static constexpr int kFile = 18048;
    static constexpr int kFolder = 18049;
    static constexpr int kStarted = 18050;
    static constexpr UINT kAboutDialog = 18082;

    BEGIN_MSG_MAP(CSelfRecordInfoDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    END_MSG_MAP()

    CSelfRecordInfoDlg(const std::u16string& aFileName, const std::u16string& aFolder, const std::u16string& aStarted)
        : m_FileName(aFileName), m_Folder(aFolder), m_Started(aStarted)
    {}
    // The about box (OK or closing ends it).
    static void ShowAbout(HWND aOwner);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);

    std::u16string m_FileName;
    std::u16string m_Folder;
    std::u16string m_Started;
};
