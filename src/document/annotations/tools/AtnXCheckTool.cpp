/*
 * Builds an X-shaped check object from the start and end points, or none when they coincide, and
 * draws its tracker as the two diagonals between them, whichever way they lie.
 */
#include "tools/AtnXCheckTool.h"

#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnCheckObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnXCheckTool::CreateObject()
{
    if (m_ptStart.x == m_ptEnd.x && m_ptStart.y == m_ptEnd.y) {
        return nullptr;
    }
    return AtnStyle2PointObject(*this, new (std::nothrow) CAtnCheckObject(m_ptStart, m_ptEnd), 2);
}

void CAtnXCheckTool::DrawTracker(HDC aDC)
{
    MoveToEx(aDC, m_ptStart.x, m_ptStart.y, nullptr);
    LineTo(aDC, m_ptEnd.x, m_ptEnd.y);
    MoveToEx(aDC, m_ptEnd.x, m_ptStart.y, nullptr);
    LineTo(aDC, m_ptStart.x, m_ptEnd.y);
}
