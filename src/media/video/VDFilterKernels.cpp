#include "VDFilterKernels.h"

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

} // namespace vdfilter

namespace {

using namespace vdfilter;

template <typename T>
T Or(T aWide, T aPlain)
{
    return aWide != nullptr ? aWide : aPlain;
}

const VDFilterKernels kPlain = {BrightAddPlain, BrightSubPlain,  SharpenInteriorPlain,
                                BlendRowPlain,  AverageRowPlain, EdgeCostsPlain};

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
               EdgeCostsPlain};
        sse = mmx;
        sse.blendRow = Or(BlendRowAverage, mmx.blendRow);
        sse2 = sse;
        sse2.averageRow = Or(AverageRowWide, AverageRowPlain);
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

const VDFilterKernels* VDFilterKernels_For(uint32_t aFeatures)
{
    const Sets& sets = GetSets();
    if ((aFeatures & ZR_CPU_MMX) == 0)
        return &kPlain;
    if (aFeatures & ZR_CPU_SSE2)
        return &sets.sse2;
    if (aFeatures & ZR_CPU_SSE)
        return &sets.sse;
    return &sets.mmx;
}

const VDFilterKernels* VDFilterKernels_Current()
{
    return g_current.load(std::memory_order_acquire);
}

void VDFilterKernels_Use(uint32_t aFeatures)
{
    g_current.store(VDFilterKernels_For(aFeatures), std::memory_order_release);
}
