/*
 * Per-pixel kernels and rules for converting between RGB and 601 or 709 YCbCr, and between the two
 * YCbCr matrices, in bytes or floats. The row functions take the same parameters, so a constant
 * rule can pair a plain version with an optional SIMD one, and the macros at the end bind each
 * rule to a stage name. Plane order differs by direction: YCbCr is read as Y, Cb, Cr but written
 * as Cr, Y, Cb, with aStride bytes between output planes.
 */
#include "ZrPxMatrixStages.h"

#include <cstring>

#include "ZrPxKernels.h"

namespace {

inline uint8_t Sat8(int32_t aV)
{
    return static_cast<uint8_t>(aV < 0 ? 0 : (aV > 255 ? 255 : aV));
}
inline float F(const uint8_t* aRow, int32_t aI)
{
    // Going through memcpy avoids alignment and aliasing trouble when float samples sit in byte
    // rows; aI counts floats, not bytes.
    float v;
    std::memcpy(&v, aRow + 4 * aI, 4);
    return v;
}
inline void PutF(uint8_t* aRow, int32_t aI, float aV)
{
    std::memcpy(aRow + 4 * aI, &aV, 4);
}

struct Weights
{
    // Weights are scaled by 65536. The luma row sums to 56284 and each chroma row to 0 or -1, so
    // grey input gives chroma 128.
    int32_t yr, yg, yb, crr, crg, crb, cbb, cbr, cbg;
};
constexpr Weights k601{16829, 33039, 6416, 28784, -24103, -4681, 28784, -9714, -19071};
constexpr Weights k709{11966, 40254, 4064, 28784, -26145, -2639, 28784, -6596, -22189};

template <const Weights& W>
void PlainRgbToYcc(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    uint8_t* cr = aOut;
    uint8_t* y = aOut + aStride;
    uint8_t* cb = aOut + 2 * aStride;
    for (int32_t i = 0; i < aCount; ++i) {
        // Pixels are four bytes in B, G, R order; the fourth is ignored.
        const int32_t b = aIn[0][4 * i], g = aIn[0][4 * i + 1], r = aIn[0][4 * i + 2];
        // The bias is 16.5 * 65536: offset 16 plus a half for rounding. White gives (56284 * 255 +
        // 1081344) >> 16 = 235 and black 16, so no clamp is needed.
        y[i] = static_cast<uint8_t>((W.yr * r + W.yg * g + W.yb * b + 1081344) >> 16);
        // Here the bias is 128.5 * 65536. Pure red gives 240 and cyan 16, so chroma also fits a
        // byte unclamped. Changed weights must keep these bounds.
        cr[i] = static_cast<uint8_t>((W.crr * r + W.crg * g + W.crb * b + 8421376) >> 16);
        cb[i] = static_cast<uint8_t>((W.cbb * b + W.cbr * r + W.cbg * g + 8421376) >> 16);
    }
}

// Rows of four repeated (16-bit, 16-bit) weight pairs or 32-bit biases.
struct alignas(16) SplitTable
{
    int16_t pairs[6][8];
    int32_t bias[2][4];
};
constexpr SplitTable MakeSplitTable()
{
    // Weights at about half the scale of k601, since 33039 would overflow int16_t while 16519
    // fits. Each pair is (blue, red) or (green, 0); the rows run Y, Cr, Y, Cr, Cb, Cb.
    constexpr int16_t w[6][2] = {{3208, 8414}, {-2340, 14392}, {16519, 0}, {-12050, 0}, {14392, -4857}, {-9535, 0}};
    SplitTable t{};
    for (int r = 0; r < 6; ++r) {
        for (int k = 0; k < 4; ++k) {
            t.pairs[r][2 * k] = w[r][0];
            t.pairs[r][2 * k + 1] = w[r][1];
        }
    }
    for (int k = 0; k < 4; ++k) {
        // The same 16.5 and 128.5 offsets, scaled by 32768 to match the halved weights.
        t.bias[0][k] = 540672;
        t.bias[1][k] = 4210688;
    }
    return t;
}
constexpr SplitTable kSplitTable = MakeSplitTable();
// Six 16-byte rows plus two bias rows make 128 bytes, proving there is no padding in the block
// handed over by address.
static_assert(sizeof(SplitTable) == 128);

void Sse2RgbToYcc601(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    // Luma is passed first although it is the second plane in memory.
    ZrPx_Sse2SplitPlanes(aOut + aStride, aOut, aOut + 2 * aStride, aIn[0], aCount, &kSplitTable);
}

// Round to nearest, ties to even, by the 1.5 x 2^23 addition; then clamp to a byte.
inline uint8_t RoundByte(float aV)
{
    // The sum's low mantissa bits then hold the integer, so subtracting the bit pattern of
    // 12582912.0f recovers it: 2.5 gives 2, 3.5 gives 4, and -1 gives -1, clamped to 0. This needs
    // the default rounding mode and magnitudes below 2^22.
    const float v = aV + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return Sat8(bits - 0x4B400000);
}

struct ToRgb
{
    // Mixed units: crG and cbG are already divided by 255, while cbB and crR apply directly to
    // byte values.
    float cbB, crG, cbG, crR;
};
constexpr ToRgb k601Rgb{2.018f, 0.0031882355f, 0.0015333333f, 1.596f};
constexpr ToRgb k709Rgb{2.112f, 0.0020901961f, 0.00083529414f, 1.793f};

template <const ToRgb& C>
void PlainYccToXrgb(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        // The factor is 1.164 / 255, so y runs from 0 at 16 to about 1 at 235.
        const float y = float(aIn[0][i] - 16) * 0.0045647062f;
        const float cb = float(aIn[1][i] - 128), cr = float(aIn[2][i] - 128);
        uint8_t* d = aOut + 4 * i;
        d[0] = RoundByte(y * 255.0f + cb * C.cbB);
        d[1] = RoundByte((y - cr * C.crG - cb * C.cbG) * 255.0f);
        d[2] = RoundByte(y * 255.0f + cr * C.crR);
        d[3] = 255;
    }
}

