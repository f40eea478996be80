// Drawing, bounding rectangles and hit tests of the annotation objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AtnCanvas.h"
#include "objects/AtnCheckObject.h"
#include "objects/AtnEllipseObject.h"
#include "objects/AtnGeometry.h"
#include "objects/AtnHilightObject.h"
#include "objects/AtnLineObject.h"
#include "objects/AtnPointerObject.h"
#include "objects/AtnPolygonObject.h"
#include "objects/AtnTextObject.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Also the colour expected of objects on which a test never calls SetColor, such as the arrow and
// the V mark below.
constexpr COLORREF kRed = RGB(255, 0, 0);

bool Same(const POINT& aA, LONG aX, LONG aY)
{
    return aA.x == aX && aA.y == aY;
}

} // namespace

// For length 10 and half width 5 the base corners lie 10 back from the end and 5 to either side,
// and the tip reaches 1 past the end. In the second call the length 80 is cut to 50, half of the
// segment, and the tip reaches 5 past it: a tenth of the length used in both cases.
TEST(CAtnGeometryTest, ArrowHeadOfAThinLine)
{
    POINT head[3];
    ASSERT_TRUE(CalcArrowHead(POINT{0, 0}, POINT{100, 0}, 10, 5, head));
    EXPECT_TRUE(Same(head[0], 90, 5));
    EXPECT_TRUE(Same(head[1], 101, 0));
    EXPECT_TRUE(Same(head[2], 90, -5));
    // The length is cut to half a short segment; closer than 3 units there is no head.
    ASSERT_TRUE(CalcArrowHead(POINT{0, 0}, POINT{100, 0}, 80, 80, head));
    EXPECT_TRUE(Same(head[1], 105, 0));
    EXPECT_FALSE(CalcArrowHead(POINT{0, 0}, POINT{2, 0}, 10, 5, head));
    // Two equal points have no direction to aim a head along, so the answer is false here too.
    EXPECT_FALSE(CalcArrowHead(POINT{7, 7}, POINT{7, 7}, 10, 5, head));
}

// The rows test both sides of the steps, such as widths 10 and 11 or 40 and 45. Sizes do not grow
// steadily with the width: 50 gives 60 and 35, 75 gives 4 and 1, 80 gives 70 and 40.
TEST(CAtnGeometryTest, ArrowSizesAndTolerancesByWidth)
{
    const struct
    {
        int m_width;
        int m_length;
        int m_half;
        int m_lineTolerance;
        int m_otherTolerance;
    } kRows[] = {{0, 10, 5, 2, 2},   {1, 10, 5, 10, 10}, {10, 30, 20, 10, 10}, {11, 30, 20, 8, 8},
                 {20, 50, 40, 8, 8}, {40, 80, 80, 8, 8}, {45, 80, 80, 16, 8},  {50, 60, 35, 16, 8},
                 {75, 4, 1, 16, 8},  {80, 70, 40, 16, 8}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.m_width);
        int length = 0;
        int half = 0;
        AtnArrowSize(row.m_width, length, half);
        EXPECT_EQ(length, row.m_length);
        EXPECT_EQ(half, row.m_half);
        // The second argument makes a difference in the rows from width 45 up, where 20 gives a
        // tolerance of 16 and 0 gives 8.
        EXPECT_EQ(AtnTolerance(row.m_width, 20), row.m_lineTolerance);
        EXPECT_EQ(AtnTolerance(row.m_width, 0), row.m_otherTolerance);
    }
}

