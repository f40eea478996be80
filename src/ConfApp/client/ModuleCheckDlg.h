#pragma once
// CModuleCheckDlg: one row per feature of the meeting with whether it works here and, when not, why, as its
// component tells. Run modally over the frame. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;
class CEditableListView;
class CSkinHeaderCtrl;

class KW_MEETCORE_EXPORT CModuleCheckDlg : public CDialogImpl<CModuleCheckDlg>
{
public:
    enum
    {
        IDD = 218
    };
    static constexpr int kListId = 1036;
    static constexpr int kRowCount = 7;
    static constexpr int kColumnCount = 4;
    static constexpr COLORREF kBack = 0xF3E8E0;
    static constexpr COLORREF kHeaderBack = 0xDBCABD;
    // Item data of a row: the feature works, or it does not.
    static constexpr LPARAM kRowReady = 0;
    static constexpr LPARAM kRowFailed = 1;

    BEGIN_MSG_MAP(CModuleCheckDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    REFLECT_NOTIFICATIONS() // the picture buttons and the list draw themselves
    END_MSG_MAP()

    explicit CModuleCheckDlg(CConfManage* aManage);
    CModuleCheckDlg(const CModuleCheckDlg&) = delete;
    CModuleCheckDlg& operator=(const CModuleCheckDlg&) = delete;
    ~CModuleCheckDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void InitList(HWND aList);
    void FillRows(HWND aList);

    CConfManage* m_pManage;
    HBRUSH m_hBrush = nullptr;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
    std::unique_ptr<CSkinHeaderCtrl> m_pHeader;
    std::unique_ptr<CEditableListView> m_pList;
};