void MmxYcc601ToXrgb(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    ZrPx_MmxYuvTo8888(aOut, aIn[0], aIn[1], aIn[2], aCount);
}

struct ToFloat4
{
    float crR, crG, cbG, cbB;
};
constexpr ToFloat4 k601F4{1.596f, 0.813f, 0.391f, 2.018f};
constexpr ToFloat4 k709F4{1.793f, 0.533f, 0.213f, 2.112f};

template <const ToFloat4& C>
void PlainYccToFloat4(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        // 0.0627451 is 16/255 and 0.5019608 is 128/255. Results are not clamped, so out-of-range
        // input yields values outside 0 to 1.
        const float g = (F(aIn[0], i) - 0.0627451f) * 1.164f;
        const float cb = F(aIn[1], i) - 0.5019608f, cr = F(aIn[2], i) - 0.5019608f;
        // Floats go out as R, G, B, 1, the reverse of the byte version's B, G, R.
        PutF(aOut, 4 * i, cr * C.crR + g);
        PutF(aOut, 4 * i + 1, g - cr * C.crG - cb * C.cbG);
        PutF(aOut, 4 * i + 2, g + cb * C.cbB);
        PutF(aOut, 4 * i + 3, 1.0f);
    }
}

void Plain601To709(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const int32_t y = aIn[0][i], cb = aIn[1][i], cr = aIn[2][i];
        // The constants fold in the 128 offsets and rounding: neutral chroma gives 8421341 >> 16 =
        // 128. Strong chroma can overshoot, as 255 and 255 give 268, hence the clamp.
        aOut[i] = Sat8((4918 * cb + 67196 * cr - 809251) >> 16);
        // Luma keeps weight one and only gains a chroma correction, which is 32777 >> 16 = 0 for
        // neutral chroma. The correction can be negative, so the shift must be arithmetic.
        aOut[aStride + i] = Sat8(y + ((2746377 - 7573 * cb - 13627 * cr) >> 16));
        aOut[2 * aStride + i] = Sat8((66758 * cb + 7512 * cr - 1085078) >> 16);
    }
}
void Plain709To601(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const int32_t y = aIn[0][i], cb = aIn[1][i], cr = aIn[2][i];
        aOut[i] = Sat8((64448 * cr - 4748 * cb + 779776) >> 16);
        aOut[aStride + i] = Sat8(y + ((12563 * cr + 6508 * cb - 2408320) >> 16));
        aOut[2 * aStride + i] = Sat8((64871 * cb - 7252 * cr + 1046144) >> 16);
    }
}

