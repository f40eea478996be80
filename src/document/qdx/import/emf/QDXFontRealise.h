#pragma once
// Realising a metafile's logical font on the drawing layer, as the converters do for their font descriptors: the
// face the layer has outline metrics for (else "Arial", or the default character set for a symbol font), the
// character set it reports (normalised to the sets the page knows) and its weight.
#include <climits>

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
// The font descriptor's height for a realised font of aPageHeight page units (unsigned). Text is drawn with the
// negative of the descriptor's height, so it holds the metafile's height with the opposite sign: a character
// height (negative) is drawn as a character height, a cell height as a cell height.
inline int QDXDescriptorHeight(const QDXRealisedFont& aFont, int aPageHeight)
{
    // A damaged record's height may be the one int without a negative.
    const int negated = aPageHeight == INT_MIN ? INT_MAX : -aPageHeight;
    return aFont.height < 0 ? aPageHeight : negated;
}
