#pragma once
// CSubConfInviteDlg: attendees of the main meeting to invite into the sub-conference this controller is in; the
// frame sends the invitations after IDOK. Run modally. UI thread only.
#include <memory>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CSubConfInviteDlg : public CDialogImpl<CSubConfInviteDlg>
{
public:
    enum
    {
        IDD = 238
    };
    static constexpr int kListId = 1048;
    static constexpr int kColumnWidth = 200;
    // A roster status bit of attendees that are never invited.
    static constexpr DWORD kNotInvitable = 0x00200000u;

    BEGIN_MSG_MAP(CSubConfInviteDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CSubConfInviteDlg(CConfManage* aManage);
    CSubConfInviteDlg(const CSubConfInviteDlg&) = delete;
    CSubConfInviteDlg& operator=(const CSubConfInviteDlg&) = delete;
    ~CSubConfInviteDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // The node ids of the checked rows, in row order (rebuilt on OK and on Cancel).
    std::vector<DWORD> m_ChosenNodes;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
