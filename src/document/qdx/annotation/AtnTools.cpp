/*
 * Turns mouse messages into annotation objects. A handler converts the cursor to logical
 * coordinates, the tool draws feedback straight on the window, and BuildObject pairs a drawable
 * object with its record before the manager is told. Tools that track a gesture hold a window DC
 * while m_bTracking is set; the pointer and the eraser borrow one for a single conversion. XOR
 * feedback vanishes when drawn a second time at the same place, so its coordinates may change only
 * between an erasing and a redrawing call.
 */
#include "annotation/AtnTools.h"

#include <algorithm>
#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformCodePages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "annotation/AtnManager.h"
#include "annotation/AtnObject.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"
#include "util/QDXGeometry.h"
#include "util/QDXUtil.h"

namespace {

// COLORREF has red lowest: 0xFF0000 gives red 0, green 0 and blue 255.
void ColorBytes(COLORREF aColor, BYTE& aRed, BYTE& aGreen, BYTE& aBlue)
{
    aRed = BYTE(aColor), aGreen = BYTE(aColor >> 8), aBlue = BYTE(aColor >> 16);
}

// Draws the head as an open stroke through three points, or nothing when no points could be
// computed.
void Head(HDC aDc, int aFromX, int aFromY, int aToX, int aToY)
{
    QDXPoint head[3];
    if (QDXArrowHeadPoints(QDXPoint{aFromX, aFromY}, QDXPoint{aToX, aToY}, head, 8, 2) == 0)
        return;
    MoveToEx(aDc, head[0].x, head[0].y, nullptr);
    LineTo(aDc, head[1].x, head[1].y);
    LineTo(aDc, head[2].x, head[2].y);
}

// The caller owns the new record. A type not listed gives null, which BuildObject answers by
// dropping its object.
CQDXAnnotTwoPoint* NewTwoPointRecord(BYTE aType)
{
    switch (aType) {
    case 64:
        return new CQDXAnnotLine;
    case 65:
        return new CQDXAnnotRect;
    case 66:
        return new CQDXAnnotEllipse;
    case 67:
        return new CQDXAnnotCheckMark;
    case 68:
        return new CQDXAnnotXCheckMark;
    default:
        return nullptr;
    }
}

CQDXAnnotPointList* NewPointListRecord(BYTE aType)
{
    switch (aType) {
    case 69:
        return new CQDXAnnotFreeHand;
    case 70:
        return new CQDXAnnotHilight;
    case 73:
        return new CQDXAnnotPolygon;
    default:
        return nullptr;
    }
}

// The tools' DCs: taken from the context's window and set up by the host before any conversion.
HDC TakeDC(IAtnContext* aContext, HWND& aWindow)
{
    // The window goes back to the caller because ReleaseDC needs it together with the DC.
    aWindow = aContext->GetWindow();
    return GetDC(aWindow);
}

} // namespace

// --- base ----------------------------------------------------------------------------------------------------------

LRESULT CAtnDrawingTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                                       BOOL* aHandled)
{
    (void)aContext, (void)aMessage, (void)aWParam, (void)aLParam;
    if (aHandled != nullptr)
        *aHandled = FALSE;
    return 0;
}

// The result tells whether a cursor was set; the handlers here ignore it and report WM_SETCURSOR
// as handled either way.
bool CAtnDrawingTool::SetToolCursor()
{
    if (m_hCursor == nullptr)
        return false;
    ::SetCursor(m_hCursor);
    return true;
}

POINT CAtnDrawingTool::CursorPoint(IAtnContext* aContext)
{
    POINT p{};
    // Reads the cursor's present position instead of the message's parameters, which works for
    // messages that carry no position, such as WM_SETCURSOR.
    GetCursorPos(&p);
    ScreenToClient(aContext->GetWindow(), &p);
    return p;
}

POINT CAtnDrawingTool::ToLogical(HDC aDc, POINT aPoint)
{
    // Uses the mapping that aDc has now, so PrepareDC must have run on it.
    DPtoLP(aDc, &aPoint, 1);
    return aPoint;
}

