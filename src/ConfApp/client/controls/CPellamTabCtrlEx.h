#pragma once
// CPellamTabCtrlEx: the settings wizard's tab strip (window class "PellamTabCtrlEx"): owned items drawn side by
// side in the strip's colours, scrolled sideways through a small scroll bar when they do not fit; a click on another
// item makes it active and tells the parent (WM_NOTIFY code 101, also for a click beside every item). UI thread only.
#include <string>
#include <vector>

#include "KwAtlWindow.h"

class CPellamTabCtrlEx : public CWindowImpl<CPellamTabCtrlEx>
{
public:
    static constexpr UINT kClickNotification = 101;
    static constexpr COLORREF kLineColor = RGB(156, 156, 156);

    enum EState
    {
        STATE_INACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_HIDDEN = 2,
    };

    struct CTabItem
    {
        std::string m_strText;
        DWORD_PTR m_nData = 0;
        int m_nWidth = 0; // pixels for the text
        int m_nValue = 0; // kept for the owner
        int m_nState = STATE_INACTIVE;
        RECT m_Rect{}; // where it was drawn last
    };

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"PellamTabCtrlEx"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CPellamTabCtrlEx)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_HSCROLL, OnHScroll)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnIgnored)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnIgnored)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnIgnored)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnIgnored)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnIgnored)
    MESSAGE_HANDLER(WM_TIMER, OnIgnored)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    CPellamTabCtrlEx(COLORREF aBack, COLORREF aInactive, COLORREF aActive, COLORREF aHead);
    CPellamTabCtrlEx(const CPellamTabCtrlEx&) = delete;
    CPellamTabCtrlEx& operator=(const CPellamTabCtrlEx&) = delete;
    ~CPellamTabCtrlEx() override;

    // Before the window is created.
    void SetColors(COLORREF aBack, COLORREF aInactive, COLORREF aActive, COLORREF aHead);
    // Appends an item (a null text is empty); with aMakeActive it becomes the active item. 0.
    int AddItem(const char* aText, DWORD_PTR aData, int aWidth, int aValue, BOOL aMakeActive);
    CTabItem* GetActiveItem() const { return m_pActive; }
    CTabItem* FindItemByData(DWORD_PTR aData) const;
    // -1 (and no change) for a null item, an item equal to aNewActive, fewer than 2 items, a new active item not in
    // the strip or, with none given, a first item that is the item itself; else 0.
    int RemoveItem(CTabItem* aItem, CTabItem* aNewActive, BOOL aRedraw);
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    CTabItem* GetItem(int aIndex) const { return m_Items[static_cast<size_t>(aIndex)]; }
    HWND GetScrollBar() const { return m_hScroll; }
    int GetScrollPosition() const { return m_nScrollPos; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnIgnored(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

protected:
    // The three painting steps, in this order.
    virtual void DrawBackground(HDC aDc, const RECT& aClient);
    virtual void DrawBaseLine(HDC aDc, const RECT& aClient);
    virtual void DrawItems(HDC aDc, const RECT& aClient);

private:
    void FreeObjects();
    int VisibleCount(const RECT& aClient) const;

    std::vector<CTabItem*> m_Items;
    COLORREF m_BackColor;
    COLORREF m_InactiveColor;
    COLORREF m_ActiveColor;
    COLORREF m_HeadColor;
    HBRUSH m_hBack = nullptr;
    HBRUSH m_hInactive = nullptr;
    HBRUSH m_hActive = nullptr;
    HBRUSH m_hHead = nullptr;
    HPEN m_hLine = nullptr;
    HFONT m_hFont = nullptr;
    UINT m_nId = 0;
    CTabItem* m_pActive = nullptr;
    HWND m_hScroll = nullptr;
    int m_nScrollPos = 0;
};
