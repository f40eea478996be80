#include "VDFilterKernels.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "DrCpuInfo.h"

namespace vdfilter {

namespace {

inline uint8_t Clamp255(int32_t aValue)
{
    return static_cast<uint8_t>(aValue < 0 ? 0 : (aValue > 255 ? 255 : aValue));
}

} // namespace

void BrightAddPlain(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aBrightness)
{
    for (int32_t i = 0; i < aPixels; ++i, aRow += 4) {
        for (int c = 0; c < 3; ++c)
            aRow[c] = Clamp255(((aRow[c] * aContrast) >> 4) + aBrightness);
        aRow[3] = 0;
    }
}

void BrightSubPlain(uint8_t* aRow, int32_t aPixels, int32_t aContrast, int32_t aAmount)
{
    for (int32_t i = 0; i < aPixels; ++i, aRow += 4) {
        for (int c = 0; c < 3; ++c)
            aRow[c] = Clamp255(((aRow[c] * aContrast) >> 4) - aAmount);
        aRow[3] = 0;
    }
}

void SharpenInteriorPlain(uint8_t* aOut, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow,
                          int32_t aPixels, int32_t aStrength)
{
    const int32_t centre = 8 * aStrength + 256;
    for (int32_t x = 1; x + 1 < aPixels; ++x) {
        const int32_t o = 4 * x;
        for (int c = 0; c < 3; ++c) {
            int32_t sum = aAbove[o - 4 + c] + aAbove[o + c] + aAbove[o + 4 + c] + aRow[o - 4 + c] + aRow[o + 4 + c] +
                          aBelow[o - 4 + c] + aBelow[o + c] + aBelow[o + 4 + c];
            int32_t v = -aStrength * sum + centre * aRow[o + c];
            aOut[o + c] = static_cast<uint8_t>(v < 0 ? 0 : (v >= 65536 ? 255 : v >> 8));
        }
        aOut[o + 3] = 0;
    }
}

void BlendRowPlain(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aRow, const uint8_t* aBelow, int32_t aBytes)
{
    for (int32_t i = 0; i < aBytes; ++i)
        aDst[i] = static_cast<uint8_t>((aAbove[i] >> 2) + (aRow[i] >> 1) + (aBelow[i] >> 2));
}

void AverageRowPlain(uint8_t* aDst, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aBytes)
{
    for (int32_t i = 0; i < aBytes; ++i)
        aDst[i] = static_cast<uint8_t>((aAbove[i] + aBelow[i] + 1) >> 1);
}

void EdgeCostsPlain(uint32_t* aCosts, const uint8_t* aAbove, const uint8_t* aBelow, int32_t aPixels, int32_t aK)
{
    for (int32_t x = 0; x < aPixels; ++x) {
        const uint8_t* a = aAbove + 4 * (x + aK);
        const uint8_t* b = aBelow + 4 * (x - aK);
        aCosts[x] = 19u * static_cast<uint32_t>(std::abs(a[0] - b[0])) +
                    183u * static_cast<uint32_t>(std::abs(a[1] - b[1])) +
                    54u * static_cast<uint32_t>(std::abs(a[2] - b[2]));
    }
}

namespace {

uint32_t HueSatPixel(uint32_t aPixel, const VDHueSatRow& aMap)
{
    const int32_t b = aPixel & 0xFF, g = (aPixel >> 8) & 0xFF, r = (aPixel >> 16) & 0xFF;
    const int32_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int32_t chroma = hi - lo, l2 = hi + lo;
    int32_t sector, pos, candidate;
    if (r >= g) {
        sector = 1;
        pos = g - b;
        candidate = r;
    } else {
        sector = 3;
        pos = b - r;
        candidate = g;
    }
    if (b > candidate) {
        sector = 5;
        pos = r - g;
    }
    if (pos < 0) {
        sector -= 1;
        pos += chroma;
    }
    const int32_t l2n = aMap.lightA[l2];
    const int32_t cn = std::min(aMap.sat[chroma], aMap.lightB[l2]);
    const uint32_t newMin = static_cast<uint32_t>((l2n - cn) >> 1);
    const uint32_t c2 = static_cast<uint32_t>(((l2n + cn) >> 1) - ((l2n - cn) >> 1));
    const uint32_t base = newMin * 0x010101u;
    if (chroma == 0)
        return base;
    int32_t q = static_cast<int32_t>((static_cast<uint32_t>(pos) * aMap.reciprocal[chroma] + 32768) >> 16) + aMap.rest;
    sector += aMap.sectors;
    if (q >= 255) {
        q -= 255;
        sector += 1;
    }
    const uint32_t ramp = (c2 * static_cast<uint32_t>(q) + 128) >> 8;
    const uint32_t full = c2 * 0x010101u;
    if (sector >= 6) // at most 5 + 5 + 1
        sector -= 6;
    switch (sector) {
    case 0:
        return base + (full & 0xFF00FFu) - ramp;
    case 1:
        return base + (full & 0xFF0000u) + (ramp << 8);
    case 2:
        return base + (full & 0xFFFF00u) - (ramp << 16);
    case 3:
        return base + (full & 0x00FF00u) + ramp;
    case 4:
        return base + (full & 0x00FFFFu) - (ramp << 8);
    default:
        return base + (full & 0x0000FFu) + (ramp << 16);
    }
}

} // namespace

void HueSatRowPlain(uint8_t* aRow, int32_t aPixels, const VDHueSatRow& aMap)
{
    for (int32_t x = 0; x < aPixels; ++x, aRow += 4) {
        const uint32_t v = HueSatPixel(static_cast<uint32_t>(aRow[0]) | (aRow[1] << 8) | (aRow[2] << 16), aMap);
        aRow[0] = static_cast<uint8_t>(v);
        aRow[1] = static_cast<uint8_t>(v >> 8);
        aRow[2] = static_cast<uint8_t>(v >> 16);
        aRow[3] = 0;
    }
}

void BlendInPlaceTail(uint8_t* aData, int32_t aPitch, int32_t aFrom, int32_t aRowBytes, int32_t aRows)
{
    for (int32_t i = aFrom; i < aRowBytes; ++i) {
        uint8_t* p = aData + i;
        int32_t above = p[0], at = p[aPitch];
        p[0] = static_cast<uint8_t>((above >> 1) + (at >> 1));
        p += aPitch;
        for (int32_t r = 1; r + 1 < aRows; ++r, p += aPitch) {
            const int32_t below = p[aPitch];
            *p = static_cast<uint8_t>((((above + below) >> 1) + at + 1) >> 1);
            above = at;
            at = below;
        }
        *p = static_cast<uint8_t>((above >> 1) + (at >> 1));
    }
}

} // namespace vdfilter

