#pragma once
// CAtnMultiPointObject: an object through a list of points, with the list's bounding rectangle cached in the
// object (and in its record). The free-hand, highlight and polygon objects derive from it.
#include <vector>

#include "objects/AtnObject.h"

class CAtnMultiPointObject : public CAtnObject
{
public:
    explicit CAtnMultiPointObject(DWORD aType) : CAtnObject(aType) {}
    CAtnMultiPointObject(DWORD aType, const std::vector<POINT>& aPoints);

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;
    RECT CalcObjectRect() override;

    bool HasPoints() const { return m_bHasList; }
    const std::vector<POINT>& GetPoints() const { return m_Points; }
    const RECT& GetCachedBounds() const { return m_rcBounds; }

protected:
    // Segment test of consecutive points with aTolerance; never with fewer than two points.
    BOOL HitPath(int aX, int aY, int aTolerance) const;

    std::vector<POINT> m_Points;
    bool m_bHasList = false;
    RECT m_rcBounds{0, 0, 0, 0};
};
