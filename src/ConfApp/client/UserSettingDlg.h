#pragma once
// CUserSettingDlg: a participant who knows the meeting's host key takes the host role. A refused key is told in
// the dialog's label and the dialog stays. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;
class CColorLabel;
class CFlatEdit;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CUserSettingDlg : public CDialogImpl<CUserSettingDlg>
{
public:
    enum
    {
        IDD = 190
    };
    static constexpr int kKeyId = 1029;
    static constexpr int kLabelId = 1030;
    static constexpr int kMaxKey = 20;
    // The meeting type's bit that lets a key holder become host while nobody is.
    static constexpr DWORD kHostlessTakeover = 1u << 11;

    BEGIN_MSG_MAP(CUserSettingDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CUserSettingDlg(CConfManage* aManage);
    CUserSettingDlg(const CUserSettingDlg&) = delete;
    CUserSettingDlg& operator=(const CUserSettingDlg&) = delete;
    ~CUserSettingDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // Whether aKey is the meeting's host key: exact and case-sensitive, in time that does not depend on where the
    // two differ. A meeting without a key has no key holder.
    static BOOL IsHostKey(const CKwString& aKey, const CKwString& aHostKey);

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed);
    // The label shows text aText; the key edit is emptied and focused.
    void Refuse(UINT aText);
    void TakeHostRole();

    CConfManage* m_pManage;
    std::unique_ptr<CFlatEdit> m_pKey;
    std::unique_ptr<CColorLabel> m_pLabel;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
