#pragma once
// Stages that repack RGB pixels inside a conversion graph (XRGB8888 is the hub; XRGB1555 and RGB565 also convert
// into each other). The expansions replicate each channel's top bits into the new low bits; the reductions drop
// low bits. The SIMD form hands the row to the converters' kernels (ZrPxKernels.h) and gives the same R, G and B;
// the fourth byte of an XRGB8888 result from RGB888 is the kernel's. One source, one port.
#include "ZrPxRuleStage.h"

ZR_PX_DECLARE_RULE_STAGE(ZrPx555To8888Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx565To8888Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx888To8888Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx8888To555Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx8888To565Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx555To565Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPx565To555Stage);
