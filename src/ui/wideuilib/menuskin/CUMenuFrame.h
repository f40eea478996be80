#pragma once
// The flat frame of one menu window, bound by the menu hook when the window is made; deletes itself after the
// window's last message. Paints a 5-pixel white band and a one-pixel frame of its colour over the menu's edge, and
// makes the shadow on the first paint. User-interface thread only.
#include "CUMenuShadow.h"

class CUMenuFrame : public CWindowImpl<CUMenuFrame, CWindow, CNullTraits>
{
public:
    explicit CUMenuFrame(COLORREF aFrameColor);
    ~CUMenuFrame() override;
    CUMenuFrame(const CUMenuFrame&) = delete;
    CUMenuFrame& operator=(const CUMenuFrame&) = delete;

    BEGIN_MSG_MAP(CUMenuFrame)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    void OnFinalMessage(HWND aWindow) override;

    CUMenuShadow m_Shadow;
    COLORREF m_FrameColor;

private:
    // aClip: the update region in screen points, NULL for the whole frame.
    void PaintFrame(HRGN aClip);
};
