#pragma once
// Test seam of the geometric pen's stroker: true strokes lines the plain way, as a polygon for every segment, join
// and cap, which the single outline it draws otherwise must cover pixel for pixel.
#include "KwGdiExport.h"

KW_GDI_EXPORT void KwGdiStrokeByPiecesForTesting(bool aPieces);
