// Effect routines: each turns an effect's progress into the target's position, size, rotation, transparency,
// clip region, colours or text styles.
#include "animation/QDXEffectRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "animation/QDXAnimationClock.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXEffect.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXStringObject.h"
#include "render/QDXShapePen.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// The value is cut to five decimals. sin(3.14159) is about 2.65e-6, so even over a radius of 20000
// units a half turn misses its end by some 0.05 of a unit.
constexpr double kEffectPi = 3.14159;

// The routines work in int64_t and double and return to 32 bits mostly through here. A double
// holds whole numbers exactly up to 2^53, so a result that fits 32 bits passes through it
// unchanged.
int32_t Int(double aValue)
{
    return QDXSaturateInt(aValue);
}

// The target DC of a draw context, or null.
HDC TargetOf(void* aContext)
{
    // The context is a pointer to an HDC, not the HDC itself. A null pointer and a pointer to a
    // null HDC give the same answer, and routines test that answer before they build regions.
    auto* dc = static_cast<HDC*>(aContext);
    return dc != nullptr ? *dc : nullptr;
}

// Builds a region from two logical corners. GDI regions are in device pixels, so both corners go
// through the DC's mapping first; they are then sorted, because a mapping with an upward y axis
// swaps top and bottom. The right and bottom edges are outside the region, so neighbours that
// share an edge don't overlap. The caller owns the handle.
HRGN DeviceRect(HDC aDc, int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom)
{
    POINT p[2] = {{Int(double(aLeft)), Int(double(aTop))}, {Int(double(aRight)), Int(double(aBottom))}};
    LPtoDP(aDc, p, 2);
    return CreateRectRgn(std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                         std::max(p[0].y, p[1].y));
}

// What the target can paint, in logical units: the page and the DC's surface.
RECT CanvasBox(HDC aDc, int64_t aW, int64_t aH)
{
    // Starts from the page and widens it, so the result contains the page even where the surface
    // is smaller or shifted.
    RECT box{0, 0, Int(double(aW)), Int(double(aH))};
    POINT s[2] = {{0, 0}, {GetDeviceCaps(aDc, HORZRES), GetDeviceCaps(aDc, VERTRES)}};
    // Without a usable surface size, or when the conversion fails, the page alone is the answer.
    // The converted corners can come back in either order, hence both of them in each min and max.
    if (s[1].x > 0 && s[1].y > 0 && DPtoLP(aDc, s, 2)) {
        box.left = std::min({box.left, s[0].x, s[1].x}), box.top = std::min({box.top, s[0].y, s[1].y});
        box.right = std::max({box.right, s[0].x, s[1].x}), box.bottom = std::max({box.bottom, s[0].y, s[1].y});
    }
    return box;
}

// The same in device pixels.
RECT DeviceBound(HDC aDc, int64_t aW, int64_t aH)
{
    const RECT box = CanvasBox(aDc, aW, aH);
    // The mapping may flip an axis again on the way to device pixels, so the corners are sorted
    // once more. Near and CutToBox rely on left <= right and top <= bottom.
    POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
    LPtoDP(aDc, p, 2);
    return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
}

// Cut points of very large figures keep their fractions in this type until Rounded makes pixels or
// units of them.
struct EffectPointF
{
    double x, y;
};

// The part of a polygon inside the box grown by a unit (Sutherland-Hodgman, one edge at a time).
std::vector<EffectPointF> CutToBox(std::vector<EffectPointF> aPolygon, const RECT& aBox)
{
    // The extra unit puts the edges that the cut creates just outside what can be painted, so they
    // don't show as borders of the figure.
    const double edges[4] = {double(aBox.left) - 1, double(aBox.top) - 1, double(aBox.right) + 1,
                             double(aBox.bottom) + 1};
    for (int e = 0; e < 4 && !aPolygon.empty(); ++e) {
        // Each pass tests one side of the box: left, top, right, bottom for e = 0 to 3. Points
        // exactly on the edge count as inside.
        auto inside = [&](const EffectPointF& aP) {
            return e == 0 ? aP.x >= edges[0] : e == 1 ? aP.y >= edges[1] : e == 2 ? aP.x <= edges[2] : aP.y <= edges[3];
        };
        auto cross = [&](const EffectPointF& aA, const EffectPointF& aB) {
            // The division can't be by zero: cross is called for an edge with one end inside and
            // one outside, so the two coordinates differ. For the edge at -1 and a side from x =
            // -11 to x = 9, t is 10 / 20 = 0.5 and the cut lies halfway along the side.
            const double t = e == 0 || e == 2 ? (edges[e] - aA.x) / (aB.x - aA.x) : (edges[e] - aA.y) / (aB.y - aA.y);
            return EffectPointF{aA.x + (aB.x - aA.x) * t, aA.y + (aB.y - aA.y) * t};
        };
        std::vector<EffectPointF> kept;
        for (size_t k = 0; k < aPolygon.size(); ++k) {
            const EffectPointF& a = aPolygon[k];
            // The modulo joins the last point to the first, so callers pass the polygon without
            // repeating its start.
            const EffectPointF& b = aPolygon[(k + 1) % aPolygon.size()];
            if (inside(a))
                kept.push_back(a);
            // A side that leaves adds its start and then the crossing; a side that enters adds the
            // crossing, and its end follows as the next start. That keeps the points in outline
            // order.
            if (inside(a) != inside(b))
                kept.push_back(cross(a, b));
        }
        // The next edge cuts what this one left. A figure wholly outside one edge becomes empty
        // and ends the loop.
        aPolygon.swap(kept);
    }
    return aPolygon;
}

// Rounds to the nearest whole number with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::vector<POINT> Rounded(const std::vector<EffectPointF>& aPoints)
{
    std::vector<POINT> out;
    out.reserve(aPoints.size());
    for (const EffectPointF& q : aPoints)
        out.push_back(POINT{Int(std::round(q.x)), Int(std::round(q.y))});
    return out;
}

// Whether a figure's device box lies near enough to the bound to be built whole: a region holds bands for every
// row it spans, and a damaged shape's figure would span billions.
bool Near(const RECT& aBound, double aLeft, double aTop, double aRight, double aBottom)
{
    // The allowance is twice the bound's longer side plus 2. For a bound of 1000 by 800 that is
    // 2002, so a figure from -2002 to 3002 across is still built whole. The arithmetic is in
    // double because differences of extreme 32-bit values would overflow.
    const double span = 2.0 * std::max(double(aBound.right) - aBound.left, double(aBound.bottom) - aBound.top) + 2;
    return aLeft >= aBound.left - span && aRight <= aBound.right + span && aTop >= aBound.top - span &&
           aBottom <= aBound.bottom + span;
}

// Fewer than three points enclose no area, and the answer is then an empty region rather than
// null. EffectClip can combine it as usual: setting it shows nothing, hiding it removes nothing.
HRGN PolygonOrEmpty(const std::vector<POINT>& aPoints)
{
    if (aPoints.size() < 3)
        return CreateRectRgn(0, 0, 0, 0);
    return CreatePolygonRgn(aPoints.data(), int(aPoints.size()), ALTERNATE);
}

// Takes the points by value because LPtoDP converts them in place. A figure near the bound becomes
// a region as it is; a distant one is first cut to the bound, which leaves the paintable part the
// same. The caller owns the region.
HRGN DevicePolygon(HDC aDc, const RECT& aBound, std::vector<POINT> aPoints)
{
    LPtoDP(aDc, aPoints.data(), int(aPoints.size()));
    if (aPoints.empty())
        return CreateRectRgn(0, 0, 0, 0);
    // The device box is measured after the conversion, since aBound is in device pixels too.
    double l = aPoints[0].x, t = aPoints[0].y, r = l, b = t;
    for (const POINT& p : aPoints)
        l = std::min(l, double(p.x)), r = std::max(r, double(p.x)), t = std::min(t, double(p.y)),
        b = std::max(b, double(p.y));
    if (Near(aBound, l, t, r, b))
        return CreatePolygonRgn(aPoints.data(), int(aPoints.size()), ALTERNATE);
    std::vector<EffectPointF> polygon;
    for (const POINT& p : aPoints)
        polygon.push_back({double(p.x), double(p.y)});
    return PolygonOrEmpty(Rounded(CutToBox(polygon, aBound)));
}

