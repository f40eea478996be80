#pragma once
// Colour-space stages of a conversion graph, all at 4:4:4 and studio range (luma 16-235, chroma 16-240 about 128):
// - splitters, one XRGB8888 source, three ports: 0 Cr, 1 Y, 2 Cb;
// - combiners, three sources (Y, Cb, Cr), one port;
// - standard converters between BT.601 and BT.709, three sources (Y, Cb, Cr), three ports (0 Cr, 1 Y, 2 Cb).
// Float rows hold 0.0-1.0 for 0-255. The 8-bit converters saturate each result to 0..255 (wrapping would turn an
// out-of-gamut dark pixel into a bright one). Link with one source (splitters) or three.
#include "ZrPxRuleStage.h"

// SSE2 form (the 15-bit weights of the splitter kernel; may differ by one from the plain form) from level 4.
ZR_PX_DECLARE_RULE_STAGE(ZrPxRgbToYcc601Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxRgbToYcc709Stage);
// Plain form in single precision; the saturating kernel of the converters (ZrPx_MmxYuvTo8888) from level 1.
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc601ToXrgbStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc709ToXrgbStage);
// Three float planes to R, G, B, A floats, unclamped, A = 1.
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc601ToFloat4Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc709ToFloat4Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc601To709Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc709To601Stage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc601To709FloatStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxYcc709To601FloatStage);
