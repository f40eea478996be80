// Bitmaps and DIB sections: formats, row order, the DIB transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KwGdiBlit.h"
#include "KwGdiTestSurface.h"

namespace {

// Checks bitmaps and DIB sections by writing pixels one way, such as SetPixel, the bits pointer or
// SetDIBits, and reading them back another way, so both ways must agree on row order, stride and
// pixel format. The headers built here set the row order by the sign of the height: negative asks
// for rows stored top-down. Later tests resize sections in place and compare each pixel with what
// should have survived. Each test makes and frees its own handles, and a bitmap has to leave its
// DC before it is deleted or resized. The count of releases is shared state, set to zero by the
// test that reads it.
BITMAPINFO Header(int aWidth, int aHeight, int aBpp)
{
    // Zeroing leaves biCompression at BI_RGB and biClrUsed at 0, so only the size, planes and
    // depth need setting.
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
            // Rows are rounded up to 32 bits: five pixels take 4 bytes at 1 bit, 8 at 8 bits, 16
            // at 24 bits (120 bits need four words) and 20 at 32 bits.
            int stride = ((5 * bpp + 31) / 32) * 4;
            // With three rows stored bottom-up, the top row comes last, two strides into the
            // memory.
            const BYTE* first = static_cast<const BYTE*>(s.Bits()) + (topDown ? 0 : 2 * stride);
            // Black is 0 in every format here: index 0 of the mono and grey tables, zero bytes above.
            EXPECT_EQ(first[0] & (bpp == 1 ? 0x80 : 0xFF), 0) << bpp << (topDown ? " top-down" : " bottom-up");
            DIBSECTION ds{};
            // GetObject returns the bytes it stored, so the full size shows that the bitmap was
            // described as a DIB section and not only as a BITMAP.
            ASSERT_EQ(GetObject(s.Bitmap(), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
            EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
            EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
            // The sign of the height comes back as it was given, so a caller can tell the row
            // order from the header.
            EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -3 : 3);
            EXPECT_EQ(ds.dsBm.bmBits, s.Bits());
        }
    }
}

TEST(KwGdiBitmapsTest, WritesThroughTheBitsPointerAreSeenByTheDc)
{
    CKwTestSurface s(2, 2, 32, true);
    // Index 3 is row 1 times the width 2 plus column 1, as a 32-bit row has no padding.
    static_cast<uint32_t*>(s.Bits())[3] = 0x00112233u; // pixel (1, 1), blue in the low byte
    // The stored value holds red in its third byte, while a COLORREF holds red in its lowest, so a
    // plain copy of the number would exchange red and blue.
    EXPECT_EQ(GetPixel(s.Dc(), 1, 1), RGB(0x11, 0x22, 0x33));
}