TEST(CAtnObjectHitTest, LinesRectanglesEllipsesAndMarks)
{
    // The default width has a tolerance of 10, so a point 9 away hits and one 11 away misses.
    CAtnLineObject thin(POINT{0, 0}, POINT{100, 0});
    EXPECT_TRUE(thin.PickedObject(POINT{50, 9}));
    EXPECT_FALSE(thin.PickedObject(POINT{50, 11}));
    EXPECT_FALSE(thin.PickedObject(POINT{111, 0})); // beyond the box grown by the tolerance
    CAtnLineObject wide(POINT{0, 0}, POINT{100, 0});
    // Width 50 raises the tolerance of a line to 16, which is why a point 15 away now hits.
    wide.SetPenWidth(50);
    EXPECT_TRUE(wide.PickedObject(POINT{50, 15}));
    // A line without length is not hit even at its own point.
    EXPECT_FALSE(CAtnLineObject(POINT{5, 5}, POINT{5, 5}).PickedObject(POINT{5, 5}));

    // The outline can be hit, the inside cannot: 50,30 is 30 from the nearest edge.
    CAtnRectangleObject rectangle(POINT{0, 0}, POINT{100, 60});
    EXPECT_TRUE(rectangle.PickedObject(POINT{100, 30}));
    EXPECT_FALSE(rectangle.PickedObject(POINT{50, 30}));

    CAtnEllipseObject ellipse(POINT{0, 0}, POINT{100, 100});
    EXPECT_FALSE(ellipse.PickedObject(POINT{50, 50}));
    EXPECT_TRUE(ellipse.PickedObject(POINT{0, 50}));
    // Near the corner of the box but not near the curve: 2,2 is about 68 from the centre, 18 more
    // than the radius.
    EXPECT_FALSE(ellipse.PickedObject(POINT{2, 2}));

    // The same box serves both marks. 80,80 misses the V but lies on one diagonal of the X that
    // style 2 selects, and 80,10 lies on the other.
    CAtnCheckObject v(POINT{0, 0}, POINT{90, 90});
    EXPECT_TRUE(v.PickedObject(POINT{45, 88}));
    EXPECT_FALSE(v.PickedObject(POINT{80, 80}));
    CAtnCheckObject x(POINT{0, 0}, POINT{90, 90});
    x.SetStyle(2);
    EXPECT_TRUE(x.PickedObject(POINT{80, 80}));
    EXPECT_TRUE(x.PickedObject(POINT{80, 10}));

    // 95,50 is 5 from the second segment. 50,50 lies on the straight line from the last point back
    // to the first, so its miss shows that a polyline is not closed for the hit test.
    CAtnPolylineObject path(std::vector<POINT>{{0, 0}, {100, 0}, {100, 100}});
    EXPECT_TRUE(path.PickedObject(POINT{95, 50}));
    EXPECT_FALSE(path.PickedObject(POINT{50, 50}));
    // A single point makes no segment, so there is nothing to hit.
    EXPECT_FALSE(CAtnPolylineObject(std::vector<POINT>{{3, 3}}).PickedObject(POINT{3, 3}));
}

// Peers may send any coordinates and widths: rectangles saturate and hit tests answer without overflowing.
TEST(CAtnObjectHitTest, ExtremeCoordinatesSaturateInsteadOfOverflowing)
{
    const LONG kMax = 0x7FFFFFFF;
    // Built from kMax because the literal 0x80000000 is unsigned, and negating it would not give a
    // negative number.
    const LONG kMin = -kMax - 1;
    CAtnLineObject line(POINT{kMax, kMax}, POINT{kMin, kMin});
    line.SetPenWidth(kMax);
    line.SetStyle(3);
    RECT r = line.GetObjectRect();
    // The points are given in reverse and the pen margin would push past both limits, yet left and
    // right must stay at the ends of the range.
    EXPECT_EQ(r.left, kMin);
    EXPECT_EQ(r.right, kMax);
    EXPECT_FALSE(line.PickedObject(POINT{kMax, kMin}));
    CAtnEllipseObject ellipse(POINT{kMin, kMin}, POINT{kMax, kMax});
    ellipse.SetPenWidth(kMax);
    // The middle of the top edge of the box, where the ellipse touches it.
    EXPECT_TRUE(ellipse.PickedObject(POINT{0, kMin}));
    CAtnCheckObject check(POINT{kMin, kMin}, POINT{kMax, kMax});
    check.SetPenWidth(kMax);
    // The answer is not compared; the call just has to get through its arithmetic.
    check.PickedObject(POINT{0, 0});
    CAtnPointerObject pointer(POINT{kMin, kMax});
    r = pointer.GetObjectRect();
    // The pointer's box would begin 100 left of kMin and end 50 below kMax, so both sides stop at
    // the limit.
    EXPECT_EQ(r.left, kMin);
    EXPECT_EQ(r.bottom, kMax);
    POINT head[3];
    EXPECT_TRUE(CalcArrowHead(POINT{kMin, kMin}, POINT{kMax, kMax}, 80, 80, head));
}

