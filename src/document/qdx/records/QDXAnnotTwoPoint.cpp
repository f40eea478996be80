/*
 * Stores, maps, draws and picks marks given by two points. The base class does the common work on
 * m_data and leaves the figure to its subclasses: Draw sets up colour and pen and calls DrawShape,
 * HitTest derives a tolerance from the width and calls HitShape, GetRect adds the virtual Margin.
 * Each pair of DrawShape and HitShape follows the same geometry, so a change to one needs the same
 * change in the other. Transform overwrites the stored coordinates, so successive mappings add up.
 */
#include "records/QDXAnnotTwoPoint.h"

#include <algorithm>
#include <vector>

#include "util/QDXGeometry.h"
#include "util/QDXUtil.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "util/QDXPenScope.h"

namespace {

// Takes the value relative to the origin and rescales it: 50 with origin 10, from 20 to 30, gives
// 40 / 20 * 30 = 60.
float MapValue(float aValue, float aOrigin, float aFrom, float aTo)
{
    return (aValue - aOrigin) / aFrom * aTo;
}

// The low 16 bits of the truncated value, sign-extended: the stored coordinates stay within 16 bits.
int32_t Narrow16(float aValue)
{
    // Values outside the 16-bit range wrap around: 40000 comes out as -25536, while 32767 stays as
    // it is.
    return int16_t(uint16_t(uint32_t(QDXFloatToInt(aValue))));
}

} // namespace

CQDXAnnotTwoPoint::CQDXAnnotTwoPoint(BYTE aType)
{
    m_head.kind = aType;
    m_data.type = aType;
}

// Null changes nothing. The type is restored from the head because the copy brought in the
// caller's.
void CQDXAnnotTwoPoint::SetData(const tagQDXAnnotTwoPoint* aData)
{
    if (aData == nullptr)
        return;
    m_data = *aData;
    TakeHead(aData->length, aData->id);
    m_data.type = m_head.kind;
}

// 22 bytes, in the order SerializeFromArchive reads them. Signed values go out as their bit
// patterns.
void CQDXAnnotTwoPoint::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_data.arrows)
        .WriteDWord(DWORD(m_data.x1))
        .WriteDWord(DWORD(m_data.y1))
        .WriteDWord(DWORD(m_data.x2))
        .WriteDWord(DWORD(m_data.y2))
        .WriteWord(WORD(m_data.width))
        .WriteByte(m_data.red)
        .WriteByte(m_data.green)
        .WriteByte(m_data.blue);
}

bool CQDXAnnotTwoPoint::SerializeToArchive(CQDXArchive& aArchive)
{
    return WriteFramedTo(aArchive, m_data.length);
}

bool CQDXAnnotTwoPoint::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    DWORD x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    WORD width = 0;
    aArchive.ReadByte(m_data.arrows).ReadDWord(x1).ReadDWord(y1).ReadDWord(x2).ReadDWord(y2).ReadWord(width);
    aArchive.ReadByte(m_data.red).ReadByte(m_data.green).ReadByte(m_data.blue);
    m_data.type = m_head.kind;
    m_data.length = m_head.length;
    m_data.id = m_head.id;
    // The casts bring the signs back: a width of -1 is stored as 65535 and becomes -1 again
    // through int16_t.
    m_data.x1 = int32_t(x1), m_data.y1 = int32_t(y1), m_data.x2 = int32_t(x2), m_data.y2 = int32_t(y2);
    m_data.width = int16_t(width);
    return true;
}

void CQDXAnnotTwoPoint::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    m_data.x1 = Narrow16(MapValue(float(m_data.x1), aOriginX, aFromX, aToX));
    m_data.x2 = Narrow16(MapValue(float(m_data.x2), aOriginX, aFromX, aToX));
    m_data.y1 = Narrow16(MapValue(float(m_data.y1), aOriginY, aFromY, aToY));
    m_data.y2 = Narrow16(MapValue(float(m_data.y2), aOriginY, aFromY, aToY));
    // The width has no direction, so it takes the smaller extent on both sides: from (2, 4) to (3,
    // 10), a width of 6 becomes 6 / 2 * 3 = 9.
    m_data.width = int16_t(Narrow16(float(m_data.width) / std::min(aFromX, aFromY) * std::min(aToX, aToY)));
}

