#include "internal/KwGdiStroke.h"

#include "KwGdiStrokeForTesting.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

using Pt = CKwGdiPointF;

Pt Add(Pt aA, Pt aB)
{
    return Pt{aA.m_X + aB.m_X, aA.m_Y + aB.m_Y};
}
Pt Sub(Pt aA, Pt aB)
{
    return Pt{aA.m_X - aB.m_X, aA.m_Y - aB.m_Y};
}
Pt Mul(Pt aA, double aK)
{
    return Pt{aA.m_X * aK, aA.m_Y * aK};
}
double Length(Pt aA)
{
    return std::hypot(aA.m_X, aA.m_Y);
}

// Keeps a polygon with area, turned to go round the same way as every other one.
void Push(std::vector<CKwGdiPolygonF>& aOut, CKwGdiPolygonF aPolygon)
{
    double area = 0;
    for (size_t i = 0; i < aPolygon.size(); ++i) {
        const Pt& a = aPolygon[i];
        const Pt& b = aPolygon[(i + 1) % aPolygon.size()];
        area += a.m_X * b.m_Y - b.m_X * a.m_Y;
    }
    if (std::fabs(area) < 1e-9)
        return;
    if (area < 0)
        std::reverse(aPolygon.begin(), aPolygon.end());
    aOut.push_back(std::move(aPolygon));
}

// The unit circle's n corners, worked out once for each n: a page of round joins asks for the same few.
const std::vector<Pt>& UnitCircle(int aCorners)
{
    thread_local std::vector<std::vector<Pt>> tables(513);
    std::vector<Pt>& t = tables[static_cast<size_t>(aCorners)];
    if (t.empty()) {
        t.reserve(static_cast<size_t>(aCorners));
        for (int i = 0; i < aCorners; ++i) {
            double a = 2 * kPi * i / aCorners;
            t.push_back(Pt{std::cos(a), std::sin(a)});
        }
    }
    return t;
}

void Circle(std::vector<CKwGdiPolygonF>& aOut, Pt aCentre, double aRadius)
{
    // Sides of about a pixel keep the polygon within a small part of a pixel of the circle.
    const double corners = std::clamp(std::ceil(2 * kPi * aRadius), 8.0, 512.0);
    if (!(corners >= 8)) // no radius at all: nothing to draw
        return;
    const std::vector<Pt>& unit = UnitCircle(static_cast<int>(corners));
    CKwGdiPolygonF p(unit.size());
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = Pt{aCentre.m_X + aRadius * unit[i].m_X, aCentre.m_Y + aRadius * unit[i].m_Y};
    Push(aOut, std::move(p));
}

// The plain form: a line of distinct points (at least two) as a polygon for each segment, each join and each cap
// (caps unless closed), all to be united by the winding rule.
void StrokePieces(const CKwGdiStroke& aStroke, const std::vector<Pt>& aPoints, bool aClosed,
                  std::vector<CKwGdiPolygonF>& aOut)
{
    double hw = aStroke.m_Width / 2;
    size_t n = aPoints.size();
    size_t segments = aClosed ? n : n - 1;
    // A piece for each segment and each corner, and the two caps (dashes keep the vector's own growth).
    if (aOut.empty())
        aOut.reserve(2 * n + 2);
    auto dir = [&](size_t aSeg) {
        Pt d = Sub(aPoints[(aSeg + 1) % n], aPoints[aSeg]);
        return Mul(d, 1 / Length(d));
    };
    for (size_t i = 0; i < segments; ++i) {
        Pt a = aPoints[i];
        Pt b = aPoints[(i + 1) % n];
        Pt d = dir(i);
        Pt nn{-d.m_Y * hw, d.m_X * hw};
        if (!aClosed && aStroke.m_Cap == PS_ENDCAP_SQUARE) {
            if (i == 0)
                a = Sub(a, Mul(d, hw));
            if (i + 1 == segments)
                b = Add(b, Mul(d, hw));
        }
        Push(aOut, {Add(a, nn), Add(b, nn), Sub(b, nn), Sub(a, nn)});
    }
    if (!aClosed && aStroke.m_Cap == PS_ENDCAP_ROUND) {
        Circle(aOut, aPoints.front(), hw);
        Circle(aOut, aPoints.back(), hw);
    }
    // Joins at the corners: every point of a closed line, the inner ones of an open one.
    for (size_t k = aClosed ? 0 : 1; k < (aClosed ? n : n - 1); ++k) {
        Pt p = aPoints[k];
        Pt d1 = dir((k + n - 1) % n);
        Pt d2 = dir(k);
        double cross = d1.m_X * d2.m_Y - d1.m_Y * d2.m_X;
        double dot = d1.m_X * d2.m_X + d1.m_Y * d2.m_Y;
        if (std::fabs(cross) < 1e-12 && dot > 0)
            continue; // straight on
        if (aStroke.m_Join == PS_JOIN_ROUND) {
            Circle(aOut, p, hw);
            continue;
        }
        // The normals on the outer side of the turn.
        double side = cross > 0 ? -1 : 1;
        Pt o1{-d1.m_Y * side, d1.m_X * side};
        Pt o2{-d2.m_Y * side, d2.m_X * side};
        Pt m = Add(o1, o2);
        double ml = Length(m);
        // The mitre reaches 1 / sin(half the inner angle) = 2 / |o1 + o2| pen widths from the inner corner.
        if (aStroke.m_Join == PS_JOIN_MITER && ml > 1e-9 && 2 / ml <= aStroke.m_MiterLimit)
            Push(aOut, {p, Add(p, Mul(o1, hw)), Add(p, Mul(m, hw * 2 / (ml * ml))), Add(p, Mul(o2, hw))});
        else
            Push(aOut, {p, Add(p, Mul(o1, hw)), Add(p, Mul(o2, hw))});
    }
}

