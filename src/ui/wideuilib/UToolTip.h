#pragma once
// CUToolTip: a small popup of its own (not the system's tool tip) that shows one UTF-16 hint near the pointer
// while the pointer rests over an anchor window. The owner creates its window as a popup and calls Show when the
// pointer enters the anchor; a 100 ms timer then shows the hint 500 ms after Show, below the pointer and kept on
// the screen, and hides it when the pointer leaves the anchor or 5000 ms after it appeared. Ages run on the
// platform's monotonic clock. Thread of the window.
#include "KwAtlWindow.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUToolTip : public CWindowImpl<CUToolTip, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>>
{
public:
    static constexpr UINT_PTR kTimerId = 9898;
    static constexpr UINT kTimerPeriod = 100;
    static constexpr ULONGLONG kShowDelay = 500;

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"Unicode ToolTip "), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CUToolTip)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    CUToolTip();
    ~CUToolTip() override;
    CUToolTip(const CUToolTip&) = delete;
    CUToolTip& operator=(const CUToolTip&) = delete;

    // A non-empty text replaces the hint: 1 (0 when memory runs out, the old hint kept). Null or "" clears it: 0.
    int SetTipText(const WCHAR* aText);
    void SetBKColor(COLORREF aColor);
    // The anchor window: the hint shows while the pointer is over it.
    void SetParent(HWND aAnchor);
    void Show();
    void Hide();
    BOOL IsShow() const;
    int GetTipTextWidth();
    int GetTipTextHeight();

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSetFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    SIZE TextExtent();

    WCHAR* m_pText = nullptr;
    COLORREF m_BkColor = RGB(255, 255, 224);
    BOOL m_bShow = FALSE;
    ULONGLONG m_ShowCalled = 0;
    ULONGLONG m_Shown = 0;
    ULONGLONG m_DisplayTime = 5000;
    HWND m_hAnchor = nullptr;
};
