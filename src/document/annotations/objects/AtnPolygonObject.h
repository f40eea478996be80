#pragma once
// CAtnPolygonObject (type 169): a path through clicked vertices whose last point repeats the first.
#include "objects/AtnPolylineObject.h"

class CAtnPolygonObject : public CAtnPolylineObject
{
public:
    static constexpr DWORD kType = 169;

    CAtnPolygonObject() : CAtnPolylineObject(kType) {}
    explicit CAtnPolygonObject(const std::vector<POINT>& aPoints) : CAtnPolylineObject(kType, aPoints) {}

    void OnAtnDraw(DRAWCONTEXT& aContext) override;
};
