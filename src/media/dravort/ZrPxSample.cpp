/*
 * Converts one pixel to RGB by finding its stored samples, interpolating chroma where it is
 * subsampled, and applying a colour matrix. ZrPixmap_GetSample clamps the position and then works
 * through two switches: the first returns directly for palette, RGB, grey and planar formats
 * handled in integers, the second gathers luma and chroma as doubles for FloatYcc. SampleInteger
 * and SampleFine are the two interpolators, and they round differently, so exchanging them would
 * change results.
 */
#include "ZrPxSample.h"

#include <cmath>
#include <cstring>

#include "ZrPxHalf.h"
#include "internal/ZrPxBytes.h"

namespace {

using namespace ZrPxGeometry;

int ClampInt(int64_t aV, int64_t aLow, int64_t aHigh)
{
    return static_cast<int>(aV < aLow ? aLow : (aV > aHigh ? aHigh : aV));
}

const uint8_t* RowOf(const uint8_t* aPlane, int32_t aPitch, int64_t aRow)
{
    return aPlane + static_cast<int64_t>(aPitch) * aRow;
}

using ZrPxBytes::Load16;
using ZrPxBytes::Load32;

// Repeating the top bits at the bottom makes the full range reachable: 31 becomes 248 | 7 = 255,
// and 16 becomes 128 | 4 = 132.
uint32_t Widen5(uint32_t aV)
{
    return (aV << 3) | (aV >> 2);
}

// Bilinear sample of an 8-bit plane of aW x aH samples at (aX256, aY256) in 1/256 sample units, with the rounding
// of the integer path: ((t' - t) fy + (t + 128) 256) >> 16.
int SampleInteger(const uint8_t* aPlane, int32_t aPitch, int64_t aW, int64_t aH, int64_t aX256, int64_t aY256)
{
    // Clamping to the last sample, not past it, keeps x inside the plane; at that edge x1 falls
    // back to x, so the edge sample repeats.
    aX256 = aX256 < 0 ? 0 : (aX256 > (aW - 1) * 256 ? (aW - 1) * 256 : aX256);
    aY256 = aY256 < 0 ? 0 : (aY256 > (aH - 1) * 256 ? (aH - 1) * 256 : aY256);
    const int64_t x = aX256 >> 8, y = aY256 >> 8;
    const int64_t fx = aX256 & 0xFF, fy = aY256 & 0xFF;
    const int64_t x1 = x + 1 < aW ? x + 1 : x, y1 = y + 1 < aH ? y + 1 : y;
    const uint8_t* r0 = RowOf(aPlane, aPitch, y);
    const uint8_t* r1 = RowOf(aPlane, aPitch, y1);
    // t is the row's value times 256. Samples 10 and 20 at fx 128 give 2560 + 1280 = 3840, and
    // with fy 0 the result is (3840 + 128) * 256 >> 16 = 15.
    const int64_t t = r0[x] * 256 + (r0[x1] - r0[x]) * fx;
    const int64_t t1 = r1[x] * 256 + (r1[x1] - r1[x]) * fx;
    return static_cast<int>(((t1 - t) * fy + (t + 128) * 256) >> 16);
}

uint32_t IntegerYcc(int aY, int aCb, int aCr)
{
    // Coefficients are scaled by 65536. The constant is 76309 * 16 - 32768, so it removes the luma
    // offset of 16 and adds the rounding half in one step: luma 16 with neutral chroma leaves
    // 32768, which shifts down to 0.
    const int64_t k = 76309LL * aY - 1188176;
    auto c = [](int64_t v) { return static_cast<uint32_t>((v < 0 ? 0 : (v > 0xFFFFFF ? 0xFFFFFF : v)) >> 16); };
    const uint32_t r = c(k + 104597LL * (aCr - 128));
    const uint32_t g = c(k - 53279LL * (aCr - 128) - 25674LL * (aCb - 128));
    const uint32_t b = c(k + 132201LL * (aCb - 128));
    return r << 16 | g << 8 | b;
}

uint32_t FloatYcc(double aY, double aCb, double aCr, bool a709)
{
    double r, g, b;
    if (a709) {
        // The constant gathers the offsets of both terms: 1.1643836 * 16 + 1.7927411 * 128 is
        // about 248.10.
        r = 1.1643836 * aY + 1.7927411 * aCr - 248.100983;
        g = 1.1643836 * aY - 0.2132486 * aCb - 0.5329093 * aCr + 77;
        b = 1.1643836 * aY + 2.1124016 * aCb - 289.017561;
    } else {
        r = 1.1643836 * aY + 1.5960268 * aCr - 222.921574;
        g = 1.1643836 * aY - 0.3917623 * aCb - 0.8129676 * aCr + 136;
        b = 1.1643836 * aY + 2.0172321 * aCb - 276.835854;
    }
    auto c = [](double v) {
        const double n = std::floor(v + 0.5);
        // Not-a-number (a half-float pixel may hold one) reads as 0.
        return static_cast<uint32_t>(n > 255 ? 255 : (n >= 0 ? n : 0));
    };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A plane of samples of any kind read through aRead(row, column), sampled bilinearly at a position in samples; the
// interpolation keeps 16 fractional bits and truncates.
template <class Read>
double SampleFine(Read aRead, int64_t aW, int64_t aH, double aX, double aY)
{
    auto fixed = [](double v, int64_t n) {
        // The clamp comes before the conversion, so positions such as -0.25 at the first sample
        // read the edge.
        const double c = v < 0 ? 0 : (v > double(n - 1) ? double(n - 1) : v);
        return static_cast<int64_t>(std::floor(c * 65536.0));
    };
    const int64_t px = fixed(aX, aW), py = fixed(aY, aH);
    const int64_t x = px >> 16, y = py >> 16, fx = px & 0xFFFF, fy = py & 0xFFFF;
    const int64_t x1 = x + 1 < aW ? x + 1 : x, y1 = y + 1 < aH ? y + 1 : y;
    const double a = aRead(y, x), b = aRead(y, x1), c = aRead(y1, x), d = aRead(y1, x1);
    // Each of the three interpolations is cut to 16 fractional bits separately, so merging them
    // into one expression could change the last bits.
    const double top = std::floor((a + (b - a) * double(fx) / 65536.0) * 65536.0) / 65536.0;
    const double bottom = std::floor((c + (d - c) * double(fx) / 65536.0) * 65536.0) / 65536.0;
    return std::floor((top + (bottom - top) * double(fy) / 65536.0) * 65536.0) / 65536.0;
}

// A v210 sample: kind 0 luma, 1 Cb, 2 Cr; aIndex counts luma pixels or chroma pairs along the row.
double V210(const uint8_t* aRow, int64_t aIndex, int aKind)
{
    // (word, shift) of the six luma and three chroma pairs of a group of six pixels.
    static constexpr int kLuma[6][2] = {{0, 10}, {1, 0}, {1, 20}, {2, 10}, {3, 0}, {3, 20}};
    static constexpr int kCb[3][2] = {{0, 0}, {1, 10}, {2, 20}};
    static constexpr int kCr[3][2] = {{0, 20}, {2, 0}, {3, 10}};
    const int64_t perGroup = aKind == 0 ? 6 : 3;
    // Six pixels take 16 bytes, four words of three 10-bit fields. Luma 8 is in group 1 with k =
    // 2, so it is read from word 1 at shift 20, that is from byte 20 of the row.
    const uint8_t* group = aRow + 16 * (aIndex / perGroup);
    const int k = static_cast<int>(aIndex % perGroup);
    const int* at = aKind == 0 ? kLuma[k] : (aKind == 1 ? kCb[k] : kCr[k]);
    return double((Load32(group + 4 * at[0]) >> at[1]) & 0x3FF) / 1023.0 * 255.0;
}

} // namespace

uint32_t ZrPixmap_GetSample(const ZrPixmap* aPixmap, int32_t aX, int32_t aY)
{
    const ZrPixmap& p = *aPixmap;
    // This test must precede the lookup, as the format code selects the info entry.
    if (p.format <= ZR_PIXMAP_NULL || static_cast<uint32_t>(p.format) >= ZR_PIXMAP_FORMAT_COUNT) {
        return 0;
    }
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(p.format));
    int64_t x = aX > p.width - 1 ? p.width - 1 : aX;
    x = x < 0 ? 0 : x;
    int64_t y = aY > p.height - 1 ? p.height - 1 : aY;
    y = y < 0 ? 0 : y;
    // For an empty pixmap the clamps above give 0, which is no valid position, so this must return
    // before a row is read.
    if (p.width <= 0 || p.height <= 0 || p.data == nullptr) {
        return 0;
    }
    const uint8_t* row = RowOf(p.data, p.pitch, y);
    switch (p.format) {
    case ZR_PIXMAP_PAL1:
    case ZR_PIXMAP_PAL2:
    case ZR_PIXMAP_PAL4:
    case ZR_PIXMAP_PAL8: {
        if (p.palette == nullptr) {
            return 0;
        }
        const int bits = 8 / info.blockWidth;
        const int64_t perByte = info.blockWidth;
        // The leftmost pixel sits in the highest bits. With a blockWidth of 4 there are 2 bits per
        // pixel, so x = 5 reads byte 1 with shift 8 - 2 * 2 = 4.
        const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
        const uint32_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
        return p.palette[index];
    }
    case ZR_PIXMAP_XRGB1555: {
        const uint32_t v = Load16(row + 2 * x);
        return Widen5((v >> 10) & 31) << 16 | Widen5((v >> 5) & 31) << 8 | Widen5(v & 31);
    }
    case ZR_PIXMAP_RGB565: {
        const uint32_t v = Load16(row + 2 * x);
        const uint32_t g = (v >> 5) & 63;
        return Widen5(v >> 11) << 16 | ((g << 2) | (g >> 4)) << 8 | Widen5(v & 31);
    }
    case ZR_PIXMAP_RGB888:
        // The first byte in memory is the lowest of the result: 0x11, 0x22, 0x33 gives 0x332211.
        return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    case ZR_PIXMAP_XRGB8888:
        return Load32(row + 4 * x);
    case ZR_PIXMAP_Y8: {
        // Stretches 16..235 to 0..255 with a truncating division: 126 gives 28050 / 219 = 128.
        // Values outside that range are clamped.
        const int g = ClampInt(255 * (row[x] - 16) / 219, 0, 255);
        return static_cast<uint32_t>(g) * 0x010101u;
    }
    case ZR_PIXMAP_YUV444:
        return IntegerYcc(row[x], RowOf(p.data2, p.pitch2, y)[x], RowOf(p.data3, p.pitch3, y)[x]);
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
    case ZR_PIXMAP_YUV411:
    case ZR_PIXMAP_YUV410: {
        // The chroma size rounds down but stays at least 1, so a pixmap narrower than one chroma
        // step still has a sample to read.
        const int64_t w = (p.width >> info.chromaShiftX) > 0 ? (p.width >> info.chromaShiftX) : 1;
        const int64_t h = (p.height >> info.chromaShiftY) > 0 ? (p.height >> info.chromaShiftY) : 1;
        // Co-sited horizontally; vertically on the luma row, or centred on its two or four rows.
        const int64_t cx = (x * 256) >> info.chromaShiftX;
        // Positions are in 1/256 chroma rows. With a shift of 1, row 0 gives -64, clamped to 0 by
        // SampleInteger, and row 1 gives 64, a quarter of the way to the next chroma row.
        const int64_t cy = info.chromaShiftY == 0 ? y * 256 : (info.chromaShiftY == 1 ? 128 * y - 64 : 64 * y - 96);
        return IntegerYcc(row[x], SampleInteger(p.data2, p.pitch2, w, h, cx, cy),
                          SampleInteger(p.data3, p.pitch3, w, h, cx, cy));
    }
    default:
        break;
    }