// The points run from bottom right to top left, so the box must be sorted first. A pen of 5 adds 4
// on each side of a line: 0-4=-4, 10+4=14, 20+4=24. The check mark's box ignores the pen and stays
// 10 wide.
TEST(CAtnObjectHitTest, RectanglesOfEveryKind)
{
    CAtnLineObject line(POINT{10, 20}, POINT{0, 0});
    line.SetPenWidth(5);
    RECT r = line.GetObjectRect();
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.right, 14);
    EXPECT_EQ(r.bottom, 24);
    CAtnCheckObject check(POINT{10, 20}, POINT{0, 0});
    check.SetPenWidth(5);
    r = check.GetObjectRect();
    EXPECT_EQ(r.right - r.left, 10);

    // From 200,100 the box reaches 100 left, 50 up, 30 right and 50 down.
    CAtnPointerObject pointer(POINT{200, 100});
    r = pointer.GetObjectRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 230);
    EXPECT_EQ(r.bottom, 150);
    // A pointer is not picked even at its own position.
    EXPECT_FALSE(pointer.PickedObject(POINT{200, 100}));
}

TEST(CAtnObjectDrawTest, ArrowHeadsAreFilledAndShortLinesHaveNone)
{
    CAtnCanvas canvas(160, 40);
    CAtnLineObject arrow(POINT{10, 20}, POINT{110, 20});
    arrow.SetStyle(2);
    canvas.Draw(arrow);
    EXPECT_EQ(canvas.Pixel(105, 20), kRed);
    EXPECT_EQ(canvas.Pixel(102, 22), kRed); // inside the head, off the line
    EXPECT_EQ(canvas.Pixel(12, 22), kWhite); // no head at the start

    // Style 3 asks for heads at both ends, but the line is 2 units long, so the pixels just above
    // and below it must stay white.
    CAtnCanvas tiny(20, 20);
    CAtnLineObject shortLine(POINT{5, 10}, POINT{7, 10});
    shortLine.SetStyle(3);
    tiny.Draw(shortLine);
    EXPECT_EQ(tiny.Pixel(6, 12), kWhite);
    EXPECT_EQ(tiny.Pixel(6, 8), kWhite);
}

// The mark starts about two thirds down the left side, turns at the middle of the bottom and ends
// at the top right corner. The centre must stay white, which an X would cross.
TEST(CAtnObjectDrawTest, VMarkGoesThroughItsThreePoints)
{
    CAtnCanvas canvas(100, 100);
    CAtnCheckObject v(POINT{0, 0}, POINT{90, 90});
    // A thin pen keeps the stroke close to the sampled pixels.
    v.SetPenWidth(1);
    canvas.Draw(v);
    EXPECT_EQ(canvas.Pixel(0, 59), kRed);
    EXPECT_EQ(canvas.Pixel(44, 89), kRed);
    EXPECT_EQ(canvas.Pixel(89, 1), kRed);
    EXPECT_EQ(canvas.Pixel(45, 45), kWhite);
}

TEST(CAtnObjectDrawTest, HighlightMasksUnlessOpaque)
{
    CAtnCanvas canvas(60, 30);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT under{0, 0, 60, 30};
    FillRect(canvas.DC(), &under, blue);
    DeleteObject(blue);
    CAtnHilightObject masked(std::vector<POINT>{{5, 10}, {55, 10}});
    masked.SetHilightColor(RGB(255, 255, 0));
    canvas.Draw(masked);
    EXPECT_EQ(canvas.Pixel(30, 10), RGB(0, 0, 0)); // yellow AND blue
    // Twelve rows below the first stroke, so that each sample sees one stroke alone.
    CAtnHilightObject opaque(std::vector<POINT>{{5, 22}, {55, 22}});
    opaque.SetHilightColor(RGB(255, 255, 0));
    opaque.SetOpaque(1);
    canvas.Draw(opaque);
    EXPECT_EQ(canvas.Pixel(30, 22), RGB(255, 255, 0));
}

TEST(CAtnObjectDrawTest, TextLinesAreOneLineHeightApart)
{
    CAtnCanvas canvas(120, 120);
    CAtnTextObject text(POINT{10, 10});
    LOGFONTA font{};
    font.lfHeight = -21;
    strcpy(font.lfFaceName, "Arial");
    text.SetLogFont(&font);
    text.SetTextLines({"A", "", "B"});
    EXPECT_EQ(text.GetText(), u"A\r\n\r\nB");
    // The text gets its bounds by being drawn; before that they are zero, so GetObjectRect has to
    // come later.
    canvas.Draw(text);
    TEXTMETRICW metrics{};
    HFONT measure = CreateFontIndirectA(&font);
    // A negative lfHeight sets the character height and not the line height, so the line height is
    // measured with the same font on the same DC instead of being taken as 21.
    HGDIOBJ old = SelectObject(canvas.DC(), measure);
    GetTextMetricsW(canvas.DC(), &metrics);
    SelectObject(canvas.DC(), old);
    DeleteObject(measure);
    RECT bounds = text.GetObjectRect();
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 10);
    EXPECT_EQ(bounds.bottom, 10 + 2 * metrics.tmHeight);
    EXPECT_GT(bounds.right, 10);
    // Text is hit anywhere in its bounds without a tolerance: one pixel left of the box already
    // misses.
    EXPECT_TRUE(text.PickedObject(POINT{11, 11}));
    EXPECT_FALSE(text.PickedObject(POINT{9, 11}));
}

