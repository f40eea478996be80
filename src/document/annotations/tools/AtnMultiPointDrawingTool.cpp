/*
 * Collects the points of one stroke in logical coordinates, from the left press through the moves
 * to either button's release. The window's DC and the mouse capture are held for that whole time,
 * and m_bTracking tells that they are. FinishStroke and CancelTool both give them back; only
 * FinishStroke goes on to create an object.
 */
#include "tools/AtnMultiPointDrawingTool.h"

#include "KwGdiDc.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "objects/AtnObject.h"
#include "tools/Atn2PointDrawingTool.h"

namespace {

constexpr size_t kPointGrowth = 16;

} // namespace

LRESULT CAtnMultiPointDrawingTool::ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM, LPARAM,
                                                      BOOL& aHandled)
{
    return DispatchStroke(*this, aHost, aWindow, aMessage, aHandled, true);
}

HDC CAtnMultiPointDrawingTool::BeginPress(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    HDC dc = GetDC(aWindow);
    aHost->PrepareDC(dc);
    SIZE size = aHost->GetDrawingSize();
    POINT logical = AtnToLogical(dc, aX, aY);
    if (AtnOutsideDrawing(size, logical, aX, aY)) {
        aHost->EndDC(dc);
        ReleaseDC(aWindow, dc);
        return nullptr;
    }
    return dc;
}

LRESULT CAtnMultiPointDrawingTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    // A second press during a stroke is ignored, as it would overwrite the held DC without
    // releasing it.
    if (aHost == nullptr || m_bTracking) {
        return 0;
    }
    HDC dc = BeginPress(aHost, aWindow, aX, aY);
    if (dc == nullptr) {
        return 1;
    }
    m_hDC = dc;
    m_hWnd = aWindow;
    // This saved state is what CancelTool restores before it releases the DC.
    m_nSavedDC = SaveDC(dc);
    m_bTracking = true;
    SetCapture(aWindow);
    aHost->PrepareDC(dc);
    m_Points.clear();
    m_Points.reserve(kPointGrowth);
    m_Points.push_back(AtnToLogical(dc, aX, aY));
    return 0;
}

LRESULT CAtnMultiPointDrawingTool::OnMouseMove(IAtnEventSink* aHost, HWND, int aX, int aY)
{
    if (!m_bTracking) {
        return 0;
    }
    POINT logical = AtnToLogical(m_hDC, aX, aY);
    // The reference into m_Points is used only before push_back, which may move the elements.
    const POINT& last = m_Points.back();
    if (logical.x == last.x && logical.y == last.y) {
        return 0;
    }
    m_Points.push_back(AtnClampToDrawing(aHost, logical));
    DrawTracker(m_hDC);
    return 0;
}

LRESULT CAtnMultiPointDrawingTool::OnLButtonUp(IAtnEventSink* aHost, HWND)
{
    return FinishStroke(aHost);
}

LRESULT CAtnMultiPointDrawingTool::OnRButtonUp(IAtnEventSink* aHost, HWND)
{
    return FinishStroke(aHost);
}

LRESULT CAtnMultiPointDrawingTool::FinishStroke(IAtnEventSink* aHost)
{
    if (!m_bTracking) {
        return 0;
    }
    // CancelTool frees the DC and capture but leaves m_Points alone, so CreateObject can still
    // read them; the next press clears them. A press without a move leaves one point and makes no
    // object.
    CancelTool();
    if (m_Points.size() > 1 && aHost != nullptr) {
        HandOver(aHost, CreateObject());
    }
    return 0;
}

void CAtnMultiPointDrawingTool::CancelTool()
{
    if (!m_bTracking) {
        return;
    }
    if (m_hDC != nullptr) {
        RestoreDC(m_hDC, m_nSavedDC);
        ReleaseDC(m_hWnd, m_hDC);
    }
    m_hWnd = nullptr;
    m_hDC = nullptr;
    m_nSavedDC = -1;
    ReleaseCapture();
    m_bTracking = false;
}
