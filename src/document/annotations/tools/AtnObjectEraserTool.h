#pragma once
// CAtnObjectEraserTool: a click removes the host's object under the pointer.
#include "tools/AtnDrawingTool.h"

class CAtnObjectEraserTool : public CAtnDrawingTool
{
public:
    LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                               BOOL& aHandled) override;
    // -1 without a host, else 0.
    virtual LRESULT OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
};

// What HitAtnObject receives: the logical point and the value 1.
struct AtnHitRecord
{
    POINT m_Point;
    DWORD m_dwOne;
};
