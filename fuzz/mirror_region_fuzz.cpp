// Fuzz target: a sequence of rectangle operations (unite, intersect, subtract, move, clear) applied to a CRegion
// and to a pixman region side by side; after each step both hold the same pixels, and the region's listing is
// ordered bands of non-overlapping rectangles.
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "Region.h"

namespace {

int16_t Coord(const uint8_t* aData)
{
    // Near the 16-bit edge now and then, to reach the clamping.
    const int v = (aData[0] | (aData[1] << 8));
    return static_cast<int16_t>(v % 2 == 0 ? v % 700 - 100 : v);
}

bool Same(const CRegion& aRegion, pixman_region32_t* aPixman)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects, TRUE, TRUE);
    pixman_region32_t ours;
    pixman_region32_init(&ours);
    for (const RECT& r : rects)
        pixman_region32_union_rect(&ours, &ours, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Same pixels both ways (pixman's equality also compares the extents an empty region keeps after a move).
    pixman_region32_t left, right;
    pixman_region32_init(&left);
    pixman_region32_init(&right);
    pixman_region32_subtract(&left, &ours, aPixman);
    pixman_region32_subtract(&right, aPixman, &ours);
    const bool same = !pixman_region32_not_empty(&left) && !pixman_region32_not_empty(&right);
    pixman_region32_fini(&left);
    pixman_region32_fini(&right);
    pixman_region32_fini(&ours);
    return same;
}

bool Ordered(const CRegion& aRegion)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects, TRUE, TRUE);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].left >= rects[i].right || rects[i].top >= rects[i].bottom)
            return false;
        if (i > 0) {
            const RECT& a = rects[i - 1];
            const RECT& b = rects[i];
            const bool sameBand = a.top == b.top && a.bottom == b.bottom && a.right <= b.left;
            if (!sameBand && b.top < a.bottom)
                return false;
        }
    }
    return true;
}

// A rectangle as the region takes it: clamped to the 16-bit range.
void Clamp(LONG& aValue)
{
    aValue = aValue < -32768 ? -32768 : aValue > 32767 ? 32767 : aValue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CRegion region;
    pixman_region32_t pixman;
    pixman_region32_init(&pixman);
    for (size_t at = 0; at + 9 <= aSize && at < 9 * 200; at += 9) {
        const uint8_t op = aData[at] % 5;
        LONG x = Coord(aData + at + 1), y = Coord(aData + at + 3);
        const LONG w = (aData[at + 5] | (aData[at + 6] << 8)) % 400, h = (aData[at + 7] | (aData[at + 8] << 8)) % 400;
        LONG right = x + w, bottom = y + h;
        Clamp(x);
        Clamp(y);
        Clamp(right);
        Clamp(bottom);
        const RECT r{x, y, right, bottom};
        pixman_region32_t other;
        pixman_region32_init(&other);
        if (right > x && bottom > y)
            pixman_region32_union_rect(&other, &other, x, y, right - x, bottom - y);
        switch (op) {
        case 0:
            region.AddRect(r);
            pixman_region32_union(&pixman, &pixman, &other);
            break;
        case 1:
            region.IntersectWith(CRegion(r));
            pixman_region32_intersect(&pixman, &pixman, &other);
            break;
        case 2:
            region.SubtractWith(CRegion(r));
            pixman_region32_subtract(&pixman, &pixman, &other);
            break;
        case 3: {
            // Small moves only, which stay inside the 16-bit range for these coordinates.
            const int dx = static_cast<int>(aData[at + 1] % 21) - 10, dy = static_cast<int>(aData[at + 2] % 21) - 10;
            const RECT box = region.GetBoundingRect();
            if (box.left + dx > -32768 && box.right + dx < 32767 && box.top + dy > -32768 && box.bottom + dy < 32767) {
                region.Translate(dx, dy);
                pixman_region32_translate(&pixman, dx, dy);
            }
            break;
        }
        default:
            region.Clear();
            pixman_region32_clear(&pixman);
            KwFuzzCheck(region.GetBoundingRect().right == 0 && region.GetBoundingRect().left == 0);
            break;
        }
        pixman_region32_fini(&other);
        KwFuzzCheck(region.IsEmpty() == !pixman_region32_not_empty(&pixman));
        KwFuzzCheck(Same(region, &pixman));
        KwFuzzCheck(Ordered(region));
    }
    pixman_region32_fini(&pixman);
    return 0;
}
