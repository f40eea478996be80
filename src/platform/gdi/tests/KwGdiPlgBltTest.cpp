// The parallelogram transfer for right-angle turns and mirrors: each case as the picture it leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KwGdiBlit.h"
#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"
#include "KwPlatformErrors.h"

namespace {

// Six pure colours, so a pixel taken through a 24-bit surface still matches its letter exactly;
// untouched white pixels show as dots in the expected pictures.
const std::map<COLORREF, char> kPlgLegend = {{RGB(255, 0, 0), 'R'},   {RGB(0, 255, 0), 'G'},   {RGB(0, 0, 255), 'B'},
                                             {RGB(0, 255, 255), 'C'}, {RGB(255, 0, 255), 'M'}, {RGB(255, 255, 0), 'Y'}};

// RGB over CMY.
void PaintSource(CKwTestSurface& aSurface)
{
    // Indexed by row, then column; no colour repeats, so a pixel that lands in the wrong place
    // changes the picture.
    const COLORREF colors[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                   {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(aSurface.Dc(), x, y, colors[y][x]);
}

} // namespace

TEST(KwGdiPlgBltTest, RightAngleTurnsAndMirrorsRemapEveryPixel)
{
    struct Case
    {
        const char* m_Name;
        int m_Width;
        int m_Height;
        bool m_TopDown;
        // Where the source's upper-left, upper-right and lower-left corners go, in that order; the
        // fourth corner follows from them. They are edge coordinates, so a corner at x 2 borders
        // pixel column 1.
        POINT m_Points[3];
        std::vector<std::string> m_Art;
    };
    // For the clockwise turn the upper-left corner goes to (2, 0) and the upper-right to (2, 3),
    // so source columns run down and source rows run left. Red from (0, 0) lands at (1, 0) and
    // cyan from (0, 1) at (0, 0), which makes the top row "CR". With only two rows of surface the
    // third, "YB", is dropped and the call still succeeds.
    const Case cases[] = {
        {"as it is", 3, 2, true, {{0, 0}, {3, 0}, {0, 2}}, {"RGB", "CMY"}},
        {"a quarter turn clockwise", 2, 3, true, {{2, 0}, {2, 3}, {0, 0}}, {"CR", "MG", "YB"}},
        {"a half turn", 3, 2, true, {{3, 2}, {0, 2}, {3, 0}}, {"YMC", "BGR"}},
        {"a quarter turn back", 2, 3, true, {{0, 3}, {0, 0}, {2, 3}}, {"BY", "GM", "RC"}},
        {"mirrored", 3, 2, true, {{3, 0}, {0, 0}, {3, 2}}, {"BGR", "YMC"}},
        {"turned into a larger surface at an offset",
         4,
         4,
         true,
         {{3, 1}, {3, 4}, {1, 1}},
         {"....", ".CR.", ".MG.", ".YB."}},
        {"partly outside the surface", 2, 2, true, {{2, 0}, {2, 3}, {0, 0}}, {"CR", "MG"}},
        {"a quarter turn into a bottom-up surface", 2, 3, false, {{2, 0}, {2, 3}, {0, 0}}, {"CR", "MG", "YB"}},
        {"a half turn into a bottom-up surface", 3, 2, false, {{3, 2}, {0, 2}, {3, 0}}, {"YMC", "BGR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CKwTestSurface src(3, 2);
        PaintSource(src);
        CKwTestSurface dst(c.m_Width, c.m_Height, 32, c.m_TopDown);
        EXPECT_TRUE(PlgBlt(dst.Dc(), c.m_Points, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
        EXPECT_EQ(dst.Art(kPlgLegend), c.m_Art);
    }
}

TEST(KwGdiPlgBltTest, TheClipHoldsAndOtherParallelogramsAreRefused)
{
    CKwTestSurface src(3, 2);
    PaintSource(src);
    CKwTestSurface dst(2, 3);
    // Leaves rows 1 and 2 open; row 0, which would have become "CR", must stay white.
    IntersectClipRect(dst.Dc(), 0, 1, 2, 3);
    const POINT turn[3] = {{2, 0}, {2, 3}, {0, 0}};
    EXPECT_TRUE(PlgBlt(dst.Dc(), turn, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
    EXPECT_EQ(dst.Art(kPlgLegend), (std::vector<std::string>{"..", "MG", "YB"}));
    // Into 24 bits: each pixel converted on its way.
    CKwTestSurface deep(2, 3, 24);
    EXPECT_TRUE(PlgBlt(deep.Dc(), turn, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
    EXPECT_EQ(deep.Art(kPlgLegend), (std::vector<std::string>{"CR", "MG", "YB"}));
    // A source part: the middle column and the right one.
    CKwTestSurface part(2, 2);
    const POINT straight[3] = {{0, 0}, {2, 0}, {0, 2}};
    // The source rectangle starts at x 1 and is 2 wide, as wide as the parallelogram, so nothing
    // is scaled.
    EXPECT_TRUE(PlgBlt(part.Dc(), straight, src.Dc(), 1, 0, 2, 2, nullptr, 0, 0));
    EXPECT_EQ(part.Art(kPlgLegend), (std::vector<std::string>{"GB", "MY"}));

    // One leans its left edge, one stretches 3 source columns over 6, and one has two corners in
    // the same place and so no area.
    const POINT sheared[3] = {{0, 0}, {3, 0}, {1, 2}};
    const POINT scaled[3] = {{0, 0}, {6, 0}, {0, 2}};
    const POINT flat[3] = {{0, 0}, {3, 0}, {3, 0}};
    for (const POINT* points : {sheared, scaled, flat}) {
        // Cleared on each pass so that an error left by the previous one cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(PlgBlt(part.Dc(), points, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    HBITMAP mask = CreateBitmap(3, 2, 1, 1, nullptr);
    EXPECT_FALSE(PlgBlt(part.Dc(), straight, src.Dc(), 0, 0, 3, 2, mask, 0, 0));
    DeleteObject(mask);
    // Still the picture of the last successful transfer: a refused call must not have painted
    // anything.
    EXPECT_EQ(part.Art(kPlgLegend), (std::vector<std::string>{"GB", "MY"}));
}

TEST(KwGdiPlgBltTest, QuarterTurnsOfManyRowsPlaceEachPixel)
{
    // More rows than the turn takes at a time, and a last band cut short.
    constexpr int kW = 37;
    // Differs from the width, so mixing up the two axes cannot go unnoticed.
    constexpr int kH = 41;
    CKwTestSurface src(kW, kH);
    auto* pixels = static_cast<uint32_t*>(src.Bits());
    // Multiplying by an odd number modulo a power of two never maps two indices to one value, even
    // in the low 24 bits that GetPixel compares, so all 1517 pixels differ in colour. The unsigned
    // type makes the overflow wrap.
    for (int i = 0; i < kW * kH; ++i)
        pixels[i] = static_cast<uint32_t>(i) * 2654435761u;
    struct Case
    {
        const char* m_Name;
        bool m_TopDown;
        bool m_Clockwise;
    } cases[] = {
        {"clockwise", true, true},
        {"back", true, false},
        {"clockwise into a bottom-up surface", false, true},
        {"back into a bottom-up surface", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CKwTestSurface dst(kH, kW, 32, c.m_TopDown);
        const POINT clockwise[3] = {{kH, 0}, {kH, kW}, {0, 0}};
        const POINT back[3] = {{0, kW}, {0, 0}, {kH, kW}};
        ASSERT_TRUE(PlgBlt(dst.Dc(), c.m_Clockwise ? clockwise : back, src.Dc(), 0, 0, kW, kH, nullptr, 0, 0));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The -1 turns an edge into the last pixel: clockwise, source (0, 0) lands in
                // column 40, row 0; turned back, in column 0, row 36.
                const int dx = c.m_Clockwise ? kH - 1 - y : y;
                const int dy = c.m_Clockwise ? x : kW - 1 - x;
                // Reading both sides through GetPixel keeps the check independent of the order in
                // which either surface stores its rows.
                ASSERT_EQ(GetPixel(dst.Dc(), dx, dy), GetPixel(src.Dc(), x, y)) << x << "," << y;
            }
    }
}
