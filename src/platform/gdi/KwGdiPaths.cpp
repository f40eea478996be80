/*
 * Turns shapes into figures of lines and cubic curves, maps them to device points, flattens the
 * curves and hands the result to filling, stroking or region building. A shape either goes
 * straight through a local path (KwGdiDrawFigure) or is added to the DC's own path (KwGdiPathAdd)
 * for a later call to use. That path is a small state machine: BeginPath opens it, EndPath closes
 * it, and ClosedPathDc lets the using calls in only when it is closed. Path points are held
 * without the DC's surface origin, which Flatten adds only for drawing. The public calls hold
 * KwGdiLock; the KwGdi helpers take no lock themselves.
 */
#include "KwGdiPaths.h"

#include <algorithm>
#include <cmath>

#include "internal/KwGdiPath.h"

namespace {

const double kPi = 3.14159265358979323846;

// A closed figure gone round the other way from the same start.
CKwGdiFigure Reverse(const CKwGdiFigure& aFigure)
{
    if (aFigure.size() < 2)
        return aFigure;
    CKwGdiFigure f = aFigure;
    // The walk below compares types exactly, so a curve's end still carrying PT_CLOSEFIGURE would
    // be taken for a line.
    f.back().m_Type &= static_cast<BYTE>(~PT_CLOSEFIGURE);
    // A rectangle's last corner differs from its first, so the closing line, until now only a
    // flag, becomes a real point and can be walked like the other sides.
    bool added = f.back().m_X != f.front().m_X || f.back().m_Y != f.front().m_Y;
    if (added)
        f.push_back(CKwGdiFigurePoint{PT_LINETO, f.front().m_X, f.front().m_Y});
    CKwGdiFigure out{CKwGdiFigurePoint{PT_MOVETO, f.back().m_X, f.back().m_Y}};
    size_t i = f.size() - 1;
    // Goes from the last point to the first, each segment ending where the forward one began. The
    // rectangle (right, top), (left, top), (left, bottom), (right, bottom) comes out as (right,
    // top), (right, bottom), (left, bottom), (left, top).
    while (i > 0) {
        if (f[i].m_Type == PT_BEZIERTO && i >= 3) {
            // The segment from f[i - 3] through the controls f[i - 2], f[i - 1] to f[i], backwards.
            out.push_back(CKwGdiFigurePoint{PT_BEZIERTO, f[i - 1].m_X, f[i - 1].m_Y});
            out.push_back(CKwGdiFigurePoint{PT_BEZIERTO, f[i - 2].m_X, f[i - 2].m_Y});
            out.push_back(CKwGdiFigurePoint{PT_BEZIERTO, f[i - 3].m_X, f[i - 3].m_Y});
            i -= 3;
        } else {
            out.push_back(CKwGdiFigurePoint{PT_LINETO, f[i - 1].m_X, f[i - 1].m_Y});
            i -= 1;
        }
    }
    if (added)
        out.pop_back(); // the line back to the start is the close
    out.back().m_Type |= PT_CLOSEFIGURE;
    return out;
}

// The shape builders below list their points counter-clockwise, so only AD_CLOCKWISE needs the
// reversal. The figure must not be empty, as its last point takes the close flag.
CKwGdiFigure Directed(CKwGdiFigure aFigure, int aDirection)
{
    aFigure.back().m_Type |= PT_CLOSEFIGURE;
    return aDirection == AD_CLOCKWISE ? Reverse(aFigure) : aFigure;
}

// std::lround, half away from zero, without its library call for the values a surface meets.
LONG RoundHalfAway(double aValue)
{
    // Written as a negated test so that NaN also takes this branch; below 2^52 the casts to long
    // long are well defined.
    if (!(std::fabs(aValue) < 0x1p52))
        return static_cast<LONG>(std::lround(aValue));
    double t = static_cast<double>(static_cast<long long>(aValue));
    const double fraction = aValue - t;
    // The cast above cuts towards zero, so the fraction has the value's sign: 2.5 gives 2 and 0.5,
    // hence 3; -2.5 gives -2 and -0.5, hence -3.
    t += fraction >= 0.5 ? 1 : (fraction <= -0.5 ? -1 : 0);
    return static_cast<LONG>(static_cast<long long>(t));
}

// A device point of the DC (before its surface origin) for a logical one.
POINT MapPoint(const CKwGdiDc& aDc, double aX, double aY)
{
    double x = 0;
    double y = 0;
    KwGdiToDeviceF(aDc, aX, aY, x, y);
    // The origin is taken off before rounding, and Flatten adds it back as whole pixels.
    return POINT{RoundHalfAway(x - aDc.m_Origin.x), RoundHalfAway(y - aDc.m_Origin.y)};
}

// Appends the figure to aPath; a figure that goes on from the current position starts one there when needed.
void MapInto(const CKwGdiDc& aDc, const CKwGdiFigure& aFigure, CKwGdiPath& aPath)
{
    if (aFigure.empty())
        return;
    if (aFigure.front().m_Type == PT_MOVETO) {
        if (!aPath.m_Types.empty() && aPath.m_Types.back() == PT_MOVETO) {
            aPath.m_Types.pop_back(); // a start with no line after it
            aPath.m_Points.pop_back();
        }
    } else if (aPath.m_NewFigure || aPath.m_Points.empty()) {
        // The position is read here, so a call that draws from it must add its figure before it
        // moves the position.
        const POINT& pos = aDc.m_State.m_Pos;
        if (!aPath.m_Types.empty() && aPath.m_Types.back() == PT_MOVETO) {
            aPath.m_Types.pop_back();
            aPath.m_Points.pop_back();
        }
        aPath.m_Points.push_back(MapPoint(aDc, pos.x, pos.y));
        aPath.m_Types.push_back(PT_MOVETO);
    }
    for (const CKwGdiFigurePoint& p : aFigure) {
        aPath.m_Points.push_back(MapPoint(aDc, p.m_X, p.m_Y));
        aPath.m_Types.push_back(p.m_Type);
    }
    // After a closed figure the next one without a PT_MOVETO gets its own start above: a line
    // recorded after a rectangle begins at the current position, not at the rectangle's last
    // corner.
    aPath.m_NewFigure = (aFigure.back().m_Type & PT_CLOSEFIGURE) != 0;
}

// The figures of a path as lines; aOrigin is added to every point.
std::vector<CKwGdiFlatFigure> Flatten(const CKwGdiPath& aPath, POINT aOrigin)
{
    std::vector<CKwGdiFlatFigure> out;
    const std::vector<POINT>& pts = aPath.m_Points;
    auto at = [&](size_t aIndex) { return POINT{pts[aIndex].x + aOrigin.x, pts[aIndex].y + aOrigin.y}; };
    for (size_t i = 0; i < pts.size(); ++i) {
        BYTE type = aPath.m_Types[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
        // A line or curve point with no open figure to join starts one itself.
        if (type == PT_MOVETO || out.empty() || out.back().m_Closed) {
            out.push_back(CKwGdiFlatFigure{});
            out.back().m_Points.push_back(at(i));
            if (type == PT_MOVETO)
                continue;
        }
        if (type == PT_BEZIERTO && i + 2 < pts.size()) {
            KwGdiFlattenBezier(out.back().m_Points.back(), at(i), at(i + 1), at(i + 2), out.back().m_Points);
            // Moves to the curve's end point, the one that carries the close flag tested below.
            i += 2;
        } else {
            out.back().m_Points.push_back(at(i));
        }
        if (aPath.m_Types[i] & PT_CLOSEFIGURE)
            out.back().m_Closed = true;
    }
    return out;
}

// The DC with a path ready for use, or NULL with the error set.
std::shared_ptr<CKwGdiDc> ClosedPathDc(HDC aDc)
{
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (dc && dc->m_State.m_Path.m_State != CKwGdiPath::EState::Closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    return dc;
}

// Shared by FillPath, StrokePath and StrokeAndFillPath, which differ only in the two flags.
BOOL UsePath(HDC aDc, bool aFill, bool aStroke)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = ClosedPathDc(aDc);
    if (!dc)
        return FALSE;
    std::vector<CKwGdiFlatFigure> figures = Flatten(dc->m_State.m_Path, dc->m_Origin);
    // Filling and stroking get the same list, so with both asked for, open figures are passed to
    // the stroke closed as well.
    if (aFill)
        for (CKwGdiFlatFigure& f : figures)
            f.m_Closed = true;
    // The points are already copied into figures, so the path can go before the drawing. A second
    // call without a new bracket then fails in ClosedPathDc.
    dc->m_State.m_Path = CKwGdiPath{};
    KwGdiFillAndStroke(*dc, figures, aFill, aStroke);
    return TRUE;
}

} // namespace

CKwGdiFigure KwGdiRectFigure(double aLeft, double aTop, double aRight, double aBottom, int aDirection)
{
    // With aLeft < aRight, aTop < aBottom and y growing downwards, this order is counter-clockwise
    // on the screen.
    return Directed({CKwGdiFigurePoint{PT_MOVETO, aRight, aTop}, CKwGdiFigurePoint{PT_LINETO, aLeft, aTop},
                     CKwGdiFigurePoint{PT_LINETO, aLeft, aBottom}, CKwGdiFigurePoint{PT_LINETO, aRight, aBottom}},
                    aDirection);
}

CKwGdiFigure KwGdiEllipseFigure(double aLeft, double aTop, double aRight, double aBottom, int aDirection)
{
    double cx = (aLeft + aRight) / 2;
    double cy = (aTop + aBottom) / 2;
    double rx = std::fabs(aRight - aLeft) / 2;
    double ry = std::fabs(aBottom - aTop) / 2;
    CKwGdiFigure f{CKwGdiFigurePoint{PT_MOVETO, cx + rx, cy}};
    // Angle 0 is the rightmost point, where the figure starts. A full turn adds four curves, so
    // with the start there are 13 points: for 0, 0, 100, 50 the first is (100, 25).
    KwGdiArcBeziers(cx, cy, rx, ry, 0, 2 * kPi, f);
    return Directed(f, aDirection);
}

CKwGdiFigure KwGdiRoundRectFigure(double aLeft, double aTop, double aRight, double aBottom, double aWidth,
                                  double aHeight, int aDirection)
{
    double l = std::min(aLeft, aRight);
    double r = std::max(aLeft, aRight);
    double t = std::min(aTop, aBottom);
    double b = std::max(aTop, aBottom);
    // Each radius is held to half its side so that opposite corners cannot overlap. A 100 by 40
    // rectangle with a corner ellipse of 60 by 60 gets rx = 30 and ry = 20, which leaves no
    // straight part on the left and right.
    double rx = std::min(std::fabs(aWidth) / 2, (r - l) / 2);
    double ry = std::min(std::fabs(aHeight) / 2, (b - t) / 2);
    // Starts at the lower end of the top right corner and goes round by rising angle: each corner
    // is a quarter turn, with a line to the next corner's start between them.
    CKwGdiFigure f{CKwGdiFigurePoint{PT_MOVETO, r, t + ry}};
    KwGdiArcBeziers(r - rx, t + ry, rx, ry, 0, kPi / 2, f);
    f.push_back(CKwGdiFigurePoint{PT_LINETO, l + rx, t});
    KwGdiArcBeziers(l + rx, t + ry, rx, ry, kPi / 2, kPi / 2, f);
    f.push_back(CKwGdiFigurePoint{PT_LINETO, l, b - ry});
    KwGdiArcBeziers(l + rx, b - ry, rx, ry, kPi, kPi / 2, f);
    f.push_back(CKwGdiFigurePoint{PT_LINETO, r - rx, b});
    KwGdiArcBeziers(r - rx, b - ry, rx, ry, 3 * kPi / 2, kPi / 2, f);
    return Directed(f, aDirection);
}

// Appends the arc without its start point, which aFigure must already lead to. Angles are in
// radians; sines are subtracted from y, so a positive sweep goes counter-clockwise where y grows
// downwards.
void KwGdiArcBeziers(double aCx, double aCy, double aRx, double aRy, double aStart, double aSweep,
                     CKwGdiFigure& aFigure)
{
    // The small subtraction keeps a sweep that rounding puts just above a whole number of quarters
    // from getting an extra curve. 2 * kPi gives 4 curves, 100 degrees gives 2 of 50 degrees, and
    // a sweep of 0 still gives 1.
    int n = std::clamp(static_cast<int>(std::ceil(std::fabs(aSweep) / (kPi / 2) - 1e-9)), 1, 64);
    double seg = aSweep / n;
    // The length of the control arms as a share of the radius, about 0.5523 for a quarter turn. It
    // takes the sign of the sweep, so clockwise arcs need no case of their own.
    double k = 4.0 / 3.0 * std::tan(seg / 4);
    for (int i = 0; i < n; ++i) {
        double a = aStart + seg * i;
        double b = a + seg;
        double x0 = aCx + aRx * std::cos(a), y0 = aCy - aRy * std::sin(a);
        double x3 = aCx + aRx * std::cos(b), y3 = aCy - aRy * std::sin(b);
        aFigure.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x0 - k * aRx * std::sin(a), y0 - k * aRy * std::cos(a)});
        aFigure.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x3 + k * aRx * std::sin(b), y3 + k * aRy * std::cos(b)});
        aFigure.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x3, y3});
    }
}