// Takes a logical box and returns the ellipse in it as a device region that the caller owns. GDI
// draws the ellipse while its box is near the bound; beyond that a cut polygon stands in. An
// ellipse that encloses the whole canvas comes out as the grown bound itself.
HRGN DeviceEllipse(HDC aDc, const RECT& aBound, int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom)
{
    POINT p[2] = {{Int(double(aLeft)), Int(double(aTop))}, {Int(double(aRight)), Int(double(aBottom))}};
    LPtoDP(aDc, p, 2);
    const double l = std::min(p[0].x, p[1].x), t = std::min(p[0].y, p[1].y), r = std::max(p[0].x, p[1].x),
                 b = std::max(p[0].y, p[1].y);
    if (Near(aBound, l, t, r, b))
        return CreateEllipticRgn(int(l), int(t), int(r), int(b));
    // Far beyond the canvas: the ellipse as a polygon of half-degree steps, cut to the canvas.
    std::vector<EffectPointF> polygon;
    // The centre and radii are doubles, so boxes with an odd width keep their true middle.
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    for (int k = 0; k < 720; ++k) {
        // k counts half degrees: k = 180 gives 90 degrees and k = 719 gives 359.5. CutToBox joins
        // the last point to the first.
        const double a = k * kEffectPi / 360.0;
        polygon.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return PolygonOrEmpty(Rounded(CutToBox(polygon, aBound)));
}

// One pie of centre (aX, aY) from aStart through aSweep degrees, cut to the box grown by a unit, added to the open
// path as a polygon: its points stay small however far the centre and the radius reach.
void ClippedPie(HDC aDc, const RECT& aBox, double aX, double aY, double aRadius, double aStart, double aSweep)
{
    std::vector<EffectPointF> pie{{aX, aY}};
    // One chord for each started degree: a sweep of 22.5 gives 23 steps. A sweep under one degree
    // still gets one chord, which also keeps the division by steps valid.
    const int steps = std::max(1, int(std::ceil(aSweep)));
    for (int k = 0; k <= steps; ++k) {
        const double a = (aStart + aSweep * k / steps) * kEffectPi / 180.0;
        // The sine is subtracted because y grows downwards, so angles turn counterclockwise on the
        // screen as they do in AngleArc, which draws the pies that need no cut.
        pie.push_back({aX + aRadius * std::cos(a), aY - aRadius * std::sin(a)});
    }
    const std::vector<POINT> points = Rounded(CutToBox(pie, aBox));
    // Nothing of the pie is left over the canvas, so the path gets no figure for it.
    if (points.size() < 3)
        return;
    MoveToEx(aDc, points[0].x, points[0].y, nullptr);
    // The first point is already the current position, so the polyline starts with the second, and
    // CloseFigure draws the side back.
    PolylineTo(aDc, points.data() + 1, DWORD(points.size() - 1));
    CloseFigure(aDc);
}

// The clip of one routine call: set it to a figure, or hide figures from the target's rectangle.
struct EffectClip
{
    HDC dc;
    // Points at the caller's region handle. What ends up there outlives this struct and belongs to
    // the caller; the struct itself frees only the regions handed to its methods.
    HRGN* clip;
    QDXEffectState& s;
    RECT bound; // what the target can paint, device pixels

    // Takes over aRegion. It becomes the clip if there is none yet; a clip that is already there
    // stays, and the new region is deleted so its handle doesn't leak. Don't use the handle after
    // the call.
    void Set(HRGN aRegion)
    {
        if (*clip == nullptr)
            *clip = aRegion;
        else
            DeleteObject(aRegion);
        s.flags |= kQDXStateClip;
    }
    // Takes over aRegion and subtracts it. With no clip yet it starts from the target's rectangle
    // as the state holds it at that moment, so a routine that moves or resizes the target before
    // the first call changes the starting area. Later calls go on subtracting from the same
    // region, which is how strips and bars add up.
    void Hide(HRGN aRegion)
    {
        if (*clip == nullptr)
            *clip = DeviceRect(dc, s.x, s.y, int64_t(s.x) + s.width, int64_t(s.y) + s.height);
        CombineRgn(*clip, *clip, aRegion, RGN_DIFF);
        DeleteObject(aRegion);
        s.flags |= kQDXStateClip;
    }
    // Takes logical corners in either order, since DeviceRect sorts them. Parts outside the clip
    // are harmless, and a rectangle without area hides nothing.
    void HideRect(int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom)
    {
        Hide(DeviceRect(dc, aLeft, aTop, aRight, aBottom));
    }
};

// Moves from aFrom to aTo by whole-number percent and hits both ends exactly. From 200 to 50 at 33
// percent, -150 * 33 / 100 truncates to -49 and the result is 151. Percentages within 0 to 100
// keep the result between the two bytes.
BYTE Mix(BYTE aFrom, BYTE aTo, int aPercent)
{
    return BYTE(aFrom + (int(aTo) - int(aFrom)) * aPercent / 100);
}

void MixColour(const BYTE aFrom[3], const BYTE aTo[3], int aPercent, BYTE aOut[3])
{
    for (int i = 0; i < 3; ++i)
        aOut[i] = Mix(aFrom[i], aTo[i], aPercent);
}

void TargetColour(const CQDXEffect& aEffect, BYTE aOut[3])
{
    // The lowest byte is the first channel, as in a COLORREF: 0x00FF8040 gives 64, 128, 255. The
    // const_cast is there to call GetBlock; the block is only read.
    const DWORD c = const_cast<CQDXEffect&>(aEffect).GetBlock().colorTo;
    aOut[0] = BYTE(c & 0xFF), aOut[1] = BYTE((c >> 8) & 0xFF), aOut[2] = BYTE((c >> 16) & 0xFF);
}

// Turns the hue and keeps saturation and lightness. One subtraction is enough as long as the hue
// and the turn are each at most 360: 300 plus 120 gives 420 and wraps to 60.
void TurnHue(const BYTE aIn[3], double aDegrees, BYTE aOut[3])
{
    float hsl[3];
    QDXRgbToHslF(aIn[0], aIn[1], aIn[2], hsl);
    double hue = hsl[0] + aDegrees;
    if (hue > 360)
        hue -= 360;
    QDXHslToRgb(float(hue), hsl[1], hsl[2], aOut);
}

// Works on the 0 to 100 lightness scale and stops at its ends: a lightness of 20 darkened by 25
// gives 0, not -5.
void ChangeLightness(const BYTE aIn[3], double aDelta, bool aLighten, BYTE aOut[3])
{
    float hsl[3];
    QDXRgbToHslF(aIn[0], aIn[1], aIn[2], hsl);
    const double l = aLighten ? std::min(100.0, hsl[2] + aDelta) : std::max(0.0, hsl[2] - aDelta);
    QDXHslToRgb(hsl[0], hsl[1], float(l), aOut);
}

// A random effect's direction: one of the routine's own values when the block holds another.
BYTE Direction(CQDXEffect& aEffect, std::initializer_list<BYTE> aValues)
{
    QDXEffectBlock& b = aEffect.GetBlock();
    // The drawn direction is written back to the block, so the next frames find a listed value and
    // go the same way; without that the direction would change from frame to frame. Other effect
    // types get their stored direction even when it isn't listed, and the routines' last branches
    // deal with it. The list must not be empty, as its size is the divisor.
    if (b.effectType == 24 && std::find(aValues.begin(), aValues.end(), b.direction) == aValues.end())
        b.direction = aValues.begin()[QDXRand() % int(aValues.size())];
    return b.direction;
}

} // namespace

// Converts a hue in degrees and a saturation and lightness in percent to three bytes. Fractions
// are cut off, not rounded, so a grey of lightness 50 gives 127.
void QDXHslToRgb(float aHue, float aSaturation, float aLightness, BYTE aOut[3])
{
    auto clamp = [](double aValue) { return BYTE(std::clamp(aValue, 0.0, 255.0)); };
    const double s = aSaturation / 100.0, l = aLightness / 100.0;
    if (aSaturation == 0) {
        aOut[0] = aOut[1] = aOut[2] = clamp(aLightness * 255.0 / 100.0);
        return;
    }
    // m1 is the lowest and m2 the highest channel value. Saturation 100 at lightness 50 gives m2 =
    // 1 and m1 = 0, the full range.
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    auto channel = [&](double aTurn) {
        double h = aHue / 360.0 + aTurn;
        // Taking off the floor wraps the hue into 0 to 1 from both sides. For hue 0 the third
        // channel starts at -1/3 and becomes 2/3, which lands on m1.
        h -= std::floor(h);
        double v = m1;
        if (h < 1.0 / 6)
            v = m1 + (m2 - m1) * h * 6;
        else if (h < 0.5)
            v = m2;
        else if (h < 2.0 / 3)
            v = m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
        return clamp(v * 255.0);
    };
    aOut[0] = channel(1.0 / 3), aOut[1] = channel(0), aOut[2] = channel(-1.0 / 3);
}

// Turns a path text into a dense list of points that the motion can step through. Coordinates are
// fractions of aW and aH measured from a base point: with a centre x of 200 and aW of 1000, an a
// of 0.5 gives x = 700. GDI flattens the curves in a memory DC, and then long segments are filled
// with extra points. The result is empty when no DC can be made.
std::vector<POINT> QDXBuildMotionPath(const std::u16string& aText, POINT aCentre, int aW, int aH)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return {};
    // Inside this bracket the move, line and curve calls are recorded in the path and not drawn.
    BeginPath(dc);
    // The base starts at the centre. Only the small letters l, c and z move it, to the point they
    // reach, so two commands "l 0.1 0" in a row go 0.2 of aW to the right.
    double baseX = aCentre.x, baseY = aCentre.y;
    double startA = 0, startB = 0;
    bool started = false;
    size_t i = 0;
    // Shares i with the loop below, which goes on from wherever the parser leaves it. Characters
    // that are no command are passed over one by one.
    auto number = [&]() { return QDXParseNextNumber(aText.c_str(), &i); };
    auto point = [&](double aA, double aB) { return POINT{Int(baseX + aW * aA), Int(baseY + aH * aB)}; };
    while (i < aText.size()) {
        const char16_t c = aText[i++];
        if (c == u'M') {
            // The two numbers are read in separate declarators because those run from left to
            // right; as arguments of one call their order would not be fixed.
            const double a = number(), b = number();
            const POINT to = point(a, b);
            if (!started) {
                MoveToEx(dc, to.x, to.y, nullptr);
                startA = a, startB = b, started = true;
            } else {
                // A later M draws a line instead of jumping, so the path stays one connected
                // figure.
                LineTo(dc, to.x, to.y);
            }
        } else if (c == u'L' || c == u'l') {
            const double a = number(), b = number();
            const POINT to = point(a, b);
            // A path may begin without an M; its first point then serves as the start.
            if (!started)
                MoveToEx(dc, to.x, to.y, nullptr), started = true;
            else
                LineTo(dc, to.x, to.y);
            if (c == u'l')
                baseX = to.x, baseY = to.y;
        } else if (c == u'C' || c == u'c') {
            POINT bezier[3];
            // Two control points and the end point. All three use the same base, which moves only
            // after the whole curve.
            for (POINT& p : bezier) {
                const double a = number(), b = number();
                p = point(a, b);
            }
            // PolyBezierTo begins at the current position, so a curve with nothing before it
            // begins at its own first control point.
            if (!started)
                MoveToEx(dc, bezier[0].x, bezier[0].y, nullptr), started = true;
            PolyBezierTo(dc, bezier, 3);
            if (c == u'c')
                baseX = bezier[2].x, baseY = bezier[2].y;
        } else if (c == u'Z' || c == u'z') {
            const POINT to = point(startA, startB);
            if (started)
                LineTo(dc, to.x, to.y);
            if (c == u'z')
                baseX = to.x, baseY = to.y;
        }
    }
    EndPath(dc);
    // Replaces curves by short straight segments, so that the points read next all lie along the
    // path and no control points are among them.
    FlattenPath(dc);
    // A call with size 0 asks for the number of points; an error gives -1, which the max below
    // turns into an empty list.
    const int count = GetPath(dc, nullptr, nullptr, 0);
    std::vector<POINT> flat(size_t(std::max(count, 0)));
    std::vector<BYTE> types(flat.size());
    if (count > 0)
        GetPath(dc, flat.data(), types.data(), count);
    DeleteDC(dc);
    if (flat.size() < 2)
        return flat;
    // Points spread evenly: each segment gets extra points by its length in steps of the smallest one.
    int64_t mx = 0, my = 0;
    for (size_t k = 1; k < flat.size(); ++k) {
        const int64_t dx = std::llabs(int64_t(flat[k].x) - flat[k - 1].x);
        const int64_t dy = std::llabs(int64_t(flat[k].y) - flat[k - 1].y);
        if (dx != 0 && (mx == 0 || dx < mx))
            mx = dx;
        if (dy != 0 && (my == 0 || dy < my))
            my = dy;
    }
    std::vector<int64_t> extra(flat.size(), 0);
    int64_t total = 0;
    for (size_t k = 1; k < flat.size(); ++k) {
        const int64_t dx = std::llabs(int64_t(flat[k].x) - flat[k - 1].x);
        const int64_t dy = std::llabs(int64_t(flat[k].y) - flat[k - 1].y);
        // The axis that needs more points decides. With steps of 10 and 100 along x, the first
        // segment gets none, as 10 is not above 10, and the second gets 100 / 10 = 10.
        int64_t e = 0;
        if (mx != 0 && dx > mx)
            e = dx / mx;
        if (my != 0 && dy > my)
            e = std::max(e, dy / my);
        extra[k] = e;
        total += e;
    }
    // A short path text must not grow into millions of points: the extra points shrink to fit the cap.
    const int64_t room = int64_t(kQDXMotionPathMaxPoints) - int64_t(std::min(flat.size(), kQDXMotionPathMaxPoints));
    if (total > room)
        for (int64_t& e : extra)
            e = room > 0 ? e * room / total : 0;
    std::vector<POINT> out;
    out.reserve(std::min<size_t>(flat.size() + size_t(std::min(total, room)), kQDXMotionPathMaxPoints));
    out.push_back(flat[0]);
    for (size_t k = 1; k < flat.size() && out.size() < kQDXMotionPathMaxPoints; ++k) {
        const double dx = double(flat[k].x) - flat[k - 1].x, dy = double(flat[k].y) - flat[k - 1].y;
        // The divisor is one more than the number of extra points because they split the segment
        // into that many parts: three of them stand at 1/4, 1/2 and 3/4, and the segment's own end
        // follows.
        for (int64_t j = 1; j <= extra[k] && out.size() < kQDXMotionPathMaxPoints; ++j)
            out.push_back(POINT{Int(flat[k - 1].x + dx * double(j) / double(extra[k] + 1)),
                                Int(flat[k - 1].y + dy * double(j) / double(extra[k] + 1))});
        if (out.size() < kQDXMotionPathMaxPoints)
            out.push_back(flat[k]);
    }
    return out;
}

