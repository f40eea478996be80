/*
 * Base of the stroke objects: it supplies the pen, the record fields and the hit test, and derived
 * classes replace the drawing or append fields.
 */
#pragma once
// CAtnPolylineObject (type 165): a free-hand path as the user dragged it, with pen width and colour.
#include "objects/AtnMultiPointObject.h"

class CAtnPolylineObject : public CAtnMultiPointObject
{
public:
    static constexpr DWORD kType = 165;

    CAtnPolylineObject() : CAtnMultiPointObject(kType) {}
    explicit CAtnPolylineObject(const std::vector<POINT>& aPoints) : CAtnMultiPointObject(kType, aPoints) {}

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;
    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;

    void SetPenWidth(int aWidth) { m_nPenWidth = aWidth; }
    int GetPenWidth() const { return m_nPenWidth; }
    void SetColor(COLORREF aColor) { m_Color = aColor; }
    COLORREF GetColor() const { return m_Color; }

protected:
    // For derived classes, which pass their own type code in place of 165.
    CAtnPolylineObject(DWORD aType) : CAtnMultiPointObject(aType) {}
    CAtnPolylineObject(DWORD aType, const std::vector<POINT>& aPoints) : CAtnMultiPointObject(aType, aPoints) {}

    // Also sets the hit tolerance, so a wider pen is easier to pick.
    int m_nPenWidth = 1;
    // Red; the record keeps only its three colour bytes.
    COLORREF m_Color = 255;
};
