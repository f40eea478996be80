#pragma once
// Small 32-bit surfaces for the drawing layer's pixel tests, and their pixels as text rows (one character per
// pixel by a legend of colours) so that an expectation reads as a picture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"

class CKwTestSurface
{
public:
    CKwTestSurface(int aWidth, int aHeight, int aBpp = 32, bool aTopDown = true) : m_Width(aWidth), m_Height(aHeight)
    {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = aWidth;
        bi->bmiHeader.biHeight = aTopDown ? -aHeight : aHeight;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(aBpp);
        if (aBpp == 1) {
            bi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        } else if (aBpp == 8) {
            for (int i = 0; i < 256; ++i)
                bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        }
        m_Dc = CreateCompatibleDC(nullptr);
        m_Bitmap = CreateDIBSection(m_Dc, bi, DIB_RGB_COLORS, &m_Bits, nullptr, 0);
        m_Old = SelectObject(m_Dc, m_Bitmap);
        Fill(RGB(255, 255, 255));
    }
    ~CKwTestSurface()
    {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    CKwTestSurface(const CKwTestSurface&) = delete;
    CKwTestSurface& operator=(const CKwTestSurface&) = delete;

    HDC Dc() const { return m_Dc; }
    HBITMAP Bitmap() const { return m_Bitmap; }
    void* Bits() const { return m_Bits; }
    void Fill(COLORREF aColor)
    {
        HBRUSH brush = CreateSolidBrush(aColor);
        RECT all{0, 0, m_Width, m_Height};
        FillRect(m_Dc, &all, brush);
        DeleteObject(brush);
    }
    // Rows of the surface, '.' white, '#' black and the legend's characters for other colours ('?' for the rest).
    std::vector<std::string> Art(const std::map<COLORREF, char>& aLegend = {}) const
    {
        // Read from the bitmap itself: the DC's clip and mapping do not hide pixels.
        int w = 0;
        int h = 0;
        std::vector<uint32_t> pixels;
        KwGdiCapture(m_Bitmap, w, h, pixels);
        std::vector<std::string> rows;
        for (int y = 0; y < m_Height; ++y) {
            std::string row;
            for (int x = 0; x < m_Width; ++x) {
                uint32_t v = pixels[static_cast<size_t>(y) * w + x];
                COLORREF c = RGB(v >> 16, v >> 8, v);
                auto it = aLegend.find(c);
                row += it != aLegend.end() ? it->second : c == RGB(255, 255, 255) ? '.' : c == RGB(0, 0, 0) ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    int m_Width;
    int m_Height;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    void* m_Bits = nullptr;
};

using KwArt = std::vector<std::string>;
