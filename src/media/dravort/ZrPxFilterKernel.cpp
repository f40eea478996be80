/*
 * Turns a continuous resampling kernel into the weight tables and edge runs that a resampling
 * stage works from. A kernel fixes its tap count from its scale, FillTaps samples it at one
 * fraction, and FillPhaseTable repeats that for 256 fractions. The integer and float builders then
 * divide each phase by its own sum, so a kernel may return weights with a common factor. Pair
 * packing comes last, as it overwrites the plain integer weights.
 */
#include "ZrPxFilterKernel.h"

#include <algorithm>
#include <cmath>

#include "ZrMempool.h"

namespace {

// 2 x ceil(aSupport / aScale); a scale that is not positive gives no taps.
uint32_t TapsFor(double aSupport, double aScale)
{
    if (!(aScale > 0.0)) {
        return 0;
    }
    const double half = std::ceil(aSupport / aScale);
    // Support 2 at scale 0.5 gives half = 4, so 8 taps; the bound keeps the doubled value below
    // 2^31.
    return half < 1073741823.0 ? 2u * static_cast<uint32_t>(half) : 0u;
}

// The running scaled distance of tap 0: taps n/2 - 1 and n/2 straddle the sample position.
long double FirstArgument(uint32_t aTaps, double aFrac, double aScale)
{
    // Four taps at fraction 0.25 and scale 1 start at -1.25 and go on to -0.25, 0.75 and 1.75.
    return -(static_cast<long double>(aTaps / 2) - 1.0L + aFrac) * aScale;
}

constexpr double kPi = 3.141592653589793;
constexpr double kPiThird = 1.0471975511965979;

long double Sinc(long double aY)
{
    return std::fabs(aY) < 1e-9L ? 1.0L : std::sin(aY) / aY;
}

long double LanczosValue(long double aT)
{
    if (std::fabs(aT) >= 3.0L) {
        return 0.0L;
    }
    return Sinc(kPi * aT) * Sinc(kPiThird * aT);
}

} // namespace

void ZrPxFilterKernel::FillPhaseTable(float* aTable) const
{
    const uint32_t n = GetTaps();
    for (uint32_t p = 0; p < 256; ++p) {
        FillTaps(aTable + p * n, p / 256.0);
    }
}

ZrPxLinearKernel::ZrPxLinearKernel(double aScale) : ZrPxFilterKernel(aScale), taps(TapsFor(1.0, aScale)) {}

long double ZrPxLinearKernel::Weight(double aX) const
{
    // Twice the triangle; the factor goes in normalisation.
    const long double t = 1.0L - static_cast<long double>(scale) * std::fabs(aX);
    // t + |t| is 2t for positive t and 0 otherwise, which cuts the triangle off without a branch.
    return t + std::fabs(t);
}

uint32_t ZrPxLinearKernel::FillTaps(float* aValues, double aFrac) const
{
    long double x = FirstArgument(taps, aFrac, scale);
    for (uint32_t i = 0; i < taps; ++i, x += scale) {
        const long double t = 1.0L - std::fabs(x);
        aValues[i] = static_cast<float>(t + std::fabs(t));
    }
    return taps;
}

ZrPxCubicKernel::ZrPxCubicKernel(double aScale, double aC)
    : ZrPxFilterKernel(aScale), k0(1.0), k1(-3.0 - aC), k2(aC + 2.0), k3(-4.0 * aC), k4(8.0 * aC), k5(-5.0 * aC),
      k6(aC), taps(TapsFor(2.0, aScale))
{}

// Needs aT >= 0, so both callers pass an absolute distance. The two cubics meet at 0 when aT is 1,
// and the outer one ends at 0 when aT is 2, whatever the sharpness.
long double ZrPxCubicKernel::Value(long double aT) const
{
    if (aT < 1.0L) {
        return (k2 * aT + k1) * aT * aT + k0;
    }
    if (aT < 2.0L) {
        return ((k6 * aT + k5) * aT + k4) * aT + k3;
    }
    return 0.0L;
}

long double ZrPxCubicKernel::Weight(double aX) const
{
    return Value(static_cast<long double>(scale) * std::fabs(aX));
}

uint32_t ZrPxCubicKernel::FillTaps(float* aValues, double aFrac) const
{
    long double x = FirstArgument(taps, aFrac, scale);
    for (uint32_t i = 0; i < taps; ++i, x += scale) {
        // The distance is rounded to double before the long double evaluation; dropping the cast
        // can change the last bits of a weight.
        aValues[i] = static_cast<float>(Value(static_cast<double>(std::fabs(x))));
    }
    return taps;
}

ZrPxLanczos3Kernel::ZrPxLanczos3Kernel(double aScale) : ZrPxFilterKernel(aScale), taps(TapsFor(3.0, aScale)) {}

long double ZrPxLanczos3Kernel::Weight(double aX) const
{
    return LanczosValue(static_cast<long double>(scale) * aX);
}

