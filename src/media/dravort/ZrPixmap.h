#pragma once
// The pixmap record, its twenty-four format codes and their descriptors. A pixmap points into planes its creator
// owns and keeps alive; the record owns nothing (the single-block pixmaps of ZrPixmap_CreateLinear excepted).
// Plane pointers always address the top row; a negative pitch describes a bottom-up plane. The descriptor table is
// constant; everything here may be used from any thread.
#include <cstdint>

#include "DravortExport.h"

enum ZrPixmapFormat : int32_t
{
    ZR_PIXMAP_NULL = 0,
    ZR_PIXMAP_PAL1 = 1,
    ZR_PIXMAP_PAL2 = 2,
    ZR_PIXMAP_PAL4 = 3,
    ZR_PIXMAP_PAL8 = 4,
    ZR_PIXMAP_XRGB1555 = 5,
    ZR_PIXMAP_RGB565 = 6,
    ZR_PIXMAP_RGB888 = 7,
    ZR_PIXMAP_XRGB8888 = 8,
    ZR_PIXMAP_Y8 = 9,
    ZR_PIXMAP_UYVY = 10,
    ZR_PIXMAP_YUYV = 11,
    ZR_PIXMAP_XVYU = 12,
    ZR_PIXMAP_YUV444 = 13,
    ZR_PIXMAP_YUV422 = 14,
    ZR_PIXMAP_YUV420 = 15,
    ZR_PIXMAP_YUV411 = 16,
    ZR_PIXMAP_YUV410 = 17,
    ZR_PIXMAP_YUV422C = 18,
    ZR_PIXMAP_YUV420C = 19,
    ZR_PIXMAP_YUV422_16F = 20,
    ZR_PIXMAP_V210 = 21,
    ZR_PIXMAP_UYVY709 = 22,
    ZR_PIXMAP_NV12 = 23,
};
constexpr uint32_t ZR_PIXMAP_FORMAT_COUNT = 24;

// Field order of the original record; pointer fields are pointer-sized here.
struct ZrPixmap
{
    int32_t width;
    int32_t height;
    int32_t pitch; // bytes from one row of the primary plane to the next below
    int32_t format; // a ZrPixmapFormat code
    uint8_t* data; // top row of the primary plane (Y of planar YUV)
    uint32_t* palette; // entries 0x00RRGGBB, for the indexed formats
    uint8_t* data2; // top row of Cb, or of interleaved Cb/Cr (NV12)
    int32_t pitch2;
    uint8_t* data3; // top row of Cr
    int32_t pitch3;
};

// The same words with the plane pointers as byte offsets from the start of a buffer.
struct ZrPixmapLayout
{
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t format;
    intptr_t data;
    uint32_t* palette;
    intptr_t data2;
    int32_t pitch2;
    intptr_t data3;
    int32_t pitch3;
};

struct ZrPixmapFormatInfo
{
    const char* name;
    int32_t packed; // several pixels share one block of the primary plane
    int32_t blockWidth;
    int32_t blockHeight;
    int32_t blockWidthShift; // read by no operation
    int32_t blockHeightShift;
    int32_t bytesPerBlock;
    int32_t chromaPlanes; // 2 (Cb, Cr), 1 (interleaved) or 0
    int32_t chromaShiftX;
    int32_t chromaShiftY;
    int32_t chromaBytes;
    int32_t paletteSize;
    int32_t reserved;
};

extern "C" {
// Never null; codes of 24 and above give the entry of "null".
DRAVORT_EXPORT const ZrPixmapFormatInfo* ZrPixmap_GetFormatInfo(uint32_t aFormat);
}

// Plane geometry shared by the pixmap operations (64-bit, so no caller size can wrap). Divisions round up.
namespace ZrPxGeometry {

inline int64_t CeilShift(int64_t aValue, int aShift)
{
    return (aValue + ((int64_t{1} << aShift) - 1)) >> aShift;
}
inline int64_t CeilDiv(int64_t aValue, int64_t aDivisor)
{
    return aValue >= 0 ? (aValue + aDivisor - 1) / aDivisor : -((-aValue) / aDivisor);
}
inline int64_t PrimaryRows(const ZrPixmapFormatInfo& aInfo, int64_t aHeight)
{
    return CeilShift(aHeight, aInfo.blockHeightShift);
}
inline int64_t PrimaryRowBytes(const ZrPixmapFormatInfo& aInfo, int64_t aWidth)
{
    return aInfo.packed ? CeilDiv(aWidth, aInfo.blockWidth) * aInfo.bytesPerBlock : aWidth * aInfo.bytesPerBlock;
}
inline int64_t ChromaSamples(const ZrPixmapFormatInfo& aInfo, int64_t aWidth)
{
    return CeilShift(aWidth, aInfo.chromaShiftX);
}
inline int64_t ChromaRows(const ZrPixmapFormatInfo& aInfo, int64_t aHeight)
{
    return CeilShift(aHeight, aInfo.chromaShiftY);
}
inline int64_t ChromaRowBytes(const ZrPixmapFormatInfo& aInfo, int64_t aWidth)
{
    return ChromaSamples(aInfo, aWidth) * aInfo.chromaBytes;
}

} // namespace ZrPxGeometry
