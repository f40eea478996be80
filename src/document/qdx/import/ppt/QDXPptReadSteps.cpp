/*
 * Holds the calculations behind the read steps: plain values go in and the values to store come
 * out, with no automation object involved. Gradients are built from colours or a preset table and
 * then mirrored, reversed or closed according to style, variant and version. Text is cut
 * recursively into pieces, hyperlink sub-addresses are parsed, animation behaviours are folded
 * into one effect, and shape types are mapped to adjustment counts. The functions keep no state
 * between calls; the tables are constant.
 */
#include "import/ppt/QDXPptReadSteps.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
// Splits a COLORREF, which has red in its lowest byte: 0x000082FF gives red 255, green 130, blue
// 0.
QDXFillStop Stop(int32_t aPosition, DWORD aColor, BYTE aAlpha)
{
    return QDXFillStop{DWORD(aPosition), GetRValue(aColor), GetGValue(aColor), GetBValue(aColor), aAlpha};
}

int32_t Position(const QDXFillStop& aStop)
{
    return int32_t(aStop.position);
}

QDXFillStop At(const QDXFillStop& aStop, int32_t aPosition)
{
    QDXFillStop s = aStop;
    s.position = DWORD(aPosition);
    return s;
}

// n stops become 2n, the list and its mirror image about 50.
std::vector<QDXFillStop> MirrorA(const std::vector<QDXFillStop>& aStops)
{
    const size_t n = aStops.size();
    std::vector<QDXFillStop> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // Positions 0 and 100 become 0, 50, 50, 100, with the first colour at both ends and the
        // last in the middle. Halving drops the odd bit, and since the mirrored stop subtracts the
        // same half from 100, the pair stays symmetric: 25 gives 12 and 88.
        out[i] = At(aStops[i], Position(aStops[i]) >> 1);
        out[2 * n - 1 - i] = At(aStops[i], 100 - (Position(aStops[i]) >> 1));
    }
    return out;
}

// 2n stops built outward from the middle.
std::vector<QDXFillStop> MirrorB(const std::vector<QDXFillStop>& aStops)
{
    const size_t n = aStops.size();
    std::vector<QDXFillStop> out(2 * n);
    for (size_t k = 0; k < n; ++k) {
        // Takes the source list from its end, so the last colour lands at both outer ends and the
        // first in the middle, the opposite of MirrorA. With positions 0 and 100, the stop at 100
        // goes to 0 and 100, and the stop at 0 goes to 50 twice.
        const QDXFillStop& s = aStops[n - 1 - k];
        out[k] = At(s, 50 - (Position(s) >> 1));
        out[2 * n - 1 - k] = At(s, 50 + (Position(s) >> 1));
    }
    return out;
}

std::vector<QDXFillStop> Reversed(const std::vector<QDXFillStop>& aStops)
{
    const size_t n = aStops.size();
    std::vector<QDXFillStop> out(n);
    // Both the order and the positions are turned round, which keeps the list ascending: 0, 30,
    // 100 becomes 0, 70, 100.
    for (size_t i = 0; i < n; ++i)
        out[i] = At(aStops[n - 1 - i], 100 - Position(aStops[n - 1 - i]));
    return out;
}

// 0x0B is the vertical tab, which PowerPoint uses for a line break inside a paragraph.
bool IsBreak(char16_t aChar)
{
    return aChar == u'\t' || aChar == u'\n' || aChar == 0x0B || aChar == u'\r';
}

// Looks for the slide number field's text, a number sign between single angle quotation marks. A
// range that contains it is not cut, which keeps the field in one piece.
bool HasSlideNumberField(const std::u16string& aText)
{
    return aText.find(u"\u2039#\u203A") != std::u16string::npos;
}

