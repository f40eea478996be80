#include "Region.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The rectangle array and extents of a region, as the X client library declares them.
#include <X11/Xregion.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr long kMinCoord = -32768;
constexpr long kMaxCoord = 32767;

long ClampCoord(long aValue)
{
    return std::min(std::max(aValue, kMinCoord), kMaxCoord);
}

// Clamped first: a rectangle beyond the 16-bit range would otherwise wrap into a wrong place. False when empty.
bool ClampedBox(const RECT& aRect, BOX& aBox)
{
    const long left = ClampCoord(aRect.left);
    const long top = ClampCoord(aRect.top);
    const long right = ClampCoord(aRect.right);
    const long bottom = ClampCoord(aRect.bottom);
    if (right <= left || bottom <= top) {
        return false;
    }
    aBox.x1 = static_cast<short>(left);
    aBox.y1 = static_cast<short>(top);
    aBox.x2 = static_cast<short>(right);
    aBox.y2 = static_cast<short>(bottom);
    return true;
}

void UniteRect(Region aRegion, const RECT& aRect)
{
    BOX b;
    if (!ClampedBox(aRect, b)) {
        return;
    }
    XRectangle r;
    r.x = b.x1;
    r.y = b.y1;
    r.width = static_cast<unsigned short>(b.x2 - b.x1);
    r.height = static_cast<unsigned short>(b.y2 - b.y1);
    XUnionRectWithRegion(&r, aRegion, aRegion);
}

// Rectangles in no particular order, united in pairs: n log n, where one at a time would be n squared.
void UniteInPairs(Region aRegion, const RECT* aRects, size_t aCount)
{
    std::vector<Region> parts;
    parts.reserve(aCount);
    for (size_t i = 0; i < aCount; ++i) {
        BOX b;
        if (ClampedBox(aRects[i], b)) {
            parts.push_back(XCreateRegion());
            UniteRect(parts.back(), aRects[i]);
        }
    }
    for (size_t step = 1; step < parts.size(); step *= 2) {
        for (size_t i = 0; i + step < parts.size(); i += 2 * step) {
            XUnionRegion(parts[i], parts[i + step], parts[i]);
        }
    }
    if (!parts.empty()) {
        XUnionRegion(parts[0], aRegion, aRegion);
    }
    for (Region part : parts) {
        XDestroyRegion(part);
    }
}

RECT BoxRect(const BOX& aBox)
{
    return RECT{aBox.x1, aBox.y1, aBox.x2, aBox.y2};
}

// Room for aCount boxes, the array doubling as it grows (X's own operations reallocate it too, so it stays a malloc
// block). False when memory runs out; the region is then as it was.
bool Reserve(_XRegion& aRegion, long aCount)
{
    if (aRegion.size >= aCount) {
        return true;
    }
    const long size = std::max(aCount, 2 * aRegion.size);
    BOX* grown = static_cast<BOX*>(std::realloc(aRegion.rects, static_cast<size_t>(size) * sizeof(BOX)));
    if (grown == nullptr) {
        return false;
    }
    aRegion.rects = grown;
    aRegion.size = size;
    return true;
}

void GrowExtents(_XRegion& aRegion, const BOX& aBox)
{
    BOX& e = aRegion.extents;
    e.x1 = std::min(e.x1, aBox.x1);
    e.y1 = std::min(e.y1, aBox.y1);
    e.x2 = std::max(e.x2, aBox.x2);
    e.y2 = std::max(e.y2, aBox.y2);
}

// The bands a union of one box rewrites, built again: the band above them, the bands the box's rows meet (cut at
// its top and bottom, the box merged into the part inside) with the gaps between them filled by the box, and the
// band below. Touching bands of equal spans are merged as they are made, so the result is in the form X's own
// operations leave: given the region in that form, splicing this in gives exactly what X's union gives.
class CBandBuilder
{
public:
    explicit CBandBuilder(std::vector<BOX>& aOut) : m_Out(aOut) { m_Out.clear(); }

