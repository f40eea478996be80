/*
 * Turns a shape's line description into GDI geometric pens along two routes, one for lines and one
 * for freeform outlines. Each route works out a style word, a width and, for some dash types, a
 * list of user lengths, which MakePen hands to ExtCreatePen. The routes keep separate dash tables
 * and differ in caps, joins and length scaling, so a change to one does not reach the other. The
 * colour conversion and the number reader share no state with the pens.
 */
#include "render/QDXShapePen.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "util/QDXUtil.h"

namespace {

// Adds half a unit in the direction of the sign, so 2.5 moves to 3.0 and -2.5 to -3.0 before the
// conversion.
int RoundAway(float aValue)
{
    return QDXSaturateInt(aValue >= 0 ? double(aValue) + 0.5 : double(aValue) - 0.5);
}

// ExtCreatePen wants a count of 0 and a null array unless the style is PS_USERSTYLE, hence the
// test on aCount. The caller owns the pen and gets null when creation fails.
HPEN MakePen(DWORD aStyle, DWORD aWidth, COLORREF aColor, const DWORD* aLengths, int aCount)
{
    LOGBRUSH brush{BS_SOLID, aColor & 0xFFFFFFu, 0};
    return ExtCreatePen(aStyle, aWidth, &brush, DWORD(aCount), aCount > 0 ? aLengths : nullptr);
}

} // namespace

int QDXLinePenStyle(const QDXLineDesc& aLine, DWORD* aStyle, DWORD* aLengths, DWORD* aWidth)
{
    // Lengths of a geometric pen are in logical units, so the patterns below are multiplied by
    // this whole width: at 3, a dash of 37 becomes 111. It stays at 1 or more so that no length is
    // zero.
    const DWORD b = aLine.width < 1.0f ? 1u : DWORD(std::max(1, QDXSaturateInt(double(aLine.width) + 0.5)));
    DWORD dash = PS_SOLID;
    int count = 0;
    auto lengths = [&](std::initializer_list<DWORD> aUnits) {
        dash = PS_USERSTYLE;
        for (DWORD unit : aUnits)
            aLengths[count++] = unit * b;
    };
    switch (aLine.dashType) {
    case 2:
    case 3:
        dash = PS_DOT;
        break;
    case 4:
        dash = PS_DASH;
        break;
    case 5:
        dash = PS_DASHDOT;
        break;
    case 6:
        lengths({37, 13, 6, 13, 6, 13});
        break;
    case 7:
        lengths({37, 16});
        break;
    case 8:
        lengths({37, 17, 7, 17});
        break;
    case 9:
        lengths({37, 17, 7, 17, 7, 17});
        break;
    default:
        break;
    }
    DWORD cap = aLine.beginEnd == 18   ? PS_ENDCAP_SQUARE
                : aLine.beginEnd == 17 ? PS_ENDCAP_ROUND
                : aLine.dashType == 2  ? PS_ENDCAP_ROUND
                                       : PS_ENDCAP_FLAT;
    // An explicit cap overrides the choice above. Codes 1, 2 and 3 become 0, 0x100 and 0x200, the
    // values of the round, square and flat PS_ENDCAP constants.
    if (aLine.cap > 0 && aLine.cap <= 3)
        cap = DWORD(aLine.cap - 1) << 8;
    DWORD join = PS_JOIN_ROUND;
    if (aLine.join > 0)
        join = aLine.join == 2 ? PS_JOIN_MITER : aLine.join == 3 ? PS_JOIN_BEVEL : PS_JOIN_ROUND;
    *aStyle = PS_GEOMETRIC | cap | join | dash;
    *aWidth = DWORD(std::max(1, RoundAway(aLine.width)));
    return count;
}

HPEN QDXCreateLinePen(const QDXLineDesc& aLine)
{
    DWORD style = 0, width = 0, lengths[6];
    const int count = QDXLinePenStyle(aLine, &style, lengths, &width);
    return MakePen(style, width, aLine.color, lengths, count);
}

