/*
 * Turns a list of gradient stops into colours in two steps: a percent position is bracketed by two
 * stops, then a logical distance is mixed between that pair. The device context matters only to
 * the step length, which is worked out from its mapping extents and world transform.
 */
#include "render/QDXGradient.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "util/QDXUtil.h"

QDXGradientRange QDXFindGradientStops(int aPosition, const std::vector<QDXGradientStop>& aStops)
{
    QDXGradientRange range;
    const QDXGradientStop* low = nullptr;
    const QDXGradientStop* high = nullptr;
    for (const QDXGradientStop& s : aStops) {
        if (s.position >= 200)
            continue;
        // The strict comparison keeps the first of several stops sharing a position. A stop
        // exactly at aPosition becomes both ends, giving a flat range.
        if (s.position <= aPosition && (low == nullptr || s.position > low->position))
            low = &s;
        if (s.position >= aPosition && (high == nullptr || s.position < high->position))
            high = &s;
    }
    if (low == nullptr && high == nullptr)
        return range;
    if (low == nullptr) {
        range.lowPosition = 0;
        range.lowColor = QDXStopColor(*high);
    } else {
        range.lowPosition = low->position;
        range.lowColor = QDXStopColor(*low);
    }
    // Past the last stop the colour stays flat: with stops at 0 and 50, position 75 gives 50 to
    // 100 in the second stop's colour.
    if (high == nullptr) {
        range.highPosition = 100;
        range.highColor = range.lowColor;
    } else {
        range.highPosition = high->position;
        range.highColor = QDXStopColor(*high);
    }
    return range;
}

DWORD QDXGradientColorAt(const QDXGradientRange& aRange, int aDistance, int aLength)
{
    if (aRange.lowColor == aRange.highColor)
        return aRange.lowColor;
    const int lowPx = int(int64_t(aLength) * aRange.lowPosition / 100);
    const int highPx = int(int64_t(aLength) * aRange.highPosition / 100);
    // On short lengths both stops can land on one pixel, so 1 replaces a zero divisor.
    const int span = highPx - lowPx != 0 ? highPx - lowPx : 1;
    const int t = std::clamp(QDXSaturateInt(double(int64_t(aDistance) - lowPx) * 100 / span), 0, 100);
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int lo = int((aRange.lowColor >> shift) & 0xFF);
        const int hi = int((aRange.highColor >> shift) & 0xFF);
        // Each product truncates separately, so 255 in both colours gives 127 + 127 = 254 at t =
        // 50.
        out |= DWORD(t * hi / 100 + (100 - t) * lo / 100) << shift;
    }
    return out;
}

int QDXDevicePixelWidth(HDC aDc)
{
    SIZE window{}, viewport{};
    GetWindowExtEx(aDc, &window);
    GetViewportExtEx(aDc, &viewport);
    const float s = viewport.cx != 0 ? float(window.cx) / float(viewport.cx) : 1.0f;
    XFORM world{1, 0, 0, 1, 0, 0};
    GetWorldTransform(aDc, &world);
    // The inverse transform's image of (s, s) less that of the origin: its x.
    const float det = world.eM11 * world.eM22 - world.eM12 * world.eM21;
    float dx = s;
    // A singular transform has no inverse, so dx then keeps the plain extent ratio.
    if (det != 0)
        dx = (s * world.eM22 - s * world.eM21) / det;
    const int step = QDXSaturateInt(float(dx * s) + 0.9f);
    return step != 0 ? step : 1;
}