void QDXEffectMotionPath(QDXEffectState& aState, CQDXEffect& aEffect, const CQDXStringObject* aPath, int aW, int aH,
                         void* aContext)
{
    // The path text must be in encoding 1, two bytes a character. Otherwise, or without a target
    // DC, the state stays untouched.
    if (aPath == nullptr || aPath->GetHeader().encoding != 1 || TargetOf(aContext) == nullptr)
        return;
    int32_t ox = 0, oy = 0;
    // The first call builds the points around the effect's centre and stores them in the effect;
    // later calls reuse them. Parsing and flattening then happen once and not on every frame,
    // unless the text yields no points.
    if (aEffect.GetPoints().empty()) {
        const QDXRecordBuffer& text = aPath->GetText();
        // The length counts bytes, so an odd last byte is dropped. The bytes are copied because
        // the buffer need not be aligned for char16_t.
        std::u16string chars(text.m_nLength / 2, u'\0');
        if (!chars.empty())
            std::memcpy(chars.data(), text.m_pData, chars.size() * 2);
        aEffect.SetPoints(QDXBuildMotionPath(chars, aEffect.GetCentre(), aW, aH));
    } else {
        // The stored points belong to the centre they were built around. If the target's centre
        // has moved since, from x = 500 to x = 520 for example, the whole path shifts by that 20.
        ox = aState.x + aState.width / 2 - aEffect.GetCentre().x;
        oy = aState.y + aState.height / 2 - aEffect.GetCentre().y;
    }
    const std::vector<POINT>& points = aEffect.GetPoints();
    if (points.empty()) {
        QDXTrace("EffectOfCustom.path error");
        return;
    }
    const QDXEffectBlock& b = aEffect.GetBlock();
    int r = aState.percent;
    // The two reversals cancel out: 30 becomes 70 with one of them and 30 again with both.
    if (b.pathReversed != 0)
        r = 100 - r;
    if (b.autoReverse != 0 && aEffect.GetToggle() != 0)
        r = 100 - r;
    const double n = double(points.size());
    // A position in the point list with a fraction: 5 points at 30 percent give 4 * 0.3 = 1.2,
    // which is a fifth of the way from point 1 to point 2.
    const double pos = (n - 1) * r / 100.0;
    QDXTrace("EffectOfCustom.path percent:%ld,current percent:%ld,point:%ld.", long(aState.percent), long(r),
             long(pos));
    POINT at = points.front();
    // Close to the end the last point is taken as it is. That also keeps points[i + 1] below
    // inside the list, and it covers a list with a single point.
    if (pos > n - 1 - 0.005) {
        at = points.back();
    } else if (pos >= 0.005) {
        const size_t i = size_t(pos);
        const double f = pos - double(i);
        at = POINT{Int(points[i].x + (double(points[i + 1].x) - points[i].x) * f),
                   Int(points[i].y + (double(points[i + 1].y) - points[i].y) * f)};
    }
    // Assigned, not added, so flags already in the state are dropped.
    aState.flags = kQDXStatePosition;
    // The path leads the target's centre, so half the size comes off to get its corner.
    aState.x = at.x + ox - aState.width / 2;
    aState.y = at.y + oy - aState.height / 2;
    aState.centreX = at.x + ox, aState.centreY = at.y + oy;
}

