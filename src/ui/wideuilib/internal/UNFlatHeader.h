#pragma once
// The flat look of the list headers: the face filled, a one-pixel separator right of each column, and the caption
// drawn in the column's rectangle shrunk by aInset with aFormat.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

struct UNFlatHeaderLook
{
    HFONT m_hFont;
    COLORREF m_clrText;
    COLORREF m_clrBack;
    COLORREF m_clrSeparator;
};

// Paints aHeader (a header control) between BeginPaint and EndPaint; aSkipLast leaves the last column unpainted.
void UNPaintFlatHeader(HWND aHeader, const UNFlatHeaderLook& aLook, bool aSkipLast, int aInset, UINT aFormat);
