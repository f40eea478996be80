#pragma once
// CAtnPolylineTool: the free-hand pen (object 165) in the common colour and width.
#include "tools/AtnMultiPointDrawingTool.h"

class CAtnPolylineTool : public CAtnMultiPointDrawingTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
