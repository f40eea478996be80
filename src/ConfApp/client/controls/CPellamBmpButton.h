#pragma once
// CPellamBmpButton: a dialog's button drawn from pictures of the client's resource library (or an image list), by
// state: normal, pressed, hover, disabled, with an optional caption over the picture and a pop-up hint. In check
// mode it shows a toggle state. The owner reflects WM_DRAWITEM to it. UI thread only.
#include "KwAtlWindow.h"
#include "KwGdiImageLists.h"

class CPellamToolTip;

class CPellamBmpButton : public CWindowImpl<CPellamBmpButton>
{
public:
    // An owner's timer on the button that sizes it to its normal picture once.
    static constexpr UINT_PTR kAutoSizeTimer = 518;
    static constexpr int kCaptionLength = 64;
    static constexpr int kIconGap = 25;
    static constexpr COLORREF kDisabledText = RGB(172, 168, 153);

    BEGIN_MSG_MAP(CPellamBmpButton)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    END_MSG_MAP()

    CPellamBmpButton() = default;
    CPellamBmpButton(const CPellamBmpButton&) = delete;
    CPellamBmpButton& operator=(const CPellamBmpButton&) = delete;
    ~CPellamBmpButton() override;

    // Attaches to a dialog's button and makes it owner-drawn; its text (64 characters) becomes the caption.
    BOOL SubclassWindow(HWND aWindow);
    void SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover);
    void SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled);
    void SetBmpDisable(UINT aDisabled);
    // Four pictures (normal, pressed, hover, disabled from aFirst on) of a strip keyed by aMask: 1, or 0 when the
    // strip is refused or does not load.
    int SetImageList(int aStripId, int aWidth, int aHeight, int aFirst, COLORREF aMask);
    void SetCheckMode(BOOL aCheckMode) { m_bCheckMode = aCheckMode; }
    void SetCheck(BOOL aChecked);
    BOOL GetCheck() const { return m_bChecked; }
    BOOL GetState() const;
    void SetState(BOOL aPushed);
    void SetCaption(const char* aText);
    void SetFont(HFONT aFont) { m_hFont = aFont; }
    void SetBkColor(COLORREF aColor) { m_EmptyColor = aColor; }
    void SetCursor(HCURSOR aCursor) { m_hCursor = aCursor; }
    void SetAutoSize(BOOL aAutoSize);
    // A copy of the hint (null frees it); 0 when no memory is left, else 1.
    int SetToolTip(const char* aText);
    void HideToolTip();

    // Fields the owning window writes.
    int m_nCaptionPos = 0; // 1: the caption sits at the bottom edge
    BOOL m_bIconGap = FALSE;

    CPellamToolTip* GetToolTipObject() const { return m_pToolTip; }
    UINT GetNormalId() const { return m_nNormalId; }
    BOOL IsHovering() const { return m_bHovering; }

    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

protected:
    enum EPicture
    {
        PICTURE_NORMAL = 0,
        PICTURE_PRESSED = 1,
        PICTURE_HOVER = 2,
        PICTURE_DISABLED = 3,
    };
    bool HasDisabledPicture() const;
    // The picture of aPicture drawn into the item (an image list's at (0,0), a bitmap stretched) with the caption.
    void DrawPicture(const DRAWITEMSTRUCT& aItem, EPicture aPicture);
    // A bitmap (null: the empty colour) stretched over aRect, then the caption.
    void DrawBitmap(HDC aDc, const RECT& aRect, HBITMAP aBitmap);
    bool CursorOverButton() const;
    void Repaint();

    BOOL m_bCheckMode = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bHovering = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bMoved = FALSE;
    BOOL m_bAutoSize = FALSE;
    UINT m_nNormalId = 0;
    UINT m_nPressedId = 0;
    UINT m_nHoverId = 0;
    HIMAGELIST m_hImageList = nullptr;
    int m_nImages[4] = {};
    static constexpr int kPictureSlots = 4;
    HBITMAP m_hBitmaps[kPictureSlots] = {};
    UINT m_nLoadedIds[kPictureSlots] = {}; // the picture each slot holds, and from which module
    HINSTANCE m_hLoadedFrom[kPictureSlots] = {};
    char m_szCaption[kCaptionLength + 1] = {};
    HFONT m_hFont = nullptr;
    COLORREF m_EmptyColor = 15;
    HCURSOR m_hCursor = nullptr;
    CPellamToolTip* m_pToolTip = nullptr;
    char* m_pToolTipText = nullptr;

private:
    void FreeBitmap(int aSlot);
    void LoadSlot(int aSlot, UINT aId);
};
