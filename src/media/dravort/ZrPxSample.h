#pragma once
// Reading one pixel of a pixmap of any format as RGB: a slow reference path, one call per pixel, independent of
// the blit routines. No state; any thread.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"

extern "C" {
// 0x00RRGGBB of the pixel at (aX, aY), clamped into the pixmap; for XRGB8888 and the palette formats the stored word
// as it is. 0 for the "null" format, unknown codes, an empty pixmap and a palette format without a palette.
DRAVORT_EXPORT uint32_t ZrPixmap_GetSample(const ZrPixmap* aPixmap, int32_t aX, int32_t aY);
}