uint32_t ZrPxLanczos3Kernel::FillTaps(float* aValues, double aFrac) const
{
    long double x = FirstArgument(taps, aFrac, scale);
    for (uint32_t i = 0; i < taps; ++i, x += scale) {
        aValues[i] = static_cast<float>(LanczosValue(x));
    }
    return taps;
}

bool ZrPx_BuildIntWeightTable(int32_t* aTable, const ZrPxFilterKernel* aKernel)
{
    const uint32_t n = aKernel->GetTaps();
    if (n == 0) {
        return true;
    }
    auto* values = static_cast<float*>(Zr_MempoolAlloc(nullptr, n * 256 * static_cast<uint32_t>(sizeof(float))));
    if (values == nullptr) {
        return false;
    }
    aKernel->FillPhaseTable(values);
    for (uint32_t p = 0; p < 256; ++p) {
        const float* row = values + p * n;
        long double sum = 0.0L;
        for (uint32_t i = 0; i < n; ++i) {
            sum += row[i];
        }
        // A phase that sums to zero becomes all zeros instead of dividing by zero.
        const float factor = sum != 0.0L ? static_cast<float>(16384.0L / sum) : 0.0f;
        // One rounding of the extended product, to nearest with ties to even; the sum is left as it comes.
        for (uint32_t i = 0; i < n; ++i) {
            aTable[p * n + i] = static_cast<int32_t>(std::rint(static_cast<long double>(factor) * row[i]));
        }
    }
    Zr_MempoolFree(nullptr, values);
    return true;
}

void ZrPx_BuildFloatWeightTable(float* aTable, const ZrPxFilterKernel* aKernel)
{
    const uint32_t n = aKernel->GetTaps();
    if (n == 0) {
        return;
    }
    aKernel->FillPhaseTable(aTable);
    for (uint32_t p = 0; p < 256; ++p) {
        float* row = aTable + p * n;
        long double sum = 0.0L;
        for (uint32_t i = 0; i < n; ++i) {
            sum += row[i];
        }
        const float factor = sum != 0.0L ? static_cast<float>(1.0L / sum) : 0.0f;
        for (uint32_t i = 0; i < n; ++i) {
            row[i] = factor * row[i];
        }
    }
}

void ZrPx_PackWeightPairs(int32_t* aTable, uint32_t aPairs)
{
    for (uint32_t k = 0; k < aPairs; ++k) {
        // Masking keeps the sign bits of a negative lower weight out of the upper half: -1024 and
        // 9216 pack to 0x2400FC00.
        const uint32_t lo = static_cast<uint32_t>(aTable[2 * k]) & 0xFFFFu;
        const uint32_t hi = static_cast<uint32_t>(aTable[2 * k + 1]) & 0xFFFFu;
        aTable[2 * k] = aTable[2 * k + 1] = static_cast<int32_t>(hi << 16 | lo);
    }
}

void ZrPx_ClassifySpans(ZrPxSpanRuns* aRuns, int32_t aCount, int32_t aStart, int32_t aSourceSize, int32_t aTaps)
{
    ZrPxSpanRuns& r = *aRuns;
    r.count = aCount;
    r.fullLeft = r.partLeft = r.inside = r.partRight = r.fullRight = r.partBoth = 0;
    // 64-bit, so that wide sources cannot wrap the 16.16 products; the quotients are those of the 32-bit rule.
    const int64_t s = r.step > 0 ? r.step : 1, p = aStart, w = aSourceSize, t = aTaps, n = std::max(aCount, 0);
    // Four cumulative counts, rounded up: outputs whose tap t - 2 is left of sample 0, whose tap 0
    // is, whose last tap is still within the source, and whose tap 0 is left of sample w - 1. With
    // step 65536, start -65536, 8 samples, 4 taps and 8 outputs they are 0, 1, 6 and 8, giving 1
    // part-left, 5 inside and 2 part-right.
    int64_t m = (s - p - (t - 2) * 65536 - 1) / s;
    int64_t a = (s - p - 1) / s;
    int64_t b = (s - p + (w - t + 1) * 65536 - 1) / s;
    int64_t c = (s + (w - 1) * 65536 - p - 1) / s;
    m = std::max<int64_t>(m, 0);
    a = std::max(a, m);
    b = std::max(b, a);
    c = std::max(c, b);
    m = std::min(m, n);
    a = std::min(a, n);
    b = std::min(b, n);
    c = std::min(c, n);
    r.fullLeft = static_cast<int32_t>(m);
    r.partLeft = static_cast<int32_t>(a - m);
    r.inside = static_cast<int32_t>(b - a);
    r.partRight = static_cast<int32_t>(c - b);
    r.fullRight = static_cast<int32_t>(n - c);
    r.start = static_cast<int32_t>(p + s * m);
    // With fewer samples than taps nothing lies inside, so the outputs between the two full runs
    // become one run.
    if (a == b && w < t) {
        r.partLeft = r.partRight = 0;
        r.partBoth = static_cast<int32_t>(c - m);
    }
}