double Cross(Pt aA, Pt aB)
{
    return aA.m_X * aB.m_Y - aA.m_Y * aB.m_X;
}

// The corners of the polygon Circle() makes about aCentre, taken round the way aTurn says (+1 or -1).
class CKwCirclePolygon
{
public:
    // aUnit: UnitCircle(Corners(aRadius)), looked up once for all the joins of a line.
    CKwCirclePolygon(Pt aCentre, double aRadius, const std::vector<Pt>& aUnit)
        : m_Centre(aCentre), m_Radius(aRadius), m_Unit(aUnit), m_Count(static_cast<long>(m_Unit.size()))
    {}

    static int Corners(double aRadius)
    {
        return static_cast<int>(std::clamp(std::ceil(2 * kPi * aRadius), 8.0, 512.0));
    }

    // The same expression as Circle()'s, so that the corners are the very same points.
    Pt Corner(long aIndex) const
    {
        // The index is seldom more than a turn out: no division for the common case.
        long i = aIndex;
        if (i < 0 || i >= m_Count) {
            i %= m_Count;
            if (i < 0)
                i += m_Count;
        }
        const Pt& u = m_Unit[static_cast<size_t>(i)];
        return Pt{m_Centre.m_X + m_Radius * u.m_X, m_Centre.m_Y + m_Radius * u.m_Y};
    }

    // Appends the polygon's outline from the ray along aFrom to the ray along aTo, turning by aTurn: where the
    // first ray meets it, its corners strictly between the rays, where the second meets it.
    void Arc(Pt aFrom, Pt aTo, int aTurn, CKwGdiPolygonF& aOut) const
    {
        auto ahead = [&](Pt aRay, long aIndex) { return aTurn * Cross(aRay, Sub(Corner(aIndex), m_Centre)); };
        const double turns = std::atan2(aFrom.m_Y, aFrom.m_X) / (2 * kPi) * static_cast<double>(m_Count);
        long behind = static_cast<long>(std::floor(turns)) + (aTurn > 0 ? 0 : 1);
        // The corner at or behind the first ray, the next one strictly ahead of it.
        for (int guard = 0; guard < 4 && ahead(aFrom, behind) > 0; ++guard)
            behind -= aTurn;
        for (int guard = 0; guard < 4 && ahead(aFrom, behind + aTurn) <= 0; ++guard)
            behind += aTurn;
        aOut.push_back(Meet(aFrom, behind, behind + aTurn));
        long at = behind + aTurn;
        for (long guard = 0; guard < m_Count && ahead(aTo, at) < 0; ++guard, at += aTurn)
            aOut.push_back(Corner(at));
        aOut.push_back(Meet(aTo, at - aTurn, at));
    }

private:
    // Where the ray from the centre along aRay crosses the side between two corners; a corner on the ray itself.
    Pt Meet(Pt aRay, long aA, long aB) const
    {
        const Pt a = Corner(aA), b = Corner(aB);
        if (Cross(aRay, Sub(a, m_Centre)) == 0)
            return a;
        if (Cross(aRay, Sub(b, m_Centre)) == 0)
            return b;
        const Pt side = Sub(b, a);
        const double t = Cross(Sub(a, m_Centre), side) / Cross(aRay, side);
        return Add(m_Centre, Mul(aRay, t));
    }

