#pragma once
// The internal format code of a conversion graph's rows: layout (bits 0-5), chroma siting (6-11) and colour space
// (12-17), with the siting table and the byte count of a row. Constants; any thread.
#include <cstdint>

typedef uint32_t ZrPxCode;

// Layouts.
constexpr int32_t ZR_PX_LAYOUT_PAL1 = 1;
constexpr int32_t ZR_PX_LAYOUT_PAL2 = 2;
constexpr int32_t ZR_PX_LAYOUT_PAL4 = 3;
constexpr int32_t ZR_PX_LAYOUT_BYTE = 4; // one 8-bit channel
constexpr int32_t ZR_PX_LAYOUT_565 = 6;
constexpr int32_t ZR_PX_LAYOUT_1555 = 7;
constexpr int32_t ZR_PX_LAYOUT_888 = 8;
constexpr int32_t ZR_PX_LAYOUT_32 = 9; // XRGB8888 in RGB, XVYU in YCbCr
constexpr int32_t ZR_PX_LAYOUT_HALF = 10;
constexpr int32_t ZR_PX_LAYOUT_HALF3 = 12;
constexpr int32_t ZR_PX_LAYOUT_FLOAT = 13;
constexpr int32_t ZR_PX_LAYOUT_FLOAT4 = 14; // R, G, B, A
constexpr int32_t ZR_PX_LAYOUT_FLOAT3 = 15;
constexpr int32_t ZR_PX_LAYOUT_BYTE3 = 16;
constexpr int32_t ZR_PX_LAYOUT_UYVY = 17;
constexpr int32_t ZR_PX_LAYOUT_YUYV = 18;
constexpr int32_t ZR_PX_LAYOUT_V210 = 19;
constexpr int32_t ZR_PX_LAYOUT_NV12 = 20;
constexpr int32_t ZR_PX_LAYOUT_PAIRS = 21;

// Colour spaces.
constexpr int32_t ZR_PX_SPACE_PALETTE = 1;
constexpr int32_t ZR_PX_SPACE_RGB = 3;
constexpr int32_t ZR_PX_SPACE_GREY = 5;
constexpr int32_t ZR_PX_SPACE_YCC601 = 7;
constexpr int32_t ZR_PX_SPACE_YCC709 = 8;

constexpr ZrPxCode ZrPxCode_Make(int32_t aLayout, int32_t aSiting, int32_t aSpace)
{
    return ZrPxCode(aLayout & 63) | ZrPxCode(aSiting & 63) << 6 | ZrPxCode(aSpace & 63) << 12;
}
constexpr int32_t ZrPxCode_Layout(ZrPxCode aCode)
{
    return int32_t(aCode & 63);
}
constexpr int32_t ZrPxCode_Siting(ZrPxCode aCode)
{
    return int32_t(aCode >> 6 & 63);
}
constexpr int32_t ZrPxCode_Space(ZrPxCode aCode)
{
    return int32_t(aCode >> 12 & 63);
}
constexpr ZrPxCode ZrPxCode_WithLayout(ZrPxCode aCode, int32_t aLayout)
{
    return (aCode & ~ZrPxCode{63}) | ZrPxCode(aLayout & 63);
}
constexpr ZrPxCode ZrPxCode_WithSpace(ZrPxCode aCode, int32_t aSpace)
{
    return (aCode & ~(ZrPxCode{63} << 12)) | ZrPxCode(aSpace & 63) << 12;
}

struct ZrPxSiting
{
    int32_t offsetX; // sixteenths of a chroma sample from the chroma cell's centre
    int32_t offsetYCb;
    int32_t offsetYCr;
    int32_t shiftX; // log2 of the subsampling
    int32_t shiftY;
};

// Siting values of 10 and above read entry 0.
inline const ZrPxSiting& ZrPxCode_SitingOf(ZrPxCode aCode)
{
    static constexpr ZrPxSiting kTable[10] = {{0, 0, 0, 0, 0},  {0, 0, 0, 0, 0},  {-4, 0, 0, 1, 0}, {0, 0, 0, 1, 0},
                                              {-4, 0, 0, 1, 1}, {-4, 0, 0, 1, 1}, {0, 0, 0, 1, 1},  {-4, 0, 0, 1, 1},
                                              {-6, 0, 0, 2, 0}, {-6, 0, 0, 2, 2}};
    const int32_t s = ZrPxCode_Siting(aCode);
    return kTable[s < 10 ? s : 0];
}

// Bytes a row of aWidth samples holds in aCode's layout (v210: whole 24-pixel blocks of 64 bytes); 0 for an unknown
// layout or a negative width.
constexpr int64_t ZrPxCode_RowBytes(ZrPxCode aCode, int64_t aWidth)
{
    if (aWidth < 0) {
        return 0;
    }
    switch (ZrPxCode_Layout(aCode)) {
    case ZR_PX_LAYOUT_PAL1:
        return (aWidth + 7) >> 3;
    case ZR_PX_LAYOUT_PAL2:
        return (aWidth + 3) >> 2;
    case ZR_PX_LAYOUT_PAL4:
        return (aWidth + 1) >> 1;
    case ZR_PX_LAYOUT_BYTE:
    case ZR_PX_LAYOUT_BYTE3:
    case ZR_PX_LAYOUT_NV12:
        return aWidth;
    case ZR_PX_LAYOUT_565:
    case ZR_PX_LAYOUT_1555:
    case ZR_PX_LAYOUT_HALF:
    case ZR_PX_LAYOUT_HALF3:
    case ZR_PX_LAYOUT_PAIRS:
        return 2 * aWidth;
    case ZR_PX_LAYOUT_888:
        return 3 * aWidth;
    case ZR_PX_LAYOUT_32:
    case ZR_PX_LAYOUT_FLOAT:
    case ZR_PX_LAYOUT_FLOAT3:
        return 4 * aWidth;
    case ZR_PX_LAYOUT_FLOAT4:
        return 16 * aWidth;
    case ZR_PX_LAYOUT_UYVY:
    case ZR_PX_LAYOUT_YUYV:
        return ((aWidth + 1) & ~int64_t{1}) * 2;
    case ZR_PX_LAYOUT_V210:
        return (aWidth + 23) / 24 * 64;
    default:
        return 0;
    }
}
