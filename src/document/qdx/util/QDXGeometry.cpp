/*
 * Integer geometry for drawing and hit testing, written as free functions that share no state.
 * Coordinates are widened to double or 64 bits where differences or products could leave the
 * 32-bit range, then brought back to integers at the end. Hit testing builds on the point-to-line
 * distance, and the vertex marking builds on the orientation test. Many functions answer 1 when
 * done and 0 when the input gives nothing to compute, while the tests use the same two values for
 * yes and no.
 */
#include "util/QDXGeometry.h"

#include "util/QDXUtil.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {
int RoundHalfAway(float aValue)
{
    // The cast cuts towards zero, so the half is added away from zero first: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return static_cast<int>(aValue < 0 ? aValue - 0.5f : aValue + 0.5f);
}
} // namespace

int QDXScalePoints(QDXPoint* aPoints, int aCount, float aFactor)
{
    for (int i = 0; aPoints != nullptr && i < aCount; ++i) {
        aPoints[i].x = RoundHalfAway(aPoints[i].x * aFactor);
        aPoints[i].y = RoundHalfAway(aPoints[i].y * aFactor);
    }
    return 1;
}

int QDXGetPointsBounds(const QDXPoint* aPoints, int aCount, QDXPoint aOut[2])
{
    if (aPoints == nullptr)
        return 0;
    // The first point is read whatever the count says, so a non-null array must hold at least one
    // point.
    aOut[0] = aPoints[0];
    aOut[1] = aPoints[0];
    for (int i = 1; i < aCount; ++i) {
        aOut[0].x = std::min(aOut[0].x, aPoints[i].x);
        aOut[0].y = std::min(aOut[0].y, aPoints[i].y);
        aOut[1].x = std::max(aOut[1].x, aPoints[i].x);
        aOut[1].y = std::max(aOut[1].y, aPoints[i].y);
    }
    return 1;
}

// Sums the signed area between each edge and the x axis; the modulo closes the ring. The square
// (0,0), (0,10), (10,10), (10,0) sums to 100 and answers 1, its reverse to -100 and 0. A polygon
// without area also answers 0.
int QDXIsClockwisePolygon(const QDXPoint* aPoints, int aCount)
{
    if (aPoints == nullptr || aCount <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < aCount; ++i) {
        const QDXPoint& a = aPoints[i];
        const QDXPoint& b = aPoints[(i + 1) % aCount];
        sum += (double(b.x) - a.x) * (double(b.y) + a.y) / 2;
    }
    return sum > 0 ? 1 : 0;
}

void QDXCircleRect(int aCx, int aCy, int aRadius, QDXRect* aOut)
{
    *aOut = QDXRect{aCx - aRadius, aCy - aRadius, aCx + aRadius, aCy + aRadius};
}

int QDXArcEndPoint(int aCx, int aCy, int aRadius, float aStartDegrees, float aSweepDegrees, QDXPoint* aStart,
                   QDXPoint* aEnd)
{
    const double kPi = 3.14159;
    double s = aStartDegrees * kPi / 180.0;
    // The sweep is relative to the start angle, and since sines are added to the centre's y,
    // positive angles run towards larger y.
    double e = (aStartDegrees + aSweepDegrees) * kPi / 180.0;
    aStart->x = static_cast<int32_t>(aCx + aRadius * std::cos(s));
    aStart->y = static_cast<int32_t>(aCy + aRadius * std::sin(s));
    aEnd->x = static_cast<int32_t>(aCx + aRadius * std::cos(e));
    aEnd->y = static_cast<int32_t>(aCy + aRadius * std::sin(e));
    return 1;
}

