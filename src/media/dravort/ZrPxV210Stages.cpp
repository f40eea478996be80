/*
 * Converts rows between packed v210 words and three float planes, in both directions through one
 * table of bit positions. The unpack stage pulls a packed row from its source and writes the Cr, Y
 * and Cb rows into a single buffer; the pack stage pulls one row from each of three sources and
 * merges them. Link has to come first, since it sets the sources that RenderRow reads.
 */
#include "ZrPxV210Stages.h"

#include <algorithm>
#include <cstring>

#include "DrMemory.h"
#include "internal/ZrPxBytes.h"

namespace {

// (word, shift) of each sample of a group: luma 0-5, then chroma pairs 0-2.
constexpr int kLuma[6][2] = {{0, 10}, {1, 0}, {1, 20}, {2, 10}, {3, 0}, {3, 20}};
constexpr int kCb[3][2] = {{0, 0}, {1, 10}, {2, 20}};
constexpr int kCr[3][2] = {{0, 20}, {2, 0}, {3, 10}};

inline void PutF(uint8_t* aRow, int32_t aI, float aV)
{
    std::memcpy(aRow + 4 * int64_t{aI}, &aV, 4);
}
inline float GetF(const uint8_t* aRow, int32_t aI)
{
    float v;
    std::memcpy(&v, aRow + 4 * int64_t{aI}, 4);
    return v;
}

} // namespace

uint32_t ZrPx_FloatTo10Bit(float aValue)
{
    const float x = aValue > 0.0f ? (aValue < 1.0f ? aValue : 1.0f) : 0.0f; // NaN fails both tests: 0
    // Adding 1.5 x 2^23 puts the sum where neighbouring floats are 1 apart, so the addition itself
    // rounds and the integer lands in the low mantissa bits. For 0.5, 511.5 ties to the even 512.
    // This relies on the default rounding mode.
    const float v = x * 1023.0f + 12582912.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits - 0x4B400000u;
}

ZrPxV210UnpackStage::ZrPxV210UnpackStage() : ZrPxStage(3, true) {}

void ZrPxV210UnpackStage::Link(ZrPxNode* aSource, int32_t aPort)
{
    LinkSource(aSource, aPort);
    sourceWidth = width;
    sourceHeight = height;
}

ZrPxCode ZrPxV210UnpackStage::GetFormatCode(int32_t)
{
    return ZrPxCode_WithLayout(source ? source->GetFormatCode(sourcePort) : 0, ZR_PX_LAYOUT_FLOAT);
}

void ZrPxV210UnpackStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    const uint8_t* s = source ? source->GetRow(aRow, sourcePort) : nullptr;
    // Without a source row the buffer is left unwritten.
    if (s == nullptr) {
        return;
    }
    const float c = 1.0f / 1023.0f;
    // The planes lie one lineStride apart in port order, so lineStride must hold six floats a
    // group.
    uint8_t* cr = aBuffer;
    uint8_t* y = aBuffer + lineStride;
    uint8_t* cb = aBuffer + 2 * int64_t{lineStride};
    // A partial group is read and written whole: width 8 gives 2 groups, 32 source bytes, 12 luma
    // and 6 samples of each chroma.
    const int32_t groups = (width + 5) / 6;
    for (int32_t g = 0; g < groups; ++g) {
        uint32_t w[4];
        for (int k = 0; k < 4; ++k) {
            w[k] = ZrPxBytes::Load32(s + 16 * int64_t{g} + 4 * k);
        }
        auto field = [&w](const int* aAt) { return float((w[aAt[0]] >> aAt[1]) & 0x3FF); };
        for (int k = 0; k < 6; ++k) {
            PutF(y, 6 * g + k, field(kLuma[k]) * c);
        }
        for (int k = 0; k < 3; ++k) {
            PutF(cb, 3 * g + k, field(kCb[k]) * c);
            PutF(cr, 3 * g + k, field(kCr[k]) * c);
        }
    }
}

ZrPxV210PackStage::ZrPxV210PackStage() : ZrPxStage(1, false) {}

void ZrPxV210PackStage::Link(ZrPxNode* aCr, int32_t aCrPort, ZrPxNode* aY, int32_t aYPort, ZrPxNode* aCb,
                             int32_t aCbPort)
{
    source = aCr;
    sourcePort = aCrPort;
    source2 = aY;
    sourcePort2 = aYPort;
    source3 = aCb;
    sourcePort3 = aCbPort;
    // Size comes from luma alone; none of the three nodes may be null here.
    width = aY->GetWidth(aYPort);
    height = aY->GetHeight(aYPort);
    for (ZrPxNode* s : {aCr, aY, aCb}) {
        s->RequestRows(0, 0);
    }
}

bool ZrPxV210PackStage::PrepareSources()
{
    return PrepareEach({source, source2, source3});
}

ZrPxCode ZrPxV210PackStage::GetFormatCode(int32_t)
{
    return ZrPxCode_WithLayout(source2 ? source2->GetFormatCode(sourcePort2) : 0, ZR_PX_LAYOUT_V210);
}

void ZrPxV210PackStage::RenderRow(uint8_t* aBuffer, int32_t aRow)
{
    if (!source || !source2 || !source3) {
        return;
    }
    const uint8_t* cr = source->GetRow(aRow, sourcePort);
    const uint8_t* y = source2->GetRow(aRow, sourcePort2);
    const uint8_t* cb = source3->GetRow(aRow, sourcePort3);
    if (!cr || !y || !cb) {
        return;
    }
    const int32_t full = width / 6, rest = width % 6;
    auto group = [&](int32_t g, int32_t aLuma, int32_t aChroma) {
        // Fields are ORed in, so the words start at zero; samples absent from a partial group stay
        // 0.
        uint32_t w[4] = {0, 0, 0, 0};
        for (int k = 0; k < aLuma; ++k) {
            w[kLuma[k][0]] |= ZrPx_FloatTo10Bit(GetF(y, 6 * g + k)) << kLuma[k][1];
        }
        for (int k = 0; k < aChroma; ++k) {
            w[kCb[k][0]] |= ZrPx_FloatTo10Bit(GetF(cb, 3 * g + k)) << kCb[k][1];
            w[kCr[k][0]] |= ZrPx_FloatTo10Bit(GetF(cr, 3 * g + k)) << kCr[k][1];
        }
        for (int k = 0; k < 4; ++k) {
            ZrPxBytes::Store32(aBuffer + 16 * int64_t{g} + 4 * k, w[k]);
        }
    };
    for (int32_t g = 0; g < full; ++g) {
        group(g, 6, 3);
    }
    int64_t end = 16 * int64_t{full};
    if (rest) {
        // An odd remainder still needs its last pixel's chroma: 5 luma samples take 3 pairs.
        group(full, rest, (rest + 1) >> 1);
        end += 16;
    }
    // Width 8 ends its groups at byte 32 and pads to 64, so 32 bytes are cleared.
    const int64_t padded = int64_t{(width + 23) / 24} * 64;
    if (padded > end) {
        Zr_FastMemset(aBuffer + end, 0, static_cast<uint32_t>(padded - end));
    }
}
