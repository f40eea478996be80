#pragma once
// Temporal noise reduction of video frames: each frame is blended byte by byte with the filtered previous frame
// (the history), strongly where the two hardly differ, lightly where they differ a little, not at all above the
// threshold (motion). A state serves one stream of RGB888, XRGB8888, UYVY or YUYV frames of one geometry and is
// used by one thread at a time. The first three words are an interface: the video engine calls `filter` directly
// and clears `history` (historyWords x 4 bytes) when it restarts.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"

struct ZrPxNoiseReduction
{
    void (*filter)(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap); // filters the pixmap's pixels in place
    uint32_t* history; // the rows one after another, each of the format's words per row
    uint32_t historyWords;
    uint32_t unused;
    int16_t lowThreshold[4]; // (threshold >> 1) + 1 in each lane, or 0
    int16_t highThreshold[4]; // the threshold in each lane, or 0
};

extern "C" {
// A state for the pixmap's format and geometry (only those are read), thresholds 0 (frames pass unchanged) and a
// zeroed history; null for a null pixmap, another format, or no memory.
DRAVORT_EXPORT ZrPxNoiseReduction* ZrPixmap_CreateNoiseReduction(const ZrPixmap* aPixmap);
// Null is accepted.
DRAVORT_EXPORT void ZrPixmap_DestroyNoiseReduction(ZrPxNoiseReduction* aState);
// Fits the state to a new geometry or format, the history zeroed; the thresholds stay. 1 when it fits; 0 for an
// unsupported format (the history is released) or no memory (the old history is kept); after 0 the state must not
// be run, only destroyed.
DRAVORT_EXPORT int ZrPixmap_ResetNoiseReduction(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap);
DRAVORT_EXPORT void ZrPixmap_SetThresholdToNR(ZrPxNoiseReduction* aState, int32_t aThreshold);
// The pixmap must have the format and geometry the state was made or last reset for.
DRAVORT_EXPORT void ZrPixmap_RunNoiseReduction(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap);
}
