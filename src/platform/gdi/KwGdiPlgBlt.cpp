// The parallelogram transfer for the right-angle turns and mirrors that page views use: every source pixel lands
// on exactly one destination pixel, so the turn is an exact remap. Other parallelograms are not served.
#include <algorithm>

#include "KwGdiBlit.h"
#include "KwPlatformErrors.h"
#include "internal/KwGdiInternal.h"

namespace {

// A unit step along one axis, or {0, 0} for a vector of any other direction or of another length.
POINT AxisStep(LONG aDx, LONG aDy, int aLength)
{
    if (aDy == 0 && std::abs(aDx) == aLength)
        return POINT{aDx > 0 ? 1 : -1, 0};
    if (aDx == 0 && std::abs(aDy) == aLength)
        return POINT{0, aDy > 0 ? 1 : -1};
    return POINT{0, 0};
}

} // namespace

BOOL PlgBlt(HDC aDest, const POINT* aPoints, HDC aSrc, int aXSrc, int aYSrc, int aWidth, int aHeight, HBITMAP aMask,
            int, int)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dst = KwGdiFindDc(aDest);
    std::shared_ptr<CKwGdiDc> src = KwGdiFindDc(aSrc);
    if (!dst || !src)
        return FALSE;
    if (aPoints == nullptr || aWidth <= 0 || aHeight <= 0 || aMask != nullptr || KwGdiRotated(*dst) ||
        KwGdiRotated(*src)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const POINT p0 = KwGdiToDevice(*dst, aPoints[0].x, aPoints[0].y);
    const POINT p1 = KwGdiToDevice(*dst, aPoints[1].x, aPoints[1].y);
    const POINT p2 = KwGdiToDevice(*dst, aPoints[2].x, aPoints[2].y);
    const POINT s0 = KwGdiToDevice(*src, aXSrc, aYSrc);
    const POINT u = AxisStep(p1.x - p0.x, p1.y - p0.y, aWidth);
    const POINT v = AxisStep(p2.x - p0.x, p2.y - p0.y, aHeight);
    // The source's rows and columns must go to perpendicular axes.
    if ((u.x == 0 && u.y == 0) || (v.x == 0 && v.y == 0) || u.x * v.x + u.y * v.y != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwGdiBitmap* from = src->Target();
    CKwGdiBitmap* to = dst->Target();
    if (from == nullptr || to == nullptr)
        return FALSE;
    // A source pixel's square, mapped, has its smallest corner here.
    const LONG ox = p0.x + std::min<LONG>(0, u.x) + std::min<LONG>(0, v.x);
    const LONG oy = p0.y + std::min<LONG>(0, u.y) + std::min<LONG>(0, v.y);
    const std::vector<RECT> clip = KwGdiClipRects(*dst);
    const bool same = from->m_Bpp == to->m_Bpp && !from->Indexed();
    for (int y = 0; y < aHeight; ++y) {
        const LONG sy = s0.y + y;
        if (sy < 0 || sy >= from->m_Height)
            continue;
        for (int x = 0; x < aWidth; ++x) {
            const LONG sx = s0.x + x;
            if (sx < 0 || sx >= from->m_Width)
                continue;
            const LONG dx = ox + x * u.x + y * v.x;
            const LONG dy = oy + x * u.y + y * v.y;
            const bool inside = std::any_of(clip.begin(), clip.end(), [&](const RECT& r) {
                return dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom;
            });
            if (!inside)
                continue;
            const uint32_t value = from->Get(static_cast<int>(sx), static_cast<int>(sy));
            to->Set(static_cast<int>(dx), static_cast<int>(dy), same ? value : to->ValueOf(from->ColorOf(value)));
        }
    }
    return TRUE;
}
