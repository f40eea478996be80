/*
 * Reads one PowerPoint shape through the named properties of its automation object and returns
 * plain records for line, fill, shadow, 3-D, animation and mouse actions. A reader fetches its
 * sub-object, gives up early with a mostly default record when nothing is worth reading, and
 * otherwise copies values one by one. Decisions that need no automation, such as gradient stops,
 * mixed shadows and hyperlink codes, are left to the pure functions of the read steps. The
 * combined entry at the end runs the six readers independently, so an exception in one costs that
 * record and raises a count. Across the code -2 stands for a mixed or undefined value.
 */
#include "import/ppt/QDXPptShapeReaders.h"

#include <string>

#include "util/QDXTrace.h"

namespace {
bool IsOneOf(int aValue, std::initializer_list<int> aValues)
{
    for (int v : aValues)
        if (v == aValue)
            return true;
    return false;
}

// The shape types whose line, fill and shadow are not read.
bool KeepsFormats(int aType, bool aFill)
{
    // Type 9 loses its fill alone: its line and shadow are still read.
    return IsOneOf(aType, {3, 7, 8, 10, 11, 12, 15, 16, 18, 19, 32}) || (aFill && aType == 9);
}

// True means the 3-D format is skipped. Type 1 is decided by its auto-shape type, so 1 with 13 is
// skipped and 1 with 5 is read; a type in neither test, such as 5, is read.
bool KeepsThreeD(const QDXPptShapeKind& aKind)
{
    if (IsOneOf(aKind.type, {2, 3, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18, 19, 32, -2}))
        return true;
    if (aKind.type != 1)
        return false;
    const int a = aKind.autoShapeType;
    return (a >= 13 && a <= 17) || (a >= 25 && a <= 27) || IsOneOf(a, {65, 66, 68, 86, 87, 138}) ||
           (a >= 77 && a <= 80) || (a >= 97 && a <= 102) || (a >= 109 && a <= 136);
}

// The default stands if GetInt leaves the variable unwritten. The cast keeps 16 bits, so values
// must lie within -32768..32767 to survive.
int16_t Short(IQDXPptObject& aObject, const char* aName, int16_t aDefault)
{
    int v = aDefault;
    aObject.GetInt(aName, &v);
    return int16_t(v);
}

int Int(IQDXPptObject& aObject, const char* aName)
{
    int v = 0;
    aObject.GetInt(aName, &v);
    return v;
}

// Office's true is -1, and the records store flags as 0 or 1, so anything nonzero, a mixed -2
// included, becomes 1.
DWORD Flag(IQDXPptObject& aObject, const char* aName)
{
    return Int(aObject, aName) != 0 ? 1 : 0;
}

float Float(IQDXPptObject& aObject, const char* aName)
{
    float v = 0;
    aObject.GetFloat(aName, &v);
    return v;
}

DWORD Color(IQDXPptObject& aObject, const char* aName)
{
    DWORD v = 0;
    aObject.GetColor(aName, &v);
    return v;
}

// A mixed state (-2) counts as visible.
bool Visible(IQDXPptObject& aObject)
{
    return Int(aObject, "Visible") != 0;
}

// A UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two. Digits and commas
// pass unchanged, which is what the sub-address parser splits on.
std::string Narrow(const std::u16string& aText)
{
    std::string out;
    for (char16_t c : aText)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// A missing item, or a kind outside 0..7, leaves the action at -2 (none). Kind 7 is not settled
// until the hyperlink's two address parts have been examined.
QDXPptAction ReadAction(IQDXPptObject& aSettings, int aItem)
{
    QDXPptAction action;
    const std::string name = "Item(" + std::to_string(aItem) + ")";
    std::unique_ptr<IQDXPptObject> setting = aSettings.GetObject(name.c_str());
    if (setting == nullptr)
        return action;
    const int kind = Int(*setting, "Action");
    if (kind >= 0 && kind <= 6) {
        action.action = int16_t(kind);
    } else if (kind == 7) {
        QDXTrace("CQDXImpShapesOfPP::ReadHyperlink(). ");
        std::unique_ptr<IQDXPptObject> link = setting->GetObject("Hyperlink");
        if (link == nullptr) {
            // 255 is also the starting code of QDXPptHyperlink; the address stays empty.
            action.action = 255;
            return action;
        }
        std::u16string address, sub;
        link->GetText("Address", &address);
        link->GetText("SubAddress", &sub);
        const QDXPptHyperlink parts = QDXReadHyperlinkParts(address, Narrow(sub));
        action.action = int16_t(parts.code);
        action.address = parts.address;
        // Other codes leave the record's slide index at 0 instead of taking the -1 that marks "no
        // slide" in the parts.
        if (parts.code == 13 || parts.code == 14)
            action.slideIndex = parts.slideIndex;
    }
    return action;
}

// Stops an exception of any type from reaching the later steps. The callers' lambdas assign their
// record after the reader returns, so a throw halfway discards the partial values and leaves the
// field as it was.
template <typename T>
void Step(const char* aName, T aRead, int* aFailures)
{
    try {
        aRead();
    } catch (...) {
        QDXTrace("CQDXImpShapesOfPP::ReadShapeInfo(). %s.Exception", aName);
        ++*aFailures;
    }
}
} // namespace

QDXPptLine QDXReadLineFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind)
{
    QDXTrace("CQDXImpShapesOfPP::ReadLineFormat(). ");
    QDXPptLine line;
    if (KeepsFormats(aKind.type, false))
        return line;
    std::unique_ptr<IQDXPptObject> format = aShape.GetObject("Line");
    if (format == nullptr)
        return line;
    // The style is tested before visibility: an undefined style returns with visible still at its
    // default 1, while a hidden line below keeps its style and gets visible 0.
    line.lineStyle = Short(*format, "Style", -2);
    if (line.lineStyle == -2)
        return line;
    if (!Visible(*format)) {
        line.visible = 0;
        return line;
    }
    line.visible = 1;
    line.pattern = Short(*format, "Pattern", -2);
    line.dashStyle = Short(*format, "DashStyle", -2);
    // An undefined dash style is stored as 1, solid; an undefined pattern stays -2.
    if (line.dashStyle == -2)
        line.dashStyle = 1;
    line.weight = Float(*format, "Weight");
    line.backColor = Color(*format, "BackColor");
    line.foreColor = Color(*format, "ForeColor");
    line.transparency = Float(*format, "Transparency");
    line.beginStyle = Short(*format, "BeginArrowheadStyle", 0);
    // With a mixed arrowhead style the length and width are not asked for and stay 0; the end
    // arrowhead follows the same rule.
    if (line.beginStyle != -2) {
        line.beginLength = DWORD(Int(*format, "BeginArrowheadLength"));
        line.beginWidth = DWORD(Int(*format, "BeginArrowheadWidth"));
    }
    line.endStyle = Short(*format, "EndArrowheadStyle", 0);
    if (line.endStyle != -2) {
        line.endLength = DWORD(Int(*format, "EndArrowheadLength"));
        line.endWidth = DWORD(Int(*format, "EndArrowheadWidth"));
    }
    return line;
}

