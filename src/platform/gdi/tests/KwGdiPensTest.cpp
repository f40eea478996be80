// Cosmetic and geometric pens of ExtCreatePen: widths, end caps, joins and the mitre limit, dashes, brush pens,
// their records; pixels on small surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include "KwGdiPaths.h"
#include "KwGdiStrokeForTesting.h"
#include "KwGdiTestSurface.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"

namespace {

HPEN Geometric(DWORD aStyle, DWORD aWidth, COLORREF aColor = RGB(0, 0, 0))
{
    LOGBRUSH lb{BS_SOLID, aColor, 0};
    return ExtCreatePen(PS_GEOMETRIC | aStyle, aWidth, &lb, 0, nullptr);
}

// The distance of a point from the segment ab.
double SegmentDistance(double aX, double aY, double aAx, double aAy, double aBx, double aBy)
{
    double dx = aBx - aAx;
    double dy = aBy - aAy;
    double t = std::clamp(((aX - aAx) * dx + (aY - aAy) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(aX - (aAx + t * dx), aY - (aAy + t * dy));
}

// Compares every pixel with what the shape covers at its centre; pixels whose centre lies within a tenth of a
// pixel of the shape's edge may go either way (the layer cuts curves into short lines).
void ExpectCovers(const CKwTestSurface& aSurface, int aWidth, int aHeight,
                  const std::function<double(double, double)>& aInside, const std::string& aWhat)
{
    KwArt art = aSurface.Art();
    int wrong = 0;
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x) {
            double v = aInside(x + 0.5, y + 0.5); // > 0 inside, < 0 outside, about a distance in pixels
            if (std::fabs(v) < 0.1)
                continue;
            if ((art[y][x] == '#') != (v > 0))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << aWhat << "\n" << ::testing::PrintToString(art);
}

} // namespace

TEST(KwGdiPensTest, EndCapsOfAWideLineCoverWhatTheirShapeDoes)
{
    // A line from (3, 6) to (15, 6), 5 pixels wide: its centre runs through the pixels' centres.
    const double ax = 3.5, ay = 6.5, bx = 15.5, by = 6.5, hw = 2.5;
    struct
    {
        DWORD m_Cap;
        std::function<double(double, double)> m_Inside;
    } cases[] = {
        {PS_ENDCAP_FLAT,
         [&](double x, double y) { return std::min(hw - std::fabs(y - ay), std::min(x - ax, bx - x)); }},
        {PS_ENDCAP_SQUARE,
         [&](double x, double y) { return std::min(hw - std::fabs(y - ay), std::min(x - ax + hw, bx + hw - x)); }},
        {PS_ENDCAP_ROUND, [&](double x, double y) { return hw - SegmentDistance(x, y, ax, ay, bx, by); }},
    };
    for (const auto& c : cases) {
        CKwTestSurface s(20, 13);
        HPEN pen = Geometric(c.m_Cap, 5);
        ASSERT_NE(pen, nullptr);
        SelectObject(s.Dc(), pen);
        MoveToEx(s.Dc(), 3, 6, nullptr);
        ASSERT_TRUE(LineTo(s.Dc(), 15, 6));
        ExpectCovers(s, 20, 13, c.m_Inside, "cap " + std::to_string(c.m_Cap));
        // The same on a slant: the round cap's line turned by 30 degrees.
        if (c.m_Cap == PS_ENDCAP_ROUND) {
            s.Fill(RGB(255, 255, 255));
            MoveToEx(s.Dc(), 3, 2, nullptr);
            LineTo(s.Dc(), 15, 9);
            ExpectCovers(
                s, 20, 13, [&](double x, double y) { return hw - SegmentDistance(x, y, 3.5, 2.5, 15.5, 9.5); },
                "slanted round");
        }
        SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(KwGdiPensTest, JoinsMitreBevelOrRoundTheCornersAndTheMitreLimitBevelsSharpOnes)
{
    // A right angle: (3, 3) right to (12, 3), then down to (12, 12); flat caps, 4 pixels wide.
    const POINT corner[] = {{3, 3}, {12, 3}, {12, 12}};
    for (DWORD join : {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND}) {
        CKwTestSurface s(16, 16);
        HPEN pen = Geometric(PS_ENDCAP_FLAT | join, 4);
        SelectObject(s.Dc(), pen);
        ASSERT_TRUE(Polyline(s.Dc(), corner, 3));
        // Both arms: rows 1..4 from x 3 and columns 10..13 down to y 12; the corner's outside is (12.5, 3.5) + 2.
        auto arms = [](double x, double y) {
            double h = std::min(2 - std::fabs(y - 3.5), std::min(x - 3.5, 12.5 - x));
            double v = std::min(2 - std::fabs(x - 12.5), std::min(y - 3.5, 12.5 - y));
            return std::max(h, v);
        };
        std::function<double(double, double)> inside;
        if (join == PS_JOIN_MITER) // the outer square corner filled
            inside = [&](double x, double y) {
                return std::max(arms(x, y), std::min(std::min(14.5 - x, x - 12.5), std::min(y - 1.5, 3.5 - y)));
            };
        else if (join == PS_JOIN_BEVEL) // cut by the line from (12.5, 1.5) to (14.5, 3.5)
            inside = [&](double x, double y) {
                double cut = ((12.5 - x) + (y - 1.5)) / std::sqrt(2.0);
                double box = std::min(std::min(14.5 - x, x - 12.5), std::min(y - 1.5, 3.5 - y));
                return std::max(arms(x, y), std::min(box, cut));
            };
        else
            inside = [&](double x, double y) { return std::max(arms(x, y), 2 - std::hypot(x - 12.5, y - 3.5)); };
        ExpectCovers(s, 16, 16, inside, "join " + std::to_string(join));
        SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }

    // A sharp turn: its mitre reaches far past the corner until the limit bevels it.
    CKwTestSurface s(40, 16);
    HPEN pen = Geometric(PS_ENDCAP_FLAT | PS_JOIN_MITER, 4);
    SelectObject(s.Dc(), pen);
    const POINT sharp[] = {{2, 4}, {22, 8}, {2, 12}};
    FLOAT limit = 0;
    ASSERT_TRUE(GetMiterLimit(s.Dc(), &limit));
    EXPECT_EQ(limit, 10.0f);
    ASSERT_TRUE(Polyline(s.Dc(), sharp, 3));
    // The mitre's tip lies 2 / sin(atan(0.2)) = 10.2 pixels past the corner.
    EXPECT_EQ(GetPixel(s.Dc(), 30, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.Dc(), 33, 8), RGB(255, 255, 255));
    s.Fill(RGB(255, 255, 255));
    FLOAT old = 0;
    EXPECT_FALSE(SetMiterLimit(s.Dc(), 0.5f, nullptr));
    ASSERT_TRUE(SetMiterLimit(s.Dc(), 4.0f, &old));
    EXPECT_EQ(old, 10.0f);
    ASSERT_TRUE(Polyline(s.Dc(), sharp, 3));
    EXPECT_EQ(GetPixel(s.Dc(), 24, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(s.Dc(), 22, 8), RGB(0, 0, 0));
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(KwGdiPensTest, DashesOfCosmeticAndGeometricPens)
{
    auto row = [](const CKwTestSurface& aS, int aY) { return aS.Art()[static_cast<size_t>(aY)]; };
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    {
        // Cosmetic: pixels along the line, on and off by the entries, one pixel whatever the mapping.
        CKwTestSurface s(16, 3);
        const DWORD style[] = {3, 1};
        HPEN user = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &black, 2, style);
        HPEN alternate = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr);
        ASSERT_NE(user, nullptr);
        ASSERT_NE(alternate, nullptr);
        SelectObject(s.Dc(), user);
        MoveToEx(s.Dc(), 0, 0, nullptr);
        LineTo(s.Dc(), 16, 0);
        SelectObject(s.Dc(), alternate);
        MoveToEx(s.Dc(), 0, 2, nullptr);
        LineTo(s.Dc(), 16, 2);
        EXPECT_EQ(s.Art(), (KwArt{"###.###.###.###.", "................", "#.#.#.#.#.#.#.#."}));
        SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(user);
        DeleteObject(alternate);
    }
    {
        // Geometric: lengths in logical units, each dash with its caps; a turn keeps the pattern going.
        CKwTestSurface s(24, 8);
        const DWORD style[] = {4, 2};
        HPEN user = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 2, &black, 2, style);
        SelectObject(s.Dc(), user);
        MoveToEx(s.Dc(), 0, 1, nullptr);
        LineTo(s.Dc(), 24, 1);
        EXPECT_EQ(row(s, 1), "####..####..####..####..");
        EXPECT_EQ(row(s, 0), row(s, 1));
        EXPECT_EQ(row(s, 2), "........................");
        // Twice the scale: twice the width and the lengths.
        s.Fill(RGB(255, 255, 255));
        SetGraphicsMode(s.Dc(), GM_ADVANCED);
        XFORM twice{2, 0, 0, 2, 0, 0};
        SetWorldTransform(s.Dc(), &twice);
        MoveToEx(s.Dc(), 0, 1, nullptr);
        LineTo(s.Dc(), 12, 1);
        // 4 pixels about the centre of row 2: rows 0 to 3.
        EXPECT_EQ(row(s, 0), "########....########....");
        EXPECT_EQ(row(s, 3), row(s, 0));
        EXPECT_EQ(row(s, 4), "........................");
        SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(user);
    }
    {
        // The styles of geometric pens follow the width: a dash of three widths and gaps of one.
        CKwTestSurface s(24, 4);
        HPEN dash = Geometric(PS_DASH | PS_ENDCAP_FLAT, 2);
        SelectObject(s.Dc(), dash);
        MoveToEx(s.Dc(), 0, 1, nullptr);
        LineTo(s.Dc(), 24, 1);
        EXPECT_EQ(row(s, 1), "######..######..######..");
        SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(dash);
    }
}

TEST(KwGdiPensTest, CosmeticPensStayOnePixelAndGeometricOnesScaleWithTheTransform)
{
    CKwTestSurface s(12, 12);
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN cosmetic = ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &black, 0, nullptr);
    HPEN geometric = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1, &black, 0, nullptr);
    SetGraphicsMode(s.Dc(), GM_ADVANCED);
    XFORM thrice{3, 0, 0, 3, 0, 0};
    SetWorldTransform(s.Dc(), &thrice);
    SelectObject(s.Dc(), cosmetic);
    MoveToEx(s.Dc(), 0, 0, nullptr);
    LineTo(s.Dc(), 4, 0);
    SelectObject(s.Dc(), geometric);
    MoveToEx(s.Dc(), 0, 2, nullptr);
    LineTo(s.Dc(), 4, 2);
    KwArt art = s.Art();
    EXPECT_EQ(art[0], "############");
    EXPECT_EQ(art[1], "............");
    // The geometric line: 3 pixels wide about the centre of pixel row 6, from x 0.5 to 12.5.
    EXPECT_EQ(art[4], "............");
    EXPECT_EQ(art[5], "############");
    EXPECT_EQ(art[6], "############");
    EXPECT_EQ(art[7], "############");
    EXPECT_EQ(art[8], "............");
    // CreatePen's pens: width 0 is one pixel whatever the mapping, width 1 scales.
    s.Fill(RGB(255, 255, 255));
    HPEN zero = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    SelectObject(s.Dc(), zero);
    MoveToEx(s.Dc(), 0, 0, nullptr);
    LineTo(s.Dc(), 4, 0);
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    MoveToEx(s.Dc(), 0, 2, nullptr);
    LineTo(s.Dc(), 4, 2);
    art = s.Art();
    EXPECT_EQ(art[0], "############");
    EXPECT_EQ(art[1], "............");
    EXPECT_EQ(art[5], "############");
    EXPECT_EQ(art[6], "############");
    EXPECT_EQ(art[7], "############");
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(zero);
    DeleteObject(cosmetic);
    DeleteObject(geometric);
}

TEST(KwGdiPensTest, BrushPensPaintTheirStrokeWithTheBrushAndAHollowOneNothing)
{
    CKwTestSurface s(16, 10);
    LOGBRUSH hatch{BS_HATCHED, RGB(0, 0, 0), HS_VERTICAL};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 4, &hatch, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    SelectObject(s.Dc(), pen);
    SetBkColor(s.Dc(), RGB(0, 0, 255));
    MoveToEx(s.Dc(), 0, 4, nullptr);
    LineTo(s.Dc(), 16, 4);
    // Rows 2..5 take the hatch (a vertical line every eighth column, the background between), the rest stays.
    KwArt art = s.Art({{RGB(0, 0, 255), 'b'}});
    EXPECT_EQ(art[1], "................");
    for (int y = 3; y <= 5; ++y)
        EXPECT_EQ(art[y], art[2]);
    EXPECT_EQ(std::count(art[3].begin(), art[3].end(), '#'), 2);
    EXPECT_EQ(std::count(art[3].begin(), art[3].end(), 'b'), 14);
    EXPECT_EQ(art[6], "................");

    // A pattern pen: the pattern copied when the pen is made.
    BYTE bits[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HBITMAP check = CreateBitmap(8, 8, 1, 1, bits);
    LOGBRUSH pattern{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(check)};
    HPEN patterned = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 2, &pattern, 0, nullptr);
    ASSERT_NE(patterned, nullptr);
    DeleteObject(check);
    s.Fill(RGB(255, 255, 255));
    SelectObject(s.Dc(), patterned);
    SetTextColor(s.Dc(), RGB(255, 0, 0));
    SetBkColor(s.Dc(), RGB(0, 0, 255));
    MoveToEx(s.Dc(), 0, 1, nullptr);
    LineTo(s.Dc(), 16, 1);
    // 0 bits take the text colour, 1 bits the background: a chequer of red and blue on rows 0 and 1 (the pen
    // reaches from y 0.5 to 2.5 and takes the pixels whose centres lie in it).
    art = s.Art({{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}});
    EXPECT_EQ(art[0], "rbrbrbrbrbrbrbrb");
    EXPECT_EQ(art[1], "brbrbrbrbrbrbrbr");
    EXPECT_EQ(art[2], "................");

    LOGBRUSH hollow{BS_NULL, 0, 0};
    HPEN none = ExtCreatePen(PS_GEOMETRIC, 6, &hollow, 0, nullptr);
    ASSERT_NE(none, nullptr);
    s.Fill(RGB(255, 255, 255));
    SelectObject(s.Dc(), none);
    MoveToEx(s.Dc(), 0, 4, nullptr);
    LineTo(s.Dc(), 16, 4);
    EXPECT_EQ(s.Art(), KwArt(10, "................"));
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(patterned);
    DeleteObject(none);
}

TEST(KwGdiPensTest, AWidePenPaintsEachPixelOnceAndFramesItsShapes)
{
    // XOR over a polyline that crosses itself: every covered pixel is inverted once, joins and overlaps too.
    CKwTestSurface s(20, 20);
    HPEN pen = Geometric(PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, RGB(255, 255, 255));
    SelectObject(s.Dc(), pen);
    SetROP2(s.Dc(), R2_XORPEN);
    const POINT zigzag[] = {{3, 3}, {16, 16}, {16, 3}, {3, 16}};
    ASSERT_TRUE(Polyline(s.Dc(), zigzag, 4));
    SetROP2(s.Dc(), R2_COPYPEN);
    KwArt art = s.Art();
    auto inside = [](double x, double y) {
        double d = std::min(
            SegmentDistance(x, y, 3.5, 3.5, 16.5, 16.5),
            std::min(SegmentDistance(x, y, 16.5, 16.5, 16.5, 3.5), SegmentDistance(x, y, 16.5, 3.5, 3.5, 16.5)));
        return 2.5 - d;
    };
    ExpectCovers(s, 20, 20, inside, "xor zigzag");

    // Rectangles and ellipses take the outline about their edge pixels; PS_INSIDEFRAME keeps it inside.
    s.Fill(RGB(255, 255, 255));
    HPEN wide = Geometric(PS_JOIN_MITER, 3);
    SelectObject(s.Dc(), wide);
    SelectObject(s.Dc(), GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(s.Dc(), 4, 4, 16, 16));
    art = s.Art();
    EXPECT_EQ(art[2], "....................");
    EXPECT_EQ(art[3], "...##############...");
    EXPECT_EQ(art[5], "...##############...");
    EXPECT_EQ(art[6], "...###........###...");
    EXPECT_EQ(art[13], "...###........###...");
    EXPECT_EQ(art[16], "...##############...");
    EXPECT_EQ(art[17], "....................");
    s.Fill(RGB(255, 255, 255));
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN frame = ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME | PS_JOIN_MITER, 3, &black, 0, nullptr);
    ASSERT_NE(frame, nullptr);
    SelectObject(s.Dc(), frame);
    ASSERT_TRUE(Rectangle(s.Dc(), 4, 4, 16, 16));
    art = s.Art();
    EXPECT_EQ(art[3], "....................");
    EXPECT_EQ(art[4], "....############....");
    EXPECT_EQ(art[7], "....###......###....");
    EXPECT_EQ(art[15], "....############....");
    EXPECT_EQ(art[16], "....................");
    s.Fill(RGB(255, 255, 255));
    ASSERT_TRUE(Ellipse(s.Dc(), 2, 2, 18, 18));
    // The ring lies inside the ellipse's rectangle and its middle stays white.
    art = s.Art();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(art[1][i], '.');
        EXPECT_EQ(art[18][i], '.');
        EXPECT_EQ(art[i][1], '.');
        EXPECT_EQ(art[i][18], '.');
    }
    EXPECT_EQ(art[9][2], '#');
    EXPECT_EQ(art[9][17], '#');
    EXPECT_EQ(art[9][9], '.');
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    SelectObject(s.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(wide);
    DeleteObject(frame);
}

