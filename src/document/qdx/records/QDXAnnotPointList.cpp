/*
 * Keeps an annotation made of a point list: it loads, saves, bounds, hit-tests, rescales and draws
 * the points. The record's count and the point array are set separately, so the code works through
 * UsedCount, which never exceeds either. SetPoints and a successful read of points refresh the
 * cached bounds, which GetRect widens by the stroke width. Draw prepares the points and pen, then
 * leaves the line calls to DrawPoints, for which the polygon class has its own version.
 */
#include "records/QDXAnnotPointList.h"

#include <algorithm>
#include <vector>

#include "util/QDXTrace.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "util/QDXPenScope.h"
#include "util/QDXUtil.h"

CQDXAnnotPointList::CQDXAnnotPointList(BYTE aType)
{
    m_head.kind = aType;
    m_data.type = aType;
}

void CQDXAnnotPointList::SetData(const tagQDXAnnotPointList* aData)
{
    if (aData == nullptr)
        return;
    m_data = *aData;
    TakeHead(aData->length, aData->id);
    // The kind already in the head wins over the copied type, so head and record agree.
    m_data.type = m_head.kind;
}

// Call SetData first: the bounds are measured over m_data.count points, and a count below 2 leaves
// the old bounds in place.
void CQDXAnnotPointList::SetPoints(CQDXPointArray aPoints)
{
    m_points.Copy(aPoints);
    ComputeBounds(&m_bounds);
}

void CQDXAnnotPointList::GetPoints(CQDXPointArray* aOut)
{
    if (aOut != nullptr)
        aOut->Copy(m_points);
}

// A count of 5 with 3 stored points gives 3, so loops bounded by it stay inside the array.
int CQDXAnnotPointList::UsedCount() const
{
    return int(std::min<DWORD>(m_data.count, DWORD(m_points.GetCount())));
}

void CQDXAnnotPointList::ComputeBounds(QDXRect* aOut)
{
    int count = UsedCount();
    if (aOut == nullptr || count < 2)
        return;
    const QDXPoint* p = m_points.GetData();
    QDXRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, p[i].x), r.right = std::max(r.right, p[i].x);
        r.top = std::min(r.top, p[i].y), r.bottom = std::max(r.bottom, p[i].y);
    }
    *aOut = r;
}

// The count written is the number of points that follow, so the stored record always reads back whole.
void CQDXAnnotPointList::WriteBody(CQDXArchive& aArchive)
{
    int count = UsedCount();
    aArchive.WriteByte(m_data.flag).WriteWord(WORD(m_data.width));
    aArchive.WriteByte(m_data.red).WriteByte(m_data.green).WriteByte(m_data.blue).WriteDWord(DWORD(count));
    const QDXPoint* p = m_points.GetData();
    for (int i = 0; i < count; ++i)
        aArchive.WriteDWord(DWORD(p[i].x)).WriteDWord(DWORD(p[i].y));
}

bool CQDXAnnotPointList::SerializeToArchive(CQDXArchive& aArchive)
{
    // Stored before the write so the record in memory holds the same count that WriteBody puts
    // out.
    m_data.count = DWORD(UsedCount());
    return WriteFramedTo(aArchive, m_data.length);
}

bool CQDXAnnotPointList::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    WORD width = 0;
    aArchive.ReadByte(m_data.flag).ReadWord(width).ReadByte(m_data.red).ReadByte(m_data.green).ReadByte(m_data.blue);
    aArchive.ReadDWord(m_data.count);
    m_data.type = m_head.kind;
    m_data.length = m_head.length;
    m_data.id = m_head.id;
    // The width travels as an unsigned word; the cast restores its sign, so 0xFFFF becomes -1.
    m_data.width = int16_t(width);
    m_points.RemoveAll();
    if (m_data.count == 0)
        return true;
    // A count the record's bytes cannot hold is damage: refuse it before allocating.
    if (!aArchive.CanRead(m_data.count, 8)) {
        QDXTrace("annotation of %u points runs past its data", unsigned(m_data.count));
        m_data.count = 0;
        return false;
    }
    for (DWORD i = 0; i < m_data.count; ++i) {
        DWORD x = 0, y = 0;
        aArchive.ReadDWord(x).ReadDWord(y);
        if (!m_points.Add(int32_t(x), int32_t(y), false)) {
            // Keeps the count equal to the points really stored when an append fails.
            m_data.count = DWORD(m_points.GetCount());
            return false;
        }
    }
    ComputeBounds(&m_bounds);
    return true;
}

