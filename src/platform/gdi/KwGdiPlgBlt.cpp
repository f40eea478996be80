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
    // The turned rectangle within one clip rectangle and the source within its store, 32 bits each: no checks.
    const LONG w = aWidth - 1;
    const LONG h = aHeight - 1;
    const RECT box{ox + std::min<LONG>(0, w * u.x) + std::min<LONG>(0, h * v.x),
                   oy + std::min<LONG>(0, w * u.y) + std::min<LONG>(0, h * v.y),
                   ox + std::max<LONG>(0, w * u.x) + std::max<LONG>(0, h * v.x) + 1,
                   oy + std::max<LONG>(0, w * u.y) + std::max<LONG>(0, h * v.y) + 1};
    if (from->m_Bpp == 32 && to->m_Bpp == 32 && clip.size() == 1 && box.left >= clip[0].left &&
        box.top >= clip[0].top && box.right <= clip[0].right && box.bottom <= clip[0].bottom && s0.x >= 0 &&
        s0.y >= 0 && s0.x + aWidth <= from->m_Width && s0.y + aHeight <= from->m_Height) {
        // One step along a source row moves the destination by a pixel or a row.
        const ptrdiff_t stride = (to->m_TopDown ? 1 : -1) * static_cast<ptrdiff_t>(to->m_Stride / 4);
        const ptrdiff_t stepX = u.x + u.y * stride;
        const ptrdiff_t stepY = v.x + v.y * stride;
        uint32_t* first = reinterpret_cast<uint32_t*>(to->Row(static_cast<int>(oy))) + ox;
        for (int y = 0; y < aHeight; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(from->Row(static_cast<int>(s0.y + y))) + s0.x;
            uint32_t* out = first + y * stepY;
            for (int x = 0; x < aWidth; ++x, out += stepX)
                *out = in[x] & 0x00FFFFFFu;
        }
        return TRUE;
    }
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