bool KwGdiPathRecording(const CKwGdiDc& aDc)
{
    return aDc.m_State.m_Path.m_State == CKwGdiPath::EState::Open;
}

// Does not look at the path's state: KwGdiPathRecording is the test for whether a bracket is open.
void KwGdiPathAdd(CKwGdiDc& aDc, const CKwGdiFigure& aFigure)
{
    MapInto(aDc, aFigure, aDc.m_State.m_Path);
}

// Appends the curve's points after aP0, which is itself not appended. The points are taken by
// value because Flatten passes the last element of the vector that aOut may reallocate.
void KwGdiFlattenBezier(POINT aP0, POINT aP1, POINT aP2, POINT aP3, std::vector<POINT>& aOut, double aFlatness)
{
    // Worked from the start point: differences of LONGs are exact in doubles.
    const double x1 = static_cast<double>(aP1.x) - aP0.x, y1 = static_cast<double>(aP1.y) - aP0.y;
    const double x2 = static_cast<double>(aP2.x) - aP0.x, y2 = static_cast<double>(aP2.y) - aP0.y;
    const double x3 = static_cast<double>(aP3.x) - aP0.x, y3 = static_cast<double>(aP3.y) - aP0.y;
    // The second differences of the controls bound the curve's second derivative by 6 * m, so n equal steps of
    // the parameter keep every chord within 6 * m / (8 * n^2) of its arc.
    const double m = std::max(std::hypot(x2 - 2 * x1, y2 - 2 * y1), std::hypot(x3 - 2 * x2 + x1, y3 - 2 * y2 + y1));
    const double flatness = aFlatness > 0 ? aFlatness : kKwGdiFlatness;
    // Solves 6 * m / (8 * n^2) <= flatness for n. With m = 30 and a flatness of 0.1 that is
    // sqrt(225) = 15 steps; evenly spaced controls on a line give m = 0 and a single step, the end
    // point alone.
    const int steps = static_cast<int>(std::clamp(std::ceil(std::sqrt(0.75 * m / flatness)), 1.0, 1024.0));
    const size_t start = aOut.size();
    for (int i = 1; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double u = 1 - t;
        const double b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        const POINT p{RoundHalfAway(aP0.x + (b1 * x1 + b2 * x2 + b3 * x3)),
                      RoundHalfAway(aP0.y + (b1 * y1 + b2 * y2 + b3 * y3))};
        // Steps that round to the same pixel make no line.
        if (aOut.empty() || p.x != aOut.back().x || p.y != aOut.back().y)
            aOut.push_back(p);
    }
    // The size test makes sure that the match is a point of this curve and not one that was there
    // before. A curve that rounds wholly to its start so still adds its end.
    if (aOut.size() > start && aOut.back().x == aP3.x && aOut.back().y == aP3.y)
        return; // the last step already rounded to the end
    aOut.push_back(aP3);
}

