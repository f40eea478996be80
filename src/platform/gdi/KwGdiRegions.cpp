/*
 * Builds, combines and queries regions kept as bands: groups of rows from top to bottom, each with
 * sorted, separate spans, every range without its end. Shapes and rectangle lists are turned into
 * bands, KwGdiCombineBands does the set operations on two band lists, and the handle functions
 * look objects up under KwGdiLock and store the result. A DC's clip is such a region too, relative
 * to the DC's origin; having no clip means the whole target, while an empty one lets nothing
 * through.
 */
#include "KwGdiRegions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "KwGdiDc.h"
#include "internal/KwGdiInternal.h"

namespace {

using CKwSpans = std::vector<std::pair<LONG, LONG>>;

// Decides one stretch from whether it lies in A and in B. An unlisted mode keeps A.
bool Keep(bool aInA, bool aInB, int aMode)
{
    switch (aMode) {
    case RGN_AND:
        return aInA && aInB;
    case RGN_OR:
        return aInA || aInB;
    case RGN_XOR:
        return aInA != aInB;
    case RGN_DIFF:
        return aInA && !aInB;
    default:
        return aInA;
    }
}

// Collects the edges of both lists; between two neighbouring edges neither list changes, so one
// test decides the whole stretch. XOR of [0,10) and [5,15) has the edges 0, 5, 10, 15 and keeps
// [0,5) and [10,15).
CKwSpans CombineSpans(const CKwSpans& aA, const CKwSpans& aB, int aMode)
{
    std::vector<LONG> xs;
    xs.reserve((aA.size() + aB.size()) * 2);
    for (const auto& s : aA) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const auto& s : aB) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    CKwSpans out;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        LONG x = xs[i];
        // The edges ascend, so both indices only move forward and the sweep after the sort is
        // linear. This needs both inputs sorted and without overlaps.
        while (ia < aA.size() && aA[ia].second <= x)
            ++ia;
        while (ib < aB.size() && aB[ib].second <= x)
            ++ib;
        bool inA = ia < aA.size() && aA[ia].first <= x;
        bool inB = ib < aB.size() && aB[ib].first <= x;
        if (!Keep(inA, inB, aMode))
            continue;
        // A kept stretch that touches the last one extends it, so OR of the same two spans gives a
        // single [0,15).
        if (!out.empty() && out.back().second == x)
            out.back().second = xs[i + 1];
        else
            out.emplace_back(x, xs[i + 1]);
    }
    return out;
}

// Appends a band and keeps the list's rules: no band without rows or spans, and no two touching
// bands with equal spans. Callers must push from top to bottom, because only the last band is
// compared.
void PushBand(std::vector<CKwRgnBand>& aOut, LONG aTop, LONG aBottom, CKwSpans aSpans)
{
    if (aSpans.empty() || aBottom <= aTop)
        return;
    if (!aOut.empty() && aOut.back().m_Bottom == aTop && aOut.back().m_Spans == aSpans) {
        aOut.back().m_Bottom = aBottom;
        return;
    }
    aOut.push_back(CKwRgnBand{aTop, aBottom, std::move(aSpans)});
}

// Rectangles that already lie in bands (top to bottom, each band's left to right, none overlapping), as a
// region's own record lists them, become its bands at once; false when they do not.
bool AlreadyBanded(const std::vector<RECT>& aRects, std::vector<CKwRgnBand>& aOut)
{
    // On false aOut is left partly filled; BandsOfRects then starts over from the rectangles.
    for (const RECT& r : aRects) {
        if (KwGdiEmpty(r))
            continue;
        // Other rows than the last band's mean a new band, which may not start above the end of
        // that one.
        if (aOut.empty() || r.top != aOut.back().m_Top || r.bottom != aOut.back().m_Bottom) {
            if (!aOut.empty() && r.top < aOut.back().m_Bottom)
                return false;
            aOut.push_back(CKwRgnBand{r.top, r.bottom, {{r.left, r.right}}});
            continue;
        }
        // Same rows as the last band: the rectangle must start at or right of its last span, and
        // one that touches it is joined on.
        std::pair<LONG, LONG>& last = aOut.back().m_Spans.back();
        if (r.left < last.second)
            return false;
        if (r.left == last.second)
            last.second = r.right;
        else
            aOut.back().m_Spans.emplace_back(r.left, r.right);
    }
    return true;
}

// Bands of rectangles in any order (each may overlap others). United pairwise, as a tree: one by one, each union
// would cost the whole region so far (minutes for the tens of thousands of runs a canvas of text gives).
std::vector<CKwRgnBand> BandsOfRects(const std::vector<RECT>& aRects)
{
    std::vector<CKwRgnBand> banded;
    // One pass joins the bands that touch and are alike.
    if (AlreadyBanded(aRects, banded))
        return KwGdiCombineBands(banded, {}, RGN_OR);
    std::vector<std::vector<CKwRgnBand>> parts;
    for (const RECT& r : aRects)
        if (!KwGdiEmpty(r))
            parts.push_back({CKwRgnBand{r.top, r.bottom, {{r.left, r.right}}}});
    // Each round halves the number of parts: five become three, then two, then one. An odd part at
    // the end moves on unchanged.
    while (parts.size() > 1) {
        std::vector<std::vector<CKwRgnBand>> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i < parts.size(); i += 2)
            next.push_back(i + 1 < parts.size() ? KwGdiCombineBands(parts[i], parts[i + 1], RGN_OR)
                                                : std::move(parts[i]));
        parts = std::move(next);
    }
    return parts.empty() ? std::vector<CKwRgnBand>{} : std::move(parts[0]);
}

