/*
 * Builds a V-shaped check object from the start and end points, or none when they coincide, and
 * draws its tracker as a three-point line.
 */
#include "tools/AtnVCheckTool.h"

#include <new>

#include "KwGdiDraw.h"
#include "objects/AtnCheckObject.h"
#include "objects/AtnGeometry.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnVCheckTool::CreateObject()
{
    if (m_ptStart.x == m_ptEnd.x && m_ptStart.y == m_ptEnd.y) {
        return nullptr;
    }
    return AtnStyle2PointObject(*this, new (std::nothrow) CAtnCheckObject(m_ptStart, m_ptEnd), 1);
}

void CAtnVCheckTool::DrawTracker(HDC aDC)
{
    RECT span = AtnSpan(m_ptStart.x, m_ptStart.y, m_ptEnd.x, m_ptEnd.y);
    // A span from 0,0 to 30,30 gives the points 0,20, then 15,30, then 30,0.
    POINT v[3] = {{span.left, static_cast<LONG>(span.top + (span.bottom - span.top) * 2.0 / 3.0)},
                  {(span.left + span.right) / 2, span.bottom},
                  {span.right, span.top}};
    Polyline(aDC, v, 3);
}
