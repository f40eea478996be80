/*
 * Supplies the portable C++ form of the encoder's block arithmetic and picks which set of kernels
 * a CPU gets. On the way to the bitstream a block is fetched or differenced against its
 * prediction, transformed and quantised; on the way back its levels are dequantised, inverse
 * transformed and stored or added to the prediction. The plain functions reach callers through the
 * kPlainKernels table, which also stands in when a chosen form has no table. The DCT basis is the
 * only shared state; it is built once and then only read, and the AVX2 form takes its multipliers
 * from the same numbers.
 */
#include "H263Kernels.h"

#include <cmath>
#include <cstdlib>

#include "DrCpuInfo.h"

namespace h263 {
namespace {

// DCT basis C(u)/2 cos((2x + 1) u pi / 16), scaled by 2^14.
struct Basis
{
    // Indexed [frequency][sample]. The largest entry is 8035, small enough for 16-bit storage and
    // for the sums of products in both passes to fit 32 bits.
    int16_t k[8][8];
    Basis()
    {
        const double pi = 3.14159265358979323846;
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) {
                double c = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * pi / 16.0);
                k[u][x] = static_cast<int16_t>(std::lround(c * 16384.0));
            }
    }
};
const Basis& GetBasis()
{
    // A local static, so the first caller builds the table and concurrent first calls wait for it.
    static const Basis b;
    return b;
}

} // namespace

const int16_t* DctBasis()
{
    return &GetBasis().k[0][0];
}

namespace {

int16_t Sat16(int32_t v)
{
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// One 1-D pass over eight values (stride aStride), even/odd split as the SIMD form does it.
void ForwardPass(const int16_t* aIn, int aInStride, int16_t* aOut, int aOutStride, int aShift)
{
    const auto& k = GetBasis().k;
    int32_t s[4], d[4];
    for (int x = 0; x < 4; ++x) {
        // The sum is cut back to 16 bits because the SIMD form adds in 16-bit lanes; keeping the
        // full int here would let the forms differ on extreme input.
        s[x] = static_cast<int16_t>(aIn[x * aInStride] + aIn[(7 - x) * aInStride]);
        d[x] = static_cast<int16_t>(aIn[x * aInStride] - aIn[(7 - x) * aInStride]);
    }
    int32_t round = 1 << (aShift - 1);
    for (int u = 0; u < 8; ++u) {
        // Basis rows of even frequency are symmetric about the centre and odd ones antisymmetric,
        // so the folded sums or differences and half a row are enough.
        const int32_t* v = (u & 1) ? d : s;
        int32_t sum = k[u][0] * v[0] + k[u][1] * v[1] + k[u][2] * v[2] + k[u][3] * v[3];
        aOut[u * aOutStride] = Sat16((sum + round) >> aShift);
    }
}

void InversePass(const int16_t* aIn, int aInStride, int16_t* aOut, int aOutStride, int aShift)
{
    const auto& k = GetBasis().k;
    int32_t round = 1 << (aShift - 1);
    for (int x = 0; x < 4; ++x) {
        int32_t e = k[0][x] * aIn[0] + k[2][x] * aIn[2 * aInStride] + k[4][x] * aIn[4 * aInStride] +
                    k[6][x] * aIn[6 * aInStride];
        int32_t o = k[1][x] * aIn[aInStride] + k[3][x] * aIn[3 * aInStride] + k[5][x] * aIn[5 * aInStride] +
                    k[7][x] * aIn[7 * aInStride];
        // Mirrored samples share the even part and differ only in the sign of the odd part, so one
        // set of products yields both outputs.
        aOut[x * aOutStride] = Sat16((e + o + round) >> aShift);
        aOut[(7 - x) * aOutStride] = Sat16((e - o + round) >> aShift);
    }
}

// Rows then columns; the intermediate keeps 3 (forward) or 4 (inverse) fractional bits.
void FdctPlain(int16_t* aBlock)
{
    // The shifts 11 and 17 add up to 28, which removes the 2^14 scale of both passes. A flat block
    // of 100 gives 2263 in the first pass (282.9 with 3 fractional bits) and a DC of 800 in the
    // second, eight times the mean.
    int16_t t[64];
    for (int y = 0; y < 8; ++y)
        ForwardPass(aBlock + 8 * y, 1, t + y, 8, 11); // t is transposed
    for (int u = 0; u < 8; ++u)
        ForwardPass(t + 8 * u, 1, aBlock + u, 8, 17);
}

void Fdct2Plain(int16_t* aFirst, int16_t* aSecond)
{
    FdctPlain(aFirst);
    FdctPlain(aSecond);
}

// Both blocks may leave levels: the plain form proves nothing.
int Fdct2InterPlain(int16_t* aFirst, int16_t* aSecond, int)
{
    Fdct2Plain(aFirst, aSecond);
    return 3;
}

void IdctPlain(int16_t* aBlock);

void Idct2Plain(int16_t* aFirst, int16_t* aSecond)
{
    IdctPlain(aFirst);
    IdctPlain(aSecond);
}

void IdctPlain(int16_t* aBlock)
{
    int16_t t[64];
    for (int v = 0; v < 8; ++v)
        InversePass(aBlock + 8 * v, 1, t + v, 8, 10);
    // The first pass left t transposed, so each column is now contiguous; writing with stride 8
    // transposes again and restores raster order.
    for (int x = 0; x < 8; ++x)
        InversePass(t + 8 * x, 1, aBlock + x, 8, 18);
    for (int i = 0; i < 64; ++i)
        aBlock[i] = static_cast<int16_t>(aBlock[i] < -256 ? -256 : (aBlock[i] > 255 ? 255 : aBlock[i]));
}

uint32_t Sad16Plain(const uint8_t* aCur, const uint8_t* aRef, int32_t aPitch, uint32_t aLimit)
{
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j)
            sum += static_cast<uint32_t>(std::abs(aCur[16 * i + j] - aRef[i * aPitch + j]));
        // Tested once a row, after the whole row is added. With a limit of 100 and rows of 30 the
        // result is 120 after four rows: a partial sum, good for rejecting a candidate but not for
        // ranking it against another.
        if (sum > aLimit)
            return sum;
    }
    return sum;
}

