/*
 * Turns the colour elements of presentation parts into plain RGBA values. A context owns one
 * colour scheme, which starts with default colours and holds the slots plus the map from a
 * master's colour names to them. QDXReadPptxColor takes a base colour from the scheme or a hex
 * value, then runs the element's children over it in document order, moving between RGB and HSL as
 * each modifier needs. The map is consulted only while the scheme's m_bValid is set.
 */
#include "import/pptx/QDXPptxColor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "import/pptx/QDXXmlDom.h"

namespace {

COLORREF ColorRgb(int aRed, int aGreen, int aBlue)
{
    return COLORREF(aRed & 0xFF) | (COLORREF(aGreen & 0xFF) << 8) | (COLORREF(aBlue & 0xFF) << 16);
}

// 0xRRGGBB as written in a part, to COLORREF.
COLORREF ColorFromHex(int aHex)
{
    return ColorRgb((aHex >> 16) & 0xFF, (aHex >> 8) & 0xFF, aHex & 0xFF);
}

// The returned pointer looks into aScheme and lives only as long as it does. With aLinks false the
// two hyperlink slots are passed over, so QDXReadPptxColor sends "hlink" and "folHlink" through
// the colour map instead of straight to their slots.
const COLORREF* SchemeSlot(const QDXPptxColorScheme* aScheme, const std::string& aName, bool aLinks)
{
    struct Slot
    {
        const char* name;
        COLORREF QDXPptxColorScheme::*field;
    } slots[] = {{"dk1", &QDXPptxColorScheme::dk1},         {"lt1", &QDXPptxColorScheme::lt1},
                 {"dk2", &QDXPptxColorScheme::dk2},         {"lt2", &QDXPptxColorScheme::lt2},
                 {"accent1", &QDXPptxColorScheme::accent1}, {"accent2", &QDXPptxColorScheme::accent2},
                 {"accent3", &QDXPptxColorScheme::accent3}, {"accent4", &QDXPptxColorScheme::accent4},
                 {"accent5", &QDXPptxColorScheme::accent5}, {"accent6", &QDXPptxColorScheme::accent6},
                 {"hlink", &QDXPptxColorScheme::hlink},     {"folHlink", &QDXPptxColorScheme::folHlink}};
    for (const Slot& s : slots) {
        if ((aLinks || std::strcmp(s.name, "hlink") != 0 && std::strcmp(s.name, "folHlink") != 0) && aName == s.name)
            return &(aScheme->*s.field);
    }
    return nullptr;
}

int ClampInt(long long aValue)
{
    return int(std::clamp<long long>(aValue, INT_MIN, INT_MAX));
}

} // namespace

// The caller owns the result and gives it back with QDXFreeColorScheme, which also deletes the
// map. m_bValid is still 0 here, so mapped names do not resolve until it is set.
QDXPptxColorScheme* QDXNewColorScheme()
{
    QDXPptxColorScheme* scheme = new QDXPptxColorScheme{};
    scheme->m_pColorMap = new std::map<std::string, std::string>;
    QDXResetColorScheme(scheme);
    return scheme;
}

void QDXFreeColorScheme(QDXPptxColorScheme* aScheme)
{
    if (aScheme != nullptr)
        delete aScheme->m_pColorMap;
    delete aScheme;
}

void QDXResetColorScheme(QDXPptxColorScheme* aScheme)
{
    if (aScheme == nullptr)
        return;
    aScheme->m_bValid = 0;
    aScheme->accent1 = ColorFromHex(0x4A82BD);
    aScheme->accent2 = ColorFromHex(0xC6514A);
    aScheme->accent3 = ColorFromHex(0x9CBA5A);
    aScheme->accent4 = ColorFromHex(0x8465A5);
    aScheme->accent5 = ColorFromHex(0xB5A2C6);
    aScheme->accent6 = ColorFromHex(0xF79642);
    aScheme->lt1 = ColorFromHex(0xFFFFFF);
    aScheme->lt2 = ColorFromHex(0xEEECE1);
    aScheme->dk1 = ColorFromHex(0x000000);
    aScheme->dk2 = ColorFromHex(0x1E487C);
    aScheme->hlink = ColorFromHex(0x7474FF);
    aScheme->folHlink = ColorFromHex(0x862096);
    if (aScheme->m_pColorMap != nullptr)
        aScheme->m_pColorMap->clear();
}

bool QDXIsColorSchemeReady(const QDXPptxColorScheme* aScheme)
{
    return aScheme != nullptr && aScheme->m_pColorMap != nullptr;
}

