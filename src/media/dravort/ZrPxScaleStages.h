#pragma once
// Stages that scale an 8-bit plane (layout 4) by exactly 2 or 4 along one axis with short fixed filters and integer
// rounding. Horizontal reductions centre outputs on samples 0, 2, 4 ... (0, 4, 8 ...); horizontal expansions put
// outputs 2i (4i) on sample i; vertical expansions sit at y/2 - 1/4 (y/4 - 3/8). Edges repeat. Four classes have a
// SIMD body over the bulk of the row that gives the same bytes as the plain rule. Configure links a stage to its
// source; one port; the code is the source's.
#include "ZrPxRuleStage.h"

class DRAVORT_EXPORT ZrPxExactScaleStage : public ZrPxStage
{
public:
    // Records the source, asks it for the class's rows and sets the scaled size.
    void Configure(ZrPxNode* aSource, int32_t aPort);
    ZrPxCode GetFormatCode(int32_t) override { return source ? source->GetFormatCode(sourcePort) : 0; }
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;
    bool IsSimd() const { return m_bSimd; }

    enum Kind
    {
        HORZ_HALVE,
        HORZ_QUARTER,
        HORZ_DOUBLE,
        HORZ_QUADRUPLE,
        VERT_HALVE,
        VERT_QUARTER,
        VERT_DOUBLE,
        VERT_QUADRUPLE,
    };

protected:
    // aSimdLevel: the SIMD form from this ZrCpuLevel on; 0 when the class has none.
    ZrPxExactScaleStage(Kind aKind, int32_t aForm, int32_t aSimdLevel);
    int64_t LineBytes() const override { return width; }

    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;

private:
    const Kind m_eKind;
    const bool m_bSimd;
};

#define ZR_PX_DECLARE_SCALE_STAGE(NAME)                          \
    class DRAVORT_EXPORT NAME final : public ZrPxExactScaleStage \
    {                                                            \
    public:                                                      \
        explicit NAME(int32_t aForm = ZR_PX_STAGE_FORM_AUTO);    \
    }

ZR_PX_DECLARE_SCALE_STAGE(ZrPxHorzHalveStage); // (w + 1) >> 1, [1 2 1] / 4
ZR_PX_DECLARE_SCALE_STAGE(ZrPxHorzQuarterStage); // (w + 3) >> 2, [1 4 6 4 1] / 16
ZR_PX_DECLARE_SCALE_STAGE(ZrPxHorzDoubleStage); // 2w; SIMD from level 3
ZR_PX_DECLARE_SCALE_STAGE(ZrPxHorzQuadrupleStage); // 4w; SIMD from level 1
ZR_PX_DECLARE_SCALE_STAGE(ZrPxVertHalveStage); // (h + 1) >> 1, [1 3 3 1] / 8
ZR_PX_DECLARE_SCALE_STAGE(ZrPxVertQuarterStage); // (h + 2) >> 2, [1 7 21 35 35 21 7 1] / 128
ZR_PX_DECLARE_SCALE_STAGE(ZrPxVertDoubleStage); // 2h, 3:1 toward the nearer row; SIMD from level 3
ZR_PX_DECLARE_SCALE_STAGE(ZrPxVertQuadrupleStage); // 4h, 7:1, 5:3, 3:5, 1:7; SIMD from level 3

#undef ZR_PX_DECLARE_SCALE_STAGE
