#pragma once
// CDsPptImportDlg: asks how a presentation is to be imported (template 3077): 0 as pictures of its pages (3078),
// 1 through the presentation program (3079, offered from its version 11 on). OK and Cancel are picture buttons.
// UI thread only.
#include "CDsBmpButton.h"
#include "KwAtlWindow.h"

class CDsPptImportDlg : public CDialogImpl<CDsPptImportDlg>
{
public:
    enum
    {
        IDD = 3077
    };
    static constexpr int kPictures = 3078;
    static constexpr int kProgram = 3079;
    static constexpr int kFirstProgramVersion = 11;
    static constexpr COLORREF kBack = 0xEBD7C9;
    static constexpr int kButtonWidth = 55;
    static constexpr int kButtonHeight = 20;

    BEGIN_MSG_MAP(CDsPptImportDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // The user's choice after OK.
    int GetChoice() const { return m_nChoice; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOK(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void SetUpButton(CDsBmpButton& aButton, int aId, UINT aNormal, UINT aPushed, UINT aOver);

    CDsBmpButton m_Ok;
    CDsBmpButton m_Cancel;
    int m_nChoice = 0;
};