// Appends the pieces of one range to aOut in text order. The range is cut at break characters,
// which belong to no piece, and where QDXCharClass changes; the parts are then examined again by
// recursion. A range with nothing to cut becomes a piece itself. For "a", tab, "b" the pieces are
// start 1 length 1 and start 3 length 1.
void Split(const std::u16string& aText, size_t aStart, size_t aLength, const QDXTextRangeKind& aKind, int aDepth,
           std::vector<QDXTextPiece>& aOut)
{
    if (aLength == 0)
        return;
    const std::u16string range = aText.substr(aStart, aLength);
    const bool placeholder = aKind.placeholderType >= 13 && aKind.placeholderType <= 16;
    std::vector<std::pair<size_t, size_t>> pieces; // relative start, length
    // Start of the part not yet cut off, relative to the range. It moves past a break even when no
    // piece was added, so a non-zero value also tells that something was cut.
    size_t segment = 0;
    // Each cut makes every piece shorter than its range, so the depth stays below the range's length.
    if (!HasSlideNumberField(range) && !placeholder && aDepth < 64) {
        for (size_t i = 0; i < aLength; ++i) {
            const char16_t c = range[i];
            if (IsBreak(c)) {
                if (i > segment)
                    pieces.emplace_back(segment, i - segment);
                segment = i + 1;
                continue;
            }
            // The character that starts a new class opens the next segment. The test on i keeps
            // the comparison with range[i - 1] inside the current segment.
            if (i > segment && QDXCharClass(c) != QDXCharClass(range[i - 1])) {
                pieces.emplace_back(segment, i - segment);
                segment = i;
            }
            if (i == aLength - 1 && segment != 0 && i > segment) {
                pieces.emplace_back(segment, i - segment);
                segment = i;
            }
        }
    }
    // A range made up of breaks adds no pieces but moves segment to its end. It counts as cut and
    // therefore produces nothing.
    const bool cut = !pieces.empty() || segment != 0;
    if (!cut) {
        const bool onlyBreaks = range.find_first_not_of(u"\t\n\v\r") == std::u16string::npos;
        // On a master, these placeholder ranges are left out from version 12 on, and for type 16
        // in every version. The remaining master ones are kept even when they hold nothing but
        // breaks, which elsewhere are dropped.
        if (aKind.masterMode && placeholder) {
            if (aKind.version >= 12 || aKind.placeholderType == 16)
                return;
        } else if (onlyBreaks) {
            return;
        }
        // Starts are one-based in the result while aStart counts from zero.
        aOut.push_back(QDXTextPiece{int(aStart) + 1, int(aLength)});
        return;
    }
    // Offsets in pieces are relative to this range, so aStart is added to get back to positions in
    // the whole text.
    for (const auto& p : pieces)
        Split(aText, aStart + p.first, p.second, aKind, aDepth + 1, aOut);
    if (segment < aLength && !IsBreak(range[segment]))
        Split(aText, aStart + segment, aLength - segment, aKind, aDepth + 1, aOut);
}

// Accepts text that begins with a number and ignores what follows, so "1.5x" gives 1.5. Characters
// above 0x7F, empty text and text without a leading number fail and leave *aOut alone.
bool ParseFloat(const std::u16string& aText, float* aOut)
{
    std::string narrow;
    for (char16_t c : aText) {
        if (c > 0x7F)
            return false;
        narrow += char(c);
    }
    if (narrow.empty())
        return false;
    char* end = nullptr;
    const float v = std::strtof(narrow.c_str(), &end);
    if (end == narrow.c_str())
        return false;
    *aOut = v;
    return true;
}

// Carries a float through a DWORD field bit for bit, without rounding: 1.0 becomes 0x3F800000.
// Whoever reads the field has to reverse it the same way.
DWORD FloatBits(float aValue)
{
    DWORD bits;
    std::memcpy(&bits, &aValue, 4);
    return bits;
}
} // namespace

