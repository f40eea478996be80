#pragma once
// The continuous kernels of the resampling filters (linear, cubic convolution, three-lobe Lanczos), their 256-phase
// weight tables in integer (14 fractional bits) and float form, the packing of integer weights into 16-bit pairs for
// multiply-add, and the classifier that splits the outputs of one axis into runs by how their taps meet the edges.
// Kernels are plain values, built for one table and dropped; the functions keep no state. Any thread.
#include <cstdint>

#include "DravortExport.h"

constexpr int32_t ZR_PX_FILTER_POINT = 0;
constexpr int32_t ZR_PX_FILTER_LINEAR = 1;
constexpr int32_t ZR_PX_FILTER_CUBIC = 2;
constexpr int32_t ZR_PX_FILTER_LANCZOS3 = 3;

class DRAVORT_EXPORT ZrPxFilterKernel
{
public:
    virtual ~ZrPxFilterKernel() = default;
    // Even; the kernel's support in source samples, widened by 1/scale.
    virtual uint32_t GetTaps() const = 0;
    // The kernel at distance aX (source samples).
    virtual long double Weight(double aX) const = 0;
    // aValues[i] = the kernel at distance i - (n/2 - 1) - aFrac, aFrac in [0, 1); returns n.
    virtual uint32_t FillTaps(float* aValues, double aFrac) const = 0;
    // 256 rows of n weights; row p is FillTaps (aTable + p * n, p / 256).
    void FillPhaseTable(float* aTable) const;

protected:
    explicit ZrPxFilterKernel(double aScale) : scale(aScale) {}

    double scale; // applied to every distance: 1, or 1/step for a widened reduction
};

class DRAVORT_EXPORT ZrPxLinearKernel final : public ZrPxFilterKernel
{
public:
    explicit ZrPxLinearKernel(double aScale);
    uint32_t GetTaps() const override { return taps; }
    long double Weight(double aX) const override;
    uint32_t FillTaps(float* aValues, double aFrac) const override;

private:
    uint32_t taps;
};

class DRAVORT_EXPORT ZrPxCubicKernel final : public ZrPxFilterKernel
{
public:
    // aC: the sharpness (-0.5 Catmull-Rom, -0.75 the video engine's); any value is taken.
    ZrPxCubicKernel(double aScale, double aC);
    uint32_t GetTaps() const override { return taps; }
    long double Weight(double aX) const override;
    uint32_t FillTaps(float* aValues, double aFrac) const override;

private:
    long double Value(long double aT) const;

    double k0, k1, k2, k3, k4, k5, k6;
    uint32_t taps;
};

class DRAVORT_EXPORT ZrPxLanczos3Kernel final : public ZrPxFilterKernel
{
public:
    explicit ZrPxLanczos3Kernel(double aScale);
    uint32_t GetTaps() const override { return taps; }
    long double Weight(double aX) const override;
    uint32_t FillTaps(float* aValues, double aFrac) const override;

private:
    uint32_t taps;
};

// The runs of one axis of a resampling stage, in output order; the six counts add up to count.
struct ZrPxSpanRuns
{
    int32_t count;
    int32_t start; // 16.16 first-tap position of the first output after the fully-left run
    int32_t step; // 16.16, set by the stage before classifying
    int32_t fullLeft; // every tap at or left of sample 0
    int32_t partLeft;
    int32_t inside;
    int32_t partRight;
    int32_t fullRight; // first tap at or right of sample W - 1
    int32_t partBoth; // taps across both edges (a source narrower than the kernel)

    void SetStep(int32_t aStep) { step = aStep; }
};

extern "C" {
// aTable holds n x 256 entries (n = aKernel's taps); each phase's weights sum to about 16384, unnormalised rounding.
// False (table untouched) when the temporary float table cannot be had.
DRAVORT_EXPORT bool ZrPx_BuildIntWeightTable(int32_t* aTable, const ZrPxFilterKernel* aKernel);
// Each phase's weights sum to about 1.
DRAVORT_EXPORT void ZrPx_BuildFloatWeightTable(float* aTable, const ZrPxFilterKernel* aKernel);
// Rewrites aPairs consecutive (lower, higher) weight pairs in place: both words become (w1 << 16) | (w0 & 0xFFFF).
DRAVORT_EXPORT void ZrPx_PackWeightPairs(int32_t* aTable, uint32_t aPairs);
// Fills aRuns (whose step is set) for aCount outputs whose output 0 has its first tap at aStart (16.16), over a
// source of aSourceSize samples, with aTaps taps.
DRAVORT_EXPORT void ZrPx_ClassifySpans(ZrPxSpanRuns* aRuns, int32_t aCount, int32_t aStart, int32_t aSourceSize,
                                       int32_t aTaps);
}
