/*
 * Builds a polygon from separate clicks while an XOR line follows the mouse. The DC and capture
 * taken at the first click are held until the right button closes the polygon or CancelTool drops
 * it. DrawTracker records in m_Drawn what is left on the window, so EraseSegments can remove it by
 * drawing it again.
 */
#include "tools/AtnPolygonTool.h"

#include <cstring>
#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnPolygonObject.h"
#include "tools/Atn2PointDrawingTool.h"
#include "tools/AtnDrawToolMgrImpl.h"

LRESULT CAtnPolygonTool::OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY)
{
    if (aHost == nullptr) {
        return 1;
    }
    if (!m_bTracking) {
        HDC dc = BeginPress(aHost, aWindow, aX, aY);
        if (dc == nullptr) {
            return 1;
        }
        m_hDC = dc;
        m_hWnd = aWindow;
        m_nSavedDC = SaveDC(dc);
        SelectObject(dc, GetStockObject(WHITE_PEN));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        // XOR makes a second drawing of the same segment restore the pixels; all erasing here
        // rests on that.
        SetROP2(dc, R2_XORPEN);
        SetCapture(aWindow);
        m_bTracking = true;
        m_Points.clear();
        m_Drawn.clear();
    } else {
        // Later clicks are tested the same way; the state saved at the first stays.
        aHost->PrepareDC(m_hDC);
        SIZE size = aHost->GetDrawingSize();
        if (AtnOutsideDrawing(size, AtnToLogical(m_hDC, aX, aY), aX, aY)) {
            return 1;
        }
    }
    POINT logical = AtnToLogical(m_hDC, aX, aY);
    POINT vertex = logical;
    // With clicks at A, B and C, A and B are stored as clicked and the rubber line restarts there
    // with zero length. C is stored as m_ptRubberEnd, so the vertex matches the end of the line on
    // the window, and the next segment starts from it.
    if (m_Points.size() <= 1) {
        m_ptRubberStart = logical;
        m_ptRubberEnd = logical;
    } else {
        vertex = m_ptRubberEnd;
        m_ptRubberStart = m_ptRubberEnd;
    }
    m_Points.push_back(vertex);
    DrawTracker(m_hDC);
    return 0;
}

LRESULT CAtnPolygonTool::OnMouseMove(IAtnEventSink* aHost, HWND, int aX, int aY)
{
    if (!m_bTracking) {
        return 0;
    }
    AtnMoveRubberEnd(m_ptRubberEnd, AtnToLogical(m_hDC, aX, aY), aHost, [this] { DrawTracker(m_hDC); });
    return 0;
}

LRESULT CAtnPolygonTool::OnLButtonUp(IAtnEventSink*, HWND)
{
    // Unlike in the base, releasing the left button does not end the stroke; the polygon stays
    // open between clicks.
    return 0;
}

LRESULT CAtnPolygonTool::OnRButtonUp(IAtnEventSink* aHost, HWND)
{
    if (!m_bTracking) {
        return 0;
    }
    // Vertices A, B, C become A, B, C, A. A lone vertex is not repeated, so FinishStroke finds one
    // point and creates nothing.
    if (m_Points.size() > 1) {
        m_Points.push_back(m_Points.front());
    }
    // Erasing needs m_hDC, which FinishStroke releases. The CancelTool it calls erases again, but
    // finds m_Drawn empty and so does not bring the lines back.
    EraseSegments();
    LRESULT result = FinishStroke(aHost);
    // The points can go only now, since CreateObject reads them inside FinishStroke.
    m_Points.clear();
    return result;
}

CAtnObject* CAtnPolygonTool::CreateObject()
{
    CAtnPolygonObject* object = new (std::nothrow) CAtnPolygonObject(m_Points);
    if (object != nullptr && m_pOwner != nullptr) {
        object->SetColor(m_pOwner->GetColor());
        object->SetPenWidth(m_pOwner->GetLineWidth());
    }
    return object;
}

void CAtnPolygonTool::DrawTracker(HDC aDC)
{
    if (m_pOwner == nullptr || aDC == nullptr) {
        return;
    }
    // The inverted colour shows as the real one on white under XOR: red is 0x0000FF, its inverse
    // 0xFFFF00, and that XOR 0xFFFFFF is 0x0000FF again.
    CAtnDrawScope scope(aDC, CreatePen(PS_SOLID, m_pOwner->GetLineWidth(), m_pOwner->GetColor() ^ 0xFFFFFF), nullptr,
                        false);
    if (m_bTracking) {
        MoveToEx(aDC, m_ptRubberStart.x, m_ptRubberStart.y, nullptr);
        LineTo(aDC, m_ptRubberEnd.x, m_ptRubberEnd.y);
        // What is on the window: a segment drawn twice in a row is gone again.
        CSegment segment{m_ptRubberStart, m_ptRubberEnd};
        // CSegment is four LONGs without padding, so memcmp compares just the coordinates. Only
        // the last entry is looked at: drawing S, S, T leaves T alone in the list.
        if (!m_Drawn.empty() && memcmp(&m_Drawn.back(), &segment, sizeof(segment)) == 0) {
            m_Drawn.pop_back();
        } else {
            m_Drawn.push_back(segment);
        }
    }
}

void CAtnPolygonTool::EraseSegments()
{
    if (m_hDC != nullptr && m_pOwner != nullptr) {
        // The pen must equal DrawTracker's in width and colour, or XOR would leave marks.
        CAtnDrawScope scope(m_hDC, CreatePen(PS_SOLID, m_pOwner->GetLineWidth(), m_pOwner->GetColor() ^ 0xFFFFFF),
                            nullptr, false);
        for (const CSegment& segment : m_Drawn) {
            MoveToEx(m_hDC, segment.m_From.x, segment.m_From.y, nullptr);
            LineTo(m_hDC, segment.m_To.x, segment.m_To.y);
        }
    }
    m_Drawn.clear();
}

void CAtnPolygonTool::CancelTool()
{
    if (m_bTracking) {
        // The outline drawn so far goes with the polygon.
        EraseSegments();
    }
    CAtnMultiPointDrawingTool::CancelTool();
}
