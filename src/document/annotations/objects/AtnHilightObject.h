/*
 * Reuses the polyline's points, width and hit test; the inherited m_Color still travels in the
 * record, but painting ignores it.
 */
#pragma once
// CAtnHilightObject (type 166): a highlighter stroke, 10 wide, drawn in its highlight colour (masked into the
// picture unless opaque).
#include "objects/AtnPolylineObject.h"

class CAtnHilightObject : public CAtnPolylineObject
{
public:
    static constexpr DWORD kType = 166;

    // The base starts with width 1, so both constructors must set 10; Deserialize then takes the
    // record's width.
    CAtnHilightObject() : CAtnPolylineObject(kType) { m_nPenWidth = 10; }
    explicit CAtnHilightObject(const std::vector<POINT>& aPoints) : CAtnPolylineObject(kType, aPoints)
    {
        m_nPenWidth = 10;
    }

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;
    void OnAtnDraw(DRAWCONTEXT& aContext) override;

    void SetHilightColor(COLORREF aColor) { m_HilightColor = aColor; }
    COLORREF GetHilightColor() const { return m_HilightColor; }
    void SetOpaque(BYTE aOpaque) { m_byOpaque = aOpaque; }
    BYTE GetOpaque() const { return m_byOpaque; }

private:
    // Red, as a COLORREF keeps red in its low byte.
    COLORREF m_HilightColor = 255;
    BYTE m_byOpaque = 0;
};
