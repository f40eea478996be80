#pragma once
// CSubConfTimeDlg: open entry and the limit of attendees of the sub-conference this controller is in; the frame
// reads both after IDOK and sends them. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CSubConfTimeDlg : public CDialogImpl<CSubConfTimeDlg>
{
public:
    enum
    {
        IDD = 237
    };
    static constexpr int kOpenEntryId = 1044;
    static constexpr int kLimitBoxId = 1045;
    static constexpr int kLimitId = 1069;

    BEGIN_MSG_MAP(CSubConfTimeDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    COMMAND_HANDLER(kLimitId, EN_UPDATE, OnLimitUpdate)
    COMMAND_ID_HANDLER(kOpenEntryId, OnOpenEntry)
    COMMAND_ID_HANDLER(kLimitBoxId, OnLimitBox)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CSubConfTimeDlg(CConfManage* aManage);
    CSubConfTimeDlg(const CSubConfTimeDlg&) = delete;
    CSubConfTimeDlg& operator=(const CSubConfTimeDlg&) = delete;
    ~CSubConfTimeDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // After IDOK: 1 to 20, or 21 for no limit.
    int m_nLimit = 5;
    int m_nOpenEntry = 0;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLimitUpdate(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnOpenEntry(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnLimitBox(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
