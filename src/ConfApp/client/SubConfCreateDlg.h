#pragma once
// CSubConfCreateDlg: a new sub-conference of the main meeting: its name, leader, attendees to invite, limit of
// attendees, open entry and whether the creator enters. OK builds the record and asks the main conference to
// create it; the panel keeps what the answer needs. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSubConference.h"

class CConfManage;
class CPellamBmpButton;
class CSubConfManage;

class KW_MEETCORE_EXPORT CSubConfCreateDlg : public CDialogImpl<CSubConfCreateDlg>
{
public:
    enum
    {
        IDD = 255
    };
    static constexpr int kListId = 1074;
    static constexpr int kNameId = 1075;
    static constexpr int kEnterId = 1076;
    static constexpr int kLimitBoxId = 1078;
    static constexpr int kLeaderId = 1079;
    static constexpr int kOpenEntryId = 1044;
    static constexpr int kLimitId = 1135;
    static constexpr int kMaxName = 64;
    static constexpr int kColumnWidth = 200;
    static constexpr DWORD kNotInvitable = 0x00200000u;
    static constexpr DWORD kManageRight = 0x00020000u;
    static constexpr DWORD kSubConfFlag = 0x80000000u;

    BEGIN_MSG_MAP(CSubConfCreateDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColorStatic)
    COMMAND_HANDLER(kLimitId, EN_UPDATE, OnLimitUpdate)
    COMMAND_ID_HANDLER(kEnterId, OnEnter)
    COMMAND_ID_HANDLER(kLimitBoxId, OnLimitBox)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    CSubConfCreateDlg(CConfManage* aManage, CSubConfManage* aPanel);
    CSubConfCreateDlg(const CSubConfCreateDlg&) = delete;
    CSubConfCreateDlg& operator=(const CSubConfCreateDlg&) = delete;
    ~CSubConfCreateDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);
    // The record OK built last (its password included).
    const CQuenSubConference& GetRecord() const { return m_Record; }
    // 32 hex digits from 128 random bits of the system's generator; empty when it gives none.
    static CKwString MakePassword();

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLimitUpdate(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnEnter(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnLimitBox(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void Fill();
    void Refuse(UINT aText);
    DWORD SelfUserId() const;
    // The new sub-conference asked of the main conference; the panel keeps what its answer needs.
    void Create();

    CConfManage* m_pManage;
    CSubConfManage* m_pPanel;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
    CQuenSubConference m_Record;
};
