#pragma once
// CAtnHilightTool: the highlighter (object 166) in its own colour and width when set, masked unless opaque.
#include "tools/AtnMultiPointDrawingTool.h"

class CAtnHilightTool : public CAtnMultiPointDrawingTool
{
public:
    static constexpr int kType = 11;

    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
};