// Sets the last error itself, so callers only have to return their own failure value.
std::shared_ptr<CKwGdiRegion> FindRegion(HRGN aRegion)
{
    auto r = KwGdiFindAs<CKwGdiRegion>(aRegion, EKwGdiKind::Region);
    if (!r)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

HRGN AddRegion(std::vector<CKwRgnBand> aBands)
{
    auto region = std::make_shared<CKwGdiRegion>();
    region->m_Bands = std::move(aBands);
    return static_cast<HRGN>(KwGdiAdd(region));
}

// A logical rectangle of a DC in its device coordinates, ordered.
RECT DeviceRect(const CKwGdiDc& aDc, int aLeft, int aTop, int aRight, int aBottom)
{
    // KwGdiToDevice includes the DC's place in the surface, which is taken off again. The corners
    // are ordered because a mapping may flip an axis.
    POINT a = KwGdiToDevice(aDc, aLeft, aTop);
    POINT b = KwGdiToDevice(aDc, aRight, aBottom);
    return RECT{std::min(a.x, b.x) - aDc.m_Origin.x, std::min(a.y, b.y) - aDc.m_Origin.y,
                std::max(a.x, b.x) - aDc.m_Origin.x, std::max(a.y, b.y) - aDc.m_Origin.y};
}

// The clip region as bands; without one, the whole target (relative to the DC's origin).
std::vector<CKwRgnBand> ClipOrAll(const CKwGdiDc& aDc)
{
    if (aDc.m_State.m_Clip)
        return aDc.m_State.m_Clip->m_Bands;
    CKwGdiBitmap* t = aDc.Target();
    LONG w = t ? t->m_Width : 0;
    LONG h = t ? t->m_Height : 0;
    std::vector<CKwRgnBand> all;
    // For a DC at (100, 50) on an 800 by 600 target this is x from -100 to 700 and y from -50 to
    // 550. Without a target the height is 0 and PushBand leaves the list empty.
    PushBand(all, -aDc.m_Origin.y, h - aDc.m_Origin.y, {{-aDc.m_Origin.x, w - aDc.m_Origin.x}});
    return all;
}

// Puts a new region object in place instead of changing the old one, so another holder of the old
// pointer keeps its shape.
int SetClip(CKwGdiDc& aDc, std::vector<CKwRgnBand> aBands)
{
    auto clip = std::make_shared<CKwGdiRegion>();
    clip->m_Bands = std::move(aBands);
    aDc.m_State.m_Clip = clip;
    return clip->Complexity();
}

} // namespace

