#pragma once
// CNoticeDlg: the controller's modeless notice (template 275): a title, a text and a close button. Show makes it
// centred over the main window the first time and puts the newest text in it after that. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CNoticeDlg : public CDialogImpl<CNoticeDlg>
{
public:
    enum
    {
        IDD = 275
    };
    static constexpr int kTextId = 1097;
    static constexpr int kCloseId = 1098;

    BEGIN_MSG_MAP(CNoticeDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kCloseId, OnCloseButton)
    COMMAND_ID_HANDLER(IDCANCEL, OnCloseButton)
    REFLECT_NOTIFICATIONS() // the owner-drawn button draws itself
    END_MSG_MAP()

    explicit CNoticeDlg(CConfManage* aManage);
    CNoticeDlg(const CNoticeDlg&) = delete;
    CNoticeDlg& operator=(const CNoticeDlg&) = delete;
    ~CNoticeDlg() override;

    // Title and text for the window made next.
    void SetText(const CKwString& aTitle, const CKwString& aText);
    // Shows aText under aTitle: the window made when there is none, else given the new texts and raised.
    void Show(const CKwString& aTitle, const CKwString& aText);
    const CKwString& GetTitle() const { return m_strTitle; }
    const CKwString& GetText() const { return m_strText; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCloseButton(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pClose;
    CKwString m_strTitle;
    CKwString m_strText;
};
