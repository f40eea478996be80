/*
 * Maps three left-button messages to one handler that feeds the drag object, and reflects
 * notifications from child controls back to them.
 */
#pragma once
// CAtnToolBarCaption: the strip over a floating tool bar, with the caption text; dragging it moves the bar.
#include "KwAtlWindow.h"
#include "palette/AtnToolBarDrag.h"
#include "palette/CColorLabel.h"

class CAtnToolBar;

class CAtnToolBarCaption : public CWindowImpl<CAtnToolBarCaption>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CAtnToolBarCaption)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CAtnToolBarCaption(CAtnToolBar& aBar) : m_Bar(aBar) {}

    CColorLabel& Label() { return m_Label; }
    CAtnToolBarDrag& Drag() { return m_Drag; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // Returning 1 reports the background as erased; OnPaint fills the whole client area itself, so
    // an extra erase would only flicker.
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouse(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    // Held by reference, so the bar has to outlive this window.
    CAtnToolBar& m_Bar;
    CColorLabel m_Label;
    // Separate from the panel's drag object: each keeps its own host and state, so SetHost is
    // needed on both.
    CAtnToolBarDrag m_Drag;
    COLORREF m_BkColor = RGB(111, 144, 193);
};