std::vector<QDXFillStop> QDXPresetGradientStops(int aPreset)
{
    // Each stop is position, red, green, blue and alpha. Positions ascend from 0 to 100, which the
    // mirroring and reversing above rely on. Row n - 1 belongs to preset n, so rows must not be
    // reordered. Callers get a copy and may change it.
    static const std::vector<QDXFillStop> kPresets[24] = {
        {{0, 0, 0, 130, 255},
         {30, 102, 0, 143, 255},
         {65, 186, 0, 102, 255},
         {90, 255, 0, 0, 255},
         {100, 255, 130, 0, 255}}, // 1
        {{0, 0, 0, 0, 255},
         {20, 0, 0, 64, 255},
         {50, 64, 0, 64, 255},
         {75, 143, 0, 64, 255},
         {90, 242, 115, 0, 255},
         {100, 255, 191, 0, 255}}, // 2
        {{0, 0, 0, 0, 255},
         {40, 10, 18, 140, 255},
         {70, 24, 28, 199, 255},
         {88, 112, 5, 212, 255},
         {100, 140, 61, 145, 255}}, // 3
        {{0, 94, 158, 255, 255}, {40, 133, 194, 255, 255}, {70, 196, 214, 237, 255}, {100, 255, 254, 250, 255}}, // 4
        {{0, 220, 235, 245, 255},
         {8, 131, 167, 196, 255},
         {13, 118, 143, 185, 255},
         {21, 131, 167, 195, 255},
         {52, 255, 255, 255, 255},
         {56, 156, 101, 99, 255},
         {58, 128, 48, 45, 255},
         {71, 192, 82, 78, 255},
         {94, 192, 82, 78, 255},
         {100, 85, 38, 28, 255}}, // 5
        {{0, 252, 159, 203, 255},
         {13, 248, 176, 73, 255},
         {21, 248, 176, 73, 255},
         {63, 254, 231, 242, 255},
         {67, 249, 82, 160, 255},
         {69, 197, 8, 73, 255},
         {82, 180, 62, 133, 255},
         {100, 248, 176, 73, 255}}, // 6
        {{0, 3, 212, 168, 255}, {25, 33, 214, 224, 255}, {75, 0, 135, 230, 255}, {100, 0, 92, 191, 255}}, // 7
        {{0, 204, 204, 255, 255},
         {18, 153, 204, 255, 255},
         {36, 153, 102, 255, 255},
         {61, 204, 153, 255, 255},
         {82, 153, 204, 255, 255},
         {100, 204, 204, 255, 255}}, // 8
        {{0, 255, 242, 0, 255}, {45, 255, 122, 0, 255}, {70, 255, 3, 0, 255}, {100, 77, 8, 8, 255}}, // 9
        {{0, 132, 136, 196, 255}, {53, 212, 222, 255, 255}, {83, 212, 222, 255, 255}, {100, 150, 171, 148, 255}}, // 10
        {{0, 221, 235, 207, 255}, {50, 156, 184, 110, 255}, {100, 21, 107, 19, 255}}, // 11
        {{0, 51, 153, 255, 255},
         {16, 0, 204, 204, 255},
         {47, 153, 153, 255, 255},
         {60, 46, 103, 146, 255},
         {71, 51, 51, 204, 255},
         {81, 17, 112, 255, 255},
         {100, 0, 102, 153, 255}}, // 12
        {{0, 251, 234, 199, 255},
         {18, 254, 231, 242, 255},
         {36, 250, 199, 125, 255},
         {61, 251, 169, 125, 255},
         {82, 251, 212, 156, 255},
         {100, 254, 231, 242, 255}}, // 13
        {{0, 255, 239, 209, 255}, {65, 240, 235, 213, 255}, {100, 209, 195, 159, 255}}, // 14
        {{0, 214, 177, 156, 255}, {30, 212, 158, 108, 255}, {70, 166, 85, 40, 255}, {100, 102, 48, 18, 255}}, // 15
        {{0, 166, 3, 171, 255},
         {21, 8, 25, 251, 255},
         {35, 26, 141, 72, 255},
         {52, 255, 255, 0, 255},
         {73, 238, 63, 23, 255},
         {88, 232, 23, 102, 255},
         {100, 166, 3, 171, 255}}, // 16
        {{0, 255, 51, 153, 255},
         {25, 255, 102, 51, 255},
         {50, 255, 255, 0, 255},
         {75, 26, 167, 143, 255},
         {100, 51, 102, 255, 255}}, // 17
        {{0, 230, 220, 172, 255},
         {12, 230, 215, 138, 255},
         {30, 199, 172, 76, 255},
         {45, 230, 215, 138, 255},
         {77, 199, 172, 76, 255},
         {100, 230, 220, 172, 255}}, // 18
        {{0, 230, 220, 174, 255},
         {13, 189, 146, 42, 255},
         {21, 189, 146, 42, 255},
         {63, 251, 228, 174, 255},
         {67, 189, 146, 42, 255},
         {69, 131, 94, 23, 255},
         {82, 162, 137, 73, 255},
         {100, 250, 227, 183, 255}}, // 19
        {{0, 130, 86, 0, 255},
         {13, 255, 168, 0, 255},
         {28, 130, 86, 0, 255},
         {43, 255, 168, 0, 255},
         {58, 130, 86, 0, 255},
         {72, 255, 168, 0, 255},
         {87, 130, 86, 0, 255},
         {100, 255, 168, 0, 255}}, // 20
        {{0, 255, 255, 255, 255},
         {16, 31, 31, 31, 255},
         {18, 255, 255, 255, 255},
         {42, 99, 99, 99, 255},
         {53, 207, 207, 207, 255},
         {66, 207, 207, 207, 255},
         {76, 31, 31, 31, 255},
         {79, 255, 255, 255, 255},
         {100, 127, 127, 127, 255}}, // 21
        {{0, 203, 203, 203, 255},
         {13, 95, 95, 95, 255},
         {21, 95, 95, 95, 255},
         {63, 255, 255, 255, 255},
         {67, 178, 178, 178, 255},
         {69, 41, 41, 41, 255},
         {82, 119, 119, 119, 255},
         {100, 234, 234, 234, 255}}, // 22
        {{0, 255, 255, 255, 255},
         {7, 230, 230, 230, 255},
         {32, 125, 132, 150, 255},
         {47, 230, 230, 230, 255},
         {85, 125, 132, 150, 255},
         {100, 230, 230, 230, 255}}, // 23
        {{0, 0, 0, 130, 255},
         {13, 0, 71, 255, 255},
         {28, 0, 0, 130, 255},
         {43, 0, 71, 255, 255},
         {58, 0, 0, 130, 255},
         {72, 0, 71, 255, 255},
         {87, 0, 0, 130, 255},
         {100, 0, 71, 255, 255}}, // 24
    };
    if (aPreset < 1 || aPreset > 24)
        return {};
    return kPresets[aPreset - 1];
}

