/*
 * Converts pictures between planar YUV and packed RGB or 4:2:2, and between two planar formats.
 * Toward packed, the chroma of each output row is interpolated between source rows, filtered
 * across and packed with the luma. Toward planar, source rows are split in ascending order: luma
 * goes straight to the destination, while chroma that needs filtering passes through a ring of
 * rows that the vertical filter reads as a window. Planar to planar copies the luma and resamples
 * each chroma plane on its own. Positions between rows are held in 1/256 of a row.
 */
#include "ZrPxPlanar.h"

#include <algorithm>
#include <cstring>

#include "DrCpuInfo.h"
#include "DrMemory.h"
#include "ZrMempool.h"
#include "ZrPxChroma.h"
#include "ZrPxDirect.h"
#include "ZrPxKernels.h"
#include "ZrPxTables.h"

namespace {

using namespace ZrPxGeometry;

// Working rows: one block of aCount rows of aBytes each (rounded to 16), 16-aligned, from the default pool.
class CWorkRows
{
public:
    // The stride is rounded up so that every row, not just the first, starts on a 16-byte
    // boundary: 90 bytes give a stride of 96, and four such rows take 384.
    CWorkRows(int aCount, int64_t aBytes) : m_nStride((aBytes + 15) & ~int64_t{15})
    {
        const int64_t total = m_nStride * aCount;
        // The product is formed in 64 bits, so the range is tested before the total is narrowed. A
        // count of zero or a total out of range leaves the block null, which Ok() reports; Row()
        // must not be used then.
        if (total > 0 && total < INT32_MAX) {
            m_pBlock = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(total)));
        }
    }
    ~CWorkRows() { Zr_MempoolFree(nullptr, m_pBlock); }
    // A copy would free the same block a second time.
    CWorkRows(const CWorkRows&) = delete;
    CWorkRows& operator=(const CWorkRows&) = delete;
    bool Ok() const { return m_pBlock != nullptr; }
    uint8_t* Row(int aIndex) const { return m_pBlock + m_nStride * aIndex; }

private:
    int64_t m_nStride;
    uint8_t* m_pBlock = nullptr;
};

// A range test, so it holds only while the planar formats with chroma keep consecutive values from
// YUV444 to YUV420C. Y8 is let in separately by the one converter that takes it.
bool IsPlanarYuv(int32_t aFormat)
{
    return aFormat >= ZR_PIXMAP_YUV444 && aFormat <= ZR_PIXMAP_YUV420C;
}
// The lookup's result is dereferenced as it comes, so the format must have an entry.
const ZrPixmapFormatInfo& Info(int32_t aFormat)
{
    return *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat));
}
int Clamp(int aValue, int aLow, int aHigh)
{
    return aValue < aLow ? aLow : (aValue > aHigh ? aHigh : aValue);
}
// The pitch is widened before the multiplication, so the offset is not limited to 32 bits, and a
// negative pitch walks upwards.
uint8_t* RowOf(uint8_t* aPlane, int32_t aPitch, int64_t aRow)
{
    return aPlane + static_cast<int64_t>(aPitch) * aRow;
}
const uint8_t* RowOf(const uint8_t* aPlane, int32_t aPitch, int64_t aRow)
{
    return aPlane + static_cast<int64_t>(aPitch) * aRow;
}

// ---- planar to packed ----

enum class Packing
{
    Rgb1555,
    Rgb565,
    Rgb888,
    Rgb8888,
    Uyvy,
    Yuyv
};

// Doubles as the test for a supported packed format, on the destination in one direction and on
// the source in the other. On false aOut is left unwritten, so callers check the result first.
bool PackingOf(int32_t aFormat, Packing& aOut)
{
    switch (aFormat) {
    case ZR_PIXMAP_XRGB1555:
        aOut = Packing::Rgb1555;
        return true;
    case ZR_PIXMAP_RGB565:
        aOut = Packing::Rgb565;
        return true;
    case ZR_PIXMAP_RGB888:
        aOut = Packing::Rgb888;
        return true;
    case ZR_PIXMAP_XRGB8888:
        aOut = Packing::Rgb8888;
        return true;
    case ZR_PIXMAP_UYVY:
        aOut = Packing::Uyvy;
        return true;
    case ZR_PIXMAP_YUYV:
        aOut = Packing::Yuyv;
        return true;
    default:
        return false;
    }
}

