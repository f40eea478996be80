/*
 * Converts a path into the closed outline of its stroke. PathToWidthPath clears the results,
 * flattens curves through a memory DC and cuts the points into figures; AddFigure then offsets
 * each segment to both sides, lets AddJoin link the offsets into a left and a right chain, lets
 * AddLineEnd finish open ends, and passes the assembled rings to AddRing, which appends them to
 * the point and type arrays. Arrowheads do not enter these rings but are kept apart, one per end,
 * for the caller to fetch. The scale affects the size of arrowheads, so it has to be set before
 * the conversion.
 */
#include "render/QDXWidePathBuilder.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Beyond ten half-widths a miter turns into a bevel, as the drawing layer's pens do.
constexpr float kMiterLimit = 10.0f;

int WideRound(float aValue)
{
    return QDXSaturateInt(std::round(double(aValue)));
}

QDXPointF Middle(const QDXPointF& aA, const QDXPointF& aB)
{
    return QDXPointF{(aA.x + aB.x) * 0.5f, (aA.y + aB.y) * 0.5f};
}

QDXPointF ToF(const CQDXWidePathBuilder::Entry& aEntry)
{
    return QDXPointF{float(aEntry.x), float(aEntry.y)};
}

CQDXWidePathBuilder::Entry ToEntry(const QDXPointF& aPoint, BYTE aType)
{
    return CQDXWidePathBuilder::Entry{WideRound(aPoint.x), WideRound(aPoint.y), aType};
}

POINT ToPoint(const QDXPointF& aPoint)
{
    return POINT{WideRound(aPoint.x), WideRound(aPoint.y)};
}

QDXPointF Crossing(const QDXSegmentF& aFirst, const QDXSegmentF& aSecond)
{
    return QDXLineIntersection(aFirst.a.x, aFirst.a.y, aFirst.b.x, aFirst.b.y, aSecond.a.x, aSecond.a.y, aSecond.b.x,
                               aSecond.b.y);
}

} // namespace

// Solves both line equations with determinants. For (0,0)-(10,0) and (5,5)-(5,-5), det is -100,
// first 0 and second -50, which gives (5,0).
QDXPointF QDXLineIntersection(float aA, float aB, float aC, float aD, float aE, float aF, float aG, float aH)
{
    const float det = (aA - aC) * (aF - aH) - (aB - aD) * (aE - aG);
    // The determinant is the cross product of the two directions and nears zero as they become
    // parallel; dividing by it would throw the point far away. At a join the middle of the two
    // facing offset ends is a usable corner instead.
    if (std::fabs(det) <= 0.1f)
        return QDXPointF{(aC + aE) * 0.5f, (aD + aF) * 0.5f};
    const float first = aA * aD - aB * aC;
    const float second = aE * aH - aF * aG;
    return QDXPointF{(first * (aE - aG) - (aA - aC) * second) / det, (first * (aF - aH) - (aB - aD) * second) / det};
}

float QDXDistanceF(const QDXPointF& aFrom, const QDXPointF& aTo)
{
    return std::hypot(aTo.x - aFrom.x, aTo.y - aFrom.y);
}

float QDXDistance(const POINT& aFrom, const POINT& aTo)
{
    return float(std::hypot(double(aTo.x) - aFrom.x, double(aTo.y) - aFrom.y));
}

// Compares bounding boxes only, which is enough because the point passed in is the crossing of the
// two lines. A point off the lines could pass without lying on either segment.
bool CQDXWidePathBuilder::PointOnBothSegments(const QDXSegmentF& aFirst, const QDXSegmentF& aSecond,
                                              const QDXPointF& aPoint)
{
    // A little slack for the rounding of horizontal and vertical segments.
    constexpr float kSlack = 0.01f;
    auto within = [&](const QDXSegmentF& s) {
        return aPoint.x >= std::min(s.a.x, s.b.x) - kSlack && aPoint.x <= std::max(s.a.x, s.b.x) + kSlack &&
               aPoint.y >= std::min(s.a.y, s.b.y) - kSlack && aPoint.y <= std::max(s.a.y, s.b.y) + kSlack;
    };
    return within(aFirst) && within(aSecond);
}

