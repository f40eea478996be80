#pragma once
// The two shadow windows of one skinned menu window: 5 pixels right of it (from 5 below its top) and 5 pixels below
// it (from 5 right of its left edge). User-interface thread only.
#include "CUDibWnd.h"

class CUMenuShadow
{
public:
    // Nothing when the menu's class casts the system drop shadow (CS_DROPSHADOW), when a shadow window exists
    // already or when the shadow is disabled.
    void Create(HWND aMenu);

    CUDibWnd m_Right;
    CUDibWnd m_Bottom;
    int m_bEnabled = 1;
};
