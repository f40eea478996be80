#pragma once
// CAtnDropDownWnd: the pop-up list of one button group's items; picking an item tells the bar and hides the list.
#include <memory>
#include <vector>

#include "KwAtlWindow.h"

class CAtnToolBar;
class CAtnBitmapButton;

class CAtnDropDownWnd : public CWindowImpl<CAtnDropDownWnd>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CAtnDropDownWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CAtnDropDownWnd(CAtnToolBar& aBar, int aGroup);
    ~CAtnDropDownWnd() override;

    int GetGroup() const { return m_nGroup; }
    void SetBkColor(COLORREF aColor) { m_BkColor = aColor; }
    void SetFixedRect(const RECT& aRect)
    {
        m_rcFixed = aRect;
        m_bHasRect = true;
    }
    size_t GetItemCount() const { return m_Items.size(); }
    CAtnBitmapButton* GetItem(size_t aIndex) const { return m_Items[aIndex].get(); }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetMinMaxInfo(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CAtnToolBar& m_Bar;
    int m_nGroup;
    std::vector<std::unique_ptr<CAtnBitmapButton>> m_Items;
    COLORREF m_BkColor = RGB(150, 150, 150);
    RECT m_rcFixed{0, 0, 0, 0};
    bool m_bHasRect = false;
};
