#pragma once
// The question input dialog (template 10017): the user types a question, an answer or a node's new text. Enter
// accepts, Ctrl+Enter starts a line; a text of only blanks and line breaks keeps it open. The main window sets the
// title and the first text before each opening and reads the text afterwards.
//
// Thread: the user-interface thread.
#include <string>

#include "CQABitmapButton.h"
#include "CURichEditCtrl.h"
#include "KwAtlWindow.h"
#include "KwString.h"

constexpr int IDC_QA_INPUT_OK = 10201;
constexpr int IDC_QA_INPUT_TEXT = 10211;
// What the editor holds at most (the system's own cut of a longer paste), and what the dialog reads of it.
constexpr int kQAInputLimit = 200;
constexpr int kQAInputRead = 1023;

class CQAInputDlg : public CDialogImpl<CQAInputDlg>
{
public:
    enum
    {
        IDD = 10017
    };

    CQAInputDlg() = default;
    ~CQAInputDlg() override;

    BEGIN_MSG_MAP(CQAInputDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(UWM_RICHEDIT_ENTER, OnEnter)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnter(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    // While the dialog is open: the stored title and the editor and OK enabled, or string 18104 and both disabled.
    void EnableInput(BOOL aEnable);
    bool IsOpen() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

    std::u16string m_strTitle;
    CKwString m_strText; // UTF-16LE bytes

private:
    void Accept();

    CURichEditCtrl m_edit;
    CQABitmapButton m_ok;
    CQABitmapButton m_cancel;
    HFONT m_hFont = nullptr;
};
