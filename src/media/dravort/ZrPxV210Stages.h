#pragma once
// The way into and out of v210 (10-bit 4:2:2, six pixels in four little-endian words: Cb0 Y0 Cr0 | Y1 Cb1 Y2 |
// Cr1 Y3 Cb2 | Y4 Cr2 Y5, bits 30-31 zero). Unpacking gives three float planes (0.0-1.0 for 0-1023) at ports
// 0 Cr, 1 Y, 2 Cb, whole groups (up to five samples past each plane's width); packing clamps, rounds to nearest
// (ties to even) and zero-fills the row to a multiple of 24 pixels (64 bytes). NaN packs as 0.
#include "ZrPxNode.h"

class DRAVORT_EXPORT ZrPxV210UnpackStage final : public ZrPxStage
{
public:
    ZrPxV210UnpackStage();
    void Link(ZrPxNode* aSource, int32_t aPort);
    // Port 1 (luma) has the source's width, ports 0 and 2 half of it, rounded up.
    int32_t GetWidth(int32_t aPort) override { return aPort == 1 ? width : (width + 1) >> 1; }
    ZrPxCode GetFormatCode(int32_t aPort) override;
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;

protected:
    int64_t LineBytes() const override { return int64_t{(width + 5) / 6} * 24; }

private:
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
};

class DRAVORT_EXPORT ZrPxV210PackStage final : public ZrPxStage
{
public:
    ZrPxV210PackStage();
    // Sources Cr, Y, Cb (float planes); the size is the luma plane's.
    void Link(ZrPxNode* aCr, int32_t aCrPort, ZrPxNode* aY, int32_t aYPort, ZrPxNode* aCb, int32_t aCbPort);
    ZrPxCode GetFormatCode(int32_t aPort) override;
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;

protected:
    int64_t LineBytes() const override { return int64_t{(width + 47) / 48} * 128; }
    bool PrepareSources() override;

private:
    ZrPxNode* source2 = nullptr;
    int32_t sourcePort2 = 0;
    ZrPxNode* source3 = nullptr;
    int32_t sourcePort3 = 0;
};

// A float sample as a 10-bit field: clamped to 0..1, x 1023, nearest with ties to even; NaN gives 0.
DRAVORT_EXPORT uint32_t ZrPx_FloatTo10Bit(float aValue);