TEST(KwGdiPensTest, StrokePathJoinsEveryCornerOfAClosedFigure)
{
    CKwTestSurface s(20, 20);
    HPEN pen = Geometric(PS_ENDCAP_FLAT | PS_JOIN_MITER, 4);
    SelectObject(s.Dc(), pen);
    ASSERT_TRUE(BeginPath(s.Dc()));
    MoveToEx(s.Dc(), 4, 4, nullptr);
    LineTo(s.Dc(), 15, 4);
    LineTo(s.Dc(), 15, 15);
    LineTo(s.Dc(), 4, 15);
    CloseFigure(s.Dc());
    ASSERT_TRUE(EndPath(s.Dc()));
    ASSERT_TRUE(StrokePath(s.Dc()));
    // A square frame 4 wide about the pixel centres 4.5 .. 15.5: mitred corners all round, the start one too.
    auto inside = [](double x, double y) {
        double outer = std::min(std::min(x - 2.5, 17.5 - x), std::min(y - 2.5, 17.5 - y));
        double inner = std::min(std::min(x - 6.5, 13.5 - x), std::min(y - 6.5, 13.5 - y));
        return std::min(outer, -inner);
    };
    ExpectCovers(s, 20, 20, inside, "closed frame");
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(KwGdiPensTest, ExtCreatePenTakesOnlyWhatItsTypeAllowsAndGetObjectGivesTheRecord)
{
    LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0};
    LOGBRUSH hatch{BS_HATCHED, RGB(4, 5, 6), HS_CROSS};
    const DWORD entries[17] = {1, 2, 3};
    const DWORD zeros[2] = {0, 0};
    struct
    {
        DWORD m_Style;
        DWORD m_Width;
        const LOGBRUSH* m_Brush;
        DWORD m_Count;
        const DWORD* m_Entries;
    } refused[] = {
        {PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr}, // cosmetic pens are one pixel wide
        {PS_COSMETIC | PS_SOLID, 1, &hatch, 0, nullptr}, // ... and solid
        {PS_COSMETIC | PS_INSIDEFRAME, 1, &solid, 0, nullptr},
        {PS_GEOMETRIC | PS_ALTERNATE, 3, &solid, 0, nullptr},
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr}, // a user style without entries
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 17, entries}, // more than 16
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, zeros},
        {PS_GEOMETRIC | PS_SOLID, 3, &solid, 2, entries}, // entries without a user style
        {0x00030000u | PS_SOLID, 3, &solid, 0, nullptr}, // no such type
        {PS_GEOMETRIC | 0x300u, 3, &solid, 0, nullptr}, // no such end cap
        {PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr},
    };
    for (const auto& r : refused) {
        SetLastError(0);
        EXPECT_EQ(ExtCreatePen(r.m_Style, r.m_Width, r.m_Brush, r.m_Count, r.m_Entries), nullptr)
            << std::hex << r.m_Style << " " << r.m_Width;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    DWORD style = PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL;
    HPEN pen = ExtCreatePen(style, 7, &hatch, 3, entries);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
    int size = GetObject(pen, 0, nullptr);
    EXPECT_EQ(size, static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + 3 * sizeof(DWORD)));
    std::vector<BYTE> buffer(static_cast<size_t>(size));
    EXPECT_EQ(GetObject(pen, size - 1, buffer.data()), 0);
    ASSERT_EQ(GetObject(pen, size, buffer.data()), size);
    EXTLOGPEN elp{};
    std::memcpy(&elp, buffer.data(), sizeof(elp) - sizeof(DWORD));
    EXPECT_EQ(elp.elpPenStyle, style);
    EXPECT_EQ(elp.elpWidth, 7u);
    EXPECT_EQ(elp.elpBrushStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(elp.elpColor, RGB(4, 5, 6));
    EXPECT_EQ(elp.elpHatch, static_cast<ULONG_PTR>(HS_CROSS));
    EXPECT_EQ(elp.elpNumEntries, 3u);
    DWORD back[3] = {};
    std::memcpy(back, buffer.data() + offsetof(EXTLOGPEN, elpStyleEntry), sizeof(back));
    EXPECT_EQ(back[0], 1u);
    EXPECT_EQ(back[2], 3u);
    DeleteObject(pen);

    // A cosmetic pen's record, and CreatePen's pens keep their LOGPEN (a width of 0 stays 0).
    HPEN cosmetic = ExtCreatePen(PS_COSMETIC | PS_DOT, 1, &solid, 0, nullptr);
    EXTLOGPEN one{};
    ASSERT_EQ(GetObject(cosmetic, sizeof(one), &one), static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry)));
    EXPECT_EQ(one.elpPenStyle, static_cast<DWORD>(PS_DOT));
    EXPECT_EQ(one.elpWidth, 1u);
    EXPECT_EQ(one.elpNumEntries, 0u);
    DeleteObject(cosmetic);
    HPEN plain = CreatePen(PS_SOLID, 0, RGB(9, 9, 9));
    EXPECT_EQ(GetObjectType(plain), static_cast<DWORD>(OBJ_PEN));
    LOGPEN lp{};
    ASSERT_EQ(GetObject(plain, sizeof(lp), &lp), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnWidth.x, 0);
    DeleteObject(plain);
}

