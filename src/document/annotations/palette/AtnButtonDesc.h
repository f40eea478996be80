#pragma once
// One palette button as the tool bar keeps it, and one group's drop-down items.
#include <array>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

struct AtnButtonDesc
{
    // 0 tool button, 1 group button with a list, 2 command button, 3 a button whose plain click opens its list.
    enum
    {
        kTool = 0,
        kGroup = 1,
        kCommand = 2,
        kListOnClick = 3
    };

    int m_nIndex = 0;
    int m_nKind = kTool;
    BOOL m_bSelected = FALSE;
    std::array<UINT, 4> m_Bitmaps{}; // normal, pressed, hover, disabled
    std::string m_ToolTip;
    int m_nCombosBefore = 0;
    int m_nOwnerCombosBefore = 0;
};

struct AtnButtonGroup
{
    int m_nItemCount = 0;
    std::vector<std::array<UINT, 4>> m_ItemBitmaps;
    std::vector<std::string> m_ItemToolTips;
};
