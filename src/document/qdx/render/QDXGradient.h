#pragma once
// The stops of a gradient fill and the colour they give at a distance along it.
#include <cstdint>
#include <vector>

#include "KwGdiTypes.h"

struct QDXGradientStop
{
    int32_t position; // percent, 0 to 100
    BYTE red, green, blue, alpha;
};

// A colour as the stops store it: red, green, blue, alpha from the low byte up.
inline DWORD QDXStopColor(const QDXGradientStop& aStop)
{
    return DWORD(aStop.red) | DWORD(aStop.green) << 8 | DWORD(aStop.blue) << 16 | DWORD(aStop.alpha) << 24;
}

struct QDXGradientRange
{
    DWORD lowColor = 0x00000000u;
    int lowPosition = -1;
    DWORD highColor = 0xFFFFFFFFu;
    int highPosition = -1;
};

// The stops around aPosition: the first with the largest position not above it and the first with the smallest
// not below it (positions below 200 only); a missing side takes the other's colour at 0 or 100.
QDXGradientRange QDXFindGradientStops(int aPosition, const std::vector<QDXGradientStop>& aStops);
// The colour at aDistance of a gradient aLength long: the two stops' colours mixed by percent, byte by byte.
DWORD QDXGradientColorAt(const QDXGradientRange& aRange, int aDistance, int aLength);
// The logical length of the step between two gradient lines: about one device pixel, at least 1.
int QDXDevicePixelWidth(HDC aDc);

// A gradient fill as the shape's fill format gives it.
struct QDXGradientDesc
{
    short type = 0; // 0 linear, 1 radial, 2 rectangular, 3 outline; others paint nothing
    short variant = 0; // origin: 2 bottom-left, 3 centre, 4 top-right, 5 top-left, other bottom-right
    float angle = 0; // degrees, linear
    std::vector<QDXGradientStop> stops;
    BYTE rotateWithShape = 0;
};
