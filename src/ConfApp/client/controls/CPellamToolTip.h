#pragma once
// CPellamToolTip: the bitmap button's pop-up hint. Show arms a 10 ms timer; while the cursor stays inside the
// owner window the hint appears 500 ms later below the cursor (kept on the screen), and it goes when the cursor
// leaves the owner or 5 s after it appeared. Ages run on the platform's monotonic clock. Thread of the window.
#include "KwAtlWindow.h"

class CPellamToolTip : public CWindowImpl<CPellamToolTip, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>>
{
public:
    static constexpr UINT_PTR kTimerId = 9898;
    static constexpr UINT kTimerPeriod = 10;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CPellamToolTip "), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CPellamToolTip)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    CPellamToolTip() = default;
    CPellamToolTip(const CPellamToolTip&) = delete;
    CPellamToolTip& operator=(const CPellamToolTip&) = delete;
    ~CPellamToolTip() override;

    // A copy of the ANSI text: 1. Null or "" clears it, and a failed allocation keeps the old one: 0.
    int SetText(const char* aText);
    void SetOwner(HWND aOwner) { m_hOwner = aOwner; }
    void Show();
    void Hide();
    // The shown flag while the window exists.
    BOOL IsShown() const;
    // The text's extent in DEFAULT_GUI_FONT on the screen DC (0 without text).
    int GetTextWidth() const;
    int GetTextHeight() const;
    const char* GetText() const { return m_pText; }

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    SIZE TextExtent() const;

    char* m_pText = nullptr;
    COLORREF m_BkColor = RGB(255, 255, 224);
    BOOL m_bShown = FALSE;
    ULONGLONG m_StartTick = 0;
    ULONGLONG m_ShownTick = 0;
    ULONGLONG m_ShowTime = 5000;
    HWND m_hOwner = nullptr;
};