    // Packed and sited formats: bilinear samples in floating point.
    const double fx = double(x), fy = double(y);
    double luma = 0, cb = 0, cr = 0;
    // Rounds up, so the last pixel of an odd width still has its chroma pair.
    const int64_t pairs = (p.width + 1) / 2;
    switch (p.format) {
    case ZR_PIXMAP_UYVY:
    case ZR_PIXMAP_YUYV:
    case ZR_PIXMAP_UYVY709: {
        const int y0 = p.format == ZR_PIXMAP_YUYV ? 0 : 1, c0 = 1 - y0;
        // Two pixels share four bytes. For UYVY, x = 3 reads byte 4 + 1 + 2 = 7.
        luma = row[4 * (x / 2) + y0 + 2 * (x % 2)];
        auto read = [&](int aOffset) {
            return [&, aOffset](int64_t, int64_t aCol) { return double(row[4 * aCol + aOffset]); };
        };
        // The row is already fixed, so the plane counts as one row high and only columns are
        // interpolated.
        cb = SampleFine(read(c0), pairs, 1, fx / 2, 0);
        cr = SampleFine(read(c0 + 2), pairs, 1, fx / 2, 0);
        break;
    }
    case ZR_PIXMAP_XVYU:
        luma = row[4 * x + 1];
        cb = row[4 * x];
        cr = row[4 * x + 2];
        break;
    case ZR_PIXMAP_YUV422C:
    case ZR_PIXMAP_YUV420C: {
        luma = row[x];
        const int64_t w = ChromaSamples(info, p.width), h = ChromaRows(info, p.height);
        const double cy = info.chromaShiftY ? fy / 2 - 0.25 : fy;
        auto plane = [](const uint8_t* aData, int32_t aPitch) {
            return [aData, aPitch](int64_t aRow, int64_t aCol) { return double(RowOf(aData, aPitch, aRow)[aCol]); };
        };
        // The quarter step back places chroma midway between its two luma pixels, unlike the
        // co-sited formats.
        cb = SampleFine(plane(p.data2, p.pitch2), w, h, fx / 2 - 0.25, cy);
        cr = SampleFine(plane(p.data3, p.pitch3), w, h, fx / 2 - 0.25, cy);
        break;
    }
    case ZR_PIXMAP_YUV422_16F: {
        luma = double(ZrPxHalf_Value(Load16(row + 2 * x))) * 255.0;
        const int64_t w = ChromaSamples(info, p.width);
        auto plane = [](const uint8_t* aData, int32_t aPitch, int64_t aRow0) {
            return [aData, aPitch, aRow0](int64_t, int64_t aCol) {
                return double(ZrPxHalf_Value(Load16(RowOf(aData, aPitch, aRow0) + 2 * aCol)));
            };
        };
        // Scaling to 255 comes after the interpolation, so its 16-bit truncation acts on the
        // unscaled half-float values.
        cb = SampleFine(plane(p.data2, p.pitch2, y), w, 1, fx / 2, 0) * 255.0;
        cr = SampleFine(plane(p.data3, p.pitch3, y), w, 1, fx / 2, 0) * 255.0;
        break;
    }
    case ZR_PIXMAP_V210: {
        luma = V210(row, x, 0);
        cb = SampleFine([&](int64_t, int64_t aCol) { return V210(row, aCol, 1); }, pairs, 1, fx / 2, 0);
        cr = SampleFine([&](int64_t, int64_t aCol) { return V210(row, aCol, 2); }, pairs, 1, fx / 2, 0);
        break;
    }
    case ZR_PIXMAP_NV12: {
        luma = row[x];
        const int64_t w = ChromaSamples(info, p.width), h = ChromaRows(info, p.height);
        auto plane = [&](int aOffset) {
            return [&, aOffset](int64_t aRow, int64_t aCol) {
                return double(RowOf(p.data2, p.pitch2, aRow)[2 * aCol + aOffset]);
            };
        };
        // Cb and Cr alternate in one plane, so a column is two bytes wide and the offset picks the
        // component.
        cb = SampleFine(plane(0), w, h, fx / 2, fy / 2 - 0.25);
        cr = SampleFine(plane(1), w, h, fx / 2, fy / 2 - 0.25);
        break;
    }
    default:
        return 0;
    }
    return FloatYcc(luma, cb, cr, p.format == ZR_PIXMAP_UYVY709);
}
