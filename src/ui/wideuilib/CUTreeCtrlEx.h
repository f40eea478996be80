#pragma once
// A system tree view with four row colours (selected or not, with or without item data), folders that open and
// close with one click while their pictures move to the next image and back, and a message to the parent (1125,
// posted: wParam the item) when the icon of a leaf is clicked. Attached to an existing tree view; its parent must
// reflect notifications to it. User-interface thread only.
#include "KwAtlWindow.h"
#include "KwControlsTreeView.h"
#include "WideUiLibExport.h"

#define UWM_TREE_LEAF_ICON (WM_USER + 101)

class KW_WIDEUILIB_EXPORT CUTreeCtrlEx : public CWindowImpl<CUTreeCtrlEx, CWindow, CControlWinTraits>
{
public:
    CUTreeCtrlEx();
    CUTreeCtrlEx(const CUTreeCtrlEx& aOther);
    CUTreeCtrlEx& operator=(const CUTreeCtrlEx& aOther);
    ~CUTreeCtrlEx() override;

    BOOL SubclassWindow(HWND aWindow);

    BEGIN_MSG_MAP(CUTreeCtrlEx)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CLICK, OnClick)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_DBLCLK, OnClick)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    END_MSG_MAP()

    LRESULT OnClick(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled);
    // For derived controls that route a double click here: a row click hit-tested at x = 42 of the row.
    LRESULT OnLButtonDBCLK(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // The colours apply once this was called; 1.
    int InitTreeCtrl();
    void SetTreeColor(COLORREF aSelected, COLORREF aPlain, COLORREF aSelectedWithData, COLORREF aPlainWithData);
    void SetTreeItemTextColor(COLORREF aColor);

private:
    void RowClick(POINT aClient);

    COLORREF m_crSelected = RGB(209, 232, 242);
    COLORREF m_crPlain = RGB(255, 255, 255);
    COLORREF m_crSelectedWithData = RGB(198, 230, 183);
    COLORREF m_crPlainWithData = RGB(255, 255, 255);
    COLORREF m_crText = RGB(0, 0, 0);
    int m_bInit = 0;
};