    Pt m_Centre;
    double m_Radius;
    const std::vector<Pt>& m_Unit;
    long m_Count;
};

// A line of distinct points (at least two) as one outline filled by the winding rule: an open line one ring (the
// left side, the end cap, the right side back, the start cap), a closed one its left and its right ring. It covers
// what the pieces of StrokePieces() cover, pixel for pixel: the outline is the sum of those pieces' outlines, each
// inner corner going through the vertex, so the winding it gives is the number of pieces over a point. The rings
// are turned to go round as Push() turns the pieces. A round join or cap beside a segment shorter than half the
// pen, where the segments' ends no longer cover the inner half of its circle, keeps its whole circle.
void StrokeOutline(const CKwGdiStroke& aStroke, const std::vector<Pt>& aPoints, bool aClosed,
                   std::vector<CKwGdiPolygonF>& aOut)
{
    const double hw = aStroke.m_Width / 2;
    const size_t n = aPoints.size();
    const size_t segments = aClosed ? n : n - 1;
    struct CKwSegment
    {
        Pt a, b; // its ends, square caps added
        Pt d; // unit direction
        Pt nn; // the left normal, half a pen long
        double length;
    };
    std::vector<CKwSegment> segs(segments);
    for (size_t i = 0; i < segments; ++i) {
        CKwSegment& s = segs[i];
        s.a = aPoints[i];
        s.b = aPoints[(i + 1) % n];
        const Pt d = Sub(s.b, s.a);
        s.length = Length(d);
        s.d = Mul(d, 1 / s.length);
        s.nn = Pt{-s.d.m_Y * hw, s.d.m_X * hw};
        if (!aClosed && aStroke.m_Cap == PS_ENDCAP_SQUARE) {
            if (i == 0)
                s.a = Sub(s.a, Mul(s.d, hw));
            if (i + 1 == segments)
                s.b = Add(s.b, Mul(s.d, hw));
        }
    }
    // Each join: which side turns outward, and the outer side's points from the first segment to the second.
    struct CKwJoin
    {
        int outer = 0; // +1 the left side, -1 the right side, 0 neither (both go through the vertex)
        size_t from = 0, to = 0; // its points in joinPoints
    };
    std::vector<CKwJoin> joins(n);
    CKwGdiPolygonF joinPoints;
    joinPoints.reserve(2 * n);
    const std::vector<Pt>& unit = UnitCircle(CKwCirclePolygon::Corners(hw));
    for (size_t k = aClosed ? 0 : 1; k < (aClosed ? n : n - 1); ++k) {
        const CKwSegment& s1 = segs[(k + n - 1) % n];
        const CKwSegment& s2 = segs[k];
        const Pt p = aPoints[k];
        const Pt d1 = s1.d, d2 = s2.d;
        const double cross = d1.m_X * d2.m_Y - d1.m_Y * d2.m_X;
        const double dot = d1.m_X * d2.m_X + d1.m_Y * d2.m_Y;
        if (std::fabs(cross) < 1e-12 && dot > 0)
            continue; // straight on
        CKwJoin& j = joins[k];
        j.from = joinPoints.size();
        const double side = cross > 0 ? -1 : 1;
        const Pt o1{-d1.m_Y * side, d1.m_X * side};
        const Pt o2{-d2.m_Y * side, d2.m_X * side};
        if (aStroke.m_Join == PS_JOIN_ROUND) {
            if (s1.length < hw || s2.length < hw || (std::fabs(cross) < 1e-9 && dot < 0)) {
                Circle(aOut, p, hw);
            } else {
                CKwCirclePolygon(p, hw, unit).Arc(o1, o2, Cross(o1, o2) > 0 ? 1 : -1, joinPoints);
                j.outer = static_cast<int>(side);
            }
        } else {
            const Pt m = Add(o1, o2);
            const double ml = Length(m);
            if (aStroke.m_Join == PS_JOIN_MITER && ml > 1e-9 && 2 / ml <= aStroke.m_MiterLimit)
                joinPoints.push_back(Add(p, Mul(m, hw * 2 / (ml * ml))));
            j.outer = static_cast<int>(side);
        }
        j.to = joinPoints.size();
    }
    // The inner side of a corner goes through the vertex; the outer side round the join.
    auto join = [&](CKwGdiPolygonF& aRing, size_t aK, int aSide) {
        const CKwJoin& j = joins[aK];
        if (j.outer != aSide) {
            aRing.push_back(aPoints[aK]);
        } else if (aSide > 0) {
            aRing.insert(aRing.end(), joinPoints.begin() + static_cast<long>(j.from),
                         joinPoints.begin() + static_cast<long>(j.to));
        } else {
            for (size_t i = j.to; i > j.from; --i)
                aRing.push_back(joinPoints[i - 1]);
        }
    };
    // A cap from one side of the line's end to the other, round through aOut's direction.
    auto cap = [&](CKwGdiPolygonF& aRing, Pt aAt, const CKwSegment& aSeg, Pt aFrom, Pt aTo) {
        if (aStroke.m_Cap != PS_ENDCAP_ROUND)
            return;
        if (aSeg.length < hw)
            Circle(aOut, aAt, hw);
        else
            CKwCirclePolygon(aAt, hw, unit).Arc(aFrom, aTo, -1, aRing);
    };
    if (aClosed) {
        CKwGdiPolygonF left;
        left.reserve(3 * n + joinPoints.size());
        for (size_t i = 0; i < n; ++i) {
            left.push_back(Add(segs[i].a, segs[i].nn));
            left.push_back(Add(segs[i].b, segs[i].nn));
            join(left, (i + 1) % n, 1);
        }
        CKwGdiPolygonF right;
        right.reserve(3 * n + joinPoints.size());
        for (size_t i = n; i-- > 0;) {
            right.push_back(Sub(segs[i].b, segs[i].nn));
            right.push_back(Sub(segs[i].a, segs[i].nn));
            join(right, i, -1);
        }
        std::reverse(left.begin(), left.end());
        std::reverse(right.begin(), right.end());
        aOut.push_back(std::move(left));
        aOut.push_back(std::move(right));
        return;
    }
    CKwGdiPolygonF ring;
    ring.reserve(6 * n + joinPoints.size() + 8);
    for (size_t i = 0; i < segments; ++i) {
        if (i > 0)
            join(ring, i, 1);
        ring.push_back(Add(segs[i].a, segs[i].nn));
        ring.push_back(Add(segs[i].b, segs[i].nn));
    }
    const CKwSegment& last = segs[segments - 1];
    const Pt lastUp{-last.d.m_Y, last.d.m_X};
    cap(ring, aPoints[n - 1], last, lastUp, Mul(lastUp, -1));
    for (size_t i = segments; i-- > 0;) {
        ring.push_back(Sub(segs[i].b, segs[i].nn));
        ring.push_back(Sub(segs[i].a, segs[i].nn));
        if (i > 0)
            join(ring, i, -1);
    }
    const CKwSegment& first = segs[0];
    const Pt firstUp{-first.d.m_Y, first.d.m_X};
    cap(ring, aPoints[0], first, Mul(firstUp, -1), firstUp);
    std::reverse(ring.begin(), ring.end());
    aOut.push_back(std::move(ring));
}

