/*
 * Creates a rectangle from two opposite corners and previews its outline.
 */
#include "tools/AtnRectangleTool.h"

#include <new>

#include "KwGdiDraw.h"
#include "objects/AtnRectangleObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnRectangleTool::CreateObject()
{
    return AtnStyle2PointObject(*this, new (std::nothrow) CAtnRectangleObject(m_ptStart, m_ptEnd), 1);
}

void CAtnRectangleTool::DrawTracker(HDC aDC)
{
    // The first corner is repeated to close the outline: (10, 20) to (50, 60) runs (10, 20), (10,
    // 60), (50, 60), (50, 20), (10, 20).
    POINT outline[5] = {{m_ptStart.x, m_ptStart.y},
                        {m_ptStart.x, m_ptEnd.y},
                        {m_ptEnd.x, m_ptEnd.y},
                        {m_ptEnd.x, m_ptStart.y},
                        {m_ptStart.x, m_ptStart.y}};
    Polyline(aDC, outline, 5);
}
