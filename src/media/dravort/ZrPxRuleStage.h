#pragma once
// The common body of the stages whose output row is one function of the source rows at the same row number: the
// point stages (RGB repacking, colour matrices, half floats, extraction and packing). Each class is a rule: its row
// function in a plain and, for some, a processor-specific form, the number of sources and output ports, the
// layout (and space) of the code it reports and its bytes per output sample. The form is chosen when the stage is
// made: by ZrCpuLevel and the class's threshold, or as a test asks.
#include <cstdint>

#include "ZrPxNode.h"

constexpr int32_t ZR_PX_STAGE_FORM_AUTO = -1; // by the processor level
constexpr int32_t ZR_PX_STAGE_FORM_PLAIN = 0;
constexpr int32_t ZR_PX_STAGE_FORM_SIMD = 1; // the processor-specific form where the class has one

// (output row, bytes from one output port to the next, the source rows, samples, the class's parameter word)
typedef void (*ZrPxStageRow)(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t aParam);

struct ZrPxStageRule
{
    ZrPxStageRow plain;
    ZrPxStageRow simd; // null: the class has one form
    int32_t simdLevel; // the SIMD form runs from this ZrCpuLevel on
    int32_t sources; // 1 to 3
    int32_t ports;
    int32_t layout; // of the reported code; -1 keeps the source's
    int32_t space; // of the reported code; -1 keeps the source's
    int32_t bytesPerSample; // of one output port's row
    int64_t (*lineBytes)(int32_t aWidth, int32_t aParam) = nullptr; // when not width x bytesPerSample
};

// True when a class with threshold aLevel takes its SIMD form for the requested form.
DRAVORT_EXPORT bool ZrPx_StageUsesSimd(int32_t aForm, int32_t aLevel);

class DRAVORT_EXPORT ZrPxRuleStage : public ZrPxStage
{
public:
    // One source: the stage takes the source's size and asks it for rows (0, 0).
    void Link(ZrPxNode* aSource, int32_t aPort);
    // Two or three sources: the size is the first's; each is asked for rows (0, 0) now, later requests stay here.
    void Link(ZrPxNode* aFirst, int32_t aFirstPort, ZrPxNode* aSecond, int32_t aSecondPort, ZrPxNode* aThird = nullptr,
              int32_t aThirdPort = 0);

    // The builder's size for classes whose output size is a parameter (picks, swaps); after Link.
    void SetSize(int32_t aWidth, int32_t aHeight)
    {
        width = aWidth;
        height = aHeight;
    }

    ZrPxCode GetFormatCode(int32_t aPort) override;
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override;
    bool IsSimd() const { return m_pfnRow != m_rule.plain; }

protected:
    ZrPxRuleStage(const ZrPxStageRule& aRule, int32_t aForm, int32_t aParam = 0);
    int64_t LineBytes() const override
    {
        return m_rule.lineBytes ? m_rule.lineBytes(width, param) : int64_t{width} * m_rule.bytesPerSample;
    }
    bool PrepareSources() override;
    int32_t Count() const { return width; }

    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t param;
    ZrPxNode* source2 = nullptr;
    int32_t sourcePort2 = 0;
    ZrPxNode* source3 = nullptr;
    int32_t sourcePort3 = 0;

private:
    const ZrPxStageRule& m_rule;
    ZrPxStageRow m_pfnRow;
};

// Declares a rule stage class: NAME (form, parameter word).
#define ZR_PX_DECLARE_RULE_STAGE(NAME)                                            \
    class DRAVORT_EXPORT NAME final : public ZrPxRuleStage                        \
    {                                                                             \
    public:                                                                       \
        explicit NAME(int32_t aForm = ZR_PX_STAGE_FORM_AUTO, int32_t aParam = 0); \
    }
#define ZR_PX_DEFINE_RULE_STAGE(NAME, RULE) \
    NAME::NAME(int32_t aForm, int32_t aParam) : ZrPxRuleStage(RULE, aForm, aParam) {}