QDXOffsetCorners CQDXWidePathBuilder::OffsetSegment(float aX1, float aY1, float aX2, float aY2, float aPenWidth)
{
    const float length = std::hypot(aX2 - aX1, aY2 - aY1);
    // A segment without length has no direction, so both sides collapse onto its own points
    // instead of dividing by zero.
    if (length < 1e-7f)
        return QDXOffsetCorners{{{aX1, aY1}, {aX2, aY2}}, {{aX1, aY1}, {aX2, aY2}}};
    // The tenth taken off keeps odd widths from growing when rounded: at width 3 the offset is
    // 1.45 and rounds to 1, whereas 1.5 would round to 2 on both sides. At 4.1 the offset is 2, so
    // (0,0)-(10,0) has its left side at y = 2 and its right side at y = -2.
    const float half = (aPenWidth - 0.1f) / 2;
    const float nx = -(aY2 - aY1) / length * half, ny = (aX2 - aX1) / length * half;
    return QDXOffsetCorners{{{aX1 + nx, aY1 + ny}, {aX2 + nx, aY2 + ny}}, {{aX1 - nx, aY1 - ny}, {aX2 - nx, aY2 - ny}}};
}

QDXOffsetCorners CQDXWidePathBuilder::OffsetSegmentRounded(int aX1, int aY1, int aX2, int aY2, float aPenWidth)
{
    QDXOffsetCorners c = OffsetSegment(float(aX1), float(aY1), float(aX2), float(aY2), aPenWidth);
    for (QDXPointF* p : {&c.left.a, &c.left.b, &c.right.a, &c.right.b})
        *p = QDXPointF{float(WideRound(p->x)), float(WideRound(p->y))};
    return c;
}

// Moves each end outwards by aBy, so the length grows by twice that. A negative value shortens,
// and a segment shortened to nothing, such as length 10 by -5, becomes its middle point twice
// rather than turning round.
QDXSegmentF CQDXWidePathBuilder::ExtendSegment(const QDXSegmentF& aSegment, float aBy)
{
    const float length = QDXDistanceF(aSegment.a, aSegment.b);
    if (length + 2 * aBy <= 0 || length < 1e-7f) {
        const QDXPointF m = Middle(aSegment.a, aSegment.b);
        return QDXSegmentF{m, m};
    }
    const float ux = (aSegment.b.x - aSegment.a.x) / length, uy = (aSegment.b.y - aSegment.a.y) / length;
    return QDXSegmentF{{aSegment.a.x - ux * aBy, aSegment.a.y - uy * aBy},
                       {aSegment.b.x + ux * aBy, aSegment.b.y + uy * aBy}};
}

// The result is centred on the middle of the segment and aLength long in total, half to each side.
QDXSegmentF CQDXWidePathBuilder::PerpendicularSegment(const QDXSegmentF& aSegment, float aLength)
{
    const QDXPointF m = Middle(aSegment.a, aSegment.b);
    const float length = QDXDistanceF(aSegment.a, aSegment.b);
    if (length < 1e-6f)
        return QDXSegmentF{m, m};
    const float nx = -(aSegment.b.y - aSegment.a.y) / length * aLength / 2;
    const float ny = (aSegment.b.x - aSegment.a.x) / length * aLength / 2;
    return QDXSegmentF{{m.x - nx, m.y - ny}, {m.x + nx, m.y + ny}};
}

QDXPointF CQDXWidePathBuilder::PointAlongSegment(const QDXSegmentF& aSegment, float aDistance)
{
    const float length = QDXDistanceF(aSegment.a, aSegment.b);
    // Without a direction to follow, the distance is measured along the x axis.
    if (length < 1e-6f)
        return QDXPointF{aSegment.a.x + aDistance, aSegment.a.y};
    return QDXPointF{aSegment.a.x + (aSegment.b.x - aSegment.a.x) / length * aDistance,
                     aSegment.a.y + (aSegment.b.y - aSegment.a.y) / length * aDistance};
}

