/*
 * Outlines the rectangle between two points and hits it only near its border.
 */
#include "objects/AtnRectangleObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnGeometry.h"

void CAtnRectangleObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    // Rectangle fills its inside with the selected brush; the null brush keeps the picture below
    // visible.
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_Color), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)),
                        false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    Rectangle(dc, m_x1, m_y1, m_x2, m_y2);
    SetBkMode(dc, oldMode);
}

int CAtnRectangleObject::HitTest(int aX, int aY)
{
    POINT p{aX, aY};
    int t = AtnTolerance(m_nPenWidth, 0);
    // Tests the four sides in turn. With equal x values the top and bottom shrink to single points
    // and never hit, but the two vertical sides still do.
    return AtnHitSegment(p, POINT{m_x1, m_y1}, POINT{m_x2, m_y1}, t) ||
                   AtnHitSegment(p, POINT{m_x2, m_y2}, POINT{m_x2, m_y1}, t) ||
                   AtnHitSegment(p, POINT{m_x1, m_y2}, POINT{m_x2, m_y2}, t) ||
                   AtnHitSegment(p, POINT{m_x1, m_y1}, POINT{m_x1, m_y2}, t)
               ? TRUE
               : FALSE;
}

RECT CAtnRectangleObject::CalcObjectRect()
{
    return PenGrownRect();
}
