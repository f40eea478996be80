/*
 * Reuses the plain line for both object and tracker, then changes the style to 2 and adds the
 * tracker's head.
 */
#include "tools/AtnSingleArrowLineTool.h"

#include "objects/Atn2PointObject.h"
#include "tools/Atn2PointDrawingToolObjects.h"

CAtnObject* CAtnSingleArrowLineTool::CreateObject()
{
    return AtnStyle2PointObject(*this, static_cast<CAtn2PointObject*>(CAtnLineTool::CreateObject()), 2);
}

void CAtnSingleArrowLineTool::DrawTracker(HDC aDC)
{
    CAtnLineTool::DrawTracker(aDC);
    AtnDrawTrackerHead(aDC, m_ptStart, m_ptEnd);
}
