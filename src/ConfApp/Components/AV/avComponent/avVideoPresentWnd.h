#pragma once
// The video panel: a child window over its parent's client area holding one play window per shown channel, laid
// out in a grid. Play windows are found and made by channel id.
#include <memory>
#include <vector>

#include "KwPlatformTypes.h"
#include "avVideoPlayWnd.h"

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
