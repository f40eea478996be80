#pragma once
// CAtnPointerTool: a click places the user's named pointer (object 167, serial 11).
#include "tools/AtnDrawingTool.h"

class CAtnPointerTool : public CAtnDrawingTool
{
public:
    LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                               BOOL& aHandled) override;
    virtual LRESULT OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
};
