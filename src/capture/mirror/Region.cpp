#include "Region.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The rectangle array and extents of a region, as the X client library declares them.
#include <X11/Xregion.h>

#include <algorithm>
#include <cstdlib>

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
    UniteRect(m_Region, aRect);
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