// The same sweep as CombineSpans, over rows: all tops and bottoms cut the plane into strips, and
// within a strip each input has one fixed span list. Rows 0 to 10 against 5 to 15 give the strips
// 0-5, 5-10 and 10-15. The result is a new list, so a caller may assign it to one of the inputs.
// With an empty second list, OR just merges the bands that touch and are alike.
std::vector<CKwRgnBand> KwGdiCombineBands(const std::vector<CKwRgnBand>& aA, const std::vector<CKwRgnBand>& aB,
                                          int aMode)
{
    std::vector<LONG> ys;
    for (const CKwRgnBand& b : aA) {
        ys.push_back(b.m_Top);
        ys.push_back(b.m_Bottom);
    }
    for (const CKwRgnBand& b : aB) {
        ys.push_back(b.m_Top);
        ys.push_back(b.m_Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<CKwRgnBand> out;
    static const CKwSpans kNone;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y = ys[i];
        while (ia < aA.size() && aA[ia].m_Bottom <= y)
            ++ia;
        while (ib < aB.size() && aB[ib].m_Bottom <= y)
            ++ib;
        // A strip in a gap between bands takes the empty list. As kNone is a constant of the same
        // type, both references bind without copying spans.
        const CKwSpans& a = ia < aA.size() && aA[ia].m_Top <= y ? aA[ia].m_Spans : kNone;
        const CKwSpans& b = ib < aB.size() && aB[ib].m_Top <= y ? aB[ib].m_Spans : kNone;
        // No mode makes something out of two empty lists.
        if (a.empty() && b.empty())
            continue;
        // PushBand joins the strips again where the cut made no difference.
        PushBand(out, y, ys[i + 1], CombineSpans(a, b, aMode));
    }
    return out;
}

// The points of all polygons lie one after another in aPoints, and aCounts says how many belong to
// each. Nothing is checked here; the counts must match the array.
std::vector<CKwRgnBand> KwGdiPolygonBands(const POINT* aPoints, const INT* aCounts, int aPolygons, int aFillMode,
                                          LONG aTop, LONG aBottom)
{
    std::vector<CKwGdiPolygonF> polygons(static_cast<size_t>(std::max(aPolygons, 0)));
    const POINT* p = aPoints;
    for (int poly = 0; poly < aPolygons; ++poly) {
        for (int i = 0; i < aCounts[poly]; ++i)
            polygons[static_cast<size_t>(poly)].push_back(
                CKwGdiPointF{static_cast<double>(p[i].x), static_cast<double>(p[i].y)});
        p += aCounts[poly];
    }
    return KwGdiPolygonBandsF(polygons, aFillMode, aTop, aBottom);
}

namespace {

// std::ceil without the library call the baseline instruction set needs; the same value for every finite double.
// No branch on the fraction: scan positions fall either way at random.
inline double Ceil(double aValue)
{
    // From 2^52 on a double has no fraction. The negated test also sends infinities and NaN this
    // way, whose cast to an integer would be undefined.
    if (!(std::fabs(aValue) < 0x1p52))
        return std::ceil(aValue);
    // The cast cuts towards zero: 2.3 becomes 2 and gets 1 added, while -2.3 becomes -2, which is
    // already the ceiling.
    const double t = static_cast<double>(static_cast<long long>(aValue));
    return t + static_cast<double>(t < aValue);
}

// The pixel column or row whose centre a scan position reaches first, held inside a LONG.
inline LONG PixelAt(double aValue)
{
    // Pixel 2 has its centre at 2.5, so 2.5 gives 2 and 2.6 gives 3. Within these bounds the cast
    // to LONG cannot overflow.
    if (aValue >= -2147483000.0 && aValue <= 2147483000.0) {
        const double at = aValue - 0.5;
        const LONG t = static_cast<LONG>(at); // towards zero: the ceiling unless a positive fraction is cut
        return t + static_cast<LONG>(static_cast<double>(t) < at);
    }
    return static_cast<LONG>(Ceil(std::clamp(aValue, -2147483000.0, 2147483000.0) - 0.5));
}

} // namespace

// Scan-converts closed polygons, joining each last point to its first, and hands aRow the spans of
// each row from top to bottom. Rows without spans are left out. The span list is used again for
// the next row, so the callback must copy what it wants to keep.
void KwGdiPolygonRowsF(const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode, LONG aTop, LONG aBottom,
                       KwGdiRowFn aRow, void* aContext)
{
    struct CKwEdge
    {
        double x0, y0, dx, dy, y1; // dx and dy from the top end to the bottom one
        int dir;
        LONG row; // the first row whose centre the edge reaches
    };
    // Each point starts at most one edge, so this count bounds the edges, and twice as many leave
    // room for the ordered copy.
    size_t points = 0;
    for (const CKwGdiPolygonF& poly : aPolygons)
        points += poly.size();
    // Written in place, with room for a copy in row order after them.
    std::unique_ptr<CKwEdge[]> store(new CKwEdge[2 * points]);
    CKwEdge* edges = store.get();
    size_t count = 0;
    double top = 0;
    double bottom = 0;
    bool first = true;
    // Each point's finiteness and the row its y rounds to are worked out once and carried to the next edge. An
    // edge between two rows' pixel centres never crosses one: it changes no row (far out, where the rounding is
    // not exact, every edge is kept).
    auto finite = [](const CKwGdiPointF& aP) { return std::isfinite(aP.m_X) && std::isfinite(aP.m_Y); };
    // Edge ends at y 2.6 and 3.4 both give key 3: no centre lies between them and the edge is
    // dropped. NaN equals nothing, not even itself, so far-out edges never match and stay.
    auto rowKey = [](double aY) {
        return std::fabs(aY) < 0x1p50 ? Ceil(aY - 0.5) : std::numeric_limits<double>::quiet_NaN();
    };
    for (const CKwGdiPolygonF& poly : aPolygons) {
        const size_t n = poly.size();
        if (n == 0)
            continue;
        bool finiteA = finite(poly[0]);
        double keyA = rowKey(poly[0].m_Y);
        for (size_t i = 0; i < n; ++i) {
            const CKwGdiPointF& a = poly[i];
            const CKwGdiPointF& b = poly[i + 1 == n ? 0 : i + 1];
            const bool finiteB = finite(b);
            const double keyB = rowKey(b.m_Y);
            // A point that is not finite takes both of its edges out and does not count for the
            // top and bottom.
            if (finiteA) {
                if (first) {
                    top = bottom = a.m_Y;
                    first = false;
                }
                top = std::min(top, a.m_Y);
                bottom = std::max(bottom, a.m_Y);
                if (finiteB && a.m_Y != b.m_Y && !(keyA == keyB)) {
                    // Kept with y0 < y1 and the direction apart.
                    if (a.m_Y < b.m_Y)
                        edges[count++] = CKwEdge{a.m_X, a.m_Y, b.m_X - a.m_X, b.m_Y - a.m_Y, b.m_Y, 1, PixelAt(a.m_Y)};
                    else
                        edges[count++] = CKwEdge{b.m_X, b.m_Y, a.m_X - b.m_X, a.m_Y - b.m_Y, a.m_Y, -1, PixelAt(b.m_Y)};
                }
            }
            finiteA = finiteB;
            keyA = keyB;
        }
    }
    if (count == 0)
        return;
    const std::span<const CKwEdge> built(edges, count);
    // Rows by their pixel centres; edges enter the active list by their top, so they are ordered by the first
    // row whose centre they reach: counted into place when those rows are few, as a stroke's many small pieces
    // are, sorted otherwise.
    auto firstRow = [](const CKwEdge& aE) { return aE.row; };
    LONG lowest = firstRow(edges[0]), highest = lowest;
    for (const CKwEdge& e : built) {
        lowest = std::min(lowest, firstRow(e));
        highest = std::max(highest, firstRow(e));
    }
    const long long rowsSpanned = static_cast<long long>(highest) - lowest + 1;
    // The table has one entry per row, so two edges a billion rows apart must not take this way;
    // for two edges the limit is 4104 rows.
    if (rowsSpanned <= 4 * static_cast<long long>(count) + 4096) {
        // Counts are stored one place up, so that after summing each row's entry is the slot of
        // its first edge. First rows 5, 5, 7 give 0, 2, 0, 1 and then 0, 2, 2, 3: the edge of row
        // 7 goes to slot 2.
        std::vector<uint32_t> starts(static_cast<size_t>(rowsSpanned) + 1, 0);
        for (const CKwEdge& e : built)
            ++starts[static_cast<size_t>(firstRow(e) - lowest) + 1];
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        CKwEdge* ordered = edges + points;
        for (const CKwEdge& e : built)
            ordered[starts[static_cast<size_t>(firstRow(e) - lowest)]++] = e;
        // From here on edges is the ordered half; store still owns the whole array.
        edges = ordered;
    } else {
        std::sort(edges, edges + count, [](const CKwEdge& aA, const CKwEdge& aB) { return aA.y0 < aB.y0; });
    }
    // Clamped before the cast, as a double outside LONG's range has no defined result, and then
    // cut to the rows asked for.
    LONG y0 = std::max(static_cast<LONG>(std::floor(std::clamp(top, -2147483000.0, 2147483000.0))), aTop);
    LONG y1 = std::min(static_cast<LONG>(std::ceil(std::clamp(bottom, -2147483000.0, 2147483000.0))), aBottom);
    // The active edges with their crossing of the row's centre line, kept in the order of the last row's
    // crossings: from row to row they seldom change places, so a few moves put them in order again.
    struct CKwCross
    {
        double x;
        const CKwEdge* edge;
    };
    std::vector<CKwCross> active;
    size_t next = 0;
    // One row's spans, copied out only when they start a new band.
    CKwSpans spans;
    for (LONG y = y0; y < y1; ++y) {
        double cy = y + 0.5;
        // Edges that share a first row may stand in any order, since all of them pass this test on
        // the same row. Edges from above aTop come in on the first row walked.
        while (next < count && edges[next].y0 <= cy)
            active.push_back(CKwCross{0, &edges[next++]});
        size_t kept = 0;
        for (const CKwCross& c : active) {
            const CKwEdge& e = *c.edge;
            // An edge holds from its top up to but not including its bottom. Where one edge ends
            // on a centre line and the next begins there, only the lower one counts, so the
            // crossing is not taken twice.
            if (e.y1 <= cy)
                continue;
            // Worked out from the edge's top on every row, so no rounding error adds up. An edge
            // from (0, 0) to (10, 20) crosses row 3 at 3.5 * 10 / 20 = 1.75. dy is not 0, as level
            // edges were left out.
            active[kept++] = CKwCross{e.x0 + (cy - e.y0) * e.dx / e.dy, &e};
        }
        active.resize(kept);
        if (active.empty()) {
            // With nothing active the walk ends or jumps over the gap: a next top of 1000.2 sets y
            // to 999 and the loop's step makes it 1000. The maximum keeps y from going back.
            if (next == count)
                break;
            // on to the next edge's row
            y = std::max(y, static_cast<LONG>(std::ceil(std::min(edges[next].y0, 2147483000.0) - 0.5)) - 1);
            continue;
        }
        // Crossings at the same x bound only empty spans, so their order among themselves does not matter.
        // Insertion while few moves do, a full sort when many edges start on one row.
        size_t moves = 0;
        // Caps the moves at a multiple of the edge count, since insertion alone would be quadratic
        // on a badly ordered row. Each insertion is finished before the cap is tested, so the list
        // is complete when the full sort takes over.
        const size_t budget = 4 * active.size() + 64;
        for (size_t i = 1; i < active.size() && moves <= budget; ++i) {
            const CKwCross c = active[i];
            size_t j = i;
            for (; j > 0 && active[j - 1].x > c.x; --j)
                active[j] = active[j - 1];
            moves += i - j;
            active[j] = c;
        }
        if (moves > budget)
            std::sort(active.begin(), active.end(), [](const CKwCross& aA, const CKwCross& aB) { return aA.x < aB.x; });
        spans.clear();
        int winding = 0;
        // Walks the gaps between neighbouring crossings. WINDING sums the directions and is inside
        // while the sum is not 0; otherwise the crossings are counted and an odd count is inside.
        for (size_t i = 0; i + 1 < active.size(); ++i) {
            winding += aFillMode == WINDING ? active[i].edge->dir : 1;
            bool inside = aFillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            // Pixels whose centre x + 0.5 lies in [cross_i, cross_i+1).
            LONG x0 = PixelAt(active[i].x);
            LONG x1 = PixelAt(active[i + 1].x);
            if (x1 <= x0)
                continue;
            // Under WINDING a crossing can lie within the shape, so two inside gaps may touch;
            // they are joined to keep the spans separate.
            if (!spans.empty() && spans.back().second >= x0)
                spans.back().second = std::max(spans.back().second, x1);
            else
                spans.emplace_back(x0, x1);
        }
        if (!spans.empty())
            aRow(aContext, y, spans);
    }
}

// Where KwGdiPolygonRowsF left out a row, the last bottom no longer equals the next row, so a new
// band starts and the gap stays.
std::vector<CKwRgnBand> KwGdiPolygonBandsF(const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode, LONG aTop,
                                           LONG aBottom)
{
    std::vector<CKwRgnBand> out;
    KwGdiPolygonRowsF(aPolygons, aFillMode, aTop, aBottom, [&out](LONG aY, const CKwSpans& aSpans) {
        // A row of the same spans as the one above it grows that band.
        if (!out.empty() && out.back().m_Bottom == aY && out.back().m_Spans == aSpans)
            out.back().m_Bottom = aY + 1;
        else
            out.push_back(CKwRgnBand{aY, aY + 1, aSpans});
    });
    return out;
}

// Takes the sides in either order. Without width the span list is empty and without height the
// band is, so PushBand adds nothing and the region is empty.
void CKwGdiRegion::SetRect(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom)
{
    m_Bands.clear();
    RECT r{std::min(aLeft, aRight), std::min(aTop, aBottom), std::max(aLeft, aRight), std::max(aTop, aBottom)};
    PushBand(m_Bands, r.top, r.bottom, r.left < r.right ? CKwSpans{{r.left, r.right}} : CKwSpans{});
}

// The first and last band give the top and bottom, but left and right need a look at every band,
// since spans are ordered only within their own. It counts on each band having at least one span.
RECT CKwGdiRegion::Box() const
{
    if (m_Bands.empty())
        return RECT{0, 0, 0, 0};
    RECT box{m_Bands.front().m_Spans.front().first, m_Bands.front().m_Top, m_Bands.front().m_Spans.back().second,
             m_Bands.back().m_Bottom};
    for (const CKwRgnBand& b : m_Bands) {
        box.left = std::min(box.left, b.m_Spans.front().first);
        box.right = std::max(box.right, b.m_Spans.back().second);
    }
    return box;
}

// One band with one span is a rectangle. This is right only while touching bands and spans are
// merged; a rectangle split in two would count as complex.
int CKwGdiRegion::Complexity() const
{
    if (m_Bands.empty())
        return NULLREGION;
    return m_Bands.size() == 1 && m_Bands[0].m_Spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Right and bottom edges are outside: [0,10) holds 0 but not 10. Bands run downwards, so the
// search can stop at the first one that starts below the point.
bool CKwGdiRegion::Contains(LONG aX, LONG aY) const
{
    for (const CKwRgnBand& b : m_Bands) {
        if (aY < b.m_Top)
            return false;
        if (aY >= b.m_Bottom)
            continue;
        for (const auto& s : b.m_Spans)
            if (aX >= s.first && aX < s.second)
                return true;
        // Bands do not overlap, so no later one can hold this row.
        return false;
    }
    return false;
}

// Saturating: a region a damaged metafile made reaches the ends of the coordinate range.
void CKwGdiRegion::Offset(LONG aDx, LONG aDy)
{
    // Added in 64 bits and then clamped: 2147483000 moved by 1000 stops at 2147483647 instead of
    // wrapping to a negative value.
    auto moved = [](LONG aValue, LONG aBy) {
        return static_cast<LONG>(std::clamp<int64_t>(int64_t{aValue} + aBy, INT32_MIN, INT32_MAX));
    };
    for (CKwRgnBand& b : m_Bands) {
        b.m_Top = moved(b.m_Top, aDy);
        b.m_Bottom = moved(b.m_Bottom, aDy);
        for (auto& s : b.m_Spans) {
            s.first = moved(s.first, aDx);
            s.second = moved(s.second, aDx);
        }
    }
}

// Lists band by band and left to right, the order AlreadyBanded accepts, so a region saved by
// GetRegionData and read back by ExtCreateRegion skips the pairwise union.
std::vector<RECT> CKwGdiRegion::Rects() const
{
    std::vector<RECT> out;
    for (const CKwRgnBand& b : m_Bands)
        for (const auto& s : b.m_Spans)
            out.push_back(RECT{s.first, b.m_Top, s.second, b.m_Bottom});
    return out;
}

HRGN CreateRectRgn(int aLeft, int aTop, int aRight, int aBottom)
{
    auto region = std::make_shared<CKwGdiRegion>();
    region->SetRect(aLeft, aTop, aRight, aBottom);
    return static_cast<HRGN>(KwGdiAdd(region));
}

HRGN CreateRectRgnIndirect(const RECT* aRect)
{
    if (aRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(aRect->left, aRect->top, aRect->right, aRect->bottom);
}

// One polygon is a list of one, with the address of aCount as its array of counts.
HRGN CreatePolygonRgn(const POINT* aPoints, int aCount, int aFillMode)
{
    return CreatePolyPolygonRgn(aPoints, &aCount, 1, aFillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* aPoints, const INT* aCounts, int aPolygons, int aFillMode)
{
    if (aPoints == nullptr || aCounts == nullptr || aPolygons <= 0 ||
        (aFillMode != ALTERNATE && aFillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Every count is checked before any point is read. Two points are accepted but enclose
    // nothing, which gives an empty region.
    for (int i = 0; i < aPolygons; ++i) {
        if (aCounts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return AddRegion(KwGdiPolygonBands(aPoints, aCounts, aPolygons, aFillMode));
}

// Solves the ellipse for x at each row's centre. In a 10 by 10 box row 0 has t = -0.9 and half = 5
// * sqrt(0.19), about 2.18, so the span is [3,7). Only rows from aFirstRow up to aEndRow are
// worked out, which keeps a huge ellipse cheap when little of it is wanted.
std::vector<CKwRgnBand> KwGdiEllipseBands(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom, LONG aFirstRow,
                                          LONG aEndRow)
{
    // Pixel centres inside the ellipse inscribed in the rectangle.
    std::vector<CKwRgnBand> bands;
    double cx = (static_cast<double>(aLeft) + aRight) / 2.0;
    double cy = (static_cast<double>(aTop) + aBottom) / 2.0;
    double rx = std::abs(static_cast<double>(aRight) - aLeft) / 2.0;
    double ry = std::abs(static_cast<double>(aBottom) - aTop) / 2.0;
    const LONG first = std::max(std::min(aTop, aBottom), aFirstRow);
    const LONG end = std::min(std::max(aTop, aBottom), aEndRow);
    // The radii are tested before the first pass, so a box without width or height gives no bands
    // and no division by 0.
    for (LONG y = first; ry > 0 && rx > 0 && y < end; ++y) {
        double t = (y + 0.5 - cy) / ry;
        if (t * t >= 1.0)
            continue;
        double half = rx * std::sqrt(1.0 - t * t);
        LONG x0 = static_cast<LONG>(std::ceil(cx - half - 0.5));
        LONG x1 = static_cast<LONG>(std::ceil(cx + half - 0.5));
        if (x1 > x0)
            PushBand(bands, y, y + 1, {{x0, x1}});
    }
    return bands;
}

HRGN CreateEllipticRgn(int aLeft, int aTop, int aRight, int aBottom)
{
    return AddRegion(KwGdiEllipseBands(aLeft, aTop, aRight, aBottom, INT32_MIN, INT32_MAX));
}

// aWidth and aHeight are the full size of the corner ellipse, not its radii. Their sign is
// ignored, and they are cut to the rectangle so that opposite corners cannot overlap.
std::vector<CKwRgnBand> KwGdiRoundRectBands(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom, LONG aWidth, LONG aHeight,
                                            LONG aFirstRow, LONG aEndRow)
{
    // Pixel centres inside the rectangle less the corners outside their ellipses.
    std::vector<CKwRgnBand> bands;
    LONG left = std::min(aLeft, aRight);
    LONG right = std::max(aLeft, aRight);
    LONG top = std::min(aTop, aBottom);
    LONG bottom = std::max(aTop, aBottom);
    double rx = std::min(std::abs(static_cast<double>(aWidth)), static_cast<double>(right) - left) / 2.0;
    double ry = std::min(std::abs(static_cast<double>(aHeight)), static_cast<double>(bottom) - top) / 2.0;
    for (LONG y = std::max(top, aFirstRow); y < std::min(bottom, aEndRow); ++y) {
        double py = y + 0.5;
        double inset = 0;
        // How far the row's centre lies into the rounded part at the top or bottom; 0 for the
        // straight rows between. In a 20 by 20 rectangle with 10 by 10 corners, row 0 has dy = 4.5
        // and an inset of about 2.82, giving the span [3,17).
        double dy = py < top + ry ? top + ry - py : py > bottom - ry ? py - (bottom - ry) : 0;
        if (dy > 0 && ry > 0) {
            double t = dy / ry;
            if (t >= 1.0)
                continue;
            inset = rx - rx * std::sqrt(1.0 - t * t);
        }
        LONG x0 = static_cast<LONG>(std::ceil(left + inset - 0.5));
        LONG x1 = static_cast<LONG>(std::ceil(right - inset - 0.5));
        if (x1 > x0)
            PushBand(bands, y, y + 1, {{x0, x1}});
    }
    return bands;
}

HRGN CreateRoundRectRgn(int aLeft, int aTop, int aRight, int aBottom, int aWidth, int aHeight)
{
    return AddRegion(KwGdiRoundRectBands(aLeft, aTop, aRight, aBottom, aWidth, aHeight, INT32_MIN, INT32_MAX));
}

// Rebuilds a region from a record as GetRegionData writes it. A transform is not supported and is
// refused like a damaged record.
HRGN ExtCreateRegion(const void* aXform, DWORD aCount, const RGNDATA* aData)
{
    // The order matters: aCount must cover the header before its fields are read, and dwSize must
    // not exceed aCount before the subtraction. Dividing keeps a huge nCount from overflowing a
    // product: 64 bytes with a 32-byte header hold at most two rectangles.
    if (aXform != nullptr || aData == nullptr || aCount < sizeof(RGNDATAHEADER) ||
        aData->rdh.dwSize < sizeof(RGNDATAHEADER) || aData->rdh.dwSize > aCount || aData->rdh.iType != RDH_RECTANGLES ||
        aData->rdh.nCount > (aCount - aData->rdh.dwSize) / sizeof(RECT)) {
        KwGdiNote("ExtCreateRegion refused a damaged region record");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECT> rects(aData->rdh.nCount);
    // The rectangles start after dwSize bytes, which may be more than the known header. They are
    // copied because the record need not be aligned for RECT.
    if (!rects.empty())
        std::memcpy(rects.data(), reinterpret_cast<const BYTE*>(aData) + aData->rdh.dwSize,
                    rects.size() * sizeof(RECT));
    return AddRegion(BandsOfRects(rects));
}

// Without a large enough buffer nothing is written and the needed size comes back, so a caller can
// ask first and then call again. Three rectangles need 32 + 48 = 80 bytes. An empty region still
// needs its header, so 0 means only a bad handle.
DWORD GetRegionData(HRGN aRegion, DWORD aCount, RGNDATA* aData)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    if (!region)
        return 0;
    std::vector<RECT> rects = region->Rects();
    DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (aData == nullptr || aCount < need)
        return need;
    aData->rdh.dwSize = sizeof(RGNDATAHEADER);
    aData->rdh.iType = RDH_RECTANGLES;
    aData->rdh.nCount = static_cast<DWORD>(rects.size());
    aData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    aData->rdh.rcBound = region->Box();
    if (!rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(aData) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return need;
}

// aDest must be an existing region and may also be one of the sources. aSrc2 is not looked up for
// RGN_COPY, so it may be null there.
int CombineRgn(HRGN aDest, HRGN aSrc1, HRGN aSrc2, int aMode)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto dest = FindRegion(aDest);
    auto a = FindRegion(aSrc1);
    if (!dest || !a || aMode < RGN_AND || aMode > RGN_COPY)
        return ERROR;
    if (aMode == RGN_COPY) {
        dest->m_Bands = a->m_Bands;
        return dest->Complexity();
    }
    auto b = FindRegion(aSrc2);
    if (!b)
        return ERROR;
    dest->m_Bands = KwGdiCombineBands(a->m_Bands, b->m_Bands, aMode);
    return dest->Complexity();
}

BOOL SetRectRgn(HRGN aRegion, int aLeft, int aTop, int aRight, int aBottom)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    if (!region)
        return FALSE;
    region->SetRect(aLeft, aTop, aRight, aBottom);
    return TRUE;
}

int OffsetRgn(HRGN aRegion, int aDx, int aDy)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    if (!region)
        return ERROR;
    region->Offset(aDx, aDy);
    return region->Complexity();
}

int GetRgnBox(HRGN aRegion, LPRECT aBox)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    if (!region || aBox == nullptr)
        return ERROR;
    *aBox = region->Box();
    return region->Complexity();
}

BOOL PtInRegion(HRGN aRegion, int aX, int aY)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    return region && region->Contains(aX, aY) ? TRUE : FALSE;
}

// True when any pixel is shared; a rectangle that only touches the region's edge shares none.
// SetRect orders the sides, so swapped corners work too.
BOOL RectInRegion(HRGN aRegion, const RECT* aRect)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto region = FindRegion(aRegion);
    if (!region || aRect == nullptr)
        return FALSE;
    CKwGdiRegion r;
    r.SetRect(aRect->left, aRect->top, aRect->right, aRect->bottom);
    return KwGdiCombineBands(region->m_Bands, r.m_Bands, RGN_AND).empty() ? FALSE : TRUE;
}

// Comparing the lists answers for the area only while bands are kept merged as PushBand leaves
// them; the same shape cut differently would count as unequal.
BOOL EqualRgn(HRGN aA, HRGN aB)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto a = FindRegion(aA);
    auto b = FindRegion(aB);
    if (!a || !b)
        return FALSE;
    if (a->m_Bands.size() != b->m_Bands.size())
        return FALSE;
    for (size_t i = 0; i < a->m_Bands.size(); ++i) {
        const CKwRgnBand& x = a->m_Bands[i];
        const CKwRgnBand& y = b->m_Bands[i];
        if (x.m_Top != y.m_Top || x.m_Bottom != y.m_Bottom || x.m_Spans != y.m_Spans)
            return FALSE;
    }
    return TRUE;
}

int SelectClipRgn(HDC aDc, HRGN aRegion)
{
    return ExtSelectClipRgn(aDc, aRegion, RGN_COPY);
}

// Changes the clip by a region given in device units. The bands are copied, so changing or
// deleting aRegion later does not touch the DC.
int ExtSelectClipRgn(HDC aDc, HRGN aRegion, int aMode)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc || aMode < RGN_AND || aMode > RGN_COPY)
        return ERROR;
    if (aRegion == nullptr) {
        // A null region takes the clip away, which opens the whole target again; there is nothing
        // to combine, so the other modes fail.
        if (aMode != RGN_COPY)
            return ERROR;
        dc->m_State.m_Clip.reset();
        return SIMPLEREGION;
    }
    auto region = FindRegion(aRegion);
    if (!region)
        return ERROR;
    // The region is in device units of the DC.
    if (aMode == RGN_COPY)
        return SetClip(*dc, region->m_Bands);
    // A DC without a clip combines as if its clip were the whole target, so RGN_DIFF then leaves
    // the target less the region.
    return SetClip(*dc, KwGdiCombineBands(ClipOrAll(*dc), region->m_Bands, aMode));
}