// Horizontal chroma of one row from the source siting to the destination's samples.
void HorizontalToPacked(int32_t aSrcFormat, bool aRgb, uint8_t* aOut, const uint8_t* aIn, int32_t aWidth)
{
    // An odd last pixel still has a chroma sample of its own: width 7 gives 4 pairs.
    const int32_t pairs = (aWidth + 1) / 2;
    // RGB needs one chroma sample per pixel, packed 4:2:2 one per pair, hence two branches in each
    // case. The up filters are given the number of samples to write, ZrPx_ChromaDown2 the number
    // to read.
    switch (aSrcFormat) {
    case ZR_PIXMAP_YUV444:
        if (aRgb) {
            std::memcpy(aOut, aIn, static_cast<size_t>(aWidth));
        } else {
            ZrPx_ChromaDown2(aOut, aIn, aWidth);
        }
        break;
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
        if (aRgb) {
            ZrPx_ChromaUp2(aOut, aIn, aWidth);
        } else {
            std::memcpy(aOut, aIn, static_cast<size_t>(pairs));
        }
        break;
    case ZR_PIXMAP_YUV422C:
    case ZR_PIXMAP_YUV420C:
        if (aRgb) {
            ZrPx_ChromaUp2Centred(aOut, aIn, aWidth);
        } else {
            ZrPx_ChromaToCosited(aOut, aIn, pairs);
        }
        break;
    // One source sample covers four pixels, so for a packed 4:2:2 destination doubling is enough,
    // and the count to write is the number of pairs, not the width.
    default: // YUV411, YUV410
        if (aRgb) {
            ZrPx_ChromaUp4(aOut, aIn, aWidth);
        } else {
            ZrPx_ChromaUp2(aOut, aIn, pairs);
        }
        break;
    }
}

// Expects chroma already brought to the packing's own density by HorizontalToPacked: aWidth
// samples for RGB, one per pair for UYVY and YUYV. The 4:2:2 formats are only interleaved; RGB
// goes through a kernel or, failing that, through the tables pixel by pixel.
void PackRow(Packing aPacking, bool aSaturating, uint8_t* aDst, const uint8_t* aY, const uint8_t* aCb,
             const uint8_t* aCr, int32_t aWidth)
{
    using namespace ZrPxTables;
    const ZrPxKernelForm& k = ZrPx_ActiveKernels();
    if (aPacking == Packing::Uyvy || aPacking == Packing::Yuyv) {
        // y0 is the byte of the first luma sample within a four-byte pair. For UYVY it is 1, which
        // puts luma at bytes 1 and 3, Cb at 0 and Cr at 2; for YUYV it is 0, with luma at 0 and 2,
        // Cb at 1 and Cr at 3.
        const int y0 = aPacking == Packing::Uyvy ? 1 : 0;
        for (int32_t p = 0; p < (aWidth + 1) / 2; ++p) {
            uint8_t* g = aDst + 4 * p;
            g[y0] = aY[2 * p];
            // An odd width ends in a half-filled pair, whose second luma repeats the first. The
            // pair is still written whole, so a row of width 5 takes 12 bytes in the destination.
            g[y0 + 2] = 2 * p + 1 < aWidth ? aY[2 * p + 1] : aY[2 * p];
            g[1 - y0] = aCb[p];
            g[3 - y0] = aCr[p];
        }
        return;
    }
    // RGB888 has no entry among these kernels and takes the table loop below at any CPU level.
    if (aSaturating && aPacking != Packing::Rgb888) {
        (aPacking == Packing::Rgb1555  ? k.pfnYuvTo1555
         : aPacking == Packing::Rgb565 ? k.pfnYuvTo565
                                       : k.pfnYuvTo8888)(aDst, aY, aCb, aCr, aWidth);
        return;
    }
    for (int32_t x = 0; x < aWidth; ++x) {
        const int y = kTerms.y[aY[x]];
        const Chroma c = ChromaTerms(aCb[x], aCr[x]);
        switch (aPacking) {
        case Packing::Rgb1555: {
            const uint16_t v = To1555(y, c);
            std::memcpy(aDst + 2 * x, &v, 2);
            break;
        }
        case Packing::Rgb565: {
            const uint16_t v = To565(y, c);
            std::memcpy(aDst + 2 * x, &v, 2);
            break;
        }
        case Packing::Rgb888: {
            const uint32_t v = To8888(y, c);
            // Three of the word's four bytes are stored; a fourth would run past the end of the
            // row at the last pixel.
            std::memcpy(aDst + 3 * x, &v, 3);
            break;
        }
        default: {
            const uint32_t v = To8888(y, c);
            std::memcpy(aDst + 4 * x, &v, 4);
            break;
        }
        }
    }
}