// Applies the effect with code aCode at aState.percent. The state comes in with the target's
// resting geometry and incoming colours; a routine overwrites the fields it animates and raises
// flags for the renderer to read. Figures that hide parts of the target go through EffectClip into
// *aClip, which the caller owns afterwards. A return before any write leaves the target as it was
// passed in.
void QDXRunEffectRoutine(WORD aCode, QDXEffectState& aState, HRGN* aClip, int aW, int aH, CQDXEffect& aEffect,
                         void* aContext)
{
    QDXEffectState& s = aState;
    // p is the part done and q the part left, both in percent. Most entrances are written as the
    // resting value plus an offset times q, so the offset fades to nothing at the end.
    const int p = s.percent, q = 100 - p;
    // Copies of the resting geometry, taken before any field is written, so a formula can still
    // use the old x after s.x has changed. They are 64 bits wide because products such as h * p
    // would overflow 32 bits for large shapes.
    const int64_t x = s.x, y = s.y, w = s.width, h = s.height;
    const int64_t W = aW, H = aH;
    QDXEffectBlock& block = aEffect.GetBlock();
    const bool exit = block.exit != 0;
    HDC dc = TargetOf(aContext);
    // Without a DC the bound is an empty rectangle. Each routine that builds a figure checks dc
    // before it uses the clip.
    EffectClip clip{dc, aClip, s, dc != nullptr ? DeviceBound(dc, W, H) : RECT{}};
    // Must run after the position and size are written, since it derives the centre from them. The
    // sum is made in double so that saturated coordinates don't overflow.
    auto done = [&](DWORD aFlags) {
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        s.flags |= aFlags;
    };
    // The common guards of the entrances: nothing left to do at the end, or nothing to move.
    const bool still = p == 100 || w == 0 || h == 0;
    switch (aCode) {
    case 2: // fly
    case 7: { // crawl
        if (p == 100)
            return;
        const BYTE d = aCode == 2 ? Direction(aEffect, {1, 2, 3, 4, 6, 7, 8, 9}) : Direction(aEffect, {1, 2, 3, 4});
        // Numbers 1 to 4 are the sides above, right, below and left. 6 to 9 are the corners, each
        // raising two of the flags, so 7 moves along both axes at once.
        const bool above = d == 1 || d == 6 || d == 7, right = d == 2 || d == 7 || d == 8;
        const bool below = d == 3 || d == 8 || d == 9, left = d == 4 || d == 6 || d == 9;
        if (above)
            s.y = Int(double(y - (y + h) * q / 100));
        if (right)
            s.x = Int(double(x + (W - x) * q / 100));
        if (below)
            s.y = Int(double(y + (H - y) * q / 100));
        if (left)
            s.x = Int(double(x - (x + w) * q / 100));
        done(kQDXStatePosition);
        return;
    }
    case 4: { // box
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {19, 20});
        if ((d == 19 && !exit) || (d == 20 && exit)) {
            // Here the visible part is a frame that closes inwards. The hidden middle starts as
            // the whole rectangle; with w = 200 and p = 25 it still runs from x + 25 to x + 175.
            clip.Set(DeviceRect(dc, x, y, x + w, y + h));
            clip.HideRect(x + p * (w / 2) / 100, y + (h / 2) * p / 100, x + w - p * (w / 2) / 100,
                          y + h - (h / 2) * p / 100);
        } else {
            // The opposite way a box opens from the middle: with w = 200 and p = 25, mx is 75 and
            // the columns from x + 75 to x + 125 show. The ring around it is hidden, rather than
            // the box set, so that a clip already present is narrowed too.
            const int64_t mx = (w / 2) * q / 100, my = (h / 2) * q / 100;
            HRGN ring = DeviceRect(dc, x, y, x + w, y + h);
            HRGN inner = DeviceRect(dc, x + mx, y + my, x + w - mx, y + h - my);
            CombineRgn(ring, ring, inner, RGN_DIFF);
            DeleteObject(inner);
            clip.Hide(ring);
        }
        done(kQDXStateClip);
        return;
    }
    case 9: { // dissolve
        if (still || dc == nullptr)
            return;
        const std::vector<RECT>& cells = aEffect.GetCells();
        // The order of the cells in the list is the order in which they appear. 200 cells at 50
        // percent show 200 * 0.5 - 1 = 99 of them.
        const int64_t shown = std::max<int64_t>(0, int64_t(double(cells.size()) * p / 100.0 - 1));
        // The union starts empty and is set even when no cell is due, so the target is hidden
        // then. With no clip at all it would show whole.
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        for (int64_t i = 0; i < shown && i < int64_t(cells.size()); ++i) {
            const RECT& c = cells[size_t(i)];
            HRGN one = DeviceRect(dc, c.left, c.top, c.right, c.bottom);
            CombineRgn(all, all, one, RGN_OR);
            DeleteObject(one);
        }
        clip.Set(all);
        done(kQDXStateClip);
        return;
    }
    case 10: // fade
        if (still)
            return;
        s.transparency = float(q);
        done(kQDXStateTransparency);
        return;
    case 11: // flash once
        if (still || dc == nullptr || (exit && p == 100))
            return;
        // The target shows whole below 50 and its rectangle is hidden from 50 on; the guard above
        // ends the routine at 100.
        if (p >= 50)
            clip.HideRect(x, y, x + w, y + h);
        done(kQDXStateClip);
        return;
    case 15: { // spiral
        if (p == 100)
            return;
        // Grows from a fifth of the size to the whole: a height of 500 is 300 at p = 50. The
        // fifths are divided first, so a few units can be lost.
        s.height = Int(double((h * 4 / 5) * p / 100 + h / 5));
        s.width = Int(double((w * 4 / 5) * p / 100 + w / 5));
        const double X = double(x), Y = double(y), Wd = double(W), Hd = double(H);
        if (!exit) {
            // The entrance runs along two arcs. Up to 60 the angle falls from pi to 0 and x goes
            // from -w / 4 to g on an arc three fifths as high as it is wide. After that the angle
            // falls from about phi + pi towards phi on a second, smaller arc.
            const double a = (X + Wd / 2) / 2, g = 2 * a - double(w) / 4, r = std::fabs(g - X);
            // With g equal to X the quotient would divide by zero; a quarter turn is the limit
            // that atan approaches.
            const double phi = g != X ? std::atan((X / 20 + 1000) / (g - X)) : kEffectPi / 2;
            const double d = Y - (X / 20 + 1000);
            if (p > 60) {
                s.x = Int((g + X) / 2 - std::cos((100 - p) * kEffectPi / 40 + phi) * r / 2);
                s.y = Int(std::sin(phi + (100 - p) * kEffectPi / 40) * r / 2 + (Y + d) / 2);
            } else {
                s.x = Int(std::cos((60 - p) * kEffectPi / 60) * a + (a - double(w) / 4));
                s.y = Int(d - std::sin((60 - p) * kEffectPi / 60) * (a * 3 / 5));
            }
        } else {
            // The exit uses arcs of the same kind with the axes swapped: the wide swing goes along
            // y. At p = 0, y is about H + h / 4, which is below the page.
            const double v = Y, t = (Hd + Hd / 2 - v) / 2, c = double(h) / 4, e = (Hd - v) / 20 + 1000;
            const double u = X - e, B = std::fabs(2 * t + v - c - Hd), D = std::atan((c + Hd - 2 * t - v) / e);
            if (p > 60) {
                s.y = Int(std::cos((p - 60) * kEffectPi / 40 + kEffectPi - D) * B / 2 + (c + v + Hd - 2 * t) / 2);
                s.x = Int((B / 2) * std::sin((p - 60) * kEffectPi / 40 + kEffectPi - D) + (X + u) / 2);
            } else {
                s.y = Int((c + Hd - t) - std::cos((60 - p) * kEffectPi / 60) * t);
                s.x = Int(std::sin((60 - p) * kEffectPi / 60) * (t * 3 / 5) + u);
            }
        }
        QDXTrace("EffectOfSpiral.percent:%d", p);
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 22: { // wipe
        if (still || dc == nullptr)
            return;
        BYTE d = Direction(aEffect, {1, 2, 3, 4});
        // An exit uses the opposite side: 1 and 3 change places, and so do 2 and 4. The branches
        // below then need no exit case.
        if (exit)
            d = d == 1 ? 3 : d == 2 ? 4 : d == 3 ? 1 : d == 4 ? 2 : d;
        // For 1 the part below the line is hidden, so the target appears from the top down: with h
        // = 400 and p = 25 its top 100 units show. The other three sides work alike.
        if (d == 1)
            clip.HideRect(x, y + h * p / 100, x + w, y + h);
        else if (d == 2)
            clip.HideRect(x, y, x + q * w / 100, y + h);
        else if (d == 3)
            clip.HideRect(x, y, x + w, y + q * h / 100);
        else if (d == 4)
            clip.HideRect(x + w * p / 100, y, x + w, y + h);
        done(kQDXStateClip);
        return;
    }
    case 23: { // zoom: its formulas apply at p = 100 too
        if (w == 0 || h == 0)
            return;
        const BYTE d = Direction(aEffect, {19, 20, 29, 30, 32, 34});
        const int64_t sq = q;
        // Grows from a point at the target's own middle. The corner moves by half of what the size
        // still lacks, which keeps the centre in place.
        if ((d == 19 && !exit) || (d == 20 && exit)) {
            s.height = Int(double(h * p / 100)), s.width = Int(double(w * p / 100));
            s.x = Int(double(x + (w / 2) * sq / 100)), s.y = Int(double(y + (h / 2) * sq / 100));
        } else if ((d == 20 && !exit) || (d == 19 && exit)) {
            s.height = Int(double(h + sq * h * 3 / 100)), s.width = Int(double(w + sq * w / 100));
            s.x = Int(double(x + (w / -2) * sq / 100)), s.y = Int(double(y + (h * -3 / 2) * sq / 100));
        } else if ((d == 29 && !exit) || (d == 32 && exit)) {
            s.height = Int(double((h / 3) * p / 100 + h * 2 / 3)), s.width = Int(double((w / 3) * p / 100 + w * 2 / 3));
            s.x = Int(double(x + (w / 6) * sq / 100)), s.y = Int(double(y + (h / 6) * sq / 100));
        } else if ((d == 32 && !exit) || (d == 29 && exit)) {
            s.height = Int(double(h + (h / 3) * sq / 100)), s.width = Int(double(w + (w / 3) * sq / 100));
            s.x = Int(double(x + (w / -6) * sq / 100)), s.y = Int(double(y + (h / -6) * sq / 100));
        } else if ((d == 30 && !exit) || (d == 33 && exit)) {
            s.height = Int(double(h * p / 100)), s.width = Int(double(w * p / 100));
            s.x = Int(double(x + (W / 2 - x) * sq / 100)), s.y = Int(double(y + (H / 2 - y) * sq / 100));
        } else {
            s.height = Int(double(h + sq * h * 7 / 100)), s.width = Int(double(w + sq * w * 7 / 100));
            s.x = Int(double(x + (w * -7 / 2) * sq / 100)), s.y = Int(double(y + sq * (H - y) / 100));
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 3: { // blinds
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {16, 17});
        // The target is cut into six strips. Under 6 units along the chosen axis a strip would
        // have no width, so the target is then left whole.
        const uint32_t e = uint32_t((d == 17 ? w : h) / 6);
        if (e == 0)
            return;
        // The far part of each strip is hidden: with strips of 60 at q = 50, the first one shows 0
        // to 30 and hides 30 to 60. All six open at the same time.
        const int64_t hidden = int64_t(uint32_t(q) * e / 100u);
        for (int j = 1; j <= 6; ++j) {
            if (d == 17)
                clip.HideRect(x + j * int64_t(e) - hidden, y, x + j * int64_t(e), y + h);
            else
                clip.HideRect(x, y + j * int64_t(e) - hidden, x + w, y + j * int64_t(e));
        }
        done(kQDXStateClip);
        return;
    }
    case 6: { // circle
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {19, 20});
        // At aP = 0 the ellipse's box reaches a fifth of the size past each side, because an
        // ellipse that just fits the rectangle would leave its corners out. At 100 it has shrunk
        // to the centre. With w = 200 and aP = 50 it runs from x + 30 to x + 170.
        const int64_t c = w / 5, e = h / 5;
        auto ellipse = [&](int64_t aP) {
            return DeviceEllipse(dc, clip.bound, x + aP * (c + w / 2) / 100 - c, y + aP * (e + h / 2) / 100 - e,
                                 x + w + c - aP * (c + w / 2) / 100, y + h + e - aP * (e + h / 2) / 100);
        };
        // One way hides an ellipse that shrinks as p grows, so the target appears from the edge
        // inwards. The other way shows an ellipse that grows as q falls, from the middle outwards.
        if ((d == 19 && !exit) || (d == 20 && exit))
            clip.Hide(ellipse(p));
        else
            clip.Set(ellipse(q));
        done(kQDXStateClip);
        return;
    }
    case 8: { // diamond
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {19, 20});
        // These are full diagonals, twice the size at q = 100, and half of each goes to diamond.
        // Half diagonals of w and h are just enough for the sides to pass through the rectangle's
        // corners, so the whole target is covered.
        const int64_t e = int64_t(uint32_t(q) * uint32_t(w) * 2u / 100u),
                      f = int64_t(uint32_t(q) * uint32_t(h) * 2u / 100u);
        if (e == 0 || f == 0)
            return;
        const int64_t cx = x + w / 2, cy = y + h / 2;
        auto diamond = [&](int64_t aHalfX, int64_t aHalfY) {
            return DevicePolygon(dc, clip.bound,
                                 {{LONG(cx + aHalfX), LONG(cy)},
                                  {LONG(cx), LONG(cy - aHalfY)},
                                  {LONG(cx - aHalfX), LONG(cy)},
                                  {LONG(cx), LONG(cy + aHalfY)}});
        };
        if ((d == 19 && !exit) || (d == 20 && exit))
            clip.Hide(diamond(e / 2, f / 2));
        else
            clip.Set(diamond(int64_t(uint32_t(w) * uint32_t(p) * 2u / 100u) / 2,
                             int64_t(uint32_t(h) * uint32_t(p) * 2u / 100u) / 2));
        done(kQDXStateClip);
        return;
    }
    case 12: { // peek
        if (still)
            return;
        const BYTE d = Direction(aEffect, {1, 2, 3, 4});
        // The clip stays at the resting place while the target moves under it, so the target
        // slides out from behind its own edge. Without a DC it still moves, but nothing is cut
        // off.
        if (dc != nullptr)
            clip.Set(DeviceRect(dc, x, y, x + w, y + h));
        // The starting offset is one whole height or width: at p = 0 with direction 1 the target
        // lies just above its own place.
        if (d == 1)
            s.y = Int(double(y - q * h / 100));
        else if (d == 2)
            s.x = Int(double(x + q * w / 100));
        else if (d == 3)
            s.y = Int(double(y + q * h / 100));
        else if (d == 4)
            s.x = Int(double(x - q * w / 100));
        done(kQDXStateClip | kQDXStatePosition);
        return;
    }
    case 13: { // plus
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {19, 20});
        // Four corner rectangles are hidden and shrink into their corners, so a cross grows from
        // the middle. With w = 200 and q = 50 each is 50 wide, and the columns between x + 50 and
        // x + 150 show.
        if ((d == 20 && !exit) || (d == 19 && exit)) {
            const int64_t e = (w / 2) * q / 100, f = (h / 2) * q / 100;
            clip.HideRect(x, y, x + e, y + f);
            clip.HideRect(x + w - e, y, x + w, y + f);
            clip.HideRect(x, y + h - f, x + e, y + h);
            clip.HideRect(x + w - e, y + h - f, x + w, y + h);
        } else {
            // The reverse: a cross is hidden whose arms grow thinner, so the target fills in from
            // its corners. The twelve points go round the cross's outline once, as one polygon.
            const int64_t e = (w / 2) * p / 100, f = (h / 2) * p / 100;
            auto pt = [](int64_t aX, int64_t aY) { return POINT{LONG(aX), LONG(aY)}; };
            clip.Hide(
                DevicePolygon(dc, clip.bound,
                              {pt(x + e, y), pt(x + e, y + f), pt(x, y + f), pt(x, y + h - f), pt(x + e, y + h - f),
                               pt(x + e, y + h), pt(x + w - e, y + h), pt(x + w - e, y + h - f), pt(x + w, y + h - f),
                               pt(x + w, y + f), pt(x + w - e, y + f), pt(x + w - e, y)}));
        }
        done(kQDXStateClip);
        return;
    }
    case 14: { // random bars
        if (still || dc == nullptr || p <= 0)
            return;
        const BYTE d = Direction(aEffect, {16, 17});
        // The cells don't hold rectangles here: the left or top of each is a bar's number, and the
        // list's order decides which bars open last.
        const std::vector<RECT>& bars = aEffect.GetCells();
        if (bars.empty())
            return;
        const double count = double(bars.size());
        // The first q percent of the list stay hidden: 20 of 50 bars at q = 40.
        const size_t hide = size_t(uint32_t(q) * uint32_t(bars.size()) / 100u);
        for (size_t i = 0; i < hide && i < bars.size(); ++i) {
            const double m = d == 17 ? bars[i].left : bars[i].top;
            // Bar number 10 of 50 over a width of 500 runs from x + 100 to x + 110. Both edges
            // come from the same formula, so neighbouring bars meet without a gap.
            if (d == 17)
                clip.HideRect(Int(double(x) + double(w) * m / count), y, Int(double(x) + double(w) * (m + 1) / count),
                              y + h);
            else
                clip.HideRect(x, Int(double(y) + double(h) * m / count), x + w,
                              Int(double(y) + double(h) * (m + 1) / count));
        }
        done(kQDXStateClip);
        return;
    }
    case 16: { // split
        if (still || dc == nullptr)
            return;
        BYTE d = Direction(aEffect, {23, 24, 25, 26});
        // An exit takes the other number of its pair: 23 with 24 for rows, 25 with 26 for columns.
        if (exit)
            d = d == 23 ? 24 : d == 24 ? 23 : d == 25 ? 26 : d == 26 ? 25 : d;
        // How far each half has opened. With h = 200 and p = 25, ph is 25: 23 hides y + 25 to y +
        // 175 and opens from the edges, while 24 shows only y + 75 to y + 125 and opens from the
        // middle.
        const int64_t ph = (h / 2) * p / 100, pw = (w / 2) * p / 100;
        if (d == 23) {
            clip.HideRect(x, y + ph, x + w, y + h - ph);
        } else if (d == 24) {
            clip.HideRect(x, y, x + w, y + h / 2 - ph);
            clip.HideRect(x, y + h / 2 + ph, x + w, y + h);
        } else if (d == 25) {
            clip.HideRect(x + pw, y, x + w - pw, y + h);
        } else if (d == 26) {
            clip.HideRect(x, y, x + w / 2 - pw, y + h);
            clip.HideRect(x + w / 2 + pw, y, x + w, y + h);
        }
        done(kQDXStateClip);
        return;
    }
    case 17: { // stretch
        if (still)
            return;
        const BYTE d = Direction(aEffect, {1, 2, 3, 4});
        // The opposite side stays fixed, so x or y moves only for directions 2 and 3. For 2 with w
        // = 200 and p = 25 the target is 50 wide at x + 150, and its right edge remains at x +
        // 200.
        if (d == 1) {
            s.height = Int(double(p * h / 100));
        } else if (d == 2) {
            s.x = Int(double(x + q * w / 100)), s.width = Int(double(p * w / 100));
        } else if (d == 3) {
            s.y = Int(double(y + q * h / 100)), s.height = Int(double(p * h / 100));
        } else if (d == 4) {
            s.width = Int(double(p * w / 100));
        } else {
            // Any other direction opens from the middle line to both sides.
            s.x = Int(double(x + (w / 2) * q / 100)), s.width = Int(double(p * w / 100));
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 19: { // swivel
        QDXTrace("EffectOfSwivel.percent:%d", p);
        if (p == 100)
            return;
        const BYTE d = Direction(aEffect, {16, 17});
        const int j = p / 20;
        // A zigzag between 0 and 20 that peaks at 20 and 60 and climbs to full size again at 100.
        // At p = 30, f is 10, so the target is at half size; taking off f / 40 of the size from
        // the middle keeps it centred.
        const int64_t f = j == 0 ? p : j == 1 ? 40 - p : j == 2 ? p - 40 : j == 3 ? 80 - p : p - 80;
        if (d == 17) {
            s.height = Int(double(h * f / 20)), s.y = Int(double(y + h / 2 - h * f / 40));
        } else {
            s.width = Int(double(w * f / 20)), s.x = Int(double(x + w / 2 - w * f / 40));
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 21: { // wheel
        if (still || dc == nullptr)
            return;
        // The spoke count is the block's amount; a random effect draws one.
        auto known = [](float aCount) {
            return aCount == 1 || aCount == 2 || aCount == 3 || aCount == 4 || aCount == 8;
        };
        if (block.effectType == 24 && !known(block.amount)) {
            const float spokes[5] = {1, 2, 3, 4, 8};
            // The drawn count is stored in the block, so later frames keep the same spokes.
            block.amount = spokes[QDXRand() % 5];
        }
        const int n = known(block.amount) ? int(block.amount) : 1;
        const int64_t cx = x + w / 2, cy = y + h / 2;
        // The radius is the whole diagonal, twice the distance from the centre to a corner, so the
        // pies reach past every corner.
        const double r = std::sqrt(double(w) * double(w) + double(h) * double(h));
        // Each spoke covers its share of the circle: 4 spokes at q = 50 sweep 45 degrees each. An
        // entrance hides this part, an exit shows it.
        const double sweep = (360.0 / n) * (exit ? p : q) / 100;
        if (sweep > 0.0001) {
            // The path is recorded in the target DC itself, which discards any path it held
            // before. Nothing is painted while the bracket is open.
            BeginPath(dc);
            const RECT box = CanvasBox(dc, W, H);
            // The same allowance as in Near, but in logical units, because paths take logical
            // coordinates.
            const double span = 2.0 * std::max(double(box.right) - box.left, double(box.bottom) - box.top);
            const bool fits = double(cx) - r >= box.left - span && double(cx) + r <= box.right + span &&
                              double(cy) - r >= box.top - span && double(cy) + r <= box.bottom + span;
            for (int i = 0; i < n; ++i) {
                if (fits) {
                    MoveToEx(dc, int(cx), int(cy), nullptr);
                    // Pies start straight up, at 90 degrees. AngleArc first draws a line from the
                    // current position, the centre, to the arc's start, and closing the figure
                    // adds the other side.
                    AngleArc(dc, int(cx), int(cy), DWORD(r), float(90 + i * 360.0 / n), float(sweep));
                    CloseFigure(dc);
                } else {
                    // A damaged shape's pie spans far beyond the canvas; only its part over the canvas matters.
                    ClippedPie(dc, box, double(cx), double(cy), r, 90 + i * 360.0 / n, sweep);
                }
            }
            EndPath(dc);
            // The region comes out in device pixels, as the clip needs, and the path is used up.
            // On failure the clip stays as it was.
            HRGN pies = PathToRegion(dc);
            if (pies != nullptr) {
                if (exit)
                    clip.Set(pies);
                else
                    clip.Hide(pies);
            }
        } else if (exit) {
            // With no sweep left to show, an exit is clipped to nothing; an entrance has nothing
            // left to hide.
            clip.Set(CreateRectRgn(0, 0, 0, 0));
        }
        done(kQDXStateClip);
        return;
    }
    case 27: { // colour reveal
        QDXTrace("EffectOfAscend.EffectOfColorReveal:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        std::memcpy(s.fillColor, to, 3);
        // Four steps of inverted channels: all three up to 20, then one channel at a time. For a
        // target of 200, 100, 50 the colour is 55, 155, 205 at p = 10 and 55, 100, 50 at p = 30.
        // Outside 1 to 80 the flag stays down.
        if (p > 0 && p <= 20)
            s.fillColor[0] = BYTE(~to[0]), s.fillColor[1] = BYTE(~to[1]), s.fillColor[2] = BYTE(~to[2]);
        else if (p > 20 && p <= 40)
            s.fillColor[0] = BYTE(~to[0]);
        else if (p > 40 && p <= 60)
            s.fillColor[1] = BYTE(~to[1]);
        else if (p > 60 && p <= 80)
            s.fillColor[2] = BYTE(~to[2]);
        else
            return;
        done(kQDXStateFillColor);
        return;
    }
    case 28: // credits
        if (p == 100 && exit)
            return;
        // Travels two page heights upwards: from y + H at p = 0 through the resting place at 50 to
        // y - H at 100. An entrance moves at 100 too.
        s.y = Int(double(int64_t(uint32_t(q) * uint32_t(H) * 2u / 100u) + y - H));
        done(kQDXStatePosition);
        return;
    case 31: // grow and turn
        if (p == 100)
            return;
        s.transparency = float(q);
        s.x = Int(double(x + w / 4 - p * (w / 4) / 100)), s.y = Int(double(y + h / 4 - p * (h / 4) / 100));
        s.height = Int(double(h / 2 + p * (h / 2) / 100)), s.width = Int(double(w / 2 + p * (w / 2) / 100));
        // Rotation is kept in tenths of a degree, with 3600 as a full turn. At p = 50 this gives
        // 450, or 45 degrees, and it falls to 0 at the end.
        s.rotation = float((90 - p * 90 / 100) * 10);
        done(kQDXStateSize | kQDXStateRotation | kQDXStateTransparency);
        return;
    case 37: // unfold
        if (p == 100)
            return;
        s.transparency = float(q);
        // Slides in over a fixed 1000 units from the left, whatever the target's size.
        s.x = Int(double(x + (p - 100) * 1000 / 100));
        done(kQDXStatePosition | kQDXStateTransparency);
        return;
    case 39: // ascend
    case 42: // descend
        if (p == 100)
            return;
        s.transparency = float(q);
        // Starts 820 units below the resting place for 39 and above it for 42; at p = 50 the
        // offset is 410.
        s.y = Int(aCode == 39 ? std::trunc(q * 820 / 100.0 + double(y)) : std::trunc(double(y) - q * 820 / 100.0));
        done(kQDXStatePosition | kQDXStateTransparency);
        return;
    case 48: // faded zoom
        if (still)
            return;
        s.transparency = float(q);
        // Grows from a third of the size around its centre: a width of 300 is 200 at p = 50, and x
        // has moved in by 50.
        s.height = Int(double(h / 3 + (h * 2 / 3) * p / 100)), s.width = Int(double(w / 3 + (w * 2 / 3) * p / 100));
        s.x = Int(double(x + w / 3 - (w / 3) * p / 100)), s.y = Int(double(y + h / 3 - (h / 3) * p / 100));
        done(kQDXStatePosition | kQDXStateSize | kQDXStateTransparency);
        return;
    case 50: // expand
        if (still)
            return;
        s.transparency = float(q);
        // Only the width changes, from three quarters to the whole. With w = 400 and p = 50 it is
        // 350 at x + 25, so the centre stays.
        s.width = Int(double(p * (w / 4) / 100 + w * 3 / 4)), s.x = Int(double(x + w / 8 - p * (w / 8) / 100));
        done(kQDXStatePosition | kQDXStateSize | kQDXStateTransparency);
        return;
    case 63: // bold flash
        QDXTrace("EffectOfAscend.EffectOfBoldFlash:%d", p);
        s.bold = 1;
        // Full transparency hides the text from 20 to 49. The centre isn't updated since nothing
        // moves.
        s.transparency = p >= 20 && p < 50 ? 100.0f : 0.0f;
        s.flags |= kQDXStateBold | kQDXStateTransparency;
        return;
    case 65: // bold reveal
        QDXTrace("EffectOfAscend.EffectOfBoldReveal:%d", p);
        s.bold = 1;
        s.flags |= kQDXStateBold;
        return;
    case 66: // brush on colour
        // Both colours change at once, without a blend over p.
        TargetColour(aEffect, s.fillColor);
        TargetColour(aEffect, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    case 67: // brush on underline
        QDXTrace("EffectOfAscend.EffectOfBrushOnUnderline:%d", p);
        s.underline = 1;
        s.flags |= kQDXStateUnderline;
        return;
    case 77: // grow with colour
        TargetColour(aEffect, s.fillColor);
        // The text grows to one and a half times its size: 1.25 at p = 50.
        s.textScale = 1 + p * 0.5f / 100;
        s.flags |= kQDXStateFillColor | kQDXStateTextScale | kQDXStatePosition;
        return;
    case 79: { // style emphasis
        QDXTrace("EffectOfAscend.EffectOfStyleEmphasis:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        s.underline = 1;
        MixColour(s.lineColorIn, to, p, s.lineColor);
        s.flags |= kQDXStateUnderline | kQDXStateLineColor;
        return;
    }
    case 81: // vertical grow
        QDXTrace("EffectOfVerticalGrow.percent:%d", p);
        std::memcpy(s.fillColor, s.fillColorIn, 3);
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        // Grows by a third until 30, holds, and shrinks back from 70. With h = 90 and p = 15 the
        // height is 105 and y moves up by 7, about half of the growth, so the middle stays put.
        if (p < 30)
            s.height = Int(double(h + p * h / 90)), s.y = Int(double(y + (p * h / 30) / -6));
        else if (p >= 70)
            s.height = Int(double(h + q * h / 90)), s.y = Int(double(y + (q * h / 30) / -6));
        else
            s.height = Int(double(h + h / 3)), s.y = Int(double(y + h / -6));
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        // At 100 the flags stay as they came in, although the fields have been written.
        if (p < 100)
            s.flags |= 0x63;
        return;
    case 25: { // boomerang
        QDXTrace("EffectOfBoomerang.percent:%d", p);
        if (p == 100)
            return;
        s.transparency = float(q);
        // The left edge of a strip a twentieth as wide as the target, standing in its middle. The
        // three legs below meet at this point.
        const int64_t g = w / 2 - w / 40;
        if (p > 50) {
            // From 51 to 55 the thin strip stands still 1000 units below its place; after 55 it
            // rises and widens to full size.
            int64_t ny = y + 1000;
            if (p > 55) {
                s.width = Int(double(w / 20 + (p - 55) * (w * 19 / 20) / 45));
                ny += (55 - p) * 1000 / 45;
                s.x = Int(double(x + g - (p - 55) * g / 45));
            } else {
                s.width = Int(double(w / 20)), s.x = Int(double(x + g));
            }
            s.y = Int(double(ny));
        } else {
            // The first leg swings in from the right and above: x falls from x + w + w / 4 to x +
            // g, y goes from y - h to y + 1000, and the turn goes from 270 to 360 degrees, with
            // 3150 at p = 25.
            s.width = Int(double(w / 3 - (w / 3 - w / 10) * p / 50));
            const int64_t e = x + w + w / 4;
            s.x = Int(double(e - (e - (x + g)) * p / 50));
            s.y = Int(double(y + p * (h + 1000) / 50 - h));
            s.rotation = float(p * 90 / 50 * 10 + 2700);
        }
        done(kQDXStatePosition | kQDXStateSize | kQDXStateRotation | kQDXStateTransparency);
        return;
    }
    case 29: // ease in
        if (still)
            return;
        if (exit) {
            s.transparency = float(q), s.x = Int(double(x + (w / -2) * q / 100));
            done(kQDXStatePosition | kQDXStateTransparency);
            return;
        }
        if (dc != nullptr)
            clip.Set(DeviceRect(dc, x + (w * 6 / 8) * q / 100, y, x + w, y + h));
        s.x = Int(double(x + (w / 3) * (p - 100) / 100));
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        // Replaces the flags instead of adding to them, so bits raised earlier, by clip.Set too,
        // are gone.
        s.flags = 0x11;
        return;
    case 30: // float
        QDXTrace("EffectOfFloat.percent:%d", p);
        if (still)
            return;
        s.transparency = float(q);
        if (p <= 70) {
            // The first leg goes from y - 3000 to y + 1000 and ends 1000 units left of the resting
            // place. The turn goes from 270 to 360 degrees.
            s.x = Int(double(x + (w / 2 + w + 1000) * (70 - p) / 70 - 1000));
            s.y = Int(double(y + 1000 - (70 - p) * 4000 / 70));
            s.rotation = float((p * 90 / 70 + 270) * 10);
        } else if (p <= 80) {
            s.x = Int(double(x - 1000)), s.y = Int(double(y + 1000));
        } else {
            // After a pause from 71 to 80, the last leg removes the offset of 1000: sh is 1000 at
            // q = 20 and 500 at q = 10, so it joins the pause without a jump.
            const int64_t sh = q * 1000 / 20;
            s.x = Int(double(x - sh)), s.y = Int(double(y + sh));
        }
        done(kQDXStatePosition | kQDXStateRotation | kQDXStateTransparency);
        return;
    case 33: // pinwheel
        if (still)
            return;
        s.transparency = float(q);
        // Half a turn back to 0 by 33, then a full turn from 360 down: 355 at p = 34 and 180 at p
        // = 66.
        s.rotation = float((p > 33 ? (33 - p) * 360 / 66 + 360 : 180 - p * 180 / 33) * 10);
        s.width = Int(double(w / 2 + p * (w / 2) / 100)), s.height = Int(double(h / 2 + p * (h / 2) / 100));
        s.x = Int(double(x + (w / 4) * q / 100)), s.y = Int(double(y + (h / 4) * q / 100));
        done(0xf);
        return;
    case 34: // rise up
        if (p == 100)
            return;
        s.transparency = float(q);
        if (p <= 80)
            s.y = Int(double(y + int64_t(uint32_t(80 - p) * 5200u / 80u)));
        else if (p <= 90)
            s.y = Int(double(y - int64_t(uint32_t(p - 80) * 5200u / 100u)));
        else
            s.y = Int(double(y - int64_t(uint32_t(q) * 5200u / 100u)));
        done(kQDXStatePosition | kQDXStateTransparency);
        return;
    case 35: // swish
        QDXTrace("EffectOfSwish.percent:%d", p);
        if (still)
            return;
        if (exit) {
            s.y = Int(double(y + (H * 8 / 9) * q / 100)), s.rotation = float(((5000 - p * 50) / 100) * 10);
        } else if (p <= 40) {
            // The swings join up: the drop ends at y - 600, the next leg rises from there to y -
            // 1200 at 60, and the third comes down to y - 600 again. The tilt goes from 315
            // through 360 to 45 degrees meanwhile.
            s.rotation = 3150, s.y = Int(double(y + p * (H - 600) / 40 - H));
        } else if (p <= 60) {
            s.y = Int(double(y - 1200 + (60 - p) * 600 / 20)), s.rotation = float(((p - 40) * 45 / 20 + 315) * 10);
        } else if (p <= 80) {
            s.y = Int(double(y - 1200 + (p - 60) * 600 / 20)), s.rotation = float((p - 60) * 45 / 20 * 10);
        } else {
            // The last leg closes the remaining 300 units and leaves the rotation as passed in.
            s.y = Int(double(y + (p - 80) * 300 / 20 - 300));
        }
        done(kQDXStatePosition | kQDXStateRotation);
        return;
    case 36: // thin line
        if (still)
            return;
        if (p > 66) {
            // Up to 66 the target is a line a twenty-fourth as high, on its middle row. Then it
            // opens: 816 is 34 * 24, so at p = 100 the added part would be 23 / 24 of h and
            // complete the height.
            s.height = Int(double(h / 24 + h * (p - 66) * 23 / 816));
            s.width = Int(double(w - int64_t(uint32_t(p - 66) * 4333u / 34u) + 4333));
            s.y = Int(double(y + h / 2 - (p - 66) * (h / 2) / 34));
        } else {
            s.width = Int(double(w + 4333)), s.height = Int(double(h / 24)), s.y = Int(double(y + h / 2));
        }
        // The slide from 6500 units on the left runs over the whole effect, independent of the two
        // phases above.
        s.x = Int(double(x - int64_t(uint32_t(q) * 6500u / 100u)));
        done(kQDXStatePosition | kQDXStateSize);
        return;
    case 38: // whip
        QDXTrace("EffectOfWhip.percent:%d", p);
        if (still)
            return;
        s.transparency = float(q);
        if (p > 60) {
            // The growing phase ends 1400 units to the right at 60, and this formula also starts
            // from 1400 at q = 40, so the two meet.
            s.x = Int(double(x + int64_t(uint32_t(q) * 1400u / 40u)));
        } else {
            s.width = Int(double(w / 3 + (w * 2 / 3) * p / 60)), s.height = Int(double(h / 3 + (h * 2 / 3) * p / 60));
            s.x = Int(double(x + (60 - p) * (w / 3) / 60 + 1400)), s.y = Int(double(y + (60 - p) * (h / 3) / 60));
        }
        done(0xb);
        return;
    case 40: { // centre revolve
        if (still)
            return;
        const int64_t sv = int64_t(uint32_t(q) * 3300u / 100u);
        s.y = Int(double(y + sv));
        // A parabola in sv. At 3300 and at 0 the subtracted term is 2475 and x is the resting one;
        // at 1650 it is 0 and the target is 2475 units to the right. The square is at most
        // 2722500, so three times that fits in 32 bits.
        s.x = Int(double(x - int64_t(uint32_t((sv - 1650) * (sv - 1650)) * 3u / 3300u) + 2475));
        done(kQDXStatePosition);
        return;
    }
    case 41: { // faded swivel
        QDXTrace("EffectOfFadedSwivel.percent:%d", p);
        if (p == 100)
            return;
        const int j = p / 25;
        // A zigzag from 25 down to 0 and back, twice: full width at 0 and 50, none at 25 and 75.
        // At p = 60, f is 15 and the width is 60 percent around the same centre.
        const int64_t f = j == 0 ? 25 - p : j == 1 ? p - 25 : j == 2 ? 75 - p : p - 75;
        s.width = Int(double(w * f / 25)), s.x = Int(double(x + w / 2 - w * f / 50));
        s.transparency = float(q);
        done(0xb);
        return;
    }
    case 43: { // sling
        QDXTrace("EffectOfSling.percent:%d", p);
        if (still)
            return;
        const int64_t e = W - w / 4;
        s.transparency = float(q);
        if (p > 40) {
            // The first phase takes x from -W to e at 40; this one goes from e back to the resting
            // x as q falls from 60. The target stays at 90 degrees until 80 and then straightens.
            s.x = Int(double(x + (e - x) * q / 60));
            s.rotation = p < 80 ? 900.0f : float(((80 - p) * 90 / 20 + 90) * 10);
        } else {
            s.x = Int(double(p * (e + W) / 40 - W)), s.rotation = 900;
        }
        done(0xd);
        return;
    }
    case 45: // stretchy
        if (still)
            return;
        s.transparency = float(q);
        s.width = Int(double(w + int64_t(uint32_t(q) * 2800u / 100u)));
        // The extra width shrinks from 2800 to 0 and the left shift from 1400 to 0, half as much,
        // so the centre stays.
        s.x = Int(double(x + int64_t(uint32_t(p) * 1400u / 100u) - 1400));
        done(0xb);
        return;
    case 46: // zip
        QDXTrace("EffectOfZip.percent:%d", p);
        if (still)
            return;
        if (p > 50) {
            const int64_t c = p - 50;
            s.transparency = 0;
            // Shrinks from four times the height and twice the width, where the first phase ended,
            // and moves from the page's middle to the resting place, which it would reach at c =
            // 50.
            s.height = Int(double(4 * h - h * c * 3 / 50)), s.width = Int(double(2 * w - w * c / 50));
            s.x = Int(double(c * (w + x - W / 2) / 50 + W / 2 - w));
            s.y = Int(double(y + H / 2 + c * (2 * h - H / 2) / 50 - 2 * h));
        } else {
            s.height = Int(double(h + p * h * 3 / 50)), s.width = Int(double(w + w * p / 50));
            s.transparency = float(100 - 2 * p);
            // Uses the size written just above, so the size must be set first.
            s.x = Int(double(W / 2 - s.width / 2)), s.y = Int(double(y + H / 2 - s.height / 2));
        }
        done(0xb);
        return;
    case 47: { // arc up
        if (still)
            return;
        s.transparency = float(q);
        s.height = Int(double(h + int64_t(uint32_t(q) * uint32_t(h) / 100u)));
        s.width = Int(double(w + int64_t(uint32_t(q) * uint32_t(w) / 100u)));
        const int64_t e = int64_t(uint32_t((H - h) / 2 + H / 4));
        if (p > 50) {
            // The second half is a half circle of radius e / 2: g runs from -90 to 90 degrees, y
            // rises from y + e to y, and at p = 75 the target is e / 2 to the right. The first
            // half slides in along y + e to the point where this begins.
            const double g = (p - 50) / 50.0 * kEffectPi - kEffectPi / 2;
            s.y = Int(std::trunc(double(y + e / 2) - std::sin(g) * double(e / 2)));
            s.x = Int(std::trunc(double(x) + double(e / 2) * std::cos(g)));
        } else {
            s.x = Int(double(x - int64_t(uint32_t(50 - p) * 6500u / 50u))), s.y = Int(double(y + e));
        }
        done(0xb);
        return;
    }
    case 49: // glide
        if (still)
            return;
        s.transparency = float(q);
        s.x = Int(double(x + (w / -6) * q / 100)), s.width = Int(double(p * w / 100));
        // The centre comes from the unrounded share p * w / 200 and not from s.width, so done
        // isn't used here.
        s.centreX = Int(double(s.x + p * w / 200)), s.centreY = Int(double(s.y) + s.height / 2);
        s.flags |= 0xa;
        return;
    case 51: // drop and turn
        if (still)
            return;
        if (exit) {
            // An exit drops downwards and stays opaque; an entrance starts with its top at -h,
            // just above the page, and fades in.
            s.y = Int(double(y + (y + 4 * h) * q / 100));
        } else {
            s.transparency = float(q), s.y = Int(double(y - (h + y) * q / 100));
        }
        // One full turn backwards, from 3600 to 0. The flags below replace those already in the
        // state.
        s.rotation = float((360 - p * 360 / 100) * 10);
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        s.flags = 0xd;
        return;
    case 52: // shimmer: at 100 too
        QDXTrace("EffectOfAscend.EffectOfShimmer:%d", p);
        if (p < 100)
            s.x = Int(double(x + p * (x + w / 8) / 60));
        // Every fifth percent the target vanishes for a step, at 0, 5, 10 and so on up to 95. At
        // 100 it is opaque.
        s.transparency = p % 5 == 0 && p < 100 ? 100.0f : 0.0f;
        s.rotation = float(p >= 50 ? p * 30 / 100 - 30 : p * 30 / -100 - 30);
        done(0xd);
        return;
    case 53: // fold
        if (still)
            return;
        s.transparency = float(q);
        // Starts without height and twice as wide, and comes from y = 2 * H. The shift of half a
        // width below keeps it centred across.
        s.height = Int(double(p * h / 100)), s.width = Int(double(w + q * w / 100));
        s.x = Int(double(x + (w / -2) * q / 100)),
        s.y = Int(double(y + int64_t(uint32_t(2 * H - y) * uint32_t(q) / 100u)));
        done(0xb);
        return;
    case 64: { // blast
        QDXTrace("EffectOfBlast.percent:%d", p);
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        const int64_t h0 = h;
        if (p <= 9) {
            // Squashes to a tenth of the height by 9 and springs back from 10. Between 20 and 98
            // it stays at one and a half times the height, a quarter higher up, so the centre
            // holds in each phase.
            s.height = Int(double((10 - p) * h / 10)), s.y = Int(double(y + p * (h0 / 2) / 10));
        } else if (p < 20) {
            s.height = Int(double((h / 2) * (p - 10) / 10 + h0)), s.y = Int(double(y + (h0 / -4) * (p - 10) / 10));
        } else if (p > 98) {
            s.height = Int(double((h / 2) * (p - 100) / 100 + h0)), s.y = Int(double(y + (h0 / -4) * (p - 100) / 100));
        } else {
            // The fill colour is blended in this phase only; the others leave s.fillColor as it
            // is.
            BYTE to[3];
            TargetColour(aEffect, to);
            MixColour(s.fillColorIn, to, p, s.fillColor);
            s.height = Int(double(h0 + h / 2)), s.y = Int(double(y + h0 / -4));
        }
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        if (p < 100)
            s.flags |= 0x63;
        return;
    }
    case 71: { // second complementary colour
        QDXTrace("EffectOfComplementaryColor2.percent:%d", p);
        BYTE to[3], f[3];
        TargetColour(aEffect, to);
        for (int i = 0; i < 3; ++i) {
            f[i] = BYTE(s.fillColorIn[i] + (int(s.fillColorIn[i]) - to[i] + 255) * p / 100);
            s.lineColor[i] = BYTE(s.lineColorIn[i] + (int(s.lineColorIn[i]) - to[i] + 255) * p / 100);
        }
        // The hue turns by up to 170 / 255 of a circle, 240 degrees. p * 170 / 100 is whole-number
        // division, so the turn moves in small steps.
        TurnHue(f, p * 170 / 100 / 255.0 * 360, s.fillColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 74: { // desaturate
        QDXTrace("EffectOfDesaturate.percent:%d", p);
        auto desaturate = [&](const BYTE aIn[3], BYTE aOut[3]) {
            float hsl[3];
            QDXRgbToHslF(aIn[0], aIn[1], aIn[2], hsl);
            // 70.588235 is 180 / 255 in percent, the most that can be taken off, so the result
            // can't fall below 0. A saturation of 90 at p = 50 becomes 54.7, while one at or under
            // the limit goes to grey at once.
            const double sat = hsl[1] > 70.588235 ? hsl[1] - p * 180 / 100 / 255.0 * 100 : 0;
            QDXHslToRgb(hsl[0], float(sat), hsl[2], aOut);
        };
        desaturate(s.fillColorIn, s.fillColor);
        desaturate(s.lineColorIn, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 75: // flash bulb
        QDXTrace("EffectOfFlashBulb.percent:%d", p);
        if (p == 100)
            return;
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        // Swells until 50 and returns: the size peaks at 5 percent over and the transparency at
        // 50. The shifts are half of the growth, so the centre holds.
        if (p >= 50) {
            const int64_t e = q * h;
            s.height = Int(double(h + e / 1000)), s.width = Int(double(w + q * w / 1000));
            s.transparency = float(q);
            s.x = Int(double(x + (q * w) / -2000)), s.y = Int(double(y + (e / 50) / -40));
        } else {
            s.height = Int(double(h + p * h / 1000)), s.width = Int(double(w + p * w / 1000));
            s.transparency = float(p);
            s.x = Int(double(x + p * w / -2000)), s.y = Int(double(y + (p * h / 50) / -40));
        }
        done(0x2b);
        return;
    case 80: { // teeter
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        int64_t angle = 0;
        if (p <= 24) {
            // The cap is written to the state, so the caller sees a percent of 15 while p runs
            // from 16 to 24. Blend and tilt stand still for that time.
            if (s.percent > 15)
                s.percent = 15;
            BYTE to[3];
            TargetColour(aEffect, to);
            MixColour(s.fillColorIn, to, s.percent, s.fillColor);
            angle = s.percent * 5 / 15;
        } else {
            std::memcpy(s.fillColor, s.fillColorIn, 3);
            const int64_t m = -5 * p;
            // Rocks between 5 degrees one way and 355 degrees, which is 5 the other way, in steps
            // of ten percent. It passes level near 34, 54 and 74, and from 85 climbs from 355 back
            // to 360. The divisions truncate, so angles are whole degrees.
            angle = p <= 34   ? (m + 175) / 10
                    : p <= 44 ? (m + 225) / 10 + 355
                    : p <= 54 ? (5 * p - 225) / 10 + 355
                    : p <= 64 ? (5 * p - 275) / 10
                    : p <= 74 ? (m + 375) / 10
                    : p <= 84 ? (m + 425) / 10 + 355
                              : (5 * p - 425) / 15 + 355;
        }
        s.rotation = float(angle * 10);
        done(0x64);
        return;
    }
    case 5: { // checkerboard
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {16, 17});
        const int64_t b = w / 10, c = h / 10;
        if (d == 16) {
            // Each cell opens from its near edge. Odd rows are shifted back by half a cell, so an
            // eleventh cell is needed to cover their far end; what sticks out of the target is
            // outside the clip anyway. The other direction does the same with columns.
            for (int64_t i = 0; i < 10; ++i)
                for (int64_t j = 0; j < 11; ++j) {
                    const int64_t start = x + j * b - (i % 2 != 0 ? b / 2 : 0);
                    clip.HideRect(start + b * p / 100, y + i * c, start + b, y + (i + 1) * c);
                }
        } else {
            for (int64_t j = 0; j < 10; ++j)
                for (int64_t i = 0; i < 11; ++i) {
                    const int64_t start = y + i * c - (j % 2 != 0 ? c / 2 : 0);
                    clip.HideRect(x + j * b, start + c * p / 100, x + (j + 1) * b, start + c);
                }
        }
        done(kQDXStateClip);
        return;
    }
    case 18: { // strips
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {6, 7, 8, 9});
        const int64_t sx = int64_t(uint32_t(w) / 10u), sy = int64_t(uint32_t(h) / 10u);
        // The hidden figure lies between the side at cornerX and a staircase of ten steps that
        // slides across. For direction 6 at q = 100 the stairs run from x + 2 * w down to about x
        // + w, so everything is hidden; at q = 0 they would run from x out to the left and hide
        // nothing.
        int64_t cornerX = x, startX = x + 2 * w * q / 100, step = -sx;
        if (d == 7)
            cornerX = x + w, startX = x - w + 2 * w * p / 100, step = sx;
        else if (d == 8)
            cornerX = x + w, startX = x + 2 * w * p / 100, step = -sx;
        else if (d == 9)
            cornerX = x, startX = x - w + 2 * w * q / 100, step = sx;
        std::vector<POINT> figure{{LONG(cornerX), LONG(y)}, {LONG(startX), LONG(y)}};
        int64_t px = startX, py = y;
        for (int i = 0; i < 10; ++i) {
            // A step goes across and then down, so each adds two points.
            px += step;
            figure.push_back({LONG(px), LONG(py)});
            py += sy;
            figure.push_back({LONG(px), LONG(py)});
        }
        figure.push_back({LONG(cornerX), LONG(y + h)});
        figure.push_back({LONG(cornerX), LONG(y)});
        clip.Hide(DevicePolygon(dc, clip.bound, figure));
        done(kQDXStateClip);
        return;
    }
    case 20: { // wedge
        if (w == 0 || h == 0 || dc == nullptr || (p == 100 && !exit))
            return;
        const double pp = exit ? 100 - p : p;
        // theta is the angle on each side of straight up, from 0 to half a turn; phi is the angle
        // at which it meets the upper corners. An exit counts backwards and hides the wedge
        // instead of showing it.
        const double theta = kEffectPi * pp / 100, phi = std::atan(double(w) / double(h));
        const double cx = double(x) + double(w / 2), cy = double(y) + double(h / 2);
        const double X = double(x), Y = double(y), Wd = double(w), Hd = double(h);
        auto pt = [](double aX, double aY) { return POINT{LONG(QDXSaturateInt(aX)), LONG(QDXSaturateInt(aY))}; };
        std::vector<POINT> figure{pt(cx, cy)};
        // Which side the wedge's edges meet decides the outline: the top, then the left and right,
        // then the bottom. Each later case adds the corners already passed. For a square at p =
        // 50, theta is 90 degrees and t is about 0, so the upper half shows.
        if (theta <= phi) {
            figure.push_back(pt(cx - (Hd / 2) * std::tan(theta), Y));
            figure.push_back(pt(cx + (Hd / 2) * std::tan(theta), Y));
        } else if (theta <= kEffectPi - phi) {
            const double t = (Wd / 2) * std::tan(theta - kEffectPi / 2);
            figure.insert(figure.end(), {pt(X, cy + t), pt(X, Y), pt(X + Wd, Y), pt(X + Wd, cy + t)});
        } else {
            const double t = (Hd / 2) * std::tan(kEffectPi - theta);
            figure.insert(figure.end(), {pt(cx - t, Y + Hd), pt(X, Y + Hd), pt(X, Y), pt(X + Wd, Y), pt(X + Wd, Y + Hd),
                                         pt(cx + t, Y + Hd)});
        }
        if (!exit) {
            clip.Set(DevicePolygon(dc, clip.bound, figure));
        } else {
            clip.Hide(DevicePolygon(dc, clip.bound, figure));
        }
        done(kQDXStateClip);
        return;
    }
    case 26: { // bounce: products and divisions left to right, as written
        QDXTrace("EffectOfBounce.percent:%d", p);
        if (still)
            return;
        int64_t nx = x, ny = y;
        if (!exit) {
            const int64_t c = p;
            // Four hops that end at 44, 72, 90 and 100. x moves evenly and y follows a parabola;
            // the middle two peak at 58 and 81, 1186 and 593 units above rest, and the last at 95
            // with 356. Regrouping the factors would change the truncations and so shift the
            // landings.
            if (c <= 44) {
                nx = x + (c - 44) * 1780 / 44 - 1780;
                ny = y + c * (c * 1780 / 44 * 3560 / 2) / 44 * 4 / 3560 - 3560;
                if (dc != nullptr)
                    clip.Set(DeviceRect(dc, nx, ny + (44 - c) * h / 44, nx + w, ny + h));
            } else if (c <= 72) {
                nx = x + (c - 72) * 890 / 28 - 890;
                ny = y + (c - 58) * ((c - 58) * 890 / 28 * 3560 / 4) / 28 * 64 / 10680 - 1186;
            } else if (c <= 90) {
                nx = x + (c - 90) * 593 / 18 - 296;
                ny = y + (c - 81) * ((c - 81) * 593 / 18 * 3560 / 6) / 18 * 144 / 21360 - 593;
            } else {
                nx = x + (c - 100) * 296 / 10;
                ny = y + (c - 95) * ((c - 95) * 296 / 10 * 3560 / 12) / 10 * 576 / 35600 - 356;
            }
        } else {
            const int64_t c = q;
            // The exit runs the hops backwards with q as its progress, and the caller finds that
            // value in s.percent.
            s.percent = int32_t(c);
            if (c <= 44) {
                nx = x + c * 1780 / 44;
                ny = y + c * 1780 / 44 * 3560 / 2 * c / 44 * 4 / 3560;
            } else if (c <= 72) {
                nx = x + (c - 44) * 890 / 28 + 1780;
                ny = y + (c - 58) * 890 / 28 * 3560 / 4 * (c - 58) / 28 * 64 / 10680 + 2374;
            } else if (c <= 90) {
                nx = x + (c - 72) * 593 / 18 + 2670;
                ny = y + (c - 81) * 593 / 18 * 3560 / 6 * (c - 81) / 18 * 144 / 21360 + 2967;
            } else if (c < 95) {
                nx = x + (c - 90) * 296 / 10 + 3263;
                ny = y + (c - 95) * (h + 356) / 5 + 3204;
                if (dc != nullptr)
                    clip.Set(DeviceRect(dc, nx, ny, nx + w, ny + (100 - c) * h / 5));
            } else {
                nx = x + (c - 90) * 296 / 10 + 3263;
                ny = y + (c - 95) * 296 / 10 * 3560 / 12 * (c - 95) / 10 * 576 / 35600 + 3204;
            }
        }
        s.x = Int(double(nx)), s.y = Int(double(ny));
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 32: { // light speed
        QDXTrace("EffectOfLightSpeed.percent:%d", p);
        if (p == 100)
            return;
        if (exit) {
            s.x = Int(double(x + q * w * 5 / 100));
            s.flags |= 0x13;
            return;
        }
        if (p < 60) {
            s.x = Int(double(x - (w + x) * (60 - p) / 60));
        } else {
            // After sliding in from x = -w, the target leans over and straightens. The state is
            // widened by h to make room for the lean, and the clip cuts a slanted figure out of
            // it.
            const int64_t wide = w + h;
            s.width = Int(double(wide));
            // sv goes from 0 at 60 to 20 at 80 and back; t does the opposite.
            const int64_t sv = p >= 80 ? 100 - p : p - 60, t = p >= 80 ? p - 80 : 80 - p;
            if (dc != nullptr) {
                clip.Set(DeviceRect(dc, x, y, x + wide, y + h));
                // The left triangle and the right piece together leave a parallelogram. At 60 it
                // is the plain rectangle of width w, and at 80 its top edge is shifted right by h.
                // Set must come first: Hide would otherwise start from the state's own rectangle.
                clip.Hide(DevicePolygon(
                    dc, clip.bound, {{LONG(x), LONG(y)}, {LONG(x + sv * h / 20), LONG(y)}, {LONG(x), LONG(y + h)}}));
                clip.Hide(DevicePolygon(dc, clip.bound,
                                        {{LONG(x + wide), LONG(y + h)},
                                         {LONG(x + wide - h), LONG(y + h)},
                                         {LONG(x + wide - t * h / 20), LONG(y)},
                                         {LONG(x + wide), LONG(y)}}));
            }
        }
        done(0x13);
        return;
    }
    case 44: // spinner
        if (p == 100)
            return;
        s.width = Int(double(p * w / 100)), s.height = Int(double(p * h / 100));
        // Needs the new size from the line above to stay centred.
        s.x = Int(double(x + (w - s.width) / 2)), s.y = Int(double(y + (h - s.height) / 2));
        s.rotation = float((360 - p * 360 / 100) * 10);
        s.transparency = float(q);
        s.flags |= kQDXStatePosition | kQDXStateSize | kQDXStateRotation | kQDXStateClip;
        return;
    // Emphasis: every p, whatever the size.
    case 54: // change fill colour
    case 68: { // colour blend
        QDXTrace(aCode == 54 ? "EffectOfChangeFillColor.percent:%d" : "EffectOfColorBlend.percent:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, s.fillColor);
        // The line colour flag goes up as well, so the field must hold a colour; the incoming one
        // keeps it unchanged.
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 55: { // change font
        QDXTrace("EffectOfAscend.EffectOfChangeFont:%d", p);
        if (p <= 0 || p > 100)
            return;
        // The font name is the text of a string object whose ID is in propertyValue. A missing
        // link anywhere on the way leaves the font as it is.
        CQDXShapeGroup* group = aEffect.GetShapeGroup();
        CQDXDocument* document = group != nullptr ? group->GetDocument() : nullptr;
        CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
        auto* face =
            page != nullptr ? dynamic_cast<CQDXStringObject*>(page->GetObjectByID(block.propertyValue)) : nullptr;
        if (face == nullptr || face->GetText().m_pData == nullptr)
            return;
        const QDXRecordBuffer& text = face->GetText();
        const bool wide = face->GetHeader().encoding == 1;
        // Stops one short of the buffer, and the memset below leaves that last byte as the
        // terminator.
        const size_t count = std::min<size_t>(wide ? text.m_nLength / 2 : text.m_nLength, sizeof(s.fontName) - 1);
        std::memset(s.fontName, 0, sizeof(s.fontName));
        for (size_t i = 0; i < count; ++i) {
            // Wide text is read byte by byte, low byte first, so alignment doesn't matter. 0x0041
            // becomes 'A', and a code of 0x100 or more becomes '?'.
            const unsigned c = wide ? unsigned(text.m_pData[2 * i]) | unsigned(text.m_pData[2 * i + 1]) << 8
                                    : unsigned(text.m_pData[i]);
            s.fontName[i] = c < 0x100 ? char(c) : '?';
        }
        s.flags |= kQDXStateFontName;
        return;
    }
    case 56: { // change font colour
        QDXTrace("EffectOfAscend.EffectOfChangeFontColor:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, s.fillColor);
        MixColour(s.lineColorIn, to, p, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 57: { // change font size
        QDXTrace("EffectOfAscend.EffectOfChangeFontSize:%d", p);
        if (p <= 0 || p > 100)
            return;
        float v = 0;
        // The 32 bits of propertyValue are a float here. A value of 2 at p = 50 gives a scale of
        // 1.5.
        std::memcpy(&v, &block.propertyValue, 4);
        s.textScale = (v - 1) * float(p) / 100 + 1;
        s.flags |= kQDXStateTextScale;
        return;
    }
    case 58: // change font style
        QDXTrace("EffectOfAscend.EffectOfChangeFontStyle:%d", p);
        if (p <= 0 || p >= 100 || (block.propertyType != 100 && block.propertyType != 103 && block.propertyType != 109))
            return;
        // The value is a set of bits: 5 turns on bold and underline. Styles that aren't in it stay
        // as they were.
        if (block.propertyValue & 1)
            s.bold = 1, s.flags |= kQDXStateBold;
        if (block.propertyValue & 2)
            s.italic = 1, s.flags |= kQDXStateItalic;
        if (block.propertyValue & 4)
            s.underline = 1, s.flags |= kQDXStateUnderline;
        return;
    case 59: { // grow or shrink
        QDXTrace("EffectOfGrowShrink.percent:%d", p);
        const int r = block.autoReverse != 0 && aEffect.GetToggle() != 0 ? 100 - p : p;
        // The scale is in percent: 150 with w = 200 and r = 50 gives a width of 250 and moves x
        // left by 25. The toggle runs the same change backwards.
        s.width = Int(std::trunc(double(w) - r * (double(w) * (1 - block.scaleByX / 100.0)) / 100));
        s.height = Int(std::trunc(double(h) - r * (double(h) * (1 - block.scaleByY / 100.0)) / 100));
        s.x = Int(double(x + w / 2 - s.width / 2)), s.y = Int(double(y + h / 2 - s.height / 2));
        // A clip made earlier would cut off the grown target, so the new rectangle is added to it.
        // With no clip there is nothing to widen.
        if (*aClip != nullptr && dc != nullptr) {
            HRGN grown = DeviceRect(dc, s.x, s.y, int64_t(s.x) + s.width, int64_t(s.y) + s.height);
            CombineRgn(*aClip, *aClip, grown, RGN_OR);
            DeleteObject(grown);
            s.flags |= kQDXStateClip;
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 60: { // change line colour
        QDXTrace("EffectOfChangeLineColor.percent:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.lineColorIn, to, p, s.lineColor);
        s.flags |= kQDXStateLineColor;
        return;
    }
    case 61: { // spin
        QDXTrace("EffectOfSpin.percent:%d", p);
        const int r = block.autoReverse != 0 && aEffect.GetToggle() != 0 ? 100 - p : p;
        // Degrees to tenths: an amount of 90 at half way gives 450. A negative one of -90 gives
        // -450 and becomes 3150; one addition is enough down to -360.
        double rotation = double(block.amount) * r * 10 / 100;
        if (rotation < 0)
            rotation += 3600;
        s.rotation = float(rotation);
        done(kQDXStatePosition | kQDXStateSize | kQDXStateRotation);
        return;
    }
    case 62: // transparency
        QDXTrace("EffectOfTransparency(). percent:%d", p);
        if (p <= 0 || p >= 100)
            return;
        // The amount is a fraction, so 0.5 gives 50. It holds for the whole effect and is absent
        // at 0 and 100.
        s.transparency = block.amount * 100;
        done(kQDXStateTransparency);
        return;
    case 69: { // colour wave
        QDXTrace("EffectOfColorWave.percent:%d", p);
        TargetColour(aEffect, s.fillColor);
        s.flags |= kQDXStateFillColor;
        return;
    }
    case 70: { // complementary colour
        QDXTrace("EffectOfComplementaryColor.percent:%d", p);
        BYTE to[3], f[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, f);
        // The smallest distance to 255 is itself 255 only when all three channels are 0, which is
        // how black is recognised.
        const int k = std::min({255 - f[0], 255 - f[1], 255 - f[2]});
        // Black becomes the colour it started from; any other mixed colour goes to the hue turn as it is.
        if (k == 255)
            std::memcpy(f, s.fillColorIn, 3);
        // Turns by up to a third of the circle: 85 / 255 * 360 = 120 degrees at p = 100.
        TurnHue(f, p * 85 / 100 / 255.0 * 360, s.fillColor);
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 72: // contrasting colour
        QDXTrace("EffectOfContrastingColor.percent:%d", p);
        // 128 / 255 of a circle is about 181 degrees at p = 100, practically the opposite hue.
        TurnHue(s.fillColorIn, p * 128 / 100 / 255.0 * 360, s.fillColor);
        TurnHue(s.lineColorIn, p * 128 / 100 / 255.0 * 360, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    case 73: // darken
        QDXTrace("EffectOfDarken.percent:%d", p);
        // Takes off up to 65 / 255 of the scale, about 25.5 points of lightness, at p = 100.
        ChangeLightness(s.fillColorIn, p * 65 / 100 / 255.0 * 100, false, s.fillColor);
        ChangeLightness(s.lineColorIn, p * 65 / 100 / 255.0 * 100, false, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    case 78: // lighten
        QDXTrace("EffectOfLighten.percent:%d", p);
        ChangeLightness(s.fillColorIn, p * 65 / 100 / 255.0 * 100, true, s.fillColor);
        s.flags |= kQDXStateFillColor;
        return;
    case 76: // flicker
        QDXTrace("EffectOfFlicker.percent:%d", p);
        TargetColour(aEffect, s.lineColor);
        if (p > 0 && p < 100) {
            // Fades out and in again: 50 at p = 25, 100 at p = 50 and 50 at p = 75.
            s.transparency = float(p <= 50 ? 2 * p : 100 - (p - 50) * 2);
            s.flags |= kQDXStateTransparency;
        }
        s.flags |= kQDXStateLineColor;
        return;
    case 82: { // wave
        QDXTrace("EffectOfWave.percent:%d", p);
        if (p == 100)
            return;
        while (s.rotation < 0)
            s.rotation += 3600;
        // Rises 800 units while tilting to 20 degrees, levels out by 50, tilts the other way to
        // 340 by 75, and sinks back while turning to 360.
        if (p <= 25)
            s.rotation = float(p * 200 / 25), s.y = Int(double(y + p * -800 / 25));
        else if (p <= 50)
            s.rotation = float(((500 - 20 * p) / 25 + 20) * 10), s.y = Int(double(y - 800));
        else if (p <= 75)
            s.rotation = float(((50 - p) * 20 / 25 + 360) * 10), s.y = Int(double(y - 800));
        else
            s.rotation = float((p - 75) * 200 / 25 + 3400), s.y = Int(double(y + (p - 100) * 800 / 25));
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 150: // blink
        QDXTrace("EffectOfAscend.EffectOfBlink:%d", p);
        // Hidden from 1 to 75 and visible for the last quarter.
        if (p > 0 && p <= 75)
            s.transparency = 100, s.flags |= kQDXStateTransparency;
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor;
        return;
    default:
        // Codes without a routine here show the target as it stands.
        return;
    }
}