// --- two-point tools -----------------------------------------------------------------------------------------------

LRESULT CAtn2PointDrawingTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    bool handled = true;
    switch (aMessage) {
    case WM_CANCELMODE:
        Cancel();
        break;
    case WM_SETCURSOR:
        SetToolCursor();
        break;
    case WM_MOUSEMOVE:
        Move(client);
        break;
    case WM_LBUTTONDOWN:
        Start(aContext, client);
        break;
    case WM_LBUTTONUP:
        End();
        break;
    default:
        handled = false;
        break;
    }
    if (handled && aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}

void CAtn2PointDrawingTool::Start(IAtnContext* aContext, POINT aClient)
{
    // A second button press during a drag is ignored; otherwise the DC in use would be overwritten
    // and not released.
    if (m_bTracking != 0)
        return;
    m_bTracking = 1;
    m_hDC = TakeDC(aContext, m_hWnd);
    SelectObject(m_hDC, GetStockObject(WHITE_PEN));
    SelectObject(m_hDC, GetStockObject(NULL_BRUSH));
    // XOR with a white pen inverts the pixels, and the same stroke again restores them. The empty
    // brush keeps the inside of shapes untouched.
    SetROP2(m_hDC, R2_XORPEN);
    aContext->BeginTracking();
    aContext->PrepareDC(m_hDC);
    m_pContext = aContext;
    const POINT p = ToLogical(m_hDC, aClient);
    // Both ends start on the click, and the feedback is drawn at once so that the first Move has a
    // matching stroke to erase.
    m_nStartX = m_nEndX = p.x;
    m_nStartY = m_nEndY = p.y;
    DrawFeedback(m_hDC);
}

void CAtn2PointDrawingTool::Move(POINT aClient)
{
    if (m_bTracking == 0)
        return;
    const POINT p = ToLogical(m_hDC, aClient);
    // An unchanged position is skipped, which saves an erase and redraw that would only flicker.
    if (p.x == m_nEndX && p.y == m_nEndY)
        return;
    // Erases at the old end point, so it must come before the new one is stored.
    DrawFeedback(m_hDC);
    m_nEndX = p.x, m_nEndY = p.y;
    DrawFeedback(m_hDC);
}

void CAtn2PointDrawingTool::Release()
{
    // Removes the last feedback while the DC is still held and the end points are still those it
    // was drawn with.
    DrawFeedback(m_hDC);
    ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
    m_hWnd = nullptr;
    if (m_pContext != nullptr)
        m_pContext->EndTracking();
    m_pContext = nullptr;
    m_bTracking = 0;
}

void CAtn2PointDrawingTool::End()
{
    if (m_bTracking == 0)
        return;
    // Tracking ends before the object is built and the manager is told, so a Cancel coming from
    // there finds nothing to release. The start and end points survive for BuildObject.
    Release();
    IAtnObject* object = BuildObject();
    if (object != nullptr)
        m_pManager->NotifyObjectCreated(object);
}

void CAtn2PointDrawingTool::Cancel()
{
    if (m_bTracking != 0)
        Release();
}

