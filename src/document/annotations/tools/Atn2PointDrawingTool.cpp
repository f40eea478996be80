/*
 * Runs a stroke from press to release on one window DC that is held throughout. The press prepares
 * the DC for XOR drawing and draws the preview once, each move erases and redraws it, and
 * EndStroke erases it for good. Draws must therefore stay paired. Release then makes the object;
 * cancelling makes none.
 */
#include "tools/Atn2PointDrawingTool.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "objects/AtnObject.h"

// Uses the DC's current mapping, so PrepareDC has to come first.
POINT AtnToLogical(HDC aDC, int aX, int aY)
{
    POINT point{aX, aY};
    DPtoLP(aDC, &point, 1);
    return point;
}

// Right and bottom are tested in logical units, left and top in device units. With a width of 600,
// logical 599 is inside and 600 outside.
bool AtnOutsideDrawing(const SIZE& aSize, const POINT& aLogical, int aDeviceX, int aDeviceY)
{
    return aLogical.x >= aSize.cx || aLogical.y >= aSize.cy || aDeviceX < 0 || aDeviceY < 0;
}

POINT AtnClampToDrawing(IAtnEventSink* aHost, POINT aPoint)
{
    if (aHost == nullptr) {
        return aPoint;
    }
    SIZE size = aHost->GetDrawingSize();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    aPoint.x = std::clamp<LONG>(aPoint.x, 0, std::max<LONG>(size.cx, 0));
    aPoint.y = std::clamp<LONG>(aPoint.y, 0, std::max<LONG>(size.cy, 0));
    return aPoint;
}

LRESULT CAtn2PointDrawingTool::ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM, LPARAM,
                                                  BOOL& aHandled)
{
    return DispatchStroke(*this, aHost, aWindow, aMessage, aHandled, false);
}

LRESULT CAtn2PointDrawingTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    // A second press during a stroke would overwrite the held DC and lose it.
    if (aHost == nullptr || aWindow == nullptr || !IsWindow(aWindow) || m_bTracking) {
        return 0;
    }
    HDC dc = GetDC(aWindow);
    aHost->PrepareDC(dc);
    SIZE size = aHost->GetDrawingSize();
    POINT logical = AtnToLogical(dc, aX, aY);
    if (AtnOutsideDrawing(size, logical, aX, aY)) {
        aHost->EndDC(dc);
        ReleaseDC(aWindow, dc);
        return 1;
    }
    m_hDC = dc;
    m_hWnd = aWindow;
    m_nSavedDC = SaveDC(dc);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_XORPEN);
    SetCapture(aWindow);
    m_bTracking = true;
    aHost->PrepareDC(dc);
    logical = AtnToLogical(dc, aX, aY);
    m_ptStart = logical;
    m_ptEnd = logical;
    DrawTracker(dc);
    return 0;
}

LRESULT CAtn2PointDrawingTool::OnMouseMove(IAtnEventSink* aHost, HWND, int aX, int aY)
{
    if (!m_bTracking) {
        return 0;
    }
    AtnMoveRubberEnd(m_ptEnd, AtnToLogical(m_hDC, aX, aY), aHost, [this] { DrawTracker(m_hDC); });
    return 0;
}

LRESULT CAtn2PointDrawingTool::OnLButtonUp(IAtnEventSink* aHost, HWND)
{
    if (!m_bTracking) {
        return 0;
    }
    EndStroke();
    if (aHost != nullptr) {
        CAtnObject* object = CreateObject();
        HandOver(aHost, object);
    }
    return 0;
}

void CAtn2PointDrawingTool::CancelTool()
{
    if (!m_bTracking) {
        return;
    }
    EndStroke();
    m_hWnd = nullptr;
}

void CAtn2PointDrawingTool::EndStroke()
{
    // Erasing needs the XOR pen, so it precedes RestoreDC.
    DrawTracker(m_hDC);
    RestoreDC(m_hDC, m_nSavedDC);
    m_nSavedDC = -1;
    ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
    ReleaseCapture();
    m_bTracking = false;
}
