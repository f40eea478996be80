#pragma once
// Stages that move 8-bit samples between packed and planar rows, and between bytes and floats:
// - picks: every second (fourth) byte from offset k (planes out of UYVY, YUYV, NV12 chroma);
// - the byte-pair swap (UYVY <-> YUYV) over a row of n bytes;
// - the interleaver (Cb, Cr planes -> the CbCr plane of NV12) and the packers (Y, Cb, Cr -> YUYV, UYVY, XVYU);
// - XRGB8888 -> RGB888, bytes -> floats (x 1/255), floats -> bytes (nearest, ties to even, clamped), float RGBA ->
//   XRGB8888.
// The SIMD forms (from level 1) give the same bytes inside the row's width. Picks and the swap take their output
// size from the builder (SetSize after Link); the others take the first source's.
#include "ZrPxRuleStage.h"

ZR_PX_DECLARE_RULE_STAGE(ZrPxPick2Stage); // parameter k: 0 or 1
ZR_PX_DECLARE_RULE_STAGE(ZrPxPick4Stage); // parameter k: 0 to 3
ZR_PX_DECLARE_RULE_STAGE(ZrPxSwapPairsStage); // parameter n: bytes per row; an odd last byte is copied
ZR_PX_DECLARE_RULE_STAGE(ZrPxInterleaveStage); // sources Cb, Cr
ZR_PX_DECLARE_RULE_STAGE(ZrPxPackYuyvStage); // sources Y, Cb, Cr (4:2:2)
ZR_PX_DECLARE_RULE_STAGE(ZrPxPackUyvyStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxPackXvyuStage); // sources Y, Cb, Cr (4:4:4); fourth byte 255
ZR_PX_DECLARE_RULE_STAGE(ZrPxDropFourthByteStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxByteToFloatStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxFloatToByteStage);
ZR_PX_DECLARE_RULE_STAGE(ZrPxFloat4ToXrgbStage); // R, G, B, A floats; A ignored, fourth byte 0

// The rounding of ZrPxFloatToByteStage: 255x to the nearest integer, ties to even, in extended precision, then
// clamped to 0..255 (a NaN by its sign: 255 or 0).
DRAVORT_EXPORT uint8_t ZrPx_FloatToByte(float aValue);
