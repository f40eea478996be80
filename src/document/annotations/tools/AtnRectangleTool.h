#pragma once
// CAtnRectangleTool: a rectangle (object 162); a click alone makes one of zero size.
#include "tools/Atn2PointDrawingTool.h"

class CAtnRectangleTool : public CAtn2PointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
