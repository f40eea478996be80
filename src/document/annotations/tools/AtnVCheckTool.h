#pragma once
// CAtnVCheckTool: a V mark (object 164, kind 1).
#include "tools/Atn2PointDrawingTool.h"

class CAtnVCheckTool : public CAtn2PointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
