/*
 * Draws finished annotations with GDI, gives their rectangles and tests whether a point hits them.
 * Two-point marks share one Draw that sets up the pen and calls the virtual DrawShape, while marks
 * made of many points walk their point list. Hit tests work on the same segments or outline that
 * drawing uses, widened by a tolerance taken from the pen width, so a change to a shape's drawing
 * needs the same change in its hit test. The pointer mark differs: its box is computed from the
 * label and the tip, and it has no hit test of its own. CreateAtnObject maps type numbers to these
 * classes.
 */
#include "annotation/AtnObject.h"

#include "annotation/AtnTextObject.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserPaint.h"
#include "util/QDXGeometry.h"
#include "util/QDXPenScope.h"
#include "util/QDXUtil.h"

namespace {

// Ids of every object but the pointer: the first is 1.
DWORD g_nextId = 0;

constexpr BYTE kDraftQuality = 1;

QDXPoint P(int aX, int aY)
{
    return QDXPoint{aX, aY};
}

// A solid pen of the width and colour, a transparent background and the raster operation, each put back after.
class CAtnPenScope
{
public:
    // The initialisers change the DC in the order the members are declared, and the old mode and
    // raster operation are caught as they are replaced.
    CAtnPenScope(HDC aDc, int aWidth, COLORREF aColor, int aRop)
        : m_hDc(aDc), m_hPen(CreatePen(PS_SOLID, aWidth, aColor)), m_nOldBk(SetBkMode(aDc, TRANSPARENT)),
          m_nOldRop(SetROP2(aDc, aRop))
    {
        m_hOldPen = SelectObject(aDc, m_hPen);
    }
    ~CAtnPenScope()
    {
        // The old pen goes back first, because GDI does not delete a pen that is still selected
        // into a DC.
        SelectObject(m_hDc, m_hOldPen);
        DeleteObject(m_hPen);
        SetROP2(m_hDc, m_nOldRop);
        SetBkMode(m_hDc, m_nOldBk);
    }
    // A copy would restore the DC and delete the pen a second time.
    CAtnPenScope(const CAtnPenScope&) = delete;
    CAtnPenScope& operator=(const CAtnPenScope&) = delete;

private:
    HDC m_hDc;
    HPEN m_hPen;
    HGDIOBJ m_hOldPen = nullptr;
    int m_nOldBk;
    int m_nOldRop;
};

// Strokes the head with whatever pen the DC holds, so it must run inside the caller's pen scope. A
// result of 0 from the point helper means no head is drawn. The DC's current position moves.
void DrawHead(HDC aDc, int aFromX, int aFromY, int aToX, int aToY)
{
    QDXPoint head[3];
    if (QDXArrowHeadPoints(P(aFromX, aFromY), P(aToX, aToY), head, 8, 2) == 0)
        return;
    MoveToEx(aDc, head[0].x, head[0].y, nullptr);
    LineTo(aDc, head[1].x, head[1].y);
    LineTo(aDc, head[2].x, head[2].y);
}

// A negative amount shrinks: {10, 10, 50, 30} by -3 gives {13, 13, 47, 27}. A small rectangle can
// turn inside out that way, so a caller that shrinks must check the result.
RECT Grown(RECT aRect, int aBy)
{
    aRect.left -= aBy, aRect.top -= aBy, aRect.right += aBy, aRect.bottom += aBy;
    return aRect;
}

} // namespace

CAtnObject::CAtnObject(int aType) : m_nType(aType)
{
    // The pointer keeps id 0. The counter has no lock, which is one reason to create objects on a
    // single thread.
    if (aType != kAtnPointer)
        m_dwId = ++g_nextId;
}

// The objects have no stored form of their own (the record is it): nothing loads.
int CAtnObject::LoadFromBuffer(WORD aLength, char** aBuffer)
{
    if (aLength == 0 || aBuffer == nullptr)
        return 0;
    return LoadFromBlock(nullptr);
}

