#pragma once
// CAtnCheckObject (type 164): a mark in the rectangle of the two points; style 1 a V, 2 an X.
#include "objects/Atn2PointObject.h"

class CAtnCheckObject : public CAtn2PointObject
{
public:
    static constexpr DWORD kType = 164;

    CAtnCheckObject() : CAtn2PointObject(kType) {}
    CAtnCheckObject(const POINT& aFirst, const POINT& aSecond) : CAtn2PointObject(kType, aFirst, aSecond) {}

    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;
    RECT CalcObjectRect() override;

protected:
    CAtnCheckObject(DWORD aType, const POINT& aFirst, const POINT& aSecond) : CAtn2PointObject(aType, aFirst, aSecond)
    {}
    explicit CAtnCheckObject(DWORD aType) : CAtn2PointObject(aType) {}
};