// ---- packed to planar ----

// Splits one source row into luma (straight into aY) and one chroma sample per pixel (RGB) or per pair.
void SplitRow(const ZrPxKernelForm& aKernels, int32_t aSrcFormat, const uint8_t* aSrc, uint8_t* aY, uint8_t* aCb,
              uint8_t* aCr, int32_t aWidth)
{
    using namespace ZrPxTables;
    if (aSrcFormat == ZR_PIXMAP_UYVY || aSrcFormat == ZR_PIXMAP_YUYV) {
        aKernels.pfnSplitPacked422(aY, aCb, aCr, aSrc, aWidth, aSrcFormat == ZR_PIXMAP_UYVY ? 1 : 0);
        return;
    }
    if (aSrcFormat == ZR_PIXMAP_XRGB8888) {
        aKernels.pfnSplit8888(aY, aCb, aCr, aSrc, aWidth);
        return;
    }
    if (aSrcFormat == ZR_PIXMAP_RGB888) {
        // Through XRGB8888 a stretch at a time: the split's rule is the same for both.
        constexpr int32_t kStretch = 256;
        // The stack buffer bounds the extra memory whatever the width: a row of 600 pixels goes in
        // stretches of 256, 256 and 88. The outputs advance by x samples, the source by 3x bytes.
        alignas(16) uint8_t pixels[4 * kStretch];
        for (int32_t x = 0; x < aWidth; x += kStretch) {
            const int32_t n = std::min(kStretch, aWidth - x);
            aKernels.pfn888To8888(pixels, 4 * n, aSrc + 3 * int64_t{x}, 3 * n, n, 1);
            aKernels.pfnSplit8888(aY + x, aCb + x, aCr + x, pixels, n);
        }
        return;
    }
    // The 16-bit formats are converted one pixel at a time; memcpy reads each pixel without
    // requiring the source row to be aligned to two bytes.
    for (int32_t x = 0; x < aWidth; ++x) {
        Ycc c;
        switch (aSrcFormat) {
        case ZR_PIXMAP_XRGB1555: {
            uint16_t v;
            std::memcpy(&v, aSrc + 2 * x, 2);
            c = From1555(v);
            break;
        }
        case ZR_PIXMAP_RGB565: {
            uint16_t v;
            std::memcpy(&v, aSrc + 2 * x, 2);
            c = From565(v);
            break;
        }
        case ZR_PIXMAP_RGB888:
            c = FromRgb(aSrc[3 * x + 2], aSrc[3 * x + 1], aSrc[3 * x]);
            break;
        default:
            c = FromRgb(aSrc[4 * x + 2], aSrc[4 * x + 1], aSrc[4 * x]);
            break;
        }
        aY[x] = c.y;
        aCb[x] = c.cb;
        aCr[x] = c.cr;
    }
}

// The horizontal filter from split samples (aSplit of them) to the destination's chroma row; false when none is
// needed (the split samples are the destination's).
using ChromaFilter = void (*)(uint8_t*, const uint8_t*, int32_t);
// aFilter and aArgument are written only when the result is true. The argument is the filter's own
// count: samples to read when it reduces, samples to write when it doubles.
bool HorizontalToPlanar(bool aFromRgb, int32_t aDstFormat, ChromaFilter& aFilter, int32_t& aArgument, int32_t aWidth)
{
    const int32_t pairs = (aWidth + 1) / 2;
    switch (aDstFormat) {
    case ZR_PIXMAP_YUV444:
        if (aFromRgb) {
            return false;
        }
        aFilter = &ZrPx_ChromaUp2;
        aArgument = aWidth;
        return true;
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
        if (!aFromRgb) {
            return false;
        }
        aFilter = &ZrPx_ChromaDown2;
        aArgument = aWidth;
        return true;
    case ZR_PIXMAP_YUV411:
    case ZR_PIXMAP_YUV410:
        // From RGB the split yields one sample per pixel and four become one; from packed 4:2:2 it
        // has already halved them, so halving the pairs once more is enough. At width 16 that is
        // 16 samples to 4, or 8 to 4.
        aFilter = aFromRgb ? &ZrPx_ChromaDown4 : &ZrPx_ChromaDown2;
        aArgument = aFromRgb ? aWidth : pairs;
        return true;
    default: // YUV422C, YUV420C
        aFilter = aFromRgb ? &ZrPx_ChromaDown2Centred : &ZrPx_ChromaToCentred;
        aArgument = aFromRgb ? aWidth : pairs;
        return true;
    }
}

