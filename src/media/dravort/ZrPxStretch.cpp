/*
 * Scales a rectangle of one pixmap onto another by walking the visible destination pixels and
 * finding each one's source position in 32.32 fixed point. Both entry points clip their 16.16
 * rectangles to such a walk and split its columns into lead, middle and trail runs, which frees
 * the inner loops of bounds tests. The nearest path copies pixels and can reuse the row it last
 * wrote. The bilinear path filters source rows across into two cached buffers and blends those
 * down, or halves straight from the source in one pass.
 */
#include "ZrPxStretch.h"

#include <cstring>
#include <utility>

#include "DrCpuInfo.h"
#include "ZrPixmapAccess.h"
#include "ZrPxKernels.h"
#include "internal/ZrPxBytes.h"

namespace {

// One source sample in 32.32.
constexpr int64_t kOne = int64_t{1} << 32;

// The arithmetic shift rounds toward minus infinity, so a position just left of sample 0 gives -1
// and is seen as outside; a division would give 0.
int64_t IntPart(int64_t aPosition)
{
    return aPosition >> 32;
}
int64_t Abs(int64_t aV)
{
    return aV < 0 ? -aV : aV;
}

// The walk after clipping to the destination: posX and posY are the source position of the first
// visible pixel, and a negative step walks a mirrored axis.
struct Geometry
{
    int64_t column; // first destination column and row
    int64_t row;
    int64_t columns; // outputs along each axis
    int64_t rows;
    int64_t posX, posY, stepX, stepY; // 32.32
};

// Steps 2 to 6 of the common geometry; false when nothing is visible or the steps do not fit 32.32.
bool MakeGeometry(const ZrPixmap& aDst, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int64_t g,
                  int64_t h, Geometry& aOut, bool& aFits)
{
    // Tells the two false results apart: callers return 1 when nothing is visible and 0 when this
    // is cleared.
    aFits = true;
    // Destination and source ends swap together, which keeps the mapping and leaves the
    // destination ascending; a mirrored axis then shows up as a negative step.
    if (c < a) {
        std::swap(a, c);
        std::swap(e, g);
    }
    if (d < b) {
        std::swap(b, d);
        std::swap(f, h);
    }
    // Source distance per destination pixel. Callers have already turned away equal destination
    // edges, which would divide by zero here. The 128-bit type is needed because the shifted
    // difference can exceed 64 bits.
    const __int128 stepX = (static_cast<__int128>(g - e) << 32) / (c - a);
    const __int128 stepY = (static_cast<__int128>(h - f) << 32) / (d - b);
    // Adding half before the shift picks pixels by their centres: an edge at 0.25 still starts at
    // column 0, one at 0.75 starts at column 1.
    int64_t column = (a + 0x8000) >> 16, row = (b + 0x8000) >> 16;
    // The masked term is the distance from the left edge to the first pixel centre. Halving from 0
    // with a step of 2.0 gives half a pixel times 2.0, so the walk starts at source position 1.0.
    __int128 posX = static_cast<__int128>(e) * 65536 + ((static_cast<__int128>((-a - 0x8000) & 0xFFFF) * stepX) >> 16);
    __int128 posY = static_cast<__int128>(f) * 65536 + ((static_cast<__int128>((-b - 0x8000) & 0xFFFF) * stepY) >> 16);
    // Columns left of the pixmap are skipped by moving the position on: a column of -3 adds three
    // steps.
    if (column < 0) {
        posX -= column * stepX;
        column = 0;
    }
    if (row < 0) {
        posY -= row * stepY;
        row = 0;
    }
    const int64_t endColumn = std::min<int64_t>(aDst.width, (c + 0x8000) >> 16);
    const int64_t endRow = std::min<int64_t>(aDst.height, (d + 0x8000) >> 16);
    if (column >= endColumn || row >= endRow) {
        return false;
    }
    // Every position of the walk must stay inside 64 bits.
    const __int128 limit = static_cast<__int128>(1) << 62;
    // One step past the final output is tested as well, because the loops advance the position
    // after their last pixel.
    const __int128 lastX = posX + stepX * (endColumn - column), lastY = posY + stepY * (endRow - row);
    for (const __int128 v : {stepX, stepY, posX, posY, lastX, lastY}) {
        if (v >= limit || v <= -limit) {
            aFits = false;
            return false;
        }
    }
    aOut = {column,
            row,
            endColumn - column,
            endRow - row,
            static_cast<int64_t>(posX),
            static_cast<int64_t>(posY),
            static_cast<int64_t>(stepX),
            static_cast<int64_t>(stepY)};
    return true;
}

// Bytes per pixel, with 0 standing for a format that cannot be stretched.
int BytesOf(int32_t aFormat)
{
    switch (aFormat) {
    case ZR_PIXMAP_PAL8:
        return 1;
    case ZR_PIXMAP_XRGB1555:
    case ZR_PIXMAP_RGB565:
        return 2;
    case ZR_PIXMAP_RGB888:
        return 3;
    case ZR_PIXMAP_XRGB8888:
        return 4;
    default:
        return 0;
    }
}

const uint8_t* SrcRow(const ZrPixmap& aSrc, int64_t aRow)
{
    // Widened before the multiplication so that the offset of a far row does not wrap at 32 bits.
    return aSrc.data + static_cast<int64_t>(aSrc.pitch) * aRow;
}
uint8_t* DstRow(const ZrPixmap& aDst, int64_t aRow)
{
    return aDst.data + static_cast<int64_t>(aDst.pitch) * aRow;
}

// ---- bilinear ----

// Lead, middle and trail columns of the bilinear form (positions already moved back half a pixel).
ZrPxAxisRuns BilinearRuns(int64_t aCount, int64_t aPosition, int64_t aStep, int64_t aSamples)
{
    // A middle output reads samples i and i + 1, so the trail begins at the last sample and not
    // after it. Doubling 4 samples walks from -0.25 to 3.25 by 0.5, which gives a lead of 1, a
    // middle of 6 and a trail of 1. Unlike ZrPx_ClipStretchAxis this leaves the position alone;
    // the caller adds the lead steps.
    const int64_t last = aPosition + (aCount - 1) * aStep;
    const int64_t pmin = std::min(aPosition, last), pmax = std::max(aPosition, last);
    const int64_t step = Abs(aStep);
    int64_t lead = 0, trail = 0;
    if (IntPart(pmin) < 0) {
        // A position of exactly 0 may be counted here too; its fraction is zero, so sample 0 is
        // still the one wanted. The minimum covers a walk that lies wholly outside.
        lead = step == 0 ? aCount : std::min(aCount, 1 + (1 - pmin) / step);
    }
    if (IntPart(pmax) >= aSamples - 1) {
        trail = step == 0 ? aCount - lead : std::min(aCount - lead, 1 + (pmax - (aSamples - 1) * kOne) / step);
    }
    ZrPxAxisRuns runs{lead, aCount - lead - trail, trail, 0, aSamples - 1};
    // The counts above are for ascending positions. A mirrored walk meets the right edge first, so
    // the runs and their samples trade places.
    if (aStep < 0) {
        std::swap(runs.lead, runs.trail);
        std::swap(runs.leadSample, runs.trailSample);
        runs.middle = aCount - runs.lead - runs.trail;
    }
    return runs;
}

using ZrPxBytes::Load16;
using ZrPxBytes::Load32;

// Floor of a signed value over 2^aShift.
inline int FloorShift(int64_t aV, int aShift)
{
    return static_cast<int>(aV >> aShift);
}
// Negating on both sides of the floor turns it into a ceiling: 5 over 32 gives 1 and -5 over 32
// gives 0, where FloorShift gives 0 and -1.
inline int CeilShift(int64_t aV, int aShift)
{
    return -static_cast<int>((-aV) >> aShift);
}

// The rule below MMX: bytes 0 to 2 rounded, byte 3 cleared (the MMX rule is the kernels' pfnStretchRow8888).
uint32_t Horizontal8888(uint32_t aA, uint32_t aB, uint32_t aFraction)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int a = (aA >> (8 * ch)) & 0xFF, b = (aB >> (8 * ch)) & 0xFF;
        // The 128 rounds to nearest. From 20 to 10 at a fraction of 128 the term is (-1280 + 128)
        // >> 8 = -5, giving 15, the same as from 10 to 20.
        out |= uint32_t(a + FloorShift(int64_t(b - a) * (aFraction >> 24) + 128, 8)) << (8 * ch);
    }
    return out;
}

