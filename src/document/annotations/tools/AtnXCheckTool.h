#pragma once
// CAtnXCheckTool: an X mark (object 164, kind 2).
#include "tools/Atn2PointDrawingTool.h"

class CAtnXCheckTool : public CAtn2PointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