QDXPptxContext* QDXNewPptxContext()
{
    QDXPptxContext* context = new QDXPptxContext{};
    context->m_pScheme = QDXNewColorScheme();
    return context;
}

void QDXFreePptxContext(QDXPptxContext*& aContext)
{
    if (aContext == nullptr)
        return;
    QDXFreeColorScheme(aContext->m_pScheme);
    delete aContext;
    aContext = nullptr;
}

// A context straight from QDXNewPptxContext does not pass: both its paths are still empty, and
// QDXReadPptxColor refuses it until they are filled.
bool QDXIsPptxContextReady(const QDXPptxContext* aContext)
{
    return aContext != nullptr && aContext->m_pScheme != nullptr && aContext->m_szPackage[0] != 0 &&
           aContext->m_szSlidePath[0] != 0;
}

// Text without a leading number gives 0, trailing characters are ignored, and a value beyond int
// stops at INT_MIN or INT_MAX instead of wrapping.
int QDXParseDecimal(const char* aText)
{
    return aText != nullptr ? ClampInt(std::strtoll(aText, nullptr, 10)) : 0;
}

int QDXParseHex(const char* aText)
{
    return aText != nullptr ? ClampInt(std::strtoll(aText, nullptr, 16)) : 0;
}

void QDXRgbBytesToHsl(BYTE aRed, BYTE aGreen, BYTE aBlue, float& aHue, float& aSat, float& aLum)
{
    float r = aRed / 255.0f, g = aGreen / 255.0f, b = aBlue / 255.0f;
    float max = std::max({r, g, b}), min = std::min({r, g, b});
    float l = (max + min) / 2, s = 0, h = 0;
    // With max and min apart neither divisor can be 0; greys keep saturation and hue 0. Pure red
    // has l = 0.5, s = 1 and h = 0 and leaves as 0, 100, 50.
    if (l != 0 && max != min)
        s = l <= 0.5f ? (max - min) / (max + min) : (max - min) / (2 - max - min);
    if (max != min) {
        // Between red and blue g - b is negative, so 360 is added: (255, 0, 128) gives about -30
        // and ends near 330.
        if (max == r)
            h = 60 * (g - b) / (max - min) + (g < b ? 360 : 0);
        else if (max == g)
            h = 60 * (b - r) / (max - min) + 120;
        else
            h = 60 * (r - g) / (max - min) + 240;
    }
    aHue = std::clamp(h, 0.0f, 360.0f);
    aSat = std::clamp(s, 0.0f, 1.0f) * 100;
    aLum = std::clamp(l, 0.0f, 1.0f) * 100;
}

void QDXHslToRgb(float aHue, float aSat, float aLum, BYTE& aRed, BYTE& aGreen, BYTE& aBlue)
{
    float l = aLum / 100, s = aSat / 100;
    if (s == 0) {
        // Channels are cut, not rounded, here and below: 50 percent grey is 127.5 and becomes 127.
        BYTE v = BYTE(std::clamp(l * 255, 0.0f, 255.0f));
        aRed = aGreen = aBlue = v;
        return;
    }
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    float h = aHue / 360;
    auto channel = [&](float t) {
        // For a hue of 0..360, t runs from -1/3 to 4/3, so one step either way brings it back into
        // 0..1.
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        float v = 6 * t < 1 ? p + (q - p) * 6 * t : 2 * t < 1 ? q : 3 * t < 2 ? p + (q - p) * (2.0f / 3 - t) * 6 : p;
        return BYTE(std::clamp(v * 255, 0.0f, 255.0f));
    };
    aRed = channel(h + 1.0f / 3);
    aGreen = channel(h);
    aBlue = channel(h - 1.0f / 3);
}

std::string QDXReadValAttribute(const CXMLElement* aElement)
{
    const CXMLAttribute* val = aElement != nullptr ? aElement->FindAttribute("val", nullptr) : nullptr;
    return val != nullptr ? val->GetValue() : std::string();
}

bool QDXGetThemeColorByName(COLORREF* aOut, const QDXPptxColorScheme* aScheme, const char* aName)
{
    if (aOut == nullptr || aName == nullptr || !QDXIsColorSchemeReady(aScheme) || aScheme->m_bValid == 0)
        return false;
    auto found = aScheme->m_pColorMap->find(aName);
    const COLORREF* slot = SchemeSlot(aScheme, found != aScheme->m_pColorMap->end() ? found->second : "", true);
    if (slot == nullptr)
        return false;
    *aOut = *slot;
    return true;
}

