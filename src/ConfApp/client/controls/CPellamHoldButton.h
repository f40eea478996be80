#pragma once
// CPellamHoldButton: a bitmap button that reports being held down: WM_USER + 147 to its parent with wParam 1 when
// pressed and 0 when let go (lParam the button's window), holding the capture in between. UI thread only.
#include "CPellamBmpButton.h"

class CPellamHoldButton : public CPellamBmpButton
{
public:
    static constexpr UINT kHoldMessage = WM_USER + 147;

    BEGIN_MSG_MAP(CPellamHoldButton)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnHoldMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnHoldMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnHoldLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnHoldLButtonUp)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnHoldDrawItem)
    CHAIN_MSG_MAP(CPellamBmpButton)
    END_MSG_MAP()

    BOOL IsHeld() const { return m_bChecked; }

    LRESULT OnHoldMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHoldMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHoldLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHoldLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHoldDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};
