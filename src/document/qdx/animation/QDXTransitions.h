#pragma once
// Slide transitions: each copies the part of the new page (src) that belongs to the progress over the old page
// in dst, both DCs in MM_TEXT with zero origins, inside the page rectangle.
#include <vector>

#include "KwGdiTypes.h"

constexpr WORD kQDXTransitionRandom = 513;
// Every code with a routine, ascending; the random transition draws among them.
extern const WORD kQDXTransitionCodes[61];
// The random cell order of dissolve (1537) and random bars (2305, 2306) over aRect; nothing for other codes.
void QDXPrepareTransitionCells(WORD aCode, const RECT& aRect, std::vector<RECT>& aCells);
// aPercent 0 .. 100; codes without a routine play the horizontal blinds.
void QDXPlayTransition(WORD aCode, HDC aSource, HDC aTarget, int aLeft, int aTop, int aRight, int aBottom,
                       unsigned aPercent, const std::vector<RECT>& aCells);
