/*
 * Shows and creates the ellipse bounded by m_ptStart and m_ptEnd; the tracker draws with whatever
 * pen, brush and mode aDC holds.
 */
#include "tools/AtnEllipseTool.h"

#include <new>

#include "KwGdiDraw.h"
#include "objects/AtnEllipseObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnEllipseTool::CreateObject()
{
    return AtnStyle2PointObject(*this, new (std::nothrow) CAtnEllipseObject(m_ptStart, m_ptEnd), 1);
}

void CAtnEllipseTool::DrawTracker(HDC aDC)
{
    Ellipse(aDC, m_ptStart.x, m_ptStart.y, m_ptEnd.x, m_ptEnd.y);
}