void Float601To709(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const float y = F(aIn[0], i), cb = F(aIn[1], i) - 0.5019608f, cr = F(aIn[2], i) - 0.5019608f;
        // Chroma is centred before mixing and the offset restored afterwards; luma needs neither.
        PutF(aOut, i, cr * 1.0253271f + cb * 0.0750494f + 0.5019608f);
        PutF(aOut + aStride, i, y - cb * 0.1155497f - cr * 0.2079376f);
        PutF(aOut + 2 * aStride, i, cr * 0.114618f + cb * 1.0186397f + 0.5019608f);
    }
}
void Float709To601(uint8_t* aOut, int32_t aStride, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    for (int32_t i = 0; i < aCount; ++i) {
        const float y = F(aIn[0], i), cb = F(aIn[1], i) - 0.5019608f, cr = F(aIn[2], i) - 0.5019608f;
        PutF(aOut, i, cr * 0.9833978f - cb * 0.072453f + 0.5019608f);
        PutF(aOut + aStride, i, y + cb * 0.09930420f + cr * 0.19169617f);
        PutF(aOut + 2 * aStride, i, cb * 0.9898538f - cr * 0.1106525f + 0.5019608f);
    }
}

// The plane counts and final byte size must agree with what the row functions read and write: here
// one packed input, three output planes, one byte per sample.
const ZrPxStageRule kRgbToYcc601{&PlainRgbToYcc<k601>, &Sse2RgbToYcc601,   4, 1, 3,
                                 ZR_PX_LAYOUT_BYTE,    ZR_PX_SPACE_YCC601, 1};
const ZrPxStageRule kRgbToYcc709{&PlainRgbToYcc<k709>, nullptr, 0, 1, 3, ZR_PX_LAYOUT_BYTE, ZR_PX_SPACE_YCC709, 1};
const ZrPxStageRule kYcc601ToXrgb{&PlainYccToXrgb<k601Rgb>, &MmxYcc601ToXrgb, 1, 3, 1,
                                  ZR_PX_LAYOUT_32,          ZR_PX_SPACE_RGB,  4};
const ZrPxStageRule kYcc709ToXrgb{&PlainYccToXrgb<k709Rgb>, nullptr, 0, 3, 1, ZR_PX_LAYOUT_32, ZR_PX_SPACE_RGB, 4};
const ZrPxStageRule kYcc601ToFloat4{&PlainYccToFloat4<k601F4>, nullptr,         0, 3, 1,
                                    ZR_PX_LAYOUT_FLOAT4,       ZR_PX_SPACE_RGB, 16};
const ZrPxStageRule kYcc709ToFloat4{&PlainYccToFloat4<k709F4>, nullptr,         0, 3, 1,
                                    ZR_PX_LAYOUT_FLOAT4,       ZR_PX_SPACE_RGB, 16};
const ZrPxStageRule kYcc601To709{&Plain601To709, nullptr, 0, 3, 3, ZR_PX_LAYOUT_BYTE, ZR_PX_SPACE_YCC709, 1};
const ZrPxStageRule kYcc709To601{&Plain709To601, nullptr, 0, 3, 3, ZR_PX_LAYOUT_BYTE, ZR_PX_SPACE_YCC601, 1};
const ZrPxStageRule kYcc601To709Float{&Float601To709, nullptr, 0, 3, 3, ZR_PX_LAYOUT_FLOAT, ZR_PX_SPACE_YCC709, 4};
const ZrPxStageRule kYcc709To601Float{&Float709To601, nullptr, 0, 3, 3, ZR_PX_LAYOUT_FLOAT, ZR_PX_SPACE_YCC601, 4};

} // namespace

// The rules have internal linkage, so these lines must stay in the same source file.
ZR_PX_DEFINE_RULE_STAGE(ZrPxRgbToYcc601Stage, kRgbToYcc601)
ZR_PX_DEFINE_RULE_STAGE(ZrPxRgbToYcc709Stage, kRgbToYcc709)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc601ToXrgbStage, kYcc601ToXrgb)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc709ToXrgbStage, kYcc709ToXrgb)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc601ToFloat4Stage, kYcc601ToFloat4)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc709ToFloat4Stage, kYcc709ToFloat4)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc601To709Stage, kYcc601To709)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc709To601Stage, kYcc709To601)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc601To709FloatStage, kYcc601To709Float)
ZR_PX_DEFINE_RULE_STAGE(ZrPxYcc709To601FloatStage, kYcc709To601Float)
