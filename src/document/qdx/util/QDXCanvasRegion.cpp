#include "util/QDXCanvasRegion.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The box array and count, as the X client library lays them out.
#include <X11/Xregion.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMinCoord = -32768;
constexpr long kMaxCoord = 32767;

short ClampCoord(long aValue)
{
    return static_cast<short>(std::clamp(aValue, kMinCoord, kMaxCoord));
}

} // namespace

QDXRegion::QDXRegion() : m_pRegion(XCreateRegion()) {}

QDXRegion::QDXRegion(int aLeft, int aTop, int aRight, int aBottom) : QDXRegion()
{
    SetRect(aLeft, aTop, aRight, aBottom);
}

QDXRegion::QDXRegion(const QDXRegion& aOther) : QDXRegion()
{
    Region empty = XCreateRegion();
    XUnionRegion(empty, aOther.m_pRegion, m_pRegion);
    XDestroyRegion(empty);
}

QDXRegion& QDXRegion::operator=(const QDXRegion& aOther)
{
    if (this != &aOther) {
        Clear();
        Union(aOther);
    }
    return *this;
}

QDXRegion::~QDXRegion()
{
    XDestroyRegion(m_pRegion);
}

void QDXRegion::Clear()
{
    m_pRegion->numRects = 0;
    m_pRegion->extents = BOX{0, 0, 0, 0};
}

void QDXRegion::SetRect(int aLeft, int aTop, int aRight, int aBottom)
{
    Clear();
    // Clamped before the width is taken, so a far corner cannot wrap the 16-bit box around.
    const short left = ClampCoord(aLeft);
    const short top = ClampCoord(aTop);
    const short right = ClampCoord(aRight);
    const short bottom = ClampCoord(aBottom);
    if (right <= left || bottom <= top)
        return;
    XRectangle r{left, top, static_cast<unsigned short>(right - left), static_cast<unsigned short>(bottom - top)};
    XUnionRectWithRegion(&r, m_pRegion, m_pRegion);
}

void QDXRegion::Union(const QDXRegion& aOther)
{
    XUnionRegion(aOther.m_pRegion, m_pRegion, m_pRegion);
}

QDXRegion QDXRegion::operator+(const QDXRegion& aOther) const
{
    QDXRegion sum(*this);
    sum.Union(aOther);
    return sum;
}

void QDXRegion::SetFromRows(const std::vector<QDXRegionRect>& aRuns)
{
    Clear();
    std::vector<BOX> boxes;
    boxes.reserve(aRuns.size());
    size_t bandStart = 0; // the last band's first box
    size_t i = 0;
    while (i < aRuns.size()) {
        const int y = aRuns[i].top;
        size_t end = i;
        while (end < aRuns.size() && aRuns[end].top == y)
            ++end;
        const short y1 = ClampCoord(y);
        const short y2 = ClampCoord(long(y) + 1);
        // Joins the band above when that ends here and has the same runs.
        const size_t lastCount = boxes.size() - bandStart;
        bool same = !boxes.empty() && boxes[bandStart].y2 == y1 && lastCount == end - i;
        for (size_t k = 0; same && k < lastCount; ++k)
            same = boxes[bandStart + k].x1 == ClampCoord(aRuns[i + k].left) &&
                   boxes[bandStart + k].x2 == ClampCoord(aRuns[i + k].right);
        if (same) {
            for (size_t k = bandStart; k < boxes.size(); ++k)
                boxes[k].y2 = y2;
        } else {
            bandStart = boxes.size();
            for (size_t k = i; k < end; ++k) {
                const short x1 = ClampCoord(aRuns[k].left);
                const short x2 = ClampCoord(aRuns[k].right);
                if (x2 > x1 && y2 > y1)
                    boxes.push_back(BOX{x1, x2, y1, y2});
            }
        }
        i = end;
    }
    if (boxes.empty())
        return;
    BOX* rects = static_cast<BOX*>(malloc(boxes.size() * sizeof(BOX)));
    if (rects == nullptr)
        return;
    std::memcpy(rects, boxes.data(), boxes.size() * sizeof(BOX));
    free(m_pRegion->rects);
    m_pRegion->rects = rects;
    m_pRegion->size = long(boxes.size());
    m_pRegion->numRects = long(boxes.size());
    BOX extents{boxes[0].x1, boxes[0].x2, boxes[0].y1, boxes.back().y2};
    for (const BOX& b : boxes) {
        extents.x1 = std::min(extents.x1, b.x1);
        extents.x2 = std::max(extents.x2, b.x2);
    }
    m_pRegion->extents = extents;
}

bool QDXRegion::IsEmpty() const
{
    return XEmptyRegion(m_pRegion) != 0;
}

QDXRegionRect QDXRegion::GetBounds() const
{
    XRectangle box{};
    XClipBox(m_pRegion, &box);
    return QDXRegionRect{box.x, box.y, box.x + box.width, box.y + box.height};
}

int QDXRegion::GetBoxCount() const
{
    return static_cast<int>(m_pRegion->numRects);
}

QDXRegionRect QDXRegion::GetBox(int aIndex) const
{
    const BOX& b = m_pRegion->rects[aIndex];
    return QDXRegionRect{b.x1, b.y1, b.x2, b.y2};
}

bool QDXRectListOffsetSweep(const QDXRegion& aRegion, std::vector<QDXRegionRect>& aOut, bool aHorizontalForward,
                            bool aVerticalForward)
{
    const int count = aRegion.GetBoxCount();
    const int c = aVerticalForward ? 1 : -1;
    const int e = aHorizontalForward ? 1 : -1;
    int i = c > 0 ? 0 : count - 1;
    while (i >= 0 && i < count) {
        const int top = aRegion.GetBox(i).top;
        int end = i;
        while (end >= 0 && end < count && aRegion.GetBox(end).top == top)
            end += c;
        const size_t first = aOut.size();
        for (int k = i; k != end; k += c)
            aOut.push_back(aRegion.GetBox(k));
        if (e != c)
            std::reverse(aOut.begin() + static_cast<std::ptrdiff_t>(first), aOut.end());
        i = end;
    }
    return !aOut.empty();
}
