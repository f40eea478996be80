#pragma once
// CWizardVideoName: a camera's name tab: its display name (at most 10 characters, blanks alone refused) and
// whether it takes part, both written to the camera's section at once. UI thread only.
#include "CPellamEditBox.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwString.h"

class CWizardVideoPanel;

class KW_MEETCORE_EXPORT CWizardVideoName : public CDialogImpl<CWizardVideoName>
{
public:
    enum
    {
        IDD = 3950
    };
    static constexpr int kNameEdit = 3965;
    static constexpr int kEnableBox = 3962;
    static constexpr int kNameLimit = 10;

    BEGIN_MSG_MAP(CWizardVideoName)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    explicit CWizardVideoName(CWizardVideoPanel* aPanel) : m_pVideoPanel(aPanel) {}
    CWizardVideoName(const CWizardVideoName&) = delete;
    CWizardVideoName& operator=(const CWizardVideoName&) = delete;
    ~CWizardVideoName() override;

    void OptionCancel();
    void SetEnable(BOOL aEnable) { m_bEnable = aEnable; }
    BOOL IsEnabled() const { return m_bEnable; }
    const CKwString& Name() const { return m_strName; }

    // Name cleaning: with aSpaces leading (trailing) ASCII spaces, else bytes 0xA1, dropped.
    static CKwString TrimLeft(const CKwString& aText, BOOL aSpaces);
    static CKwString TrimRight(const CKwString& aText, BOOL aSpaces);

    int m_nCameraIndex = 0;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void OnEditUpdate();
    const char* Section() const;

    HBRUSH m_hBrush = nullptr;
    CWizardVideoPanel* m_pVideoPanel;
    CPellamEditBox m_NameEdit;
    BOOL m_bEnable = FALSE;
    CKwString m_strName;
    BOOL m_bEnableAtOpening = FALSE;
    CKwString m_strNameAtOpening;
};