    // The spans [aFrom, aTo) of one band on rows [aTop, aBottom), with aBox's span merged in when aUnite.
    void Band(short aTop, short aBottom, const BOX* aFrom, const BOX* aTo, const BOX* aUnite)
    {
        const size_t start = m_Out.size();
        auto put = [&](short aLeft, short aRight) {
            // Spans that touch or overlap become one, as X merges them.
            if (m_Out.size() > start && m_Out.back().x2 >= aLeft) {
                m_Out.back().x2 = std::max(m_Out.back().x2, aRight);
            } else {
                m_Out.push_back(BOX{aLeft, aRight, aTop, aBottom});
            }
        };
        bool united = aUnite == nullptr;
        for (const BOX* at = aFrom; at != aTo; ++at) {
            if (!united && aUnite->x1 <= at->x1) {
                put(aUnite->x1, aUnite->x2);
                united = true;
            }
            put(at->x1, at->x2);
        }
        if (!united) {
            put(aUnite->x1, aUnite->x2);
        }
        Coalesce(start);
    }

private:
    void Coalesce(size_t aStart)
    {
        const size_t count = m_Out.size() - aStart;
        if (m_HasPrevious && aStart - m_Previous == count && m_Out[m_Previous].y2 == m_Out[aStart].y1) {
            bool same = true;
            for (size_t i = 0; i < count && same; ++i) {
                same = m_Out[m_Previous + i].x1 == m_Out[aStart + i].x1 &&
                       m_Out[m_Previous + i].x2 == m_Out[aStart + i].x2;
            }
            if (same) {
                for (size_t i = 0; i < count; ++i) {
                    m_Out[m_Previous + i].y2 = m_Out[aStart].y2;
                }
                m_Out.resize(aStart);
                return;
            }
        }
        m_Previous = aStart;
        m_HasPrevious = true;
    }

    std::vector<BOX>& m_Out;
    size_t m_Previous = 0;
    bool m_HasPrevious = false;
};

// Unites aBox into the region in place: only the bands its rows meet are rebuilt and the rest moved once, where X's
// union copies the whole region into a new array for every rectangle. False when memory runs out (nothing changed).
// The box after the region's last one; false when the array cannot grow.
bool AppendBox(_XRegion& aRegion, const BOX& aBox)
{
    if (!Reserve(aRegion, aRegion.numRects + 1)) {
        return false;
    }
    aRegion.rects[aRegion.numRects++] = aBox;
    return true;
}

bool UniteBox(_XRegion& aRegion, const BOX& aBox)
{
    const long count = aRegion.numRects;
    if (count == 0) {
        if (!AppendBox(aRegion, aBox)) {
            return false;
        }
        aRegion.extents = aBox;
        return true;
    }
    BOX* boxes = aRegion.rects;
    BOX& last = boxes[count - 1];
    if (aBox.y1 >= last.y2) {
        // Below every band: a band of its own, or the last band grown when that is this one span, touching.
        const bool lastIsOne = count == 1 || boxes[count - 2].y1 != last.y1;
        if (aBox.y1 == last.y2 && lastIsOne && last.x1 == aBox.x1 && last.x2 == aBox.x2) {
            last.y2 = aBox.y2;
        } else {
            if (!AppendBox(aRegion, aBox)) {
                return false;
            }
        }
        GrowExtents(aRegion, aBox);
        return true;
    }
    if (aBox.y1 == last.y1 && aBox.y2 == last.y2 && aBox.x1 >= last.x2) {
        // Right of every span of the last band, on its rows: grown in place unless a band touches it from above
        // (the grown band might then equal it and merge).
        long bandStart = count - 1;
        while (bandStart > 0 && boxes[bandStart - 1].y1 == last.y1) {
            --bandStart;
        }
        if (bandStart == 0 || boxes[bandStart - 1].y2 != last.y1) {
            if (aBox.x1 == last.x2) {
                last.x2 = aBox.x2;
            } else {
                if (!AppendBox(aRegion, aBox)) {
                    return false;
                }
            }
            GrowExtents(aRegion, aBox);
            return true;
        }
    }
    // The boxes of the bands the box's rows meet: [lo, hi), whole bands since a band's boxes share their rows.
    BOX* const end = boxes + count;
    BOX* lo = std::partition_point(boxes, end, [&](const BOX& b) { return b.y2 <= aBox.y1; });
    BOX* hi = std::partition_point(lo, end, [&](const BOX& b) { return b.y1 < aBox.y2; });
    if (lo != hi && lo->y1 <= aBox.y1 && lo->y2 >= aBox.y2) {
        // One band holds all its rows: inside one of its spans, nothing changes.
        for (const BOX* at = lo; at != hi && at->x1 <= aBox.x1; ++at) {
            if (at->x2 >= aBox.x2) {
                return true;
            }
        }
    }
    // Widened by the band above and the band below, so that bands made equal to them merge.
    BOX* first = lo;
    if (first != boxes) {
        const short top = first[-1].y1;
        do {
            --first;
        } while (first != boxes && first[-1].y1 == top);
    }
    BOX* stop = hi;
    if (stop != end) {
        const short top = stop->y1;
        do {
            ++stop;
        } while (stop != end && stop->y1 == top);
    }

    thread_local std::vector<BOX> rebuilt;
    CBandBuilder out(rebuilt);
    if (first != lo) {
        out.Band(first->y1, first->y2, first, lo, nullptr);
    }
    short row = aBox.y1; // the box's first row not yet placed
    for (const BOX* band = lo; band != hi;) {
        const BOX* bandEnd = band;
        while (bandEnd != hi && bandEnd->y1 == band->y1) {
            ++bandEnd;
        }
        if (row < band->y1) {
            out.Band(row, band->y1, nullptr, nullptr, &aBox);
            row = band->y1;
        } else if (band->y1 < row) {
            out.Band(band->y1, row, band, bandEnd, nullptr);
        }
        const short bottom = std::min(band->y2, aBox.y2);
        out.Band(row, bottom, band, bandEnd, &aBox);
        if (band->y2 > aBox.y2) {
            out.Band(aBox.y2, band->y2, band, bandEnd, nullptr);
        }
        row = bottom;
        band = bandEnd;
    }
    if (row < aBox.y2) {
        out.Band(row, aBox.y2, nullptr, nullptr, &aBox);
    }
    if (stop != hi) {
        out.Band(hi->y1, hi->y2, hi, stop, nullptr);
    }

    const long from = first - boxes;
    const long replaced = stop - first;
    const long made = static_cast<long>(rebuilt.size());
    const long total = count - replaced + made;
    if (!Reserve(aRegion, total)) {
        return false;
    }
    boxes = aRegion.rects;
    std::memmove(boxes + from + made, boxes + from + replaced,
                 static_cast<size_t>(count - from - replaced) * sizeof(BOX));
    std::memcpy(boxes + from, rebuilt.data(), static_cast<size_t>(made) * sizeof(BOX));
    aRegion.numRects = total;
    GrowExtents(aRegion, aBox);
    return true;
}

} // namespace

