#pragma once
// What the component's area shows while no document is shared; exactly one of it and the document frame is shown.
// User-interface thread only.
#include "KwAtlWindow.h"

class CDsApplication;

class CDsSharePanel : public CWindowImpl<CDsSharePanel, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsSharePanel"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CDsSharePanel)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    explicit CDsSharePanel(CDsApplication* aApplication) : m_pApplication(aApplication) {}

    // Non-zero: the panel over the parent's client area, the frame hidden; 0 the other way round.
    void ShowPanel(int aShow);
    void SetFrameWindow(HWND aFrame) { m_hFrame = aFrame; }

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);

    HWND m_hFrame = nullptr;
    CDsApplication* m_pApplication;
};

// A child window of the parent that only carries the component's timers.
class CDsTimerWnd : public CWindowImpl<CDsTimerWnd, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsTimerWnd"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    BEGIN_MSG_MAP(CDsTimerWnd)
    END_MSG_MAP()
};