// Fills the drawable object and its record from the same points and settings. The drawable keeps
// the full coordinates. An object of another type than asked for is returned as it came, because
// the cast below would not fit it.
IAtnObject* CAtn2PointDrawingTool::BuildObject()
{
    IAtnObject* made = CreateAtnObject(m_nObjectType);
    if (made == nullptr || made->GetType() != m_nObjectType)
        return made;
    auto* object = static_cast<CAtnLineObject*>(made);
    IAtnSetting& setting = m_pManager->GetSetting();
    object->x1 = m_nStartX, object->y1 = m_nStartY, object->x2 = m_nEndX, object->y2 = m_nEndY;
    object->m_color = setting.GetColor();
    object->m_nWidth = setting.GetLineWidth();
    tagQDXAnnotTwoPoint header{};
    header.type = m_nRecordType;
    ColorBytes(setting.GetColor(), header.red, header.green, header.blue);
    // The record keeps 16-bit coordinates: the low half, sign-extended.
    header.x1 = int16_t(m_nStartX), header.y1 = int16_t(m_nStartY);
    header.x2 = int16_t(m_nEndX), header.y2 = int16_t(m_nEndY);
    header.width = int16_t(setting.GetLineWidth());
    header.arrows = m_nArrows;
    CQDXAnnotTwoPoint* record = NewTwoPointRecord(m_nRecordType);
    if (record == nullptr) {
        // No one else has the object yet, so it is given up here before null is returned.
        made->Release();
        return nullptr;
    }
    record->SetData(&header);
    object->SetRecord(record);
    return made;
}

void CAtnLineTool::DrawFeedback(HDC aDc)
{
    MoveToEx(aDc, m_nStartX, m_nStartY, nullptr);
    LineTo(aDc, m_nEndX, m_nEndY);
}

void CAtnSingleArrowLineTool::DrawFeedback(HDC aDc)
{
    // The shaft comes from the base class. All parts depend only on the two end points, so a
    // second call erases shaft and head alike.
    CAtnLineTool::DrawFeedback(aDc);
    Head(aDc, m_nStartX, m_nStartY, m_nEndX, m_nEndY);
}

void CAtnDoubleArrowLineTool::DrawFeedback(HDC aDc)
{
    CAtnLineTool::DrawFeedback(aDc);
    Head(aDc, m_nStartX, m_nStartY, m_nEndX, m_nEndY);
    // The same head with the ends swapped, for the arrow at the start.
    Head(aDc, m_nEndX, m_nEndY, m_nStartX, m_nStartY);
}

void CAtnRectangleTool::DrawFeedback(HDC aDc)
{
    // LineTo leaves out its last pixel, so each corner of the closed outline is drawn once and
    // doesn't cancel itself under XOR.
    MoveToEx(aDc, m_nStartX, m_nStartY, nullptr);
    LineTo(aDc, m_nStartX, m_nEndY);
    LineTo(aDc, m_nEndX, m_nEndY);
    LineTo(aDc, m_nEndX, m_nStartY);
    LineTo(aDc, m_nStartX, m_nStartY);
}

void CAtnEllipseTool::DrawFeedback(HDC aDc)
{
    Ellipse(aDc, m_nStartX, m_nStartY, m_nEndX, m_nEndY);
}

void CAtnVCheckTool::DrawFeedback(HDC aDc)
{
    QDXPoint p[3];
    // The corners are sorted so that the mark keeps its shape whichever way the drag went: from
    // (50,80) to (10,20) it is still computed from (10,20) and (50,80).
    QDXCheckMarkPoints(QDXPoint{std::min(m_nStartX, m_nEndX), std::min(m_nStartY, m_nEndY)},
                       QDXPoint{std::max(m_nStartX, m_nEndX), std::max(m_nStartY, m_nEndY)}, p);
    MoveToEx(aDc, p[0].x, p[0].y, nullptr);
    LineTo(aDc, p[1].x, p[1].y);
    LineTo(aDc, p[2].x, p[2].y);
}

void CAtnXCheckTool::DrawFeedback(HDC aDc)
{
    MoveToEx(aDc, m_nStartX, m_nStartY, nullptr);
    LineTo(aDc, m_nEndX, m_nEndY);
    MoveToEx(aDc, m_nEndX, m_nStartY, nullptr);
    LineTo(aDc, m_nStartX, m_nEndY);
}

// --- multi-point tools ---------------------------------------------------------------------------------------------

