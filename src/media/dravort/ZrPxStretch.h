#pragma once
// Stretching one pixmap rectangle onto another of the same format in one call: nearest-neighbour for Pal8 and the
// RGB formats, bilinear for XRGB1555 and XRGB8888. Rectangles are 16.16 fixed point in pixel-edge coordinates
// (x1, y1, x2, y2; x2 below x1 mirrors the axis); positions are carried in 32.32. Only width, height, pitch,
// format and data of the pixmaps are read. Results: 1 on success, also when nothing is visible; 0 when refused.
// Stateless; any thread, one writer per destination.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"

extern "C" {
DRAVORT_EXPORT int32_t ZrPixmap_StretchBltNearestEz(ZrPixmap* aDst, const ZrPixmap* aSrc);
// Refused for differing or unsupported formats and for an empty source.
DRAVORT_EXPORT int32_t ZrPixmap_StretchBltNearest(ZrPixmap* aDst, int32_t aDx1, int32_t aDy1, int32_t aDx2,
                                                  int32_t aDy2, const ZrPixmap* aSrc, int32_t aSx1, int32_t aSy1,
                                                  int32_t aSx2, int32_t aSy2);
DRAVORT_EXPORT int32_t ZrPixmap_StretchBltBilinearEz(ZrPixmap* aDst, const ZrPixmap* aSrc);
// Also refused for a source rectangle outside the source and when its two row buffers cannot be had.
DRAVORT_EXPORT int32_t ZrPixmap_StretchBltBilinear(ZrPixmap* aDst, int32_t aDx1, int32_t aDy1, int32_t aDx2,
                                                   int32_t aDy2, const ZrPixmap* aSrc, int32_t aSx1, int32_t aSy1,
                                                   int32_t aSx2, int32_t aSy2);
}

// The runs of one axis: lead outputs repeat one edge sample, middle ones follow the position, trail ones repeat the
// other edge. aPosition advances to the first middle output.
struct ZrPxAxisRuns
{
    int64_t lead;
    int64_t middle;
    int64_t trail;
    int64_t leadSample;
    int64_t trailSample;
};
// The nearest form's clipping of aCount outputs from aPosition by aStep (32.32) over aSamples source samples.
DRAVORT_EXPORT ZrPxAxisRuns ZrPx_ClipStretchAxis(int64_t aCount, int64_t& aPosition, int64_t aStep, int64_t aSamples);
