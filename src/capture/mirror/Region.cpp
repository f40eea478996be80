#include "Region.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The rectangle array and extents of a region, as the X client library declares them.
#include <X11/Xregion.h>

#include <algorithm>

namespace {

constexpr long kMinCoord = -32768;
constexpr long kMaxCoord = 32767;

long ClampCoord(long aValue)
{
    return std::min(std::max(aValue, kMinCoord), kMaxCoord);
}

void UniteRect(Region aRegion, const RECT& aRect)
{
    // Clamped first: a rectangle beyond the 16-bit range would otherwise wrap into a wrong place.
    const long left = ClampCoord(aRect.left);
    const long top = ClampCoord(aRect.top);
    const long right = ClampCoord(aRect.right);
    const long bottom = ClampCoord(aRect.bottom);
    if (right <= left || bottom <= top) {
        return;
    }
    XRectangle r;
    r.x = static_cast<short>(left);
    r.y = static_cast<short>(top);
    r.width = static_cast<unsigned short>(right - left);
    r.height = static_cast<unsigned short>(bottom - top);
    XUnionRectWithRegion(&r, aRegion, aRegion);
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
