#pragma once
// The publish dialog (template 10220): a teacher confirms publishing a question and chooses whether to lock it.
// The main window reads the result and the lock choice afterwards.
//
// Thread: the user-interface thread.
#include "CPellamCheckBox.h"
#include "CQABitmapButton.h"
#include "KwAtlWindow.h"

constexpr int IDC_QA_PUBLISH_LOCK = 10221;
constexpr int IDC_QA_PUBLISH_OK = 10222;

class CQAPublishDlg : public CDialogImpl<CQAPublishDlg>
{
public:
    enum
    {
        IDD = 10220
    };

    CQAPublishDlg() = default;
    ~CQAPublishDlg() override;

    BEGIN_MSG_MAP(CQAPublishDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    DWORD m_dwChoice = 0; // the lock box when OK was pressed
    DWORD m_dwResult = 0; // 1 after OK or Enter, 0 after Cancel

private:
    CPellamCheckBox m_lock;
    CQABitmapButton m_ok;
    CQABitmapButton m_cancel;
    HBITMAP m_hChecked = nullptr;
    HBITMAP m_hUnchecked = nullptr;
    HFONT m_hFont = nullptr;
    HBRUSH m_hBackground = nullptr;
};
