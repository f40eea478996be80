/*
 * Routes the panel's window messages and holds the state that its layout and painting read.
 * Messages from child controls that no handler takes are reflected back to the child, which the
 * owner-drawn combo boxes depend on for drawing and for reporting a choice.
 */
#pragma once
// CAtnToolBarPanel: the tool bar's row of buttons with its grip; it keeps the dock position, and dragging it while
// docked moves the bar.
#include "KwAtlWindow.h"
#include "palette/AtnToolBarDrag.h"
#include "palette/AtnToolBarLayout.h"

class CAtnToolBar;

class CAtnToolBarPanel : public CWindowImpl<CAtnToolBarPanel>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CAtnToolBarPanel)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(kOpenList, OnOpenList)
    MESSAGE_HANDLER(kOwnerComboSelect, OnOwnerComboSelect)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    static constexpr UINT kOpenList = 4124;
    // Has to equal CZMComboBox::kSelect, which the combo box sends to its parent; change both
    // together.
    static constexpr UINT kOwnerComboSelect = 5124;

    explicit CAtnToolBarPanel(CAtnToolBar& aBar) : m_Bar(aBar) {}

    int GetDockPosition() const { return m_nDockPosition; }
    // Only stores the value: buttons move at the next WM_SIZE and the grip changes at the next
    // paint, so set it before resizing the panel.
    void SetDockPosition(int aPosition) { m_nDockPosition = aPosition; }
    void SetBkColor(COLORREF aColor) { m_BkColor = aColor; }
    CAtnToolBarDrag& Drag() { return m_Drag; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOpenList(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOwnerComboSelect(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouse(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    // The handlers call into the bar, so it must outlive the panel's window.
    CAtnToolBar& m_Bar;
    int m_nDockPosition = kAtnDockTop;
    CAtnToolBarDrag m_Drag;
    COLORREF m_BkColor = RGB(212, 208, 200);
};
