#pragma once
// The video panel: a child window over its parent's client area holding one play window per shown channel, laid
// out in a grid. Play windows are found and made by channel id.
#include <memory>
#include <vector>

#include "KwPlatformTypes.h"

// One play window: the channel it shows and that channel's flags as the component last gave them.
class CVideoPlayWnd
{
public:
    CVideoPlayWnd(HWND aParent, DWORD aChannelId);
    ~CVideoPlayWnd();
    CVideoPlayWnd(const CVideoPlayWnd&) = delete;
    CVideoPlayWnd& operator=(const CVideoPlayWnd&) = delete;

    HWND GetHwnd() const { return m_hWnd; }
    DWORD GetChannelId() const { return m_nChannelId; }
    void SetUserFlags(DWORD aFlags) { m_nFlags = aFlags; }
    DWORD GetUserFlags() const { return m_nFlags; }
    void SetFullScreen(BOOL aOn) { m_bFullScreen = aOn; }
    BOOL IsFullScreen() const { return m_bFullScreen; }
    void SetPause(BOOL aPause) { m_bPause = aPause; }
    BOOL IsPause() const { return m_bPause; }

private:
    HWND m_hWnd = nullptr;
    DWORD m_nChannelId = 0;
    DWORD m_nFlags = 0;
    BOOL m_bFullScreen = FALSE;
    BOOL m_bPause = FALSE;
};

class CVideoPresentWnd
{
public:
    CVideoPresentWnd() = default;
    ~CVideoPresentWnd();
    CVideoPresentWnd(const CVideoPresentWnd&) = delete;
    CVideoPresentWnd& operator=(const CVideoPresentWnd&) = delete;

    // The panel as a visible child over the parent's whole client area; null when it cannot be made.
    HWND Create(HWND aParent);
    HWND GetHwnd() const { return m_hWnd; }
    CVideoPlayWnd* FindPlayWnd(DWORD aChannelId);
    CVideoPlayWnd* CreateVideoPlayWnd(DWORD aChannelId);
    void RemovePlayWnd(DWORD aChannelId);
    // Play windows in rows and columns of equal cells, in the order they were made.
    void RelayoutVideo();
    size_t PlayWndCount() const { return m_playWnds.size(); }
    CVideoPlayWnd* PlayWnd(size_t aIndex) { return aIndex < m_playWnds.size() ? m_playWnds[aIndex].get() : nullptr; }
    BOOL Is43() const { return m_b43; }

private:
    HWND m_hWnd = nullptr;
    BOOL m_b43 = TRUE;
    std::vector<std::unique_ptr<CVideoPlayWnd>> m_playWnds;
};
