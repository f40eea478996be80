#pragma once
// CUserChoiceDlg: whose video to watch. A modeless, topmost dialog over the attendee list's rows of the attendees
// that can send video (one row a camera, or the attendee's name for a single camera); a click on a row's mark
// opens or cancels that video view through the attendee list window's requests. In single-choice mode choosing
// another row cancels the one chosen before. The marks change at once, the states when the conference reports
// them. UI thread only.
#include <memory>
#include <vector>

#include "CVLListCtrl.h"
#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwGdiImageLists.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "QuenRosterInfo.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CUserChoiceDlg : public CDialogImpl<CUserChoiceDlg>, public IVisitorListSink
{
public:
    enum
    {
        IDD = 8511
    };
    static constexpr int kCloseId = 1099;
    static constexpr int kListId = VL_LINK_BUTTON_ID;
    static constexpr int kStripHeight = 50;
    // The marks of the picture strip: multiple choice on and off, single choice on and off.
    static constexpr int kMarkChecked = 0;
    static constexpr int kMarkUnchecked = 1;
    static constexpr int kMarkChosen = 3;
    static constexpr int kMarkNotChosen = 4;

    BEGIN_MSG_MAP(CUserChoiceDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kCloseId, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    REFLECT_NOTIFICATIONS() // the list and the button draw themselves
    END_MSG_MAP()

    explicit CUserChoiceDlg(CConfManage* aManage);
    CUserChoiceDlg(const CUserChoiceDlg&) = delete;
    CUserChoiceDlg& operator=(const CUserChoiceDlg&) = delete;
    ~CUserChoiceDlg() override;

    // 0 single choice, 1 multiple choice; both before the window is made.
    void SetChoiceMode(int aMode) { m_nMode = aMode; }
    void SetAnchorWnd(HWND aAnchor) { m_hAnchor = aAnchor; }
    // Raises the open dialog, or makes it over aOwner (the active window when none).
    void Open(HWND aOwner);

    int GetChoiceMode() const { return m_nMode; }
    int GetChosenRow() const { return m_nChosen; }
    CVLListCtrl& GetList() { return m_List; }
    int GetRowCount() const;
    int GetRowMark(int aRow) const;
    const std::vector<CQuenRosterInfo>& GetListedUsers() const { return m_Users; }

    // IVisitorListSink: every row's mark is a button.
    void OnLinkCtrlClick(HWND aList, int aItem, int aFlag) override;
    BOOL IsLinkItem(int) override { return TRUE; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void Fill();
    void SetRowMark(int aRow, int aMark);
    LPARAM RowData(int aRow) const;

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pClose;
    CVLListCtrl m_List;
    HIMAGELIST m_hImages = nullptr;
    int m_nMode = 0;
    int m_nChosen = -1;
    HWND m_hAnchor = nullptr;
    HBRUSH m_hWhite = nullptr;
    HBRUSH m_hStrip = nullptr;
    std::vector<CQuenRosterInfo> m_Users;
};