std::atomic<bool> g_StrokeByPieces{false};

void StrokeRun(const CKwGdiStroke& aStroke, const std::vector<Pt>& aPoints, bool aClosed,
               std::vector<CKwGdiPolygonF>& aOut)
{
    if (g_StrokeByPieces.load(std::memory_order_relaxed))
        StrokePieces(aStroke, aPoints, aClosed, aOut);
    else
        StrokeOutline(aStroke, aPoints, aClosed, aOut);
}

// A dash of no length: a dot by the caps, in the line's direction.
void Dot(const CKwGdiStroke& aStroke, Pt aAt, Pt aDir, std::vector<CKwGdiPolygonF>& aOut)
{
    double hw = aStroke.m_Width / 2;
    if (aStroke.m_Cap == PS_ENDCAP_ROUND) {
        Circle(aOut, aAt, hw);
    } else if (aStroke.m_Cap == PS_ENDCAP_SQUARE) {
        Pt d = Mul(aDir, hw);
        Pt nn{-d.m_Y, d.m_X};
        Push(aOut, {Add(Sub(aAt, d), nn), Add(Add(aAt, d), nn), Sub(Add(aAt, d), nn), Sub(Sub(aAt, d), nn)});
    }
}

// An open dash: its points without repeats, stroked with caps.
void StrokePolygonsOf(const CKwGdiStroke& aStroke, const std::vector<Pt>& aPoints, std::vector<CKwGdiPolygonF>& aOut)
{
    std::vector<Pt> pts;
    for (const Pt& p : aPoints)
        if (pts.empty() || std::fabs(p.m_X - pts.back().m_X) > 1e-9 || std::fabs(p.m_Y - pts.back().m_Y) > 1e-9)
            pts.push_back(p);
    if (pts.size() >= 2)
        StrokeRun(aStroke, pts, false, aOut);
}

} // namespace

