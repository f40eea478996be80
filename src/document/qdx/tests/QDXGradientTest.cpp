/*
 * Checks gradient painting from the arithmetic up: finding the two stops around a percentage and
 * mixing their colours, sizing the step, filling whole paths and regions, and marking concave
 * polygon vertices. The fills go through GradientCanvas, an off-screen surface on which a test
 * paints shapes side by side before comparing the picture with a stored image or reading single
 * pixels. A pixel is read as row * width + column with row 0 at the top, so the width in an index
 * must be that of the canvas. Stop lookup returns colours with red in the low byte, whereas pixels
 * hold red in bits 16 to 23.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "render/QDXDibSection.h"
#include "render/QDXGradient.h"
#include "util/QDXGeometry.h"

TEST(QDXGradientTest, StopsAroundAPosition)
{
    // A stop is a percentage, then red, green, blue and alpha; 10, 0, 0, 255 packs to 0xFF00000A.
    // The stop at 250 lies beyond 100 and must not show up: position 90 still runs from 70 to 100
    // in the colour of the stop at 70.
    const std::vector<QDXGradientStop> stops = {
        {30, 10, 0, 0, 255}, {70, 0, 20, 0, 255}, {50, 0, 0, 30, 128}, {250, 9, 9, 9, 9}};
    const struct
    {
        int position;
        int low, high;
        DWORD lowColor, highColor;
    } cases[] = {
        {0, 0, 30, 0xFF00000Au, 0xFF00000Au}, // before the first stop: its colour from 0
        {30, 30, 30, 0xFF00000Au, 0xFF00000Au}, // on a stop
        {40, 30, 50, 0xFF00000Au, 0x801E0000u},  {60, 50, 70, 0x801E0000u, 0xFF001400u},
        {90, 70, 100, 0xFF001400u, 0xFF001400u}, // past the last: its colour to 100
    };
    for (const auto& c : cases) {
        const QDXGradientRange r = QDXFindGradientStops(c.position, stops);
        EXPECT_EQ(r.lowPosition, c.low) << c.position;
        EXPECT_EQ(r.highPosition, c.high) << c.position;
        EXPECT_EQ(r.lowColor, c.lowColor) << c.position;
        EXPECT_EQ(r.highColor, c.highColor) << c.position;
    }
    // With no stops the low position is -1, which no percentage can equal, so a caller can tell
    // this range from a real one.
    const QDXGradientRange none = QDXFindGradientStops(50, {});
    EXPECT_EQ(none.lowPosition, -1);
    EXPECT_EQ(none.highColor, 0xFFFFFFFFu);
}

TEST(QDXGradientTest, ColourAtADistanceMixesByteByByte)
{
    QDXGradientRange r;
    // Positions are percentages of the length: for a length of 200 the stops sit at distances 40
    // and 140, so distance 90 gives t = (90 - 40) * 100 / 100 = 50.
    r.lowPosition = 20, r.lowColor = 0xFF000000u; // opaque black at 20 %
    r.highPosition = 70, r.highColor = 0x80FF64C8u;
    // The weighted sum of each byte is cut, not rounded: alpha at t = 50 is (255 * 50 + 128 * 50)
    // / 100 = 191.5, hence 0xBF, and at t = 25 it is 223.25, hence 0xDF. Cutting only the
    // difference before adding it to 255 would give 0xC0 and 0xE0.
    const struct
    {
        int distance, length;
        DWORD color;
    } cases[] = {
        {0, 200, 0xFF000000u}, // before the low stop: its colour
        {40, 200, 0xFF000000u}, // on it
        {90, 200, 0xBF7F3264u}, // half way: t = 50
        {140, 200, 0x80FF64C8u}, // on the high stop
        {190, 200, 0x80FF64C8u}, // beyond: clamped
        {65, 200, 0xDF3F1932u}, // t = 25
    };
    for (const auto& c : cases)
        EXPECT_EQ(QDXGradientColorAt(r, c.distance, c.length), c.color) << c.distance;
    r.highColor = r.lowColor;
    EXPECT_EQ(QDXGradientColorAt(r, 90, 200), 0xFF000000u) << "one colour";
    r.highColor = 0xFFFFFFFFu;
    // Both stops now sit at distance 40. Distance 41 is one unit further, which completes a span
    // of 1, so the high colour is expected and no division by zero may occur.
    r.highPosition = r.lowPosition;
    EXPECT_EQ(QDXGradientColorAt(r, 41, 200), 0xFFFFFFFFu) << "a span of 0 counts as 1";
}

TEST(QDXGradientTest, StepIsAboutOneDevicePixel)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(QDXDevicePixelWidth(dc), 1);
    // The mode has to change first, because GDI ignores window and viewport extents under MM_TEXT.
    // 1440 units over 96 pixels make 15 units a pixel.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1440, 1440, nullptr);
    SetViewportExtEx(dc, 96, 96, nullptr);
    EXPECT_EQ(QDXDevicePixelWidth(dc), 225) << "trunc(15 * 15 + 0.9)";
    // 56 / 4 = 14 units a pixel, and 14 * 14 + 0.9 is cut to 196.
    SetWindowExtEx(dc, 56, 56, nullptr);
    SetViewportExtEx(dc, 4, 4, nullptr);
    EXPECT_EQ(QDXDevicePixelWidth(dc), 196);
    // Back to one unit a pixel, so that the world transform alone does the scaling.
    // SetWorldTransform fails unless the DC is in GM_ADVANCED.
    SetMapMode(dc, MM_TEXT);
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM half{0.5f, 0, 0, 0.5f, 0, 0};
    SetWorldTransform(dc, &half);
    EXPECT_EQ(QDXDevicePixelWidth(dc), 2) << "a scaled-down world: two logical units a pixel";
    DeleteDC(dc);
}

namespace {

// Owns a memory DC and the section made from it. The section starts opaque white, so a pixel no
// fill has touched reads 0xFFFFFFFF.
struct GradientCanvas
{
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas;
    GradientCanvas(int aWidth, int aHeight)
    {
        canvas = std::make_unique<CQDXDibSection>(screen);
        canvas->QDXCreateDibSection(aWidth, aHeight);
        canvas->QDXFill(255, 255, 255, 255);
    }
    ~GradientCanvas()
    {
        // Members are destroyed after this body has run, so the section is released by hand while
        // the DC it was made from still exists.
        canvas.reset();
        DeleteDC(screen);
    }
    // A 100 x 80 box (or a circle in it) at (x, y).
    void Fill(int aX, int aY, const QDXGradientDesc& aGradient, bool aRound = false)
    {
        std::vector<POINT> p;
        std::vector<BYTE> t;
        if (aRound) {
            // The 24 corners lie on an ellipse around the middle of the box, with radii 48 and 38,
            // which leaves a margin of 2 inside the 100 x 80 box.
            for (int i = 0; i < 24; ++i) {
                const double a = i * 3.14159265 * 2 / 24;
                p.push_back(POINT{aX + 50 + int(48 * std::cos(a)), aY + 40 + int(38 * std::sin(a))});
                t.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
            }
        } else {
            p = {{aX, aY}, {aX + 100, aY}, {aX + 100, aY + 80}, {aX, aY + 80}};
            t = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO};
        }
        // GDI marks the end of a closed figure by a flag on its last point, so the flag is added
        // to that point's PT_LINETO rather than replacing it.
        t.back() |= PT_CLOSEFIGURE;
        canvas->QDXGradientFillPath(p.data(), t.data(), int(p.size()), &aGradient, false);
    }
};

// The tests use type 0 for linear, 1 for radial, 2 for rectangular and 3 for outline gradients.
// Fields not set here, such as rotateWithShape, are left to QDXGradientDesc.
QDXGradientDesc Gradient(short aType, short aVariant, float aAngle, std::vector<QDXGradientStop> aStops)
{
    QDXGradientDesc g;
    g.type = aType, g.variant = aVariant, g.angle = aAngle, g.stops = std::move(aStops);
    return g;
}

const std::vector<QDXGradientStop> kThree = {{0, 220, 30, 30, 255}, {50, 250, 220, 40, 255}, {100, 30, 60, 200, 255}};
// Both stops have the same colour and differ only in alpha, so any change seen across the shape
// comes from blending with the white canvas.
const std::vector<QDXGradientStop> kFading = {{0, 20, 120, 20, 255}, {100, 20, 120, 20, 40}};

} // namespace

TEST(QDXGradientTest, LinearGradientsFollowTheirAngle)
{
    GradientCanvas g(340, 100);
    g.Fill(10, 10, Gradient(0, 0, 0, kThree));
    g.Fill(120, 10, Gradient(0, 0, 45, kThree));
    g.Fill(230, 10, Gradient(0, 0, 90, kFading), true);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-gradient-linear.png", g.canvas->GetDC()));
    EXPECT_EQ(g.canvas->GetBits()[5 * 340 + 5], 0xFFFFFFFFu) << "outside the path";
}

TEST(QDXGradientTest, RadialGradientsStartAtTheirCorner)
{
    GradientCanvas g(560, 100);
    // Boxes are 100 wide and start 110 apart; the fifth ends at 10 + 4 * 110 + 100 = 550, inside
    // the width of 560.
    for (short variant = 1; variant <= 5; ++variant)
        g.Fill(10 + (variant - 1) * 110, 10, Gradient(1, variant, 0, kThree));
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-gradient-radial.png", g.canvas->GetDC()));
}

TEST(QDXGradientTest, RectangularGradientsAndTranslucentStops)
{
    GradientCanvas g(450, 100);
    g.Fill(10, 10, Gradient(2, 3, 0, kThree));
    g.Fill(120, 10, Gradient(2, 2, 0, kThree));
    g.Fill(230, 10, Gradient(2, 5, 0, kThree));
    g.Fill(340, 10, Gradient(2, 3, 0, kFading));
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-gradient-rectangular.png", g.canvas->GetDC()));
    // An unknown kind paints nothing and changes nothing.
    GradientCanvas none(40, 40);
    // Column 20, row 10, read below, lies inside this triangle, so it would change if the fill
    // painted anything.
    const POINT p[] = {{0, 0}, {30, 0}, {30, 30}};
    const BYTE t[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    const QDXGradientDesc odd = Gradient(7, 0, 0, kThree);
    EXPECT_FALSE(none.canvas->QDXGradientFillPath(p, t, 3, &odd, false));
    EXPECT_EQ(none.canvas->GetBits()[10 * 40 + 20], 0xFFFFFFFFu);
}

TEST(QDXGradientTest, OutlineGradientsRunInwardsFromTheOutline)
{
    GradientCanvas g(340, 100);
    g.Fill(10, 10, Gradient(3, 0, 0, kThree));
    g.Fill(120, 10, Gradient(3, 0, 0, kThree), true);
    g.Fill(230, 10, Gradient(3, 0, 0, kFading));
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-gradient-outline.png", g.canvas->GetDC()));
    // The last stop at the outline, the first at the middle.
    auto near = [](DWORD aPixel, int aRed, int aGreen, int aBlue) {
        return std::abs(int((aPixel >> 16) & 0xFF) - aRed) <= 12 &&
               std::abs(int((aPixel >> 8) & 0xFF) - aGreen) <= 12 && std::abs(int(aPixel & 0xFF) - aBlue) <= 12;
    };
    const DWORD* bits = g.canvas->GetBits();
    // Column 11 is just inside the left edge at 10, and column 60 is the middle of the box. The
    // tolerance of 12 a channel allows for the pixel lying slightly off the exact stop.
    EXPECT_TRUE(near(bits[50 * 340 + 11], 30, 60, 200)) << std::hex << bits[50 * 340 + 11];
    EXPECT_TRUE(near(bits[50 * 340 + 60], 220, 30, 30)) << std::hex << bits[50 * 340 + 60];
    EXPECT_EQ(bits[5 * 340 + 5], 0xFFFFFFFFu);
}

TEST(QDXGradientTest, ConcaveVerticesAreMarked)
{
    // A square with a notch: only the notch turns the other way (the values index the clockwise copy).
    const QDXPoint notched[] = {{0, 0}, {100, 0}, {100, 100}, {50, 50}, {0, 100}};
    // The 9s show that each entry gets written, including the zeros for convex vertices.
    int values[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(QDXComputeVertexValues(notched, values, 5), 1);
    // The notch is point 3 as given, but the clockwise copy reverses the order, so its mark lands
    // at 5 - 1 - 3 = 1.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{0, 1, 0, 0, 0}));
    const QDXPoint square[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    int none[4] = {};
    QDXComputeVertexValues(square, none, 4);
    EXPECT_EQ(std::vector<int>(none, none + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(QDXComputeVertexValues(nullptr, none, 4), 0);
}

TEST(QDXGradientTest, RegionFormFillsTheRegion)
{
    GradientCanvas g(240, 100);
    HRGN region = CreateRectRgn(10, 10, 110, 90);
    HRGN notch = CreateRectRgn(40, 40, 80, 90);
    // The notch cuts columns 40 to 79 out of the lower part, leaving row 20 whole for the
    // comparison across.
    CombineRgn(region, region, notch, RGN_DIFF);
    const QDXGradientDesc linear = Gradient(0, 0, 90, kThree);
    EXPECT_TRUE(g.canvas->QDXGradientFillRegion(region, &linear));
    const DWORD* bits = g.canvas->GetBits();
    EXPECT_NE(bits[20 * 240 + 20], bits[20 * 240 + 100]) << "a gradient across";
    EXPECT_EQ(bits[60 * 240 + 60], 0xFFFFFFFFu) << "the hole in the region";
    EXPECT_EQ(bits[20 * 240 + 20] >> 24, 0xFFu);
    // The outline kind frames the region ever narrower.
    HRGN box = CreateRectRgn(130, 10, 230, 90);
    const QDXGradientDesc outline = Gradient(3, 0, 0, kThree);
    EXPECT_TRUE(g.canvas->QDXGradientFillRegion(box, &outline));
    // One pixel beside the left edge and one near the middle: they would be equal if the box were
    // filled in a single colour.
    EXPECT_NE(bits[50 * 240 + 131], bits[50 * 240 + 180]);
    EXPECT_EQ(bits[50 * 240 + 235], 0xFFFFFFFFu);
    EXPECT_FALSE(g.canvas->QDXGradientFillRegion(nullptr, &outline));
    // The fills leave the regions with the caller, which has to delete them.
    DeleteObject(box);
    DeleteObject(notch);
    DeleteObject(region);

    // Under an identity world transform a gradient that follows the shape lies where an upright one does.
    for (short type : {short(0), short(2)}) {
        GradientCanvas upright(120, 100), following(120, 100);
        HRGN square = CreateRectRgn(10, 10, 110, 90);
        QDXGradientDesc g0 = Gradient(type, 3, 0, kThree);
        upright.canvas->QDXGradientFillRegion(square, &g0);
        g0.rotateWithShape = 1;
        following.canvas->QDXGradientFillRegion(square, &g0);
        // Compares whole canvases, so a shift of a single pixel or a difference outside the square
        // also fails.
        EXPECT_EQ(std::vector<DWORD>(following.canvas->GetBits(), following.canvas->GetBits() + 120 * 100),
                  std::vector<DWORD>(upright.canvas->GetBits(), upright.canvas->GetBits() + 120 * 100))
            << "type " << type;
        DeleteObject(square);
    }
}

// The marks are those of the plain scan (restart at the first vertex after every mark) on jagged outlines.
TEST(QDXGradientTest, ConcaveVertexMarksMatchTheRestartingScan)
{
    // Slow but simple reference for QDXComputeVertexValues. The points come by value, so reversing
    // them leaves the caller's ring alone, and the marks index the clockwise order, as the tested
    // function's do.
    auto scan = [](std::vector<QDXPoint> aPoints) {
        const int n = int(aPoints.size());
        if (QDXIsClockwisePolygon(aPoints.data(), n) == 0)
            std::reverse(aPoints.begin(), aPoints.end());
        std::vector<int> marks(static_cast<size_t>(n), 0);
        int unmarked = n;
        // Stops at three unmarked vertices, since a triangle has no concave corner. That also
        // guarantees that the neighbour searches below find an unmarked vertex.
        for (int i = 0; i < n && unmarked > 3;) {
            if (marks[size_t(i)] != 0) {
                ++i;
                continue;
            }
            // Marked vertices count as removed, so the turn is measured between the nearest
            // unmarked neighbours on either side.
            int a = i, c = i;
            do
                a = (a + n - 1) % n;
            while (marks[size_t(a)] != 0);
            do
                c = (c + 1) % n;
            while (marks[size_t(c)] != 0);
            const double ax = double(aPoints[size_t(i)].x) - aPoints[size_t(a)].x;
            const double ay = double(aPoints[size_t(i)].y) - aPoints[size_t(a)].y;
            const double bx = double(aPoints[size_t(c)].x) - aPoints[size_t(i)].x;
            const double by = double(aPoints[size_t(c)].y) - aPoints[size_t(i)].y;
            // In clockwise order a positive cross product means a turn the wrong way. Zero, for
            // points in a straight line, leaves the vertex unmarked.
            if (ax * by - ay * bx > 0) {
                marks[size_t(i)] = 1;
                --unmarked;
                // Removing this vertex gives its neighbours a new turn, so one already passed as
                // convex may now be concave.
                i = 0;
                continue;
            }
            ++i;
        }
        return marks;
    };
    // A fixed seed makes each run test the same rings, so a failing round can be repeated.
    DWORD seed = 7;
    auto next = [&] {
        // Unsigned arithmetic wraps without undefined behaviour. The low 8 bits are dropped
        // because they repeat after short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % 1000u);
    };
    for (int round = 0; round < 40; ++round) {
        // A star-like ring: random radii around the centre, so that many vertices turn back.
        const int n = 5 + round * 3;
        std::vector<QDXPoint> ring;
        for (int k = 0; k < n; ++k) {
            // next() / 4 is 0 to 249, so radii run from 100 to 349 and coordinates stay positive.
            // The first draw is 77, giving radius 119 and the point (619, 500).
            const double a = k * 6.2831853 / n, r = 100 + next() / 4;
            ring.push_back(QDXPoint{int(500 + r * std::cos(a)), int(500 + r * std::sin(a))});
        }
        std::vector<int> values(ring.size());
        QDXComputeVertexValues(ring.data(), values.data(), int(ring.size()));
        EXPECT_EQ(values, scan(ring)) << "round " << round;
    }
}
