/*
 * Checks how a path is widened into a closed outline, first through the segment arithmetic and
 * then on whole paths. A path is given to PathToWidthPath, and its points, types and line heads
 * are read back from the same builder. Exact corners are looked up as points, while holes, sides
 * and caps are probed on a mask filled by winding. The zig-zag case compares that mask with one
 * painted by a geometric pen, so both need the same size and row order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "render/QDXWidePathBuilder.h"

namespace {

using Builder = CQDXWidePathBuilder;

std::vector<POINT> Points(const Builder& aBuilder)
{
    return aBuilder.GetPoints();
}

// Looks for an exact match anywhere in the list, so a test can name a corner without depending on
// where the outline starts or which way round it runs.
bool Has(const std::vector<POINT>& aPoints, POINT aPoint)
{
    return std::any_of(aPoints.begin(), aPoints.end(),
                       [&](const POINT& p) { return p.x == aPoint.x && p.y == aPoint.y; });
}

// Compares after masking instead of testing single bits, because PT_MOVETO (6) contains the bits
// of both PT_LINETO (2) and PT_BEZIERTO (4). Mask 0xFE drops the close flag, so a closing curve
// point still counts as PT_BEZIERTO. With PT_CLOSEFIGURE as both mask and value the result is the
// number of closed figures.
int CountTypes(const Builder& aBuilder, BYTE aMask, BYTE aValue)
{
    return int(std::count_if(aBuilder.GetTypes().begin(), aBuilder.GetTypes().end(),
                             [&](BYTE t) { return (t & aMask) == aValue; }));
}

// The pixels a path fills by winding on a w x h mask.
std::vector<bool> Filled(const std::vector<POINT>& aPoints, const std::vector<BYTE>& aTypes, int aWidth, int aHeight)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BeginPath(dc);
    PolyDraw(dc, aPoints.data(), aTypes.data(), int(aPoints.size()));
    EndPath(dc);
    // PathToRegion applies the fill mode the DC has at that moment, so winding must be set before
    // it. Overlapping pieces of one outline then stay filled, and a hole stays empty only where
    // the inner ring runs against the outer one. A null region leaves the whole mask false.
    SetPolyFillMode(dc, WINDING);
    HRGN region = PathToRegion(dc);
    std::vector<bool> inside(size_t(aWidth) * size_t(aHeight));
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            inside[size_t(y) * aWidth + x] = region != nullptr && PtInRegion(region, x, y);
    if (region != nullptr)
        DeleteObject(region);
    DeleteDC(dc);
    return inside;
}

// The pixels the drawing layer's own wide pen paints.
std::vector<bool> Stroked(const std::vector<POINT>& aPoints, int aWidth, DWORD aJoin, int aW, int aH)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    // The negative height makes the bitmap top-down, so pixel (x, y) lies at y * aW + x, as in
    // Filled. At 32 bits a pixel the rows have no padding, which lets the loop below walk them as
    // one array.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), aW, -aH, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | aJoin, DWORD(aWidth), &brush, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polyline(dc, aPoints.data(), int(aPoints.size()));
    std::vector<bool> painted(size_t(aW) * size_t(aH));
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (size_t i = 0; i < painted.size(); ++i)
        painted[i] = (pixels[i] & 0xFFFFFF) != 0;
    // A pen or bitmap must not be deleted while it is selected into a DC, so the old objects go
    // back first.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return painted;
}

const POINT kLine[] = {{0, 0}, {100, 0}};
const BYTE kLineTypes[] = {PT_MOVETO, PT_LINETO};

} // namespace

TEST(QDXWidePathBuilderTest, SegmentGeometry)
{
    // Half of 10.1 is 5.05, yet the expected offset is 5, and the tolerance of 1e-4 would reject
    // 5.05. The other tests with this width rely on the same whole offset.
    const QDXOffsetCorners c = Builder::OffsetSegment(0, 0, 100, 0, 10.1f);
    EXPECT_NEAR(c.left.a.y, 5, 1e-4);
    EXPECT_NEAR(c.right.b.y, -5, 1e-4);
    EXPECT_NEAR(c.right.b.x, 100, 1e-4);
    const QDXOffsetCorners zero = Builder::OffsetSegment(7, 8, 7, 8, 10);
    for (const QDXPointF& p : {zero.left.a, zero.left.b, zero.right.a, zero.right.b})
        EXPECT_TRUE(p.x == 7 && p.y == 8) << "a zero-length segment keeps its own end points";
    const QDXPointF parallel = QDXLineIntersection(0, 0, 10, 0, 20, 1, 30, 1);
    EXPECT_FLOAT_EQ(parallel.x, 15);
    EXPECT_FLOAT_EQ(parallel.y, 0.5f) << "parallel lines meet between (c, d) and (e, f)";
    const QDXPointF cross = QDXLineIntersection(0, 0, 10, 10, 0, 10, 10, 0);
    EXPECT_FLOAT_EQ(cross.x, 5);
    EXPECT_FLOAT_EQ(cross.y, 5);
    const QDXSegmentF s{{0, 0}, {10, 0}};
    const QDXSegmentF longer = Builder::ExtendSegment(s, 2);
    EXPECT_FLOAT_EQ(longer.a.x, -2);
    EXPECT_FLOAT_EQ(longer.b.x, 12);
    // Six off each end would take 12 from a length of 10 and make the ends swap places.
    const QDXSegmentF gone = Builder::ExtendSegment(s, -6);
    EXPECT_FLOAT_EQ(gone.a.x, 5);
    EXPECT_FLOAT_EQ(gone.b.x, 5) << "shrunk past nothing: both ends at the middle";
    const QDXSegmentF across = Builder::PerpendicularSegment(s, 4);
    EXPECT_FLOAT_EQ(across.a.x, 5);
    EXPECT_FLOAT_EQ(std::abs(across.a.y - across.b.y), 4);
    EXPECT_FLOAT_EQ(Builder::PointAlongSegment(s, 3).x, 3);
    EXPECT_FLOAT_EQ(Builder::PointAlongSegment(QDXSegmentF{{4, 4}, {4, 4}}, 3).x, 7) << "a point: along x";
    // The point has to lie within both segments and not just on their lines: the second pair
    // starts at y = 1 and misses (5, 0), though its line passes through it.
    EXPECT_TRUE(Builder::PointOnBothSegments(s, QDXSegmentF{{5, -5}, {5, 5}}, QDXPointF{5, 0}));
    EXPECT_FALSE(Builder::PointOnBothSegments(s, QDXSegmentF{{5, 1}, {5, 5}}, QDXPointF{5, 0}));
    EXPECT_FLOAT_EQ(QDXDistance(POINT{0, 0}, POINT{3, 4}), 5);
}

TEST(QDXWidePathBuilderTest, StraightLineBecomesTheRectangleItSpans)
{
    Builder b;
    ASSERT_TRUE(b.PathToWidthPath(kLine, kLineTypes, 2, 10.1f, PS_JOIN_MITER, nullptr, false, Builder::kSideFull));
    const std::vector<POINT> p = Points(b);
    for (POINT corner : {POINT{0, 5}, POINT{100, 5}, POINT{100, -5}, POINT{0, -5}})
        EXPECT_TRUE(Has(p, corner)) << corner.x << "," << corner.y;
    EXPECT_EQ(CountTypes(b, PT_CLOSEFIGURE, PT_CLOSEFIGURE), 1) << "one ring";
    for (const POINT& q : p)
        EXPECT_TRUE(q.x >= 0 && q.x <= 100 && q.y >= -5 && q.y <= 5) << "flat ends reach no further";

    Builder none;
    EXPECT_FALSE(none.PathToWidthPath(nullptr, kLineTypes, 2, 4, 0, nullptr, false, 0));
    EXPECT_FALSE(none.PathToWidthPath(kLine, kLineTypes, 0, 4, 0, nullptr, false, 0));
}

TEST(QDXWidePathBuilderTest, ClosedSquareGivesOuterAndInnerRings)
{
    const POINT square[] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    Builder b;
    ASSERT_TRUE(b.PathToWidthPath(square, types, 4, 10.1f, PS_JOIN_MITER, nullptr, false, Builder::kSideFull));
    // The offset of 5 puts the outer ring at 15 to 85 and the inner one at 25 to 75. Each ring
    // carries one close flag, hence two.
    EXPECT_EQ(CountTypes(b, PT_CLOSEFIGURE, PT_CLOSEFIGURE), 2);
    EXPECT_TRUE(Has(Points(b), POINT{15, 15}) && Has(Points(b), POINT{85, 85})) << "outer miter corners";
    EXPECT_TRUE(Has(Points(b), POINT{25, 25}) && Has(Points(b), POINT{75, 75})) << "inner corners";
    // The probes read as y * 100 + x. Row 20 lies in the band from 15 to 25, row 50 in the hole
    // and row 10 outside. The hole also checks the ring directions: two rings running the same way
    // would give winding number 2 at the centre and fill it.
    const std::vector<bool> inside = Filled(b.GetPoints(), b.GetTypes(), 100, 100);
    EXPECT_TRUE(inside[20 * 100 + 50]) << "on the outline";
    EXPECT_FALSE(inside[50 * 100 + 50]) << "the hole stays empty";
    EXPECT_FALSE(inside[10 * 100 + 50]);

    // Sides: the path with its inner or its outer offset.
    Builder inner, outer;
    // The one-sided forms are bounded by the path itself at 20. The inner band runs from 20 to 25,
    // so row 22 is in and row 18 is out; the outer band runs from 15 to 20, so it is the other way
    // round.
    inner.PathToWidthPath(square, types, 4, 10.1f, PS_JOIN_MITER, nullptr, false, Builder::kSideInner);
    outer.PathToWidthPath(square, types, 4, 10.1f, PS_JOIN_MITER, nullptr, false, Builder::kSideOuter);
    const std::vector<bool> in = Filled(inner.GetPoints(), inner.GetTypes(), 100, 100);
    const std::vector<bool> out = Filled(outer.GetPoints(), outer.GetTypes(), 100, 100);
    EXPECT_TRUE(in[22 * 100 + 50] && !in[18 * 100 + 50] && !in[50 * 100 + 50]);
    EXPECT_TRUE(out[18 * 100 + 50] && !out[22 * 100 + 50] && !out[50 * 100 + 50]);
}

TEST(QDXWidePathBuilderTest, JoinsOnTheOuterSideOfACorner)
{
    const POINT corner[] = {{10, 10}, {60, 10}, {60, 60}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO};
    const struct
    {
        int join;
        std::vector<POINT> outer;
        int beziers;
        int count;
    } cases[] = {
        {PS_JOIN_BEVEL, {{60, 5}, {65, 10}}, 0, 8},
        {PS_JOIN_MITER, {{65, 5}, {65, 10}}, 0, 8},
        {0, {{60, 5}, {63, 5}, {65, 7}, {65, 10}}, 3, 10}, // a quarter circle about the corner
    };
    // The path turns at (60, 10), and its outer offsets end at (60, 5) and (65, 10). A bevel joins
    // these directly, and a miter goes through (65, 5). The round join is one cubic curve, three
    // PT_BEZIERTO entries: its controls sit 5 * 0.5523 = 2.76 from the ends, which rounds to (63,
    // 5) and (65, 7). These two extra points raise the count from 8 to 10.
    for (const auto& c : cases) {
        Builder b;
        ASSERT_TRUE(b.PathToWidthPath(corner, types, 3, 10.1f, c.join, nullptr, false, Builder::kSideFull));
        for (const POINT& p : c.outer)
            EXPECT_TRUE(Has(Points(b), p)) << c.join << ": " << p.x << "," << p.y;
        EXPECT_TRUE(Has(Points(b), POINT{55, 15})) << c.join << ": the inner side takes the crossing";
        EXPECT_EQ(CountTypes(b, 0xFE, PT_BEZIERTO), c.beziers) << c.join;
        EXPECT_EQ(b.GetCount(), c.count) << c.join;
    }
}

TEST(QDXWidePathBuilderTest, OutlineCoversWhatAWidePenPaints)
{
    // A zig-zag with sharp and blunt corners, against the drawing layer's own geometric pen.
    const std::vector<POINT> path = {{20, 100}, {80, 20}, {140, 110}, {200, 40}, {260, 120}, {240, 30}};
    const std::vector<BYTE> types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO, PT_LINETO, PT_LINETO};
    for (DWORD join : {DWORD(PS_JOIN_MITER), DWORD(PS_JOIN_BEVEL), DWORD(PS_JOIN_ROUND)}) {
        Builder b;
        ASSERT_TRUE(b.PathToWidthPath(path.data(), types.data(), 6, 16, int(join), nullptr, false, 0));
        const std::vector<bool> ours = Filled(b.GetPoints(), b.GetTypes(), 300, 150);
        const std::vector<bool> pen = Stroked(path, 16, join, 300, 150);
        // A pixel one set has that the other lacks within a pixel around it: edge pixels may fall either way
        // (a pen's coordinates name pixel centres, a fill's corners), a missing piece of outline may not.
        auto near = [](const std::vector<bool>& aSet, int aX, int aY) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = aX + dx, y = aY + dy;
                    if (x >= 0 && x < 300 && y >= 0 && y < 150 && aSet[size_t(y) * 300 + x])
                        return true;
                }
            return false;
        };
        int painted = 0, far = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 300; ++x) {
                const size_t i = size_t(y) * 300 + x;
                painted += pen[i] ? 1 : 0;
                // Tested both ways, so an outline that is too large fails as surely as one with a
                // piece missing. The conditional applies to the whole "or", so a pixel counts once
                // at most.
                far += (ours[i] && !near(pen, x, y)) || (pen[i] && !near(ours, x, y)) ? 1 : 0;
            }
        // Keeps two empty masks from passing as equal. The path is about 493 long, so a pen of 16
        // covers roughly 7900 pixels before overlaps.
        ASSERT_GT(painted, 5000);
        EXPECT_EQ(far, 0) << "join " << join;
    }
}

TEST(QDXWidePathBuilderTest, LineEnds)
{
    // A triangle head, width code 3 and length code 1 on a one-pixel pen: it reaches 8 back and is 4 wide.
    const BYTE triangle[6] = {0, 0, 0, Builder::kEndTriangle, 3, 1};
    Builder t;
    ASSERT_TRUE(t.PathToWidthPath(kLine, kLineTypes, 2, 1, PS_JOIN_MITER, triangle, false, 0));
    // Bytes 0 to 2 describe the begin of the line and bytes 3 to 5 its end; the getters' bool
    // picks the end when true. The line now stops at 96, halfway into the head that spans 92 to
    // 100, so its flat end lies inside the triangle.
    EXPECT_TRUE(t.IsEndReplaced(true));
    EXPECT_FALSE(t.IsEndReplaced(false));
    EXPECT_EQ(t.GetReplacement(true).x, 96);
    EXPECT_EQ(t.GetReplacement(true).y, 0);
    const std::vector<POINT> head = t.GetHeadPoints(true);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_TRUE(Has(head, POINT{100, 0}) && Has(head, POINT{92, 2}) && Has(head, POINT{92, -2}));
    EXPECT_EQ(t.GetHeadTypes(true).back(), PT_LINETO | PT_CLOSEFIGURE);

    // An open head, codes 2 and 2 on a three-pixel pen: 12 each way, the line stops 6 back.
    const BYTE open[6] = {Builder::kEndOpen, 2, 2, 0, 0, 0};
    Builder o;
    ASSERT_TRUE(o.PathToWidthPath(kLine, kLineTypes, 2, 3, PS_JOIN_MITER, open, false, 0));
    EXPECT_TRUE(o.IsEndReplaced(false));
    EXPECT_EQ(o.GetReplacement(false).x, 6);
    EXPECT_EQ(o.GetHeadPoints(false).size(), 16u);
    EXPECT_TRUE(o.GetHeadPoints(true).empty());
    EXPECT_EQ(o.GetHeadTypes(false).back(), PT_BEZIERTO | PT_CLOSEFIGURE);
    for (const POINT& p : o.GetPoints())
        EXPECT_GE(p.x, 5) << "the line's side chains are cut back inside the head";

    // A stealth head walks half as far at the begin; diamond and oval heads keep the end point.
    const BYTE shapes[6] = {Builder::kEndDiamond, 2, 2, Builder::kEndOval, 2, 2};
    Builder d;
    ASSERT_TRUE(d.PathToWidthPath(kLine, kLineTypes, 2, 4, PS_JOIN_MITER, shapes, false, 0));
    EXPECT_FALSE(d.IsEndReplaced(false) || d.IsEndReplaced(true));
    // Four corners make the diamond. The oval takes 13 points, a start and four curves of three
    // points each.
    EXPECT_EQ(d.GetHeadPoints(false).size(), 4u);
    EXPECT_EQ(d.GetHeadPoints(true).size(), 13u);
    EXPECT_TRUE(Has(d.GetHeadPoints(false), POINT{0, 6}) && Has(d.GetHeadPoints(false), POINT{6, 0}))
        << "12 across, 12 along, about the line's end";

    // A square cap, width code 3, on a two-pixel pen: corners 2.95 beyond the end; the path reaches (103, 0).
    const BYTE square[6] = {0, 0, 0, Builder::kEndSquareCap, 3, 0};
    Builder s;
    ASSERT_TRUE(s.PathToWidthPath(kLine, kLineTypes, 2, 2, PS_JOIN_MITER, square, false, Builder::kSideFull));
    EXPECT_TRUE(Has(Points(s), POINT{103, 1}) && Has(Points(s), POINT{103, -1}) && Has(Points(s), POINT{100, 1}));
    Builder side;
    side.PathToWidthPath(kLine, kLineTypes, 2, 2, PS_JOIN_MITER, square, false, Builder::kSideOuter);
    EXPECT_TRUE(Has(Points(side), POINT{103, 0})) << "the one-sided form follows the cap out";

    // A round cap bulges half the pen beyond the end as one curve.
    const BYTE round[6] = {Builder::kEndRoundCap, 0, 0, Builder::kEndRoundCap, 0, 0};
    Builder r;
    ASSERT_TRUE(r.PathToWidthPath(kLine, kLineTypes, 2, 10.1f, PS_JOIN_MITER, round, false, Builder::kSideFull));
    EXPECT_EQ(CountTypes(r, 0xFE, PT_BEZIERTO), 6);
    // The mask starts at y = 0, so it shows the half of the outline from 0 to 5. Point (102, 1) is
    // about 2.2 from the line's end, well within the radius of 5, while (105, 0) sits on the
    // radius, where the fill stops.
    const std::vector<bool> capped = Filled(r.GetPoints(), r.GetTypes(), 110, 10);
    EXPECT_TRUE(capped[1 * 110 + 102]) << "inside the cap";
    EXPECT_FALSE(capped[0 * 110 + 105]) << "beyond it";
}

TEST(QDXWidePathBuilderTest, CurvesAreFlattenedAndThinPensGiveOneLine)
{
    const POINT curve[] = {{10, 50}, {40, 0}, {70, 100}, {100, 50}};
    const BYTE types[] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    Builder b;
    ASSERT_TRUE(b.PathToWidthPath(curve, types, 4, 6, PS_JOIN_MITER, nullptr, false, 0));
    EXPECT_EQ(CountTypes(b, 0xFE, PT_BEZIERTO), 0) << "the curve went through as lines";
    EXPECT_GT(b.GetCount(), 10);
    Builder thin;
    ASSERT_TRUE(thin.PathToWidthPath(kLine, kLineTypes, 2, 1, PS_JOIN_MITER, nullptr, false, Builder::kSideInner));
    EXPECT_EQ(thin.GetCount(), 2) << "the working path alone";
    // The most negative coordinate at a figure's start stands for half the pen.
    const POINT marked[] = {{INT_MIN, 0}, {INT_MIN, 50}};
    // With a pen of 8 the marked x becomes 4, and the offsets of 4 to either side land on 0 and 8.
    Builder half;
    ASSERT_TRUE(half.PathToWidthPath(marked, kLineTypes, 2, 8, PS_JOIN_MITER, nullptr, false, 0));
    for (const POINT& p : half.GetPoints())
        EXPECT_TRUE(p.x == 0 || p.x == 8) << p.x;
}
