#pragma once
// CFlatEdit: a dialog's edit control with a flat one-pixel frame in its border colour over an inner ring in the
// face colour (read-only or disabled) or the window colour; Ctrl+A selects everything. UI thread only.
#include "KwAtlWindow.h"

class CFlatEdit : public CWindowImpl<CFlatEdit>
{
public:
    static constexpr COLORREF kReadOnlyRing = RGB(236, 233, 216);

    BEGIN_MSG_MAP(CFlatEdit)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    END_MSG_MAP()

    CFlatEdit();

    BOOL SubclassWindow(HWND aWindow) { return CWindowImpl<CFlatEdit>::SubclassWindow(aWindow); }
    void SetBorderColor(COLORREF aColor) { m_BorderColor = aColor; }
    // Selects everything, then scrolls the caret into view unless aNoScroll.
    void SetSelAll(BOOL aNoScroll);
    BOOL IsHover() const { return m_bHover; }

    BOOL m_bNoContextMenu = FALSE; // set by the owning window

    LRESULT OnContextMenu(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    COLORREF m_BorderColor;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
};
