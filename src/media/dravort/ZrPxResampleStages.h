#pragma once
// The general resampling stages: one axis of a plane (bytes, 32-bit pixels, floats or four floats) resampled to a
// new width or height at any ratio with point, linear, cubic or Lanczos3 filters. The arithmetic is a row filter
// (ZrPxRowFilter.h) chosen at Configure; the outputs are split into edge runs so that only outputs whose taps cross
// an edge read a padded copy (edge samples repeated), and outputs wholly outside repeat the edge sample or row.
// Configure right after construction, then the usual RequestRows / Prepare / rows in order. One port; the code is
// the source's. Used by one thread at a time.
#include "ZrPxFilterKernel.h"
#include "ZrPxNode.h"
#include "ZrPxRowFilter.h"

class DRAVORT_EXPORT ZrPxHorzResampleStage final : public ZrPxStage
{
public:
    ZrPxHorzResampleStage() : ZrPxStage(1, true) {}
    ~ZrPxHorzResampleStage() override;

    // aPhase: source position of output 0's centre; aStep: source samples per output. False when no filter serves
    // the source's layout and mode (point on float planes) or there is no memory: the stage is then unusable.
    bool Configure(ZrPxNode* aSource, int32_t aPort, int32_t aWidth, float aPhase, float aStep, int32_t aMode,
                   float aSharpness, int32_t aNoWiden);
    void Destroy(int32_t aFlags) override;
    bool Prepare() override;
    ZrPxCode GetFormatCode(int32_t) override { return source ? source->GetFormatCode(sourcePort) : 0; }
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;

    const ZrPxSpanRuns& Runs() const { return runs; }
    int32_t Taps() const { return taps; }
    ZrPxHorzFilter* Filter() const { return filter; }

protected:
    int64_t LineBytes() const override { return int64_t{width} * bytesPerSample; }

private:
    void Repeat(uint8_t* aDst, const uint8_t* aSample, int32_t aCount) const;

    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    ZrPxHorzFilter* filter = nullptr;
    ZrPxPhaseFilter* phaseFilter = nullptr;
    int32_t taps = 0;
    int32_t bytesPerSample = 0;
    ZrPxSpanRuns runs{};
    uint8_t* scratch = nullptr;
    int32_t scratchWords = 0;
};

class DRAVORT_EXPORT ZrPxVertResampleStage final : public ZrPxStage
{
public:
    ZrPxVertResampleStage() : ZrPxStage(1, true) {}
    ~ZrPxVertResampleStage() override;

    // As the horizontal stage, for heights. Without a matching filter (mode 0) the stage samples single rows; false
    // only for a layout it cannot serve.
    bool Configure(ZrPxNode* aSource, int32_t aPort, int32_t aHeight, float aPhase, float aStep, int32_t aMode,
                   float aSharpness, int32_t aNoWiden);
    void Destroy(int32_t aFlags) override;
    bool Prepare() override;
    ZrPxCode GetFormatCode(int32_t) override { return source ? source->GetFormatCode(sourcePort) : 0; }
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;

    const ZrPxSpanRuns& Runs() const { return runs; }
    int32_t Taps() const { return taps; }
    ZrPxVertFilter* Filter() const { return filter; }

protected:
    int64_t LineBytes() const override { return int64_t{width} * bytesPerSample; }

private:
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    ZrPxVertFilter* filter = nullptr;
    int32_t taps = 0;
    int32_t bytesPerSample = 0;
    int32_t rowBytes = 0;
    ZrPxSpanRuns runs{};
    const uint8_t** rowPointers = nullptr;
    int32_t rowPointerCount = 0;
};

// Bytes of one sample of a layout the resampling stages serve (4: 1, 9 and 13: 4, 14: 16); 0 for the others.
DRAVORT_EXPORT int32_t ZrPx_ResampleBytesPerSample(int32_t aLayout);