QDXPptFill QDXReadFillFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind)
{
    QDXTrace("CQDXImpShapesOfPP::ReadFillFormat(). ");
    QDXPptFill fill;
    if (KeepsFormats(aKind.type, true))
        return fill;
    std::unique_ptr<IQDXPptObject> format = aShape.GetObject("Fill");
    if (format == nullptr)
        return fill;
    // A hidden fill gets -2 whatever its real type, which sends it to the default case below.
    fill.type = Visible(*format) ? Short(*format, "Type", 0) : int16_t(-2);
    switch (fill.type) {
    case 1:
        fill.color.rgb = Color(*format, "ForeColor");
        fill.solidTransparency = Float(*format, "Transparency");
        break;
    case 2:
        fill.pattern = Short(*format, "Pattern", 0);
        fill.foreColor = Color(*format, "ForeColor");
        fill.backColor = Color(*format, "BackColor");
        break;
    case 3: {
        QDXTrace("CCQDXImpShapesOfPP::ReadGradientFill(). ");
        // The braces zero the fields, since the struct has no defaults and just one of degree,
        // back colour or preset is read, depending on the colour type.
        QDXPptGradientSource source{};
        source.colorType = Int(*format, "GradientColorType");
        source.style = Int(*format, "GradientStyle");
        source.variant = Int(*format, "GradientVariant");
        // Passed on as read; the range filter further down applies to the fill's own transparency,
        // not to this value.
        source.transparency = Float(*format, "Transparency");
        source.version = aKind.version;
        source.foreColor = Color(*format, "ForeColor");
        if (source.colorType == 1)
            source.degree = Float(*format, "GradientDegree");
        else if (source.colorType == 2 || source.colorType == 4)
            source.backColor = Color(*format, "BackColor");
        else if (source.colorType == 3)
            source.preset = Int(*format, "PresetGradientType");
        fill.gradient = QDXBuildGradient(source);
        break;
    }
    case 4:
        fill.presetTexture = Int(*format, "PresetTexture");
        break;
    // Types without a case, such as 6 (picture), and hidden fills keep their type and get nothing
    // more than the transparency below.
    default:
        break;
    }
    // Runs for hidden fills too. A value of 1.0005 is kept, 1.2 becomes 0; solidTransparency above
    // holds the unfiltered reading.
    fill.transparency = QDXFillTransparency(Float(*format, "Transparency"));
    return fill;
}