// Compares the horizontal extents only. An empty chain counts as 0 and a tie goes to the first
// chain; the difference is taken in 64 bits because two int coordinates can lie further apart than
// an int holds.
bool CQDXWidePathBuilder::IsWiderThan(const Chain& aFirst, const Chain& aSecond)
{
    auto extent = [](const Chain& c) {
        if (c.empty())
            return 0LL;
        auto [lo, hi] =
            std::minmax_element(c.begin(), c.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
        return static_cast<long long>(hi->x) - lo->x;
    };
    return extent(aSecond) <= extent(aFirst);
}

// One figure's working path, its two side chains and, for open figures, what its line ends add.
struct CQDXWidePathBuilder::Figure
{
    // Cleaned of repeated points; a square cap later moves its first or last point outwards.
    std::vector<POINT> path;
    Chain left, right;
    // Between the left chain's end and the right chain's end, and from the right chain's start to the left's.
    Chain endCap, beginCap;
    bool squareEnd[2] = {false, false};
    Entry square[2][2] = {}; // [begin, end][left, right] corners of a square cap
};

// Links two neighbouring offset segments of one side. AddFigure calls it for both sides of each
// bend, so the same call has to serve the inside, where the segments cross, and the outside, where
// a gap is to be filled. It relies on aPrevious.b and aCurrent.a being offsets of the same vertex.
void CQDXWidePathBuilder::AddJoin(const QDXSegmentF& aPrevious, const QDXSegmentF& aCurrent, int aJoin,
                                  const POINT& aVertex, float aHalfWidth, Chain& aChain)
{
    const QDXPointF i = Crossing(aPrevious, aCurrent);
    // On the inside of a bend the segments overlap; their crossing replaces both ends, which would
    // otherwise leave a loop in the outline.
    if (PointOnBothSegments(aPrevious, aCurrent, i)) {
        aChain.push_back(ToEntry(i, PT_LINETO));
        return;
    }
    // An overlong miter closes with the bevel.
    const bool bevel = aJoin == PS_JOIN_BEVEL || QDXDistanceF(aPrevious.b, i) > kMiterLimit * aHalfWidth;
    // The limit is tested before the join kind, so a round join beyond it becomes a bevel too.
    // With a half-width of 2, it applies once the crossing is more than 20 from the previous
    // offset end.
    if (bevel) {
        aChain.push_back(ToEntry(aPrevious.b, PT_LINETO));
        aChain.push_back(ToEntry(aCurrent.a, PT_LINETO));
    } else if (aJoin == 0) {
        // Circular arcs about the vertex, a curve per quarter turn at most: control points on the miter point
        // would make a spike of an acute corner.
        aChain.push_back(ToEntry(aPrevious.b, PT_LINETO));
        const float vx = float(aVertex.x), vy = float(aVertex.y);
        const float from = std::atan2(aPrevious.b.y - vy, aPrevious.b.x - vx);
        float sweep = std::atan2(aCurrent.a.y - vy, aCurrent.a.x - vx) - from;
        constexpr float kPi = 3.14159265f;
        // Bring the sweep to the shorter way round: from 170 to -170 degrees the difference is
        // -340, which becomes 20.
        if (sweep > kPi)
            sweep -= 2 * kPi;
        if (sweep < -kPi)
            sweep += 2 * kPi;
        // The small subtraction keeps a quarter turn that comes out slightly over 1 from being
        // split in two. A sweep of 120 degrees gives 1.33 and so two pieces.
        const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-4f)));
        const float step = sweep / float(pieces);
        const float r = QDXDistanceF(QDXPointF{vx, vy}, aPrevious.b);
        // Standard handle length for approximating an arc by a cubic curve, about 0.552 r for a
        // quarter turn. It carries the sign of step, so the tangents below also fit arcs that run
        // the other way.
        const float k = 4.0f / 3.0f * std::tan(step / 4) * r;
        for (int p = 0; p < pieces; ++p) {
            const float a = from + step * float(p), b = a + step;
            const QDXPointF s{vx + r * std::cos(a), vy + r * std::sin(a)};
            const QDXPointF e{vx + r * std::cos(b), vy + r * std::sin(b)};
            aChain.push_back(ToEntry({s.x - k * std::sin(a), s.y + k * std::cos(a)}, PT_BEZIERTO));
            aChain.push_back(ToEntry({e.x + k * std::sin(b), e.y - k * std::cos(b)}, PT_BEZIERTO));
            // The last piece ends on the given corner instead of the computed one, so the arc
            // meets the next segment without a rounding gap.
            aChain.push_back(ToEntry(p + 1 == pieces ? aCurrent.a : e, PT_BEZIERTO));
        }
    } else {
        aChain.push_back(ToEntry(i, PT_LINETO));
        aChain.push_back(ToEntry(aCurrent.a, PT_LINETO));
    }
}

