#pragma once
// What the component's area shows while no document is shared: three picture buttons in a column, to share a
// file, to open a whiteboard and the host's own third share action; exactly one of it and the document frame is
// shown. The share and board buttons follow the share right (privilege notices). User-interface thread only.
#include "CDsBmpButton.h"
#include "CDsObserverList.h"
#include "KwAtlWindow.h"

class CDsApplication;

constexpr UINT kDsPanelShare = 2009;
constexpr UINT kDsPanelBoard = 2007;
constexpr UINT kDsPanelMovie = 2008;

class CDsSharePanel : public CWindowImpl<CDsSharePanel, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>,
                      public IDsObserver
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsSharePanel"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CDsSharePanel)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // Registers with the application's privilege observers; the first panel of the process has a movie picture.
    explicit CDsSharePanel(CDsApplication* aApplication);
    ~CDsSharePanel() override;

    // Non-zero: the panel over the parent's client area, the frame hidden; 0 the other way round.
    void ShowPanel(int aShow);
    void SetFrameWindow(HWND aFrame) { m_hFrame = aFrame; }
    // Share and board by the share right; the movie button always.
    void UpdateButtons();
    void Notify(CDsObserverList* aList) override
    {
        if (aList != nullptr)
            UpdateButtons();
    }
    HWND ButtonWindow(UINT aId) const;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    void OnButtonClick(UINT aId);

    HWND m_hFrame = nullptr;
    CDsApplication* m_pApplication;
    CDsBmpButton m_Share;
    CDsBmpButton m_Board;
    CDsBmpButton m_Movie;
    int m_bFirstPanel = 0;
    bool m_bMoviePicture = false;
};

// A child window of the parent that only carries the component's timers.
class CDsTimerWnd : public CWindowImpl<CDsTimerWnd, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CDsTimerWnd"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    BEGIN_MSG_MAP(CDsTimerWnd)
    END_MSG_MAP()
};
