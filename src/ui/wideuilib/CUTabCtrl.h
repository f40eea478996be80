#pragma once
// An owner-drawn strip of tabs, each addressed by a 32-bit value of the owner's (a page, a document, a browser tab),
// with a close sign on the active tab, an add-new area right of the last tab, tooltips and, in the scrolling kinds, a
// scroll bar that pages through tabs that do not fit. Clicks reach the parent as WM_NOTIFY (wParam the tab's value,
// codes 101 activated, 102 close sign, 103 add-new area) and the two virtual hooks. Kinds (SetAppType, before the
// window is made): 1 plain, 2 with a scroll bar, 3 with a scroll bar and full names. With AddNew set, the add-new
// button window stands on the add-new area, and its click counts as a click in the area. User-interface thread only.
#include <vector>

#include "CUTabItem.h"
#include "KwAtlWindow.h"
#include "KwControlsToolTips.h"
#include "WideUiLibExport.h"

#define UN_TABN_ACTIVATED 101
#define UN_TABN_CLOSE 102
#define UN_TABN_ADDNEW 103

class CUTabAddNewBtn;

class KW_WIDEUILIB_EXPORT CUTabCtrl : public CWindowImpl<CUTabCtrl, CWindow, CControlWinTraits>
{
public:
    static CWndClassInfo& GetWndClassInfo();

    CUTabCtrl(UINT aId, COLORREF aBackground, COLORREF aItemBackground, COLORREF aSelectedItemBackground,
              COLORREF aItemTopHead, COLORREF aSplitLine);
    ~CUTabCtrl() override;
    // No two strips may own the same tabs or GDI objects: a strip is not copied.
    CUTabCtrl(const CUTabCtrl&) = delete;
    CUTabCtrl& operator=(const CUTabCtrl&) = delete;

    // The strip's window, a child of aParent, bound to this object before its first message.
    HWND Create(HWND aParent, RECT aRect, LPCWSTR aName = nullptr, DWORD aStyle = 0, DWORD aExStyle = 0,
                UINT_PTR aId = 0, LPVOID aParam = nullptr);

