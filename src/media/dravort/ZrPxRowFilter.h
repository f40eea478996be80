#pragma once
// The row filters of the resampling stages: a horizontal filter turns one source row into outputs at 16.16
// positions, a vertical filter turns a window of source rows into one output row at one position. Each class serves
// one sample layout (4: bytes, 9: 32-bit pixels of four bytes, 13: floats, 14: four floats) and comes in plain and
// processor forms; the stage picks the first entry of a selection table that matches its layout, filter mode, kernel
// scale and the processor's feature word. Integer filters give (8192 + sum of weight x sample) >> 14 clamped to
// 0..255; the SIMD forms give the same bytes, except that they also filter byte 3 of a 32-bit pixel (the plain forms
// write it 0). On x86-64 the forms named after MMX run on SSE2 registers with the same arithmetic; a filter made
// while the feature word has SSSE3 spreads its 32-bit taps with byte shuffles (the 32-bit linear vertical one blends
// with byte multiply-adds), and one made while the AVX2 kernel form is active (ZrPxKernels.h) runs the vertical
// packed-pair and linear bodies 32 bytes to a register; one made while the AVX-512 form is active takes the bodies of
// ZrPxRowFilterAvx512.h, 64 bytes to a register, for its packed pairs, four-sample phase windows and kept 32-bit
// linear rows, and one made while the AVX2 32-byte form is active their 256-bit forms (ZrPxRowFilterAvx2.h) for its
// packed pairs (the same bytes). With either of those two forms, kept 32-bit packed-pair rows take two outputs to a
// 256-bit register, and vertical phases whose split overflows 16 bits take a wrapping split (the same bytes).
// A filter is made by a factory (null when there is no memory), used by one stage and thread, and destroyed with
// Destroy (1). Only the phase filters of the two 8-bit SIMD horizontal classes and the MMX 32-bit horizontal classes
// keep state (their prepared tables).
#include <cstdint>

#include "DravortExport.h"
#include "ZrPxFilterKernel.h"

class ZrPxPhaseFilter
{
public:
    // Builds the per-output tables for the covered outputs of aRuns over a row of aSourceWidth samples; nothing when
    // the width, covered count, start and step are those of the last preparation. False when there is no memory
    // (the filter then writes nothing).
    virtual bool PreparePhases(const ZrPxSpanRuns* aRuns, int32_t aSourceWidth) = 0;
    // aCount covered outputs from the source row aSrc (all taps edge-folded into the row).
    virtual void FilterRowPrepared(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount) = 0;
    // How many times the tables were built (a test's view of the cache).
    virtual int32_t GetBuildCount() const = 0;

protected:
    ZrPxPhaseFilter() = default;
    ~ZrPxPhaseFilter() = default;
};

class DRAVORT_EXPORT ZrPxHorzFilter
{
public:
    ZrPxHorzFilter(const ZrPxHorzFilter&) = delete;
    ZrPxHorzFilter& operator=(const ZrPxHorzFilter&) = delete;

    // Bit 0 of aFlags frees the object.
    virtual void Destroy(int32_t aFlags) = 0;
    virtual ZrPxPhaseFilter* GetPhaseFilter() { return nullptr; }
    // Output k takes its taps from sample (pos_k >> 16) on with the weights of phase (pos_k >> 8) & 255,
    // pos_0 = aPos, pos_k+1 = pos_k + aStep (aStep > 0).
    virtual void FilterRow(uint8_t* aDst, const uint8_t* aSrc, int32_t aCount, int32_t aPos, int32_t aStep) = 0;
    virtual int32_t GetTaps() = 0;

protected:
    ZrPxHorzFilter() = default;
    virtual ~ZrPxHorzFilter() = default;
};

class DRAVORT_EXPORT ZrPxVertFilter
{
public:
    ZrPxVertFilter(const ZrPxVertFilter&) = delete;
    ZrPxVertFilter& operator=(const ZrPxVertFilter&) = delete;

    virtual void Destroy(int32_t aFlags) = 0;
    virtual int32_t GetTaps() = 0;
    // aRows: GetTaps row pointers (rows aPos >> 16 on, edges repeated by the caller); aCount samples of one row.
    virtual void FilterRows(uint8_t* aDst, const uint8_t* const* aRows, int32_t aCount, int32_t aPos) = 0;

protected:
    ZrPxVertFilter() = default;
    virtual ~ZrPxVertFilter() = default;
};

// (kernel scale, cubic sharpness) -> a new filter, or null without memory.
typedef ZrPxHorzFilter* (*ZrPxHorzFilterFactory)(double aScale, float aSharpness);
typedef ZrPxVertFilter* (*ZrPxVertFilterFactory)(double aScale, float aSharpness);

struct ZrPxHorzFilterEntry
{
    int32_t position; // special table only: the 16.16 first-output position and step it requires
    int32_t step;
    int32_t layout;
    int32_t unwidenedOnly; // 1: only when scale is not below 1
    int32_t mode;
    uint32_t mask; // ZR_CPU_* bits that must all be present
    const char* builds; // the class, and the kernel where it takes one
    ZrPxHorzFilterFactory factory;
};

struct ZrPxVertFilterEntry
{
    int32_t layout;
    int32_t unwidenedOnly;
    int32_t mode;
    uint32_t mask;
    const char* builds;
    ZrPxVertFilterFactory factory;
};

// The tables in their order (2 special, 32 horizontal, 29 vertical entries).
DRAVORT_EXPORT const ZrPxHorzFilterEntry* ZrPx_HorzSpecialTable(int32_t* aCount);
DRAVORT_EXPORT const ZrPxHorzFilterEntry* ZrPx_HorzFilterTable(int32_t* aCount);
DRAVORT_EXPORT const ZrPxVertFilterEntry* ZrPx_VertFilterTable(int32_t* aCount);

// The first matching entry: the special table (exact aPos16 and aStep16) and then the main one; null for none.
DRAVORT_EXPORT const ZrPxHorzFilterEntry* ZrPx_SelectHorzFilter(int32_t aLayout, int32_t aMode, double aScale,
                                                                int32_t aPos16, int32_t aStep16, uint32_t aFeatures);
DRAVORT_EXPORT const ZrPxVertFilterEntry* ZrPx_SelectVertFilter(int32_t aLayout, int32_t aMode, double aScale,
                                                                uint32_t aFeatures);

// The feature word the resampling stages select with: ZR_CPU_INFO's, or the one a test set.
DRAVORT_EXPORT uint32_t ZrPx_ResampleFeatures();
// Test hook: aFeatures from now on; -1 goes back to the processor's record.
DRAVORT_EXPORT void ZrPx_SetResampleFeatures(int64_t aFeatures);