// ---- chroma plane resampling ----

struct VerticalPlan
{
    // Number of source rows that go into one output row.
    int window;
    // Position for output row 0 in 1/256 of a source row; its whole part is the last row of the
    // window, not the first.
    int p0;
    // Advance of that position for each output row.
    int step;
};

// aDifference is the source's vertical chroma shift less the destination's: positive when rows are
// added, negative when they are merged. A false result means there is no filter for the pair.
bool VerticalPlanOf(int aDifference, VerticalPlan& aOut)
{
    switch (aDifference) {
    case 0:
        aOut = {1, 0, 256};
        return true;
    case 1:
        // Output row 0 has p = 192, so the window is rows -1 and 0 with weight 192/256 on the
        // second, a quarter of a row above row 0. Output row 1 has p = 320: rows 0 and 1, weight
        // 64.
        aOut = {2, 192, 128};
        return true;
    case 2:
        aOut = {2, 160, 64};
        return true;
    case -1:
        // The whole part starts at 2 and grows by 2, so output row k reads source rows 2k-1 to
        // 2k+2.
        aOut = {4, 512, 512};
        return true;
    case -2:
        // The whole part starts at 5 and grows by 4, so output row k reads source rows 4k-2 to
        // 4k+5.
        aOut = {8, 1280, 1024};
        return true;
    default:
        return false;
    }
}

// Source rows filtered horizontally once each, kept in a ring until the window has passed them.
class CFilteredRows
{
public:
    CFilteredRows(CWorkRows& aRows, int aRing, const uint8_t* aSrc, int32_t aPitch, int aFilter, int32_t aArgument)
        : m_rows(aRows), m_nRing(aRing), m_pSrc(aSrc), m_nPitch(aPitch), m_nFilter(aFilter), m_nArgument(aArgument)
    {
        // Row numbers are never negative, so -1 marks a slot that holds nothing yet.
        for (int i = 0; i < 8; ++i) {
            m_held[i] = -1;
        }
    }
    // aRow must already be clamped into the plane. The pointer stays good while the window moves
    // within the ring's length: with four slots, rows 3 to 6 occupy slots 3, 0, 1 and 2, and
    // asking for row 7 overwrites row 3.
    const uint8_t* Row(int64_t aRow)
    {
        const uint8_t* src = RowOf(m_pSrc, m_nPitch, aRow);
        // Without a horizontal change the source row itself is handed out and the ring stays
        // unused.
        if (m_nFilter == 0) {
            return src;
        }
        const int slot = static_cast<int>(aRow % m_nRing);
        uint8_t* out = m_rows.Row(slot);
        // Neighbouring windows overlap, and clamping at the edges repeats rows; both find the row
        // already filtered here.
        if (m_held[slot] != aRow) {
            Filter(m_nFilter, out, src, m_nArgument);
            m_held[slot] = aRow;
        }
        return out;
    }
    // aFilter is the source's horizontal chroma shift less the destination's: 1 or 2 widens two or
    // four times, -1 or -2 narrows. Zero writes nothing, so callers handle that case themselves.
    static void Filter(int aFilter, uint8_t* aOut, const uint8_t* aIn, int32_t aArgument)
    {
        switch (aFilter) {
        case 1:
            ZrPx_ChromaUp2(aOut, aIn, aArgument);
            break;
        case 2:
            ZrPx_ChromaUp4(aOut, aIn, aArgument);
            break;
        case -1:
            ZrPx_ChromaDown2(aOut, aIn, aArgument);
            break;
        case -2:
            ZrPx_ChromaDown4(aOut, aIn, aArgument);
            break;
        default:
            break;
        }
    }

private:
    // Held by reference, so the work rows must outlive this object.
    CWorkRows& m_rows;
    int m_nRing;
    const uint8_t* m_pSrc;
    int32_t m_nPitch;
    int m_nFilter;
    int32_t m_nArgument;
    int64_t m_held[8];
};

} // namespace

