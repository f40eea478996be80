#include "ZrPxChroma.h"

#include "ZrPxKernels.h"

namespace {

// c[i] with the nearest end sample outside 0..n-1.
inline int At(const uint8_t* aC, int32_t aN, int32_t aI)
{
    return aC[aI < 0 ? 0 : (aI >= aN ? aN - 1 : aI)];
}

} // namespace

void ZrPx_ChromaUp2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    ZrPx_ActiveKernels().pfnChromaUp2(aDst, aSrc, aLength);
}

void ZrPx_ChromaUp4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    ZrPx_ActiveKernels().pfnChromaUp4(aDst, aSrc, aLength);
}

void ZrPx_ChromaUp2Centred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    const int32_t n = (aLength + 1) / 2;
    if (aLength > 0) {
        aDst[0] = aSrc[0];
    }
    for (int32_t i = 1; i < aLength; ++i) {
        const int32_t j = (i - 1) >> 1;
        const int a = aSrc[j], b = At(aSrc, n, j + 1);
        aDst[i] = static_cast<uint8_t>((i & 1) ? (3 * a + b + 2) >> 2 : (a + 3 * b + 2) >> 2);
    }
}

void ZrPx_ChromaDown2(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    ZrPx_ActiveKernels().pfnChromaDown2(aDst, aSrc, aLength);
}

void ZrPx_ChromaDown4(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    for (int32_t k = 0; k < (aLength + 3) / 4; ++k) {
        const int32_t i = 4 * k;
        const int sum = At(aSrc, aLength, i - 2) + 4 * At(aSrc, aLength, i - 1) + 6 * aSrc[i] +
                        4 * At(aSrc, aLength, i + 1) + At(aSrc, aLength, i + 2);
        aDst[k] = static_cast<uint8_t>((sum + 8) >> 4);
    }
}

void ZrPx_ChromaDown2Centred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    for (int32_t k = 0; k < (aLength + 1) / 2; ++k) {
        const int32_t i = 2 * k;
        const int sum =
            At(aSrc, aLength, i - 1) + 3 * aSrc[i] + 3 * At(aSrc, aLength, i + 1) + At(aSrc, aLength, i + 2);
        aDst[k] = static_cast<uint8_t>((sum + 4) >> 3);
    }
}

void ZrPx_ChromaToCentred(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    for (int32_t i = 0; i < aLength; ++i) {
        aDst[i] = static_cast<uint8_t>((3 * aSrc[i] + At(aSrc, aLength, i + 1) + 2) >> 2);
    }
}

void ZrPx_ChromaToCosited(uint8_t* aDst, const uint8_t* aSrc, int32_t aLength)
{
    // Backwards, so that the filter may run in place.
    for (int32_t i = aLength - 1; i >= 0; --i) {
        aDst[i] = static_cast<uint8_t>((3 * aSrc[i] + At(aSrc, aLength, i - 1) + 2) >> 2);
    }
}

void ZrPx_RowsInterp2(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    ZrPx_ActiveKernels().pfnRowsInterp2(aDst, aA, aB, aCount, aPhase);
}

void ZrPx_RowsInterp4(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aCount, int32_t aPhase)
{
    ZrPx_ActiveKernels().pfnRowsInterp4(aDst, aA, aB, aCount, aPhase);
}

void ZrPx_RowsDown2(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    ZrPx_ActiveKernels().pfnRowsDown2(aDst, aRows, aCount);
}

void ZrPx_RowsDown4(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount)
{
    static constexpr int kTaps[8] = {1, 7, 21, 35, 35, 21, 7, 1};
    for (int32_t i = 0; i < aCount; ++i) {
        int sum = 64;
        for (int t = 0; t < 8; ++t) {
            sum += kTaps[t] * aRows[t][i];
        }
        aDst[i] = static_cast<uint8_t>(sum >> 7);
    }
}
