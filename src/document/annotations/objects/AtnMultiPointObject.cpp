/*
 * Keeps, stores and measures a list of points for the path objects. A record holds the common
 * head, the bounds, a count and the coordinates, and derived classes append their fields after
 * these. m_bHasList tells whether a list exists, and the readers of m_Points here check it first.
 */
#include "objects/AtnMultiPointObject.h"

#include <algorithm>
#include <new>

#include "KwLog.h"
#include "objects/AtnGeometry.h"

namespace {

// Two 32-bit coordinates per point in the record.
constexpr DWORD kPointBytes = 8;

} // namespace

CAtnMultiPointObject::CAtnMultiPointObject(DWORD aType, const std::vector<POINT>& aPoints)
    : CAtnObject(aType), m_Points(aPoints), m_bHasList(true)
{
    KW_INFO_TRACE("CAtnMultiPointObject::CAtnMultiPointObject. Point count = " << static_cast<int>(aPoints.size()));
}

int CAtnMultiPointObject::Serialize(CZMArchive& aArchive)
{
    CAtnObject::Serialize(aArchive);
    WriteRect(aArchive, m_rcBounds);
    DWORD count = m_bHasList ? static_cast<DWORD>(m_Points.size()) : 0;
    WriteU32(aArchive, count);
    for (DWORD i = 0; i < count; ++i) {
        WriteI32(aArchive, m_Points[i].x);
        WriteI32(aArchive, m_Points[i].y);
    }
    return TRUE;
}

int CAtnMultiPointObject::Deserialize(CZMArchive& aArchive)
{
    CAtnObject::Deserialize(aArchive);
    ReadRect(aArchive, m_rcBounds);
    // Dividing the bytes left keeps the check free of overflow: with 20 bytes left 20 / 8 allows 2
    // points, while 0x20000000 * 8 would wrap to 0 in 32 bits.
    DWORD count = 0;
    ReadU32(aArchive, count);
    m_Points.clear();
    // Cleared before the checks, so a refused record leaves no list behind.
    m_bHasList = false;
    if (count == 0) {
        return TRUE;
    }
    // A count the record cannot hold is the peer's error: refuse it before anything is allocated.
    if (count > Remaining(aArchive) / kPointBytes) {
        KW_ERROR_TRACE("CAtnMultiPointObject::Deserialize. Point count = " << count
                                                                           << ", bytes left = " << Remaining(aArchive));
        return FALSE;
    }
    try {
        m_Points.reserve(count);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    m_bHasList = true;
    for (DWORD i = 0; i < count; ++i) {
        POINT point{0, 0};
        ReadI32(aArchive, point.x);
        ReadI32(aArchive, point.y);
        m_Points.push_back(point);
    }
    return TRUE;
}

RECT CAtnMultiPointObject::CalcObjectRect()
{
    bool empty = m_rcBounds.left >= m_rcBounds.right || m_rcBounds.top >= m_rcBounds.bottom;
    if (empty && m_bHasList && !m_Points.empty()) {
        // Starts from the first point, because a zero rectangle would pull the origin into the
        // bounds.
        RECT bounds{m_Points[0].x, m_Points[0].y, m_Points[0].x, m_Points[0].y};
        for (const POINT& p : m_Points) {
            bounds.left = std::min(bounds.left, p.x);
            bounds.top = std::min(bounds.top, p.y);
            bounds.right = std::max(bounds.right, p.x);
            bounds.bottom = std::max(bounds.bottom, p.y);
        }
        // Cached for later calls and for Serialize, which writes m_rcBounds as it stands and does
        // not calculate it.
        m_rcBounds = bounds;
    }
    return m_rcBounds;
}

BOOL CAtnMultiPointObject::HitPath(int aX, int aY, int aTolerance) const
{
    if (!m_bHasList || m_Points.size() < 2) {
        return FALSE;
    }
    POINT p{aX, aY};
    // Each point pairs with the one before it, so n points give n - 1 segments and no closing
    // edge.
    for (size_t i = 1; i < m_Points.size(); ++i) {
        if (AtnHitSegment(p, m_Points[i - 1], m_Points[i], aTolerance)) {
            return TRUE;
        }
    }
    return FALSE;
}
