/*
 * Adds pen width and colour to the point list's record and paints the path as one polyline, which
 * is hit only near its segments.
 */
#include "objects/AtnPolylineObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnGeometry.h"

int CAtnPolylineObject::Serialize(CZMArchive& aArchive)
{
    CAtnMultiPointObject::Serialize(aArchive);
    WriteI32(aArchive, m_nPenWidth);
    WriteRgb(aArchive, m_Color);
    return TRUE;
}

int CAtnPolylineObject::Deserialize(CZMArchive& aArchive)
{
    // After a refusal the archive position is no use for further fields, so width and colour keep
    // their values.
    if (!CAtnMultiPointObject::Deserialize(aArchive)) {
        return FALSE;
    }
    ReadI32(aArchive, m_nPenWidth);
    ReadRgb(aArchive, m_Color);
    return TRUE;
}

void CAtnPolylineObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    // A single point spans no segment, and HitPath ignores such a list too.
    if (!m_bHasList || m_Points.size() < 2) {
        return;
    }
    HDC dc = aContext.m_hDC;
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_Color), nullptr, false);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_COPYPEN);
    Polyline(dc, m_Points.data(), static_cast<int>(m_Points.size()));
    SetBkMode(dc, oldMode);
}

int CAtnPolylineObject::HitTest(int aX, int aY)
{
    return HitPath(aX, aY, AtnTolerance(m_nPenWidth, 0));
}
