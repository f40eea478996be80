#pragma once
// CConfWebaDlg: invites people to the meeting by e-mail through the web access library; the dialog stays open
// until the service accepts the invitation. Run modally. UI thread only; the library answers on this thread.
#include <memory>
#include <string>
#include <vector>

#include "IConfWeba.h"
#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CClipboardEdit;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CConfWebaDlg : public CDialogImpl<CConfWebaDlg>, public IConfWebaSink
{
public:
    enum
    {
        IDD = 8508
    };
    static constexpr int kAddressId = 1055;
    static constexpr int kAddressLimit = 512;
    static constexpr int kReadLimit = 32768;

    BEGIN_MSG_MAP(CConfWebaDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_HANDLER(kAddressId, EN_CHANGE, OnAddressChange)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CConfWebaDlg(CConfManage* aManage);
    CConfWebaDlg(const CConfWebaDlg&) = delete;
    CConfWebaDlg& operator=(const CConfWebaDlg&) = delete;
    ~CConfWebaDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // The addresses of a box's text (code page 936): blanks, tabs and line ends dropped; comma, semicolon and
    // their full-width forms end an address; empty ones are left out.
    static std::vector<std::string> SplitAddresses(const std::string& aText);
    // Letters, digits, "@", ".", "_" and "-" only, with exactly one "@".
    static bool IsValidAddress(const std::string& aAddress);

    void OnInviteByEmails(int aResult) override;
    void OnJoinConference(int aResult, CKwString& aLoaderUrl, CKwString& aLoaderSection,
                          CKwString& aConfSection) override;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnAddressChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

protected:
    // The process's web access object (tests put their own).
    virtual IConfWeba* GetWeba();

private:
    void InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed);
    void ShowFailure();

    CConfManage* m_pManage;
    IConfWeba* m_pWeba = nullptr;
    std::unique_ptr<CClipboardEdit> m_pAddress;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
