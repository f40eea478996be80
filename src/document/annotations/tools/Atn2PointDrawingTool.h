#pragma once
// CAtn2PointDrawingTool: a press-drag-release tool with an XOR preview drawn straight onto the host window; the
// base of the line, arrow, rectangle, ellipse and check tools.
#include "tools/AtnDrawingTool.h"

class CAtn2PointDrawingTool : public CAtnDrawingTool
{
public:
    void CancelTool() override;
    LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                               BOOL& aHandled) override;

    // 1 when the press lies outside the drawing.
    virtual LRESULT OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    virtual LRESULT OnMouseMove(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    virtual LRESULT OnLButtonUp(IAtnEventSink* aHost, HWND aWindow);
    // Two-point tools have no right-button stroke.
    LRESULT OnRButtonUp(IAtnEventSink*, HWND) { return 0; }
    virtual CAtnObject* CreateObject() { return nullptr; }
    virtual void DrawTracker(HDC) {}

    bool IsTracking() const { return m_bTracking; }
    POINT GetStart() const { return m_ptStart; }
    POINT GetEnd() const { return m_ptEnd; }

protected:
    POINT m_ptStart{0, 0};
    POINT m_ptEnd{0, 0};
    HDC m_hDC = nullptr;
    HWND m_hWnd = nullptr;
    bool m_bTracking = false;
    int m_nSavedDC = -1;
    DWORD m_dwSpare = 0;

private:
    void EndStroke();
};

// Shared by the tools: a device point in logical units of a prepared DC, and the outside-the-drawing test.
POINT AtnToLogical(HDC aDC, int aX, int aY);
bool AtnOutsideDrawing(const SIZE& aSize, const POINT& aLogical, int aDeviceX, int aDeviceY);
POINT AtnClampToDrawing(IAtnEventSink* aHost, POINT aPoint);

// Moves a rubber band's end to a new logical point (clamped into the drawing): the XOR preview is drawn once to
// erase it and once more after the move; an unchanged point draws nothing.
template <class TDraw>
void AtnMoveRubberEnd(POINT& aEnd, POINT aLogical, IAtnEventSink* aHost, TDraw aDraw)
{
    if (aLogical.x == aEnd.x && aLogical.y == aEnd.y) {
        return;
    }
    aDraw();
    aEnd = AtnClampToDrawing(aHost, aLogical);
    aDraw();
}
