#pragma once
// Motion estimation, mode decision and prediction of the H.263 encoder: a small-diamond full-pel descent with a
// bonus for the zero vector, a nine-point half-pel refinement on the 2x interpolated reference, the intra decision
// and the H.263 median predictor. Vectors never leave the picture. Used by one encoder on its thread.
#include <cstddef>
#include <cstdint>

#include "H263Kernels.h"

constexpr int H263_OUTSIDE_MARK = 999;

// One macroblock's motion record. The vector in half-pel units is (2 x + hx, 2 y + hy).
struct H263MotionRecord
{
    int x = 0, y = 0;
    int hx = 0, hy = 0;
    uint32_t sad = 0;
    int mode = 0; // H263_MB_INTER or H263_MB_INTRA
};

// The records of a picture with a border row above and border columns left and right.
class CH263MotionGrid
{
public:
    ~CH263MotionGrid();
    bool Resize(int aMbCols, int aMbRows);
    // The record of macroblock (row, column); rows from -1 and columns from -1 to aMbCols reach the border.
    H263MotionRecord& At(int aRow, int aCol) { return m_pRecords[(aRow + 1) * m_nStride + aCol + 1]; }
    const H263MotionRecord& At(int aRow, int aCol) const { return m_pRecords[(aRow + 1) * m_nStride + aCol + 1]; }
    // The median predictor of (row, column) in half-pel units.
    void Predictor(int aRow, int aCol, int* aPx, int* aPy) const;

private:
    H263MotionRecord* m_pRecords = nullptr;
    int m_nStride = 0;
    int m_nRows = 0;
};

// What the search of one macroblock needs; all planes have pitch aWidth.
struct H263SearchInput
{
    const H263Kernels* kernels;
    const uint8_t* cur; // current luma
    const uint8_t* ref; // previous reconstruction's luma
    const uint8_t* interp; // its 2x interpolation, as the half-sample planes of H263Kernels::interpolate
    int width, height, range;
};

// The address of the 16x16 block of samples I(aX2 + 2 j, aY2 + 2 i) of the 2x interpolated reference (pitch aWidth):
// in the reference itself or in one of the half-sample planes that start at aInterp, aWidth x aHeight apart.
const uint8_t* H263_HalfPelBlock(const uint8_t* aRef, const uint8_t* aInterp, int aWidth, int aHeight, int aX2,
                                 int aY2);

// Searches the macroblock with top-left luma sample (aX, aY) and decides its mode. aPasses, when given, receives
// the number of descent passes.
void H263_SearchMacroblock(const H263SearchInput& aIn, int aX, int aY, H263MotionRecord* aRecord,
                           int* aPasses = nullptr);

// The chroma vector component of a luma component in half-pel units.
int H263_ChromaVector(int aLuma);
// Where the chroma prediction of the macroblock at luma (aX, aY) starts in a chroma plane (pitch aWidth / 2), for
// the chroma vector (aCu, aCv); odd components then take half steps.
inline ptrdiff_t H263_ChromaBlockOffset(int aWidth, int aX, int aY, int aCu, int aCv)
{
    return static_cast<ptrdiff_t>(aY / 2 + (aCv >> 1)) * (aWidth / 2) + aX / 2 + (aCu >> 1);
}
// The 16x16 luma prediction (pitch aPredPitch) of the half-pel vector (aU, aV) at (aX, aY), with aKernels (the plain
// ones when null).
void H263_PredictLuma(const uint8_t* aRef, const uint8_t* aInterp, int aWidth, int aHeight, int aX, int aY, int aU,
                      int aV, uint8_t* aPred, const H263Kernels* aKernels = nullptr, int aPredPitch = 16);
// The 8x8 prediction (pitch aPredPitch) of one chroma plane (pitch aWidth / 2) for the luma vector (aU, aV) at
// (aX, aY).
void H263_PredictChroma(const uint8_t* aPlane, int aWidth, int aX, int aY, int aU, int aV, uint8_t* aPred,
                        const H263Kernels* aKernels = nullptr, int aPredPitch = 8);
