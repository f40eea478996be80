/*
 * Selects a 32-bit DIB section into a memory DC and fills it white, so that a test can draw
 * annotation objects and then read single pixels or compare the picture with a stored PNG.
 * Drawings add up on the same bitmap, which lets a test lay one object over another. The canvas
 * owns the DC and the bitmap; a copy would free them twice, so copying is deleted.
 */
#pragma once
// A white 32-bit canvas in a memory DC for the objects' drawing tests.
#include <gtest/gtest.h>

#include <string>

#include "AtnObjectBase.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"

class CAtnCanvas
{
public:
    CAtnCanvas(int aWidth, int aHeight) : m_nWidth(aWidth), m_nHeight(aHeight)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = aWidth;
        // A negative height makes the rows run top-down, with row 0 at the top.
        info.bmiHeader.biHeight = -aHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_hDC = CreateCompatibleDC(nullptr);
        m_hBitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_hOld = SelectObject(m_hDC, m_hBitmap);
        RECT all{0, 0, aWidth, aHeight};
        FillRect(m_hDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~CAtnCanvas()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back first.
        SelectObject(m_hDC, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hDC);
    }
    CAtnCanvas(const CAtnCanvas&) = delete;
    CAtnCanvas& operator=(const CAtnCanvas&) = delete;

    HDC DC() const { return m_hDC; }
    void Draw(CAtnObjectBase& aObject)
    {
        DRAWCONTEXT context{{0, 0, m_nWidth, m_nHeight}, m_hDC, 0, 0};
        aObject.OnAtnDraw(context);
    }
    COLORREF Pixel(int aX, int aY) const { return GetPixel(m_hDC, aX, aY); }
    ::testing::AssertionResult MatchesGolden(const std::string& aName) const
    {
        return KwTestMatchesGolden(KwTestSourceDir() + "/golden/" + aName + ".png", m_hDC);
    }

private:
    int m_nWidth;
    int m_nHeight;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
};
