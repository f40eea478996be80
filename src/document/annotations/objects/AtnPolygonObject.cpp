/*
 * Paints the path edge by edge and adds no closing edge itself: a triangle needs four points, the
 * last equal to the first, or it stays open.
 */
#include "objects/AtnPolygonObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"

void CAtnPolygonObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    if (!m_bHasList || m_Points.size() < 2) {
        return;
    }
    HDC dc = aContext.m_hDC;
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_Color), nullptr, false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    for (size_t i = 1; i < m_Points.size(); ++i) {
        MoveToEx(dc, m_Points[i - 1].x, m_Points[i - 1].y, nullptr);
        LineTo(dc, m_Points[i].x, m_Points[i].y);
    }
    SetBkMode(dc, oldMode);
}