TEST(KwGdiBitmapsTest, CompatibleBitmapTakesTheFormatOfTheSelectedBitmap)
{
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(fresh, 4, 4);
    BITMAP bm{};
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a new memory DC holds a monochrome bitmap";
    // Four 1-bit pixels fit one byte, and rows of a device bitmap are rounded to 16 bits, not to
    // the 32 bits of a DIB row.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    CKwTestSurface colour(2, 2);
    HBITMAP deep = CreateCompatibleBitmap(colour.Dc(), 4, 4);
    GetObject(deep, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A device bitmap shows no pointer to its pixels, unlike a section.
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetDeviceCaps(colour.Dc(), BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(fresh, BITSPIXEL), 1);
    // An empty width and a depth of 3 bits are both refused with a null handle.
    EXPECT_EQ(CreateCompatibleBitmap(fresh, 0, 4), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
    DeleteObject(mono);
    DeleteObject(deep);
    DeleteDC(fresh);
}

TEST(KwGdiBitmapsTest, GetDibitsConvertsAndOrdersRows)
{
    CKwTestSurface s(3, 2);
    // Two marks in opposite corners make a swap of rows and a swap of red and blue both visible in
    // the bytes below.
    SetPixel(s.Dc(), 0, 0, RGB(10, 20, 30));
    SetPixel(s.Dc(), 2, 1, RGB(0, 0, 0));
    // The header query.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, the call fills in the header instead of copying rows.
    ASSERT_TRUE(GetDIBits(s.Dc(), s.Bitmap(), 0, 0, nullptr, &query, DIB_RGB_COLORS));
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    EXPECT_EQ(query.bmiHeader.biHeight, 2);
    // 24 bits bottom-up: rows padded to 12 bytes, the bottom row first.
    BITMAPINFO bi = Header(3, 2, 24);
    BYTE bits[24] = {};
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
    const BYTE bottom[9] = {255, 255, 255, 255, 255, 255, 0, 0, 0};
    // Bytes run blue, green, red, so RGB(10, 20, 30) is stored as 30, 20, 10.
    const BYTE top[9] = {30, 20, 10, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(bits, bottom, 9), 0);
    // The second stored row starts 12 bytes in. Only its 9 pixel bytes are compared, so the
    // padding may hold anything.
    EXPECT_EQ(std::memcmp(bits + 12, top, 9), 0);
    // Top-down asks count from the top.
    bi.bmiHeader.biHeight = -2;
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 1, bits, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::memcmp(bits, top, 9), 0);
    // The asked width of 4 differs from the bitmap's 3, so no rows are delivered and the count is
    // 0.
    bi.bmiHeader.biWidth = 4;
    EXPECT_EQ(GetDIBits(s.Dc(), s.Bitmap(), 0, 2, bits, &bi, DIB_RGB_COLORS), 0);
}

TEST(KwGdiBitmapsTest, SetDibitsToDeviceMeasuresBottomUpSourcesFromTheBottom)
{
    // A 2x3 bottom-up image: stored rows bottom first, one colour per row.
    BITMAPINFO bi = Header(2, 3, 32);
    // As 0x00RRGGBB values the stored rows are blue, green and red, so the upright image has red
    // on top and blue at the bottom.
    const uint32_t bits[6] = {0x000000FFu, 0x000000FFu, 0x0000FF00u, 0x0000FF00u, 0x00FF0000u, 0x00FF0000u};
    CKwTestSurface s(2, 3);
    // Source rectangle of 2x2 whose lower-left corner is row 0 (the bottom): the green and blue rows.
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 2, 0, 0, 0, 3, bits, &bi, DIB_RGB_COLORS), 3);
    std::map<COLORREF, char> legend{{RGB(255, 0, 0), 'r'}, {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'}};
    // Green stands above blue as in the upright image, and the third surface row stays white. The
    // count returned was the 3 scan lines handed over, not the 2 rows drawn.
    EXPECT_EQ(s.Art(legend), (KwArt{"gg", "bb", ".."}));
    // A band of scan lines: only line 2 (red) given, placed where that line goes.
    s.Fill(RGB(255, 255, 255));
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 3, 0, 0, 2, 1, bits + 4, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(s.Art(legend), (KwArt{"rr", "..", ".."}));
    // No DIB has 7 bits per pixel, so the call draws nothing and returns 0.
    BITMAPINFO bad = Header(2, 3, 7);
    EXPECT_EQ(SetDIBitsToDevice(s.Dc(), 0, 0, 2, 3, 0, 0, 0, 3, bits, &bad, DIB_RGB_COLORS), 0);
}

TEST(KwGdiBitmapsTest, IndexedSectionsDrawThroughTheirColourTable)
{
    // BITMAPINFO itself has room for one colour only, so the buffer is sized for the header and
    // four table entries.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = Header(4, -1, 8).bmiHeader;
    // Without this count an 8-bit header stands for 256 entries, and the table would be read past
    // the end of the buffer.
    bi->bmiHeader.biClrUsed = 4;
    // An RGBQUAD starts with blue, so the entries are black, red, green and blue.
    RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    std::memcpy(bi->bmiColors, table, sizeof(table));
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    // Colours land on their nearest table entry; reading gives the entry's colour.
    SetPixel(dc, 0, 0, RGB(250, 10, 0));
    // RGB(0, 0, 200) is 55 away from the blue entry and 200 away from black, so index 3 is stored.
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

// Counts the release calls. It lives outside the test because the lambdas that raise it capture
// nothing.
int g_Released = 0;

TEST(KwGdiBitmapsTest, ADibOverLentMemoryDrawsThereAndGivesItBackOnce)
{
    constexpr int kW = 8;
    constexpr int kH = 4;
    // Four pixels more than the 8 x 4 picture are the slack: 128 bytes alone are refused below,
    // 144 are taken.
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
    // The source pixel (1, 0) moves by (2, 1) to (3, 1), which is index 8 + 3 in the lent memory.
    EXPECT_EQ(memory[kW + 3], 0x010203u);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Still zero after the DC is gone, as the bitmap owns the loan. It also shows that the refused
    // creation did not call the callback.
    EXPECT_EQ(g_Released, 0);
    DeleteObject(bmp);
    EXPECT_EQ(g_Released, 1);
}

} // namespace

namespace {

constexpr COLORREF kUnset = 0xFFFFFFFF;

// A 32-bit top-down section made as the window layer makes its surfaces: no pointer to its bits.
HBITMAP PlainSection(int aWidth, int aHeight)
{
    BITMAPINFO bi = Header(aWidth, -aHeight, 32);
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// Column in red and row in green give each pixel its own colour, so a shifted row or column shows.
// The blue of 200 keeps it apart from the black of new pixels.
COLORREF Mark(int aX, int aY)
{
    return RGB(10 + aX, 20 + aY, 200);
}

// The first pixel of the bitmap that is not the expected one, as "(x, y)", or "".
std::string FirstDifference(HBITMAP aBitmap, int aWidth, int aHeight, const std::function<COLORREF(int, int)>& aExpect)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, aBitmap);
    std::string out;
    // Both loops stop once a difference is found, so the result is the first one in reading order.
    for (int y = 0; y < aHeight && out.empty(); ++y)
        for (int x = 0; x < aWidth && out.empty(); ++x)
            if (GetPixel(dc, x, y) != aExpect(x, y))
                out = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // The bitmap has to leave the DC here, since a section still selected in a DC refuses to be
    // resized.
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

} // namespace

TEST(KwGdiBitmapsTest, AResizedSectionKeepsItsPictureWhereItStillFitsAndItsHandle)
{
    constexpr int kW = 7;
    constexpr int kH = 5;
    struct CKwCase
    {
        const char* m_Name;
        std::function<void(HBITMAP)> m_Draw; // puts Mark(x, y) on every pixel
    };
    auto fillBits = [](BYTE* aBits, int aStride) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const COLORREF c = Mark(x, y);
                // The section keeps red in the third byte while a COLORREF keeps it in the first,
                // so the colour is taken apart and put together again.
                const uint32_t v = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                std::memcpy(aBits + static_cast<size_t>(y) * aStride + x * 4, &v, 4);
            }
    };
    // The pixels reach the section by different routes, and a resize must find them whichever was
    // used. The last case draws nothing and expects black throughout.
    const std::vector<CKwCase> cases = {
        {"memory DC",
         [](HBITMAP b) {
             HDC dc = CreateCompatibleDC(nullptr);
             HGDIOBJ old = SelectObject(dc, b);
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     SetPixel(dc, x, y, Mark(x, y));
             SelectObject(dc, old);
             DeleteDC(dc);
         }},
        {"view DC",
         [](HBITMAP b) {
             // A view DC is made on the bitmap directly, so there is nothing to select or restore,
             // and deleting it ends the hold.
             HDC dc = KwPlatformCreateViewDc(b, POINT{0, 0}, nullptr, nullptr);
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     SetPixel(dc, x, y, Mark(x, y));
             DeleteDC(dc);
         }},
        {"bits of GetObject",
         [&](HBITMAP b) {
             // The section was made without asking for its bits pointer, so GetObject is the way
             // to get it.
             DIBSECTION ds{};
             ASSERT_EQ(GetObject(b, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
             fillBits(static_cast<BYTE*>(ds.dsBm.bmBits), ds.dsBm.bmWidthBytes);
         }},
        {"SetDIBits",
         [&](HBITMAP b) {
             std::vector<BYTE> bits(kW * 4 * kH);
             fillBits(bits.data(), kW * 4);
             BITMAPINFO bi = Header(kW, -kH, 32);
             ASSERT_EQ(SetDIBits(nullptr, b, 0, kH, bits.data(), &bi, DIB_RGB_COLORS), kH);
         }},
        {"nothing", [](HBITMAP) {}},
    };
    // Wider and taller, narrower and shorter, and each way across.
    const std::vector<SIZE> sizes = {{10, 8}, {4, 3}, {10, 3}, {4, 8}, {kW, kH + 2}, {kW + 3, kH}};
    for (const CKwCase& c : cases) {
        for (SIZE to : sizes) {
            SCOPED_TRACE(std::string(c.m_Name) + " to " + std::to_string(to.cx) + "x" + std::to_string(to.cy));
            HBITMAP b = PlainSection(kW, kH);
            ASSERT_NE(b, nullptr);
            c.m_Draw(b);
            const bool drawn = std::strcmp(c.m_Name, "nothing") != 0;
            ASSERT_TRUE(KwPlatformResizeDib(b, to.cx, to.cy));
            BITMAP bm{};
            ASSERT_TRUE(GetObject(b, sizeof(bm), &bm));
            EXPECT_EQ(bm.bmWidth, to.cx);
            EXPECT_EQ(bm.bmHeight, to.cy);
            EXPECT_EQ(bm.bmWidthBytes, to.cx * 4);
            EXPECT_EQ(FirstDifference(
                          b, to.cx, to.cy,
                          [&](int aX, int aY) { return drawn && aX < kW && aY < kH ? Mark(aX, aY) : RGB(0, 0, 0); }),
                      "");
            // Drawn on again at the new size, it grows back keeping that too.
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, b);
            // Marks the last pixel of the new size, which must survive the next resize as well.
            SetPixel(dc, to.cx - 1, to.cy - 1, RGB(1, 2, 3));
            SelectObject(dc, old);
            DeleteDC(dc);
            // 12 x 9 exceeds every size in the list, so what the first resize cut off lies inside
            // the bitmap again and must read black.
            ASSERT_TRUE(KwPlatformResizeDib(b, 12, 9));
            EXPECT_EQ(FirstDifference(b, 12, 9,
                                      [&](int aX, int aY) {
                                          // Tested first, because the mark may lie over an older
                                          // pixel: after 4 x 3 it sits on (3, 2), which had a
                                          // colour of its own.
                                          if (aX == to.cx - 1 && aY == to.cy - 1)
                                              return RGB(1, 2, 3);
                                          // A pixel is kept only if it was inside both earlier
                                          // sizes. Going from 7 x 5 by 4 x 3 to 12 x 9, pixel (5,
                                          // 1) was cut off and reads black.
                                          bool kept =
                                              drawn && aX < std::min<int>(kW, to.cx) && aY < std::min<int>(kH, to.cy);
                                          return kept ? Mark(aX, aY) : RGB(0, 0, 0);
                                      }),
                      "");
            DeleteObject(b);
        }
    }
}

