#pragma once
// A screen area of the recorder: the capture library's region (its algebra, its band order), with the few forms
// the recorder asks for on top. Not thread-safe: one owner at a time.
#include "Region.h"

class CScreenRegion : public CRegion
{
public:
    CScreenRegion() = default;
    // Empty for a rectangle of no width or height.
    explicit CScreenRegion(const RECT& aRect) : CRegion(aRect) {}
    CScreenRegion(const CRegion& aOther) : CRegion(aOther) {}

    void SetRect(const RECT& aRect) { Reset(aRect); }
    // Every caller walks top to bottom, left to right; nonzero when it appended any.
    int GetRects(std::vector<RECT>& aList) const { return CRegion::GetRects(aList, TRUE, TRUE) ? 1 : 0; }
};
