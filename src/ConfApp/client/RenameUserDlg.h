#pragma once
// CRenameUserDlg: changes an attendee's displayed name. The new name goes to the conference as a roster update;
// the record given is left as it is. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;
class CQuenRosterInfo;
class CUEditBox;

class KW_MEETCORE_EXPORT CRenameUserDlg : public CDialogImpl<CRenameUserDlg>
{
public:
    enum
    {
        IDD = 277
    };
    static constexpr int kNameId = 1090;
    static constexpr int kMaxName = 20;

    BEGIN_MSG_MAP(CRenameUserDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_HANDLER(kNameId, EN_CHANGE, OnNameChange)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    CRenameUserDlg(CConfManage* aManage, CQuenRosterInfo* aUser);
    CRenameUserDlg(const CRenameUserDlg&) = delete;
    CRenameUserDlg& operator=(const CRenameUserDlg&) = delete;
    ~CRenameUserDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNameChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    CQuenRosterInfo* m_pUser;
    std::unique_ptr<CUEditBox> m_pName;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
    HBRUSH m_hBrush = nullptr;
};
