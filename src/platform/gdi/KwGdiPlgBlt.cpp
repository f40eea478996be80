// The parallelogram transfer for the right-angle turns and mirrors that page views use: every source pixel lands
// on exactly one destination pixel, so the turn is an exact remap. Other parallelograms are not served.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A quarter turn, where source rows become destination columns (aStepY is 1 or -1): bands of source rows at a
// time, so that each source column of a band fills a run of neighbouring destination pixels, four by four
// pixels turned in registers where the processor has them.
template <class R>
void TurnAcross(uint32_t* aFirst, ptrdiff_t aStepX, ptrdiff_t aStepY, int aWidth, int aHeight, const R& aRow)
{
    constexpr int kBand = 16;
    const uint32_t* in[kBand];
    for (int y0 = 0; y0 < aHeight; y0 += kBand) {
        const int n = std::min(kBand, aHeight - y0);
        for (int j = 0; j < n; ++j)
            in[j] = aRow(y0 + j);
        uint32_t* column = aFirst + y0 * aStepY;
        int x = 0;
#if defined(__SSE2__)
        const int quads = n / 4;
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; quads > 0 && x + 4 <= aWidth; x += 4, column += 4 * aStepX)
            for (int q = 0; q < quads; ++q) {
                const uint32_t* const* rows = in + 4 * q;
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + x));
                const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + x));
                const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + x));
                const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3] + x));
                const __m128i a = _mm_unpacklo_epi32(r0, r1); // r0[0] r1[0] r0[1] r1[1]
                const __m128i b = _mm_unpacklo_epi32(r2, r3);
                const __m128i c = _mm_unpackhi_epi32(r0, r1); // r0[2] r1[2] r0[3] r1[3]
                const __m128i d = _mm_unpackhi_epi32(r2, r3);
                __m128i cols[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), _mm_unpacklo_epi64(c, d),
                                   _mm_unpackhi_epi64(c, d)};
                for (int k = 0; k < 4; ++k) {
                    __m128i v = _mm_and_si128(cols[k], colour);
                    uint32_t* out = column + k * aStepX + 4 * q * aStepY;
                    if (aStepY < 0) {
                        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
                        out -= 3;
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
                }
            }
        // The band's last rows past its quads, for the columns done four at a time.
        for (int xs = 0; xs < x; ++xs) {
            uint32_t* out = aFirst + y0 * aStepY + xs * aStepX + 4 * quads * aStepY;
            for (int j = 4 * quads; j < n; ++j, out += aStepY)
                *out = in[j][xs] & 0x00FFFFFFu;
        }
#endif
        for (; x < aWidth; ++x, column += aStepX) {
            uint32_t* out = column;
            for (int j = 0; j < n; ++j, out += aStepY)
                *out = in[j][x] & 0x00FFFFFFu;
        }
    }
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
        const auto row = [&](int aY) {
            return reinterpret_cast<const uint32_t*>(from->Row(static_cast<int>(s0.y + aY))) + s0.x;
        };
        if (stepY == 1 || stepY == -1) {
            TurnAcross(first, stepX, stepY, aWidth, aHeight, row);
            return TRUE;
        }
        for (int y = 0; y < aHeight; ++y) {
            const uint32_t* in = row(y);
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