void CAtnMultiPointDrawingTool::Begin(IAtnContext* aContext, POINT aClient)
{
    // Has no check for tracking already in progress, so the callers test m_bTracking first.
    m_bTracking = 1;
    m_hDC = TakeDC(aContext, m_hWnd);
    aContext->BeginTracking();
    aContext->PrepareDC(m_hDC);
    m_pContext = aContext;
    const POINT p = ToLogical(m_hDC, aClient);
    m_points.clear();
    // The first point goes in at once, so m_points.back() is valid throughout the tracking.
    m_points.push_back(p);
}

void CAtnMultiPointDrawingTool::Cancel()
{
    if (m_bTracking == 0)
        return;
    // Keeps m_points, because the button handlers call this first and then build the object from
    // them. It erases nothing; the polygon tool removes its rubber line before coming here.
    ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
    m_hWnd = nullptr;
    if (m_pContext != nullptr)
        m_pContext->EndTracking();
    m_pContext = nullptr;
    m_bTracking = 0;
}

void CAtnMultiPointDrawingTool::DrawFeedback(HDC aDc)
{
    (void)aDc;
}

// Draws the last segment alone, since the earlier ones are still on the window. The new point must
// be in m_points before the call, and with fewer than two points there is nothing to draw.
void CAtnMultiPointDrawingTool::DrawNewest(HDC aDc, int aWidth, COLORREF aColor, int aRop)
{
    if (m_points.size() < 2)
        return;
    HPEN pen = CreatePen(PS_SOLID, aWidth, aColor);
    HGDIOBJ old = SelectObject(aDc, pen);
    const int oldRop = SetROP2(aDc, aRop);
    const POINT& a = m_points[m_points.size() - 2];
    const POINT& b = m_points.back();
    MoveToEx(aDc, a.x, a.y, nullptr);
    LineTo(aDc, b.x, b.y);
    SetROP2(aDc, oldRop);
    // The pen has to leave the DC before it can be deleted.
    SelectObject(aDc, old);
    DeleteObject(pen);
}

IAtnObject* CAtnMultiPointDrawingTool::BuildObject()
{
    IAtnObject* made = CreateAtnObject(m_nObjectType);
    if (made == nullptr || made->GetType() != m_nObjectType)
        return made;
    IAtnSetting& setting = m_pManager->GetSetting();
    auto* object = static_cast<CAtnMultiPointObject*>(made);
    object->SetPoints(m_points);
    tagQDXAnnotPointList header{};
    header.type = m_nRecordType;
    // Highlights take their own colour and opacity, and the opacity also goes into the record's
    // flag; other types take the general colour and the line width.
    if (m_nObjectType == kAtnHilight) {
        auto* hilight = static_cast<CAtnHilightObject*>(made);
        hilight->m_color = setting.GetHilightColor();
        hilight->m_bOpaque = setting.GetHilightOpaque();
        ColorBytes(setting.GetHilightColor(), header.red, header.green, header.blue);
        header.flag = setting.GetHilightOpaque();
    } else {
        auto* line = static_cast<CAtnPolylineObject*>(made);
        line->m_color = setting.GetColor();
        line->m_nWidth = setting.GetLineWidth();
        ColorBytes(setting.GetColor(), header.red, header.green, header.blue);
    }
    header.count = WORD(m_points.size());
    header.width = int16_t(setting.GetLineWidth());
    CQDXAnnotPointList* record = NewPointListRecord(m_nRecordType);
    if (record == nullptr) {
        made->Release();
        return nullptr;
    }
    // The header with the point count goes in first, then the points, then the record is handed to
    // the object.
    record->SetData(&header);
    CQDXPointArray points;
    for (const POINT& p : m_points)
        points.Add(p.x, p.y, false);
    record->SetPoints(points);
    object->SetRecord(record);
    return made;
}

