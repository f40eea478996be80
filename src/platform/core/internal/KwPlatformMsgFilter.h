#pragma once
// The window and message-range filter of GetMessageA / PeekMessageA, shared by the queue's stages (internal).
#include "KwPlatformMsgQueue.h"

struct CKwFilter
{
    HWND m_Window = nullptr; // NULL: every window and thread messages; (HWND)-1: thread messages only
    UINT m_Min = 0;
    UINT m_Max = 0; // m_Min = m_Max = 0: every message

    bool MatchesWindow(HWND aMsgWindow) const
    {
        if (m_Window == nullptr) {
            return true;
        }
        if (m_Window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
            return aMsgWindow == nullptr;
        }
        return aMsgWindow == m_Window;
    }
    bool MatchesRange(UINT aMessage) const
    {
        if (m_Min == 0 && m_Max == 0) {
            return true;
        }
        return aMessage >= m_Min && aMessage <= m_Max;
    }
    // WM_QUIT passes every filter.
    bool Matches(HWND aMsgWindow, UINT aMessage) const
    {
        return aMessage == WM_QUIT || (MatchesWindow(aMsgWindow) && MatchesRange(aMessage));
    }
};

// A message stamped with the current tick count.
MSG KwMakeMsg(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
