// World transforms, paths, arc directions, ArcTo, AngleArc and PolyDraw on small surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "KwGdiBlit.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"
#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"

namespace {

// A surface whose DC is in the advanced mode with a transform.
void SetWorld(HDC aDc, XFORM aXform)
{
    ASSERT_EQ(SetGraphicsMode(aDc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(aDc, &aXform));
}

std::vector<std::pair<POINT, BYTE>> PathOf(HDC aDc)
{
    int n = GetPath(aDc, nullptr, nullptr, 0);
    std::vector<POINT> points(static_cast<size_t>(std::max(n, 0)));
    std::vector<BYTE> types(points.size());
    std::vector<std::pair<POINT, BYTE>> out;
    if (n > 0 && GetPath(aDc, points.data(), types.data(), n) == n)
        for (int i = 0; i < n; ++i)
            out.emplace_back(points[i], types[i]);
    return out;
}

std::string TypesOf(const std::vector<std::pair<POINT, BYTE>>& aPath)
{
    std::string s;
    for (const auto& p : aPath) {
        BYTE t = p.second & static_cast<BYTE>(~PT_CLOSEFIGURE);
        s += t == PT_MOVETO ? 'M' : t == PT_LINETO ? 'L' : t == PT_BEZIERTO ? 'B' : '?';
        if (p.second & PT_CLOSEFIGURE)
            s += 'z';
    }
    return s;
}

} // namespace

TEST(KwGdiPathsTest, WorldTransformsMoveScaleAndTurnWhatIsDrawn)
{
    CKwTestSurface s(12, 8);
    HDC dc = s.Dc();
    XFORM turn{0, 1, -1, 0, 10, 0}; // (x, y) -> (10 - y, x): a quarter turn clockwise on the screen
    // Refused in the compatible mode, and a transform without an inverse in any mode.
    EXPECT_FALSE(SetWorldTransform(dc, &turn));
    EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
    SetWorld(dc, turn);
    XFORM flat{1, 2, 2, 4, 0, 0};
    EXPECT_FALSE(SetWorldTransform(dc, &flat));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    XFORM back{};
    ASSERT_TRUE(GetWorldTransform(dc, &back));
    EXPECT_EQ(back.eM21, -1.0f);
    EXPECT_EQ(back.eDx, 10.0f);

    // A 3 x 2 rectangle lies down as a 2 x 3 one, outline and inside.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Rectangle(dc, 1, 1, 4, 3));
    EXPECT_EQ(s.Art(), (KwArt{
                           "............",
                           "........##..",
                           "........##..",
                           "........##..",
                           "............",
                           "............",
                           "............",
                           "............",
                       }));
    // A line goes down instead of right, its end left out.
    s.Fill(RGB(255, 255, 255));
    MoveToEx(dc, 0, 5, nullptr);
    ASSERT_TRUE(LineTo(dc, 4, 5));
    KwArt art = s.Art();
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(art[y][5], y < 4 ? '#' : '.') << y;
    POINT p[2] = {{0, 5}, {4, 5}};
    ASSERT_TRUE(LPtoDP(dc, p, 2));
    EXPECT_EQ(p[1].x, 5);
    EXPECT_EQ(p[1].y, 4);
    ASSERT_TRUE(DPtoLP(dc, p, 2));
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 5);
    EXPECT_EQ(p[1].x, 4);

    // Back to compatible only once the transform is the identity again; SaveDC keeps the transform.
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0);
    int saved = SaveDC(dc);
    ASSERT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetGraphicsMode(dc), GM_ADVANCED);
    ASSERT_TRUE(GetWorldTransform(dc, &back));
    EXPECT_EQ(back.eM12, 1.0f);
}

TEST(KwGdiPathsTest, ModifyWorldTransformMultipliesOnTheSideItIsTold)
{
    CKwTestSurface s(4, 4);
    HDC dc = s.Dc();
    SetWorld(dc, XFORM{2, 0, 0, 2, 0, 0});
    const XFORM shift{1, 0, 0, 1, 3, 0};
    // Left: the shift first, then the scale: (1, 1) -> ((1 + 3) * 2, 2).
    ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY));
    POINT p{1, 1};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 2);
    // Right: the current one first, then the shift.
    ASSERT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    XFORM two{2, 0, 0, 2, 0, 0};
    ASSERT_TRUE(SetWorldTransform(dc, &two));
    ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY));
    p = POINT{1, 1};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 5);
    XFORM both{};
    ASSERT_TRUE(CombineTransform(&both, &two, &shift));
    EXPECT_EQ(both.eDx, 3.0f);
    EXPECT_FALSE(ModifyWorldTransform(dc, &shift, 7));
    // The world transform comes before the window to viewport mapping.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 3, 3, nullptr);
    p = POINT{1, 0};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 15); // (1 * 2 + 3) * 3
    DPtoLP(dc, &p, 1);
    EXPECT_EQ(p.x, 1);
}