float QDXFillTransparency(float aValue)
{
    // A value out of range counts as opaque. The slack up to 1.001 lets a full transparency with a
    // small float error through instead of turning it into 0.
    return aValue < 0.0f || aValue > 1.001f ? 0.0f : aValue;
}

BYTE QDXGradientAlpha(float aTransparency)
{
    // Transparency 0 gives alpha 255 and 1 gives 0. A value slightly over 1, which
    // QDXFillTransparency lets pass, falls below zero and is clamped, since a BYTE would wrap it
    // to nearly opaque.
    const int alpha = QDXFloatToInt(255.0f - aTransparency * 255.0f);
    return BYTE(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
}

// Works in three stages: colour type selects the base stops, style and variant set angle or path
// and rearrange the stops, and version decides whether a closing stop is added. An unknown colour
// type leaves the list empty, which the later stages accept.
QDXPptGradient QDXBuildGradient(const QDXPptGradientSource& aSource)
{
    QDXPptGradient g;
    g.colorType = int16_t(aSource.colorType);
    g.style = int16_t(aSource.style);
    g.variant = DWORD(aSource.variant);
    const BYTE alpha = QDXGradientAlpha(aSource.transparency);
    std::vector<QDXFillStop> stops;
    switch (aSource.colorType) {
    case 1: {
        // The second colour of a one-colour gradient is a grey set by degree: 0 is black and 1 is
        // white.
        const BYTE grey = BYTE(QDXFloatToInt(aSource.degree * 255.0f));
        stops = {Stop(0, aSource.foreColor, alpha), Stop(100, RGB(grey, grey, grey), alpha)};
        break;
    }
    case 2:
    case 4:
        stops = {Stop(0, aSource.foreColor, alpha), Stop(100, aSource.backColor, alpha)};
        break;
    case 3:
        stops = QDXPresetGradientStops(aSource.preset);
        // Preset stops come with alpha 255, so the shape's own transparency has to be written into
        // them.
        for (QDXFillStop& s : stops)
            s.extra = alpha;
        break;
    default:
        break;
    }
    // Keeps the list as it was before rearranging, because the closing stop needs its first colour
    // and MirrorB or Reversed puts another one in front. Two stops with variant 3 in version 11
    // end as 0, 50, 50, 100, 100.
    const std::vector<QDXFillStop> built = stops;
    // Rows are styles 1 to 4. Variants 1 and 3 take the first angle, 2 and 4 the second; 3 and 4
    // also mirror the stops. Style 3 with variant 4 gives 225 degrees and MirrorB.
    static const float kAngles[4][2] = {{90, 270}, {0, 180}, {45, 225}, {135, 315}};
    static const int16_t kCornerKinds[4] = {5, 4, 2, 1};
    const int v = aSource.variant;
    if (aSource.style >= 1 && aSource.style <= 4 && v >= 1 && v <= 4) {
        g.angle = kAngles[aSource.style - 1][(v - 1) % 2];
        if (v == 3)
            stops = MirrorA(stops);
        else if (v == 4)
            stops = MirrorB(stops);
    } else if (aSource.style == 5 && v >= 1 && v <= 4) {
        // Style 5 changes only the path kind with the variant and leaves the stops in order; kind
        // 3 is kept for style 7.
        g.shading = 2;
        g.pathKind = kCornerKinds[v - 1];
    } else if (aSource.style == 7 && v >= 1 && v <= 4) {
        g.shading = 2;
        g.pathKind = 3;
        if (v == 2)
            stops = Reversed(stops);
    }
    // Before PowerPoint 12 the list closes with the first colour again: 2n + 1 stops at most.
    if (aSource.version < 12 && !built.empty())
        stops.push_back(At(built.front(), 100));
    g.stops = std::move(stops);
    return g;
}

int16_t QDXShadowTypeOf(int16_t aType, float aOffsetX, float aOffsetY)
{
    // A type other than -2 is taken as it is. For -2 the offsets decide: 0, 0 and 1, 1 leave it at
    // -2, while 3, 2 gives -1.
    if (aType != -2)
        return aType;
    if ((aOffsetX == 0 && aOffsetY == 0) || (aOffsetX == 1 && aOffsetY == 1))
        return -2;
    return -1;
}

// Reads a slide link from a sub-address of three parts separated by commas, with the slide number
// in the middle. "256,3,Title" gives slideIndex 2, with code 14 when the address is empty and 13
// otherwise. Anything else gets code 7.
QDXPptHyperlink QDXReadHyperlinkParts(const std::u16string& aAddress, const std::string& aSubAddress)
{
    QDXPptHyperlink link;
    link.address = aAddress;
    const size_t first = aSubAddress.find(',');
    const size_t second = first == std::string::npos ? std::string::npos : aSubAddress.find(',', first + 1);
    // Needs a second comma and one to nine characters between the two. Nine digits at most fit an
    // int, so atoi cannot overflow.
    if (second != std::string::npos && second > first + 1 && second - first - 1 <= 9) {
        const std::string number = aSubAddress.substr(first + 1, second - first - 1);
        if (number.find_first_not_of("0123456789") == std::string::npos) {
            link.slideIndex = std::atoi(number.c_str()) - 1;
            link.code = aAddress.empty() ? 14 : 13;
            return link;
        }
    }
    link.code = 7;
    return link;
}

std::vector<QDXTextPiece> QDXSplitTextRange(const std::u16string& aText, const QDXTextRangeKind& aKind)
{
    std::vector<QDXTextPiece> out;
    // Recursion starts with the whole text at depth 0; empty text gives no pieces.
    Split(aText, 0, aText.size(), aKind, 0, out);
    return out;
}

// Folds the behaviours into *aEffect in list order, so a later one overwrites property and the
// values an earlier one set. An effect type is inferred from the pattern of behaviours only while
// effectType is still 0; a type that was already read stays.
void QDXApplyBehaviors(const std::vector<QDXPptBehavior>& aBehaviors, DWORD aSchemeColor6, QDXPptEffectValues* aEffect)
{
    if (aEffect == nullptr)
        return;
    const size_t count = aBehaviors.size();
    for (size_t i = 0; i < count; ++i) {
        const QDXPptBehavior& b = aBehaviors[i];
        QDXTrace("CQDXImpShapesOfPP::ReadBehaviors(). Behavior index:%ld,Type:%d", long(i + 1), b.type);
        switch (b.type) {
        case 4:
            // Type 52 is recognised by its fourth and last behaviour, so the position and the
            // count both have to match.
            if (count == 4 && i == 3 && aEffect->effectType == 0)
                aEffect->effectType = 52;
            break;
        case 5: {
            aEffect->property = b.property;
            // Property 8 leads to type 150 here when it is the sole behaviour; in case 8 it has to
            // be the first of two.
            if (count == 1 && b.property == 8 && aEffect->effectType == 0)
                aEffect->effectType = 150;
            float v;
            // For effect 57 a numeric target replaces the property stored above with 106, so
            // propertyValue then holds float bits, as it does for property 106 in case 8.
            if (b.toIsString && aEffect->effectType == 57 && ParseFloat(b.toString, &v)) {
                aEffect->propertyValue = FloatBits(v);
                aEffect->property = 106;
            }
            break;
        }
        case 8: {
            aEffect->property = b.property;
            if (b.property == 8 && count == 2 && i == 0 && aEffect->effectType == 0)
                aEffect->effectType = 150;
            // Properties 100, 103 and 109 are switches collected as bits 1, 2 and 4 of
            // propertyValue: 100 and 103 both positive add up to 3. They are added to what is
            // already there, so the caller's starting value matters.
            const bool positive = !b.toIsString && b.toInteger > 0;
            if (b.property == 100 && positive)
                aEffect->propertyValue |= 1;
            else if (b.property == 103 && positive)
                aEffect->propertyValue |= 2;
            else if (b.property == 109 && positive)
                aEffect->propertyValue |= 4;
            else if (b.property == 101)
                aEffect->colorTo = b.toIsString && b.toString.empty() ? aSchemeColor6 : DWORD(b.toInteger);
            else if ((b.property == 104 || b.property == 112) && b.toIsString)
                aEffect->propertyText = b.toString;
            float v;
            // Assigns the whole field, so flag bits gathered earlier are replaced by the float.
            if (b.property == 106 && b.toIsString && ParseFloat(b.toString, &v))
                aEffect->propertyValue = FloatBits(v);
            break;
        }
        default:
            break;
        }
    }
}

namespace {
// One row covers an inclusive range of shape types sharing an adjustment count. Rows are searched
// from the top and the first match wins, so ranges within a table should not overlap. Rows that
// store a different type cover a single type.
struct QDXAdjustRow
{
    int first, last; // types first..last
    int count;
    int storedAs; // 0: kept
};

// Version above 11.
const QDXAdjustRow kAdjustV12[] = {
    {-1, 1, 0, 0},    {4, 4, 0, 0},     {8, 9, 0, 0},     {12, 12, 0, 0},   {22, 22, 0, 0},   {42, 42, 0, 0},
    {61, 90, 0, 0},   {138, 140, 0, 0}, {143, 146, 0, 0}, {169, 202, 0, 0}, {204, 221, 0, 0}, {21, 21, 0, 213},
    {2, 2, 1, 0},     {5, 7, 1, 0},     {10, 11, 1, 0},   {13, 15, 1, 0},   {17, 17, 1, 0},   {19, 19, 1, 0},
    {23, 24, 1, 0},   {26, 30, 1, 0},   {51, 52, 1, 0},   {91, 91, 1, 0},   {93, 96, 1, 0},   {101, 102, 1, 0},
    {125, 137, 1, 0}, {141, 141, 1, 0}, {147, 151, 1, 0}, {155, 155, 1, 0}, {158, 158, 1, 0}, {160, 160, 1, 0},
    {163, 165, 1, 0}, {203, 203, 1, 0}, {3, 3, 1, 203},   {16, 16, 1, 204}, {18, 18, 1, 205}, {92, 92, 1, 206},
    {20, 20, 2, 0},   {25, 25, 2, 0},   {31, 38, 2, 0},   {41, 41, 2, 0},   {50, 50, 2, 0},   {97, 98, 2, 0},
    {103, 108, 2, 0}, {142, 142, 2, 0}, {152, 154, 2, 0}, {156, 157, 2, 0}, {159, 159, 2, 0}, {161, 162, 2, 0},
    {167, 167, 2, 0}, {49, 49, 2, 210}, {45, 48, 3, 0},   {60, 60, 3, 0},   {99, 100, 3, 0},  {166, 166, 3, 0},
    {168, 168, 3, 0}, {39, 39, 3, 207}, {40, 40, 3, 208}, {43, 43, 3, 209}, {44, 44, 3, 212}, {53, 58, 4, 0},
    {109, 110, 4, 0}, {113, 114, 4, 0}, {117, 118, 4, 0}, {121, 122, 4, 0}, {59, 59, 4, 211}, {111, 111, 6, 0},
    {115, 115, 6, 0}, {119, 119, 6, 0}, {123, 123, 6, 0}, {112, 112, 8, 0}, {116, 116, 8, 0}, {120, 120, 8, 0},
    {124, 124, 8, 0},
};

// Version 11 or below.
const QDXAdjustRow kAdjustV11[] = {
    {-1, 1, 0, 0},    {4, 4, 0, 0},     {8, 9, 0, 0},     {12, 12, 0, 0},   {21, 22, 0, 0},   {42, 42, 0, 0},
    {61, 90, 0, 0},   {92, 92, 0, 0},   {138, 140, 0, 0}, {143, 146, 0, 0}, {169, 202, 0, 0}, {2, 3, 1, 0},
    {5, 7, 1, 0},     {10, 11, 1, 0},   {13, 19, 1, 0},   {23, 24, 1, 0},   {26, 30, 1, 0},   {51, 52, 1, 0},
    {91, 91, 1, 0},   {93, 96, 1, 0},   {101, 102, 1, 0}, {125, 137, 1, 0}, {141, 141, 1, 0}, {147, 151, 1, 0},
    {155, 155, 1, 0}, {158, 158, 1, 0}, {160, 160, 1, 0}, {163, 165, 1, 0}, {203, 203, 1, 0}, {20, 20, 2, 0},
    {25, 25, 2, 0},   {31, 38, 2, 0},   {41, 41, 2, 0},   {49, 50, 2, 0},   {97, 98, 2, 0},   {103, 108, 2, 0},
    {142, 142, 2, 0}, {152, 154, 2, 0}, {156, 157, 2, 0}, {159, 159, 2, 0}, {161, 162, 2, 0}, {167, 167, 2, 0},
    {39, 40, 3, 0},   {43, 48, 3, 0},   {60, 60, 3, 0},   {99, 100, 3, 0},  {166, 166, 3, 0}, {168, 168, 3, 0},
    {53, 59, 4, 0},   {109, 110, 4, 0}, {113, 114, 4, 0}, {117, 118, 4, 0}, {121, 122, 4, 0}, {111, 111, 6, 0},
    {115, 115, 6, 0}, {119, 119, 6, 0}, {123, 123, 6, 0}, {112, 112, 8, 0}, {116, 116, 8, 0}, {120, 120, 8, 0},
    {124, 124, 8, 0},
};
} // namespace

int QDXAutoShapeAdjustmentCount(int aVersion, int aAutoShapeType, int* aStoredType)
{
    // Set before the search so that a type without a row, or with storedAs 0, is stored unchanged.
    if (aStoredType != nullptr)
        *aStoredType = aAutoShapeType;
    // The version changes the result for some types: 92 has one adjustment and is stored as 206
    // above version 11, but has none and stays 92 at 11 or below. Type 3 has one in both, stored
    // as 203 only above 11.
    const bool v12 = aVersion > 11;
    const QDXAdjustRow* rows = v12 ? kAdjustV12 : kAdjustV11;
    const size_t count = v12 ? std::size(kAdjustV12) : std::size(kAdjustV11);
    for (size_t i = 0; i < count; ++i) {
        if (aAutoShapeType >= rows[i].first && aAutoShapeType <= rows[i].last) {
            if (rows[i].storedAs != 0 && aStoredType != nullptr)
                *aStoredType = rows[i].storedAs;
            return rows[i].count;
        }
    }
    // A type missing from the table gives the same 0 as a listed type without adjustments, so the
    // caller cannot tell the two apart.
    return 0;
}

// Covers types 105 to 124 and agrees with the counts in both tables above; a change to one has to
// be made in the other.
int QDXCalloutAdjustmentCount(int aAutoShapeType)
{
    if (aAutoShapeType < 105 || aAutoShapeType > 124)
        return 0;
    if (aAutoShapeType <= 108)
        return 2;
    // Type 119 is 10 past 109, and 10 % 4 is 2, so it has 6 adjustments; type 120 leaves 3 and has
    // 8.
    const int inBlock = (aAutoShapeType - 109) % 4; // each block of four from 109: 4, 4, 6, 8
    return inBlock == 2 ? 6 : (inBlock == 3 ? 8 : 4);
}
