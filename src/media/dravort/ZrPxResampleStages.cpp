/*
 * Resamples one axis of an image plane per stage, stepping through the source in 16.16 fixed
 * point. Configure picks a filter, derives the first tap's position and has the outputs split into
 * runs; Prepare then sizes the buffers, and RenderRow works through the runs for one row. The
 * horizontal stage pads edge samples into a scratch buffer, while the vertical stage repeats row
 * pointers instead. Both stages own their filter and their buffer, so rendering relies on
 * Configure and Prepare having succeeded in that order.
 */
#include "ZrPxResampleStages.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DrMemory.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

// Converts to 16.16 by truncating towards zero: 1.5 becomes 98304, and a value under 1/65536
// becomes 0. Out-of-range input saturates. The negated test also catches NaN, which fails both
// comparisons and ends up as the minimum.
int32_t Fixed16(float aValue)
{
    const double v = static_cast<double>(aValue) * 65536.0;
    if (!(v > -2147483648.0 && v < 2147483648.0)) {
        return v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

} // namespace

int32_t ZrPx_ResampleBytesPerSample(int32_t aLayout)
{
    switch (aLayout) {
    case ZR_PX_LAYOUT_BYTE:
        return 1;
    case ZR_PX_LAYOUT_32:
    case ZR_PX_LAYOUT_FLOAT:
        return 4;
    case ZR_PX_LAYOUT_FLOAT4:
        return 16;
    default:
        // Both Configure methods take 0 as a layout they must refuse.
        return 0;
    }
}

// ---- horizontal ----

ZrPxHorzResampleStage::~ZrPxHorzResampleStage()
{
    if (filter) {
        filter->Destroy(1);
    }
    Zr_MempoolAlignedFree(nullptr, scratch);
}

void ZrPxHorzResampleStage::Destroy(int32_t aFlags)
{
    // The pointers are cleared because the destructor releases the same members and would
    // otherwise free them twice.
    if (filter) {
        filter->Destroy(1);
        filter = nullptr;
        phaseFilter = nullptr;
    }
    Zr_MempoolAlignedFree(nullptr, scratch);
    scratch = nullptr;
    scratchWords = 0;
    ZrPxStage::Destroy(aFlags);
}

bool ZrPxHorzResampleStage::Configure(ZrPxNode* aSource, int32_t aPort, int32_t aWidth, float aPhase, float aStep,
                                      int32_t aMode, float aSharpness, int32_t aNoWiden)
{
    source = aSource;
    sourcePort = aPort;
    sourceWidth = aSource->GetWidth(aPort);
    sourceHeight = aSource->GetHeight(aPort);
    // Until Configure succeeds, the stage reports the source's own size; the requested width is
    // stored only at the end.
    width = sourceWidth;
    height = sourceHeight;
    runs.SetStep(Fixed16(aStep));
    const int32_t p16 = Fixed16(aPhase);
    // Only a step above 1 changes the scale: step 2 gives 0.5, unless aNoWiden is set. Enlarging
    // keeps 1.
    const double scale = aNoWiden == 0 && aStep > 1.0f ? 1.0 / static_cast<double>(aStep) : 1.0;
    const int32_t layout = ZrPxCode_Layout(aSource->GetFormatCode(aPort));
    bytesPerSample = ZrPx_ResampleBytesPerSample(layout);
    if (aWidth < 0 || runs.step <= 0 || bytesPerSample == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxHorzResampleStage::Configure: cannot resample layout %d to width %d",
                       layout, aWidth);
        return false;
    }
    const ZrPxHorzFilterEntry* entry =
        ZrPx_SelectHorzFilter(layout, aMode, scale, p16, runs.step, ZrPx_ResampleFeatures());
    filter = entry ? entry->factory(scale, aSharpness) : nullptr;
    if (filter == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxHorzResampleStage::Configure: no row filter for layout %d, mode %d",
                       layout, aMode);
        return false;
    }
    // Borrowed from the filter and may be null. It is never destroyed separately and must be
    // dropped together with the filter.
    phaseFilter = filter->GetPhaseFilter();
    taps = filter->GetTaps();
    // An output row reads just the source row of the same number, so no neighbouring rows are
    // requested.
    aSource->RequestRows(0, 0);
    // Moves from the output's centre to its first tap. With phase 0.5 and 4 taps, 32768 + 32768 -
    // 131072 = -65536, so the taps start at sample -1 and cover -1 to 2.
    ZrPx_ClassifySpans(&runs, aWidth, p16 + 0x8000 - taps * 0x8000, sourceWidth, taps);
    width = aWidth;
    return true;
}

