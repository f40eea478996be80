#pragma once
// List view wrappers. CUListViewCtrlS fills and reads a list view in UTF-16 through its handle. CUListViewCtrl binds a
// dialog's report-style list view and paints every cell itself, rows in two alternating colours with grid lines,
// and can show the hovered row's first-column text in a tool tip; its owner passes the list's WM_NOTIFY messages
// (custom draw, the tool tip's text request) on to it as WM_NOTIFY. CUListView is a bare list view window object.
// UI thread only.
#include "KwAtlMisc.h"
#include "KwAtlWindow.h"
#include "KwControlsListView.h"
#include "KwControlsToolTips.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUListViewCtrlS
{
public:
    CUListViewCtrlS(HWND aWindow = nullptr) : m_hWnd(aWindow) {}
    CUListViewCtrlS(const CUListViewCtrlS& aOther) = default;
    CUListViewCtrlS& operator=(const CUListViewCtrlS& aOther) = default;
    CUListViewCtrlS& operator=(HWND aWindow)
    {
        m_hWnd = aWindow;
        return *this;
    }
    ~CUListViewCtrlS() = default;
    operator HWND() const { return m_hWnd; }

    // A row with these fields (sub-item 0); the new index or -1.
    int InsertItem(UINT aMask, int aItem, LPCWSTR aText, UINT aState, UINT aStateMask, int aImage, LPARAM aData);
    // Sub-item 0 inserts a row (the new index or -1); another sets that cell's text and image (the item or -1).
    int AddItem(int aItem, int aSubItem, LPCWSTR aText, int aImage = -1);
    int GetItemText(int aItem, int aSubItem, LPWSTR aBuffer, int aLength) const;
    BOOL SetItemText(int aItem, int aSubItem, LPCWSTR aText);
    // TRUE without a change when the cell already has the image.
    BOOL SetItemImage(int aItem, int aSubItem, int aImage);

    HWND m_hWnd;
};

class KW_WIDEUILIB_EXPORT CUListViewCtrl : public CWindowImpl<CUListViewCtrl, CWindow>
{
public:
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CUListViewCtrl"), reinterpret_cast<LPCWSTR>(u"SysListView32"))

    CUListViewCtrl();
    CUListViewCtrl(const CUListViewCtrl& aOther);
    CUListViewCtrl& operator=(const CUListViewCtrl& aOther);
    ~CUListViewCtrl() override;

    BEGIN_MSG_MAP(CUListViewCtrl)
    MESSAGE_RANGE_HANDLER(WM_MOUSEMOVE, WM_MBUTTONDBLCLK, OnMouseMessage)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    NOTIFY_CODE_HANDLER(TTN_GETDISPINFOW, OnToolTipText)
    DEFAULT_REFLECTION_HANDLER()
    NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    END_MSG_MAP()

    // Binds the list view; with aToolTips a tool tip shows the hovered row. FALSE when it cannot be bound.
    BOOL SubclassWindow(HWND aWindow, BOOL aToolTips);
    // Lets go of the window (the tool tip goes first); NULL when another subclass lies on top and aForce is not set.
    HWND UnsubclassWindow(BOOL aForce = FALSE);
    void DeactivateTip();
    int GetCurItem() const { return m_nTipItem; }
    void SetFontColor(COLORREF aColor);
    void ForceMeasureItemMessage();
    void MeasureItem(LPMEASUREITEMSTRUCT aItem);
    void DeleteItem(int aItem);
    void DeleteItem(DELETEITEMSTRUCT* aItem);
    void GetCellRect(int aColumn, const CRect& aItem, CRect& aCell);
    COLORREF GetGridColor() const { return m_clrGrid; }
    HWND GetToolTipWindow() const { return m_hToolTip; }

    LRESULT OnMouseMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnToolTipText(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled);
    DWORD OnPrePaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnPostPaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnItemPrePaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnItemPostPaint(int aId, LPNMCUSTOMDRAW aDraw);
    DWORD OnSubItemPrePaint(int aId, LPNMCUSTOMDRAW aDraw);

private:
    void CreateToolTip();
    void DestroyToolTip();

    BOOL m_bHandledCD = FALSE;
    COLORREF m_clrGrid;
    COLORREF m_clrText;
    HFONT m_hFont = nullptr;
    HWND m_hToolTip = nullptr;
    int m_nTipItem = -1;
    char16_t m_szTipText[261] = {};
};

class KW_WIDEUILIB_EXPORT CUListView : public CWindowImpl<CUListView, CWindow>
{
public:
    DECLARE_WND_SUPERCLASS(nullptr, reinterpret_cast<LPCWSTR>(u"SysListView32"))

    CUListView() = default;
    CUListView(const CUListView& aOther);
    CUListView& operator=(const CUListView& aOther);
    ~CUListView() override = default;

    BEGIN_MSG_MAP(CUListView)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
};
