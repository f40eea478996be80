/*
 * Checks the pure conversion steps of the PowerPoint import, which turn plain values into
 * gradients, shadow types, hyperlinks, text runs, animation effects and autoshape numbers. No
 * presentation is needed: the tests pass literal inputs and compare the results, mostly in tables
 * with one row per rule or limit. Several steps depend on the application version, so 11 and 12
 * are tried side by side. StopText, Stops and the two operators exist so that whole gradient stop
 * lists can be compared and printed in one expectation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "import/ppt/QDXPptReadSteps.h"

namespace {

// A gradient stop cut down to position and colour; the alpha held in a stop's extra field is not
// compared here and has checks of its own.
struct StopText
{
    int position;
    COLORREF color;
};

std::vector<StopText> Stops(const QDXPptGradient& aGradient)
{
    std::vector<StopText> out;
    // The unsigned position is read as signed, so a negative one would be printed as such instead
    // of as a huge number.
    for (const QDXFillStop& s : aGradient.stops)
        out.push_back(StopText{int(int32_t(s.position)), RGB(s.red, s.green, s.blue)});
    return out;
}

// Comparing two vectors of stops needs this operator, and it is found because it lives in the same
// namespace as StopText.
bool operator==(const StopText& aA, const StopText& aB)
{
    return aA.position == aB.position && aA.color == aB.color;
}

// Used by the test framework to print a failed comparison. Colours appear in hex with red in the
// lowest byte, so red shows as ff and blue as ff0000. The stream is set back to decimal because
// the base would otherwise stick and garble the next position.
std::ostream& operator<<(std::ostream& aOut, const StopText& aStop)
{
    return aOut << aStop.position << ":" << std::hex << aStop.color << std::dec;
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The leading 2 selects a two-colour gradient; the tests below use 1 for one colour and 3 for a
// preset. The zeros stand for no preset, no grey degree and no transparency.
QDXPptGradientSource TwoColours(int aStyle, int aVariant, int aVersion = 12)
{
    return QDXPptGradientSource{2, aStyle, aVariant, 0, kRed, kBlue, 0, 0, aVersion};
}

// The style and variant table with its mirrors and the stop closing older versions' lists.
TEST(QDXPptGradientTest, StylesAndVariantsSetAnglesPathsAndMirrors)
{
    // Styles 1 to 4 start at 90, 0, 45 and 135 degrees. Variants 2 and 4 turn that by 180, so
    // style 3 variant 2 gives 225. Variant 3 mirrors with the second colour in the middle, variant
    // 4 with the first, and the middle stop is stored twice at 50. Styles 5 and 7 are paths
    // without an angle, and unknown pairs such as 1/5 or 9/1 fall back to a plain gradient at 0.
    const struct
    {
        int style, variant, version;
        float angle;
        int shading, pathKind;
        std::vector<StopText> stops;
    } cases[] = {
        {1, 1, 12, 90, 0, 0, {{0, kRed}, {100, kBlue}}},
        {1, 2, 12, 270, 0, 0, {{0, kRed}, {100, kBlue}}},
        {1, 3, 12, 90, 0, 0, {{0, kRed}, {50, kBlue}, {50, kBlue}, {100, kRed}}},
        {1, 3, 11, 90, 0, 0, {{0, kRed}, {50, kBlue}, {50, kBlue}, {100, kRed}, {100, kRed}}},
        {1, 4, 12, 270, 0, 0, {{0, kBlue}, {50, kRed}, {50, kRed}, {100, kBlue}}},
        {2, 1, 12, 0, 0, 0, {{0, kRed}, {100, kBlue}}},
        {2, 4, 12, 180, 0, 0, {{0, kBlue}, {50, kRed}, {50, kRed}, {100, kBlue}}},
        {3, 2, 12, 225, 0, 0, {{0, kRed}, {100, kBlue}}},
        {4, 3, 12, 135, 0, 0, {{0, kRed}, {50, kBlue}, {50, kBlue}, {100, kRed}}},
        {4, 2, 11, 315, 0, 0, {{0, kRed}, {100, kBlue}, {100, kRed}}},
        {5, 1, 12, 0, 2, 5, {{0, kRed}, {100, kBlue}}},
        {5, 2, 12, 0, 2, 4, {{0, kRed}, {100, kBlue}}},
        {5, 3, 12, 0, 2, 2, {{0, kRed}, {100, kBlue}}},
        {5, 4, 12, 0, 2, 1, {{0, kRed}, {100, kBlue}}},
        {6, 2, 12, 0, 0, 0, {{0, kRed}, {100, kBlue}}},
        {7, 1, 12, 0, 2, 3, {{0, kRed}, {100, kBlue}}},
        {7, 2, 12, 0, 2, 3, {{0, kBlue}, {100, kRed}}},
        {7, 2, 11, 0, 2, 3, {{0, kBlue}, {100, kRed}, {100, kRed}}},
        {1, 5, 12, 0, 0, 0, {{0, kRed}, {100, kBlue}}},
        {9, 1, 12, 0, 0, 0, {{0, kRed}, {100, kBlue}}},
    };
    for (const auto& c : cases) {
        // Version 11 lists end with one more stop at 100 in the first source colour. For style 7
        // variant 2 that is red, although the swapped list itself begins with blue.
        const QDXPptGradient g = QDXBuildGradient(TwoColours(c.style, c.variant, c.version));
        const std::string what =
            std::to_string(c.style) + "/" + std::to_string(c.variant) + " v" + std::to_string(c.version);
        EXPECT_FLOAT_EQ(g.angle, c.angle) << what;
        EXPECT_EQ(g.shading, c.shading) << what;
        EXPECT_EQ(g.pathKind, c.pathKind) << what;
        EXPECT_EQ(Stops(g), c.stops) << what;
    }
}

// Every preset with both mirrors under version 11: 2n + 1 stops, the largest (preset 5) 21, all within the list.
TEST(QDXPptGradientTest, PresetsMirroredUnderVersion11HoldTwoNPlusOneStops)
{
    // Stops in each preset, with preset 1 at index 0.
    const int counts[24] = {5, 6, 5, 4, 10, 8, 4, 6, 4, 4, 3, 7, 6, 3, 4, 7, 5, 6, 8, 8, 9, 8, 6, 8};
    for (int preset = 1; preset <= 24; ++preset) {
        const std::vector<QDXFillStop> table = QDXPresetGradientStops(preset);
        ASSERT_EQ(table.size(), size_t(counts[preset - 1])) << preset;
        EXPECT_EQ(table.front().position, 0u) << preset;
        EXPECT_EQ(table.back().position, 100u) << preset;
        for (int variant : {3, 4}) {
            const QDXPptGradient g = QDXBuildGradient(QDXPptGradientSource{3, 1, variant, preset, 0, 0, 0, 0.5f, 11});
            const size_t n = table.size();
            // Mirroring doubles the n stops and version 11 adds one, so the 10 stops of preset 5
            // become 21.
            ASSERT_EQ(g.stops.size(), 2 * n + 1) << preset << " " << variant;
            for (const QDXFillStop& s : g.stops)
                EXPECT_EQ(s.extra, 127) << preset; // transparency 0.5
            // Version 11 closes with the first colour of the table at 100.
            EXPECT_EQ(g.stops.back().position, 100u);
            EXPECT_EQ(RGB(g.stops.back().red, g.stops.back().green, g.stops.back().blue),
                      RGB(table[0].red, table[0].green, table[0].blue));
            // Variant 3 ends its first half, at index n - 1, with the table's last colour; variant
            // 4 begins with it.
            const QDXFillStop& mid = g.stops[variant == 3 ? n - 1 : 0];
            const QDXFillStop& from = table[n - 1]; // the middle (mirror A) or the outside (B)
            EXPECT_EQ(RGB(mid.red, mid.green, mid.blue), RGB(from.red, from.green, from.blue)) << preset;
        }
    }
    EXPECT_TRUE(QDXPresetGradientStops(0).empty());
    EXPECT_TRUE(QDXPresetGradientStops(25).empty());
    const std::vector<QDXFillStop> first = QDXPresetGradientStops(1);
    EXPECT_EQ(RGB(first[3].red, first[3].green, first[3].blue), RGB(255, 0, 0));
    EXPECT_EQ(first[3].position, 90u);
    // An unknown preset leaves the list empty, without even the closing stop of version 11.
    EXPECT_TRUE(QDXBuildGradient(QDXPptGradientSource{3, 1, 1, 30, 0, 0, 0, 0, 11}).stops.empty());
}

TEST(QDXPptGradientTest, OneColourGradientsFadeToTheirDegreeOfGrey)
{
    // The second colour is ignored: blue is passed in, but the fade ends at a grey of 0.5 * 255
    // cut down to 127. The alpha is likewise 0.75 * 255 = 191.25, stored as 191.
    const QDXPptGradient g = QDXBuildGradient(QDXPptGradientSource{1, 2, 1, 0, kRed, kBlue, 0.5f, 0.25f, 12});
    EXPECT_EQ(Stops(g), (std::vector<StopText>{{0, kRed}, {100, RGB(127, 127, 127)}}));
    EXPECT_EQ(g.stops[0].extra, 191);
}

TEST(QDXPptGradientTest, TransparenciesOutsideTheirRangeBecomeZero)
{
    // Both functions get the raw value and may disagree. For 1.2 the stored transparency drops to
    // 0, which means opaque, while the alpha is held at 0, which means fully clear. A value just
    // over 1, such as 1.001, is still stored as it is.
    const struct
    {
        float value, stored;
        BYTE alpha;
    } cases[] = {{0.5f, 0.5f, 127}, {1.2f, 0, 0}, {-0.1f, 0, 255}, {1.0f, 1.0f, 0}, {1.001f, 1.001f, 0}, {0, 0, 255}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(QDXFillTransparency(c.value), c.stored) << c.value;
        EXPECT_EQ(QDXGradientAlpha(c.value), c.alpha) << c.value;
    }
}

TEST(QDXPptShadowTest, MixedShadowsByTheirOffsets)
{
    // Only the mixed type -2 is resolved by the offsets: unequal ones give -1, equal ones leave it
    // mixed. A definite type such as 6 passes through.
    EXPECT_EQ(QDXShadowTypeOf(-2, 2, 3), -1);
    EXPECT_EQ(QDXShadowTypeOf(-2, 0, 0), -2);
    EXPECT_EQ(QDXShadowTypeOf(-2, 1, 1), -2);
    EXPECT_EQ(QDXShadowTypeOf(-2, 1, 0), -1);
    EXPECT_EQ(QDXShadowTypeOf(6, 0, 0), 6);
}

TEST(QDXPptActionTest, HyperlinkCodesFromTheSubAddress)
{
    // A sub-address reads as id, slide number, title, and the slide number is turned into a
    // zero-based index, so 3 becomes 2. Code 14 is a slide without an address and 13 a slide with
    // one. An empty, non-numeric or overflowing number falls back to code 7 and index -1.
    const struct
    {
        std::u16string address;
        std::string sub;
        int code, slide;
    } cases[] = {
        {u"", "256,3,Third", 14, 2},     {u"http://x", "256,3,Third", 13, 2},
        {u"http://x", "", 7, -1},        {u"", "Third", 7, -1},
        {u"", "256,,x", 7, -1},          {u"", "256,3x,x", 7, -1},
        {u"", "1,99999999999,x", 7, -1},
    };
    for (const auto& c : cases) {
        const QDXPptHyperlink link = QDXReadHyperlinkParts(c.address, c.sub);
        EXPECT_EQ(link.code, c.code) << c.sub;
        EXPECT_EQ(link.slideIndex, c.slide) << c.sub;
        EXPECT_EQ(link.address, c.address);
    }
}

// Breaks are left out, class changes cut, and a cut range's last character stands alone.
TEST(QDXPptTextRunTest, RangesSplitAtBreaksAndCharacterClasses)
{
    // The last-character rule applies only after a cut: "plain text" stays whole, but in "x\tab"
    // the tab cuts the range and the rest splits into "a" and "b". A trailing break alone does not
    // count as a cut, as "abc\r" shows, and the text with the slide number mark is kept whole, tab
    // included.
    const struct
    {
        std::u16string text;
        std::vector<std::u16string> runs;
    } cases[] = {
        {u"abc\r", {u"abc"}},
        {u"ab\u4E2D", {u"ab", u"\u4E2D"}},
        {u"ab\u4E2D\u6587", {u"ab", u"\u4E2D", u"\u6587"}},
        {u"x\tab", {u"x", u"a", u"b"}},
        {u"\uF0A7", {u"\uF0A7"}},
        {u"a\uF0A7b", {u"a", u"\uF0A7", u"b"}},
        {u"\u2014abc", {u"\u2014", u"ab", u"c"}},
        {u"\r\n", {}},
        {u"\tabc", {u"ab", u"c"}},
        {u"plain text", {u"plain text"}},
        {u"page \u2039#\u203A\t", {u"page \u2039#\u203A\t"}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> runs;
        for (const QDXTextPiece& p : QDXSplitTextRange(c.text, QDXTextRangeKind{})) {
            ASSERT_GE(p.start, 1);
            // Piece positions count from 1, so they are shifted before they index the string.
            runs.push_back(c.text.substr(size_t(p.start - 1), size_t(p.length)));
        }
        EXPECT_EQ(runs, c.runs) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(QDXPptTextRunTest, MasterPlaceholdersByVersion)
{
    // One run is expected only on a master under version 11, and not for placeholder 16 even
    // there. The same placeholder 13 yields nothing under version 12.
    const struct
    {
        int placeholder;
        bool master;
        int version;
        size_t runs;
    } cases[] = {
        {13, true, 12, 0}, {16, true, 11, 0},  {13, true, 11, 1},
        {15, true, 11, 1}, {14, false, 12, 0}, {0, true, 12, 0},
    };
    for (const auto& c : cases) {
        // Only breaks: a lower version's slide-number, header or footer placeholder still yields its run.
        EXPECT_EQ(QDXSplitTextRange(u"\r", QDXTextRangeKind{c.placeholder, c.master, c.version}).size(), c.runs)
            << c.placeholder << " " << c.master << " " << c.version;
    }
    // Placeholders are never cut.
    EXPECT_EQ(QDXSplitTextRange(u"a\tb", QDXTextRangeKind{15, false, 12}).size(), 1u);
}

TEST(QDXPptBehaviorTest, EffectTypesAndPropertyValuesFromBehaviors)
{
    // Builds a behaviour of type 8 that sets one property to a number; the third field is false
    // because no end value in text or colour form is given.
    const auto set = [](int aProperty, int aValue) { return QDXPptBehavior{8, aProperty, false, aValue, u""}; };
    QDXPptEffectValues visibility;
    // Exactly two settings of property 8, on and then off, make effect 150. A third one breaks the
    // pattern and leaves the type at 0.
    QDXApplyBehaviors({set(8, 1), set(8, 0)}, 0, &visibility);
    EXPECT_EQ(visibility.effectType, 150);

    QDXPptEffectValues three;
    QDXApplyBehaviors({set(8, 1), set(8, 0), set(8, 0)}, 0, &three);
    EXPECT_EQ(three.effectType, 0);

    QDXPptEffectValues single;
    QDXApplyBehaviors({QDXPptBehavior{5, 8, false, 0, u""}}, 0, &single);
    EXPECT_EQ(single.effectType, 150);

    QDXPptEffectValues spin;
    const QDXPptBehavior rotate{4, 0, false, 0, u""}, motion{1, 0, false, 0, u""};
    // Three motions closed by a rotation are recognised as effect 52.
    QDXApplyBehaviors({motion, motion, motion, rotate}, 0, &spin);
    EXPECT_EQ(spin.effectType, 52);

    QDXPptEffectValues bits;
    QDXApplyBehaviors({set(100, 1), set(103, 2), set(109, 0)}, 0, &bits);
    EXPECT_EQ(bits.propertyValue, 3u);

    QDXPptEffectValues colour;
    // The behaviour itself carries only 0 here; the end colour comes from the separate colour
    // argument.
    QDXApplyBehaviors({QDXPptBehavior{8, 101, true, 0, u""}}, RGB(1, 2, 3), &colour);
    EXPECT_EQ(colour.colorTo, RGB(1, 2, 3));

    QDXPptEffectValues size;
    size.effectType = 57;
    QDXApplyBehaviors({QDXPptBehavior{5, 7, true, 0, u"1.5"}}, 0, &size);
    EXPECT_EQ(size.property, 106);
    float v;
    // The text "1.5" is stored as the bit pattern of a float inside an integer field, so it must
    // be copied out by bytes; a numeric cast would give a wrong value.
    std::memcpy(&v, &size.propertyValue, 4);
    EXPECT_FLOAT_EQ(v, 1.5f);
}

// Counts and renumberings by version, including the types version 12 moves past 202.
TEST(QDXPptAutoShapeTest, AdjustmentCountsAndRenumberingByVersion)
{
    // The count cannot be looked up from the stored number alone: under version 12 type 16 is
    // stored as 204 with 1 adjustment, while an incoming 204 has none. Type 92 even changes its
    // count, from 0 under version 11 to 1 under version 12. The mixed value -2 passes through
    // unchanged.
    const struct
    {
        int version, type, count, stored;
    } cases[] = {
        {12, 3, 1, 203},   {11, 3, 1, 3},     {12, 21, 0, 213},  {11, 21, 0, 21},   {12, 49, 2, 210},
        {11, 49, 2, 49},   {12, 59, 4, 211},  {11, 59, 4, 59},   {12, 44, 3, 212},  {12, 39, 3, 207},
        {12, 92, 1, 206},  {11, 92, 0, 92},   {12, 16, 1, 204},  {12, 18, 1, 205},  {12, 1, 0, 1},
        {12, 120, 8, 120}, {11, 111, 6, 111}, {12, 203, 1, 203}, {11, 203, 1, 203}, {12, 204, 0, 204},
        {12, 221, 0, 221}, {12, 222, 0, 222}, {11, 204, 0, 204}, {12, -2, 0, -2},   {12, 167, 2, 167},
    };
    for (const auto& c : cases) {
        int stored = 0;
        EXPECT_EQ(QDXAutoShapeAdjustmentCount(c.version, c.type, &stored), c.count) << c.version << " " << c.type;
        EXPECT_EQ(stored, c.stored) << c.version << " " << c.type;
    }
    // Callout types run from 105 to 124, and the neighbours 104 and 125 show that anything just
    // outside has no adjustments.
    EXPECT_EQ(QDXCalloutAdjustmentCount(104), 0);
    EXPECT_EQ(QDXCalloutAdjustmentCount(105), 2);
    EXPECT_EQ(QDXCalloutAdjustmentCount(109), 4);
    EXPECT_EQ(QDXCalloutAdjustmentCount(111), 6);
    EXPECT_EQ(QDXCalloutAdjustmentCount(124), 8);
    EXPECT_EQ(QDXCalloutAdjustmentCount(125), 0);
}

} // namespace
