/*
 * Extends the polyline record with a highlight colour and an opacity byte, and paints the path
 * with that colour instead of the inherited one.
 */
#include "objects/AtnHilightObject.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"

int CAtnHilightObject::Serialize(CZMArchive& aArchive)
{
    CAtnPolylineObject::Serialize(aArchive);
    WriteU32(aArchive, m_HilightColor);
    WriteU8(aArchive, m_byOpaque);
    return TRUE;
}

int CAtnHilightObject::Deserialize(CZMArchive& aArchive)
{
    if (!CAtnPolylineObject::Deserialize(aArchive)) {
        return FALSE;
    }
    ReadU32(aArchive, m_HilightColor);
    ReadU8(aArchive, m_byOpaque);
    return TRUE;
}

void CAtnHilightObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    if (!m_bHasList || m_Points.empty()) {
        return;
    }
    HDC dc = aContext.m_hDC;
    CAtnDrawScope scope(dc, CreatePen(PS_SOLID, m_nPenWidth, m_HilightColor), nullptr, false);
    // R2_MASKPEN ANDs pen and picture: RGB(255, 255, 0) over white gives yellow, over black stays
    // black, so dark text remains readable.
    SetROP2(dc, m_byOpaque != 0 ? R2_COPYPEN : R2_MASKPEN);
    Polyline(dc, m_Points.data(), static_cast<int>(m_Points.size()));
}