int CAtnObject::LoadFromData(WORD aLength, const char* aData)
{
    if (aLength == 0 || aData == nullptr)
        return 0;
    return LoadFromDataBlock(nullptr);
}

int CAtnObject::IsSameObject(IAtnObject* aOther)
{
    // The types are compared first, so an override of IsSameContent can rely on the other object
    // having its own type. With the base version even an object compared with itself gives 0.
    if (aOther == nullptr || aOther->GetType() != m_nType)
        return 0;
    return IsSameContent(aOther);
}

// --- two-point family ----------------------------------------------------------------------------------------------

void CAtnLineObject::Draw(HDC aDc)
{
    // The scope must outlive DrawShape, which sets no pen of its own.
    CAtnPenScope pen(aDc, m_nWidth, m_color, R2_COPYPEN);
    DrawShape(aDc);
}

int CAtnLineObject::GetRect(RECT* aRect)
{
    if (aRect == nullptr)
        return 0;
    // The two points may come in any order. From (50, 10) to (20, 40) with width 3 this is {20,
    // 10, 50, 40}, returned as {17, 7, 53, 43}. Width 0 still grows by 1, because GDI draws such a
    // pen one pixel wide.
    const RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    *aRect = Grown(r, m_nWidth != 0 ? m_nWidth : 1);
    return 1;
}

int CAtnLineObject::Tolerance() const
{
    return QDXHitTolerance(m_nWidth);
}

// Reads aPoint without a check; the callers test it for null first.
bool CAtnLineObject::HitSegment(POINT* aPoint, int aX1, int aY1, int aX2, int aY2) const
{
    return QDXHitTestLine(P(aX1, aY1), P(aX2, aY2), P(aPoint->x, aPoint->y), Tolerance()) != 0;
}

int CAtnLineObject::HitTest(POINT* aPoint)
{
    return aPoint != nullptr && HitSegment(aPoint, x1, y1, x2, y2) ? 1 : 0;
}

void CAtnLineObject::DrawShape(HDC aDc)
{
    MoveToEx(aDc, x1, y1, nullptr);
    LineTo(aDc, x2, y2);
}

void CAtnSingleArrowObject::DrawShape(HDC aDc)
{
    CAtnLineObject::DrawShape(aDc);
    DrawHead(aDc, x1, y1, x2, y2);
}

void CAtnDoubleArrowObject::DrawShape(HDC aDc)
{
    // The base call has drawn the line and the head for the direction from point 1 to point 2;
    // swapping the ends gives the other head.
    CAtnSingleArrowObject::DrawShape(aDc);
    DrawHead(aDc, x2, y2, x1, y1);
}

void CAtnRectangleObject::DrawShape(HDC aDc)
{
    // Four strokes back to the starting corner, so the brush plays no part and the inside stays
    // unpainted.
    MoveToEx(aDc, x1, y1, nullptr);
    LineTo(aDc, x1, y2);
    LineTo(aDc, x2, y2);
    LineTo(aDc, x2, y1);
    LineTo(aDc, x1, y1);
}

int CAtnRectangleObject::HitTest(POINT* aPoint)
{
    if (aPoint == nullptr)
        return 0;
    // Tests the sides alone: a point in the middle is a miss unless the rectangle is so small that
    // a side lies within the tolerance.
    return HitSegment(aPoint, x1, y1, x2, y1) || HitSegment(aPoint, x2, y2, x2, y1) ||
                   HitSegment(aPoint, x2, y2, x1, y2) || HitSegment(aPoint, x1, y1, x1, y2)
               ? 1
               : 0;
}

void CAtnEllipseObject::DrawShape(HDC aDc)
{
    // Ellipse fills with the selected brush, so the null brush keeps the page visible inside. It
    // is a stock object and needs no delete.
    HGDIOBJ old = SelectObject(aDc, GetStockObject(NULL_BRUSH));
    Ellipse(aDc, x1, y1, x2, y2);
    SelectObject(aDc, old);
}