std::vector<double> KwGdiGeometricDashes(UINT aStyle, double aWidth)
{
    double w = std::max(aWidth, 1.0);
    switch (aStyle) {
    case PS_DASH:
        return {3 * w, w};
    case PS_DOT:
        return {w, w};
    case PS_DASHDOT:
        return {3 * w, w, w, w};
    case PS_DASHDOTDOT:
        return {3 * w, w, w, w, w, w};
    default:
        return {};
    }
}

void KwGdiStrokePolygons(const CKwGdiStroke& aStroke, const CKwGdiStrokeLine& aLine, std::vector<CKwGdiPolygonF>& aOut)
{
    if (!(aStroke.m_Width > 0))
        return;
    std::vector<Pt> pts;
    for (const Pt& p : aLine.m_Points)
        if (pts.empty() || std::fabs(p.m_X - pts.back().m_X) > 1e-9 || std::fabs(p.m_Y - pts.back().m_Y) > 1e-9)
            pts.push_back(p);
    bool closed = aLine.m_Closed;
    if (closed && pts.size() > 1 && std::fabs(pts.back().m_X - pts.front().m_X) < 1e-9 &&
        std::fabs(pts.back().m_Y - pts.front().m_Y) < 1e-9)
        pts.pop_back();
    if (pts.size() < 2)
        return;
    double total = 0;
    for (double d : aStroke.m_Dashes)
        total += d;
    if (aStroke.m_Dashes.empty() || !(total > 0)) {
        StrokeRun(aStroke, pts, closed && pts.size() > 2, aOut);
        return;
    }
    // Dashes run along the line from its start, the pattern going on over the corners.
    if (closed)
        pts.push_back(pts.front());
    size_t entry = 0;
    double left = aStroke.m_Dashes[0]; // of the current entry
    std::vector<Pt> dash{pts[0]};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Pt a = pts[i];
        Pt d = Sub(pts[i + 1], a);
        double len = Length(d);
        Pt u = Mul(d, 1 / len);
        double at = 0;
        while (len - at >= left) {
            at += left;
            Pt p = Add(a, Mul(u, at));
            bool on = entry % 2 == 0;
            if (on) {
                dash.push_back(p);
                if (dash.size() == 2 && std::fabs(dash[0].m_X - p.m_X) < 1e-9 && std::fabs(dash[0].m_Y - p.m_Y) < 1e-9)
                    Dot(aStroke, p, u, aOut);
                else
                    StrokePolygonsOf(aStroke, dash, aOut);
                dash.clear();
            } else {
                dash = {p};
            }
            entry = (entry + 1) % aStroke.m_Dashes.size();
            left = aStroke.m_Dashes[entry];
        }
        left -= len - at;
        if (entry % 2 == 0)
            dash.push_back(pts[i + 1]);
    }
    if (entry % 2 == 0 && dash.size() >= 2)
        StrokePolygonsOf(aStroke, dash, aOut);
}

void KwGdiStrokeByPiecesForTesting(bool aPieces)
{
    g_StrokeByPieces.store(aPieces, std::memory_order_relaxed);
}
