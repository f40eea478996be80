#pragma once
// A top-down DIB section of the drawing layer (32 bits unless asked), selected into a new memory DC, for the drawing
// benchmarks.
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"

// The bitmap; aDc gets the new DC, aBits its pixels and aOld the DC's bitmap before.
inline HBITMAP KwBenchCreateDib(int aWidth, int aHeight, HDC& aDc, void*& aBits, HGDIOBJ& aOld, WORD aBitCount = 32)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = aWidth;
    bi.bmiHeader.biHeight = -aHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = aBitCount;
    aDc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(aDc, &bi, DIB_RGB_COLORS, &aBits, nullptr, 0);
    aOld = SelectObject(aDc, bitmap);
    return bitmap;
}
