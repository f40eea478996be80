// Packed DIBs in global memory, transparent bitmaps, regions from skins, cursors, arrows and frames.
#include <gtest/gtest.h>

#include <cstring>

#include "DsDrawFunctions.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserClipboard.h"
#include "KwUserImages.h"
#include "KwGdiTestSurface.h"

namespace {

// The key colour of these tests: Skin paints it for 'm', and the calls below pass it as the colour
// to leave out, so the two have to stay the same.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Builds a packed DIB, the header directly followed by whatever aRest holds (colour table, then
// rows). aCut drops bytes from the end without touching the header, so the header then promises
// more than the block has. aCut may not exceed aRest.size(), because the subtraction is unsigned.
// The caller frees the block with GlobalFree.
HGLOBAL Dib(const BITMAPINFOHEADER& aHeader, const std::vector<uint8_t>& aRest, size_t aCut = 0)
{
    size_t size = 40 + aRest.size() - aCut;
    // A moveable block yields a handle and not a pointer, so it has to be locked before the bytes
    // can be written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(p, &aHeader, 40);
    std::memcpy(p + 40, aRest.data(), aRest.size() - aCut);
    GlobalUnlock(block);
    return block;
}

// The image size stays 0, which BI_RGB allows, so a reader has to work it out from width, height
// and depth. A positive height means the rows are stored bottom row first.
BITMAPINFOHEADER Header(LONG aW, LONG aH, WORD aBits, DWORD aColours = 0)
{
    return BITMAPINFOHEADER{40, aW, aH, 1, aBits, BI_RGB, 0, 0, 0, aColours, 0};
}

// A bitmap of rows of art, selected into no DC: 'm' magenta, '#' black, '.' white, 'r' red.
HBITMAP Skin(const std::vector<std::string>& aRows)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so the first string of the art is the top
    // row. The width comes from the first string, so aRows may not be empty.
    info.bmiHeader = BITMAPINFOHEADER{40, LONG(aRows[0].size()), -LONG(aRows.size()), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (size_t y = 0; y < aRows.size(); ++y)
        for (size_t x = 0; x < aRows[y].size(); ++x) {
            char c = aRows[y][x];
            // Characters other than 'm', '#' and 'r' come out white, not just '.'.
            SetPixel(dc, int(x), int(y),
                     c == 'm'   ? kMagenta
                     : c == '#' ? RGB(0, 0, 0)
                     : c == 'r' ? RGB(255, 0, 0)
                                : RGB(255, 255, 255));
        }
    // A bitmap can be selected into only one DC at a time, so it is taken out here before the code
    // under test selects it into its own. The caller deletes the bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Asks GetRegionData twice: with no buffer it returns the byte count needed, then it fills a
// buffer of that size. The rectangles start dwSize bytes in, right after the header, and nCount
// says how many there are.
std::vector<RECT> Rects(HRGN aRegion)
{
    DWORD size = GetRegionData(aRegion, 0, nullptr);
    std::vector<uint8_t> data(size);
    GetRegionData(aRegion, size, reinterpret_cast<RGNDATA*>(data.data()));
    RGNDATAHEADER head;
    std::memcpy(&head, data.data(), sizeof(head));
    std::vector<RECT> rects(head.nCount);
    if (!rects.empty())
        std::memcpy(rects.data(), data.data() + head.dwSize, head.nCount * sizeof(RECT));
    return rects;
}

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// A palette's size is its colour count times the entry size: four bytes after a 40-byte header (17
// colours give 68), three after a 12-byte core header (16 colours give 48).
TEST(DsDibTest, ColourCountsPaletteSizesAndHeaderFillIn)
{
    struct Case
    {
        const char* m_Name;
        BITMAPINFOHEADER m_Header;
        DWORD m_Colours;
        DWORD m_Palette;
    };
    BITMAPINFOHEADER core{};
    // A core header is recognised by its size field of 12. Its width, height and planes are
    // 16-bit, which puts the bit count at offset 10, so it is copied there and not set through the
    // larger struct's field.
    core.biSize = 12;
    uint16_t coreBits = 4;
    std::memcpy(reinterpret_cast<uint8_t*>(&core) + 10, &coreBits, 2);
    const Case cases[] = {
        {"8 bits, count 0", Header(2, 2, 8), 256, 1024},
        {"8 bits, count 17", Header(2, 2, 8, 17), 17, 68},
        {"24 bits", Header(2, 2, 24), 0, 0},
        {"1 bit", Header(2, 2, 1), 2, 8},
        {"4-bit core header", core, 16, 48},
        // A peer's count beyond what 8 bits index: the table is never taken past 256 entries.
        {"8 bits claiming 100000 colours", Header(2, 2, 8, 100000), 256, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DibNumColors(&c.m_Header), c.m_Colours) << c.m_Name;
        EXPECT_EQ(PaletteSize(&c.m_Header), c.m_Palette) << c.m_Name;
    }
    // Three pixels of three bytes make 9, rounded up to a multiple of four gives 12; two such rows
    // give the 24 expected below, though the header itself says 0.
    HGLOBAL dib = Dib(Header(3, 2, 24), std::vector<uint8_t>(24, 0));
    BITMAPINFOHEADER read{};
    EXPECT_FALSE(ReadDibHeader(nullptr, &read));
    ASSERT_TRUE(ReadDibHeader(dib, &read));
    EXPECT_EQ(read.biSizeImage, 24u); // rows of 12 bytes
    EXPECT_EQ(read.biClrUsed, 0u);
    GlobalFree(dib);
}

TEST(DsDibTest, DrawDibStretchesWhatFitsAndRefusesWhatOverrunsItsBlock)
{
    // 2 by 1, 8 bits, two colours: red then blue.
    std::vector<uint8_t> rest{0, 0, 255, 0, 255, 0, 0, 0, 0, 1, 0, 0};
    // The twelve bytes above are two table entries in blue, green, red, zero order, then one row:
    // indices 0 and 1 and two bytes of padding.
    struct Case
    {
        const char* m_Name;
        BITMAPINFOHEADER m_Header;
        size_t m_Cut;
        int m_Drawn;
        KwArt m_Art;
    };
    // The full block has 40 + 8 + 4 = 52 bytes. Cutting two leaves 50, too few for the row; a
    // colour count of 0 means 256 entries, so 40 + 1024 + 4 = 1068 bytes would be needed.
    const Case cases[] = {
        {"two colours", Header(2, 1, 8, 2), 0, 1, {"rrbb", "rrbb"}},
        {"rows cut short", Header(2, 1, 8, 2), 2, 0, {"....", "...."}},
        // 256 colours claimed: header, table and rows would run past the block.
        {"a table longer than the block", Header(2, 1, 8, 0), 0, 0, {"....", "...."}},
    };
    for (const Case& c : cases) {
        // Each case gets a new surface, so a refused draw shows as untouched dots and not as
        // pixels from the case before.
        CKwTestSurface s(4, 2);
        HGLOBAL dib = Dib(c.m_Header, rest, c.m_Cut);
        EXPECT_EQ(DrawDib(s.Dc(), 0, 0, 4, 2, dib, 0, 0, 2, 1, SRCCOPY) != 0, c.m_Drawn != 0) << c.m_Name;
        EXPECT_EQ(s.Art({{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}}), c.m_Art) << c.m_Name;
        GlobalFree(dib);
    }
    CKwTestSurface s(4, 2);
    // BLACKNESS needs no source, so a null DIB still draws: the 2 by 2 target at x = 1 turns
    // black.
    EXPECT_NE(DrawDib(s.Dc(), 1, 0, 2, 2, nullptr, 0, 0, 0, 0, BLACKNESS), 0);
    EXPECT_EQ(s.Art(), (KwArt{".##.", ".##."}));
}

TEST(DsDibTest, TwentyFourBitRowsOfEveryWidthDrawEachPixel)
{
    // Widths around the four pixels a wide step takes and the 16-byte reads that must end inside a row; the last
    // row ends the block.
    for (int width : {1, 5, 6, 7, 9, 10, 33}) {
        // Rounds the row up to a multiple of four bytes: a width of 5 gives 15, stored as 16.
        const int stride = (width * 3 + 3) & ~3;
        std::vector<uint8_t> rows(static_cast<size_t>(stride) * 3);
        // Since 37 is odd, the byte values repeat only after 256 steps, so a pixel read from a
        // slightly wrong offset gets a different colour. The padding is filled too and would show
        // if it were drawn.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>(i * 37 + 11);
        HGLOBAL dib = Dib(Header(width, 3, 24), rows);
        CKwTestSurface s(width, 3);
        ASSERT_NE(DrawDib(s.Dc(), 0, 0, width, 3, dib, 0, 0, width, 3, SRCCOPY), 0) << width;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stored bottom first, so y = 0 reads the stored row 2. The bytes lie in
                // blue, green, red order, which is why the indices run backwards into RGB.
                const uint8_t* p = &rows[static_cast<size_t>(stride) * (2 - y) + size_t(x) * 3];
                ASSERT_EQ(GetPixel(s.Dc(), x, y), RGB(p[2], p[1], p[0])) << width << ": " << x << "," << y;
            }
        GlobalFree(dib);
    }
}

// Right and bottom edges are exclusive: the middle column of a 3 by 2 skin is {1, 0, 2, 2}.
TEST(DsRegionTest, BitmapToRegionKeepsTheRunsThatAreNotTheKeyColour)
{
    struct Case
    {
        const char* m_Name;
        std::vector<std::string> m_Rows;
        COLORREF m_Tolerance;
        std::vector<RECT> m_Rects;
    };
    const Case cases[] = {
        {"all magenta", {"mmm", "mmm"}, 0, {}},
        // One rectangle per row, which the region joins into one column.
        {"magenta, black, magenta", {"m#m", "m#m"}, 0, {{1, 0, 2, 2}}},
        {"two runs in a row", {"#m##"}, 0, {{0, 0, 1, 1}, {2, 0, 4, 1}}},
        // Red lies within magenta plus a tolerance of 0, 255, 0 only when its blue does: it does not.
        {"a tolerance that does not reach", {"rm"}, RGB(0, 255, 0), {{0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        HBITMAP skin = Skin(c.m_Rows);
        HRGN region = BitmapToRegion(skin, kMagenta, c.m_Tolerance);
        // The skin goes before the region is read, so the region has to stand on its own without
        // the bitmap.
        DeleteObject(skin);
        ASSERT_NE(region, nullptr) << c.m_Name;
        std::vector<RECT> rects = Rects(region);
        // Stops the test on a count mismatch, because the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(rects.size(), c.m_Rects.size()) << c.m_Name;
        // The comparison is written out inside EXPECT_TRUE because the templates behind EXPECT_EQ
        // would not find an operator declared in this unnamed namespace.
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(rects[i] == c.m_Rects[i]) << c.m_Name << " " << i;
        DeleteObject(region);
    }
    // No bitmap gives no region at all, unlike the all-magenta skin, which gives a region that
    // exists but has no rectangles.
    EXPECT_EQ(BitmapToRegion(nullptr, kMagenta, 0), nullptr);
    // More than one batch of rectangles: a chequerboard of 100 by 100.
    std::vector<std::string> rows(100, std::string(100, 'm'));
    // Odd rows start at x = 1, so black cells never touch along an edge and none can be joined:
    // 100 rows of 50 cells stay 5000 rectangles. Row 99 is odd, so (99, 99) is black and (98, 99)
    // magenta.
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = y % 2; x < rows[y].size(); x += 2)
            rows[y][x] = '#';
    HBITMAP skin = Skin(rows);
    HRGN region = BitmapToRegion(skin, kMagenta, 0);
    DeleteObject(skin);
    EXPECT_EQ(Rects(region).size(), 5000u);
    EXPECT_TRUE(PtInRegion(region, 99, 99));
    EXPECT_FALSE(PtInRegion(region, 98, 99));
    DeleteObject(region);
}

TEST(DsRegionTest, TransparentBitmapsCursorsArrowsAndFrames)
{
    HBITMAP skin = Skin({"m#m", "#m#"});
    CKwTestSurface s(5, 3);
    s.Fill(RGB(255, 0, 0));
    // The skin's magenta cells let the red fill show through. Placed at (1, 1), its first row
    // lands on row 1 as "rr#rr" and its second on row 2 as "r#r#r".
    DrawTransparentBitmap(s.Dc(), 1, 1, 3, 2, skin, 0, 0, kMagenta);
    EXPECT_EQ(s.Art({{RGB(255, 0, 0), 'r'}}), (KwArt{"rrrrr", "rr#rr", "r#r#r"}));

    HCURSOR cursor = CreateCursorFromBitmap(skin, 1, 0, kMagenta);
    EXPECT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 1u);
    // GetIconInfo hands out copies of the mask and colour bitmaps, which the caller has to delete
    // apart from the cursor.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyCursor(cursor);
    EXPECT_EQ(CreateCursorFromBitmap(nullptr, 0, 0, kMagenta), nullptr);

    // Starts at 9 by 9 so that the zeroes after the null bitmap can only have been written by the
    // call.
    SIZE size{9, 9};
    GetBitmapSize(nullptr, &size);
    EXPECT_EQ(size.cx + size.cy, 0);
    GetBitmapSize(skin, &size);
    // Packs both sides into one number: 3 * 10 + 2 = 32 for a skin three wide and two high.
    EXPECT_EQ(size.cx * 10 + size.cy, 32);

    CKwTestSurface arrow(9, 6);
    DrawDropArrow(arrow.Dc(), 0, 0, 9, 6, 0xFFFFFFFF, 2, TRUE);
    CKwTestSurface framed(5, 4);
    // The right and bottom lines are drawn on the rectangle's own right and bottom coordinates, x
    // = 4 and y = 3, so the surface is one pixel larger each way. The second colour takes the top
    // right corner, the first the bottom left.
    RECT r{0, 0, 4, 3};
    Draw3dFrame(framed.Dc(), &r, RGB(255, 0, 0), RGB(0, 0, 255));
    // A null rectangle draws nothing: the picture checked next is the one the first call left.
    Draw3dFrame(framed.Dc(), nullptr, 0, 0);
    EXPECT_EQ(framed.Art({{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}}), (KwArt{"rrrrb", "r...b", "r...b", "rbbbb"}));
    // Apex at the centre (4, 3), base two rows up.
    EXPECT_EQ(arrow.Art(), (KwArt{".........", "..#####..", "...###...", "....#....", ".........", "........."}));
    DeleteObject(skin);
}
