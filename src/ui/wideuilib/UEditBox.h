#pragma once
// CUEditBox: an edit box of an automatically named superclass of "EDIT" with a one-pixel frame of its own colour
// and a ring inside it (RGB(236, 233, 216) while read-only or disabled), Ctrl+A to select the whole text, and an
// optional suppression of the context menu. It binds a dialog's edit control or replaces it by a new window.
// Thread of the window.
#include "KwAtlWindow.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUEditBox : public CWindowImpl<CUEditBox>
{
public:
    static constexpr COLORREF kReadOnlyRing = RGB(236, 233, 216);

    DECLARE_WND_SUPERCLASS(nullptr, reinterpret_cast<LPCWSTR>(u"EDIT"))

    BEGIN_MSG_MAP(CUEditBox)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER_, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
    END_MSG_MAP()

    CUEditBox();
    CUEditBox(const CUEditBox&) = delete;
    CUEditBox& operator=(const CUEditBox&) = delete;

    // Binds a dialog's edit control.
    void SubclassWindow(HWND aWindow);
    // Hides aOld and makes an edit box in its place (its rectangle, style and extended style) with the text
    // "U_EditBox"; the new window, or NULL when the class cannot be registered.
    HWND CreateFromWnd(HWND aParent, CWindow& aOld);
    int GetWindowTextU(WCHAR* aBuffer, int aLength);
    void SetWindowTextU(const WCHAR* aText);
    // The frame's colour from the next frame painting on.
    void SetBorderColor(COLORREF aColor);
    // No context menu from now on: a right click only focuses the box.
    void MaskMenu();
    // Paints the one-pixel ring just inside the border in aColor.
    void EraseLeftTopInLine(HDC aDc, COLORREF aColor);

    LRESULT OnContextMenu(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseWheel(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        return OnVScroll(aMessage, aWParam, aLParam, aHandled);
    }

    // The hover state, for the owner and the tests (it does not change the look).
    BOOL IsHover() const { return m_bHover; }

private:
    static constexpr UINT WM_MOUSEHOVER_ = 0x02A1u;

    COLORREF m_BorderColor;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bMaskMenu = FALSE;
};
