#pragma once
// CPellamToolTip: the palette buttons' pop-up hint (the annotation library's own build, class "CPellamToolTip").
// Show arms timer 9898 (100 ms) and notes the tick count; the hint appears when the timer fires. UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CPellamToolTip : public CWindowImpl<CPellamToolTip, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>>
{
public:
    static constexpr UINT_PTR kTimerId = 9898;
    static constexpr UINT kTimerPeriod = 100;

    DECLARE_WND_CLASS_EX(u"CPellamToolTip", 0, COLOR_INFOBK)

    BEGIN_MSG_MAP(CPellamToolTip)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    END_MSG_MAP()

    // A copy of the text; null or empty clears it and gives FALSE.
    BOOL SetText(const char* aText);
    void Show();
    void Hide();
    bool IsShowing() const { return m_bShowing; }
    const std::string& GetText() const { return m_Text; }

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    std::string m_Text;
    bool m_bShowing = false;
    ULONGLONG m_StartTick = 0;
};
