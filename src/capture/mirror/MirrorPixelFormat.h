#pragma once
// How the screen's bitmap description becomes the frame buffer's pixel format: 1 and 4 bits become 8-bit palette
// pixels, 24 bits become 32, and the colour masks become the record's maxima and shifts.
#include "IMirrorDriver.h"
#include "KwGdiTypes.h"

// The bitmap description with room for a whole colour table (whose first three entries hold the masks of a
// bit-field format).
struct MirrorBitmapInfo
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

// Widens 1/4-bit descriptions to 8 bits (and no longer true colour) and 24-bit ones to 32; others stay.
void KwMirrorThunkBitmapInfo(MirrorBitmapInfo& aInfo, BOOL& aTrueColour);
// Width, height, bits, true colour of aInfo into aScreen (bigEndian and the name length 0).
void KwMirrorSetPixFormat(const MirrorBitmapInfo& aInfo, BOOL aTrueColour, int aWidth, int aHeight,
                          MirrorScreenInfo& aScreen);
// The maxima and shifts; FALSE for a true-colour display at a depth other than 16 or 32.
BOOL KwMirrorSetPixShifts(const MirrorBitmapInfo& aInfo, BOOL aTrueColour, MirrorScreenInfo& aScreen);