// Here the cap follows from the dash type alone, joins are mitred, user lengths are passed
// unscaled and the width may round to 0.
int QDXOutlinePenStyle(const QDXLineDesc& aLine, DWORD* aStyle, DWORD* aLengths, DWORD* aWidth)
{
    DWORD dash = PS_SOLID;
    DWORD cap = PS_ENDCAP_SQUARE;
    int count = 0;
    auto lengths = [&](std::initializer_list<DWORD> aValues) {
        dash = PS_USERSTYLE;
        for (DWORD value : aValues)
            aLengths[count++] = value;
    };
    switch (aLine.dashType) {
    case 1:
        break;
    case 2:
        dash = PS_DOT;
        break;
    case 3:
        dash = PS_DOT;
        cap = PS_ENDCAP_ROUND;
        break;
    case 4:
        dash = PS_DASH;
        break;
    case 5:
        dash = PS_DASHDOT;
        break;
    case 6:
        lengths({37, 13, 6, 13, 6, 13});
        break;
    case 7:
        lengths({37, 16});
        break;
    case 8:
        lengths({37, 17, 7, 17});
        break;
    default:
        cap = PS_ENDCAP_ROUND;
        break;
    }
    *aStyle = PS_GEOMETRIC | PS_JOIN_MITER | cap | dash;
    *aWidth = DWORD(std::max(0, RoundAway(aLine.width)));
    return count;
}

// Returns 1 even if no pen could be made, so the caller has to look at *aPen. A pen that was made
// must be deselected, by selecting *aOld again, before it is deleted.
int QDXCreateOutlinePen(HDC aDc, const QDXLineDesc& aLine, HPEN* aPen, HGDIOBJ* aOld)
{
    DWORD style = 0, width = 0, lengths[6];
    const int count = QDXOutlinePenStyle(aLine, &style, lengths, &width);
    *aPen = MakePen(style, width, aLine.color, lengths, count);
    *aOld = *aPen != nullptr ? SelectObject(aDc, *aPen) : nullptr;
    return 1;
}

void QDXRgbToHslF(BYTE aRed, BYTE aGreen, BYTE aBlue, float aOut[3])
{
    const float r = aRed / 255.0f, g = aGreen / 255.0f, b = aBlue / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const float delta = hi - lo;
    float hue = 0;
    // Grey has no delta and keeps hue 0. For 255, 0, 128 red is highest and blue exceeds green, so
    // the hue is 60 * -0.502 + 360, about 330.
    if (delta != 0) {
        if (hi == r)
            hue = 60 * (g - b) / delta + (b > g ? 360 : 0);
        else if (hi == g)
            hue = 60 * (b - r) / delta + 120;
        else
            hue = 60 * (r - g) / delta + 240;
    }
    const float light = (hi + lo) / 2;
    float saturation = 0;
    if (light != 0 && delta != 0)
        saturation = light <= 0.5f ? delta / (hi + lo) : delta / (2 - hi - lo);
    aOut[0] = std::clamp(hue, 0.0f, 360.0f);
    aOut[1] = std::clamp(saturation, 0.0f, 1.0f) * 100;
    aOut[2] = std::clamp(light, 0.0f, 1.0f) * 100;
}

double QDXParseNextNumber(const char16_t* aText, size_t* aIndex)
{
    if (aText == nullptr)
        return 0;
    size_t length = 0;
    while (aText[length] != 0)
        ++length;
    size_t i = *aIndex;
    if (i > length)
        return 0;
    while (i < length && aText[i] == u' ')
        ++i;
    char digits[100];
    size_t n = 0;
    // Characters after the 99th are dropped but still stepped over, so the index lands behind the
    // whole word.
    while (i < length && aText[i] != u' ') {
        if (n < sizeof(digits) - 1)
            digits[n++] = char(aText[i] & 0xFF);
        ++i;
    }
    *aIndex = i;
    // Locale-independent: a decimal comma locale must not change how "0.5" reads.
    double value = 0;
    // from_chars accepts no leading plus sign. Text it cannot read leaves the value at 0.
    const char* start = digits;
    if (n > 0 && digits[0] == '+')
        ++start;
    std::from_chars(start, digits + n, value);
    return value;
}