bool ZrPxHorzResampleStage::Prepare()
{
    if (!ZrPxStage::Prepare()) {
        return false;
    }
    // Room for three tap widths, rounded up to 16-byte blocks and counted in 4-byte words. Two
    // taps of one byte need 6 bytes, which gives 4 words.
    const int32_t words = ((taps * bytesPerSample * 3 + 15) / 16) * 4;
    if (words == 0) {
        Zr_MempoolAlignedFree(nullptr, scratch);
        scratch = nullptr;
        scratchWords = 0;
    } else if (words != scratchWords) {
        uint8_t* grown = static_cast<uint8_t*>(
            scratch ? Zr_MempoolAlignedRealloc(nullptr, scratch, 16, static_cast<uint32_t>(words) * 4)
                    : Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(words) * 4));
        if (grown == nullptr) {
            // A zero count makes RenderRow skip the runs that need padding.
            scratchWords = 0;
            return false;
        }
        scratch = grown;
        scratchWords = words;
    }
    return phaseFilter == nullptr || phaseFilter->PreparePhases(&runs, sourceWidth);
}

void ZrPxHorzResampleStage::Repeat(uint8_t* aDst, const uint8_t* aSample, int32_t aCount) const
{
    if (aCount <= 0) {
        return;
    }
    if (bytesPerSample == 1) {
        Zr_FastMemset(aDst, *aSample, static_cast<uint32_t>(aCount));
        return;
    }
    for (int32_t i = 0; i < aCount; ++i) {
        std::memcpy(aDst + int64_t{i} * bytesPerSample, aSample, size_t(bytesPerSample));
    }
}

void ZrPxHorzResampleStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    const uint8_t* s = source && filter && sourceWidth > 0 ? source->GetRow(aRow, sourcePort) : nullptr;
    if (s == nullptr) {
        return;
    }
    const int32_t w = sourceWidth, n = taps, b = bytesPerSample;
    const uint8_t* last = s + int64_t{w - 1} * b;
    uint8_t* d = aBuffer;
    int32_t pos = runs.start;
    Repeat(d, s, runs.fullLeft);
    d += int64_t{runs.fullLeft} * b;
    const int32_t covered = runs.partLeft + runs.inside + runs.partRight + runs.partBoth;
    // When the scratch is too small, padded runs are left unwritten, but d and pos still advance
    // so that later runs land in the right place.
    const bool scratchReady = scratchWords * 4 >= 3 * n * b;
    // A phase filter takes all covered outputs in one call, without the scratch; it received the
    // runs and the source width in Prepare.
    if (phaseFilter) {
        phaseFilter->FilterRowPrepared(d, s, covered);
        d += int64_t{covered} * b;
    } else if (runs.partBoth != 0) {
        if (scratchReady) {
            // These outputs cross both edges, so the whole row is padded. Sample 0 sits at index n
            // - 1, hence the shift of pos. With w = 3 and n = 4 the scratch holds s0 four times,
            // s1 once and s2 four times.
            Repeat(scratch, s, n);
            if (w > 2) {
                Zr_FastMemcpy(scratch + int64_t{n} * b, s + b, static_cast<uint32_t>((w - 2) * b));
            }
            Repeat(scratch + int64_t{n + std::max(w - 2, 0)} * b, last, n);
            filter->FilterRow(d, scratch, runs.partBoth, pos + (n - 1) * 65536, runs.step);
        }
        d += int64_t{runs.partBoth} * b;
    } else {
        if (runs.partLeft > 0 && scratchReady) {
            // Source sample k lands at index k + n - 1. With n = 4 the scratch is s0 s0 s0 s0 s1
            // s2 s3, and a first tap at -1 starts at index 2, reading s0 s0 s1 s2.
            Repeat(scratch, s, n);
            Zr_FastMemcpy(scratch + int64_t{n} * b, s + b, static_cast<uint32_t>((n - 1) * b));
            filter->FilterRow(d, scratch, runs.partLeft, pos + (n - 1) * 65536, runs.step);
        }
        pos += runs.step * runs.partLeft;
        d += int64_t{runs.partLeft} * b;
        if (runs.inside > 0) {
            filter->FilterRow(d, s, runs.inside, pos, runs.step);
        }
        pos += runs.step * runs.inside;
        d += int64_t{runs.inside} * b;
        if (runs.partRight > 0 && scratchReady) {
            // The first tap position whose last tap passes the right edge. For w = 10 and n = 4 it
            // is 7, so the scratch begins with samples 7, 8, 9 and goes on repeating 9; pos is
            // rebased by the same 7.
            const int32_t o = w - n + 1;
            Zr_FastMemcpy(scratch, s + int64_t{o} * b, static_cast<uint32_t>((n - 1) * b));
            Repeat(scratch + int64_t{n - 1} * b, last, n);
            filter->FilterRow(d, scratch, runs.partRight, pos - o * 65536, runs.step);
        }
        d += int64_t{runs.partRight} * b;
    }
    Repeat(d, last, runs.fullRight);
}

