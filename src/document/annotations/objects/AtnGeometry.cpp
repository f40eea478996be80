/*
 * Holds the arithmetic that annotation objects share: arrow heads, pen-dependent tolerances,
 * distance to a segment, and rectangles. Sums on coordinates are done in 64 bits or in double and
 * clamped on the way back, so values near the 32-bit limits saturate instead of wrapping.
 */
#include "objects/AtnGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Steps back from aTo by the head's length to find the base, then sets the outer corners at right
// angles to the line and the tip slightly past aTo. From (0,0) to (100,0) with length 10 and half
// width 5 the base is (90,0) and the head (90,5), (101,0), (90,-5).
BOOL CalcArrowHead(const POINT& aFrom, const POINT& aTo, double aLength, double aHalfWidth, POINT aHead[3])
{
    double dx = static_cast<double>(aFrom.x) - aTo.x;
    double dy = static_cast<double>(aFrom.y) - aTo.y;
    double distance = std::sqrt(dx * dx + dy * dy);
    // Too short for a head: aHead stays unwritten, so callers must check the result. It also keeps
    // the divisions below away from zero.
    if (distance < 3.0) {
        return FALSE;
    }
    // The head takes at most half the line: at distance 12, a length of 10 becomes 6.
    double length = aLength > distance / 2 ? distance / 2 : aLength;
    POINT base{AtnSaturate(std::trunc(aTo.x + dx * length / distance)),
               AtnSaturate(std::trunc(aTo.y + dy * length / distance))};
    double ux = static_cast<double>(aTo.x) - base.x;
    double uy = static_cast<double>(aTo.y) - base.y;
    long long nx = static_cast<long long>(std::trunc(base.x + ux * aHalfWidth / length + 0.5)) - base.x;
    long long ny = static_cast<long long>(std::trunc(base.y + uy * aHalfWidth / length + 0.5)) - base.y;
    aHead[0] = POINT{AtnSaturate(base.x - ny), AtnSaturate(base.y + nx)};
    aHead[1] =
        POINT{AtnSaturate(std::trunc(base.x + 1.1 * ux + 0.5)), AtnSaturate(std::trunc(base.y + 1.1 * uy + 0.5))};
    aHead[2] = POINT{AtnSaturate(base.x + ny), AtnSaturate(base.y - nx)};
    return TRUE;
}

void AtnArrowSize(int aWidth, int& aLength, int& aHalfWidth)
{
    // Not monotonic on purpose: peers draw these very heads.
    static const struct
    {
        int m_below;
        int m_length;
        int m_half;
    } kSizes[] = {{10, 10, 5}, {20, 30, 20}, {40, 50, 40}, {50, 80, 80}, {70, 60, 35}, {80, 4, 1}};
    // The first row whose bound exceeds the width wins, so rows must stay in ascending order.
    // Width 9 gives 10 and 5, width 10 already gives 30 and 20, and 80 or more falls through to
    // the values below.
    for (const auto& size : kSizes) {
        if (aWidth < size.m_below) {
            aLength = size.m_length;
            aHalfWidth = size.m_half;
            return;
        }
    }
    aLength = 70;
    aHalfWidth = 40;
}

int AtnTolerance(int aWidth, int aExtra)
{
    if (aWidth < 1) {
        return 2;
    }
    if (aWidth <= 10) {
        return 10;
    }
    if (aWidth <= 40) {
        return 8;
    }
    // Integer division, used only for widths above 40: an aExtra of 25 gives factor 2 and
    // tolerance 16.
    int factor = aExtra != 0 ? aExtra / 10 : 1;
    return static_cast<int>(8.0 * factor);
}

BOOL AtnHitSegment(const POINT& aPoint, const POINT& aFrom, const POINT& aTo, int aTolerance)
{
    // A segment without length has no direction, and the projection below would divide by zero.
    if (aFrom.x == aTo.x && aFrom.y == aTo.y) {
        return FALSE;
    }
    // The box grown by the tolerance, in 64 bits: peer coordinates may lie at the 32-bit limits.
    long long x = aPoint.x;
    long long y = aPoint.y;
    long long grow = aTolerance;
    if (x < static_cast<long long>(std::min(aFrom.x, aTo.x)) - grow ||
        x >= static_cast<long long>(std::max(aFrom.x, aTo.x)) + grow ||
        y < static_cast<long long>(std::min(aFrom.y, aTo.y)) - grow ||
        y >= static_cast<long long>(std::max(aFrom.y, aTo.y)) + grow) {
        return FALSE;
    }
    double vx = static_cast<double>(aTo.x) - aFrom.x;
    double vy = static_cast<double>(aTo.y) - aFrom.y;
    double wx = static_cast<double>(aPoint.x) - aFrom.x;
    double wy = static_cast<double>(aPoint.y) - aFrom.y;
    // t places the point's foot on the endless line and is not limited to 0..1; the box above is
    // what bounds the ends. For (0,0)-(10,0) with tolerance 2, (11,1) has t = 1.1 and distance 1
    // and hits, while (13,0) already failed the box.
    double t = (wx * vx + wy * vy) / (vx * vx + vy * vy);
    double ex = wx - t * vx;
    double ey = wy - t * vy;
    return std::sqrt(ex * ex + ey * ey) <= aTolerance ? TRUE : FALSE;
}

RECT AtnSpan(int aX1, int aY1, int aX2, int aY2)
{
    return RECT{std::min(aX1, aX2), std::min(aY1, aY2), std::max(aX1, aX2), std::max(aY1, aY2)};
}

LONG AtnSaturate(long long aValue)
{
    return static_cast<LONG>(std::clamp<long long>(aValue, INT_MIN, INT_MAX));
}

LONG AtnSaturate(double aValue)
{
    // The negated comparison also catches NaN, which becomes INT_MIN; converting NaN or an
    // out-of-range double to LONG would be undefined.
    if (!(aValue > INT_MIN)) {
        return INT_MIN;
    }
    return aValue < INT_MAX ? static_cast<LONG>(aValue) : INT_MAX;
}

// A negative aBy shrinks the rectangle and may leave left beyond right, so callers that shrink
// must check the result.
RECT AtnGrow(const RECT& aRect, int aBy)
{
    return RECT{AtnSaturate(static_cast<long long>(aRect.left) - aBy),
                AtnSaturate(static_cast<long long>(aRect.top) - aBy),
                AtnSaturate(static_cast<long long>(aRect.right) + aBy),
                AtnSaturate(static_cast<long long>(aRect.bottom) + aBy)};
}
