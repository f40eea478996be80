#pragma once
// The rules the PowerPoint read steps apply to what automation answers: gradient stops from colours and presets,
// fill transparency, mixed shadows, hyperlink codes, run splitting and effect types from behaviours. Pure
// functions of their arguments; import thread.
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "import/ppt/QDXPptRecords.h"

// What ReadGradientFill reads of a gradient fill.
struct QDXPptGradientSource
{
    int colorType; // 1 one colour, 2 two colours, 3 preset, 4 multi-colour
    int style;
    int variant;
    int preset; // PresetGradientType, colour type 3
    DWORD foreColor;
    DWORD backColor;
    float degree; // GradientDegree, colour type 1
    float transparency; // the fill's
    int version; // PowerPoint's major version
};

// Stops, angle and path kind of a gradient. The list holds up to 2n + 1 stops for a preset of n.
QDXPptGradient QDXBuildGradient(const QDXPptGradientSource& aSource);
// A fill transparency below 0 or above 1.001 is stored as 0.
float QDXFillTransparency(float aValue);
// The alpha every stop of a gradient of transparency T gets: 255 - T x 255, within 0..255.
BYTE QDXGradientAlpha(float aTransparency);
// The stops of preset 1..24 (alpha 255); empty for any other.
std::vector<QDXFillStop> QDXPresetGradientStops(int aPreset);

// The type a shadow keeps: a mixed type (-2) with offsets other than (0, 0) and (1, 1) becomes -1.
int16_t QDXShadowTypeOf(int16_t aType, float aOffsetX, float aOffsetY);

// The action a hyperlink gives: 13 (address and slide) or 14 (slide alone) when the sub-address reads
// "first,number,rest", the slide index being number - 1; else 7 with the address.
struct QDXPptHyperlink
{
    int code = 255;
    std::u16string address;
    int slideIndex = -1;
};
QDXPptHyperlink QDXReadHyperlinkParts(const std::u16string& aAddress, const std::string& aSubAddress);

// A piece of a text range that becomes one run record: its start (1-based, in the range's text) and length.
struct QDXTextPiece
{
    int start;
    int length;
};
struct QDXTextRangeKind
{
    int placeholderType = 0; // 13 slide number, 14 header, 15 footer, 16 date
    bool masterMode = false;
    int version = 12;
};
// Cuts a one-run, one-line range at breaks (left out) and at changes of character class, as ReadTextRun does.
std::vector<QDXTextPiece> QDXSplitTextRange(const std::u16string& aText, const QDXTextRangeKind& aKind);

// One behaviour of an effect, as ReadBehaviors sees it.
struct QDXPptBehavior
{
    int type; // 1 motion, 2 colour, 3 scale, 4 rotation, 5 property, 8 set
    int property;
    bool toIsString;
    int toInteger;
    std::u16string toString;
};
struct QDXPptEffectValues
{
    int effectType = 0;
    int property = 0;
    DWORD propertyValue = 0;
    DWORD colorTo = 0;
    std::u16string propertyText;
};
// Applies the behaviours in order; aSchemeColor6 stands in for an empty colour value.
void QDXApplyBehaviors(const std::vector<QDXPptBehavior>& aBehaviors, DWORD aSchemeColor6, QDXPptEffectValues* aEffect);

// The adjustment count of an auto shape and the type it is stored as: version above 11 renumbers some types
// (3 becomes 203, 21 becomes 213, ...); types outside the version's table get 0 and keep their number.
int QDXAutoShapeAdjustmentCount(int aVersion, int aAutoShapeType, int* aStoredType);
// A callout's adjustment count by its auto-shape type (105..124; 0 outside).
int QDXCalloutAdjustmentCount(int aAutoShapeType);
