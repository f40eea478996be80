#pragma once
// The co-browsing window's address box: an "EDIT" window subclassed to draw its own frame, select all with Ctrl+A
// and tell its parent of Enter (WM_USER+1). GUI thread only.
#include "KwAtlWindow.h"

constexpr UINT WM_CB_NAVIGATE = WM_USER + 1;

class CCBAddressEdit : public CWindowImpl<CCBAddressEdit>
{
public:
    BEGIN_MSG_MAP(CCBAddressEdit)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    END_MSG_MAP()

    CCBAddressEdit() = default;
    CCBAddressEdit(const CCBAddressEdit&) = delete;
    CCBAddressEdit& operator=(const CCBAddressEdit&) = delete;

    void SetFrameColor(COLORREF aColor)
    {
        m_frame = aColor;
        m_frameSet = true;
    }
    COLORREF FrameColor() const;

    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void DrawFrame();

    COLORREF m_frame = 0;
    bool m_frameSet = false;
    bool m_tracking = false;
};
