#pragma once
// CAtnTextTool: types multi-line text onto the host window (object 168). Its cursor is the system I-beam.
#include "tools/AtnDrawingTool.h"

class CAtnTextTool : public CAtnDrawingTool
{
public:
    void LoadToolCursor(HINSTANCE aModule, UINT aBitmapId, int aHotX, int aHotY) override;
};