TEST(KwGdiPensTest, CapsJoinsAndDashesMatchTheirGoldenPicture)
{
    CKwTestSurface s(120, 76);
    HDC dc = s.Dc();
    HPEN centre = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    const DWORD caps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND};
    const DWORD joins[] = {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND};
    for (int i = 0; i < 3; ++i) {
        // Caps on the left, each line's centre drawn over it.
        HPEN pen = Geometric(PS_JOIN_ROUND | caps[i], 9, RGB(0, 0, 160));
        SelectObject(dc, pen);
        MoveToEx(dc, 10, 8 + 14 * i, nullptr);
        LineTo(dc, 38, 8 + 14 * i);
        SelectObject(dc, centre);
        MoveToEx(dc, 10, 8 + 14 * i, nullptr);
        LineTo(dc, 38, 8 + 14 * i);
        DeleteObject(pen);
        // Joins on the right: a sharp turn each.
        pen = Geometric(PS_ENDCAP_FLAT | joins[i], 7, RGB(160, 0, 0));
        SelectObject(dc, pen);
        const POINT turn[] = {{52 + 23 * i, 44}, {62 + 23 * i, 18}, {72 + 23 * i, 44}};
        Polyline(dc, turn, 3);
        SelectObject(dc, centre);
        Polyline(dc, turn, 3);
        DeleteObject(pen);
    }
    // A dashed wave with round caps, and a hatched pen.
    LOGBRUSH green{BS_SOLID, RGB(0, 128, 0), 0};
    const DWORD dashes[] = {6, 4, 0, 4};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, &green, 4, dashes);
    SelectObject(dc, dashed);
    const POINT wave[] = {{4, 62}, {26, 72}, {48, 60}, {70, 72}, {92, 60}, {114, 68}};
    Polyline(dc, wave, 6);
    LOGBRUSH hatch{BS_HATCHED, RGB(0, 0, 0), HS_DIAGCROSS};
    HPEN hatched = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 6, &hatch, 0, nullptr);
    SelectObject(dc, hatched);
    SetBkColor(dc, RGB(255, 220, 120));
    MoveToEx(dc, 6, 50, nullptr);
    LineTo(dc, 42, 50);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(centre);
    DeleteObject(dashed);
    DeleteObject(hatched);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/pens.png", s.Bitmap()));
}