// Finds where the ray from the box's centre through the given point meets the inscribed ellipse,
// by putting the ray's slope into the ellipse equation.
int QDXEllipseRadialPoint(int aLeft, int aTop, int aRight, int aBottom, int aPx, int aPy, QDXPoint* aOut)
{
    // In doubles: a damaged record's box can span more than an int.
    double a = std::abs(double(aRight) - aLeft) / 2.0;
    double b = std::abs(double(aBottom) - aTop) / 2.0;
    double cx = (double(aLeft) + aRight) / 2.0;
    double cy = (double(aTop) + aBottom) / 2.0;
    double ox;
    double oy;
    // A vertical ray has no finite slope, so it is handled apart. A point on the centre itself
    // also lands here and gets the top of the ellipse.
    if (aPx == static_cast<int>(cx)) {
        ox = 0;
        oy = cy < aPy ? b : -b;
    } else if (aPy == static_cast<int>(cy)) {
        ox = cx < aPx ? a : -a;
        oy = 0;
    } else {
        double k = (aPy - cy) / (aPx - cx);
        ox = std::sqrt(b * b * a * a / (k * k * a * a + b * b));
        if (!(aPx > cx))
            ox = -ox;
        oy = k * ox;
    }
    // Clamping comes before the cast because converting a double outside the integer range is
    // undefined. The lower end stays one above the minimum, which leaves room for the 1 that may
    // be taken off below.
    auto toInt = [](double aValue) {
        return static_cast<int32_t>(std::clamp(aValue, double(INT32_MIN) + 1, double(INT32_MAX)));
    };
    // The right and bottom sides of the box lie outside the drawn figure, so points on those
    // halves step back by one. For the box 0, 0, 20, 10 and the point (30, 5), x is 20.5 cut to
    // 20, less 1, so 19.
    aOut->x = toInt(cx + ox + 0.5) - (ox > 0 ? 1 : 0);
    aOut->y = toInt(cy + oy + 0.5) - (oy > 0 ? 1 : 0);
    return 1;
}

int QDXHitTolerance(int aPenWidth)
{
    // Widths up to 3 give 10; a width of 5 gives 20.
    return std::max(aPenWidth / 2, 1) * 10;
}

// Measures to the endless line through both ends, as t is not held between 0 and 1. When the ends
// coincide, t is 0 and the result is the distance to that point.
double QDXPointLineDistance(const QDXPoint& aPoint, const QDXPoint& aA, const QDXPoint& aB)
{
    double ux = double(aB.x) - aA.x;
    double uy = double(aB.y) - aA.y;
    double vx = double(aPoint.x) - aA.x;
    double vy = double(aPoint.y) - aA.y;
    double uu = ux * ux + uy * uy;
    double t = uu == 0 ? 0 : (ux * vx + uy * vy) / uu;
    double dx = vx - t * ux;
    double dy = vy - t * uy;
    return std::sqrt(dx * dx + dy * dy);
}

// The widened box is what limits the hit to the segment, because the distance alone ignores the
// ends. With a line from (0,0) to (100,0) and tolerance 10, (105,5) hits, but (115,0) misses
// although its distance is 0.
int QDXHitTestLine(const QDXPoint& aA, const QDXPoint& aB, const QDXPoint& aPoint, int aTolerance)
{
    // In 64 bits: marks read back from a file may lie anywhere in 32.
    const int64_t left = int64_t(std::min(aA.x, aB.x)) - aTolerance;
    const int64_t top = int64_t(std::min(aA.y, aB.y)) - aTolerance;
    const int64_t right = int64_t(std::max(aA.x, aB.x)) + aTolerance;
    const int64_t bottom = int64_t(std::max(aA.y, aB.y)) + aTolerance;
    if (aPoint.x < left || aPoint.x >= right || aPoint.y < top || aPoint.y >= bottom)
        return 0;
    double d = QDXPointLineDistance(aPoint, aA, aB);
    return (d >= -aTolerance && d <= aTolerance) ? 1 : 0;
}

// Gives the three corners of a tick in drawing order: for a box from (0,0) to (30,30) they are
// (0,20), (15,30) and (30,0).
void QDXCheckMarkPoints(const QDXPoint& aTopLeft, const QDXPoint& aBottomRight, QDXPoint aOut[3])
{
    aOut[0].x = aTopLeft.x;
    aOut[0].y = static_cast<int32_t>(aTopLeft.y + 2.0 * (double(aBottomRight.y) - aTopLeft.y) / 3.0);
    aOut[1].x = int32_t((int64_t(aTopLeft.x) + aBottomRight.x) / 2);
    aOut[1].y = aBottomRight.y;
    aOut[2].x = aBottomRight.x;
    aOut[2].y = aTopLeft.y;
}