void InterpolatePlain(const uint8_t* aRef, int32_t aWidth, int32_t aHeight, uint8_t* aOut, int32_t aPlaneBytes)
{
    for (int y = 0; y < aHeight; ++y) {
        const uint8_t* p = aRef + y * aWidth;
        // The bottom row has no row below and stands in for it, as the last column does for its
        // right neighbour.
        const uint8_t* q = y + 1 < aHeight ? p + aWidth : p;
        uint8_t* across = aOut + y * aWidth;
        uint8_t* down = across + aPlaneBytes;
        uint8_t* both = down + aPlaneBytes;
        for (int x = 0; x < aWidth; ++x) {
            int x1 = x + 1 < aWidth ? x + 1 : x;
            across[x] = static_cast<uint8_t>((p[x] + p[x1] + 1) >> 1);
            down[x] = static_cast<uint8_t>((p[x] + q[x] + 1) >> 1);
            // Rounded once over four samples. Averaging two rounded averages would differ: for 0,
            // 1 above 0, 0 this gives 0, the other way 1.
            both[x] = static_cast<uint8_t>((p[x] + p[x1] + q[x] + q[x1] + 2) >> 2);
        }
    }
}

uint32_t Sum256Plain(const uint8_t* aCur)
{
    uint32_t sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += aCur[i];
    return sum;
}

// Truncates towards zero, so at QP 10 a coefficient of 45 becomes 2 and -45 becomes -2. aQp must
// not be 0, as it is the divisor. The DC is left out of the return value, so a block with only a
// DC returns 0.
int QuantIntraPlain(const int16_t* aCoef, int16_t* aLevels, int aQp)
{
    int any = 0;
    int step = 2 * aQp;
    for (int i = 1; i < 64; ++i) {
        int c = aCoef[i];
        int l = std::abs(c) / step;
        if (l > 127)
            l = 127;
        aLevels[i] = static_cast<int16_t>(c < 0 ? -l : l);
        any |= l;
    }
    aLevels[0] = IntraDc(aCoef[0]);
    return any;
}