// The rectangle is in logical units, unlike the region of ExtSelectClipRgn, and goes through
// DeviceRect before the bands are cut.
int IntersectClipRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return ERROR;
    CKwGdiRegion r;
    RECT d = DeviceRect(*dc, aLeft, aTop, aRight, aBottom);
    r.SetRect(d.left, d.top, d.right, d.bottom);
    return SetClip(*dc, KwGdiCombineBands(ClipOrAll(*dc), r.m_Bands, RGN_AND));
}

int ExcludeClipRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return ERROR;
    CKwGdiRegion r;
    RECT d = DeviceRect(*dc, aLeft, aTop, aRight, aBottom);
    r.SetRect(d.left, d.top, d.right, d.bottom);
    return SetClip(*dc, KwGdiCombineBands(ClipOrAll(*dc), r.m_Bands, RGN_DIFF));
}

int OffsetClipRgn(HDC aDc, int aDx, int aDy)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return ERROR;
    // The whole target stays the whole target, so without a clip there is nothing to move.
    if (!dc->m_State.m_Clip)
        return SIMPLEREGION;
    // Moves a copy, for the same reason as in SetClip. The distances are scaled only, since an
    // origin must not shift a difference.
    auto moved = std::make_shared<CKwGdiRegion>(*dc->m_State.m_Clip);
    moved->Offset(KwGdiScaleX(*dc, aDx), KwGdiScaleY(*dc, aDy));
    dc->m_State.m_Clip = moved;
    return moved->Complexity();
}

