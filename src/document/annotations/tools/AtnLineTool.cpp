/*
 * Creates a plain line from the two stroke points and draws its tracker, and offers the arrow head
 * that arrow tools add to theirs.
 */
#include "tools/AtnLineTool.h"

#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnGeometry.h"
#include "objects/AtnLineObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

void AtnDrawTrackerHead(HDC aDC, const POINT& aFrom, const POINT& aTo)
{
    POINT head[3];
    // When CalcArrowHead reports no head, the tracker stays a bare line.
    if (CalcArrowHead(aFrom, aTo, 4.0, 1.0, head)) {
        Polyline(aDC, head, 3);
    }
}

CAtnObject* CAtnLineTool::CreateObject()
{
    // Only exact equality counts as no movement; one logical unit already makes a line.
    if (m_ptStart.x == m_ptEnd.x && m_ptStart.y == m_ptEnd.y) {
        return nullptr;
    }
    return AtnStyle2PointObject(*this, new (std::nothrow) CAtnLineObject(m_ptStart, m_ptEnd), 1);
}

void CAtnLineTool::DrawTracker(HDC aDC)
{
    MoveToEx(aDC, m_ptStart.x, m_ptStart.y, nullptr);
    LineTo(aDC, m_ptEnd.x, m_ptEnd.y);
}
