/*
 * Runs a stage whose output row is computed from up to three source rows of the same number by a
 * single row function. The constructor picks that function once from the rule, and Link binds the
 * sources and takes the size of the first. PrepareSources readies them before RenderRow fetches
 * their rows and hands them to the function.
 */
#include "ZrPxRuleStage.h"

#include "DrCpuInfo.h"

// A forced SIMD request is granted without asking for the processor level, so the caller must know
// the processor can run it.
bool ZrPx_StageUsesSimd(int32_t aForm, int32_t aLevel)
{
    if (aForm == ZR_PX_STAGE_FORM_AUTO) {
        return Zr_GetCpuLevel() >= aLevel;
    }
    return aForm == ZR_PX_STAGE_FORM_SIMD;
}

// The rule is held by reference and must outlive the stage. Without a SIMD function the plain one
// is used even when SIMD is forced.
ZrPxRuleStage::ZrPxRuleStage(const ZrPxStageRule& aRule, int32_t aForm, int32_t aParam)
    : ZrPxStage(aRule.ports, aRule.sources == 1), param(aParam), m_rule(aRule),
      m_pfnRow(aRule.simd && ZrPx_StageUsesSimd(aForm, aRule.simdLevel) ? aRule.simd : aRule.plain)
{}

void ZrPxRuleStage::Link(ZrPxNode* aSource, int32_t aPort)
{
    LinkSource(aSource, aPort);
    sourceWidth = width;
    sourceHeight = height;
}

void ZrPxRuleStage::Link(ZrPxNode* aFirst, int32_t aFirstPort, ZrPxNode* aSecond, int32_t aSecondPort, ZrPxNode* aThird,
                         int32_t aThirdPort)
{
    Link(aFirst, aFirstPort);
    source2 = aSecond;
    sourcePort2 = aSecondPort;
    aSecond->RequestRows(0, 0);
    source3 = aThird;
    sourcePort3 = aThirdPort;
    if (aThird) {
        aThird->RequestRows(0, 0);
    }
}

bool ZrPxRuleStage::PrepareSources()
{
    return PrepareEach({source, source2, source3});
}

ZrPxCode ZrPxRuleStage::GetFormatCode(int32_t)
{
    ZrPxCode code = source ? source->GetFormatCode(sourcePort) : 0;
    if (m_rule.layout >= 0) {
        code = ZrPxCode_WithLayout(code, m_rule.layout);
    }
    return m_rule.space < 0 ? code : ZrPxCode_WithSpace(code, m_rule.space);
}

void ZrPxRuleStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    const uint8_t* in[3] = {source ? source->GetRow(aRow, sourcePort) : nullptr,
                            source2 ? source2->GetRow(aRow, sourcePort2) : nullptr,
                            source3 ? source3->GetRow(aRow, sourcePort3) : nullptr};
    for (int32_t i = 0; i < m_rule.sources; ++i) {
        if (in[i] == nullptr) {
            return; // an unprepared or unbound source: nothing to compute from
        }
    }
    m_pfnRow(aBuffer, lineStride, in, width, param);
}
