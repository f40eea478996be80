/*
 * Restyles the object the line tool makes, passing a null through, and lays a head over each end
 * of that tool's preview.
 */
#include "tools/AtnDoubleArrowLineTool.h"

#include "objects/Atn2PointObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnDoubleArrowLineTool::CreateObject()
{
    return AtnStyle2PointObject(*this, static_cast<CAtn2PointObject*>(CAtnLineTool::CreateObject()), 3);
}

void CAtnDoubleArrowLineTool::DrawTracker(HDC aDC)
{
    CAtnLineTool::DrawTracker(aDC);
    AtnDrawTrackerHead(aDC, m_ptStart, m_ptEnd);
    AtnDrawTrackerHead(aDC, m_ptEnd, m_ptStart);
}
