#pragma once
// One palette button as the tool bar keeps it, and one group's drop-down items.
#include <array>
#include <string>
#include <vector>

#include "KwGdiTypes.h"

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

// A combo box of the bar, standing before the button at its position; an owner-drawn one (CZMComboBox) has its
// text colour and the panel's background.
struct AtnComboDesc
{
    int m_nPosition = 0;
    int m_nWidth = 0;
    bool m_bOwnerDrawn = false;
    COLORREF m_TextColor = 0;
    std::vector<std::string> m_Strings;
};

struct AtnButtonGroup
{
    int m_nItemCount = 0;
    std::vector<std::array<UINT, 4>> m_ItemBitmaps;
    std::vector<std::string> m_ItemToolTips;
};