// Measures what can really be drawn on, from KwGdiClipRects, and not just the clip that was
// selected. Those rectangles are in surface positions, so the DC's origin comes off before the way
// back to logical units.
int GetClipBox(HDC aDc, LPRECT aBox)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc || aBox == nullptr)
        return ERROR;
    std::vector<RECT> rects = KwGdiClipRects(*dc);
    CKwGdiRegion all;
    // Turned into bands so that pieces that form one rectangle are joined and reported as simple.
    all.m_Bands = BandsOfRects(rects);
    RECT box = all.Box();
    // Back to logical coordinates.
    POINT p[2] = {{box.left - dc->m_Origin.x, box.top - dc->m_Origin.y},
                  {box.right - dc->m_Origin.x, box.bottom - dc->m_Origin.y}};
    DPtoLP(aDc, p, 2);
    *aBox =
        RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
    return all.Complexity();
}

// Returns 1 with the clip copied into aRegion, 0 without a clip, when aRegion keeps its old shape,
// and -1 for a bad handle.
int GetClipRgn(HDC aDc, HRGN aRegion)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    auto region = FindRegion(aRegion);
    if (!dc || !region)
        return -1;
    if (!dc->m_State.m_Clip)
        return 0;
    region->m_Bands = dc->m_State.m_Clip->m_Bands;
    return 1;
}

// Tests the point in surface positions, as KwGdiToDevice gives them, so the origin is not taken
// off here.
BOOL PtVisible(HDC aDc, int aX, int aY)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    POINT p = KwGdiToDevice(*dc, aX, aY);
    for (const RECT& r : KwGdiClipRects(*dc))
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return TRUE;
    return FALSE;
}

BOOL RectVisible(HDC aDc, const RECT* aRect)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc || aRect == nullptr)
        return FALSE;
    RECT d = DeviceRect(*dc, aRect->left, aRect->top, aRect->right, aRect->bottom);
    // DeviceRect took the DC's origin off; it is added back because the clip rectangles are
    // surface positions.
    d = RECT{d.left + dc->m_Origin.x, d.top + dc->m_Origin.y, d.right + dc->m_Origin.x, d.bottom + dc->m_Origin.y};
    // One shared pixel with one of the rectangles is enough.
    for (const RECT& r : KwGdiClipRects(*dc))
        if (!KwGdiEmpty(KwGdiIntersect(r, d)))
            return TRUE;
    return FALSE;
}
