/*
 * Draws and hit-tests a check mark made of two straight strokes. Both paths take the V's corners
 * from the same helper, so the strokes that react are the ones that show. The two points are first
 * sorted into a rectangle, which keeps the V upright whichever corner came first.
 */
#include "objects/AtnCheckObject.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnGeometry.h"

namespace {

// The V's three points in the rectangle of the two points.
void VMark(const RECT& aSpan, POINT aPoints[3])
{
    // The product in extended precision, as peers compute it: 90 * 0.6666666666666666 truncates to 59, not 60.
    long double height = (static_cast<long double>(aSpan.bottom) - aSpan.top) * 0.6666666666666666;
    // For the span (0,0)-(60,90) the points are (0,59), (30,90) and (60,0).
    aPoints[0] = POINT{aSpan.left, static_cast<LONG>(aSpan.top + height)};
    // The sum is formed in 64 bits because two large coordinates could overflow 32 before the
    // halving.
    aPoints[1] = POINT{static_cast<LONG>((static_cast<long long>(aSpan.left) + aSpan.right) / 2), aSpan.bottom};
    aPoints[2] = POINT{aSpan.right, aSpan.top};
}

} // namespace

void CAtnCheckObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_Color), nullptr, false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    if (m_byStyle == 1) {
        POINT v[3];
        VMark(AtnSpan(m_x1, m_y1, m_x2, m_y2), v);
        Polyline(dc, v, 3);
    } else if (m_byStyle == 2) {
        MoveToEx(dc, m_x1, m_y1, nullptr);
        LineTo(dc, m_x2, m_y2);
        MoveToEx(dc, m_x1, m_y2, nullptr);
        LineTo(dc, m_x2, m_y1);
    }
    SetBkMode(dc, oldMode);
}

int CAtnCheckObject::HitTest(int aX, int aY)
{
    POINT p{aX, aY};
    // Halving and doubling rounds odd widths down, with 2 as the floor: width 7 gives 6, widths 0
    // and 1 give 2.
    int t = std::min(std::max(m_nPenWidth / 2, 1), 0x3FFFFFFF) * 2;
    if (m_byStyle == 1) {
        POINT v[3];
        VMark(AtnSpan(m_x1, m_y1, m_x2, m_y2), v);
        return AtnHitSegment(p, v[0], v[1], t) || AtnHitSegment(p, v[1], v[2], t) ? TRUE : FALSE;
    }
    return AtnHitSegment(p, POINT{m_x1, m_y1}, POINT{m_x2, m_y2}, t) ||
                   AtnHitSegment(p, POINT{m_x1, m_y2}, POINT{m_x2, m_y1}, t)
               ? TRUE
               : FALSE;
}

RECT CAtnCheckObject::CalcObjectRect()
{
    // The bare span, without the pen growth that PenGrownRect would add.
    return AtnSpan(m_x1, m_y1, m_x2, m_y2);
}
