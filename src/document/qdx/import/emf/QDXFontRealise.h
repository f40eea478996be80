#pragma once
// Realising a metafile's logical font on the drawing layer, as the converters do for their font descriptors: the
// face the layer has outline metrics for (else "Arial", or the default character set for a symbol font), the
// character set it reports (normalised to the sets the page knows) and its weight.
#include "KwPlatformTypes.h"

struct QDXRealisedFont
{
    int height; // the read-back logical font's, logical units
    int width;
    int weight; // 700 or 400
    BYTE charset;
    char face[32];
};

// aLogFont: the 92-byte wide logical font.
void QDXRealiseFont(const BYTE* aLogFont, QDXRealisedFont* aOut);
// The 60-byte narrow logical font widened to the 92-byte wide one (face through the ANSI code page).
void QDXWidenLogFont(const BYTE* aNarrow, BYTE aWide[92]);
