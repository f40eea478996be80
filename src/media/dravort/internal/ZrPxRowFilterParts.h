#pragma once
// What the row filter files share: how a filter is made and destroyed, its weight tables, the kernels by
// mode and how a table entry matches.
#include <cstdint>
#include <new>
#include <utility>

#include "ZrMempool.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxRowFilter.h"

namespace ZrPxRowFilterParts {

template <class T, class... A>
T* NewFilter(A&&... aArgs)
{
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(sizeof(T)));
    return block ? new (block) T(std::forward<A>(aArgs)...) : nullptr;
}

// The destructor resets the object and bit 0 gives the memory back.
template <class T>
void DestroyFilter(T* aFilter, int32_t aFlags)
{
    aFilter->~T();
    if (aFlags & 1) {
        Zr_MempoolFree(nullptr, aFilter);
    }
}

inline uint8_t Int14(int32_t aAcc)
{
    return aAcc < 0 ? 0 : (aAcc >= (1 << 22) ? 255 : static_cast<uint8_t>(aAcc >> 14));
}

inline int32_t Phase(int32_t aPos)
{
    return (aPos >> 8) & 255;
}

// A weight table from the default pool, 16-byte aligned; n x 256 entries.
template <class T>
struct WeightTable
{
    T* weights = nullptr;
    int32_t entries = 0;

    ~WeightTable() { Zr_MempoolAlignedFree(nullptr, weights); }
    int32_t Taps() const { return entries / 256; }

    bool Resize(uint32_t aTaps)
    {
        const int32_t entries2 = static_cast<int32_t>(aTaps * 256);
        if (entries2 == entries && weights) {
            return true;
        }
        Zr_MempoolAlignedFree(nullptr, weights);
        weights = nullptr;
        entries = 0;
        if (aTaps == 0) {
            return true;
        }
        weights = static_cast<T*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(entries2 * sizeof(T))));
        if (weights == nullptr) {
            return false;
        }
        entries = entries2;
        return true;
    }
};

inline bool BuildInt(WeightTable<int32_t>& aTable, const ZrPxFilterKernel& aKernel, bool aPack)
{
    const uint32_t n = aKernel.GetTaps();
    if (n == 0 || !aTable.Resize(n)) {
        return false;
    }
    if (!ZrPx_BuildIntWeightTable(aTable.weights, &aKernel)) {
        return false;
    }
    if (aPack) {
        ZrPx_PackWeightPairs(aTable.weights, n * 256 / 2);
    }
    return true;
}

inline bool BuildFloat(WeightTable<float>& aTable, const ZrPxFilterKernel& aKernel)
{
    const uint32_t n = aKernel.GetTaps();
    if (n == 0 || !aTable.Resize(n)) {
        return false;
    }
    ZrPx_BuildFloatWeightTable(aTable.weights, &aKernel);
    return true;
}

// A kernel of aMode at aScale; cubic with the sharpness.
template <class F>
bool WithKernel(int32_t aMode, double aScale, float aSharpness, F aUse)
{
    switch (aMode) {
    case ZR_PX_FILTER_LINEAR:
        return aUse(ZrPxLinearKernel(aScale));
    case ZR_PX_FILTER_CUBIC:
        return aUse(ZrPxCubicKernel(aScale, aSharpness));
    case ZR_PX_FILTER_LANCZOS3:
        return aUse(ZrPxLanczos3Kernel(aScale));
    default:
        return false;
    }
}

template <class Base, class T>
Base* MakeTable(int32_t aMode, double aScale, float aSharpness)
{
    T* filter = NewFilter<T>();
    if (filter == nullptr) {
        return nullptr;
    }
    if (!WithKernel(aMode, aScale, aSharpness,
                    [&](const ZrPxFilterKernel& aKernel) { return filter->Build(aKernel); })) {
        filter->Destroy(1);
        return nullptr;
    }
    return filter;
}

constexpr int32_t L = ZR_PX_FILTER_LINEAR, C = ZR_PX_FILTER_CUBIC, Z = ZR_PX_FILTER_LANCZOS3;

template <class E>
bool Matches(const E& aEntry, int32_t aLayout, int32_t aMode, double aScale, uint32_t aFeatures)
{
    return aEntry.layout == aLayout && aEntry.mode == aMode && (aEntry.unwidenedOnly == 0 || !(aScale < 1.0)) &&
           (aFeatures & aEntry.mask) == aEntry.mask;
}

} // namespace ZrPxRowFilterParts
