#pragma once
// The dialogs' push button drawn from four pictures (normal, pressed, hover, disabled), stretched onto the button;
// without a picture it draws a framed face and its caption. While the left button is held on it, leaving and
// re-entering shows it unpushed and pushed, and a release outside does not click it.
//
// Thread: the user-interface thread.
#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwUserImages.h"

class CQABitmapButton : public CWindowImpl<CQABitmapButton>
{
public:
    BEGIN_MSG_MAP(CQABitmapButton)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    END_MSG_MAP()

    CQABitmapButton() = default;
    CQABitmapButton(const CQABitmapButton&) = delete;
    CQABitmapButton& operator=(const CQABitmapButton&) = delete;
    ~CQABitmapButton() override;

    // Subclasses the dialog's button, loads the pictures from the resource module (a missing one stays empty),
    // makes it owner-drawn and gives it aFont.
    void Attach(HWND aButton, UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled, HFONT aFont);
    void Detach();
    bool Hovering() const { return m_bHover; }
    bool Pressed() const { return m_bPressed; }

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

private:
    void FreeBitmaps();

    HBITMAP m_hBitmaps[4] = {}; // normal, pressed, hover, disabled
    bool m_bPressed = false;
    bool m_bHover = false;
};
