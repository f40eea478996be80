#pragma once
// The frame's drop-down lists: system combo boxes whose list opens upwards, since the frame puts them along its
// bottom edge. Only the combo's own list moves, never another one of the process. User-interface thread only.
#include "KwUserTypes.h"

class CZMComboBox
{
public:
    CZMComboBox() = default;
    ~CZMComboBox();
    CZMComboBox(const CZMComboBox&) = delete;
    CZMComboBox& operator=(const CZMComboBox&) = delete;

    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, int aId);
    HWND GetHWND() const { return m_hWnd; }
    // Moves this combo's dropped list, keeping its size and left edge, so that its bottom meets the combo's top.
    void RaiseDropList();

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_pOldProc = nullptr;
};