// Blends the three 5-bit fields separately with rounding; bit 15 comes out clear. It serves both
// directions below MMX, and the horizontal one with MMX too.
uint16_t Blend1555(uint32_t aA, uint32_t aB, int aF5)
{
    uint32_t out = 0;
    for (int shift : {0, 5, 10}) {
        const int a = (aA >> shift) & 31, b = (aB >> shift) & 31;
        out |= uint32_t(a + FloorShift(int64_t(b - a) * aF5 + 16, 5)) << shift;
    }
    return static_cast<uint16_t>(out);
}

// Below MMX; the MMX blend is the kernels' pfnBlend8888.
uint32_t Vertical8888(uint32_t aA, uint32_t aB, int aF8)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int a = (aA >> (8 * ch)) & 0xFF, b = (aB >> (8 * ch)) & 0xFF;
        out |= uint32_t(a + FloorShift(int64_t(b - a) * aF8 + 128, 8)) << (8 * ch);
    }
    return out;
}

// Starts from the row with the larger weight, so the other weighs at most 16 of 32. The lowest
// field rounds its change up and the other two round down: from 0 to 31 at 16 the change from 31
// is -15.5, which gives 16 in the lowest field and 15 in the others. Blend1555 gives 16 in all
// three, so the two are not interchangeable.
uint16_t Vertical1555Mmx(uint32_t aA, uint32_t aB, int aF5)
{
    if (aF5 == 0) {
        return static_cast<uint16_t>(aA & 0x7FFF);
    }
    const bool fromA = aF5 < 16;
    const uint32_t start = fromA ? aA : aB, other = fromA ? aB : aA;
    const int weight = fromA ? aF5 : 32 - aF5;
    uint32_t out = 0;
    for (int shift : {0, 5, 10}) {
        const int s = (start >> shift) & 31, o = (other >> shift) & 31;
        const int64_t t = int64_t(o - s) * weight;
        out |= uint32_t(s + (shift == 0 ? CeilShift(t, 5) : FloorShift(t, 5))) << shift;
    }
    return static_cast<uint16_t>(out);
}

