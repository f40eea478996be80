#pragma once
// CSubConfDocDlg: when a sub-conference ends, its host ticks the shared documents to hand back to the main
// conference; OK hands over exactly the ticked ones. Run modally. UI thread only.
#include <memory>
#include <vector>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CSubConfDocDlg : public CDialogImpl<CSubConfDocDlg>
{
public:
    enum
    {
        IDD = 8507
    };
    static constexpr int kListId = 1054;

    BEGIN_MSG_MAP(CSubConfDocDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CSubConfDocDlg(CConfManage* aManage);
    CSubConfDocDlg(const CSubConfDocDlg&) = delete;
    CSubConfDocDlg& operator=(const CSubConfDocDlg&) = delete;
    ~CSubConfDocDlg() override;

    // Over the client's resource library, which the core's module names.
    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);
    HWND Create(HWND aParent, LPARAM aInit = 0);

    // Whether the document-sharing component is there and holds a document.
    BOOL HasDocuments() const;
    // The ids of the ticked rows, in row order.
    std::vector<DWORD> GetCheckedDocuments() const;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void InitList();
    void InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed);

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
};
