#include "internal/KwGdiStroke.h"

#include <algorithm>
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

// A line of distinct points (at least two) with caps at its ends unless closed.
void StrokeRun(const CKwGdiStroke& aStroke, const std::vector<Pt>& aPoints, bool aClosed,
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
