#pragma once
// The tab strip's add-new button: an owner-drawn push button (text "Scroll") that paints itself from four bitmaps of
// the library's resources by its state (pressed, disabled, hover, else normal), stretched to the button, or a framed
// face with its text when the bitmap that state needs is missing. Press, capture and release are the system
// button's, so a click reaches the parent as WM_COMMAND BN_CLICKED; the second press of a double click is a press
// like any other. User-interface thread only.
#include "KwAtlWindow.h"

class CUTabAddNewBtn : public CWindowImpl<CUTabAddNewBtn, CWindow, CControlWinTraits>
{
public:
    DECLARE_WND_SUPERCLASS(nullptr, reinterpret_cast<LPCWSTR>(u"BUTTON"))

    // Resource ids of the four bitmaps (0: none), loaded now from the library's resource module.
    CUTabAddNewBtn(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled);
    ~CUTabAddNewBtn() override;
    CUTabAddNewBtn(const CUTabAddNewBtn&) = delete;
    CUTabAddNewBtn& operator=(const CUTabAddNewBtn&) = delete;

    // The button's window, a zero-sized child of aParent until someone places it.
    HWND Create(HWND aParent);

    BEGIN_MSG_MAP(CUTabAddNewBtn)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    END_MSG_MAP()

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDblClk(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    BOOL IsHover() const { return m_bHover; }

private:
    void Draw(HDC aDc);

    HBITMAP m_hNormal = nullptr;
    HBITMAP m_hPressed = nullptr;
    HBITMAP m_hHover = nullptr;
    HBITMAP m_hDisabled = nullptr;
    BOOL m_bHover = FALSE;
};