QDXPptShadow QDXReadShadowFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind)
{
    QDXTrace("CQDXImpShapesOfPP::ReadShadowFormat(). ");
    QDXPptShadow shadow;
    if (KeepsFormats(aKind.type, false))
        return shadow;
    std::unique_ptr<IQDXPptObject> format = aShape.GetObject("Shadow");
    if (format == nullptr || !Visible(*format))
        return shadow;
    shadow.type = Short(*format, "Type", -2);
    shadow.offsetX = Float(*format, "OffsetX");
    shadow.offsetY = Float(*format, "OffsetY");
    // Offsets must be read before this point because they decide the type: a mixed shadow at (3,
    // 3) becomes -1, one at (0, 0) or (1, 1) stays -2. Either way its colour, transparency and
    // obscured flag keep their defaults.
    if (shadow.type == -2) {
        shadow.type = QDXShadowTypeOf(shadow.type, shadow.offsetX, shadow.offsetY);
        return shadow;
    }
    shadow.obscured = Flag(*format, "Obscured");
    shadow.color = Color(*format, "ForeColor");
    shadow.transparency = Float(*format, "Transparency");
    return shadow;
}

QDXPptThreeD QDXReadThreeDFormat(IQDXPptObject& aShape, const QDXPptShapeKind& aKind)
{
    QDXTrace("CQDXImpShapesOfPP::ReadThreeDFormat(). ");
    QDXPptThreeD d;
    if (aKind.backgroundOrMaster || KeepsThreeD(aKind))
        return d;
    std::unique_ptr<IQDXPptObject> format = aShape.GetObject("ThreeD");
    if (format == nullptr || !Visible(*format))
        return d;
    d.preset = Short(*format, "PresetThreeDFormat", -2);
    // Version 12 reads on even with preset 0, an older version needs a nonzero preset, and a newer
    // one stops here. The preset is already stored by then, so test present, not preset, to learn
    // whether the rest was read.
    if (aKind.version > 12 || (aKind.version < 12 && d.preset == 0))
        return d;
    d.present = 1;
    d.version = BYTE(aKind.version);
    d.perspective = Flag(*format, "Perspective");
    d.extrusionColor = Color(*format, "ExtrusionColor");
    d.depth = Float(*format, "Depth");
    d.extrusionColorType = Short(*format, "ExtrusionColorType", 0);
    d.extrusionDirection = DWORD(Int(*format, "PresetExtrusionDirection"));
    d.lightingDirection = Short(*format, "PresetLightingDirection", 0);
    d.lightingSoftness = Short(*format, "PresetLightingSoftness", 0);
    d.material = Short(*format, "PresetMaterial", 0);
    d.rotationX = Float(*format, "RotationX");
    d.rotationY = Float(*format, "RotationY");
    // Versions before 12 end with the X and Y rotation; Z rotation, camera, bevels, contour and
    // the newer lighting values stay 0.
    if (aKind.version < 12)
        return d;
    d.rotationZ = Float(*format, "RotationZ");
    d.camera = Short(*format, "PresetCamera", 0);
    d.bevelTopType = Short(*format, "BevelTopType", 0);
    d.bevelTopInset = Float(*format, "BevelTopInset");
    d.bevelTopDepth = Float(*format, "BevelTopDepth");
    d.bevelBottomType = Short(*format, "BevelBottomType", 0);
    d.bevelBottomInset = Float(*format, "BevelBottomInset");
    d.bevelBottomDepth = Float(*format, "BevelBottomDepth");
    d.contourWidth = Float(*format, "ContourWidth");
    d.contourColor = Color(*format, "ContourColor");
    d.presetLighting = DWORD(Int(*format, "PresetLighting"));
    d.lightAngle = Float(*format, "LightAngle");
    return d;
}

