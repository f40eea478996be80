#pragma once
// CAtnDoubleArrowLineTool: a line with arrow heads at both ends (object 161, style 3).
#include "tools/AtnLineTool.h"

class CAtnDoubleArrowLineTool : public CAtnLineTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
