#pragma once
// CAtnLineObject (type 161): a line; style 1 plain, 2 an arrow head at the second point, 3 heads at both ends.
#include "objects/Atn2PointObject.h"

class CAtnLineObject : public CAtn2PointObject
{
public:
    static constexpr DWORD kType = 161;

    CAtnLineObject() : CAtn2PointObject(kType) {}
    CAtnLineObject(const POINT& aFirst, const POINT& aSecond) : CAtn2PointObject(kType, aFirst, aSecond) {}

    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;
    RECT CalcObjectRect() override;

protected:
    CAtnLineObject(DWORD aType, const POINT& aFirst, const POINT& aSecond) : CAtn2PointObject(aType, aFirst, aSecond) {}
    explicit CAtnLineObject(DWORD aType) : CAtn2PointObject(aType) {}
};
