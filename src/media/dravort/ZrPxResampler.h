#pragma once
// The resampler: one rectangle of a source pixmap scaled onto a rectangle of a destination pixmap of the same
// format (XRGB8888, Y8, YUV444, YUV422, YUV420, YUV411, YUV410), with a filter per axis. Creation settles all the
// geometry and compiles one converter for the packed, grey or luma plane and one for both chroma planes (source
// plane, horizontal resampling, vertical resampling); processing a frame only runs them. Rectangles are four floats
// x1, y1, x2, y2 in pixel-edge coordinates (pixel i covers i to i + 1); x2 below x1 mirrors the axis. A resampler is
// used by one thread at a time; different resamplers are independent.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"
#include "ZrPxGraphBuilder.h"

struct ZrPxResampler
{
    ZrPxConverter* mainConverter; // packed pixels, the grey plane or the luma plane
    ZrPxConverter* chromaConverter; // both chroma planes of a planar format; null otherwise
    float sharpness; // c of the cubic kernel
    int32_t horzMode;
    int32_t vertMode;
    int32_t unwidened;
    int32_t mainRect[4]; // destination pixels x1, y1 (inclusive), x2, y2 (exclusive)
    int32_t chromaRect[4]; // the same in chroma samples
    // What creation was given and derived; processing checks the pixmaps against it.
    int32_t format;
    int32_t dstWidth;
    int32_t dstHeight;
    int32_t srcWidth;
    int32_t srcHeight;
    int32_t mirrorX; // the converters run left to right and the written rows are mirrored
    int32_t mirrorY; // the rows are written from the rectangle's bottom up
    float scaleX; // source pixels per destination pixel, negative along a mirrored axis
    float scaleY;
    float xStart; // source position of the centre of the first destination pixel of the main rectangle
    float yStart;
    float chromaXStart;
    float chromaYStart;
};

extern "C" {
// Null, without a message, when there is no memory, the formats differ or are not supported, a rectangle or a size
// is empty or not finite, nothing of the destination rectangle lies on the destination, or a converter cannot be
// built. Modes: ZR_PX_FILTER_POINT to ZR_PX_FILTER_LANCZOS3; aUnwidened keeps linear and cubic kernels narrow when
// reducing; aSharpness is the cubic kernel's c.
DRAVORT_EXPORT ZrPxResampler* ZrPixmap_CreateResampler(const float* aDstRect, int32_t aDstWidth, int32_t aDstHeight,
                                                       int32_t aDstFormat, const float* aSrcRect, int32_t aSrcWidth,
                                                       int32_t aSrcHeight, int32_t aSrcFormat, int32_t aHorzMode,
                                                       int32_t aVertMode, int32_t aUnwidened, float aSharpness);
// The setters only store: the converters keep the settings they were built with.
DRAVORT_EXPORT void ZrPxResampler_SetFilters(ZrPxResampler* aResampler, int32_t aHorzMode, int32_t aVertMode,
                                             int32_t aUnwidened);
DRAVORT_EXPORT void ZrPxResampler_SetSplineFactor(ZrPxResampler* aResampler, float aSharpness);
// Writes the destination rectangle. Pixmaps of another format, or smaller than at creation, are refused with a log
// line and left as they are.
DRAVORT_EXPORT void ZrPxResampler_Process(ZrPxResampler* aResampler, ZrPixmap* aDst, const ZrPixmap* aSrc);
// Null is accepted.
DRAVORT_EXPORT void ZrPixmap_DestroyResampler(ZrPxResampler* aResampler);
}
