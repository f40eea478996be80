#pragma once
// The three whole-pixmap converters of the planar YUV formats (YUV444, YUV422, YUV420, YUV411, YUV410, YUV422C,
// YUV420C, and Y8 as planar without chroma), and the chroma plane resampler they share with the scaling stages.
// Each converts the top-left width x height pixels, row by row from the top, through working rows taken from the
// default pool and freed before it returns. Stateless; any thread, one call per destination at a time.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"

extern "C" {
// Planar YUV to XRGB1555, RGB565, RGB888, XRGB8888, UYVY or YUYV. 1 when converted; 0 for a pair it does not
// serve, a size below 1, or working rows it could not get (nothing is converted then).
DRAVORT_EXPORT int ZrPx_BltPlanarToPacked(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight);
// XRGB1555, RGB565, RGB888, XRGB8888, UYVY or YUYV to planar YUV (not Y8); results as above.
DRAVORT_EXPORT int ZrPx_BltPackedToPlanar(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight);
// Between two different planar formats, Y8 included; results as above.
DRAVORT_EXPORT int ZrPx_BltPlanarToPlanar(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight);
// One chroma plane between the subsamplings of two planar formats; aWidth and aHeight in luma pixels. 1 when
// resampled, 0 when the working rows could not be had or the formats have no chroma.
DRAVORT_EXPORT int ZrPx_ResampleChromaPlane(uint8_t* aDst, int32_t aDstPitch, int32_t aDstFormat, const uint8_t* aSrc,
                                            int32_t aSrcPitch, int32_t aSrcFormat, int32_t aWidth, int32_t aHeight);
}