// The full width goes on each side: bounds 10 to 50 with width 4 give 6 to 54.
void CQDXAnnotPointList::GetRect(QDXRect* aRect)
{
    if (aRect == nullptr)
        return;
    // Read-back points may lie anywhere in 32 bits: the rectangle saturates.
    const double w = m_data.width;
    *aRect = {QDXSaturateInt(m_bounds.left - w), QDXSaturateInt(m_bounds.top - w), QDXSaturateInt(m_bounds.right + w),
              QDXSaturateInt(m_bounds.bottom + w)};
}

bool CQDXAnnotPointList::HitTest(int aX, int aY, ULONG_PTR aThird)
{
    (void)aThird;
    int count = UsedCount();
    if (count <= 1)
        return false;
    const QDXPoint* p = m_points.GetData();
    int tolerance = Tolerance();
    for (int i = 0; i + 1 < count; ++i) {
        if (QDXHitTestLine(p[i], p[i + 1], {aX, aY}, tolerance))
            return true;
    }
    return false;
}

// Maps old coordinates relative to the origin, which is not added back: with origin 10, from 100
// and to 200, x = 60 becomes 100. The from values are divisors and must not be zero.
void CQDXAnnotPointList::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    auto mapX = [&](int32_t aX) { return QDXFloatToInt((float(aX) - aOriginX) / aFromX * aToX); };
    auto mapY = [&](int32_t aY) { return QDXFloatToInt((float(aY) - aOriginY) / aFromY * aToY); };
    QDXPoint* p = m_points.GetData();
    for (int i = 0; i < UsedCount(); ++i)
        p[i] = {mapX(p[i].x), mapY(p[i].y)};
    // Width follows the smaller extent of each pair: width 4, from 100 by 200 to 50 by 300,
    // becomes 2.
    m_data.width = int16_t(QDXFloatToInt(float(m_data.width) / std::min(aFromX, aFromY) * std::min(aToX, aToY)));
    m_bounds = {mapX(m_bounds.left), mapY(m_bounds.top), mapX(m_bounds.right), mapY(m_bounds.bottom)};
}

void CQDXAnnotHilight::Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY)
{
    CQDXAnnotPointList::Transform(aFromX, aFromY, aOriginX, aOriginY, aToX, aToY);
    // Draw uses this width instead of m_data.width, so it needs the same scaling as the base
    // applies.
    m_nStrokeWidth = QDXFloatToInt(float(m_nStrokeWidth) / std::min(aFromX, aFromY) * std::min(aToX, aToY));
}

namespace {
std::vector<POINT> DrawnPoints(const QDXPoint* aPoints, int aCount)
{
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i)
        points.push_back({aPoints[i].x, aPoints[i].y});
    return points;
}
} // namespace

// aContext points to a variable holding the HDC, while DrawPoints takes the HDC itself.
void CQDXAnnotPointList::Draw(void* aContext)
{
    int count = UsedCount();
    if (aContext == nullptr || count < 2)
        return;
    HDC dc = *static_cast<HDC*>(aContext);
    std::vector<POINT> points = DrawnPoints(m_points.GetData(), count);
    CQDXPenScope pen(dc, m_data.width, DrawColor(m_data.red, m_data.green, m_data.blue));
    DrawPoints(dc, points.data(), count);
}

void CQDXAnnotPointList::DrawPoints(void* aDc, const void* aPoints, int aCount)
{
    Polyline(static_cast<HDC>(aDc), static_cast<const POINT*>(aPoints), aCount);
}

// Points A, B, C draw AB, BC and then CA. p[0] is read unconditionally; Draw guarantees at least
// two points.
void CQDXAnnotPolygon::DrawPoints(void* aDc, const void* aPoints, int aCount)
{
    HDC dc = static_cast<HDC>(aDc);
    const POINT* p = static_cast<const POINT*>(aPoints);
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    for (int i = 1; i < aCount; ++i)
        LineTo(dc, p[i].x, p[i].y);
    LineTo(dc, p[0].x, p[0].y);
}

// The highlighter's own colour and stroke width; opaque strokes copy, others mask what lies under them.
void CQDXAnnotHilight::Draw(void* aContext)
{
    int count = UsedCount();
    if (aContext == nullptr || count < 2)
        return;
    HDC dc = *static_cast<HDC*>(aContext);
    std::vector<POINT> points = DrawnPoints(m_points.GetData(), count);
    DWORD color = IsSelected()
                      ? 0x96FFFFu
                      : QDXColorRGB(DWORD(m_data.red) | (DWORD(m_data.green) << 8) | (DWORD(m_data.blue) << 16));
    CQDXPenScope pen(dc, m_nStrokeWidth, color);
    // R2_MASKPEN ANDs pen and surface, so white takes the pen colour and black text stays black.
    // The previous mode is kept so the caller's context gets it back.
    int rop = SetROP2(dc, m_data.flag == 1 ? R2_COPYPEN : R2_MASKPEN);
    Polyline(dc, points.data(), count);
    SetROP2(dc, rop);
}
