#pragma once
// CAtnSingleArrowLineTool: a line with an arrow head at its end (object 161, style 2).
#include "tools/AtnLineTool.h"

class CAtnSingleArrowLineTool : public CAtnLineTool
{
public:
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