TEST(KwGdiPathsTest, ShapesRecordTheirFiguresAndGetPathGivesThemBackInLogicalPoints)
{
    CKwTestSurface s(40, 40);
    HDC dc = s.Dc();
    // No path yet: the calls that use one fail and say why.
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
    EXPECT_FALSE(FillPath(dc));
    EXPECT_EQ(PathToRegion(dc), nullptr);

    SetViewportOrgEx(dc, 5, 7, nullptr);
    ASSERT_TRUE(BeginPath(dc));
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1); // the bracket is still open
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 9, 1);
    LineTo(dc, 9, 6);
    CloseFigure(dc);
    Rectangle(dc, 10, 10, 20, 15);
    Ellipse(dc, 0, 20, 10, 30);
    MoveToEx(dc, 30, 30, nullptr); // a start with nothing after it is dropped
    ASSERT_TRUE(EndPath(dc));
    // Nothing was drawn while recording.
    for (const std::string& row : s.Art())
        EXPECT_EQ(row, std::string(40, '.'));
    std::vector<std::pair<POINT, BYTE>> path = PathOf(dc);
    EXPECT_EQ(TypesOf(path), "MLLz"
                             "MLLLz"
                             "MBBBBBBBBBBBBz");
    ASSERT_EQ(path.size(), 20u);
    EXPECT_EQ(path[0].first.x, 1);
    EXPECT_EQ(path[2].first.y, 6);
    // The rectangle leaves its right and bottom edges out in the compatible mode, counter-clockwise from the
    // top right.
    EXPECT_EQ(path[3].first.x, 19);
    EXPECT_EQ(path[3].first.y, 10);
    EXPECT_EQ(path[4].first.x, 10);
    EXPECT_EQ(path[5].first.y, 14);
    // The ellipse starts at the right end of its middle line and passes its top after the first curve.
    EXPECT_EQ(path[7].first.x, 10);
    EXPECT_EQ(path[7].first.y, 25);
    EXPECT_EQ(path[10].first.x, 5);
    EXPECT_EQ(path[10].first.y, 20);
    EXPECT_EQ(path[19].first.x, 10);
    // A buffer too small is refused; a count is kept after reading.
    POINT few[3];
    BYTE fewTypes[3];
    EXPECT_EQ(GetPath(dc, few, fewTypes, 3), -1);
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), 20);

    // Clockwise goes the other way round from the same start.
    ASSERT_TRUE(BeginPath(dc));
    SetArcDirection(dc, AD_CLOCKWISE);
    Rectangle(dc, 10, 10, 20, 15);
    EndPath(dc);
    path = PathOf(dc);
    ASSERT_EQ(TypesOf(path), "MLLLz");
    EXPECT_EQ(path[0].first.x, 19);
    EXPECT_EQ(path[1].first.x, 19);
    EXPECT_EQ(path[1].first.y, 14);
    EXPECT_TRUE(AbortPath(dc));
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);
}

