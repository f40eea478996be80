#pragma once
// CNumberInputDlg: the two numbers of a video loop, the interval in seconds and the number of video windows,
// read by the caller after IDOK. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CFlatEdit;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CNumberInputDlg : public CDialogImpl<CNumberInputDlg>
{
public:
    enum
    {
        IDD = 8510
    };
    static constexpr int kIntervalId = 1081;
    static constexpr int kCountId = 1084;
    static constexpr int kMinInterval = 30;

    BEGIN_MSG_MAP(CNumberInputDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CNumberInputDlg(CConfManage* aManage);
    CNumberInputDlg(const CNumberInputDlg&) = delete;
    CNumberInputDlg& operator=(const CNumberInputDlg&) = delete;
    ~CNumberInputDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    int m_nInterval = kMinInterval;
    int m_nCount = 1;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed);
    // The edit's text as a decimal number; FALSE when it holds none.
    BOOL ReadNumber(int aId, int& aValue) const;
    void Refuse(UINT aText);

    CConfManage* m_pManage;
    std::unique_ptr<CFlatEdit> m_pInterval;
    std::unique_ptr<CFlatEdit> m_pCount;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