QDXPptAnimationSettings QDXReadAnimationSettings(IQDXPptObject& aShape)
{
    QDXTrace("CQDXImpShapesOfPP::ReadAnimationSettings(). ");
    QDXPptAnimationSettings a;
    std::unique_ptr<IQDXPptObject> settings = aShape.GetObject("AnimationSettings");
    if (settings == nullptr || Int(*settings, "Animate") == 0)
        return a;
    a.entryEffect = Int(*settings, "EntryEffect");
    // Mixed and absent effects are both stored as 0 with animate still 0, so a record with animate
    // 1 has a usable entry effect.
    if (a.entryEffect == -2 || a.entryEffect == 0) {
        a.entryEffect = 0;
        return a;
    }
    a.animate = 1;
    a.animateBackground = Flag(*settings, "AnimateBackground");
    a.animateTextInReverse = Flag(*settings, "AnimateTextInReverse");
    a.dimColor = Color(*settings, "DimColor");
    a.advanceTime = Float(*settings, "AdvanceTime");
    a.advanceMode = Int(*settings, "AdvanceMode");
    a.afterEffect = Int(*settings, "AfterEffect");
    a.order = Int(*settings, "AnimationOrder");
    a.chartUnitEffect = Int(*settings, "ChartUnitEffect");
    a.textLevelEffect = Int(*settings, "TextLevelEffect");
    a.textUnitEffect = Int(*settings, "TextUnitEffect");
    return a;
}

// Item 1 is the mouse click, item 2 the mouse over. The pair is returned whole, so an exception
// while reading the second also loses the first.
QDXPptActionPair QDXReadActionSettings(IQDXPptObject& aObject)
{
    QDXPptActionPair pair;
    std::unique_ptr<IQDXPptObject> settings = aObject.GetObject("ActionSettings");
    if (settings == nullptr)
        return pair;
    pair.click = ReadAction(*settings, 1);
    pair.over = ReadAction(*settings, 2);
    return pair;
}

// No step uses another's result, so their order does not matter. A failed step leaves a record
// that looks like one skipped on purpose; failedSteps tells that something failed, and the trace
// names which step.
QDXPptShapeFormats QDXReadShapeFormats(IQDXPptObject& aShape, const QDXPptShapeKind& aKind)
{
    QDXPptShapeFormats f;
    Step(
        "ReadLineFormat", [&] { f.line = QDXReadLineFormat(aShape, aKind); }, &f.failedSteps);
    Step(
        "ReadFillFormat", [&] { f.fill = QDXReadFillFormat(aShape, aKind); }, &f.failedSteps);
    Step(
        "ReadShadowFormat", [&] { f.shadow = QDXReadShadowFormat(aShape, aKind); }, &f.failedSteps);
    Step(
        "ReadThreeDFormat", [&] { f.threeD = QDXReadThreeDFormat(aShape, aKind); }, &f.failedSteps);
    Step(
        "ReadAnimationSettings", [&] { f.animation = QDXReadAnimationSettings(aShape); }, &f.failedSteps);
    Step(
        "ReadActionSettings", [&] { f.actions = QDXReadActionSettings(aShape); }, &f.failedSteps);
    return f;
}
