#pragma once
// The video panel's area below the caption bar: it owns one play window per shown video, in display order, and
// arranges them as an even grid (flat) or with the first video twice as large (primary and secondary), every cell
// at 4:3 or 16:9.
#include <memory>
#include <vector>

#include "KwAtlWindow.h"
#include "KwPlatformTypes.h"
#include "avVideoPlayWnd.h"

class CVideoPresentWnd;

// Frees the play windows that were removed while they handled a message.
constexpr UINT KW_WM_VIDEO_FREE_PLAYWND = WM_USER + 1004;

// Where the arrangement puts one play window; windows in full screen are not placed.
struct KwVideoCell
{
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_placed = false;
};

// The cells of windows in display order in a client area of aWidth x aHeight, aFullScreen telling which windows are
// in full screen; the first window not in full screen is the primary one.
std::vector<KwVideoCell> KwVideoArrange(int aWidth, int aHeight, const std::vector<BOOL>& aFullScreen, BOOL aFlat,
                                        BOOL a43);

class CVideoClientWnd : public CWindowImpl<CVideoClientWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoClientWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CVideoClientWnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(KW_WM_VIDEO_FREE_PLAYWND, OnFreePlayWnd)
    END_MSG_MAP()

    explicit CVideoClientWnd(CVideoPresentWnd* aPanel) : m_pPanel(aPanel) {}
    ~CVideoClientWnd() override;
    CVideoClientWnd(const CVideoClientWnd&) = delete;
    CVideoClientWnd& operator=(const CVideoClientWnd&) = delete;

    // The play window of the id, made when missing; null when it cannot be made.
    CVideoPlayWnd* CreateVideoPlayWnd(DWORD aUserId);
    // Removes the window of the id (or of the handle, when not null): whether there was one.
    BOOL RemoveVideoPlayWnd(DWORD aUserId, HWND aWnd);
    CVideoPlayWnd* FindWnd(DWORD aUserId, HWND aWnd);
    // A loop window showing the id, else a free one that takes it.
    CVideoPlayWnd* FindWndForLoop(DWORD aLoopId);
    // The id the first window shows: a loop window's loop id, else its own.
    DWORD GetFirstPlayUser();
    CVideoPlayWnd* FindFullScreenWnd();
    // The first window not in full screen.
    CVideoPlayWnd* GetPrimaryPlayWnd();
    // The window at aIndex comes first, the cyclic order kept; false when aIndex is past the last window.
    bool RotatePlayWnds(size_t aIndex);
    void SetFirstWnd(DWORD aUserId);
    void ArrangeVideo();

    CVideoPresentWnd* GetPanel() const { return m_pPanel; }
    size_t PlayWndCount() const { return m_vecPlayWnd.size(); }
    CVideoPlayWnd* PlayWnd(size_t aIndex)
    {
        return aIndex < m_vecPlayWnd.size() ? m_vecPlayWnd[aIndex].get() : nullptr;
    }

    // The number of users with video, as the component counts them; not above the play windows, the user's
    // rotation ends without a word.
    void SetVideoUserCount(DWORD aCount);
    // Every play window out of full screen.
    void ResetFullScreen();

    DWORD m_nVideoUserCount = 0;
    BOOL m_bInFullScreen = FALSE;
    BOOL m_bInPip = FALSE;
    BOOL m_bInPipPrev = FALSE;

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnFreePlayWnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CVideoPresentWnd* m_pPanel;
    std::vector<std::unique_ptr<CVideoPlayWnd>> m_vecPlayWnd;
    // Removed, hidden, freed once they return from their message.
    std::vector<std::unique_ptr<CVideoPlayWnd>> m_vecRetired;
};
