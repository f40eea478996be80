#pragma once
// CAtnMultiPointDrawingTool: a tool that collects a list of points; the base of the free-hand, highlighter and
// polygon tools. The free-hand tools draw their stroke as it grows; the polygon its rubber segment.
#include <vector>

#include "tools/AtnDrawingTool.h"

class CAtnMultiPointDrawingTool : public CAtnDrawingTool
{
public:
    void CancelTool() override;
    LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                               BOOL& aHandled) override;

    virtual LRESULT OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    virtual LRESULT OnMouseMove(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    virtual LRESULT OnLButtonUp(IAtnEventSink* aHost, HWND aWindow);
    virtual LRESULT OnRButtonUp(IAtnEventSink* aHost, HWND aWindow);
    virtual CAtnObject* CreateObject() { return nullptr; }
    virtual void DrawTracker(HDC) {}

    bool IsTracking() const { return m_bTracking; }
    const std::vector<POINT>& GetPoints() const { return m_Points; }

protected:
    // Takes and prepares the window's DC and tests the press: the DC, or null (released) when outside.
    HDC BeginPress(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    // Ends the stroke and hands over an object when it has more than one point.
    LRESULT FinishStroke(IAtnEventSink* aHost);

    std::vector<POINT> m_Points;
    HDC m_hDC = nullptr;
    HWND m_hWnd = nullptr;
    bool m_bTracking = false;
    int m_nSavedDC = -1;
};