int CAtnEllipseObject::HitTest(POINT* aPoint)
{
    if (aPoint == nullptr)
        return 0;
    const int t = Tolerance();
    const RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // The hit area is a ring between the ellipse grown and shrunk by the tolerance. For {0, 0,
    // 100, 60} and a tolerance of 4, the outer box is {-4, -4, 104, 64} and the inner {4, 4, 96,
    // 56}: (2, 30) hits, the centre (50, 30) does not.
    const RECT outer = Grown(r, t);
    // Points outside the box leave early, before any region is created.
    if (aPoint->x < outer.left || aPoint->x >= outer.right || aPoint->y < outer.top || aPoint->y >= outer.bottom)
        return 0;
    HRGN ring = CreateEllipticRgn(outer.left, outer.top, outer.right, outer.bottom);
    const RECT inner = Grown(r, -t);
    // An ellipse no wider or higher than twice the tolerance has no hole, so its whole area hits:
    // width 6 with tolerance 4 leaves 6 - 8 = -2.
    if (inner.right - inner.left > 0 && inner.bottom - inner.top > 0) {
        HRGN hole = CreateEllipticRgn(inner.left, inner.top, inner.right, inner.bottom);
        CombineRgn(ring, ring, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    const int hit = PtInRegion(ring, aPoint->x, aPoint->y) ? 1 : 0;
    // No return lies between creating the ring and this delete, so the region does not leak.
    DeleteObject(ring);
    return hit;
}

void CAtnVCheckObject::DrawShape(HDC aDc)
{
    QDXPoint p[3];
    // The corners are sorted first, so the mark looks the same whichever way it was dragged.
    QDXCheckMarkPoints(P(std::min(x1, x2), std::min(y1, y2)), P(std::max(x1, x2), std::max(y1, y2)), p);
    MoveToEx(aDc, p[0].x, p[0].y, nullptr);
    LineTo(aDc, p[1].x, p[1].y);
    LineTo(aDc, p[2].x, p[2].y);
}

int CAtnVCheckObject::HitTest(POINT* aPoint)
{
    if (aPoint == nullptr)
        return 0;
    QDXPoint p[3];
    QDXCheckMarkPoints(P(std::min(x1, x2), std::min(y1, y2)), P(std::max(x1, x2), std::max(y1, y2)), p);
    return HitSegment(aPoint, p[0].x, p[0].y, p[1].x, p[1].y) || HitSegment(aPoint, p[1].x, p[1].y, p[2].x, p[2].y) ? 1
                                                                                                                    : 0;
}

void CAtnXCheckObject::DrawShape(HDC aDc)
{
    // Needs no sorting: the two diagonals are the same for any order of the corners.
    MoveToEx(aDc, x1, y1, nullptr);
    LineTo(aDc, x2, y2);
    MoveToEx(aDc, x2, y1, nullptr);
    LineTo(aDc, x1, y2);
}

int CAtnXCheckObject::HitTest(POINT* aPoint)
{
    if (aPoint == nullptr)
        return 0;
    return HitSegment(aPoint, x1, y1, x2, y2) || HitSegment(aPoint, x2, y1, x1, y2) ? 1 : 0;
}

// --- multi-point family --------------------------------------------------------------------------------------------

void CAtnMultiPointObject::SetPoints(const std::vector<POINT>& aPoints)
{
    m_points = aPoints;
    if (m_points.empty())
        return;
    // Starts from the first point, as starting from zeros would pull (0, 0) into the bounds.
    // Points (30, 40) and (10, 70) give {10, 40, 30, 70}; the pen width is not included.
    m_bounds = RECT{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const POINT& p : m_points) {
        m_bounds.left = std::min(m_bounds.left, p.x), m_bounds.top = std::min(m_bounds.top, p.y);
        m_bounds.right = std::max(m_bounds.right, p.x), m_bounds.bottom = std::max(m_bounds.bottom, p.y);
    }
}

int CAtnMultiPointObject::HitSegments(POINT* aPoint, int aTolerance, bool aClosed) const
{
    if (aPoint == nullptr)
        return 0;
    const QDXPoint at = P(aPoint->x, aPoint->y);
    // Pairs each point with the one before it, so a list of fewer than two points has no segment
    // and cannot be hit.
    for (size_t i = 1; i < m_points.size(); ++i) {
        if (QDXHitTestLine(P(m_points[i - 1].x, m_points[i - 1].y), P(m_points[i].x, m_points[i].y), at, aTolerance))
            return 1;
    }
    // The closing side from the last point to the first is not in the list and needs its own test.
    if (aClosed && m_points.size() > 1 &&
        QDXHitTestLine(P(m_points.front().x, m_points.front().y), P(m_points.back().x, m_points.back().y), at,
                       aTolerance))
        return 1;
    return 0;
}

void CAtnPolylineObject::Draw(HDC aDc)
{
    if (m_points.empty())
        return;
    CAtnPenScope pen(aDc, m_nWidth, m_color, R2_COPYPEN);
    MoveToEx(aDc, m_points[0].x, m_points[0].y, nullptr);
    for (size_t i = 1; i < m_points.size(); ++i)
        LineTo(aDc, m_points[i].x, m_points[i].y);
}

int CAtnPolylineObject::GetRect(RECT* aRect)
{
    if (aRect == nullptr)
        return 0;
    *aRect = Grown(m_bounds, m_nWidth != 0 ? m_nWidth : 1);
    return 1;
}

int CAtnPolylineObject::HitTest(POINT* aPoint)
{
    return HitSegments(aPoint, QDXHitTolerance(m_nWidth), false);
}

void CAtnPolygonObject::Draw(HDC aDc)
{
    if (m_points.empty())
        return;
    // Leaves the DC's current position at the last point, and the closing LineTo below starts from
    // there; nothing may move it in between.
    CAtnPolylineObject::Draw(aDc);
    // The base call has already deleted its pen, so the closing side needs a new one.
    CAtnPenScope pen(aDc, m_nWidth, m_color, R2_COPYPEN);
    LineTo(aDc, m_points[0].x, m_points[0].y);
}

int CAtnPolygonObject::HitTest(POINT* aPoint)
{
    return HitSegments(aPoint, QDXHitTolerance(m_nWidth), true);
}

void CAtnHilightObject::Draw(HDC aDc)
{
    if (m_points.empty())
        return;
    // R2_MASKPEN ANDs pen and page bits, so text stays readable: a yellow pen turns white into
    // yellow and leaves black black. The width is fixed at 10, and GetRect and HitTest use the
    // same number, so change them together.
    CAtnPenScope pen(aDc, 10, m_color, m_bOpaque != 0 ? R2_COPYPEN : R2_MASKPEN);
    MoveToEx(aDc, m_points[0].x, m_points[0].y, nullptr);
    for (size_t i = 1; i < m_points.size(); ++i)
        LineTo(aDc, m_points[i].x, m_points[i].y);
}

int CAtnHilightObject::GetRect(RECT* aRect)
{
    if (aRect == nullptr)
        return 0;
    *aRect = Grown(m_bounds, 10);
    return 1;
}

int CAtnHilightObject::HitTest(POINT* aPoint)
{
    return HitSegments(aPoint, QDXHitTolerance(10), false);
}

// --- pointer -------------------------------------------------------------------------------------------------------

CAtnPointerObject::CAtnPointerObject() : CAtnObject(kAtnPointer)
{
    // Created once and used both to measure and to draw the label, so the text fits the box worked
    // out for it.
    m_hFont = CreateFontA(13, 0, 0, 0, FW_BOLD, 0, 0, 0, QDXDefaultCharset(), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          kDraftQuality, DEFAULT_PITCH, "Times New Roman");
}

CAtnPointerObject::~CAtnPointerObject()
{
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
}

CAtnPointerObject::Measure CAtnPointerObject::MeasureBox() const
{
    if (m_label.empty())
        return Measure{36, 25, 0, 0};
    // Measures on a screen DC, so the box can be placed before there is a DC to draw on.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, m_hFont);
    SIZE extent{};
    GetTextExtentPoint32A(screen, m_label.c_str(), int(m_label.size()), &extent);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // An extent of 80 by 13 gives s = 15, height 25, width 120 and text at (13, 6). At extent
    // height 30, s and the height are both 36 and textY is 1.
    const int s = int(extent.cy * 1.2);
    const int height = std::max(s, 25);
    return Measure{extent.cx + 40, height, 13, (height - s) / 2 + 1};
}

void CAtnPointerObject::SetLabel(const char* aLabel)
{
    m_label = aLabel != nullptr ? aLabel : "";
    const Measure m = MeasureBox();
    // The tip must be set before this call, and a later change of it needs another SetLabel to
    // move the box. With tip (200, 100) and no label the box is {164, 88, 200, 113}, its right
    // edge at the tip.
    m_nBoxLeft = m_nTipX - m.width;
    m_nBoxTop = m_nTipY - m.height / 2;
    m_box = RECT{m_nBoxLeft, m_nBoxTop, m_nTipX, m_nBoxTop + m.height};
}

void CAtnPointerObject::Draw(HDC aDc)
{
    // Measured again from the same label and font, so the size agrees with the box SetLabel
    // stored.
    const Measure m = MeasureBox();
    HPEN pen = CreatePen(PS_SOLID, 1, m_color);
    HBRUSH brush = CreateSolidBrush(m_color);
    HGDIOBJ oldPen = SelectObject(aDc, pen);
    HGDIOBJ oldBrush = SelectObject(aDc, brush);
    QDXDrawPointerShape(aDc, m.width, m.height, m_nBoxLeft, m_nBoxTop);
    // Both old objects go back into the DC before the pen and brush are deleted.
    SelectObject(aDc, oldPen);
    SelectObject(aDc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    if (m_label.empty())
        return;
    // Annotation text draws with the wide calls, so that a double-byte name comes out whole.
    std::u16string wide(m_label.size() + 1, u'\0');
    // One wide character per byte is room enough, as double-byte characters need fewer: two of
    // them in 4 bytes give n = 2. A failed conversion returns 0 and no text is drawn.
    const int n = MultiByteToWideChar(CP_ACP, 0, m_label.c_str(), int(m_label.size()), wide.data(), int(wide.size()));
    HGDIOBJ oldFont = SelectObject(aDc, m_hFont);
    const int oldBk = SetBkMode(aDc, TRANSPARENT);
    TextOutW(aDc, m_nBoxLeft + m.textX, m_nBoxTop + m.textY, wide.c_str(), std::max(n, 0));
    SetBkMode(aDc, oldBk);
    SelectObject(aDc, oldFont);
}

int CAtnPointerObject::GetRect(RECT* aRect)
{
    if (aRect == nullptr)
        return 0;
    *aRect = Grown(m_box, 1);
    return 1;
}

IAtnObject* CreateAtnObject(int aType)
{
    // These types are not the manager's tool kinds: type 1 is the pointer, while tool kind 1 is
    // the line. The caller owns the object and ends it with Release.
    switch (aType) {
    case kAtnPointer:
        return new CAtnPointerObject;
    case kAtnLine:
        return new CAtnLineObject;
    case kAtnSingleArrow:
        return new CAtnSingleArrowObject;
    case kAtnDoubleArrow:
        return new CAtnDoubleArrowObject;
    case kAtnEllipse:
        return new CAtnEllipseObject;
    case kAtnRectangle:
        return new CAtnRectangleObject;
    case kAtnPolygon:
        return new CAtnPolygonObject;
    case kAtnVCheck:
        return new CAtnVCheckObject;
    case kAtnXCheck:
        return new CAtnXCheckObject;
    case kAtnPolyline:
        return new CAtnPolylineObject;
    case kAtnHilight:
        return new CAtnHilightObject;
    case kAtnText:
        return new CAtnTextObject;
    default:
        return nullptr;
    }
}