// Vertical interpolation comes before the horizontal filter, so it runs over the source's chroma
// width. Work rows 0 and 1 take the interpolated Cb and Cr, rows 2 and 3 the filtered ones that
// PackRow reads.
int ZrPx_BltPlanarToPacked(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    Packing packing;
    if (!IsPlanarYuv(aSrc->format) || !PackingOf(aDst->format, packing) || aWidth < 1 || aHeight < 1) {
        return 0;
    }
    const ZrPixmapFormatInfo& src = Info(aSrc->format);
    const bool rgb = packing != Packing::Uyvy && packing != Packing::Yuyv;
    const bool saturating = Zr_GetCpuLevel() >= 1;
    const int32_t outChroma = rgb ? aWidth : (aWidth + 1) / 2;
    const int32_t srcChroma = static_cast<int32_t>(ChromaSamples(src, aWidth));
    // Co-sited pairs to XRGB8888 take the one-pass row (a row blended with itself is that row), without work rows.
    const bool onePass = saturating && packing == Packing::Rgb8888 &&
                         (aSrc->format == ZR_PIXMAP_YUV420 || aSrc->format == ZR_PIXMAP_YUV422);
    // Rows: vertically interpolated Cb and Cr, then horizontally filtered Cb and Cr.
    CWorkRows work(onePass ? 0 : 4, outChroma > srcChroma ? outChroma : srcChroma);
    // A one-pass conversion asks for zero work rows, for which Ok() is false, so it is left out of
    // the test.
    if (!onePass && !work.Ok()) {
        return 0;
    }
    // Position of output row y in chroma rows, in 1/256: (y - 1/2) / 2 for 4:2:0, (y - 3/2) / 4 for 4:1:0.
    const int shiftY = src.chromaShiftY;
    // For 4:2:0 the positions run -64, 64, 192, 320. Row 0 thus lies above chroma row 0 and
    // repeats it, rows 1 and 2 lie a quarter and three quarters of the way from chroma row 0 to 1,
    // and row 3 starts the next interval.
    const int p0 = shiftY == 1 ? -64 : (shiftY == 2 ? -96 : 0);
    const int step = 256 >> shiftY;
    // The walk uses (height >> shift) chroma rows, at least one.
    const int lastChromaRow = (aHeight >> shiftY) > 0 ? (aHeight >> shiftY) - 1 : 0;
    const ZrPxKernelForm& kernels = ZrPx_ActiveKernels();
    for (int32_t y = 0; y < aHeight; ++y) {
        const uint8_t* vertical[2];
        const uint8_t* planes[2] = {aSrc->data2, aSrc->data3};
        const int32_t pitches[2] = {aSrc->pitch2, aSrc->pitch3};
        const int p = p0 + step * y;
        // The shift rounds toward minus infinity, so -64 gives row -1 with the fraction 192.
        // Clamping then makes both rows equal at the picture's edges, which turns the blend into a
        // plain repeat.
        const int upper = Clamp(p >> 8, 0, lastChromaRow), lower = Clamp((p >> 8) + 1, 0, lastChromaRow);
        if (onePass) {
            const int64_t a = shiftY == 0 ? y : upper, b = shiftY == 0 ? y : lower;
            const uint8_t* rows[4] = {RowOf(planes[0], pitches[0], a), RowOf(planes[0], pitches[0], b),
                                      RowOf(planes[1], pitches[1], a), RowOf(planes[1], pitches[1], b)};
            // The rows a quarter and three quarters of the way down one pair of chroma rows go together.
            if (shiftY == 1 && upper != lower && y + 1 < aHeight && (p & 0xFF) < 128 && ((p + step) >> 8) == (p >> 8)) {
                // Distance from this pair's luma rows to those of the next pair, given only while
                // both of these lie inside the picture, otherwise 0.
                const int64_t next = y + 3 < aHeight ? 2 * int64_t{aSrc->pitch} : 0;
                kernels.pfnYuvRowPairTo8888(RowOf(aDst->data, aDst->pitch, y), RowOf(aDst->data, aDst->pitch, y + 1),
                                            RowOf(aSrc->data, aSrc->pitch, y), RowOf(aSrc->data, aSrc->pitch, y + 1),
                                            rows, aWidth, next);
                // Both rows of the pair are written, so the second is skipped in addition to the
                // loop's own step.
                ++y;
                continue;
            }
            kernels.pfnYuvRowsTo8888(RowOf(aDst->data, aDst->pitch, y), RowOf(aSrc->data, aSrc->pitch, y), rows, aWidth,
                                     p & 0xFF);
            continue;
        }
        for (int c = 0; c < 2; ++c) {
            const uint8_t* a = RowOf(planes[c], pitches[c], shiftY == 0 ? y : upper);
            // With nothing to blend, the source row is read in place and work row c stays unused.
            if (shiftY == 0 || upper == lower) {
                vertical[c] = a;
            } else {
                const uint8_t* b = RowOf(planes[c], pitches[c], lower);
                (shiftY == 1 ? ZrPx_RowsInterp2 : ZrPx_RowsInterp4)(work.Row(c), a, b, srcChroma, p & 0xFF);
                vertical[c] = work.Row(c);
            }
            HorizontalToPacked(aSrc->format, rgb, work.Row(2 + c), vertical[c], aWidth);
        }
        PackRow(packing, saturating, RowOf(aDst->data, aDst->pitch, y), RowOf(aSrc->data, aSrc->pitch, y), work.Row(2),
                work.Row(3), aWidth);
    }
    return 1;
}

