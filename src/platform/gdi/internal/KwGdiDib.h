#pragma once
// Packed DIB pixels as callers hand them over: a view over a BITMAPINFO and its bits, read and written as colours.
#include <vector>

#include "internal/KwGdiInternal.h"

struct CKwGdiDibView
{
    int m_Width = 0;
    int m_Height = 0; // rows, always positive
    int m_Bpp = 0;
    bool m_TopDown = false;
    size_t m_Stride = 0;
    std::vector<RGBQUAD> m_Colors;
    DWORD m_Masks[3] = {0, 0, 0}; // BI_BITFIELDS (16 and 32 bits)
    int m_Shifts[3] = {0, 0, 0};
    int m_Widths[3] = {0, 0, 0};

    // False (and a line) for a header the layer does not take: size, planes, depth, compression.
    bool Open(const BITMAPINFO* aInfo, UINT aUsage);
    size_t ImageSize() const { return m_Stride * static_cast<size_t>(m_Height); }
    COLORREF Read(const BYTE* aRow, int aX) const;
    void Write(BYTE* aRow, int aX, COLORREF aColor) const; // indexed formats take the nearest table entry
};

// The table entry nearest to a colour (squared distance).
uint32_t KwGdiNearestIndex(const std::vector<RGBQUAD>& aColors, COLORREF aColor);