// One source row into a row buffer of the destination's columns.
void FilterRow(uint8_t* aOut, const uint8_t* aRow, int32_t aFormat, const ZrPxAxisRuns& aRuns, int64_t aPosition,
               int64_t aStep, bool aMmx)
{
    // The position passed in must be that of the first middle output, with the lead steps already
    // added.
    int64_t x = 0;
    if (aFormat == ZR_PIXMAP_XRGB8888) {
        auto* out = reinterpret_cast<uint32_t*>(aOut);
        // The edge samples are read only when repeated: the far end of a row not yet in the cache would stall.
        const uint32_t lead = aRuns.lead > 0 ? Load32(aRow + 4 * aRuns.leadSample) : 0;
        for (int64_t i = 0; i < aRuns.lead; ++i) {
            std::memcpy(&out[x++], &lead, 4);
        }
        if (aMmx) {
            ZrPx_ActiveKernels().pfnStretchRow8888(reinterpret_cast<uint8_t*>(out + x), aRow,
                                                   static_cast<int32_t>(aRuns.middle), aPosition, aStep);
            x += aRuns.middle;
        } else {
            // Reading the pixel after p stays inside the row because the trail run took the
            // outputs at or beyond the last sample.
            for (int64_t i = 0; i < aRuns.middle; ++i, aPosition += aStep) {
                const uint8_t* p = aRow + 4 * IntPart(aPosition);
                const uint32_t v = Horizontal8888(Load32(p), Load32(p + 4), static_cast<uint32_t>(aPosition));
                std::memcpy(&out[x++], &v, 4);
            }
        }
        const uint32_t trail = aRuns.trail > 0 ? Load32(aRow + 4 * aRuns.trailSample) : 0;
        for (int64_t i = 0; i < aRuns.trail; ++i) {
            std::memcpy(&out[x++], &trail, 4);
        }
        return;
    }
    // Both edge samples lie inside the row, so they can be read here even when their run is empty.
    const uint16_t lead = Load16(aRow + 2 * aRuns.leadSample), trail = Load16(aRow + 2 * aRuns.trailSample);
    for (int64_t i = 0; i < aRuns.lead; ++i, ++x) {
        std::memcpy(aOut + 2 * x, &lead, 2);
    }
    for (int64_t i = 0; i < aRuns.middle; ++i, ++x, aPosition += aStep) {
        const uint8_t* p = aRow + 2 * IntPart(aPosition);
        // The low 32 bits are the fraction, and its top 5 bits match the 5-bit fields.
        const uint16_t v =
            Blend1555(Load16(p), Load16(p + 2), static_cast<int>(static_cast<uint32_t>(aPosition) >> 27));
        std::memcpy(aOut + 2 * x, &v, 2);
    }
    for (int64_t i = 0; i < aRuns.trail; ++i, ++x) {
        std::memcpy(aOut + 2 * x, &trail, 2);
    }
}

