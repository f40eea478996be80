#pragma once
// CAtnEllipseObject (type 163): an ellipse outline inside the rectangle of the two points.
#include "objects/AtnRectangleObject.h"

class CAtnEllipseObject : public CAtnRectangleObject
{
public:
    static constexpr DWORD kType = 163;

    CAtnEllipseObject() : CAtnRectangleObject(kType) {}
    CAtnEllipseObject(const POINT& aFirst, const POINT& aSecond) : CAtnRectangleObject(kType, aFirst, aSecond) {}

    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;
};
