#pragma once
// CAtn2PointObject: an object spanned by two points, with the style byte, pen width and colour that the line,
// rectangle, ellipse and check records carry after them (36 bytes in all).
#include "objects/AtnObject.h"

class CAtn2PointObject : public CAtnObject
{
public:
    explicit CAtn2PointObject(DWORD aType) : CAtnObject(aType) {}
    CAtn2PointObject(DWORD aType, const POINT& aFirst, const POINT& aSecond);

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;

    void SetStyle(BYTE aStyle) { m_byStyle = aStyle; }
    BYTE GetStyle() const { return m_byStyle; }
    void SetPenWidth(int aWidth) { m_nPenWidth = aWidth; }
    int GetPenWidth() const { return m_nPenWidth; }
    void SetColor(COLORREF aColor) { m_Color = aColor; }
    COLORREF GetColor() const { return m_Color; }
    POINT GetFirst() const { return POINT{m_x1, m_y1}; }
    POINT GetSecond() const { return POINT{m_x2, m_y2}; }

protected:
    // The two points grown by the pen: (w / 2) * 2 on every side.
    RECT PenGrownRect() const;

    LONG m_x1 = 0;
    LONG m_y1 = 0;
    LONG m_x2 = 0;
    LONG m_y2 = 0;
    BYTE m_byStyle = 1;
    int m_nPenWidth = 1;
    COLORREF m_Color = 255;
};
