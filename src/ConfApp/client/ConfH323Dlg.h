#pragma once
// CConfH323Dlg: brings an H.323 terminal into the meeting through an H.323 server, dialling out or letting it call
// in. Servers and addresses used before are offered again from two files of the client's folder, one entry a
// line (CR LF). Run modally. UI thread only.
#include <memory>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;
class CFlatComboBox;
class CPellamBmpButton;
class CUEditBox;

class KW_MEETCORE_EXPORT CConfH323Dlg : public CDialogImpl<CConfH323Dlg>
{
public:
    enum
    {
        IDD = 266
    };
    static constexpr int kServerId = 1086;
    static constexpr int kAddressId = 1088;
    static constexpr int kNameId = 1090;
    static constexpr int kRefreshId = 1093;
    static constexpr int kCallId = 1094;
    static constexpr int kClearId = 1097;
    static constexpr int kMaxName = 20;
    static constexpr const char* kServerFile = "h323server.ini";
    static constexpr const char* kAddressFile = "h323ip.ini";

    BEGIN_MSG_MAP(CConfH323Dlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_HANDLER(kNameId, EN_CHANGE, OnTextChange)
    COMMAND_CODE_HANDLER(CBN_EDITCHANGE, OnTextChange)
    COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelChange)
    COMMAND_ID_HANDLER(kCallId, OnCall)
    COMMAND_ID_HANDLER(kClearId, OnClear)
    COMMAND_ID_HANDLER(kRefreshId, OnRefresh)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the flat lists and the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CConfH323Dlg(CConfManage* aManage);
    CConfH323Dlg(const CConfH323Dlg&) = delete;
    CConfH323Dlg& operator=(const CConfH323Dlg&) = delete;
    ~CConfH323Dlg() override;

    // 1: the terminal calls in; 0: it is dialled.
    void SetCallIn(int aCallIn) { m_nCallIn = aCallIn; }
    void SetTitle(const CKwString& aTitle) { m_strTitle = aTitle; }
    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // Appends the entries of the file of that name in the client's folder to aList: whole lines, CR and LF cut,
    // each once; empty lines are left out.
    static void InitIPList(std::vector<CKwString>& aList, const char* aFileName);
    // Appends aEntry and CR LF to the file of that name in the client's folder, making it when it is missing.
    static void SaveIPToFile(const CKwString& aEntry, const char* aFileName);
    // The conference's answer to the last invitation: on success its server and address are remembered in the
    // controller's lists and their files, each once, and the address counts as brought in.
    static void OnInviteAnswer(CConfManage* aManage, int aResult, const CKwString& aUserName);

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTextChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSelChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCall(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnClear(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnRefresh(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void InitList(CFlatComboBox& aList, int aId, const std::vector<CKwString>& aEntries);
    // The call button enabled exactly when server, address and name all hold text; a list whose selection just
    // changed (aSelected) counts with its selected item.
    void UpdateCall(int aSelected);

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pRefresh;
    std::unique_ptr<CPellamBmpButton> m_pCall;
    std::unique_ptr<CPellamBmpButton> m_pClear;
    std::unique_ptr<CFlatComboBox> m_pServers;
    std::unique_ptr<CFlatComboBox> m_pAddresses;
    std::unique_ptr<CUEditBox> m_pName;
    int m_nCallIn = 0;
    CKwString m_strTitle;
    HBRUSH m_hBrush = nullptr;
};
