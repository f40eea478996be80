/*
 * Takes its points and record from the two-point base and adds outline drawing and a border hit
 * test.
 */
#pragma once
// CAtnRectangleObject (type 162): a rectangle outline over the two points.
#include "objects/Atn2PointObject.h"

class CAtnRectangleObject : public CAtn2PointObject
{
public:
    static constexpr DWORD kType = 162;

    CAtnRectangleObject() : CAtn2PointObject(kType) {}
    CAtnRectangleObject(const POINT& aFirst, const POINT& aSecond) : CAtn2PointObject(kType, aFirst, aSecond) {}

    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;
    RECT CalcObjectRect() override;

protected:
    // Lets a derived class reuse this drawing and hit test under its own type code, passed through
    // to the base.
    CAtnRectangleObject(DWORD aType, const POINT& aFirst, const POINT& aSecond)
        : CAtn2PointObject(aType, aFirst, aSecond)
    {}
    explicit CAtnRectangleObject(DWORD aType) : CAtn2PointObject(aType) {}
};
