// The canvas's soft edge, glow and the blur they share.
#include <algorithm>
#include <cstring>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "render/QDXDibSection.h"
#include "util/QDXCanvasRegion.h"
#include "util/QDXTrace.h"

namespace {

bool AnyAlpha(const DWORD* aBits, size_t aCount)
{
    // A pixel's alpha is its top byte, so one comparison with 0x01000000 finds a visible pixel
    // whatever its colour bytes hold.
    for (size_t i = 0; i < aCount; ++i)
        if (aBits[i] >= 0x01000000u)
            return true;
    return false;
}

} // namespace

// Blurs in place the canvas pixels that the mask marks: a zero top byte, as GDI drawing leaves it,
// and a green byte of at most aSpan. A mask of another size is refused because one index serves
// both canvases.
bool CQDXDibSection::QDXGaussMix(const CQDXDibSection& aMask, unsigned aSpan)
{
    QDXTrace("CQDXDibSection::QDXGaussMix.SPAN:%ld", long(aSpan));
    if (!HasPixels() || aMask.m_nWidth != m_nWidth || aMask.m_nHeight != m_nHeight || aMask.m_pBits == nullptr)
        return false;
    const int w = m_nWidth, h = m_nHeight;
    // Neighbours are read from this copy; otherwise pixels already blurred would feed into the
    // later ones.
    std::vector<DWORD> copy(m_pBits, m_pBits + size_t(w) * size_t(h));
    // Outside the canvas counts as transparent: an opaque corner pixel keeps 9 of the 16 weights,
    // so its alpha drops from 255 to 2295 >> 4 = 143.
    auto at = [&](int aX, int aY) -> DWORD {
        return aX < 0 || aY < 0 || aX >= w || aY >= h ? 0u : copy[size_t(aY) * size_t(w) + size_t(aX)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const DWORD m = aMask.m_pBits[i];
            if ((m >> 24) != 0 || ((m >> 8) & 0xFF) > aSpan)
                continue;
            if ((m & 0xFF) == 0) {
                m_pBits[i] = 0;
                continue;
            }
            const DWORD n[9] = {at(x - 1, y - 1), at(x, y - 1),     at(x + 1, y - 1), at(x - 1, y),    at(x, y),
                                at(x + 1, y),     at(x - 1, y + 1), at(x, y + 1),     at(x + 1, y + 1)};
            static const DWORD kWeights[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
            DWORD out = 0;
            // The four bytes, alpha included, are averaged separately. The weights add up to 16,
            // so the shift by 4 divides, and the largest sum, 4080, gives 255 again.
            for (int shift = 0; shift < 32; shift += 8) {
                DWORD sum = 0;
                for (int k = 0; k < 9; ++k)
                    sum += ((n[k] >> shift) & 0xFF) * kWeights[k];
                out |= (sum >> 4) << shift;
            }
            m_pBits[i] = out;
        }
    QDXTrace("CQDXDibSection::QDXGaussMix.SPAN:%ld.end", long(aSpan));
    return true;
}

// Fades the canvas inwards from its outline. Nested frames go onto the mask widest first, so a
// narrower frame overwrites the part nearest the outline with a lower value. Blue ends up as the
// alpha factor, green as the frame width that QDXGaussMix selects by.
bool CQDXDibSection::QDXSoftEdge(int aWidth)
{
    QDXTrace("CQDXDibSection::QDXSoftEdge.SoftEdgePix:%ld", long(aWidth));
    if (m_hDC == nullptr || m_hBitmap == nullptr || aWidth < 1 || !AnyAlpha(m_pBits, GetPixelCount()))
        return false;
    CQDXDibSection mask(m_hDC);
    mask.QDXCreateDibSection(m_nWidth, m_nHeight);
    mask.QDXFill(255, 255, 255, 255);
    QDXRegion region;
    QDXAlphaToRegion(region);
    if (region.IsEmpty())
        return false;
    HRGN outline = nullptr;
    QDXRegionToHrgn(region, &outline);
    const int n = aWidth + 1;
    // Bands deeper than 16 are neither painted nor blurred.
    for (int i = 0; i < n && i <= 16; ++i) {
        const int w = n - i;
        // aWidth 3 gives n = 4 and the values 255, 239, 191, 111 towards the outline. With n above
        // 16 the value falls by i squared and would be -1 at i = 16, hence the floor of 0.
        int v = n > 16 ? 255 - i * i : 255 - (256 * i * i / n) / n;
        if (v < 0)
            v = 0;
        HBRUSH brush = CreateSolidBrush(RGB(v, w & 0xFF, v));
        FrameRgn(mask.m_hDC, outline, brush, w, w);
        DeleteObject(brush);
        if (i <= 2)
            QDXGaussMix(mask, unsigned(w));
    }
    QDXTrace("CQDXDibSection::QDXSoftEdge.QDXGaussMix.End");
    const size_t count = GetPixelCount();
    for (size_t i = 0; i < count; ++i) {
        const DWORD m = mask.m_pBits[i];
        if ((m >> 24) != 0)
            continue;
        // The factor scales the pixel's own alpha: 111 on alpha 128 gives 55.
        const DWORD g = (m & 0xFF) * (m_pBits[i] >> 24) / 255;
        m_pBits[i] = QDXPremultiply(m_pBits[i] & 0x00FFFFFFu, int(g));
    }
    QDXTrace("CQDXDibSection::QDXSoftEdge.End");
    DeleteObject(outline);
    return true;
}

// Paints a halo around the visible shape. Strokes from wide to narrow build a grey ramp on the
// mask, whose painted pixels then replace the canvas pixels with aColor at that alpha.
bool CQDXDibSection::QDXGlow(int aWidth, COLORREF aColor, int aTransparency)
{
    if (m_hDC == nullptr || m_hBitmap == nullptr || aWidth < 1 || !AnyAlpha(m_pBits, GetPixelCount()))
        return false;
    CQDXDibSection mask(m_hDC);
    mask.QDXCreateDibSection(m_nWidth, m_nHeight);
    mask.QDXFill(255, 255, 255, 255);
    QDXRegion region;
    QDXAlphaToRegion(region);
    if (region.IsEmpty())
        return false;
    const QDXRegionRect b = region.GetBounds();
    HRGN outside = CreateRectRgn(b.left - aWidth, b.top - aWidth, b.right + aWidth, b.bottom + aWidth);
    HRGN shape = nullptr;
    QDXRegionToHrgn(region, &shape);
    // Cutting the shape out of the clip keeps its own pixels unpainted on the mask, and so
    // unchanged on the canvas.
    CombineRgn(outside, outside, shape, RGN_DIFF);
    SelectClipRgn(mask.m_hDC, outside);
    std::vector<QDXRegionRect> rects;
    QDXRectListOffsetSweep(region, rects, true, true);
    bool ok = true;
    for (int i = 0; i < aWidth; ++i) {
        const int w = aWidth - i;
        const int l = 255 * i;
        int d = 255;
        // With aWidth 10 the values run 10, 51, 102 and so on up to 255 at i = 5, then stay there.
        // Width 1 skips this, as aWidth / 2 would be a zero divisor.
        if (aWidth >= 2 && i <= aWidth / 2)
            d = std::max(10, l / (aWidth / 2));
        const int q = (d * (100 - aTransparency) / 100) & 0xFF;
        LOGBRUSH brush{BS_SOLID, RGB(q, q, q), 0};
        HPEN pen =
            ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, DWORD(w), &brush, 0, nullptr);
        if (pen == nullptr) {
            ok = false;
            break;
        }
        HGDIOBJ old = SelectObject(mask.m_hDC, pen);
        for (const QDXRegionRect& r : rects) {
            // Stroking a path draws the edge alone, whereas a direct Rectangle would also fill the
            // inside with the DC's brush.
            BeginPath(mask.m_hDC);
            Rectangle(mask.m_hDC, r.left, r.top, r.right, r.bottom);
            EndPath(mask.m_hDC);
            StrokePath(mask.m_hDC);
        }
        SelectObject(mask.m_hDC, old);
        DeleteObject(pen);
    }
    SelectClipRgn(mask.m_hDC, nullptr);
    if (ok) {
        // A COLORREF has red in its low byte and the canvas has blue there, so the two are
        // swapped.
        const DWORD colour = DWORD(GetRValue(aColor)) << 16 | DWORD(GetGValue(aColor)) << 8 | GetBValue(aColor);
        const size_t count = GetPixelCount();
        for (size_t i = 0; i < count; ++i)
            if ((mask.m_pBits[i] >> 24) == 0)
                m_pBits[i] = QDXPremultiply(colour, int(mask.m_pBits[i] & 0xFF));
    }
    DeleteObject(shape);
    DeleteObject(outside);
    return ok;
}
