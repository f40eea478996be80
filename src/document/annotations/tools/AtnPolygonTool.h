#pragma once
// CAtnPolygonTool: a vertex per left click with an XOR rubber segment; the right button closes the polygon
// (object 169, its first vertex repeated last).
#include "tools/AtnMultiPointDrawingTool.h"

class CAtnPolygonTool : public CAtnMultiPointDrawingTool
{
public:
    LRESULT OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY) override;
    LRESULT OnMouseMove(IAtnEventSink* aHost, HWND aWindow, int aX, int aY) override;
    LRESULT OnLButtonUp(IAtnEventSink* aHost, HWND aWindow) override;
    LRESULT OnRButtonUp(IAtnEventSink* aHost, HWND aWindow) override;
    CAtnObject* CreateObject() override;
    void DrawTracker(HDC aDC) override;
    void CancelTool() override;

private:
    // XORs away every segment still on the window.
    void EraseSegments();

    struct CSegment
    {
        POINT m_From;
        POINT m_To;
    };
    std::vector<CSegment> m_Drawn;
    POINT m_ptRubberStart{0, 0};
    POINT m_ptRubberEnd{0, 0};
};
