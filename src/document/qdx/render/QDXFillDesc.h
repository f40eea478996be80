#pragma once
// How a shape's fill is painted, as the renderer builds it from the shape's fill format.
#include "KwGdiTypes.h"
#include "render/QDXGradient.h"

class CQDXBitmap;

struct QDXFillDesc
{
    short kind = 0; // 1 solid, 2 pattern, 3 gradient, 4 texture, 5 background, 6 picture; others paint nothing
    COLORREF solidColor = 0;
    int patternIndex = 0; // 1 to 48
    COLORREF foreColor = 0;
    COLORREF backColor = 0;
    QDXGradientDesc gradient;
    const CQDXBitmap* texture = nullptr;
    const BYTE* background = nullptr; // a packed bitmap of what lies under the shape; the caller's
    const CQDXBitmap* picture = nullptr;
};