int QDXArrowHeadPoints(const QDXPoint& aFrom, const QDXPoint& aTo, QDXPoint aOut[3], double aHeadLength,
                       double aHalfWidth)
{
    double dx = double(aTo.x) - aFrom.x;
    double dy = double(aTo.y) - aFrom.y;
    double len = std::sqrt(dx * dx + dy * dy);
    // Equal ends give no direction, and the divisions by the length below need it above zero.
    if (aFrom.x == aTo.x && aFrom.y == aTo.y)
        return 0;
    // The head takes up at most half of the line, so a short arrow keeps some shaft.
    double f = aHeadLength > len / 2 ? len / 2 : aHeadLength;
    // Doubles throughout, each result saturated: the ends may lie anywhere in 32 bits.
    const double bx = QDXSaturateInt(aTo.x + f * (double(aFrom.x) - aTo.x) / len);
    const double by = QDXSaturateInt(aTo.y + f * (double(aFrom.y) - aTo.y) / len);
    aOut[1].x = QDXSaturateInt(bx + 1.1 * (aTo.x - bx) + 0.5);
    aOut[1].y = QDXSaturateInt(by + 1.1 * (aTo.y - by) + 0.5);
    // The half width is laid off along the shaft from the base of the head, then turned by a right
    // angle to give the two wings. From (0,0) to (100,0) with head 20 and half width 8, the base
    // is (80,0), the wings lie near (80,8) and (80,-8), and the tip reaches about 102.
    const double r = QDXSaturateInt(bx + aHalfWidth * (aTo.x - bx) / f + 0.5);
    const double h = QDXSaturateInt(by + aHalfWidth * (aTo.y - by) / f + 0.5);
    aOut[0].x = QDXSaturateInt(bx - (h - by));
    aOut[0].y = QDXSaturateInt(by + (r - bx));
    aOut[2].x = QDXSaturateInt(bx + (h - by));
    aOut[2].y = QDXSaturateInt(by - (r - bx));
    return 1;
}

void QDXUnionRect(QDXRect& aRect, const QDXRect& aOther)
{
    aRect = {std::min(aRect.left, aOther.left), std::min(aRect.top, aOther.top), std::max(aRect.right, aOther.right),
             std::max(aRect.bottom, aOther.bottom)};
}

bool QDXIsRectZero(const QDXRect& aRect)
{
    return aRect.left == 0 && aRect.top == 0 && aRect.right == 0 && aRect.bottom == 0;
}

int QDXComputeVertexValues(const QDXPoint* aPoints, int* aValues, int aCount)
{
    if (aPoints == nullptr || aValues == nullptr || aCount <= 0)
        return 0;
    std::vector<QDXPoint> p(aPoints, aPoints + aCount);
    // The turn test below relies on this orientation: in a polygon with a positive area sum,
    // ordinary corners give a negative cross product.
    if (QDXIsClockwisePolygon(p.data(), aCount) == 0)
        std::reverse(p.begin(), p.end());
    std::fill(aValues, aValues + aCount, 0);
    // The unmarked vertices as a ring; a scan from 0 marks the first that turns the other way, so the ones that do
    // are kept in order, and marking one changes only its two neighbours: n log n instead of a rescan per mark.
    std::vector<int> before(static_cast<size_t>(aCount)), after(static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i) {
        before[size_t(i)] = (i + aCount - 1) % aCount;
        after[size_t(i)] = (i + 1) % aCount;
    }
    // In (0,0), (0,10), (10,10), (5,5), (10,0) only the dent at (5,5) gives a positive value, 50,
    // so the marks end as 0, 0, 0, 1, 0. Straight or repeated points give 0 and stay unmarked.
    auto turnsBack = [&](int i) {
        const QDXPoint& a = p[size_t(before[size_t(i)])];
        const QDXPoint& b = p[size_t(i)];
        const QDXPoint& c = p[size_t(after[size_t(i)])];
        const double ax = double(b.x) - a.x, ay = double(b.y) - a.y;
        const double bx = double(c.x) - b.x, by = double(c.y) - b.y;
        return ax * by - ay * bx > 0;
    };
    std::set<int> backwards;
    for (int i = 0; i < aCount; ++i)
        if (turnsBack(i))
            backwards.insert(i);
    int unmarked = aCount;
    // A triangle left over turns one way only: stop there.
    while (!backwards.empty() && unmarked > 3) {
        const int i = *backwards.begin();
        backwards.erase(backwards.begin());
        aValues[i] = 1;
        --unmarked;
        const int a = before[size_t(i)], c = after[size_t(i)];
        after[size_t(a)] = c;
        before[size_t(c)] = a;
        // Both neighbours now have a new edge, so either may start or stop turning back; the set
        // must follow before the next pick.
        for (int n : {a, c}) {
            if (turnsBack(n))
                backwards.insert(n);
            else
                backwards.erase(n);
        }
    }
    return 1;
}