// The arrow head sizes follow the same factor as the width, so heads keep their proportion to the
// line. They stay floats and are not narrowed: at 1.5 the length 8 becomes 12 and the half width 2
// becomes 3.
void CQDXAnnotLine::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    CQDXAnnotTwoPoint::Transform(aFromX, aFromY, aOriginX, aOriginY, aToX, aToY);
    m_fHeadLength = m_fHeadLength / std::min(aFromX, aFromY) * std::min(aToX, aToY);
    m_fHeadHalfWidth = m_fHeadHalfWidth / std::min(aFromX, aFromY) * std::min(aToX, aToY);
}

// The two points may lie in any order, and the stored ones keep it, since a line's direction
// decides where its arrow head goes.
QDXRect CQDXAnnotTwoPoint::Normalised() const
{
    return {std::min(m_data.x1, m_data.x2), std::min(m_data.y1, m_data.y2), std::max(m_data.x1, m_data.x2),
            std::max(m_data.y1, m_data.y2)};
}

void CQDXAnnotTwoPoint::GetRect(QDXRect* aRect)
{
    if (aRect == nullptr)
        return;
    QDXRect r = Normalised();
    // A double, so that the sums below cannot overflow before they are saturated. A line of width
    // 2 from (10, 50) to (40, 20) has margin 10 and gives (0, 10, 50, 60).
    const double margin = Margin();
    *aRect = {QDXSaturateInt(r.left - margin), QDXSaturateInt(r.top - margin), QDXSaturateInt(r.right + margin),
              QDXSaturateInt(r.bottom + margin)};
}

bool CQDXAnnotTwoPoint::HitTest(int aX, int aY, ULONG_PTR aThird)
{
    (void)aThird;
    return HitShape({aX, aY}, QDXHitTolerance(m_data.width));
}

bool CQDXAnnotLine::HitShape(const QDXPoint& aPoint, int aTolerance)
{
    return QDXHitTestLine({m_data.x1, m_data.y1}, {m_data.x2, m_data.y2}, aPoint, aTolerance) != 0;
}

// Only the four sides count; a point well inside misses, which fits the unfilled drawing. The
// points need no ordering, as each side is tested as a segment.
bool CQDXAnnotRect::HitShape(const QDXPoint& aPoint, int aTolerance)
{
    const tagQDXAnnotTwoPoint& d = m_data;
    const QDXPoint edges[4][2] = {{{d.x1, d.y1}, {d.x2, d.y1}},
                                  {{d.x2, d.y2}, {d.x2, d.y1}},
                                  {{d.x2, d.y2}, {d.x1, d.y2}},
                                  {{d.x1, d.y1}, {d.x1, d.y2}}};
    for (const auto& edge : edges) {
        if (QDXHitTestLine(edge[0], edge[1], aPoint, aTolerance))
            return true;
    }
    return false;
}