std::vector<CKwGdiFlatFigure> KwGdiFlattenPath(const CKwGdiDc& aDc, const CKwGdiPath& aPath)
{
    return Flatten(aPath, aDc.m_Origin);
}

// Uses a path of its own, so anything recorded in the DC's path is left alone. As that path is
// empty, a figure without a PT_MOVETO starts at the current position.
void KwGdiDrawFigure(CKwGdiDc& aDc, const CKwGdiFigure& aFigure, bool aFill, bool aStroke)
{
    CKwGdiPath path;
    MapInto(aDc, aFigure, path);
    std::vector<CKwGdiFlatFigure> figures = Flatten(path, aDc.m_Origin);
    KwGdiFillAndStroke(aDc, figures, aFill, aStroke);
}

BOOL BeginPath(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    dc->m_State.m_Path = CKwGdiPath{};
    dc->m_State.m_Path.m_State = CKwGdiPath::EState::Open;
    return TRUE;
}

BOOL EndPath(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    CKwGdiPath& path = dc->m_State.m_Path;
    if (path.m_State != CKwGdiPath::EState::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    if (!path.m_Types.empty() && path.m_Types.back() == PT_MOVETO) {
        path.m_Types.pop_back(); // a start with no line after it
        path.m_Points.pop_back();
    }
    // An empty bracket closes too: GetPath then gives 0 points.
    path.m_State = CKwGdiPath::EState::Closed;
    return TRUE;
}

BOOL AbortPath(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    dc->m_State.m_Path = CKwGdiPath{};
    return TRUE;
}

BOOL CloseFigure(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    CKwGdiPath& path = dc->m_State.m_Path;
    if (path.m_State != CKwGdiPath::EState::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // A bare start is not flagged, since it has no line to close. Closing twice changes nothing
    // more.
    if (!path.m_Types.empty() && path.m_Types.back() != PT_MOVETO)
        path.m_Types.back() |= PT_CLOSEFIGURE;
    // The current position stays where it was, so a line that follows starts there and not at the
    // closed figure's start.
    path.m_NewFigure = true;
    return TRUE;
}

BOOL FillPath(HDC aDc)
{
    return UsePath(aDc, true, false);
}

BOOL StrokePath(HDC aDc)
{
    return UsePath(aDc, false, true);
}

BOOL StrokeAndFillPath(HDC aDc)
{
    return UsePath(aDc, true, true);
}

HRGN PathToRegion(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = ClosedPathDc(aDc);
    if (!dc)
        return nullptr;
    // No surface origin here: the region is in the DC's own device coordinates.
    std::vector<CKwGdiFlatFigure> figures = Flatten(dc->m_State.m_Path, POINT{0, 0});
    dc->m_State.m_Path = CKwGdiPath{};
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (const CKwGdiFlatFigure& f : figures) {
        // The figures' points go into one array end to end, and counts tells where each polygon
        // stops.
        points.insert(points.end(), f.m_Points.begin(), f.m_Points.end());
        counts.push_back(static_cast<INT>(f.m_Points.size()));
    }
    // A path a damaged metafile names billions of rows tall would take as many steps and bands: the region keeps the
    // rows within a million of the origin and two surface heights, more than any drawing through the DC reaches (a
    // memory DC's surface may be its 1 x 1 stock bitmap while the path is made).
    const CKwGdiBitmap* target = dc->Target();
    // For a surface 600 rows high this is 1048576 + 1200 = 1049776 rows each way; without a
    // surface it is 1048576.
    const LONG reach = (1 << 20) + 2 * (target != nullptr ? std::max(target->m_Height, 0) : 0);
    const LONG top = -reach, bottom = reach;
    auto region = std::make_shared<CKwGdiRegion>();
    // A path without figures still gives a valid handle, to a region with no bands set.
    if (!counts.empty())
        region->m_Bands = KwGdiPolygonBands(points.data(), counts.data(), static_cast<int>(counts.size()),
                                            dc->m_State.m_PolyFillMode, top, bottom);
    return static_cast<HRGN>(KwGdiAdd(region));
}

BOOL FlattenPath(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = ClosedPathDc(aDc);
    if (!dc)
        return FALSE;
    CKwGdiPath& path = dc->m_State.m_Path;
    CKwGdiPath flat;
    flat.m_State = CKwGdiPath::EState::Closed;
    // The origin is left out because these points go back into the path, and a later fill or
    // stroke adds it then.
    for (const CKwGdiFlatFigure& f : Flatten(path, POINT{0, 0})) {
        for (size_t i = 0; i < f.m_Points.size(); ++i) {
            flat.m_Points.push_back(f.m_Points[i]);
            flat.m_Types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        }
        // The flag goes on the last line's end; a figure of one point has only its PT_MOVETO and
        // stays unflagged.
        if (f.m_Closed && f.m_Points.size() > 1)
            flat.m_Types.back() |= PT_CLOSEFIGURE;
    }
    path = std::move(flat);
    return TRUE;
}

int GetPath(HDC aDc, LPPOINT aPoints, LPBYTE aTypes, int aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = ClosedPathDc(aDc);
    if (!dc)
        return -1;
    const CKwGdiPath& path = dc->m_State.m_Path;
    int n = static_cast<int>(path.m_Points.size());
    if (aCount == 0)
        return n;
    // Nothing is written unless the whole path fits, so a short buffer is left as it was.
    if (aCount < n || aPoints == nullptr || aTypes == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        // Converted with the DC's mapping at the time of this call, so a mapping changed since
        // recording gives other logical points than those drawn with.
        aPoints[i] = KwGdiToLogical(*dc, path.m_Points[i].x, path.m_Points[i].y);
        aTypes[i] = path.m_Types[i];
    }
    return n;
}