// Finishes one end of an open figure, and needs both chains complete because it reads and may move
// their outermost entries. What has to be inserted between the chains goes into endCap or
// beginCap. Arrowhead styles also fill m_head; unknown styles end flat.
void CQDXWidePathBuilder::AddLineEnd(Figure& aFigure, bool aEnd, BYTE aStyle, BYTE aWidthCode, BYTE aLengthCode,
                                     float aPenWidth)
{
    Chain& left = aFigure.left;
    Chain& right = aFigure.right;
    if (left.size() < 2 || right.size() < 2)
        return;
    Entry& a0 = aEnd ? left.back() : left.front();
    Entry& b0 = aEnd ? right.back() : right.front();
    Chain& cap = aEnd ? aFigure.endCap : aFigure.beginCap;
    // The way out of the line at this end, from the working path.
    const std::vector<POINT>& path = aFigure.path;
    const POINT tipPoint = aEnd ? path.back() : path.front();
    const POINT inner = aEnd ? path[path.size() - 2] : path[1];
    const float axis = QDXDistance(inner, tipPoint);
    const QDXPointF out =
        axis > 0 ? QDXPointF{float(tipPoint.x - inner.x) / axis, float(tipPoint.y - inner.y) / axis} : QDXPointF{1, 0};
    // Only the closing point is needed: the right chain's end at the end, the left chain's start
    // at the beginning. It reads the entries when called, so any shift of them has to come first.
    auto flat = [&] { cap = {Entry{aEnd ? b0.x : a0.x, aEnd ? b0.y : a0.y, PT_LINETO}}; };
    // Of the two offset corners of the segment across the end, those that lie beyond it.
    auto beyond = [&](float aWidth, QDXPointF& aLeft, QDXPointF& aRight) {
        const QDXOffsetCorners c = OffsetSegment(float(a0.x), float(a0.y), float(b0.x), float(b0.y), aWidth);
        // Offsetting the segment across the end gives one copy outside the line and one inside it.
        // The dot product with the outward direction tells which is which, whatever way the line
        // runs.
        const float side = (c.left.a.x - a0.x) * out.x + (c.left.a.y - a0.y) * out.y;
        const QDXSegmentF& s = side >= 0 ? c.left : c.right;
        aLeft = s.a;
        aRight = s.b;
    };
    if (aStyle == kEndRoundCap) {
        QDXPointF l, r;
        beyond(aPenWidth, l, r);
        // One cubic curve spans the end, with the two outer corners as control points. It bulges
        // three quarters of their distance, and the order of the corners follows the ring, left to
        // right at the end and right to left at the beginning.
        if (aEnd)
            cap = {ToEntry(l, PT_BEZIERTO), ToEntry(r, PT_BEZIERTO), Entry{b0.x, b0.y, PT_BEZIERTO}};
        else
            cap = {ToEntry(r, PT_BEZIERTO), ToEntry(l, PT_BEZIERTO), Entry{a0.x, a0.y, PT_BEZIERTO}};
        return;
    }
    if (aStyle == kEndSquareCap) {
        // The width code stretches the cap: a pen of 4.1 reaches out 2 by default, and 4.05 with
        // code 2.
        const float w = aPenWidth * (aWidthCode == 2 ? 2.0f : aWidthCode == 3 ? 3.0f : 1.0f);
        QDXPointF l, r;
        beyond(w, l, r);
        const Entry el = ToEntry(l, PT_LINETO), er = ToEntry(r, PT_LINETO);
        aFigure.squareEnd[aEnd] = true;
        aFigure.square[aEnd][0] = el;
        aFigure.square[aEnd][1] = er;
        if (aEnd)
            cap = {el, er, Entry{b0.x, b0.y, PT_LINETO}};
        else
            cap = {er, el, Entry{a0.x, a0.y, PT_LINETO}};
        // The centre path has to reach the outer edge of the cap as well, because half-sided
        // outlines are built from it.
        POINT& kept = aEnd ? aFigure.path.back() : aFigure.path.front();
        kept = ToPoint(Middle(ToF(el), ToF(er)));
        return;
    }
    if (aStyle < kEndTriangle || aStyle > kEndOval) {
        flat();
        return;
    }
    // Heads are sized in pen widths, but thin pens count as twice the scale so the head stays
    // visible. With scale 1.5 and pen 2 the ratio is 1.33, so the unit is 3.
    const float u = aPenWidth / m_fScale >= 2 ? aPenWidth : 2 * m_fScale;
    const bool open = aStyle == kEndOpen;
    auto size = [&](BYTE aCode) {
        return u * float(aCode == 2 ? (open ? 4 : 3) : aCode == 3 ? (open ? 5 : 4) : (open ? 3 : 2));
    };
    // From here on, reach is measured along the line and base across it.
    const float reach = size(aWidthCode);
    const float base = size(aLengthCode);
    Head& head = m_head[aEnd];
    head = Head{};
    const QDXPointF tip = Middle(ToF(a0), ToF(b0));
    if (aStyle == kEndDiamond || aStyle == kEndOval) {
        flat();
        const QDXSegmentF acrossEnd{ToF(a0), ToF(b0)};
        // Half of the missing length is added at each side, so the segment becomes base long: an
        // end of 4 and a base of 6 extend by 1.
        const QDXSegmentF across = ExtendSegment(acrossEnd, (base - QDXDistanceF(acrossEnd.a, acrossEnd.b)) / 2);
        const QDXSegmentF along = PerpendicularSegment(across, reach);
        // Alternating the two diagonals puts the corners in order around the centre. That centre
        // is the line's end, so half the head extends past it.
        const QDXPointF ring[4] = {across.a, along.a, across.b, along.b};
        if (aStyle == kEndDiamond) {
            for (int i = 0; i < 4; ++i) {
                head.points.push_back(ToPoint(ring[i]));
                head.types.push_back(i == 0 ? PT_MOVETO : i == 3 ? PT_LINETO | PT_CLOSEFIGURE : PT_LINETO);
            }
            return;
        }
        // Four quarters of the ellipse, the control points 5/9 of the way towards the corner of its box.
        head.points.push_back(ToPoint(ring[0]));
        head.types.push_back(PT_MOVETO);
        for (int q = 0; q < 4; ++q) {
            const QDXPointF p = ring[q], e = ring[(q + 1) % 4];
            // The corner of the box next to this quarter, found by adding both half axes to the
            // centre.
            const QDXPointF corner{p.x + e.x - tip.x, p.y + e.y - tip.y};
            const float k = 5.0f / 9.0f;
            head.points.push_back(ToPoint({p.x + (corner.x - p.x) * k, p.y + (corner.y - p.y) * k}));
            head.points.push_back(ToPoint({e.x + (corner.x - e.x) * k, e.y + (corner.y - e.y) * k}));
            head.points.push_back(ToPoint(e));
            head.types.insert(head.types.end(), {PT_BEZIERTO, PT_BEZIERTO, BYTE(PT_BEZIERTO | (q == 3 ? 1 : 0))});
        }
        return;
    }
    // Triangle, open and stealth heads: the line stops inside the head, cut square across it.
    const float walk = aStyle == kEndStealth && !aEnd ? reach / 2 : reach;
    // Walks inwards from the end to the first chain point at least walk away, or to the far end if
    // the line is shorter. On a flattened curve this makes the head follow the general direction
    // rather than the last tiny segment.
    auto found = [&](const Chain& aChain) {
        const POINT from{aChain[aEnd ? aChain.size() - 1 : 0].x, aChain[aEnd ? aChain.size() - 1 : 0].y};
        const size_t n = aChain.size();
        for (size_t k = 1; k < n; ++k) {
            const Entry& e = aChain[aEnd ? n - 1 - k : k];
            if (QDXDistance(from, POINT{e.x, e.y}) >= walk)
                return ToF(e);
        }
        return ToF(aEnd ? aChain.front() : aChain.back());
    };
    const QDXPointF fa = found(left), fb = found(right);
    const QDXPointF centre = PointAlongSegment(QDXSegmentF{tip, Middle(fa, fb)}, reach);
    const QDXOffsetCorners c = OffsetSegment(tip.x, tip.y, centre.x, centre.y, base);
    const QDXPointF s1 = c.left.a, e1 = c.left.b, s2 = c.right.a, e2 = c.right.b;
    const QDXPointF mid = Middle(tip, centre);
    // The point halfway into the head is offered to the caller as the new end of the line. It also
    // forms the notch of the stealth and open heads.
    head.replaced = true;
    head.replacement = ToPoint(mid);
    const POINT t = ToPoint(tip), pe1 = ToPoint(e1), pe2 = ToPoint(e2);
    if (aStyle == kEndTriangle) {
        head.points = {t, pe1, pe2};
        head.types = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    } else if (aStyle == kEndStealth) {
        head.points = {t, pe1, head.replacement, pe2};
        head.types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    } else {
        // A chevron about a pen wide, its arms' ends rounded.
        auto towardsAxis = [&](const QDXOffsetCorners& aC) {
            return QDXDistanceF(aC.left.b, centre) < QDXDistanceF(aC.right.b, centre) ? aC.left.b : aC.right.b;
        };
        // The inner edge of each arm is the outer edge moved about a pen width towards the axis;
        // the candidate whose far end is nearer to centre is the inner one.
        const QDXPointF i1 = towardsAxis(OffsetSegmentRounded(t.x, t.y, pe1.x, pe1.y, 2 * aPenWidth));
        const QDXPointF i2 = towardsAxis(OffsetSegmentRounded(t.x, t.y, pe2.x, pe2.y, 2 * aPenWidth));
        auto awayFromTip = [&](const QDXPointF& aFrom, const QDXPointF& aTo, QDXPointF& aK, QDXPointF& aL) {
            const QDXOffsetCorners o = OffsetSegmentRounded(WideRound(aFrom.x), WideRound(aFrom.y), WideRound(aTo.x),
                                                            WideRound(aTo.y), aPenWidth);
            const bool leftAway = QDXDistanceF(o.left.a, tip) > QDXDistanceF(o.right.a, tip);
            aK = leftAway ? o.left.a : o.right.a;
            aL = leftAway ? o.left.b : o.right.b;
        };
        QDXPointF k1, l1, k2, l2;
        awayFromTip(i1, e1, k1, l1);
        awayFromTip(i2, e2, k2, l2);
        // Weighted average of two points in whole numbers, with fractions cut off: 8 with weight 3
        // and 0 with weight 1 give 6.
        auto mix = [](const QDXPointF& aA, int aWa, const QDXPointF& aB, int aWb) {
            const int d = aWa + aWb;
            return POINT{int(int(aA.x) * aWa + int(aB.x) * aWb) / d, int(int(aA.y) * aWa + int(aB.y) * aWb) / d};
        };
        head.points = {t,
                       pe1,
                       POINT{int((e1.x + l1.x) / 2), int((e1.y + l1.y) / 2)},
                       mix(l1, 3, k1, 1),
                       mix(l1, 1, k1, 1),
                       mix(k1, 3, l1, 1),
                       mix(i1, 1, k1, 1),
                       ToPoint(i1),
                       head.replacement,
                       ToPoint(i2),
                       mix(i2, 1, k2, 1),
                       mix(k2, 3, l2, 1),
                       mix(l2, 1, k2, 1),
                       mix(l2, 3, k2, 1),
                       POINT{int((l2.x + e2.x) / 2), int((l2.y + e2.y) / 2)},
                       pe2};
        // Has to match the points one for one, with curve entries in groups of three: two groups
        // round off the first arm, two the second.
        head.types = {PT_MOVETO,   PT_LINETO,   PT_BEZIERTO, PT_BEZIERTO,
                      PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO,
                      PT_LINETO,   PT_LINETO,   PT_BEZIERTO, PT_BEZIERTO,
                      PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
    }
    // A line across the head at half its reach. Both sides of the stroke are shortened to it, so
    // the line does not show beyond the narrow tip. fa and fb were taken from the unshortened
    // chains, and flat() follows last because it copies the moved points.
    const QDXSegmentF cut{Middle(s1, e1), Middle(s2, e2)};
    a0 = ToEntry(Crossing(cut, QDXSegmentF{ToF(a0), fa}), a0.type);
    b0 = ToEntry(Crossing(cut, QDXSegmentF{ToF(b0), fb}), b0.type);
    flat();
}

// Appends one closed ring. The first point always becomes a move and any later move a line, so
// chains can be joined without adjusting their start types.
void CQDXWidePathBuilder::AddRing(const Chain& aChain, bool aReverse)
{
    const size_t n = aChain.size();
    if (n == 0)
        return;
    for (size_t k = 0; k < n; ++k) {
        // Reversed, a curve's control points keep their places; its end becomes the point before them.
        const size_t i = aReverse ? n - 1 - k : k;
        BYTE type = aChain[i].type & ~PT_CLOSEFIGURE;
        if (aReverse && k > 0)
            type = aChain[i + 1].type & ~PT_CLOSEFIGURE;
        m_points.push_back(POINT{aChain[i].x, aChain[i].y});
        m_types.push_back(k == 0 ? BYTE(PT_MOVETO) : type == PT_MOVETO ? BYTE(PT_LINETO) : type);
    }
    m_types.back() |= PT_CLOSEFIGURE;
}

// Builds both side chains for one figure and then picks what aSide asks for: the whole stroke, or
// the band between the centre path and one side. Figures with fewer than two distinct points in a
// row produce nothing.
void CQDXWidePathBuilder::AddFigure(const std::vector<POINT>& aPoints, bool aClosed, float aPenWidth, int aJoin,
                                    const BYTE* aArrowheads, int aSide)
{
    Figure f;
    // Repeated points make no segment.
    for (const POINT& p : aPoints)
        if (f.path.empty() || p.x != f.path.back().x || p.y != f.path.back().y)
            f.path.push_back(p);
    // A closed figure that repeats its start would otherwise get a closing segment of no length.
    if (aClosed && f.path.size() > 1 && f.path.front().x == f.path.back().x && f.path.front().y == f.path.back().y)
        f.path.pop_back();
    const size_t n = f.path.size();
    if (n < 2)
        return;
    // Two points enclose no area, so such a figure is treated as an open line and receives line
    // ends.
    aClosed = aClosed && n > 2;
    std::vector<QDXOffsetCorners> segments;
    const size_t last = aClosed ? n : n - 1;
    for (size_t i = 0; i < last; ++i) {
        const POINT& a = f.path[i];
        const POINT& b = f.path[(i + 1) % n];
        segments.push_back(OffsetSegment(float(a.x), float(a.y), float(b.x), float(b.y), aPenWidth));
    }
    const size_t m = segments.size();
    for (int side = 0; side < 2; ++side) {
        Chain& chain = side == 0 ? f.left : f.right;
        auto seg = [&](size_t i) -> const QDXSegmentF& { return side == 0 ? segments[i].left : segments[i].right; };
        if (!aClosed)
            chain.push_back(ToEntry(seg(0).a, PT_MOVETO));
        // A closed figure begins with the join of its last and first segments at point 0; an open
        // one begins at 1 and leaves its outer ends to the caps. A triangle joins segments 2-0,
        // 0-1 and 1-2.
        for (size_t i = aClosed ? 0 : 1; i < m; ++i) {
            AddJoin(seg((i + m - 1) % m), seg(i), aJoin, f.path[i % n], aPenWidth / 2, chain);
        }
        if (!aClosed)
            chain.push_back(ToEntry(seg(m - 1).b, PT_LINETO));
    }
    if (!aClosed) {
        if (aArrowheads != nullptr) {
            AddLineEnd(f, false, aArrowheads[0], aArrowheads[1], aArrowheads[2], aPenWidth);
            AddLineEnd(f, true, aArrowheads[3], aArrowheads[4], aArrowheads[5], aPenWidth);
        } else {
            AddLineEnd(f, false, 0, 0, 0, aPenWidth);
            AddLineEnd(f, true, 0, 0, 0, aPenWidth);
        }
    }
    // Copied after the line ends are done, so that it includes ends moved by square caps.
    Chain path;
    for (const POINT& p : f.path)
        path.push_back(Entry{p.x, p.y, PT_LINETO});
    if (aPenWidth <= 1) {
        // Too thin for two sides: one line.
        if (aSide == kSideFull)
            AddRing(f.left, false);
        else
            AddRing(path, false);
        return;
    }
    if (aSide == kSideFull) {
        if (aClosed) {
            AddRing(f.left, false);
            AddRing(f.right, true);
            return;
        }
        // Runs up the left side, across the end, back down the right side and across the
        // beginning. The end cap already finishes on the right chain's last point, so the loop
        // below starts one before it.
        Chain ring = f.left;
        ring.insert(ring.end(), f.endCap.begin(), f.endCap.end());
        for (size_t k = f.right.size() - 1; k-- > 0;) {
            Entry e = f.right[k];
            // A curve of the right chain runs backwards: its points keep the types of the ones after them.
            e.type = f.right[k + 1].type == PT_MOVETO ? BYTE(PT_LINETO) : f.right[k + 1].type;
            ring.push_back(e);
        }
        ring.insert(ring.end(), f.beginCap.begin(), f.beginCap.end());
        AddRing(ring, false);
        return;
    }
    // Which side is the outer one depends on the direction the figure turns, so it is decided by
    // size: the wider chain is the outer, the other the inner.
    const bool leftWider = IsWiderThan(f.left, f.right);
    const bool useLeft = aSide == kSideInner ? !leftWider : leftWider;
    Chain chain = useLeft ? f.left : f.right;
    // The centre path and the reversed side chain run in opposite directions when filled by
    // winding, leaving the band between them.
    if (aClosed) {
        AddRing(path, false);
        AddRing(chain, true);
        return;
    }
    const int which = useLeft ? 0 : 1;
    // Add the square cap's corner on the chosen side, so the band is as long as the extended
    // centre path.
    if (f.squareEnd[0])
        chain.insert(chain.begin(), f.square[0][which]);
    if (f.squareEnd[1])
        chain.push_back(f.square[1][which]);
    Chain ring = path;
    for (size_t k = chain.size(); k-- > 0;) {
        Entry e = chain[k];
        // Walking backwards, each point takes the curve type of the one after it. The rest become
        // lines, including the chain's own move, which may now lie in the middle.
        e.type = k + 1 < chain.size() && chain[k + 1].type == PT_BEZIERTO ? BYTE(PT_BEZIERTO) : BYTE(PT_LINETO);
        ring.push_back(e);
    }
    AddRing(ring, false);
}

// Returns false only for missing arrays or a count that is not positive; true does not promise any
// output. Each call discards the previous rings and heads, so the builder can be reused but
// references from the getters then show the new result.
bool CQDXWidePathBuilder::PathToWidthPath(const POINT* aPoints, const BYTE* aTypes, int aCount, float aPenWidth,
                                          int aJoin, const BYTE* aArrowheads, bool aTreatAsClosed, int aSide)
{
    QDXTrace("PathToWidthPath.SIZE:%ld,penwidth:%5.1f", long(aCount), double(aPenWidth));
    m_points.clear();
    m_types.clear();
    m_head[0] = Head{};
    m_head[1] = Head{};
    if (aPoints == nullptr || aTypes == nullptr || aCount <= 0) {
        QDXTrace("PathToWidthPath.SIZE:%ld,penwidth:%5.1f , Data error!", long(aCount), double(aPenWidth));
        return false;
    }
    std::vector<POINT> points(aPoints, aPoints + aCount);
    std::vector<BYTE> types(aTypes, aTypes + aCount);
    const bool curved =
        std::any_of(types.begin(), types.end(), [](BYTE t) { return (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO; });
    // Offsets are computed for straight segments only, so GDI replays the path into a memory DC
    // and flattens it. Paths without curves skip this detour.
    if (curved) {
        HDC dc = CreateCompatibleDC(nullptr);
        bool flattened = false;
        if (dc != nullptr) {
            BeginPath(dc);
            PolyDraw(dc, aPoints, aTypes, aCount);
            EndPath(dc);
            FlattenPath(dc);
            // With a size of 0, GetPath only reports how many points there are; the second call
            // fetches them.
            const int count = GetPath(dc, nullptr, nullptr, 0);
            if (count > 0) {
                points.assign(size_t(count), POINT{});
                types.assign(size_t(count), 0);
                flattened = GetPath(dc, points.data(), types.data(), count) == count;
            }
            DeleteDC(dc);
        }
        if (!flattened) {
            QDXTrace("PathToWidthPath.SIZE:%ld,penwidth:%5.1f , GetPathFromDC Data error!", long(aCount),
                     double(aPenWidth));
            for (int i = 0; i < aCount; ++i)
                QDXTrace("PathToWidthPath.nIndex:%ld,type:%ld,pt:%ld,%ld", long(i), long(aTypes[i]), long(aPoints[i].x),
                         long(aPoints[i].y));
            // The arrays may have been resized without being filled, so the input is restored.
            // Control points then count as ordinary corners, since the loop below looks only at
            // moves and the close flag.
            points.assign(aPoints, aPoints + aCount);
            types.assign(aTypes, aTypes + aCount);
        }
    }
    const int half = QDXSaturateInt(aPenWidth / 2);
    std::vector<POINT> figure;
    for (size_t i = 0; i < points.size(); ++i) {
        if ((types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO && !figure.empty()) {
            AddFigure(figure, aTreatAsClosed, aPenWidth, aJoin, aArrowheads, aSide);
            figure.clear();
        }
        POINT p = points[i];
        // The most negative coordinate near a figure's start stands for half the pen.
        if (figure.size() < 2) {
            // With a pen of 6 such a coordinate becomes 3.
            if (p.x == INT_MIN)
                p.x = half;
            if (p.y == INT_MIN)
                p.y = half;
        }
        figure.push_back(p);
        // The close flag closes a figure whatever aTreatAsClosed says; that argument decides only
        // for figures ended by a new move or by the end of the data.
        if ((types[i] & PT_CLOSEFIGURE) != 0) {
            AddFigure(figure, true, aPenWidth, aJoin, aArrowheads, aSide);
            figure.clear();
        }
    }
    if (!figure.empty())
        AddFigure(figure, aTreatAsClosed, aPenWidth, aJoin, aArrowheads, aSide);
    return true;
}