namespace {

using namespace vdfilter;

template <typename T>
T Or(T aWide, T aPlain)
{
    return aWide != nullptr ? aWide : aPlain;
}

const VDFilterKernels kPlain = {BrightAddPlain,  BrightSubPlain, SharpenInteriorPlain, BlendRowPlain,
                                AverageRowPlain, EdgeCostsPlain, HueSatRowPlain,       nullptr};

// Built on first use: the packed pieces live in another file.
struct Sets
{
    VDFilterKernels mmx, sse, sse2;
    Sets()
    {
        mmx = {Or(BrightAddPacked, BrightAddPlain),
               Or(BrightSubPacked, BrightSubPlain),
               Or(SharpenInteriorPacked, SharpenInteriorPlain),
               Or(BlendRowPacked, BlendRowPlain),
               AverageRowPlain,
               EdgeCostsPlain,
               HueSatRowPlain,
               nullptr};
        sse = mmx;
        sse.blendRow = Or(BlendRowAverage, mmx.blendRow);
        sse.blendInPlace = BlendRowAverage != nullptr ? BlendInPlaceWide : nullptr;
        sse2 = sse;
        sse2.averageRow = Or(AverageRowWide, AverageRowPlain);
        sse2.hueSatRow = Or(HueSatRowPacked, HueSatRowPlain);
    }
};

const Sets& GetSets()
{
    static const Sets sets;
    return sets;
}

// Plain until the module registers and chooses from the CPU record.
std::atomic<const VDFilterKernels*> g_current{&kPlain};

} // namespace

const VDFilterKernels* VDFilterKernels_For(uint32_t aFeatures, uint32_t aVectors)
{
    const Sets& sets = GetSets();
    if ((aFeatures & ZR_CPU_MMX) == 0)
        return &kPlain;
    if (aFeatures & ZR_CPU_SSE2) {
        const VDFilterKernels* avx2 = (aVectors & ZR_CPU_VECTOR_AVX2) != 0 ? Avx2Kernels(sets.sse2) : nullptr;
        const VDFilterKernels* avx512 =
            avx2 != nullptr && (aVectors & ZR_CPU_VECTOR_AVX512) != 0 ? Avx512Kernels(*avx2) : nullptr;
        return avx512 != nullptr ? avx512 : (avx2 != nullptr ? avx2 : &sets.sse2);
    }
    if (aFeatures & ZR_CPU_SSE)
        return &sets.sse;
    return &sets.mmx;
}

const VDFilterKernels* VDFilterKernels_Current()
{
    return g_current.load(std::memory_order_acquire);
}

void VDFilterKernels_Use(uint32_t aFeatures, uint32_t aVectors)
{
    g_current.store(VDFilterKernels_For(aFeatures, aVectors), std::memory_order_release);
}