CRegion::CRegion() : m_Region(XCreateRegion()) {}

CRegion::CRegion(const RECT& aRect) : m_Region(XCreateRegion())
{
    UniteRect(m_Region, aRect);
}

CRegion::CRegion(const CRegion& aOther) : m_Region(XCreateRegion())
{
    XUnionRegion(m_Region, aOther.m_Region, m_Region);
}

CRegion& CRegion::operator=(const CRegion& aOther)
{
    if (this != &aOther) {
        Clear();
        XUnionRegion(m_Region, aOther.m_Region, m_Region);
    }
    return *this;
}

CRegion::~CRegion()
{
    XDestroyRegion(m_Region);
}

void CRegion::Clear()
{
    // The extents go too: a cleared region must not report its old bounding box.
    m_Region->numRects = 0;
    m_Region->extents.x1 = m_Region->extents.y1 = m_Region->extents.x2 = m_Region->extents.y2 = 0;
}

void CRegion::Reset(const RECT& aRect)
{
    Clear();
    UniteRect(m_Region, aRect);
}

void CRegion::Translate(int aDx, int aDy)
{
    XOffsetRegion(m_Region, aDx, aDy);
}

void CRegion::AddRect(const RECT& aRect)
{
    BOX b;
    if (ClampedBox(aRect, b) && !UniteBox(*m_Region, b)) {
        // Out of memory for the grown array: X's own union, which reports the same way.
        UniteRect(m_Region, aRect);
    }
}

