#pragma once
// CZMBmpButton: the component's skinned push button, a superclass of the system button drawn by the button itself
// in one of eleven styles (faces from the resource library's patterns, or a gradient; bitmaps keyed by magenta).
// It shows a pop-up hint while the cursor rests on it, disabled or not. The parent reflects WM_DRAWITEM and
// WM_COMMAND to it. UI thread only.
#include "KwAtlWindow.h"

class CPellamToolTip;

class CZMBmpButton : public CWindowImpl<CZMBmpButton, CWindow,
                                        CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>
{
public:
    static constexpr COLORREF kDarkBorder = RGB(0x57, 0x57, 0x57);
    static constexpr COLORREF kLightBorder = RGB(0xCB, 0xCB, 0xCB);
    static constexpr COLORREF kRightBottom = RGB(0x57, 0x57, 0x57);
    static constexpr COLORREF kPressedFrame = RGB(0xAA, 0xAA, 0xAA);
    static constexpr COLORREF kOutline = RGB(0xA8, 0xA8, 0xA8);
    static constexpr COLORREF kKey = RGB(255, 0, 255);
    static constexpr int kIconGap = 8;
    static constexpr int kDropWidth = 12;
    // A left-button release on a split button's drop area reaches the parent with this code instead of a click.
    static constexpr UINT kDropCode = 20;
    static constexpr UINT_PTR kShowTipTimer = 2004;
    static constexpr UINT_PTR kHideTipTimer = 2005;
    static constexpr UINT kTipTimerPeriod = 100;
    static constexpr UINT kHoverTime = 50;
    static constexpr UINT kFaceBitmaps[2] = {2110, 2111};
    static constexpr int kFaceHeights[2] = {19, 25};

    enum EIconPos
    {
        ICON_LEFT = 1,
        ICON_RIGHT = 2,
        ICON_CENTER = 3,
    };

    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CZMBmpButton"), reinterpret_cast<LPCWSTR>(u"BUTTON"))

    BEGIN_MSG_MAP(CZMBmpButton)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_ENABLE, OnEnable)
    MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_CANCELMODE, OnCancelMode)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CZMBmpButton() = default;
    CZMBmpButton(const CZMBmpButton&) = delete;
    CZMBmpButton& operator=(const CZMBmpButton&) = delete;
    ~CZMBmpButton() override;

    void SetButtonStyle(DWORD aStyle) { m_dwStyle = aStyle; }
    DWORD GetButtonStyle() const { return m_dwStyle; }
    void SetBmpNormal(HBITMAP aBitmap);
    void SetBmpPushed(HBITMAP aBitmap);
    void SetBmpFocus(HBITMAP aBitmap);
    void SetBmpOver(HBITMAP aBitmap);
    void SetBmpDisable(HBITMAP aBitmap);
    void SetBmpAlert(HBITMAP aBitmap) { m_hAlert = aBitmap != nullptr ? aBitmap : m_hAlert; }
    void SetBmpIcon(HBITMAP aBitmap) { m_hIcon = aBitmap; }
    void SetIconPos(int aPos) { m_nIconPos = aPos; }
    // The button deletes its bitmaps when it owns them.
    void SetOwnBitmaps(BOOL aOwn) { m_bOwnBitmaps = aOwn; }
    void SetTextColor(COLORREF aColour) { m_TextColor = aColour; }
    void SetTextFormat(UINT aFormat) { m_nTextFormat = aFormat; }
    // Where the face patterns come from (the component's resource library unless told).
    void SetResourceInstance(HINSTANCE aInstance)
    {
        m_hResources = aInstance;
        m_bResourcesSet = TRUE;
    }
    // The button takes the font over.
    void SetButtonFont(HFONT aFont);
    void SetAlert(BOOL aAlert);
    void SetCheck(BOOL aChecked);
    BOOL GetCheck() const { return m_bChecked; }
    BOOL IsMouseOver() const { return m_bMouseOver; }
    BOOL IsEnterPressed() const { return m_bEnterPressed; }
    int GetFaceIndex() const { return m_nFaceIndex; }
    // A copy of the hint; null or empty clears it.
    void SetToolTip(const char* aText);
    CPellamToolTip* GetToolTipObject() const { return m_pToolTip; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDrawItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMeasureItem(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnReflectedCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetDlgCode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEnable(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnShowWindow(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCancelMode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    enum EFace
    {
        FACE_LIGHT,
        FACE_DARK,
        FACE_DARK_PRESSED,
    };
    void DrawFace(HDC aDc, const RECT& aRect, EFace aFace) const;
    void DrawGradientFace(HDC aDc, const RECT& aRect, COLORREF aBorder) const;
    void DrawRightBottomLine(HDC aDc, const RECT& aRect) const;
    void DrawText(HDC aDc, RECT aRect, bool aDisabled) const;
    // The icon (or the disabled bitmap) beside the text, and the text in what remains.
    void DrawIconAndText(HDC aDc, const RECT& aRect, bool aDisabled, int aShift) const;
    void StartTipTimers();
    void StopTipTimers();
    void ShowTip();
    void HideTip();
    void SetRegionFrom(HBITMAP aBitmap);
    void Repaint();

    DWORD m_dwStyle = 3;
    HBITMAP m_hNormal = nullptr;
    HBITMAP m_hPushed = nullptr;
    HBITMAP m_hFocus = nullptr;
    HBITMAP m_hDisabled = nullptr;
    HBITMAP m_hOver = nullptr;
    HBITMAP m_hAlert = nullptr;
    HBITMAP m_hIcon = nullptr;
    SIZE m_NormalSize{0, 0};
    HINSTANCE m_hResources = nullptr;
    BOOL m_bResourcesSet = FALSE;
    COLORREF m_TextColor = 0;
    UINT m_nTextFormat = 37;
    HFONT m_hFont = nullptr;
    BOOL m_bOwnFont = FALSE;
    int m_nIconPos = ICON_LEFT;
    int m_nFaceIndex = 0;
    BOOL m_bMouseOver = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bAlert = FALSE;
    BOOL m_bEnterPressed = FALSE;
    BOOL m_bTipTimers = FALSE;
    BOOL m_bOwnBitmaps = FALSE;
    char* m_pToolTipText = nullptr;
    CPellamToolTip* m_pToolTip = nullptr;
};