TEST(KwGdiBitmapsTest, OnlyAnUnheldSectionOfItsOwnMemoryIsResized)
{
    std::vector<uint32_t> lent(4 * 4 + 4, 0);
    HBITMAP over = KwPlatformCreateDibOver(4, 4, lent.data(), lent.size() * 4, nullptr, nullptr);
    BITMAPINFO bottomUp = Header(4, 4, 32);
    BITMAPINFO narrow = Header(4, -4, 24);
    HBITMAP held = PlainSection(4, 4);
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(holder, held);
    HBITMAP viewed = PlainSection(4, 4);
    HDC view = KwPlatformCreateViewDc(viewed, POINT{0, 0}, nullptr, nullptr);
    HBITMAP plain = PlainSection(4, 4);
    struct CKwCase
    {
        const char* m_Name;
        HBITMAP m_Bitmap;
        SIZE m_To;
    };
    // Each case has one reason to be refused; the size asked is an ordinary 6 x 6 unless the size
    // itself is the reason.
    const std::vector<CKwCase> cases = {
        {"over lent memory", over, {6, 6}},
        {"bottom-up", CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, nullptr, nullptr, 0), {6, 6}},
        {"24 bits", CreateDIBSection(nullptr, &narrow, DIB_RGB_COLORS, nullptr, nullptr, 0), {6, 6}},
        {"device bitmap", CreateBitmap(4, 4, 1, 32, nullptr), {6, 6}},
        {"in a memory DC", held, {6, 6}},
        {"under a view DC", viewed, {6, 6}},
        {"no width", plain, {0, 6}},
        {"no height", plain, {6, -1}},
        {"not a bitmap", static_cast<HBITMAP>(GetStockObject(BLACK_BRUSH)), {6, 6}},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        ASSERT_NE(c.m_Bitmap, nullptr);
        EXPECT_FALSE(KwPlatformResizeDib(c.m_Bitmap, c.m_To.cx, c.m_To.cy));
        BITMAP bm{};
        // The brush is no bitmap, so it has no size to compare.
        if (GetObjectType(c.m_Bitmap) == OBJ_BITMAP) {
            ASSERT_TRUE(GetObject(c.m_Bitmap, sizeof(bm), &bm));
            EXPECT_EQ(bm.bmWidth, 4);
            EXPECT_EQ(bm.bmHeight, 4);
        }
    }
    SelectObject(holder, old);
    DeleteDC(holder);
    DeleteDC(view);
    // With the DCs gone the same two sections do resize, so it was the hold that stopped them
    // before.
    EXPECT_TRUE(KwPlatformResizeDib(held, 6, 6));
    EXPECT_TRUE(KwPlatformResizeDib(viewed, 6, 6));
    // The plain section stands in two cases, so it is left out here and deleted once afterwards.
    // The stock brush is left out by its type.
    for (const CKwCase& c : cases)
        if (c.m_Bitmap != plain && GetObjectType(c.m_Bitmap) == OBJ_BITMAP)
            DeleteObject(c.m_Bitmap);
    DeleteObject(plain);
}

