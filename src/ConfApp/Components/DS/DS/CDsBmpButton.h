#pragma once
// CDsBmpButton: a dialog's push button drawn from three pictures of the resource library (normal, pushed, over)
// and an optional disabled one, stretched over the button with its caption on top; a missing picture is a blank in
// the fill colour. The owner reflects WM_DRAWITEM to it. UI thread only.
#include "KwAtlWindow.h"

class CPellamToolTip;

class CDsBmpButton : public CWindowImpl<CDsBmpButton>
{
public:
    static constexpr int kCaptionLength = 64;
    static constexpr COLORREF kDisabledText = 0x99A8AC;
    static constexpr int kBottomCaptionUp = 4;

    BEGIN_MSG_MAP(CDsBmpButton)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    CDsBmpButton() = default;
    CDsBmpButton(const CDsBmpButton&) = delete;
    CDsBmpButton& operator=(const CDsBmpButton&) = delete;
    ~CDsBmpButton() override;

    BOOL SubclassWindow(HWND aWindow);
    // The three pictures of the resource library (the previous ones are deleted).
    void SetBitmaps(UINT aNormal, UINT aPushed, UINT aOver);
    void SetBmpNormal(HBITMAP aBitmap, BOOL aOwn) { Replace(SLOT_NORMAL, aBitmap, aOwn); }
    void SetBmpOver(HBITMAP aBitmap, BOOL aOwn) { Replace(SLOT_OVER, aBitmap, aOwn); }
    void SetBmpDisable(HBITMAP aBitmap, BOOL aOwn) { Replace(SLOT_DISABLED, aBitmap, aOwn); }
    HBITMAP GetBmpNormal() const { return m_hBitmaps[SLOT_NORMAL]; }
    void SetCursor(HCURSOR aCursor) { m_hCursor = aCursor; }
    void SetFont(HFONT aFont) { m_hFont = aFont; }
    void SetFillColor(COLORREF aColour) { m_FillColor = aColour; }
    void SetTextPos(int aPos) { m_nTextPos = aPos; }
    void SetCheckLook(BOOL aLook) { m_bCheckLook = aLook; }
    void SetCheck(BOOL aChecked);
    void SetToolTip(const char* aText);
    BOOL IsMouseOver() const { return m_bMouseOver; }

    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    enum
    {
        SLOT_NORMAL,
        SLOT_PUSHED,
        SLOT_OVER,
        SLOT_DISABLED,
        SLOT_COUNT,
    };
    void Replace(int aSlot, HBITMAP aBitmap, BOOL aOwn);
    void Free(int aSlot);
    void Draw(HDC aDc, const RECT& aRect, HBITMAP aBitmap, bool aDisabled) const;

    HBITMAP m_hBitmaps[SLOT_COUNT] = {};
    BOOL m_bOwned[SLOT_COUNT] = {};
    char m_szCaption[kCaptionLength + 1] = {};
    HFONT m_hFont = nullptr;
    int m_nTextPos = 0;
    COLORREF m_FillColor = 0x00000F;
    BOOL m_bCheckLook = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bMouseOver = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bCaptured = FALSE;
    HCURSOR m_hCursor = nullptr;
    CPellamToolTip* m_pToolTip = nullptr;
    char* m_pToolTipText = nullptr;
};