namespace {

// The rows about row aY.
std::string Around(const KwArt& aArt, size_t aY)
{
    std::string rows;
    for (size_t y = aY > 3 ? aY - 3 : 0; y < std::min(aArt.size(), aY + 4); ++y)
        rows += aArt[y] + "\n";
    return rows;
}

} // namespace

TEST(KwGdiPensTest, AStrokeCoversWhatItsSegmentsJoinsAndCapsCoverButTheirCracks)
{
    // Geometric pens stroke a line as one outline; the plain way fills a polygon for each segment, join and cap.
    // Both must paint the same pixels, but for the cracks the plain way leaves where a pixel's centre lies on the
    // edge two pieces share (each piece's scan rounds it out) and ties on the outer edge. Random lines (repeated
    // and collinear points, sharp and reversing turns, segments shorter than half the pen), open and closed,
    // straight and curved, solid and dashed.
    std::mt19937 random(77);
    auto coord = [&](int aLow, int aHigh) { return aLow + static_cast<int>(random() % unsigned(aHigh - aLow + 1)); };
    struct Stroke
    {
        std::vector<POINT> m_Points;
        int m_Shape; // 0 polyline, 1 closed polygon, 2 Bezier curves
    };
    std::vector<Stroke> strokes = {
        {{{10, 10}, {50, 10}, {10, 11}}, 0}, // a turn of almost half a circle
        {{{10, 30}, {50, 30}, {20, 30}}, 0}, // a reversal on itself
        {{{10, 10}, {11, 10}, {11, 11}, {40, 40}}, 0}, // segments shorter than the pen's half
        {{{12, 12}, {52, 12}, {52, 52}, {12, 52}}, 1},
        {{{8, 32}, {8, 8}, {56, 8}, {56, 32}, {56, 56}, {8, 56}, {8, 32}}, 2},
    };
    for (int i = 0; i < 40; ++i) {
        Stroke s{{}, i % 3};
        const size_t count = s.m_Shape == 2 ? 7 : 2 + random() % 7;
        while (s.m_Points.size() < count) {
            if (!s.m_Points.empty() && random() % 8 == 0)
                s.m_Points.push_back(s.m_Points.back()); // repeated
            else if (s.m_Points.size() >= 2 && random() % 8 == 0)
                s.m_Points.push_back(
                    POINT{2 * s.m_Points.back().x - s.m_Points[s.m_Points.size() - 2].x,
                          2 * s.m_Points.back().y - s.m_Points[s.m_Points.size() - 2].y}); // straight on
            else
                s.m_Points.push_back(POINT{coord(6, 58), coord(6, 58)});
        }
        strokes.push_back(s);
    }
    auto draw = [](const Stroke& aStroke, DWORD aStyle, DWORD aWidth, bool aPieces) {
        auto surface = std::make_unique<CKwTestSurface>(64, 64);
        KwGdiStrokeByPiecesForTesting(aPieces);
        HPEN pen = Geometric(aStyle, aWidth);
        HDC dc = surface->Dc();
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        const int n = static_cast<int>(aStroke.m_Points.size());
        if (aStroke.m_Shape == 0)
            Polyline(dc, aStroke.m_Points.data(), n);
        else if (aStroke.m_Shape == 1)
            Polygon(dc, aStroke.m_Points.data(), n);
        else
            PolyBezier(dc, aStroke.m_Points.data(), static_cast<DWORD>(n));
        KwGdiStrokeByPiecesForTesting(false);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        return surface;
    };
    int painted = 0;
    int cracks = 0;
    int ties = 0;
    for (size_t k = 0; k < strokes.size(); ++k) {
        for (DWORD join : {PS_JOIN_ROUND, PS_JOIN_MITER, PS_JOIN_BEVEL}) {
            for (DWORD cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}) {
                for (DWORD width : {2u, 3u, 6u, 13u}) {
                    const DWORD style = join | cap | (k % 4 == 3 ? PS_DASH : PS_SOLID);
                    SCOPED_TRACE(testing::Message()
                                 << "stroke " << k << " style " << std::hex << style << std::dec << " width " << width);
                    const KwArt outline = draw(strokes[k], style, width, false)->Art();
                    const KwArt pieces = draw(strokes[k], style, width, true)->Art();
                    for (size_t y = 0; y < pieces.size(); ++y) {
                        for (size_t x = 0; x < pieces[y].size(); ++x) {
                            painted += pieces[y][x] == '#' ? 1 : 0;
                            if (outline[y][x] == pieces[y][x])
                                continue;
                            // A crack the pieces leave: painted now, its four neighbours painted by the pieces (or off
                            // the surface, where a mitre may reach). Otherwise a tie on the edge: a pixel beside
                            // both a painted and an unpainted one.
                            auto on = [&](size_t aX, size_t aY) {
                                return aY >= pieces.size() || aX >= pieces[aY].size() || pieces[aY][aX] == '#';
                            };
                            const int around =
                                int(on(x, y - 1)) + int(on(x, y + 1)) + int(on(x - 1, y)) + int(on(x + 1, y));
                            if (outline[y][x] == '#' && around == 4) {
                                ++cracks;
                                continue;
                            }
                            ++ties;
                            EXPECT_TRUE(around > 0 && around < 4)
                                << "pixel " << x << "," << y << " (the outline's rows, then the pieces')\n"
                                << Around(outline, y) << Around(pieces, y);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(painted, 100000);
    // Budget: edge pixels whose centre lies on the edge, rounded the other way by pieces cut differently, at most
    // one in 10,000 painted pixels (one in 31,000 seen).
    EXPECT_LE(ties, painted / 10000);
    std::printf("%d pixels painted, %d cracks of the pieces filled, %d ties on edges\n", painted, cracks, ties);
}