// Surfaces of a window's size and up live in a mapping of their own: a section resized in steps that cross into one,
// grow it, shrink inside it and grow again within it keeps every pixel that still fits and reads zero everywhere
// else, after each step (what a shrink left behind in the mapping must not come back).
TEST(KwGdiBitmapsTest, LargeSectionsKeepTheirPictureAndZeroWhatTheyGainAcrossResizes)
{
    const std::vector<SIZE> sizes = {{700, 700},   {1100, 800}, {1500, 1100}, {900, 600},
                                     {1200, 1000}, {300, 200},  {1300, 1050}};
    // The step goes into the value, so pixels left from an earlier step differ from those of the
    // current one. Pixel (1, 1) of step 0 is 0x010101 ^ 20, which is 0x010115.
    auto value = [](int aX, int aY, int aStep) {
        return static_cast<uint32_t>(0x00010101u * static_cast<uint32_t>(aStep + 1) ^ (aX * 7u + aY * 13u));
    };
    HBITMAP b = PlainSection(sizes[0].cx, sizes[0].cy);
    ASSERT_NE(b, nullptr);
    SIZE now = sizes[0];
    for (size_t step = 0; step < sizes.size(); ++step) {
        DIBSECTION ds{};
        ASSERT_EQ(GetObject(b, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        BYTE* bits = static_cast<BYTE*>(ds.dsBm.bmBits);
        for (int y = 0; y < now.cy; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * ds.dsBm.bmWidthBytes);
            for (int x = 0; x < now.cx; ++x)
                row[x] = value(x, y, static_cast<int>(step)) | 0x01000000u; // never zero
        }
        // The last size has nothing to be resized to, so the loop ends after filling it.
        if (step + 1 == sizes.size())
            break;
        const SIZE to = sizes[step + 1];
        SCOPED_TRACE(std::to_string(now.cx) + "x" + std::to_string(now.cy) + " to " + std::to_string(to.cx) + "x" +
                     std::to_string(to.cy));
        ASSERT_TRUE(KwPlatformResizeDib(b, to.cx, to.cy));
        // The bits are asked for again, as a resize may move the pixels and change the stride.
        ASSERT_EQ(GetObject(b, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        ASSERT_EQ(ds.dsBm.bmWidth, to.cx);
        ASSERT_EQ(ds.dsBm.bmHeight, to.cy);
        bits = static_cast<BYTE*>(ds.dsBm.bmBits);
        for (int y = 0; y < to.cy; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * ds.dsBm.bmWidthBytes);
            for (int x = 0; x < to.cx; ++x) {
                // The picture expected is still that of the step before the resize. Pixel (1000,
                // 500) is filled at 1500 x 1100, cut off at 900 x 600, and must be zero when 1200
                // x 1000 takes it in again.
                const uint32_t expect =
                    x < now.cx && y < now.cy ? value(x, y, static_cast<int>(step)) | 0x01000000u : 0u;
                // FAIL leaves the test at the first wrong pixel, so one fault does not print a
                // message for each of a million pixels.
                if (row[x] != expect)
                    FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << row[x] << ", not " << expect;
            }
        }
        now = to;
    }
    DeleteObject(b);
}