// The offset widens the dead zone: at QP 10 (step 20, offset 5) 24 still gives 0, 25 gives 1 and
// 45 gives 2. The first non-zero level therefore appears at 2 QP + QP / 2, the threshold
// Fdct2InterAvx2 relies on; change both together.
int QuantInterPlain(const int16_t* aCoef, int16_t* aLevels, int aQp)
{
    int any = 0;
    int step = 2 * aQp;
    int offset = aQp / 2;
    for (int i = 0; i < 64; ++i) {
        int c = aCoef[i];
        int a = std::abs(c);
        int l = a >= step ? (a - offset) / step : 0;
        if (l > 127)
            l = 127;
        aLevels[i] = static_cast<int16_t>(c < 0 ? -l : l);
        any |= l;
    }
    return any;
}

// No mid-grey offset is subtracted, so the DC of a fetched block is not negative, which suits
// IntraDc.
void Fetch8x8Plain(const uint8_t* aSrc, int32_t aPitch, int16_t* aOut)
{
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            aOut[8 * i + j] = aSrc[i * aPitch + j];
}

uint8_t H263Clip255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void Store8x8Plain(const int16_t* aIn, uint8_t* aDst, int32_t aPitch)
{
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            aDst[i * aPitch + j] = H263Clip255(aIn[8 * i + j]);
}

// aDst must already hold the prediction and is overwritten by the reconstruction, so a second call
// would add the residual twice.
void AddClip8x8Plain(const int16_t* aResidual, uint8_t* aDst, int32_t aPitch)
{
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            aDst[i * aPitch + j] = H263Clip255(aDst[i * aPitch + j] + aResidual[8 * i + j]);
}

// The returned sum is what H263_InterBlockIsZero takes: at QP 10 a SAD of 73 proves the block
// empty, 74 does not.
uint32_t Residual8x8Plain(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch,
                          int16_t* aOut)
{
    uint32_t sad = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            int d = aCur[i * aCurPitch + j] - aPred[i * aPredPitch + j];
            aOut[8 * i + j] = static_cast<int16_t>(d);
            sad += static_cast<uint32_t>(std::abs(d));
        }
    return sad;
}

uint32_t Sad16FlatPlain(const uint8_t* aCur, int aValue, uint32_t aLimit)
{
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j)
            sum += static_cast<uint32_t>(std::abs(aCur[16 * i + j] - aValue));
        if (sum > aLimit)
            return sum;
    }
    return sum;
}

// A plain copy, since half-sample filtering was done beforehand by interpolate; the caller selects
// the plane through aBase.
void PredictLumaPlain(const uint8_t* aBase, int32_t aInterpPitch, uint8_t* aPred, int32_t aPredPitch)
{
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            aPred[i * aPredPitch + j] = aBase[i * aInterpPitch + j];
}

uint32_t Sad8x8Plain(const uint8_t* aCur, int32_t aCurPitch, const uint8_t* aPred, int32_t aPredPitch)
{
    uint32_t sum = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            sum += static_cast<uint32_t>(std::abs(aCur[i * aCurPitch + j] - aPred[i * aPredPitch + j]));
    return sum;
}

// Filters on the fly and does not repeat edge samples: aOx reads a ninth column and aOy a ninth
// row, which must be readable.
void PredictChromaPlain(const uint8_t* aSrc, int32_t aPitch, bool aOx, bool aOy, uint8_t* aPred, int32_t aPredPitch)
{
    for (int i = 0; i < 8; ++i) {
        const uint8_t* r = aSrc + i * aPitch;
        for (int j = 0; j < 8; ++j) {
            int v;
            if (!aOx && !aOy)
                v = r[j];
            else if (aOx && !aOy)
                v = (r[j] + r[j + 1] + 1) >> 1;
            else if (!aOx && aOy)
                v = (r[j] + r[j + aPitch] + 1) >> 1;
            else
                v = (r[j] + r[j + 1] + r[j + aPitch] + r[j + aPitch + 1] + 2) >> 2;
            aPred[i * aPredPitch + j] = static_cast<uint8_t>(v);
        }
    }
}

} // namespace