// Chooses among three routes: a direct split when no chroma filter is needed, one kernel call per
// chroma row for packed 4:2:2 to 4:2:0, and otherwise the ring of filtered rows.
int ZrPx_BltPackedToPlanar(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    Packing packing;
    if (!IsPlanarYuv(aDst->format) || !PackingOf(aSrc->format, packing) || aWidth < 1 || aHeight < 1) {
        return 0;
    }
    const ZrPixmapFormatInfo& dst = Info(aDst->format);
    const bool fromRgb = packing != Packing::Uyvy && packing != Packing::Yuyv;
    ChromaFilter filter = nullptr;
    int32_t argument = 0;
    const bool horizontal = HorizontalToPlanar(fromRgb, aDst->format, filter, argument, aWidth);
    const int shiftY = dst.chromaShiftY;
    const int32_t dstChroma = static_cast<int32_t>(ChromaSamples(dst, aWidth));
    uint8_t* planes[2] = {aDst->data2, aDst->data3};
    const int32_t pitches[2] = {aDst->pitch2, aDst->pitch3};

    const ZrPxKernelForm& kernels = ZrPx_ActiveKernels();
    if (!horizontal && shiftY == 0) {
        // Neither filter: the split writes the three destination rows.
        for (int32_t y = 0; y < aHeight; ++y) {
            SplitRow(kernels, aSrc->format, RowOf(aSrc->data, aSrc->pitch, y), RowOf(aDst->data, aDst->pitch, y),
                     RowOf(planes[0], pitches[0], y), RowOf(planes[1], pitches[1], y), aWidth);
        }
        return 1;
    }
    if (!fromRgb && !horizontal && shiftY == 1) {
        // Packed 4:2:2 to 4:2:0: each chroma row from its four source rows in one pass, with the luma of its two.
        for (int64_t k = 0; k < ChromaRows(dst, aHeight); ++k) {
            const int64_t top = 2 * k;
            const uint8_t* rows[4];
            for (int t = 0; t < 4; ++t) {
                // Row 0 of chroma wants rows -1 to 2 and gets 0, 0, 1, 2. The middle two, rows[1]
                // and rows[2], are the ones whose luma is written.
                rows[t] = RowOf(aSrc->data, aSrc->pitch, Clamp(static_cast<int>(top - 1 + t), 0, aHeight - 1));
            }
            // When the lower of the two luma rows falls outside the picture its destination is
            // null; its source pointer is still valid through the clamp.
            kernels.pfnSplitPacked420(RowOf(aDst->data, aDst->pitch, top),
                                      top + 1 < aHeight ? RowOf(aDst->data, aDst->pitch, top + 1) : nullptr,
                                      RowOf(planes[0], pitches[0], k), RowOf(planes[1], pitches[1], k), rows, aWidth,
                                      aSrc->format == ZR_PIXMAP_UYVY ? 1 : 0);
        }
        return 1;
    }
    // Rows: two split rows, then a ring of filtered rows for each of Cb and Cr.
    const int ring = shiftY == 0 ? 1 : (shiftY == 1 ? 4 : 8);
    // Split RGB has a chroma sample for each pixel before it is filtered, so the rows are as wide
    // as the picture.
    CWorkRows work(2 + 2 * ring, aWidth);
    if (!work.Ok()) {
        return 0;
    }
    // The ring holds a power of two rows: a division for every row of every window was a tenth of YUYV to YUV420.
    auto filtered = [&](int aPlane, int64_t aRow) { return work.Row(2 + aPlane * ring + int(aRow & (ring - 1))); };
    // XRGB8888 and RGB888 halved across take the one-pass split, straight into the ring.
    const bool viaXrgb = aSrc->format == ZR_PIXMAP_RGB888;
    const bool halvingSplit =
        (aSrc->format == ZR_PIXMAP_XRGB8888 || viaXrgb) && horizontal && filter == &ZrPx_ChromaDown2;
    // Only ever grows, so each source row is split once. Its luma is written to the destination at
    // that moment, and its chroma lives only until the ring comes round.
    int64_t split = 0; // source rows split and filtered so far
    auto splitUpTo = [&](int64_t aRow) {
        for (; split <= aRow; ++split) {
            if (halvingSplit) {
                (viaXrgb ? kernels.pfnSplitDown888
                         : kernels.pfnSplitDown8888)(RowOf(aDst->data, aDst->pitch, split), filtered(0, split),
                                                     filtered(1, split), RowOf(aSrc->data, aSrc->pitch, split), aWidth);
                continue;
            }
            // With a horizontal filter the split lands in the two scratch rows and the filter
            // writes the ring; without one the split writes the ring directly.
            uint8_t* cb = horizontal ? work.Row(0) : filtered(0, split);
            uint8_t* cr = horizontal ? work.Row(1) : filtered(1, split);
            SplitRow(kernels, aSrc->format, RowOf(aSrc->data, aSrc->pitch, split),
                     RowOf(aDst->data, aDst->pitch, split), cb, cr, aWidth);
            if (horizontal) {
                filter(filtered(0, split), cb, argument);
                filter(filtered(1, split), cr, argument);
            }
        }
    };
    if (shiftY == 0) {
        for (int32_t y = 0; y < aHeight; ++y) {
            splitUpTo(y);
            for (int c = 0; c < 2; ++c) {
                std::memcpy(RowOf(planes[c], pitches[c], y), filtered(c, y), static_cast<size_t>(dstChroma));
            }
        }
        return 1;
    }
    // Chroma row k from source rows 2k-1 .. 2k+2 (4:2:0) or 4k-2 .. 4k+5 (4:1:0), clamped into the picture.
    const int taps = shiftY == 1 ? 4 : 8;
    const int first = shiftY == 1 ? -1 : -2;
    const int64_t rows = ChromaRows(dst, aHeight);
    for (int64_t k = 0; k < rows; ++k) {
        // For 4:2:0, chroma row 1 starts at source row 1 and needs rows 1 to 4.
        const int64_t start = (k << shiftY) + first;
        // Splitting must stop at the last row of this window: going further would overwrite slots
        // the window still reads. Row 4 takes the slot of row 0, which no later window needs.
        splitUpTo(Clamp(static_cast<int>(start + taps - 1), 0, aHeight - 1));
        for (int c = 0; c < 2; ++c) {
            const uint8_t* window[8];
            for (int t = 0; t < taps; ++t) {
                window[t] = filtered(c, Clamp(static_cast<int>(start + t), 0, aHeight - 1));
            }
            (shiftY == 1 ? kernels.pfnRowsDown2 : ZrPx_RowsDown4)(RowOf(planes[c], pitches[c], k), window, dstChroma);
        }
    }
    splitUpTo(aHeight - 1); // the luma of rows below the last chroma window
    return 1;
}