// The rows already hold the destination's columns, so no edge runs are left to handle. The
// fraction is that of the vertical position, cut to 8 bits for 32-bit pixels and to 5 for 16-bit
// ones.
void BlendRows(uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, int64_t aCount, int32_t aFormat, uint32_t aFraction,
               bool aMmx)
{
    if (aFormat == ZR_PIXMAP_XRGB8888) {
        const int f8 = static_cast<int>(aFraction >> 24);
        if (aMmx) {
            ZrPx_ActiveKernels().pfnBlend8888(aOut, aA, aB, static_cast<int32_t>(aCount), f8);
            return;
        }
        for (int64_t i = 0; i < aCount; ++i) {
            const uint32_t v = Vertical8888(Load32(aA + 4 * i), Load32(aB + 4 * i), f8);
            std::memcpy(aOut + 4 * i, &v, 4);
        }
        return;
    }
    const int f5 = static_cast<int>(aFraction >> 27);
    for (int64_t i = 0; i < aCount; ++i) {
        const uint16_t v = aMmx ? Vertical1555Mmx(Load16(aA + 2 * i), Load16(aB + 2 * i), f5)
                                : Blend1555(Load16(aA + 2 * i), Load16(aB + 2 * i), f5);
        std::memcpy(aOut + 2 * i, &v, 2);
    }
}

// Both filters of XRGB8888 rows aA and aB at once (whole steps of two, fraction a half, blended at a half); the
// edge runs repeat the blend of the edge samples. aNext: bytes to the rows the next output row halves (0: none).
void HalveRows(const ZrPxKernelForm& k, uint8_t* aOut, const uint8_t* aA, const uint8_t* aB, const ZrPxAxisRuns& aRuns,
               int64_t aPosition, int64_t aNext)
{
    const auto edge = [&](int64_t aSample, int64_t aCount, uint8_t* aAt) {
        uint8_t v[4];
        // The edge pixel goes through the blend kernel once at weight 128, which is one half, and
        // is then copied along the run.
        k.pfnBlend8888(v, aA + 4 * aSample, aB + 4 * aSample, 1, 128);
        for (int64_t i = 0; i < aCount; ++i) {
            std::memcpy(aAt + 4 * i, v, 4);
        }
    };
    if (aRuns.lead > 0) {
        edge(aRuns.leadSample, aRuns.lead, aOut);
    }
    // Byte offset of the left sample of the first pair; steps of two whole samples let the kernel
    // go on from there without positions.
    const int64_t first = 4 * IntPart(aPosition);
    k.pfnHalve8888(aOut + 4 * aRuns.lead, aA + first, aB + first, static_cast<int32_t>(aRuns.middle), aNext);
    if (aRuns.trail > 0) {
        edge(aRuns.trailSample, aRuns.trail, aOut + 4 * (aRuns.lead + aRuns.middle));
    }
}

} // namespace

ZrPxAxisRuns ZrPx_ClipStretchAxis(int64_t aCount, int64_t& aPosition, int64_t aStep, int64_t aSamples)
{
    ZrPxAxisRuns runs{0, 0, 0, 0, aSamples - 1};
    // Handled apart because the run lengths below divide by the step.
    if (aStep == 0) {
        if (IntPart(aPosition) < 0 || IntPart(aPosition) >= aSamples) {
            runs.lead = aCount;
            runs.trailSample = 0;
        } else {
            runs.middle = aCount;
        }
        return runs;
    }
    const int64_t last = aPosition + (aCount - 1) * aStep;
    const int64_t pmin = std::min(aPosition, last), pmax = std::max(aPosition, last);
    const int64_t step = Abs(aStep);
    if (IntPart(pmin) < 0) {
        // Counts the positions below 0. From -1.0 by 0.5 the outputs at -1.0 and -0.5 are outside
        // and the one at 0 is not, so the lead is 2.
        runs.lead = IntPart(pmax) < 0 ? aCount : 1 - (pmin + 1) / step;
    }
    if (IntPart(pmax) >= aSamples) {
        // The position equal to the sample count is already outside: with 4 samples, a last
        // position of 4.5 and a step of 0.5, both 4.0 and 4.5 are in the trail.
        runs.trail = IntPart(pmin) >= aSamples ? aCount : (pmax - aSamples * kOne) / step + 1;
    }
    if (aStep < 0) {
        std::swap(runs.lead, runs.trail);
        std::swap(runs.leadSample, runs.trailSample);
    }
    runs.middle = aCount - runs.lead - runs.trail;
    // Uses the lead in output order, so it must follow the swap for mirrored walks.
    aPosition += runs.lead * aStep;
    return runs;
}