void CRegion::SetRects(const RECT* aRects, size_t aCount)
{
    Clear();
    if (aRects == nullptr || aCount == 0) {
        return;
    }
    if (m_Region->size < static_cast<long>(aCount)) {
        BOX* grown = static_cast<BOX*>(std::realloc(m_Region->rects, aCount * sizeof(BOX)));
        if (grown == nullptr) {
            UniteInPairs(m_Region, aRects, aCount);
            return;
        }
        m_Region->rects = grown;
        m_Region->size = static_cast<long>(aCount);
    }
    BOX* boxes = m_Region->rects;
    long count = 0;
    long band = 0; // the first box of the band being filled
    long above = -1; // the first box of the band above it
    // A band that ends merges into the band above when the two touch and hold the same spans, as X's own
    // operations leave them.
    auto endBand = [&] {
        const long size = count - band;
        if (above >= 0 && band - above == size && boxes[above].y2 == boxes[band].y1) {
            bool same = true;
            for (long i = 0; i < size && same; ++i) {
                same = boxes[above + i].x1 == boxes[band + i].x1 && boxes[above + i].x2 == boxes[band + i].x2;
            }
            if (same) {
                for (long i = 0; i < size; ++i) {
                    boxes[above + i].y2 = boxes[band].y2;
                }
                count = band;
                band = above;
            }
        }
        above = band;
        band = count;
    };
    for (size_t i = 0; i < aCount; ++i) {
        BOX b;
        if (!ClampedBox(aRects[i], b)) {
            continue;
        }
        if (count > band) {
            BOX& last = boxes[count - 1];
            const bool sameBand = b.y1 == last.y1 && b.y2 == last.y2;
            if ((sameBand && b.x1 < last.x2) || (!sameBand && b.y1 < last.y2)) {
                // Out of a region's order (clamping can make it so too): the general way.
                Clear();
                UniteInPairs(m_Region, aRects, aCount);
                return;
            }
            if (sameBand) {
                if (b.x1 == last.x2) {
                    last.x2 = b.x2;
                } else {
                    boxes[count++] = b;
                }
                continue;
            }
            endBand();
        }
        boxes[count++] = b;
    }
    if (count == 0) {
        return;
    }
    endBand();
    m_Region->numRects = count;
    BOX& extents = m_Region->extents;
    extents = boxes[0];
    extents.y2 = boxes[count - 1].y2;
    for (long i = 1; i < count; ++i) {
        extents.x1 = std::min(extents.x1, boxes[i].x1);
        extents.x2 = std::max(extents.x2, boxes[i].x2);
    }
}

void CRegion::IntersectWith(const CRegion& aOther)
{
    XIntersectRegion(m_Region, aOther.m_Region, m_Region);
}

void CRegion::UnionWith(const CRegion& aOther)
{
    XUnionRegion(m_Region, aOther.m_Region, m_Region);
}

void CRegion::SubtractWith(const CRegion& aOther)
{
    XSubtractRegion(m_Region, aOther.m_Region, m_Region);
}

CRegion CRegion::Intersect(const CRegion& aOther) const
{
    CRegion result(*this);
    result.IntersectWith(aOther);
    return result;
}

CRegion CRegion::Union(const CRegion& aOther) const
{
    CRegion result(*this);
    result.UnionWith(aOther);
    return result;
}

CRegion CRegion::Subtract(const CRegion& aOther) const
{
    CRegion result(*this);
    result.SubtractWith(aOther);
    return result;
}

bool CRegion::IsEmpty() const
{
    return XEmptyRegion(m_Region) != 0;
}

RECT CRegion::GetBoundingRect() const
{
    if (IsEmpty()) {
        return RECT{0, 0, 0, 0};
    }
    XRectangle box;
    XClipBox(m_Region, &box);
    return RECT{box.x, box.y, box.x + box.width, box.y + box.height};
}

int CRegion::GetRectCount() const
{
    return static_cast<int>(m_Region->numRects);
}

BOOL CRegion::GetRects(std::vector<RECT>& aList, BOOL aLeftToRight, BOOL aTopDown) const
{
    const long count = m_Region->numRects;
    if (count <= 0) {
        return FALSE;
    }
    const BOX* boxes = m_Region->rects;
    const long bandStep = aTopDown ? 1 : -1;
    const long boxStep = aLeftToRight ? 1 : -1;
    long pos = aTopDown ? 0 : count - 1;
    while (pos >= 0 && pos < count) {
        // The band: the boxes from here on that share this box's top.
        const short top = boxes[pos].y1;
        long end = pos;
        while (end >= 0 && end < count && boxes[end].y1 == top) {
            end += bandStep;
        }
        const long last = end - bandStep;
        // Walking a band against the direction the bands are taken in starts from its far end.
        const bool fromFar = (aLeftToRight != FALSE) != (aTopDown != FALSE);
        long at = fromFar ? last : pos;
        const long stop = (fromFar ? pos : last) + boxStep;
        for (; at != stop; at += boxStep) {
            aList.push_back(BoxRect(boxes[at]));
        }
        pos = end;
    }
    return TRUE;
}
