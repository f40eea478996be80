#pragma once
// CAtnEllipseTool: an ellipse (object 163); a click alone makes one of zero size.
#include "tools/Atn2PointDrawingTool.h"

class CAtnEllipseTool : public CAtn2PointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
