#pragma once
// A play window of the video panel: a black child window that a view draws one channel into.
#include "KwPlatformTypes.h"

// Registers a window class (once) whose windows paint black behind what is drawn into them.
void KwVideoRegisterBlackClass(const char* aName);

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
