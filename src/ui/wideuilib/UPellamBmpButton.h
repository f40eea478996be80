#pragma once
// CUPellamBmpButton: a dialog's push button painted from one bitmap per state (normal, pushed, focus, hot, disabled,
// alert), magenta transparent, optionally shaped like its bitmap, with a tool tip while the mouse hovers over it.
// The style picks the painting: 3 paints nothing, 4 and 12 (toggle) paint from the bitmaps, 9 and 10 shape the
// window, 11 swallows a release over its 12-pixel drop-down edge. The parent must reflect WM_DRAWITEM and
// WM_COMMAND to the button. Bitmaps handed to the setters become the button's. UI thread only.
#include "KwAtlMisc.h"
#include "KwAtlWindow.h"
#include "KwGdiFonts.h"
#include "WideUiLibExport.h"

class CUToolTip;

class KW_WIDEUILIB_EXPORT CUPellamBmpButton : public CWindowImpl<CUPellamBmpButton, CWindow>,
                                              public COwnerDraw<CUPellamBmpButton>
{
public:
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CUPellamBmpButton"), reinterpret_cast<LPCWSTR>(u"BUTTON"))

    CUPellamBmpButton();
    CUPellamBmpButton(const CUPellamBmpButton& aOther);
    CUPellamBmpButton& operator=(const CUPellamBmpButton& aOther);
    ~CUPellamBmpButton() override;

    BEGIN_MSG_MAP(CUPellamBmpButton)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_ENABLE, OnEnable)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
    CHAIN_MSG_MAP_ALT(COwnerDraw<CUPellamBmpButton>, 1)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    // Binds a dialog's button and initialises it; FALSE when its window procedure cannot be replaced.
    BOOL SubclassWindow(HWND aWindow);

    void SetStyle(int aStyle);
    void SetBmpNormal(HBITMAP aBitmap);
    void SetBmpPushed(HBITMAP aBitmap);
    void SetBmpFocus(HBITMAP aBitmap);
    void SetBmpOver(HBITMAP aBitmap);
    void SetBmpDisable(HBITMAP aBitmap);
    void SetBmpAlert(HBITMAP aBitmap);
    void SetBitmapEx(HBITMAP aBitmap);
    void SetCanDelGDI(int aCanDelete);
    void SetPushedState(int aPushed);
    int GetPushedState() const;
    void SetAlert(int aAlert);
    int GetAlert() const;
    // A copy of the text (NULL removes it); FALSE only when no memory is left, the old text then stays.
    BOOL SetToolTip(LPCWSTR aText);
    void HideToolTip();
    void AutoSize();
    void SetDlgBtn_Style(int aTall);
    void SetTextAlign(int aAlign);
    void SetTextFont(LOGFONTW aFont);
    void SetTextBold(int aBold);
    void SetBorderColor(COLORREF aColor);
    void SetToplineColor(COLORREF aColor);
    void SetInLineColor(COLORREF aColor);

    void DrawItem(LPDRAWITEMSTRUCT aItem);
    void MeasureItem(LPMEASUREITEMSTRUCT aItem);
    int CompareItem(COMPAREITEMSTRUCT* /*aItem*/) { return 0; }
    void DeleteItem(DELETEITEMSTRUCT* /*aItem*/) {}

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseHover(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEnable(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetDlgCode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClicked(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    // Not in the button's own dispatch: a derived class or a dialog may route WM_KEYDOWN here.
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // The tool tip object (for tests and derived classes); NULL after WM_DESTROY.
    CUToolTip* GetToolTipObject() const { return m_pToolTip; }
    int GetDlgBtnHeight() const { return m_nDlgBtnHeight; }

protected:
    BOOL DrawBKBmp(HDC aDc, HBITMAP aBitmap, RECT& aRect);
    void DrawRightBottomLine(HDC aDc, RECT& aRect);
    void DrawInLineRectEx(HDC aDc, RECT& aRect);
    void DrawButton_DlgBtn(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int aFocusStyle, int aUnused);
    void DrawButton_Arrow(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int aUnused);
    void DrawButton_DropDown(HDC aDc, RECT& aRect, int aPushed, int aHot, int aFocus, int aUnused);
    void DrawHotPoint(HDC aClientDc, RECT aRect, int aDotted);
    void DrawBmp(HDC aDc, HBITMAP aBitmap, RECT& aRect);

private:
    void Init();
    void ReplaceBitmap(HBITMAP& aSlot, HBITMAP aBitmap, bool aShapes);
    void ShapeTo(HBITMAP aBitmap);
    void ReplaceFont(HFONT aFont);
    static int GetBmpWidth(HBITMAP aBitmap);
    static int GetBmpHeight(HBITMAP aBitmap);

    HBITMAP m_hBmpNormal = nullptr;
    HBITMAP m_hBmpPushed = nullptr;
    HBITMAP m_hBmpFocus = nullptr;
    HBITMAP m_hBmpDisable = nullptr;
    HBITMAP m_hBmpOver = nullptr;
    HBITMAP m_hBmpAlert = nullptr;
    int m_nPushedState = 0;
    COLORREF m_clrText = 0;
    UINT m_uTextFormat = 0;
    HFONT m_hFont = nullptr;
    int m_nBold = 0;
    COLORREF m_clrBorder = 0;
    COLORREF m_clrTopline = 0;
    COLORREF m_clrInLine = 0;
    HBITMAP m_hBitmapEx = nullptr;
    int m_nTextAlign = 1;
    int m_nStyle = 3;
    int m_bHover = 0;
    int m_bTracking = 0;
    int m_bCanDelGDI = 0;
    int m_bAlert = 0;
    CUToolTip* m_pToolTip = nullptr;
    char16_t* m_pToolTipText = nullptr;
    int m_nDlgBtnHeight = 19;
    int m_bTall = 0;
    int m_bKeyClick = 0;
};
