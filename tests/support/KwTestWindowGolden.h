#pragma once
// A window's pixels as the screen shows them (frame included), read through its window DC: one pixel, or the
// whole window against a golden picture of the running test's source folder. The caller settles the window first.
#include <gtest/gtest.h>

#include <string>

#include "KwGdiDraw.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwUserPaint.h"

inline COLORREF KwTestWindowPixel(HWND aWindow, int aX, int aY)
{
    HDC dc = GetWindowDC(aWindow);
    COLORREF c = GetPixel(dc, aX, aY);
    ReleaseDC(aWindow, dc);
    return c;
}

// The window (frame and children) against <test source>/golden/<aName>.png.
inline ::testing::AssertionResult KwTestWindowMatchesGolden(HWND aWindow, const std::string& aName)
{
    HDC dc = GetWindowDC(aWindow);
    ::testing::AssertionResult result = KwTestMatchesGolden(KwTestSourceDir() + "/golden/" + aName + ".png", dc);
    ReleaseDC(aWindow, dc);
    return result;
}