TEST(CAtnObjectDrawTest, EveryKindMatchesItsPicture)
{
    // The name is both the trace text and the name of the golden picture, without folder and
    // extension.
    std::vector<std::pair<const char*, std::unique_ptr<CAtnObject>>> kinds;
    auto arrow = std::make_unique<CAtnLineObject>(POINT{15, 95}, POINT{145, 20});
    arrow->SetStyle(3);
    arrow->SetPenWidth(3);
    arrow->SetColor(RGB(0, 128, 255));
    kinds.emplace_back("atn-line", std::move(arrow));
    auto rectangle = std::make_unique<CAtnRectangleObject>(POINT{20, 20}, POINT{140, 100});
    rectangle->SetPenWidth(4);
    kinds.emplace_back("atn-rectangle", std::move(rectangle));
    auto ellipse = std::make_unique<CAtnEllipseObject>(POINT{20, 20}, POINT{140, 100});
    ellipse->SetPenWidth(4);
    ellipse->SetColor(RGB(0, 160, 0));
    kinds.emplace_back("atn-ellipse", std::move(ellipse));
    auto v = std::make_unique<CAtnCheckObject>(POINT{40, 20}, POINT{120, 100});
    v->SetPenWidth(6);
    kinds.emplace_back("atn-check-v", std::move(v));
    auto x = std::make_unique<CAtnCheckObject>(POINT{40, 20}, POINT{120, 100});
    x->SetStyle(2);
    x->SetPenWidth(6);
    kinds.emplace_back("atn-check-x", std::move(x));
    auto path = std::make_unique<CAtnPolylineObject>(std::vector<POINT>{{15, 90}, {50, 30}, {80, 80}, {145, 25}});
    path->SetPenWidth(3);
    kinds.emplace_back("atn-freehand", std::move(path));
    auto hilight = std::make_unique<CAtnHilightObject>(std::vector<POINT>{{15, 60}, {145, 60}});
    hilight->SetHilightColor(RGB(255, 255, 0));
    hilight->SetPenWidth(20);
    kinds.emplace_back("atn-highlight", std::move(hilight));
    auto pointer = std::make_unique<CAtnPointerObject>(POINT{140, 60});
    pointer->SetText(u"Ann");
    kinds.emplace_back("atn-pointer", std::move(pointer));
    auto text = std::make_unique<CAtnTextObject>(POINT{15, 20});
    LOGFONTA font{};
    font.lfHeight = -21;
    strcpy(font.lfFaceName, "Arial");
    text->SetLogFont(&font);
    text->SetColor(RGB(0, 0, 160));
    text->SetTextLines({"Look here", "and here"});
    kinds.emplace_back("atn-text", std::move(text));
    // The first corner is repeated at the end to close the shape.
    auto polygon = std::make_unique<CAtnPolygonObject>(std::vector<POINT>{{80, 15}, {145, 100}, {15, 100}, {80, 15}});
    polygon->SetPenWidth(2);
    kinds.emplace_back("atn-polygon", std::move(polygon));

    for (auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        // A new canvas for each kind keeps the earlier objects out of its picture.
        CAtnCanvas canvas(160, 120);
        // The highlighter masks what is below it: white turns yellow and black text stays black,
        // which an empty canvas could not show.
        if (kind.second->GetObjectType() == CAtnHilightObject::kType) {
            // What a highlighter marks: a line of text under it.
            CAtnTextObject under(POINT{20, 48});
            LOGFONTA font{};
            font.lfHeight = -20;
            strcpy(font.lfFaceName, "Arial");
            under.SetLogFont(&font);
            under.SetColor(RGB(0, 0, 0));
            under.SetTextLines({"important"});
            canvas.Draw(under);
        }
        canvas.Draw(*kind.second);
        EXPECT_TRUE(canvas.MatchesGolden(kind.first));
    }
}
