// Round rectangles, arcs, pies, chords and Bézier curves; logical palettes.
#include <gtest/gtest.h>

#include "KwGdiPalettes.h"
#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"

TEST(KwGdiShapesTest, RoundRectCutsItsCornersByTheEllipse)
{
    CKwTestSurface s(12, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(s.Dc(), pen);
    SelectObject(s.Dc(), brush);
    ASSERT_TRUE(RoundRect(s.Dc(), 1, 1, 11, 9, 6, 6));
    std::vector<std::string> art = s.Art({{RGB(255, 0, 0), 'r'}});
    // Corners stay white, the edges' middles are the pen, the middle is the brush.
    EXPECT_EQ(art[1][1], '.');
    EXPECT_EQ(art[1][6], '#');
    EXPECT_EQ(art[4][1], '#');
    EXPECT_EQ(art[4][10], '#');
    EXPECT_EQ(art[8][6], '#');
    EXPECT_EQ(art[4][6], 'r');
    EXPECT_EQ(art[0], "............");
    EXPECT_EQ(art[9], "............");
    // Symmetric left to right and top to bottom.
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 11; ++x) {
            EXPECT_EQ(art[y][x], art[y][11 - x]) << x << "," << y;
            EXPECT_EQ(art[y][x], art[9 - y][x]) << x << "," << y;
        }
    // The region has the same corners; corner sizes beyond the rectangle are cut to it.
    HRGN region = CreateRoundRectRgn(1, 1, 11, 9, 6, 6);
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_TRUE(PtInRegion(region, 6, 1));
    EXPECT_TRUE(PtInRegion(region, 1, 4));
    HRGN round = CreateRoundRectRgn(0, 0, 8, 8, 100, 100);
    HRGN ellipse = CreateEllipticRgn(0, 0, 8, 8);
    EXPECT_TRUE(EqualRgn(round, ellipse));
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(region), static_cast<HGDIOBJ>(round), static_cast<HGDIOBJ>(ellipse)})
        DeleteObject(o);
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    SelectObject(s.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(KwGdiShapesTest, ArcsGoCounterClockwiseFromStartToEnd)
{
    // The upper half: from the right end (start on the right) to the left end.
    CKwTestSurface s(21, 21);
    ASSERT_TRUE(Arc(s.Dc(), 0, 0, 21, 21, 21, 10, 0, 10));
    std::vector<std::string> art = s.Art();
    EXPECT_EQ(art[0][10], '#'); // the top
    EXPECT_EQ(art[20][10], '.'); // not the bottom
    int lower = 0;
    for (int y = 12; y < 21; ++y)
        for (char c : art[y])
            lower += c == '#';
    EXPECT_EQ(lower, 0);

    // A pie of the right half is filled and holds the centre; a chord of the same arc too, but not left of it.
    CKwTestSurface p(21, 21);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(p.Dc(), red);
    ASSERT_TRUE(Pie(p.Dc(), 0, 0, 21, 21, 10, 21, 10, 0));
    std::vector<std::string> pie = p.Art({{RGB(255, 0, 0), 'r'}});
    EXPECT_EQ(pie[10][15], 'r');
    EXPECT_EQ(pie[10][5], '.');
    EXPECT_EQ(pie[10][20], '#');
    p.Fill(RGB(255, 255, 255));
    ASSERT_TRUE(Chord(p.Dc(), 0, 0, 21, 21, 20, 20, 20, 0)); // a thin slice at the right
    std::vector<std::string> chord = p.Art({{RGB(255, 0, 0), 'r'}});
    EXPECT_EQ(chord[10][10], '.');
    EXPECT_NE(chord[10][19], '.');
    SelectObject(p.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(KwGdiShapesTest, BezierCurvesPassTheirEndsAndStayInTheirHull)
{
    CKwTestSurface s(20, 12);
    const POINT curve[] = {{1, 10}, {5, 0}, {14, 0}, {18, 10}};
    ASSERT_TRUE(PolyBezier(s.Dc(), curve, 4));
    std::vector<std::string> art = s.Art();
    EXPECT_EQ(art[10][1], '#');
    EXPECT_EQ(art[3][9], '#'); // the top of the curve: y = 10 - 7.5 at t = 1/2
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            if (art[y][x] == '#') {
                EXPECT_TRUE(x >= 1 && x <= 18 && y >= 2 && y <= 10) << x << "," << y;
            }
        }
    // PolyBezierTo starts at the current position and ends there.
    MoveToEx(s.Dc(), 1, 10, nullptr);
    ASSERT_TRUE(PolyBezierTo(s.Dc(), curve + 1, 3));
    POINT at{};
    GetCurrentPositionEx(s.Dc(), &at);
    EXPECT_EQ(at.x, 18);
    EXPECT_EQ(at.y, 10);
    EXPECT_FALSE(PolyBezier(s.Dc(), curve, 3));
    EXPECT_FALSE(PolyBezierTo(s.Dc(), curve, 2));
}

TEST(KwGdiShapesTest, PalettesAreKeptSelectedAndMatched)
{
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    const PALETTEENTRY entries[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {250, 250, 250, 0}};
    std::copy(entries, entries + 4, lp->palPalEntry);
    HPALETTE palette = CreatePalette(lp);
    ASSERT_NE(palette, nullptr);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(240, 20, 10)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(255, 255, 255)), 3u);
    PALETTEENTRY back[4] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 1, 8, back), 3u);
    EXPECT_EQ(back[0].peRed, 255);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);

    CKwTestSurface s(2, 2);
    HPALETTE old = SelectPalette(s.Dc(), palette, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(s.Dc()), 0u); // a 32-bit surface maps no palette
    EXPECT_EQ(SelectPalette(s.Dc(), old, FALSE), palette);
    PALETTEENTRY system[256];
    EXPECT_EQ(GetSystemPaletteEntries(s.Dc(), 0, 256, system), 256u);
    EXPECT_EQ(system[255].peRed, 255);
    EXPECT_EQ(system[1].peRed, 128);
    lp->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    EXPECT_TRUE(DeleteObject(palette));
}
