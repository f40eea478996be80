#pragma once
// CAtnBitmapButton: the palette's owner-drawn push button. Paints one of four bitmaps by state (normal, pressed,
// hover, disabled), can show a text and a tooltip, and in drop-down mode marks itself with a small triangle and asks
// its parent (message 4124 with its index) to open its list after a 300 ms press or at once on a right press. Its
// drawing comes from the parent's reflected WM_DRAWITEM. UI thread only.
#include <memory>
#include <string>

#include "KwAtlWindow.h"
#include "KwControls.h"

class CPellamToolTip;

class CAtnBitmapButton : public CWindowImpl<CAtnBitmapButton, CWindow>
{
public:
    // To the parent: open the drop-down list of the button whose index is wParam.
    static constexpr UINT kOpenListMessage = 4124;
    static constexpr UINT_PTR kLongPressTimer = 16;
    static constexpr UINT kLongPressMs = 300;
    static constexpr UINT_PTR kAutoSizeTimer = 518;
    // What a state without its bitmap paints (a very dark red, not the system face).
    static constexpr COLORREF kFallbackColor = 15;

    DECLARE_WND_SUPERCLASS(u"CAtnBitmapButton", u"BUTTON")

    BEGIN_MSG_MAP(CAtnBitmapButton)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    END_MSG_MAP()

    CAtnBitmapButton();
    ~CAtnBitmapButton() override;
    CAtnBitmapButton(const CAtnBitmapButton&) = delete;
    CAtnBitmapButton& operator=(const CAtnBitmapButton&) = delete;

    // Loads the three bitmaps by id from the resource library (a missing one leaves that state without).
    void SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover);
    void SetDisabledBitmap(UINT aDisabled);
    // Null removes the text; FALSE only when no copy could be made.
    BOOL SetToolTipText(const char* aText);
    void SetDropDown() { m_bDropDown = TRUE; }
    void SetIndex(int aIndex) { m_nIndex = aIndex; }
    int GetIndex() const { return m_nIndex; }
    void SetToggle(BOOL aToggle) { m_bToggle = aToggle; }
    void SetChecked(BOOL aState);
    void HideToolTip();
    void SetAutoSize(BOOL aOn);
    void SetText(const char* aText) { m_Text = aText != nullptr ? aText : ""; }
    void SetCursor(HCURSOR aCursor) { m_hCursor = aCursor; }
    UINT GetState() const;
    void SetState(BOOL aPushed);
    UINT GetNormalId() const { return m_nNormalId; }
    UINT GetPressedId() const { return m_nPressedId; }
    UINT GetHoverId() const { return m_nHoverId; }
    bool IsPressing() const { return m_bPressing; }
    bool IsHovering() const { return m_bHover; }
    CPellamToolTip* GetToolTip() const { return m_pToolTip.get(); }

    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void ShowHoverTip();
    void PaintBitmap(HDC aDC, const RECT& aRect, HBITMAP aBitmap);
    void DeleteBitmaps();

    BOOL m_bToggle = FALSE;
    BOOL m_bToggleState = FALSE;
    UINT m_nNormalId = 0;
    UINT m_nPressedId = 0;
    UINT m_nHoverId = 0;
    HBITMAP m_hNormal = nullptr;
    HBITMAP m_hPressed = nullptr;
    HBITMAP m_hHover = nullptr;
    HBITMAP m_hDisabled = nullptr;
    bool m_bHover = false;
    bool m_bPressing = false;
    std::string m_Text;
    HFONT m_hFont = nullptr;
    BOOL m_bTextAtBottom = FALSE;
    HCURSOR m_hCursor = nullptr;
    std::unique_ptr<CPellamToolTip> m_pToolTip;
    std::string m_ToolTipText;
    bool m_bHoverSeen = false;
    BOOL m_bDropDown = FALSE;
    int m_nIndex = -1;
    BOOL m_bTextNotCentred = FALSE;
    BOOL m_bAutoSize = FALSE;
};
