#pragma once
// Geometric pens for shape outlines from their line description, colours to hue, saturation and lightness, and
// the numbers of motion-path strings.
#include <cstddef>

#include "KwGdiTypes.h"

// What the pens read of a shape's line description.
struct QDXLineDesc
{
    short dashType = -2; // -2: none set
    COLORREF color = 0;
    float width = 0; // device pixels
    WORD beginEnd = 0; // begin line end: 17 round cap, 18 square cap, others arrowheads or none
    BYTE join = 0; // 2 miter, 3 bevel, other positive values round, 0 leaves round
    BYTE cap = 0; // 1 round, 2 square, 3 flat, 0 from the line end
};

// The style word and user lengths a line description gives (aLengths holds 6 at least); the count of lengths.
int QDXLinePenStyle(const QDXLineDesc& aLine, DWORD* aStyle, DWORD* aLengths, DWORD* aWidth);
HPEN QDXCreateLinePen(const QDXLineDesc& aLine);
// Freeform outlines: the pen is made and selected; the previous object comes back for restoring.
int QDXCreateOutlinePen(HDC aDc, const QDXLineDesc& aLine, HPEN* aPen, HGDIOBJ* aOld);
int QDXOutlinePenStyle(const QDXLineDesc& aLine, DWORD* aStyle, DWORD* aLengths, DWORD* aWidth);
// Hue in degrees, saturation and lightness in percent.
void QDXRgbToHslF(BYTE aRed, BYTE aGreen, BYTE aBlue, float aOut[3]);
// The next blank-separated number from aIndex on, whatever the process locale; 0 (index kept) for no string or an
// index past its end. The index is left after the number.
double QDXParseNextNumber(const char16_t* aText, size_t* aIndex);