// ---- vertical ----

ZrPxVertResampleStage::~ZrPxVertResampleStage()
{
    if (filter) {
        filter->Destroy(1);
    }
    Zr_MempoolFree(nullptr, rowPointers);
}

void ZrPxVertResampleStage::Destroy(int32_t aFlags)
{
    if (filter) {
        filter->Destroy(1);
        filter = nullptr;
    }
    Zr_MempoolFree(nullptr, rowPointers);
    rowPointers = nullptr;
    rowPointerCount = 0;
    ZrPxStage::Destroy(aFlags);
}

bool ZrPxVertResampleStage::Configure(ZrPxNode* aSource, int32_t aPort, int32_t aHeight, float aPhase, float aStep,
                                      int32_t aMode, float aSharpness, int32_t aNoWiden)
{
    source = aSource;
    sourcePort = aPort;
    sourceWidth = aSource->GetWidth(aPort);
    sourceHeight = aSource->GetHeight(aPort);
    width = sourceWidth;
    height = sourceHeight;
    runs.SetStep(Fixed16(aStep));
    const int32_t p16 = 0 - Fixed16(-aPhase);
    const double scale = aNoWiden == 0 && aStep > 1.0f ? 1.0 / static_cast<double>(aStep) : 1.0;
    const int32_t layout = ZrPxCode_Layout(aSource->GetFormatCode(aPort));
    bytesPerSample = ZrPx_ResampleBytesPerSample(layout);
    if (aHeight < 0 || runs.step <= 0 || bytesPerSample == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxVertResampleStage::Configure: cannot resample layout %d to height %d",
                       layout, aHeight);
        return false;
    }
    const ZrPxVertFilterEntry* entry = ZrPx_SelectVertFilter(layout, aMode, scale, ZrPx_ResampleFeatures());
    // No entry (point sampling) or no memory for one: single rows.
    filter = entry ? entry->factory(scale, aSharpness) : nullptr;
    // One tap stands for point sampling, so the span and row arithmetic below holds without a
    // filter.
    taps = filter ? filter->GetTaps() : 1;
    Zr_MempoolFree(nullptr, rowPointers);
    rowPointerCount = 0;
    rowPointers = static_cast<const uint8_t**>(
        Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(std::max(taps, 1) * sizeof(const uint8_t*))));
    // A failed allocation leaves the count at 0 and Configure still returns true. Filtered rows
    // then stay unwritten, while point sampling does not need the array.
    if (rowPointers) {
        rowPointerCount = taps;
    }
    // Half the taps, rounded up, on either side: 6 taps request -3 to 3.
    const int32_t t = (taps + 1) >> 1;
    aSource->RequestRows(-t, t);
    ZrPx_ClassifySpans(&runs, aHeight, p16 + 0x8000 - taps * 0x8000, sourceHeight, taps);
    height = aHeight;
    return true;
}

bool ZrPxVertResampleStage::Prepare()
{
    rowBytes = bytesPerSample * width;
    return ZrPxStage::Prepare();
}

void ZrPxVertResampleStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    if (source == nullptr || sourceHeight <= 0) {
        return;
    }
    auto copyRow = [&](int32_t aSourceRow) {
        if (const uint8_t* r = source->GetRow(aSourceRow, sourcePort)) {
            Zr_FastMemcpy(aBuffer, r, static_cast<uint32_t>(rowBytes));
        }
    };
    // Index among the covered outputs. Negative means before the first edge, and covered or more
    // means past the last.
    const int32_t j = aRow - runs.fullLeft;
    const int32_t covered = runs.partLeft + runs.inside + runs.partRight + runs.partBoth;
    if (j < 0) {
        copyRow(0);
        return;
    }
    if (j >= covered) {
        copyRow(sourceHeight - 1);
        return;
    }
    const int32_t pos = runs.start + j * runs.step;
    if (filter == nullptr) {
        copyRow(pos >> 16);
        return;
    }
    if (rowPointerCount < taps) {
        return;
    }
    for (int32_t i = 0; i < taps; ++i) {
        // Clamping repeats the edge row, which replaces the horizontal stage's padding. With 3
        // source rows and 4 taps from -1, the rows are 0, 0, 1, 2. The shift rounds down, so -0.5
        // counts as row -1.
        const int32_t e = std::clamp((pos >> 16) + i, 0, sourceHeight - 1);
        // The pointers are used together in FilterRows, so earlier rows must stay valid while
        // later ones are fetched. One missing row abandons the output row.
        rowPointers[i] = source->GetRow(e, sourcePort);
        if (rowPointers[i] == nullptr) {
            return;
        }
    }
    filter->FilterRows(aBuffer, rowPointers, width, pos);
}
