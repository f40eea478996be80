#pragma once
// CAtnLineTool: a plain line (object 161, style 1); a click without movement makes none.
#include "tools/Atn2PointDrawingTool.h"

class CAtnLineTool : public CAtn2PointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
