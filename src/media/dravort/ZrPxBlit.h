#pragma once
// Whole-pixmap blits: ZrPixmap_BltEz converts the common top-left area of two pixmaps between any two formats
// through a process-wide matrix of one routine per (source, destination) pair. The attach step fills the matrix
// once, before any other thread can call in; afterwards it is only read, from any thread without a lock. Calls on
// different destinations may run at once.
#include <cstdint>

#include "DravortExport.h"
#include "ZrPixmap.h"

// Converts the top-left width x height pixels of the source into the top-left of the destination, row by row from
// the top, each pixmap with its own pitches. 1 when converted, 0 when nothing was written. Sizes are at least 1.
typedef int (*ZrPixmapBltFunc)(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight);

extern "C" {
// 1 when the common area (the smaller width by the smaller height) was converted; 0 when nothing was done: an empty
// area, a format code of 24 or more, a pair without a route, a palette source without its palette, or a converter
// that could not serve the pair.
DRAVORT_EXPORT int ZrPixmap_BltEz(ZrPixmap* aDst, const ZrPixmap* aSrc);
}

// Fills the matrix; the attach step calls it after the processor level is known.
DRAVORT_EXPORT void ZrPx_FillBltMatrix();
// The routine of a cell, null when the cell is empty or a code is out of range.
DRAVORT_EXPORT ZrPixmapBltFunc ZrPx_GetBltRoutine(int32_t aSrcFormat, int32_t aDstFormat);
// The name of the routine in a cell ("ZrPx_Repack555To565", "palette expansion", "ZrPx_BltGeneric", ...), null
// for an empty cell: what the matrix holds, readable by tests.
DRAVORT_EXPORT const char* ZrPx_GetBltRoutineName(int32_t aSrcFormat, int32_t aDstFormat);