namespace {

// Whether the point lies in the ellipse inscribed in the rectangle.
bool InEllipse(const QDXRect& aRect, const QDXPoint& aPoint)
{
    double rx = (double(aRect.right) - aRect.left) / 2.0;
    double ry = (double(aRect.bottom) - aRect.top) / 2.0;
    // A rectangle without area holds no point; the test also keeps the divisions below from a zero
    // radius.
    if (rx <= 0 || ry <= 0)
        return false;
    double dx = (aPoint.x - (aRect.left + rx)) / rx;
    double dy = (aPoint.y - (aRect.top + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

// A ring of width 2t around the outline: the grown ellipse less the shrunk one.
bool CQDXAnnotEllipse::HitShape(const QDXPoint& aPoint, int aTolerance)
{
    // With a rectangle from (0, 0) to (100, 60) and tolerance 5, the point (50, 2) is hit: it lies
    // in the outer ellipse (-28 / 35) but not in the inner one (-28 / 25). The centre lies in both
    // and misses.
    QDXRect r = Normalised();
    QDXRect outer{r.left - aTolerance, r.top - aTolerance, r.right + aTolerance, r.bottom + aTolerance};
    if (aPoint.x < outer.left || aPoint.x >= outer.right || aPoint.y < outer.top || aPoint.y >= outer.bottom)
        return false;
    if (!InEllipse(outer, aPoint))
        return false;
    QDXRect inner{r.left + aTolerance, r.top + aTolerance, r.right - aTolerance, r.bottom - aTolerance};
    // An ellipse no wider or higher than twice the tolerance has no inner one left, so its whole
    // area counts as hit.
    if (inner.right > inner.left && inner.bottom > inner.top && InEllipse(inner, aPoint))
        return false;
    return true;
}

bool CQDXAnnotCheckMark::HitShape(const QDXPoint& aPoint, int aTolerance)
{
    // Ordered corners keep the mark upright whichever way it was drawn. DrawShape asks the same
    // helper with the same corners, so the picked strokes are the drawn ones.
    QDXRect r = Normalised();
    QDXPoint points[3];
    QDXCheckMarkPoints({r.left, r.top}, {r.right, r.bottom}, points);
    return QDXHitTestLine(points[0], points[1], aPoint, aTolerance) ||
           QDXHitTestLine(points[1], points[2], aPoint, aTolerance);
}

bool CQDXAnnotXCheckMark::HitShape(const QDXPoint& aPoint, int aTolerance)
{
    const tagQDXAnnotTwoPoint& d = m_data;
    return QDXHitTestLine({d.x1, d.y1}, {d.x2, d.y2}, aPoint, aTolerance) ||
           QDXHitTestLine({d.x1, d.y2}, {d.x2, d.y1}, aPoint, aTolerance);
}

void CQDXAnnotTwoPoint::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    HDC dc = *static_cast<HDC*>(aContext);
    DWORD color = DrawColor(m_data.red, m_data.green, m_data.blue);
    // The pen must live until DrawShape returns, as the shapes draw their strokes with whatever
    // pen is selected.
    CQDXPenScope pen(dc, m_data.width, color);
    DrawShape(dc, color);
}

void CQDXAnnotLine::DrawShape(void* aDc, DWORD aColor)
{
    HDC dc = static_cast<HDC>(aDc);
    MoveToEx(dc, m_data.x1, m_data.y1, nullptr);
    LineTo(dc, m_data.x2, m_data.y2);
    if (m_data.arrows == 0)
        return;
    HBRUSH brush = CreateSolidBrush(aColor);
    // Fills the head that ends at aTo, or nothing when QDXArrowHeadPoints yields no triangle. The
    // fourth point repeats the first to close it. FillRgn takes the brush as an argument, so it is
    // never selected and can be deleted at the end.
    auto head = [&](const QDXPoint& aFrom, const QDXPoint& aTo) {
        QDXPoint p[3];
        if (!QDXArrowHeadPoints(aFrom, aTo, p, m_fHeadLength, m_fHeadHalfWidth))
            return;
        const POINT polygon[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[0].x, p[0].y}};
        HRGN region = CreatePolygonRgn(polygon, 4, WINDING);
        if (region != nullptr) {
            FillRgn(dc, region, brush);
            DeleteObject(region);
        }
    };
    const QDXPoint a{m_data.x1, m_data.y1}, b{m_data.x2, m_data.y2};
    head(a, b);
    // Values above 2 also draw both heads.
    if (m_data.arrows >= 2)
        head(b, a);
    DeleteObject(brush);
}

void CQDXAnnotRect::DrawShape(void* aDc, DWORD aColor)
{
    (void)aColor;
    HDC dc = static_cast<HDC>(aDc);
    // The empty brush keeps the page visible inside the outline. It is a stock object, so it is
    // put back but not deleted.
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, m_data.x1, m_data.y1, m_data.x2, m_data.y2);
    SelectObject(dc, old);
}

void CQDXAnnotEllipse::DrawShape(void* aDc, DWORD aColor)
{
    (void)aColor;
    HDC dc = static_cast<HDC>(aDc);
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, m_data.x1, m_data.y1, m_data.x2, m_data.y2);
    SelectObject(dc, old);
}

void CQDXAnnotCheckMark::DrawShape(void* aDc, DWORD aColor)
{
    (void)aColor;
    HDC dc = static_cast<HDC>(aDc);
    QDXRect r = Normalised();
    QDXPoint p[3];
    QDXCheckMarkPoints({r.left, r.top}, {r.right, r.bottom}, p);
    // One path of two strokes that meet at p[1]; the second LineTo goes on from where the first
    // ended.
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    LineTo(dc, p[1].x, p[1].y);
    LineTo(dc, p[2].x, p[2].y);
}

void CQDXAnnotXCheckMark::DrawShape(void* aDc, DWORD aColor)
{
    (void)aColor;
    HDC dc = static_cast<HDC>(aDc);
    MoveToEx(dc, m_data.x1, m_data.y1, nullptr);
    LineTo(dc, m_data.x2, m_data.y2);
    // The second diagonal pairs x1 with y2. Swapping the corners gives the same cross, so the
    // points are used as stored.
    MoveToEx(dc, m_data.x1, m_data.y2, nullptr);
    LineTo(dc, m_data.x2, m_data.y1);
}