TEST(KwGdiPathsTest, FillingAndStrokingAPathDrawAsThePolygonDoes)
{
    // The same self-crossing star by Polygon and through a path, in both fill modes.
    const POINT star[] = {{10, 1}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
    for (int mode : {ALTERNATE, WINDING}) {
        CKwTestSurface direct(20, 20);
        CKwTestSurface path(20, 20);
        for (CKwTestSurface* s : {&direct, &path}) {
            SetPolyFillMode(s->Dc(), mode);
            SelectObject(s->Dc(), GetStockObject(GRAY_BRUSH));
        }
        ASSERT_TRUE(Polygon(direct.Dc(), star, 5));
        ASSERT_TRUE(BeginPath(path.Dc()));
        ASSERT_TRUE(Polygon(path.Dc(), star, 5));
        ASSERT_TRUE(EndPath(path.Dc()));
        ASSERT_TRUE(StrokeAndFillPath(path.Dc()));
        EXPECT_EQ(path.Art(), direct.Art()) << mode;
        // The path is used up.
        EXPECT_FALSE(FillPath(path.Dc()));

        // PathToRegion holds the pixels the region of the polygon does, in device points.
        SetViewportOrgEx(path.Dc(), 3, 2, nullptr);
        BeginPath(path.Dc());
        Polygon(path.Dc(), star, 5);
        EndPath(path.Dc());
        HRGN fromPath = PathToRegion(path.Dc());
        ASSERT_NE(fromPath, nullptr);
        HRGN polygon = CreatePolygonRgn(star, 5, mode);
        OffsetRgn(polygon, 3, 2);
        EXPECT_TRUE(EqualRgn(fromPath, polygon)) << mode;
        EXPECT_EQ(GetPath(path.Dc(), nullptr, nullptr, 0), -1);
        DeleteObject(fromPath);
        DeleteObject(polygon);
    }

    // An open figure stroked is the polyline; FillPath alone draws no outline.
    CKwTestSurface direct(12, 8);
    CKwTestSurface path(12, 8);
    const POINT line[] = {{1, 1}, {10, 1}, {10, 6}, {3, 4}};
    Polyline(direct.Dc(), line, 4);
    BeginPath(path.Dc());
    Polyline(path.Dc(), line, 4);
    EndPath(path.Dc());
    ASSERT_TRUE(StrokePath(path.Dc()));
    EXPECT_EQ(path.Art(), direct.Art());
    path.Fill(RGB(255, 255, 255));
    SelectObject(path.Dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(path.Dc(), GetStockObject(WHITE_PEN));
    BeginPath(path.Dc());
    Rectangle(path.Dc(), 2, 2, 6, 5);
    EndPath(path.Dc());
    ASSERT_TRUE(FillPath(path.Dc()));
    EXPECT_EQ(path.Art()[2], "..###.......");
    EXPECT_EQ(path.Art()[3], "..###.......");
    EXPECT_EQ(path.Art()[4], "............");
}

namespace {

struct CKwPointD
{
    double x, y;
};

CKwPointD CurveAt(const POINT (&aC)[4], double aT)
{
    const double u = 1 - aT;
    const double b0 = u * u * u, b1 = 3 * u * u * aT, b2 = 3 * u * aT * aT, b3 = aT * aT * aT;
    return {b0 * aC[0].x + b1 * aC[1].x + b2 * aC[2].x + b3 * aC[3].x,
            b0 * aC[0].y + b1 * aC[1].y + b2 * aC[2].y + b3 * aC[3].y};
}

double SegmentDistance(CKwPointD aP, CKwPointD aA, CKwPointD aB)
{
    const double dx = aB.x - aA.x, dy = aB.y - aA.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((aP.x - aA.x) * dx + (aP.y - aA.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(aP.x - (aA.x + t * dx), aP.y - (aA.y + t * dy));
}

// The farthest any point of one line strays from the other (both directions).
double FarthestApart(const std::vector<CKwPointD>& aA, const std::vector<CKwPointD>& aB)
{
    double worst = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<CKwPointD>& from = pass == 0 ? aA : aB;
        const std::vector<CKwPointD>& to = pass == 0 ? aB : aA;
        for (size_t i = 0; i + 1 < from.size(); ++i)
            for (int k = 0; k < 8; ++k) {
                const double t = k / 8.0;
                CKwPointD p{from[i].x + t * (from[i + 1].x - from[i].x), from[i].y + t * (from[i + 1].y - from[i].y)};
                double nearest = std::numeric_limits<double>::infinity();
                for (size_t j = 0; j + 1 < to.size(); ++j)
                    nearest = std::min(nearest, SegmentDistance(p, to[j], to[j + 1]));
                worst = std::max(worst, nearest);
            }
    }
    return worst;
}

} // namespace

TEST(KwGdiPathsTest, FlattenedCurvesStayWithinAPixelOfTheExactCurve)
{
    // Lines at most a tenth of a pixel from the curve, their ends rounded to pixels.
    const double bound = 0.1 + std::sqrt(0.5) + 1e-9;
    struct CKwCase
    {
        const char* name;
        POINT controls[4];
        size_t mostLines;
    } cases[] = {
        {"a half-round arch", {{10, 70}, {10, 10}, {118, 10}, {118, 70}}, 40},
        {"an S", {{5, 5}, {200, 5}, {5, 200}, {200, 200}}, 60},
        {"a loop", {{20, 150}, {220, 20}, {20, 20}, {220, 150}}, 60},
        {"a cusp", {{20, 20}, {200, 200}, {20, 200}, {200, 20}}, 60},
        {"a wide flat arc", {{0, 100}, {80, 90}, {160, 90}, {240, 100}}, 20},
        {"evenly spaced controls on a line", {{10, 10}, {50, 30}, {90, 50}, {130, 70}}, 1},
        {"a pixel's curve", {{7, 7}, {8, 7}, {8, 8}, {7, 8}}, 4},
        {"all at one point", {{9, 9}, {9, 9}, {9, 9}, {9, 9}}, 1},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKwTestSurface s(256, 256);
        HDC dc = s.Dc();
        BeginPath(dc);
        ASSERT_TRUE(PolyBezier(dc, c.controls, 4));
        EndPath(dc);
        ASSERT_TRUE(FlattenPath(dc));
        const std::vector<std::pair<POINT, BYTE>> path = PathOf(dc);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(TypesOf(path), "M" + std::string(path.size() - 1, 'L'));
        EXPECT_EQ(path.front().first.x, c.controls[0].x);
        EXPECT_EQ(path.front().first.y, c.controls[0].y);
        EXPECT_EQ(path.back().first.x, c.controls[3].x);
        EXPECT_EQ(path.back().first.y, c.controls[3].y);
        EXPECT_LE(path.size() - 1, c.mostLines);
        std::vector<CKwPointD> lines;
        for (const auto& p : path)
            lines.push_back({static_cast<double>(p.first.x), static_cast<double>(p.first.y)});
        std::vector<CKwPointD> exact;
        for (int i = 0; i <= 2000; ++i)
            exact.push_back(CurveAt(c.controls, i / 2000.0));
        EXPECT_LE(FarthestApart(lines, exact), bound);
    }
}

TEST(KwGdiPathsTest, AFilledPathCircleIsTheDiscWithinAPixel)
{
    // Through its four curves under plain and doubling transforms: every pixel whose centre lies more than the
    // flattening's bound inside the circle is painted, none more than that outside.
    const double bound = 0.1 + std::sqrt(0.5) + 1e-9;
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        CKwTestSurface s(240, 240);
        HDC dc = s.Dc();
        if (zoom == 2)
            SetWorld(dc, XFORM{2, 0, 0, 2, 0, 0});
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        BeginPath(dc);
        ASSERT_TRUE(Ellipse(dc, 7, 9, 107, 109));
        EndPath(dc);
        ASSERT_TRUE(FillPath(dc));
        SelectObject(dc, old);
        const KwArt art = s.Art();
        const double cx = 57.0 * zoom, cy = 59.0 * zoom, r = 50.0 * zoom;
        int inside = 0, outside = 0, painted = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const bool on = art[y][x] == '#';
                painted += on;
                if (d < r - bound && !on)
                    ++inside;
                if (d > r + bound && on)
                    ++outside;
            }
        EXPECT_EQ(inside, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_NEAR(painted, 3.14159265358979 * r * r, 2 * 3.14159265358979 * r * 0.25);
    }
}

TEST(KwGdiPathsTest, ArcDirectionArcToAndAngleArc)
{
    // The same arc call draws the upper half counter-clockwise and the lower half clockwise.
    CKwTestSurface s(21, 21);
    HDC dc = s.Dc();
    EXPECT_EQ(GetArcDirection(dc), AD_COUNTERCLOCKWISE);
    EXPECT_EQ(SetArcDirection(dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
    ASSERT_TRUE(Arc(dc, 0, 0, 21, 21, 21, 10, 0, 10));
    KwArt art = s.Art();
    EXPECT_EQ(art[20][10], '#');
    EXPECT_EQ(art[0][10], '.');
    EXPECT_EQ(SetArcDirection(dc, 5), 0);
    SetArcDirection(dc, AD_COUNTERCLOCKWISE);

    // ArcTo: a line from the current position to the start, the arc, the position at its end.
    s.Fill(RGB(255, 255, 255));
    MoveToEx(dc, 0, 20, nullptr);
    ASSERT_TRUE(ArcTo(dc, 0, 0, 21, 21, 21, 10, 10, 0)); // the upper right quarter
    art = s.Art();
    EXPECT_EQ(art[18][4], '#'); // on the line from (0, 20) to (20, 10)
    EXPECT_EQ(art[3][17], '#'); // on the arc
    EXPECT_EQ(art[18][18], '.');
    POINT at{};
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 0);

    // AngleArc: a quarter of the circle of radius 8 about (10, 10) from 90 degrees on, counter-clockwise.
    s.Fill(RGB(255, 255, 255));
    MoveToEx(dc, 10, 10, nullptr);
    ASSERT_TRUE(AngleArc(dc, 10, 10, 8, 90.0f, 90.0f));
    art = s.Art();
    EXPECT_EQ(art[6][10], '#'); // the line from the centre up to the start (10, 2)
    EXPECT_EQ(art[8][2], '#'); // near the end (2, 10), which the last line leaves out
    EXPECT_EQ(art[10][18], '.');
    EXPECT_EQ(art[18][10], '.');
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 2);
    EXPECT_EQ(at.y, 10);
    // Negative sweeps go clockwise whatever the arc direction.
    s.Fill(RGB(255, 255, 255));
    MoveToEx(dc, 10, 2, nullptr);
    ASSERT_TRUE(AngleArc(dc, 10, 10, 8, 90.0f, -90.0f));
    art = s.Art();
    EXPECT_EQ(art[5][16], '#');
    EXPECT_EQ(art[5][4], '.');
    EXPECT_FALSE(AngleArc(dc, 0, 0, 8, 0.0f, std::numeric_limits<float>::infinity()));

    // In a path both record a line, then curves, and go on from their end.
    BeginPath(dc);
    MoveToEx(dc, 0, 20, nullptr);
    ArcTo(dc, 0, 0, 21, 21, 21, 10, 10, 0);
    AngleArc(dc, 10, 10, 8, 0.0f, 180.0f);
    LineTo(dc, 0, 0);
    EndPath(dc);
    std::vector<std::pair<POINT, BYTE>> path = PathOf(dc);
    EXPECT_EQ(TypesOf(path), "ML"
                             "BBB"
                             "L"
                             "BBBBBB"
                             "L");
    ASSERT_EQ(path.size(), 13u);
    EXPECT_EQ(path[1].first.x, 21);
    EXPECT_EQ(path[1].first.y, 10); // where the line from the centre (10.5, 10.5) to (21, 10) meets the ellipse
    EXPECT_EQ(path[5].first.x, 18);
    EXPECT_EQ(path[11].first.x, 2);
    EXPECT_EQ(path[11].first.y, 10);
}

TEST(KwGdiPathsTest, PolyDrawChecksItsTypesThenDrawsOrRecords)
{
    CKwTestSurface s(10, 10);
    HDC dc = s.Dc();
    const POINT points[] = {{1, 1}, {8, 1}, {8, 8}, {0, 0}};
    const BYTE bad[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO};
    EXPECT_FALSE(PolyDraw(dc, points, bad, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (const std::string& row : s.Art())
        EXPECT_EQ(row, "..........");
    // A closed triangle: the last line goes back to the start.
    const BYTE triangle[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    ASSERT_TRUE(PolyDraw(dc, points, triangle, 3));
    KwArt art = s.Art();
    EXPECT_EQ(art[1], ".########.");
    EXPECT_EQ(art[4][4], '#'); // on the diagonal back to (1, 1)
    EXPECT_EQ(art[8][8], '#');
    BeginPath(dc);
    const POINT curve[] = {{1, 1}, {2, 5}, {5, 5}, {6, 1}};
    const BYTE types[] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
    ASSERT_TRUE(PolyDraw(dc, curve, types, 4));
    EndPath(dc);
    EXPECT_EQ(TypesOf(PathOf(dc)), "MBBBz");
}

TEST(KwGdiPathsTest, ShapesUnderATurnAreDrawnAsTheirFigures)
{
    // A circle stays a circle under a quarter turn: the same pixels as drawn upright, moved.
    CKwTestSurface upright(16, 16);
    CKwTestSurface turned(16, 16);
    SelectObject(upright.Dc(), GetStockObject(GRAY_BRUSH));
    SelectObject(turned.Dc(), GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(RoundRect(upright.Dc(), 2, 2, 14, 14, 4, 4));
    SetWorld(turned.Dc(), XFORM{0, 1, -1, 0, 16, 0});
    ASSERT_TRUE(RoundRect(turned.Dc(), 2, 2, 14, 14, 4, 4));
    KwArt a = upright.Art({{RGB(128, 128, 128), 'g'}});
    KwArt b = turned.Art({{RGB(128, 128, 128), 'g'}});
    // Inside and outside agree away from the outline, where the two ways of drawing the curve may differ. The
    // turn takes the upright shape's pixels 2 .. 13 across to 14 .. 3: no bigger than upright.
    EXPECT_EQ(a[8][8], 'g');
    EXPECT_EQ(b[8][8], 'g');
    EXPECT_EQ(b[0][0], '.');
    EXPECT_EQ(b[1][8], '.');
    EXPECT_EQ(b[2][8], '#');
    EXPECT_EQ(b[13][8], '#');
    EXPECT_EQ(b[14][8], '.');
    EXPECT_EQ(b[8][2], '.');
    EXPECT_EQ(b[8][3], '#');
    EXPECT_EQ(b[8][14], '#');
    EXPECT_EQ(b[8][15], '.');
    EXPECT_EQ(b[15][8], '.');
}

TEST(KwGdiPathsTest, FillAndOutlineOfTurnedCurvesMeet)
{
    // Ellipses, round rectangles and pies under turns of a few angles: along every row and column the fill runs
    // on from the outline with no background pixel between them.
    for (double degrees : {17.0, 30.0, 45.0, 70.0}) {
        double a = degrees * 3.14159265358979323846 / 180;
        for (int shape = 0; shape < 3; ++shape) {
            CKwTestSurface s(40, 40);
            SelectObject(s.Dc(), GetStockObject(GRAY_BRUSH));
            SetWorld(s.Dc(), XFORM{static_cast<FLOAT>(std::cos(a)), static_cast<FLOAT>(std::sin(a)),
                                   static_cast<FLOAT>(-std::sin(a)), static_cast<FLOAT>(std::cos(a)), 20, 20});
            if (shape == 0)
                ASSERT_TRUE(Ellipse(s.Dc(), -15, -9, 15, 9));
            else if (shape == 1)
                ASSERT_TRUE(RoundRect(s.Dc(), -15, -9, 15, 9, 12, 8));
            else
                ASSERT_TRUE(Pie(s.Dc(), -15, -12, 15, 12, 15, -12, -15, 0));
            KwArt art = s.Art({{RGB(128, 128, 128), 'g'}});
            auto check = [&](const std::string& aLine, const std::string& aWhere) {
                size_t first = aLine.find('#');
                size_t last = aLine.rfind('#');
                if (first == std::string::npos || aLine.find('g') == std::string::npos)
                    return;
                std::string inside = aLine.substr(first, last - first + 1);
                EXPECT_EQ(inside.find('.'), std::string::npos)
                    << degrees << " degrees, shape " << shape << ", " << aWhere << ": " << aLine;
            };
            for (int y = 0; y < 40; ++y)
                check(art[y], "row " + std::to_string(y));
            for (int x = 0; x < 40; ++x) {
                std::string column;
                for (int y = 0; y < 40; ++y)
                    column += art[y][x];
                check(column, "column " + std::to_string(x));
            }
        }
    }
}

TEST(KwGdiPathsTest, ATurnedSceneMatchesItsGoldenPicture)
{
    // Text, a blit, a filled and outlined ellipse and a wide pen's line, all turned by 30 degrees about (40, 36).
    CKwTestSurface s(80, 72);
    CKwTestSurface tile(12, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            SetPixel(tile.Dc(), x, y, ((x / 3 + y / 2) % 2) ? RGB(0, 120, 200) : RGB(250, 200, 0));
    LOGFONTW lf{};
    lf.lfHeight = -14;
    const char16_t face[] = u"Arial";
    std::copy(face, face + 6, lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = s.Dc();
    const double a = 30 * 3.14159265358979323846 / 180;
    SetWorld(dc, XFORM{static_cast<FLOAT>(std::cos(a)), static_cast<FLOAT>(std::sin(a)),
                       static_cast<FLOAT>(-std::sin(a)), static_cast<FLOAT>(std::cos(a)), 40, 36});
    HBRUSH brush = CreateSolidBrush(RGB(200, 230, 200));
    SelectObject(dc, brush);
    Ellipse(dc, -30, -20, 10, 4);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(160, 0, 0));
    TextOutW(dc, -28, 6, reinterpret_cast<const WCHAR*>(u"Turned"), 6);
    BitBlt(dc, 14, -18, 12, 8, tile.Dc(), 0, 0, SRCCOPY);
    StretchBlt(dc, 14, -6, 24, 16, tile.Dc(), 0, 0, 12, 8, SRCCOPY);
    LOGBRUSH blue{BS_SOLID, RGB(0, 0, 160), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND, 4, &blue, 0, nullptr);
    SelectObject(dc, pen);
    MoveToEx(dc, -20, 24, nullptr);
    LineTo(dc, 24, 24);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/turned.png", s.Bitmap()));
}
