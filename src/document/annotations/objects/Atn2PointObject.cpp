/*
 * Writes and reads the part that two-point records share, after the base object's own fields.
 * Serialize and Deserialize must keep the same order and widths, since the fields are told apart
 * by position alone.
 */
#include "objects/Atn2PointObject.h"

#include "objects/AtnGeometry.h"

CAtn2PointObject::CAtn2PointObject(DWORD aType, const POINT& aFirst, const POINT& aSecond)
    : CAtnObject(aType), m_x1(aFirst.x), m_y1(aFirst.y), m_x2(aSecond.x), m_y2(aSecond.y)
{}

int CAtn2PointObject::Serialize(CZMArchive& aArchive)
{
    CAtnObject::Serialize(aArchive);
    WriteI32(aArchive, m_x1);
    WriteI32(aArchive, m_y1);
    WriteI32(aArchive, m_x2);
    WriteI32(aArchive, m_y2);
    WriteU8(aArchive, m_byStyle);
    WriteI32(aArchive, m_nPenWidth);
    WriteRgb(aArchive, m_Color);
    return TRUE;
}

int CAtn2PointObject::Deserialize(CZMArchive& aArchive)
{
    CAtnObject::Deserialize(aArchive);
    ReadI32(aArchive, m_x1);
    ReadI32(aArchive, m_y1);
    ReadI32(aArchive, m_x2);
    ReadI32(aArchive, m_y2);
    ReadU8(aArchive, m_byStyle);
    ReadI32(aArchive, m_nPenWidth);
    ReadRgb(aArchive, m_Color);
    return TRUE;
}

RECT CAtn2PointObject::PenGrownRect() const
{
    // Integer halving rounds odd widths down to even: width 5 grows each side by 4, width 1 by 0.
    return AtnGrow(AtnSpan(m_x1, m_y1, m_x2, m_y2), (m_nPenWidth / 2) * 2);
}