namespace {

// The middle run's pixels by their positions; with the size known each copy is one move. 32-bit pixels go two to a
// 64-bit store: one 4-byte store a pixel took the 640x480 to 352x288 zoom three times as long on a processor that
// held each load back behind the store before it.
template <int kBytes>
void NearestRun(uint8_t* aOut, const uint8_t* aSrc, int64_t aCount, int64_t aPos, int64_t aStep, int aBytes)
{
    const int bytes = kBytes > 0 ? kBytes : aBytes;
    int64_t i = 0;
    if constexpr (kBytes == 4) {
        // Takes whole pairs; an odd last pixel falls to the loop below.
        for (; i + 2 <= aCount; i += 2, aPos += 2 * aStep) {
            uint32_t pair[2];
            std::memcpy(&pair[0], aSrc + 4 * IntPart(aPos), 4);
            std::memcpy(&pair[1], aSrc + 4 * IntPart(aPos + aStep), 4);
            std::memcpy(aOut + 4 * i, pair, 8);
        }
    }
    for (; i < aCount; ++i, aPos += aStep) {
        std::memcpy(aOut + bytes * i, aSrc + bytes * IntPart(aPos), size_t(bytes));
    }
}

} // namespace

int32_t ZrPixmap_StretchBltNearest(ZrPixmap* aDst, int32_t aDx1, int32_t aDy1, int32_t aDx2, int32_t aDy2,
                                   const ZrPixmap* aSrc, int32_t aSx1, int32_t aSy1, int32_t aSx2, int32_t aSy2)
{
    const int bytes = BytesOf(aSrc->format);
    if (bytes == 0 || aDst->format != aSrc->format) {
        return 0;
    }
    // An empty destination rectangle counts as done, and has to leave here because MakeGeometry
    // divides by its extent.
    if (aDx1 == aDx2 || aDy1 == aDy2) {
        return 1;
    }
    if (aSrc->width < 1 || aSrc->height < 1 || aSrc->data == nullptr) {
        return 0; // nothing to repeat
    }
    Geometry geo;
    bool fits;
    if (!MakeGeometry(*aDst, aDx1, aDy1, aDx2, aDy2, aSx1, aSy1, aSx2, aSy2, geo, fits)) {
        return fits ? 1 : 0;
    }
    // Local copies, since the clipping advances them to the first middle output.
    int64_t posX = geo.posX, posY = geo.posY;
    const ZrPxAxisRuns columns = ZrPx_ClipStretchAxis(geo.columns, posX, geo.stepX, aSrc->width);
    const ZrPxAxisRuns rows = ZrPx_ClipStretchAxis(geo.rows, posY, geo.stepY, aSrc->height);
    // Chosen once per call, so the pixel size is a compile-time constant inside the loop.
    const auto run = bytes == 4   ? &NearestRun<4>
                     : bytes == 3 ? &NearestRun<3>
                     : bytes == 2 ? &NearestRun<2>
                     : bytes == 1 ? &NearestRun<1>
                                  : &NearestRun<0>;
    const size_t rowBytes = size_t(bytes) * size_t(columns.lead + columns.middle + columns.trail);
    const uint8_t* lastOut = nullptr;
    // No source row has this number, so the first output row is sampled in full.
    int64_t lastRow = -1;
    for (int64_t j = 0; j < geo.rows; ++j) {
        int64_t sourceRow;
        if (j < rows.lead) {
            sourceRow = rows.leadSample;
        } else if (j < rows.lead + rows.middle) {
            // The position already stands at the first middle row, hence the lead is taken off the
            // index.
            sourceRow = IntPart(posY + (j - rows.lead) * geo.stepY);
        } else {
            sourceRow = rows.trailSample;
        }
        uint8_t* out = DstRow(*aDst, geo.row + j) + bytes * geo.column;
        // A row enlarged down repeats the one written before it.
        if (sourceRow == lastRow && aDst != aSrc) {
            // Within a single pixmap the row is sampled anew instead, since the output may have
            // overwritten its source row in between.
            std::memcpy(out, lastOut, rowBytes);
            continue;
        }
        lastRow = sourceRow;
        lastOut = out;
        const uint8_t* src = SrcRow(*aSrc, sourceRow);
        int64_t x = 0;
        for (int64_t i = 0; i < columns.lead; ++i, ++x) {
            std::memcpy(out + bytes * x, src + bytes * columns.leadSample, size_t(bytes));
        }
        run(out + bytes * x, src, columns.middle, posX, geo.stepX, bytes);
        x += columns.middle;
        for (int64_t i = 0; i < columns.trail; ++i, ++x) {
            std::memcpy(out + bytes * x, src + bytes * columns.trailSample, size_t(bytes));
        }
    }
    return 1;
}