    BEGIN_MSG_MAP(CUTabCtrl)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_HSCROLL, OnHScroll)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    NOTIFY_CODE_HANDLER(TTN_GETDISPINFOW, OnGetDisplayText)
    NOTIFY_CODE_HANDLER(TTN_SHOW, OnTipShow)
    NOTIFY_CODE_HANDLER(TTN_POP, OnTipPop)
    END_MSG_MAP()

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetDisplayText(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnTipShow(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnTipPop(int aId, LPNMHDR aHeader, BOOL& aHandled);
    // Kept for derived strips; each does nothing and answers 0.
    LRESULT OnRename(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCancelRename(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMenuRButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHitTest(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTipLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEditDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // Hooks for derived strips: after a close click in kind 1 while a tab is still active, and after an
    // activation click. Both answer 0 here.
    virtual int OnClosePage(DWORD aUserData, int aIndex);
    virtual int OnActivePage(DWORD aUserData, int aIndex);
    virtual void PaintTabCtrlBkgnd(HDC aDc, RECT aRect);
    virtual void PaintTabItems(HDC aDc, RECT aRect);
    virtual void PaintItemSplitLine(HDC aDc, POINT aFrom, POINT aTo);

    // Tabs. Values of "none" are (DWORD)-1 where the operation says -1.
    int AddTabItem(LPCWSTR aText, DWORD aUserData, int aWidth, int aHeight, BOOL aActive);
    int AddTabItem(CUTabItem* aItem, BOOL aActive);
    DWORD RemoveTabItemByUserData(DWORD aUserData);
    int RemoveTabItem(CUTabItem* aItem, CUTabItem* aNewActive, BOOL aRepaint);
    int SetActiveItem(DWORD aUserData);
    int SetCurSelByData(DWORD aUserData);
    int CloseAndSetActiveItem(int aIndex);
    int ActiveItemByIndex(int aIndex);
    int SetActiveItemInfo(CUTabItem* aItem);
    CUTabItem* GetActiveItemInfo();
    DWORD GetCurSelData();
    int GetCurSelIndex();
    int GetItemCount();
    DWORD GetItemData(int aPosition);
    int GetIndexByItemData(DWORD aUserData);
    DWORD GetItemDataByIndex(int aIndex);
    CUTabItem* GetTabItemInfoByItemUserData(DWORD aUserData);
    CUTabItem* PreItem(DWORD aUserData);
    CUTabItem* PostItem(DWORD aUserData);
    CUTabItem* FrontItem();
    CUTabItem* BackItem();
    CUTabItem* GetLastVisibleItem();
    CUTabItem* HitTest();
    CUTabItem* HitTest(POINT aPoint);
    void SetItemTextByItemUserData(LPCWSTR aText, DWORD aUserData);
    void SetItemText(LPCWSTR aText);
    void SetToolTip(DWORD aUserData, LPCWSTR aText);

    // Drawing steps.
    void PaintTabFootLine(HDC aDc, RECT aStrip);
    void PaintActiveTabItems(HDC aDc, CUTabItem* aItem, RECT aRect);
    void PaintInactiveTabItems(HDC aDc, CUTabItem* aItem, RECT aRect);
    void PaintDisableTabItems(HDC aDc, CUTabItem* aItem, RECT aRect);
    void PaintAddNewBtn(HDC aDc, RECT aRect);
    void DrawCloseSignBtn(HDC aDc, RECT aArea);

    // Settings; the colour, item width and left margin setters repaint.
    void CtrlBkColor(COLORREF aColor);
    void CtrlItemBkColor(COLORREF aColor);
    void CtrlItemSelectedBkColor(COLORREF aColor);
    void CtrlItemTopHeadColor(COLORREF aColor);
    void CtrlSplitLineColor(COLORREF aColor);
    void CtrlEachItemWidth(int aWidth);
    void CtrlLeftMargin(int aMargin);
    void ItemTopPadding(int aPadding);
    void ItemBottonpadding(int aPadding);
    void CtrlDrawCloseBtn(BOOL aDraw);
    // The caller keeps these bitmaps alive.
    void SetTabCloseBtnBmp(HBITMAP aBitmap);
    void SetTabItemBkBmp(HBITMAP aBitmap);
    void SetTabAddNewBtnBmp(HBITMAP aBitmap);
    void AddNew(BOOL aAddNew);
    void SetAddNewBtnResID(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled);
    void EnableToolTip(BOOL aEnable);
    BOOL IsToolTipEnable();
    void DumOperation(BOOL aInert);
    BOOL GetDummy();
    void DumCloseOperation(BOOL aInert);
    BOOL GetDummyClose();
    void DumChangeItem(BOOL aInert);
    BOOL GetDummyChangeItem();
    void Lock(BOOL aLock);
    void SetAppType(int aKind);
    // The scroll bar's place for a strip rectangle.
    RECT ScrollBarRect(RECT aStrip);
    // The add-new button window (made at window creation when AddNew is set), or NULL.
    HWND GetAddNewBtn() const;

    UINT m_nID;
    HFONT m_hFont = nullptr;

private:
    struct CULayout
    {
        bool m_bScrolling = false;
        int m_nVisible = 0;
    };
    CULayout Layout(RECT aStrip, bool aMoveScrollBar);
    LRESULT Notify(UINT aCode, DWORD aUserData);
    void AddNewClicked();
    void PlaceAddNewBtn();
    void Repaint();
    void Renumber();
    void DrawTab(HDC aDc, CUTabItem* aItem, RECT aRect);
    // The shown name centred in the tab's area (fitted to the item width in kind 1).
    void DrawItemText(HDC aDc, CUTabItem* aItem, RECT aArea);
    RECT ItemArea(CUTabItem* aItem, RECT aRect);
    void ReplaceBrush(HBRUSH& aBrush, COLORREF& aColor, COLORREF aNew);

    std::vector<CUTabItem*> m_Items;
    COLORREF m_crBackground;
    COLORREF m_crItemBackground;
    COLORREF m_crSelectedItemBackground;
    COLORREF m_crItemTopHead;
    COLORREF m_crSplitLine;
    HBRUSH m_hBackground = nullptr;
    HBRUSH m_hItemBackground = nullptr;
    HBRUSH m_hSelectedItemBackground = nullptr;
    HBRUSH m_hItemTopHead = nullptr;
    HPEN m_hSplitLine = nullptr;
    int m_nEachItemWidth = 90;
    int m_nItemTopPadding = 2;
    int m_nItemBottomPadding = 0;
    int m_nSideWidth = 30;
    int m_nLeftMargin = 20;
    BOOL m_bAddNew = FALSE;
    CUTabItem* m_pActiveItem = nullptr;
    HWND m_hScrollBar = nullptr;
    BOOL m_bInert = FALSE;
    BOOL m_bInertClose = FALSE;
    BOOL m_bDrawCloseSign = TRUE;
    BOOL m_bFixedSelection = FALSE;
    HBITMAP m_hCloseBmp = nullptr;
    int m_nCloseBmpWidth = 0;
    int m_nCloseBmpHeight = 0;
    HBITMAP m_hItemBkBmp = nullptr;
    HBITMAP m_hAddNewBmp = nullptr;
    UINT m_nAddNewIds[4] = {0, 0, 0, 0};
    CUTabAddNewBtn* m_pAddNewBtn = nullptr;
    BOOL m_bToolTip = TRUE;
    HWND m_hToolTip = nullptr;
    TOOLINFOW m_ToolInfo{};
    BOOL m_bTracking = FALSE;
    RECT m_rcAddNew{0, 0, 0, 0};
    BOOL m_bLock = FALSE;
    int m_nAppType = 1;
};
