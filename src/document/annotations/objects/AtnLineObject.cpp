/*
 * Paints a line with optional arrow heads and tests hits along it. The heads are filled polygon
 * regions laid over the finished line, and their size follows from the pen width.
 */
#include "objects/AtnLineObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiRegions.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnGeometry.h"

namespace {

// Puts the tip at aTo, pointing away from aFrom; when the points are too close for a head, it
// returns before any GDI object is created.
void FillHead(HDC aDC, const POINT& aFrom, const POINT& aTo, int aWidth, COLORREF aColor)
{
    int length = 0;
    int half = 0;
    AtnArrowSize(aWidth, length, half);
    POINT head[3];
    if (!CalcArrowHead(aFrom, aTo, length, half, head)) {
        return;
    }
    POINT outline[4] = {head[0], head[1], head[2], head[0]};
    HRGN region = CreatePolygonRgn(outline, 4, WINDING);
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRgn(aDC, region, brush);
    DeleteObject(brush);
    DeleteObject(region);
}

} // namespace

void CAtnLineObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_Color), nullptr, false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    MoveToEx(dc, m_x1, m_y1, nullptr);
    LineTo(dc, m_x2, m_y2);
    if (m_byStyle == 2 || m_byStyle == 3) {
        FillHead(dc, GetFirst(), GetSecond(), m_nPenWidth, m_Color);
    }
    if (m_byStyle == 3) {
        // Swapping the points turns the head round, so its tip lands on the first point.
        FillHead(dc, GetSecond(), GetFirst(), m_nPenWidth, m_Color);
    }
    SetBkMode(dc, oldMode);
}

int CAtnLineObject::HitTest(int aX, int aY)
{
    // The tolerance grows the target beyond the drawn stroke, so a thin line can still be picked.
    return AtnHitSegment(POINT{aX, aY}, GetFirst(), GetSecond(), AtnTolerance(m_nPenWidth, 20));
}

RECT CAtnLineObject::CalcObjectRect()
{
    return PenGrownRect();
}