// Only the chroma shifts of the two formats choose the filters; their siting plays no part. The
// horizontal filter runs first, through CFilteredRows, and the vertical one combines its rows.
int ZrPx_ResampleChromaPlane(uint8_t* aDst, int32_t aDstPitch, int32_t aDstFormat, const uint8_t* aSrc,
                             int32_t aSrcPitch, int32_t aSrcFormat, int32_t aWidth, int32_t aHeight)
{
    const ZrPixmapFormatInfo& dst = Info(aDstFormat);
    const ZrPixmapFormatInfo& src = Info(aSrcFormat);
    if (dst.chromaPlanes != 2 || src.chromaPlanes != 2 || aWidth < 1 || aHeight < 1) {
        return 0;
    }
    const int horizontal = src.chromaShiftX - dst.chromaShiftX;
    VerticalPlan plan;
    if (horizontal < -2 || horizontal > 2 || !VerticalPlanOf(src.chromaShiftY - dst.chromaShiftY, plan)) {
        return 1; // nothing to do for other differences
    }
    const int32_t srcWidth = static_cast<int32_t>(ChromaSamples(src, aWidth));
    const int32_t dstWidth = static_cast<int32_t>(ChromaSamples(dst, aWidth));
    const int64_t srcRows = ChromaRows(src, aHeight);
    const int64_t dstRows = ChromaRows(dst, aHeight);
    // Widening filters count the samples they write, narrowing ones those they read.
    const int32_t argument = horizontal > 0 ? dstWidth : srcWidth;
    // Rows map one to one, so each goes straight from source to destination without work rows.
    if (plan.window == 1) {
        for (int64_t y = 0; y < dstRows; ++y) {
            const uint8_t* in = RowOf(aSrc, aSrcPitch, y);
            uint8_t* out = RowOf(aDst, aDstPitch, y);
            if (horizontal == 0) {
                Zr_FastMemcpy(out, in, static_cast<uint32_t>(dstWidth));
            } else {
                CFilteredRows::Filter(horizontal, out, in, argument);
            }
        }
        return 1;
    }
    CWorkRows work(plan.window, dstWidth > srcWidth ? dstWidth : srcWidth);
    if (!work.Ok()) {
        return 0;
    }
    CFilteredRows rows(work, plan.window, aSrc, aSrcPitch, horizontal, argument);
    int64_t p = plan.p0;
    for (int64_t y = 0; y < dstRows; ++y, p += plan.step) {
        const uint8_t* window[8];
        for (int t = 0; t < plan.window; ++t) {
            // The window ends at the whole part of p. Doubling from row 0, p = 192 gives rows -1
            // and 0, and the clamp below turns the first into row 0.
            const int64_t row = (p >> 8) - plan.window + 1 + t;
            window[t] = rows.Row(row < 0 ? 0 : (row >= srcRows ? srcRows - 1 : row));
        }
        uint8_t* out = RowOf(aDst, aDstPitch, y);
        switch (plan.window) {
        // Two-row windows serve both doubling and quadrupling; the step tells them apart, 128 for
        // doubling and 64 for quadrupling.
        case 2:
            (plan.step == 128 ? ZrPx_RowsInterp2 : ZrPx_RowsInterp4)(out, window[0], window[1], dstWidth,
                                                                     static_cast<int32_t>(p & 0xFF));
            break;
        case 4:
            ZrPx_RowsDown2(out, window, dstWidth);
            break;
        default:
            ZrPx_RowsDown4(out, window, dstWidth);
            break;
        }
    }
    return 1;
}