int32_t ZrPixmap_StretchBltNearestEz(ZrPixmap* aDst, const ZrPixmap* aSrc)
{
    return ZrPixmap_StretchBltNearest(aDst, 0, 0, aDst->width * 65536, aDst->height * 65536, aSrc, 0, 0,
                                      aSrc->width * 65536, aSrc->height * 65536);
}

int32_t ZrPixmap_StretchBltBilinear(ZrPixmap* aDst, int32_t aDx1, int32_t aDy1, int32_t aDx2, int32_t aDy2,
                                    const ZrPixmap* aSrc, int32_t aSx1, int32_t aSy1, int32_t aSx2, int32_t aSy2)
{
    // Tested ahead of the formats, so an empty rectangle gives 1 even for a format refused below.
    if (aDx1 == aDx2 || aDy1 == aDy2) {
        return 1;
    }
    const uint64_t maxX = uint64_t(uint32_t(aSrc->width)) * 65536, maxY = uint64_t(uint32_t(aSrc->height)) * 65536;
    // The unsigned casts turn a negative coordinate into at least 2^31, so for sources under 32768
    // samples one comparison rejects both sides. An edge equal to the size is allowed.
    if (uint32_t(aSx1) > maxX || uint32_t(aSx2) > maxX || uint32_t(aSy1) > maxY || uint32_t(aSy2) > maxY) {
        return 0;
    }
    if (aDst->format != aSrc->format || (aSrc->format != ZR_PIXMAP_XRGB1555 && aSrc->format != ZR_PIXMAP_XRGB8888)) {
        return 0;
    }
    if (aSrc->width < 1 || aSrc->height < 1 || aSrc->data == nullptr) {
        return 0;
    }
    Geometry geo;
    bool fits;
    if (!MakeGeometry(*aDst, aDx1, aDy1, aDx2, aDy2, aSx1, aSy1, aSx2, aSy2, geo, fits)) {
        return fits ? 1 : 0;
    }
    // Sample i has its centre at i + 0.5. Moving back by half makes the integer part the left
    // sample and the fraction the weight of the right one: a halving's 1.0 becomes 0.5, an even
    // mix of samples 0 and 1.
    const int64_t posX = geo.posX - (kOne >> 1);
    int64_t posY = geo.posY - (kOne >> 1);
    const ZrPxAxisRuns columns = BilinearRuns(geo.columns, posX, geo.stepX, aSrc->width);
    // The middle columns start after the lead run.
    const int64_t middleX = posX + columns.lead * geo.stepX;
    const bool mmx = Zr_GetCpuLevel() != 0;
    const int64_t lastRow = aSrc->height - 1;
    // A halving across at a half pixel: rows blended at a half take the one-pass kernel, straight from the source.
    const bool halving = mmx && aSrc->format == ZR_PIXMAP_XRGB8888 && geo.stepX == 2 * kOne &&
                         (static_cast<uint32_t>(middleX) >> 16) == 0x8000;
    // Whole steps of two rows at a half, inside the picture: every row takes that kernel, and no row buffers.
    const bool halvingOnly = halving && geo.stepY == 2 * kOne && (static_cast<uint32_t>(posY) >> 24) == 128 &&
                             IntPart(posY) >= 0 && IntPart(posY + (geo.rows - 1) * geo.stepY) < lastRow;
    // Going without buffers relies on halvingOnly keeping the upper and lower rows of all outputs
    // distinct and inside the source; the loop then never reaches load, whose slots would be null.
    ZrPixmap* buffers =
        halvingOnly ? nullptr : ZrPixmap_CreateLinear(aSrc->format, static_cast<int32_t>(geo.columns), 2, 4);
    if (buffers == nullptr && !halvingOnly) {
        return 0;
    }
    const int bytes = aSrc->format == ZR_PIXMAP_XRGB8888 ? 4 : 2;
    // Taken once for the call: finding the form anew for each of the rows cost a twentieth of a halving.
    const ZrPxKernelForm& halvingKernels = ZrPx_ActiveKernels();
    uint8_t* slots[2] = {buffers ? buffers->data : nullptr, buffers ? buffers->data + buffers->pitch : nullptr};
    // The source row in each slot; -1 marks a slot not yet filled.
    int64_t held[2] = {-1, -1};
    int newest = 1;
    // Returns the filtered source row, filtering it when neither slot holds it. Doubling asks for
    // rows 0 and 0, 0 and 1, 0 and 1, then 1 and 2: row 0 goes to slot 0, row 1 to slot 1, and row
    // 2 replaces row 0 because row 1 is still needed. Each of these rows is filtered once.
    auto load = [&](int64_t aRow, int64_t aKeep) {
        for (int s = 0; s < 2; ++s) {
            if (held[s] == aRow) {
                return slots[s];
            }
        }
        // Into the buffer that does not hold the other row needed now (the older one when neither does).
        int s = held[0] == aKeep ? 1 : (held[1] == aKeep ? 0 : 1 - newest);
        FilterRow(slots[s], SrcRow(*aSrc, aRow), aSrc->format, columns, middleX, geo.stepX, mmx);
        held[s] = aRow;
        newest = s;
        return slots[s];
    };
    for (int64_t j = 0; j < geo.rows; ++j, posY += geo.stepY) {
        const int64_t i = IntPart(posY);
        // Above the first row and below the last both clamps give the same row, which the code
        // below takes as a plain copy.
        const int64_t upper = i < 0 ? 0 : (i > lastRow ? lastRow : i);
        const int64_t lower = i + 1 < 0 ? 0 : (i + 1 > lastRow ? lastRow : i + 1);
        uint8_t* out = DstRow(*aDst, geo.row + j) + bytes * geo.column;
        // Decided per row, so other vertical scales still use the one-pass kernel on rows that
        // fall at a half. Distinct rows are required, as edge rows are copied and not blended.
        if (halving && upper != lower && (static_cast<uint32_t>(posY) >> 24) == 128) {
            // The next row's upper source row, for its pixels to be fetched meanwhile.
            const int64_t next = IntPart(posY + geo.stepY);
            // A signed distance from the current upper row, negative when the rows are mirrored.
            // The clamp keeps the hint on a real source row.
            const int64_t ahead =
                j + 1 < geo.rows ? ((next < 0 ? 0 : (next > lastRow ? lastRow : next)) - upper) * aSrc->pitch : 0;
            HalveRows(halvingKernels, out, SrcRow(*aSrc, upper), SrcRow(*aSrc, lower), columns, middleX, ahead);
            continue;
        }
        // Naming the lower row as the one to keep, and the upper one in the second call, stops
        // either load from overwriting the buffer the blend is about to read.
        const uint8_t* a = load(upper, lower);
        if (upper == lower) {
            std::memcpy(out, a, size_t(bytes * geo.columns));
        } else {
            const uint8_t* b = load(lower, upper);
            // The low 32 bits of the position are the weight of the lower row.
            BlendRows(out, a, b, geo.columns, aSrc->format, static_cast<uint32_t>(posY), mmx);
        }
    }
    if (buffers != nullptr) {
        ZrPixmap_DestroyLinear(buffers);
    }
    return 1;
}

// Covers both pixmaps entirely, with edges in 16.16; the format limits of the bilinear form apply.
int32_t ZrPixmap_StretchBltBilinearEz(ZrPixmap* aDst, const ZrPixmap* aSrc)
{
    return ZrPixmap_StretchBltBilinear(aDst, 0, 0, aDst->width * 65536, aDst->height * 65536, aSrc, 0, 0,
                                       aSrc->width * 65536, aSrc->height * 65536);
}