// Rounds to the nearest multiple of 8 and keeps the result within 1..254: 800 gives 100, 3 would
// round to 0 and gives 1, 2036 would round to 255 and gives 254.
uint8_t IntraDc(int aDc)
{
    if (aDc > 2035)
        return 254;
    if (aDc > 3)
        return static_cast<uint8_t>((aDc + 4) >> 3);
    return 1;
}

// Filled by position, so the order must follow the struct's fields; swapping two entries of the
// same type, such as the DCTs, would still compile. One SAD serves both the reference and the
// half-sample planes because their layouts match.
const H263Kernels kPlainKernels = {
    Sad16Plain,       Sad16Plain,       InterpolatePlain, Sum256Plain,        FdctPlain,       IdctPlain,
    QuantIntraPlain,  QuantInterPlain,  Fetch8x8Plain,    Store8x8Plain,      AddClip8x8Plain, Residual8x8Plain,
    Sad16FlatPlain,   PredictLumaPlain, Sad8x8Plain,      PredictChromaPlain, Fdct2Plain,      H263_Dequantise,
    H263_NonZeroMask, Idct2Plain,       Fdct2InterPlain};

} // namespace h263

const H263Kernels* H263_GetKernels(int aForm)
{
    switch (aForm) {
    case H263_KERNELS_PLAIN:
        return &h263::kPlainKernels;
    case H263_KERNELS_MMX:
        return h263::Sse2Kernels(false);
    case H263_KERNELS_SSE2:
        return h263::Sse2Kernels(true);
    case H263_KERNELS_AVX2:
        return h263::Avx2Kernels();
    default:
        return nullptr;
    }
}

// Climbs from the plain form upwards. AVX2 is considered only once SSE2 is chosen, because its
// table starts as a copy of the SSE2 one.
int H263_ChooseKernelForm(uint32_t aFeatures, uint32_t aVectors)
{
    int form = H263_KERNELS_PLAIN;
    if (aFeatures & ZR_CPU_MMX)
        form = H263_KERNELS_MMX;
    if ((aFeatures & ZR_CPU_SSE2) && H263_GetKernels(H263_KERNELS_SSE2) != nullptr)
        form = H263_KERNELS_SSE2;
    if (form == H263_KERNELS_SSE2 && (aVectors & ZR_CPU_VECTOR_AVX2) && H263_GetKernels(H263_KERNELS_AVX2) != nullptr)
        form = H263_KERNELS_AVX2;
    // MMX was taken on the feature bit alone, so this check is what guarantees that the returned
    // form has a table.
    if (H263_GetKernels(form) == nullptr)
        form = H263_KERNELS_PLAIN;
    return form;
}

// Rebuilds QP (2|l| + 1), less 1 for an even QP, with the level's sign: level 2 gives 49 at QP 10
// and 45 at QP 9. With levels limited to 127 the largest is 7905 at QP 31, within 16 bits. With
// aFirst above 1 the coefficients before it are left untouched.
void H263_Dequantise(const int16_t* aLevels, int16_t* aCoef, int aQp, int aFirst)
{
    int even = (aQp & 1) == 0 ? 1 : 0;
    if (aFirst == 1)
        aCoef[0] = static_cast<int16_t>(aLevels[0] * 8);
    for (int i = aFirst; i < 64; ++i) {
        int l = aLevels[i];
        if (l == 0) {
            aCoef[i] = 0;
            continue;
        }
        int r = aQp * (2 * std::abs(l) + 1) - even;
        aCoef[i] = static_cast<int16_t>(l < 0 ? -r : r);
    }
}

uint64_t H263_NonZeroMask(const int16_t* aLevels)
{
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (aLevels[i] != 0)
            mask |= uint64_t{1} << i;
    return mask;
}