// Equal formats are refused with 0, so a plain copy is left to the caller.
int ZrPx_BltPlanarToPlanar(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    auto planar = [](int32_t f) { return IsPlanarYuv(f) || f == ZR_PIXMAP_Y8; };
    if (!planar(aDst->format) || !planar(aSrc->format) || aDst->format == aSrc->format || aWidth < 1 || aHeight < 1) {
        return 0;
    }
    // Luma has full resolution in every planar format, so it is copied whatever the chroma does.
    Zr_MemcpyRect(aDst->data, aDst->pitch, aSrc->data, aSrc->pitch, static_cast<uint32_t>(aWidth),
                  static_cast<uint32_t>(aHeight));
    if (aDst->format == ZR_PIXMAP_Y8) {
        return 1;
    }
    const ZrPixmapFormatInfo& dst = Info(aDst->format);
    if (aSrc->format == ZR_PIXMAP_Y8) {
        const int64_t bytes = ChromaSamples(dst, aWidth);
        const int64_t rows = ChromaRows(dst, aHeight);
        for (int64_t y = 0; y < rows; ++y) {
            // 128 is the zero point of a chroma byte, so the picture stays grey.
            Zr_FastMemset(RowOf(aDst->data2, aDst->pitch2, y), 128, static_cast<uint32_t>(bytes));
            Zr_FastMemset(RowOf(aDst->data3, aDst->pitch3, y), 128, static_cast<uint32_t>(bytes));
        }
        return 1;
    }
    // The second chroma plane is attempted only if the first succeeded, and the result is 1 only
    // if both did.
    return ZrPx_ResampleChromaPlane(aDst->data2, aDst->pitch2, aDst->format, aSrc->data2, aSrc->pitch2, aSrc->format,
                                    aWidth, aHeight) &&
           ZrPx_ResampleChromaPlane(aDst->data3, aDst->pitch3, aDst->format, aSrc->data3, aSrc->pitch3, aSrc->format,
                                    aWidth, aHeight);
}
