/*
 * Repacks rows of RGB pixels between 16-, 24- and 32-bit layouts. Each conversion exists as a
 * scalar loop and as a SIMD kernel wrapped to the same row signature, and a constant rule pairs
 * the two with the output's layout and pixel size. The macros at the end turn each rule into a
 * stage. The row functions keep no state and ignore both the output index and the last argument.
 */
#include "ZrPxRgbStages.h"

#include "ZrPxKernels.h"
#include "internal/ZrPxBytes.h"

namespace {

using ZrPxBytes::Load16;
using ZrPxBytes::Store16;

// Takes 0 to 31 and reaches both ends of the byte range: 31 gives 248 | 7 = 255, 16 gives 128 | 4
// = 132.
inline uint8_t Expand5(uint32_t aC5)
{
    return static_cast<uint8_t>(aC5 << 3 | aC5 >> 2);
}
inline uint8_t Expand6(uint32_t aC6)
{
    return static_cast<uint8_t>(aC6 << 2 | aC6 >> 4);
}
inline void Put8888(uint8_t* aAt, uint8_t aB, uint8_t aG, uint8_t aR, uint8_t aX)
{
    aAt[0] = aB;
    aAt[1] = aG;
    aAt[2] = aR;
    aAt[3] = aX;
}

void Plain555To8888(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint32_t p = Load16(aIn[0] + 2 * i);
        // Masking red with 31 discards bit 15, so a set top bit in the source has no effect.
        Put8888(aOut + 4 * i, Expand5(p & 31), Expand5(p >> 5 & 31), Expand5(p >> 10 & 31), 0);
    }
}
void Plain565To8888(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint32_t p = Load16(aIn[0] + 2 * i);
        Put8888(aOut + 4 * i, Expand5(p & 31), Expand6(p >> 5 & 63), Expand5(p >> 11), 0);
    }
}
void Plain888To8888(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint8_t* s = aIn[0] + 3 * i;
        // The fourth byte is 255 here but 0 from the 16-bit sources.
        Put8888(aOut + 4 * i, s[0], s[1], s[2], 255);
    }
}
void Plain8888To555(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint8_t* s = aIn[0] + 4 * i;
        // B 200, G 100, R 50 become 25, 12 and 6, packed as 0x1999; the source's fourth byte is
        // not read.
        Store16(aOut + 2 * i, uint32_t(s[2] >> 3) << 10 | uint32_t(s[1] >> 3) << 5 | uint32_t(s[0] >> 3));
    }
}
void Plain8888To565(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint8_t* s = aIn[0] + 4 * i;
        Store16(aOut + 2 * i, uint32_t(s[2] >> 3) << 11 | uint32_t(s[1] >> 2) << 5 | uint32_t(s[0] >> 3));
    }
}
void Plain555To565(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint32_t p = Load16(aIn[0] + 2 * i), g5 = p >> 5 & 31;
        // Green gains a bit by repeating its top one: 16 becomes 33, 31 becomes 63.
        Store16(aOut + 2 * i, (p >> 10 & 31) << 11 | (g5 << 1 | g5 >> 4) << 5 | (p & 31));
    }
}
void Plain565To555(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const uint32_t p = Load16(aIn[0] + 2 * i);
        // Shifting by 6 instead of 5 drops green's lowest bit, so 33 returns to 16 and a 555
        // colour survives the trip through 565.
        Store16(aOut + 2 * i, (p >> 11) << 10 | (p >> 6 & 31) << 5 | (p & 31));
    }
}

// The whole row through a converter kernel: (destination, pitch 0, source, pitch 0, width, one row).
template <ZrPxRowKernel Kernel>
void KernelRow(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    // With a height of 1 there is no next row to step to, so both pitches can be 0.
    Kernel(aOut, 0, aIn[0], 0, aCount, 1);
}

constexpr ZrPxStageRule Rule(ZrPxStageRow aPlain, ZrPxStageRow aSimd, int32_t aLayout, int32_t aBytes)
{
    return {aPlain, aSimd, 1, 1, 1, aLayout, -1, aBytes};
}

// Layout and byte count describe the output pixel. All row functions share one type, so the
// compiler cannot catch a mismatched pair.
const ZrPxStageRule k555To8888 = Rule(&Plain555To8888, &KernelRow<&ZrPx_Mmx555To8888>, ZR_PX_LAYOUT_32, 4);
const ZrPxStageRule k565To8888 = Rule(&Plain565To8888, &KernelRow<&ZrPx_Mmx565To8888>, ZR_PX_LAYOUT_32, 4);
const ZrPxStageRule k888To8888 = Rule(&Plain888To8888, &KernelRow<&ZrPx_Mmx888To8888>, ZR_PX_LAYOUT_32, 4);
const ZrPxStageRule k8888To555 = Rule(&Plain8888To555, &KernelRow<&ZrPx_Mmx8888To555>, ZR_PX_LAYOUT_1555, 2);
const ZrPxStageRule k8888To565 = Rule(&Plain8888To565, &KernelRow<&ZrPx_Mmx8888To565>, ZR_PX_LAYOUT_565, 2);
const ZrPxStageRule k555To565 = Rule(&Plain555To565, &KernelRow<&ZrPx_Mmx555To565>, ZR_PX_LAYOUT_565, 2);
const ZrPxStageRule k565To555 = Rule(&Plain565To555, &KernelRow<&ZrPx_Mmx565To555>, ZR_PX_LAYOUT_1555, 2);

} // namespace

// Placed outside the unnamed namespace to match the header's global declarations.
ZR_PX_DEFINE_RULE_STAGE(ZrPx555To8888Stage, k555To8888)
ZR_PX_DEFINE_RULE_STAGE(ZrPx565To8888Stage, k565To8888)
ZR_PX_DEFINE_RULE_STAGE(ZrPx888To8888Stage, k888To8888)
ZR_PX_DEFINE_RULE_STAGE(ZrPx8888To555Stage, k8888To555)
ZR_PX_DEFINE_RULE_STAGE(ZrPx8888To565Stage, k8888To565)
ZR_PX_DEFINE_RULE_STAGE(ZrPx555To565Stage, k555To565)
ZR_PX_DEFINE_RULE_STAGE(ZrPx565To555Stage, k565To555)
