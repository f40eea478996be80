#pragma once
// CWizardMainDlg: the audio/video settings wizard, a modal dialog with a page list on the left and the audio page
// or (when the meeting has a video component) the video page on the right, with OK, Cancel and a hidden Apply.
// UI thread only.
#include "CPellamBmpButton.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "WizardAudioPanel.h"
#include "WizardVideoPanel.h"

class KW_MEETCORE_EXPORT CWizardMainDlg : public CDialogImpl<CWizardMainDlg>
{
public:
    enum
    {
        IDD = 3503
    };
    static constexpr int kPageListId = 3535;
    static constexpr int kOkId = 3607;
    static constexpr int kCancelId = 3606;
    static constexpr int kApplyId = 3605;
    static constexpr int kPageFrameId = 3788;
    static constexpr DWORD kMaskVideo = 2;
    static constexpr COLORREF kBackColor = RGB(224, 232, 243);

    BEGIN_MSG_MAP(CWizardMainDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, OnCtlColor)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CWizardMainDlg();
    CWizardMainDlg(const CWizardMainDlg&) = delete;
    CWizardMainDlg& operator=(const CWizardMainDlg&) = delete;
    ~CWizardMainDlg() override;

    DWORD* m_pOpenFlag = nullptr;
    DWORD m_dwMask = 0;

    CWizardAudioPanel& AudioPanel() { return m_AudioPanel; }
    CWizardVideoPanel& VideoPanel() { return m_VideoPanel; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    void BtOk();
    void BtApply();
    void BtCancel();

private:
    RECT PageRect() const;
    void ShowSelectedPage();
    void ClearOpenFlag();

    HBRUSH m_hBrush = nullptr;
    CPellamBmpButton m_OK;
    CPellamBmpButton m_Cancel;
    CPellamBmpButton m_Apply;
    CWizardAudioPanel m_AudioPanel;
    CWizardVideoPanel m_VideoPanel;
    BOOL m_bInCancel = FALSE;
};