LRESULT CAtnPolylineTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    bool handled = true;
    switch (aMessage) {
    case WM_CANCELMODE:
        Cancel();
        break;
    case WM_SETCURSOR:
        SetToolCursor();
        break;
    case WM_MOUSEMOVE:
        if (m_bTracking != 0) {
            const POINT p = ToLogical(m_hDC, client);
            // A repeated position is dropped, so the stroke has no zero-length segments.
            if (p.x != m_points.back().x || p.y != m_points.back().y) {
                m_points.push_back(p);
                DrawFeedback(m_hDC);
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (m_bTracking == 0)
            Begin(aContext, client);
        break;
    case WM_LBUTTONUP:
        if (m_bTracking != 0) {
            // Releases the DC and ends tracking first; the collected points are still there for
            // BuildObject.
            Cancel();
            // A single click draws nothing and builds nothing.
            if (m_points.size() > 1) {
                IAtnObject* object = BuildObject();
                if (object != nullptr)
                    m_pManager->NotifyObjectCreated(object);
            }
        }
        break;
    default:
        handled = false;
        break;
    }
    if (handled && aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}

void CAtnPolylineTool::DrawFeedback(HDC aDc)
{
    IAtnSetting& setting = m_pManager->GetSetting();
    // R2_COPYPEN paints the colour itself, so the stroke stays on the window and isn't taken back
    // by drawing it again.
    DrawNewest(aDc, setting.GetLineWidth(), setting.GetColor(), R2_COPYPEN);
}

void CAtnHilightTool::DrawFeedback(HDC aDc)
{
    IAtnSetting& setting = m_pManager->GetSetting();
    // R2_MASKPEN combines pen and screen with a bitwise AND: yellow over white gives yellow, while
    // black text stays black. R2_COPYPEN covers what is below.
    DrawNewest(aDc, 10, setting.GetHilightColor(), setting.GetHilightOpaque() != 0 ? R2_COPYPEN : R2_MASKPEN);
}

LRESULT CAtnPolygonTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    bool handled = true;
    switch (aMessage) {
    case WM_CANCELMODE:
        // Must come before Cancel, which releases the DC.
        if (m_bTracking != 0)
            DrawFeedback(m_hDC);
        Cancel();
        break;
    case WM_SETCURSOR:
        SetToolCursor();
        break;
    case WM_MOUSEMOVE:
        if (m_bTracking != 0) {
            const POINT p = ToLogical(m_hDC, client);
            if (p.x != m_nCursorX || p.y != m_nCursorY) {
                // Erases the rubber line at the old cursor position, which is then replaced and
                // drawn anew.
                DrawFeedback(m_hDC);
                m_nCursorX = p.x, m_nCursorY = p.y;
                DrawFeedback(m_hDC);
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (m_bTracking == 0) {
            Begin(aContext, client);
            // The rubber line starts with no length, on the first point, so the next erase matches
            // what was drawn.
            m_nCursorX = m_points.back().x, m_nCursorY = m_points.back().y;
            DrawFeedback(m_hDC);
        } else {
            // The rubber line goes first, so that the XOR leaves nothing behind under the new segment.
            DrawFeedback(m_hDC);
            const POINT p = ToLogical(m_hDC, client);
            // DrawFeedback starts its line at the last point, so adding the new one before the
            // erase would make it miss the old rubber line.
            m_points.push_back(p);
            IAtnSetting& setting = m_pManager->GetSetting();
            DrawNewest(m_hDC, setting.GetLineWidth(), setting.GetColor(), R2_COPYPEN);
            m_nCursorX = p.x, m_nCursorY = p.y;
            DrawFeedback(m_hDC);
        }
        break;
    case WM_RBUTTONUP:
        if (m_bTracking != 0) {
            // The position of the right click isn't added as a point; the rubber line to it is
            // only erased. One left click followed by this builds nothing, two give an object with
            // two points.
            DrawFeedback(m_hDC);
            Cancel();
            if (m_points.size() > 1) {
                IAtnObject* object = BuildObject();
                if (object != nullptr)
                    m_pManager->NotifyObjectCreated(object);
            }
        }
        break;
    default:
        handled = false;
        break;
    }
    if (handled && aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}

void CAtnPolygonTool::DrawFeedback(HDC aDc)
{
    if (m_points.empty() || aDc == nullptr)
        return;
    // Saving and restoring the DC keeps the XOR mode and the white pen away from the solid
    // segments drawn on the same DC.
    const int saved = SaveDC(aDc);
    SelectObject(aDc, GetStockObject(WHITE_PEN));
    SelectObject(aDc, GetStockObject(NULL_BRUSH));
    SetROP2(aDc, R2_XORPEN);
    MoveToEx(aDc, m_points.back().x, m_points.back().y, nullptr);
    LineTo(aDc, m_nCursorX, m_nCursorY);
    RestoreDC(aDc, saved);
}

// --- pointer and eraser --------------------------------------------------------------------------------------------

LRESULT CAtnPointerTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    if (aMessage == WM_SETCURSOR) {
        SetToolCursor();
    } else if (aMessage == WM_LBUTTONDOWN) {
        // A click is the whole gesture, so the DC serves just to convert the point and is released
        // before the object is built.
        HWND window = nullptr;
        HDC dc = TakeDC(aContext, window);
        aContext->PrepareDC(dc);
        const POINT p = ToLogical(dc, client);
        ReleaseDC(window, dc);
        m_nX = p.x, m_nY = p.y;
        IAtnObject* object = BuildObject();
        if (object != nullptr)
            m_pManager->NotifyObjectCreated(object);
    } else {
        return 0;
    }
    if (aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}

IAtnObject* CAtnPointerTool::BuildObject()
{
    IAtnObject* made = CreateAtnObject(kAtnPointer);
    if (made == nullptr)
        return nullptr;
    auto* object = static_cast<CAtnPointerObject*>(made);
    IAtnSetting& setting = m_pManager->GetSetting();
    object->m_nTipX = m_nX, object->m_nTipY = m_nY;
    object->m_color = setting.GetPointerColor();
    const char* name = m_pManager->GetUserName();
    object->SetLabel(name);
    tagQDXAnnotPointer header{};
    header.type = 72;
    ColorBytes(setting.GetPointerColor(), header.red, header.green, header.blue);
    // The box corner is read after the tip and the label have been set on the object.
    header.x = object->m_nBoxLeft, header.y = object->m_nBoxTop;
    auto* record = new CQDXPointer;
    record->SetData(&header);
    // With a null or empty user name the record is left without text.
    if (name != nullptr && name[0] != 0) {
        const int length = int(std::strlen(name));
        auto* label = static_cast<char16_t*>(QDXAlloc(sizeof(char16_t) * size_t(length + 1)));
        const int n = label != nullptr ? MultiByteToWideChar(CP_ACP, 0, name, length, label, length + 1) : 0;
        // On success the buffer is handed to the record and not freed here; an empty or failed
        // conversion frees it at once.
        if (n > 0) {
            record->SetText(label, DWORD(n));
        } else {
            QDXFree(label);
        }
    }
    // Comes last, when the header and any label are already in the record.
    record->ComputeBounds();
    object->SetRecord(record);
    return made;
}

LRESULT CAtnObjectEraserTool::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM, LPARAM, BOOL* aHandled)
{
    if (aHandled != nullptr)
        *aHandled = FALSE;
    if (aContext == nullptr)
        return 0;
    const POINT client = CursorPoint(aContext);
    if (aMessage == WM_SETCURSOR) {
        SetToolCursor();
    } else if (aMessage == WM_MOUSEMOVE || aMessage == WM_LBUTTONDOWN) {
        HWND window = nullptr;
        HDC dc = TakeDC(aContext, window);
        aContext->PrepareDC(dc);
        POINT p = ToLogical(dc, client);
        // Released before the manager is called, so no window DC is held here while it works.
        ReleaseDC(window, dc);
        if (aMessage == WM_MOUSEMOVE)
            m_pManager->NotifyHover(&p);
        else
            m_pManager->RequestErase(&p, 13);
    } else {
        return 0;
    }
    if (aHandled != nullptr)
        *aHandled = TRUE;
    return 0;
}
