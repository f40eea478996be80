// Bitmaps and DIB sections: formats, row order, the DIB transfers.
#include <gtest/gtest.h>

#include <cstring>

#include "KwGdiBlit.h"
#include "KwGdiTestSurface.h"

namespace {

BITMAPINFO Header(int aWidth, int aHeight, int aBpp)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = aWidth;
    bi.bmiHeader.biHeight = aHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(aBpp);
    return bi;
}

} // namespace

TEST(KwGdiBitmapsTest, DibSectionRowsFollowTheSignOfTheHeight)
{
    // Pixel (0, 0) is the first row in memory for a top-down section and the last for a bottom-up one.
    for (bool topDown : {true, false}) {
        for (int bpp : {1, 8, 24, 32}) {
            CKwTestSurface s(5, 3, bpp, topDown);
            SetPixel(s.Dc(), 0, 0, RGB(0, 0, 0));
            int stride = ((5 * bpp + 31) / 32) * 4;
            const BYTE* first = static_cast<const BYTE*>(s.Bits()) + (topDown ? 0 : 2 * stride);
            // Black is 0 in every format here: index 0 of the mono and grey tables, zero bytes above.
            EXPECT_EQ(first[0] & (bpp == 1 ? 0x80 : 0xFF), 0) << bpp << (topDown ? " top-down" : " bottom-up");
            DIBSECTION ds{};
            ASSERT_EQ(GetObject(s.Bitmap(), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
            EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
            EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
            EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -3 : 3);
            EXPECT_EQ(ds.dsBm.bmBits, s.Bits());
        }
    }
}

TEST(KwGdiBitmapsTest, WritesThroughTheBitsPointerAreSeenByTheDc)
{
    CKwTestSurface s(2, 2, 32, true);
    static_cast<uint32_t*>(s.Bits())[3] = 0x00112233u; // pixel (1, 1), blue in the low byte
    EXPECT_EQ(GetPixel(s.Dc(), 1, 1), RGB(0x11, 0x22, 0x33));
}

TEST(KwGdiBitmapsTest, CompatibleBitmapTakesTheFormatOfTheSelectedBitmap)
{
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(fresh, 4, 4);
    BITMAP bm{};
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a new memory DC holds a monochrome bitmap";
    EXPECT_EQ(bm.bmWidthBytes, 2);
    CKwTestSurface colour(2, 2);
    HBITMAP deep = CreateCompatibleBitmap(colour.Dc(), 4, 4);
    GetObject(deep, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetDeviceCaps(colour.Dc(), BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(fresh, BITSPIXEL), 1);
    EXPECT_EQ(CreateCompatibleBitmap(fresh, 0, 4), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
    DeleteObject(mono);
    DeleteObject(deep);
    DeleteDC(fresh);
}

TEST(KwGdiBitmapsTest, GetDibitsConvertsAndOrdersRows)
{
    CKwTestSurface s(3, 2);
    SetPixel(s.Dc(), 0, 0, RGB(10, 20, 30));
    SetPixel(s.Dc(), 2, 1, RGB(0, 0, 0));
    // The header query.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_TRUE(GetDIBits(s.Dc(), s.Bitmap(), 0, 0, nullptr, &query, DIB_RGB_COLORS));
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    EXPECT_EQ(query.bmiHeader.biHeight, 2);
    // 24 bits bottom-up: rows padded to 12 bytes, the bottom row first.
    BITMAPINFO bi = Header(3, 2, 24);
    BYTE bits[24] = {};
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
    const BYTE bottom[9] = {255, 255, 255, 255, 255, 255, 0, 0, 0};
    const BYTE top[9] = {30, 20, 10, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(bits, bottom, 9), 0);
    EXPECT_EQ(std::memcmp(bits + 12, top, 9), 0);
    // Top-down asks count from the top.
    bi.bmiHeader.biHeight = -2;
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 1, bits, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::memcmp(bits, top, 9), 0);
    bi.bmiHeader.biWidth = 4;
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 2, bits, &bi, DIB_RGB_COLORS), 0);
}

TEST(KwGdiBitmapsTest, SetDibitsToDeviceMeasuresBottomUpSourcesFromTheBottom)
{
    // A 2x3 bottom-up image: stored rows bottom first, one colour per row.
    BITMAPINFO bi = Header(2, 3, 32);
    const uint32_t bits[6] = {0x000000FFu, 0x000000FFu, 0x0000FF00u, 0x0000FF00u, 0x00FF0000u, 0x00FF0000u};
    CKwTestSurface s(2, 3);
    // Source rectangle of 2x2 whose lower-left corner is row 0 (the bottom): the green and blue rows.
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 2, 0, 0, 0, 3, bits, &bi, DIB_RGB_COLORS), 3);
    std::map<COLORREF, char> legend{{RGB(255, 0, 0), 'r'}, {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'}};
    EXPECT_EQ(s.Art(legend), (KwArt{"gg", "bb", ".."}));
    // A band of scan lines: only line 2 (red) given, placed where that line goes.
    s.Fill(RGB(255, 255, 255));
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 3, 0, 0, 2, 1, bits + 4, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(s.Art(legend), (KwArt{"rr", "..", ".."}));
    BITMAPINFO bad = Header(2, 3, 7);
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 3, 0, 0, 0, 3, bits, &bad, DIB_RGB_COLORS), 0);
}

TEST(KwGdiBitmapsTest, IndexedSectionsDrawThroughTheirColourTable)
{
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = Header(4, -1, 8).bmiHeader;
    bi->bmiHeader.biClrUsed = 4;
    RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    std::memcpy(bi->bmiColors, table, sizeof(table));
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    // Colours land on their nearest table entry; reading gives the entry's colour.
    SetPixel(dc, 0, 0, RGB(250, 10, 0));
    SetPixel(dc, 1, 0, RGB(0, 0, 200));
    EXPECT_EQ(static_cast<BYTE*>(bits)[0], 1);
    EXPECT_EQ(static_cast<BYTE*>(bits)[1], 3);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    RGBQUAD back[4] = {};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 4, back), 4u);
    EXPECT_EQ(back[2].rgbGreen, 255);
    DeleteDC(dc);
    DeleteObject(bmp);
}

namespace {

int g_Released = 0;

TEST(KwGdiBitmapsTest, ADibOverLentMemoryDrawsThereAndGivesItBackOnce)
{
    constexpr int kW = 8;
    constexpr int kH = 4;
    std::vector<uint32_t> memory(kW * kH + 4, 0);
    g_Released = 0;
    EXPECT_EQ(KwPlatformCreateDibOver(
                  kW, kH, memory.data(), kW * kH * 4, [](void*) { ++g_Released; }, &memory),
              nullptr); // no room for the slack
    HBITMAP bmp = KwPlatformCreateDibOver(
        kW, kH, memory.data(), memory.size() * 4, [](void*) { ++g_Released; }, &memory);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    SetPixel(dc, 1, 0, RGB(1, 2, 3));
    EXPECT_EQ(memory[1], 0x010203u);
    // A copy within the bitmap reads a copy of the lent pixels, not a store of its own that is empty.
    BitBlt(dc, 2, 1, 4, 2, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(memory[kW + 3], 0x010203u);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(g_Released, 0);
    DeleteObject(bmp);
    EXPECT_EQ(g_Released, 1);
}

} // namespace
