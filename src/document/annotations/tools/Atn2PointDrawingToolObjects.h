#pragma once
// How the two-point tools fill the object they make: colour (the tool's own when set), the common width, style.
#include "objects/Atn2PointObject.h"
#include "tools/Atn2PointDrawingTool.h"
#include "tools/AtnDrawToolMgrImpl.h"

inline CAtn2PointObject* AtnStyle2PointObject(CAtnDrawingTool& aTool, CAtn2PointObject* aObject, BYTE aStyle)
{
    if (aObject == nullptr) {
        return nullptr;
    }
    CAtnDrawToolMgrImpl* owner = aTool.GetOwner();
    COLORREF color = aTool.HasOwnColor() ? aTool.GetOwnColor() : (owner != nullptr ? owner->GetColor() : 255);
    aObject->SetColor(color);
    aObject->SetPenWidth(owner != nullptr ? owner->GetLineWidth() : 1);
    aObject->SetStyle(aStyle);
    return aObject;
}

// The preview's arrow head: a polyline wing, tip, wing.
void AtnDrawTrackerHead(HDC aDC, const POINT& aFrom, const POINT& aTo);