bool QDXReadPptxColor(QDXPptxColorValue* aOut, const CXMLElement* aElement, const QDXPptxContext* aContext)
{
    if (aOut == nullptr || aElement == nullptr || !QDXIsPptxContextReady(aContext))
        return false;
    *aOut = QDXPptxColorValue{};
    int r = 0, g = 0, b = 0, a = 255;
    const char* name = aElement->GetName();
    if (QDXNameEquals(name, "schemeClr")) {
        std::string val = QDXReadValAttribute(aElement);
        COLORREF color = 0;
        // Direct slot names work even while m_bValid is 0 and then give whatever the slots hold,
        // such as the defaults; other names need the map.
        if (const COLORREF* slot = SchemeSlot(aContext->m_pScheme, val, false))
            color = *slot;
        else if (!QDXGetThemeColorByName(&color, aContext->m_pScheme, val.c_str()))
            color = 0;
        r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    } else if (QDXNameEquals(name, "srgbClr")) {
        int hex = QDXParseHex(QDXReadValAttribute(aElement).c_str());
        r = (hex >> 16) & 0xFF, g = (hex >> 8) & 0xFF, b = hex & 0xFF;
    }
    // Both forms of the colour are kept side by side. Each modifier recomputes the form it did not
    // change, so the next one sees its effect whichever form it works on.
    float h = 0, s = 0, l = 0;
    QDXRgbBytesToHsl(BYTE(r), BYTE(g), BYTE(b), h, s, l);
    auto toRgb = [&]() {
        BYTE rr, gg, bb;
        QDXHslToRgb(h, s, l, rr, gg, bb);
        r = rr, g = gg, b = bb;
    };
    auto toHsl = [&]() { QDXRgbBytesToHsl(BYTE(r), BYTE(g), BYTE(b), h, s, l); };
    const CQDXPtrArray& children = aElement->GetChildElements();
    for (int i = 0; i < children.GetCount(); ++i) {
        const CXMLElement* child = static_cast<const CXMLElement*>(children.GetAt(i));
        const char* what = child->GetName();
        double v = QDXParseDecimal(QDXReadValAttribute(child).c_str());
        if (QDXNameEquals(what, "alpha")) {
            // Percentages are written in thousandths, so 100000 is the whole: an alpha of 50000
            // gives 127.5, cut to 127.
            a = int(std::clamp(v * 255 / 100000, 0.0, 255.0));
        } else if (QDXNameEquals(what, "tint")) {
            // The value is the share of the colour kept, the rest being white: at 50000 a channel
            // of 100 becomes 127.5 + 50, cut to 177.
            double t = v / 100000;
            for (int* c : {&r, &g, &b})
                *c = int(std::clamp((1 - t) * 255 + t * *c, 0.0, 255.0));
            toHsl();
        } else if (QDXNameEquals(what, "shade")) {
            double t = v / 100000;
            for (int* c : {&r, &g, &b})
                *c = int(std::clamp(*c * t, 0.0, 255.0));
            toHsl();
        } else if (QDXNameEquals(what, "sat") || QDXNameEquals(what, "satMod") || QDXNameEquals(what, "lum") ||
                   QDXNameEquals(what, "lumMod") || QDXNameEquals(what, "hue") || QDXNameEquals(what, "hueMod")) {
            // Plain names set the component, "Mod" names scale the present one. Hue is in 60000ths
            // of a degree, so 5400000 is 90; a lumMod of 75000 takes a luminance of 50 to 37.5.
            if (QDXNameEquals(what, "sat"))
                s = float(std::min(v / 1000, 100.0));
            else if (QDXNameEquals(what, "satMod"))
                s = float(std::min(s * v / 100000, 100.0));
            else if (QDXNameEquals(what, "lum"))
                l = float(std::min(v / 1000, 100.0));
            else if (QDXNameEquals(what, "lumMod"))
                l = float(std::min(l * v / 100000, 100.0));
            else if (QDXNameEquals(what, "hue"))
                h = float(std::min(v / 60000, 360.0));
            else
                h = float(std::min(h * v / 100000, 360.0));
            // Only the bytes are cut; h, s and l keep their fractions, so a run of HSL modifiers
            // does not gather rounding loss.
            toRgb();
        }
    }
    *aOut = QDXPptxColorValue{BYTE(r), BYTE(g), BYTE(b), BYTE(a)};
    return true;
}
