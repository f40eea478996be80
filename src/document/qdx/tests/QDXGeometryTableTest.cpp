/*
 * Checks the auto shape geometry table, the builder that turns its rows into GDI point lists, and
 * the groups that paint shapes from them. The usual path is GeoBuild: look up a row, scale the
 * stored adjust values to pixels or degrees, evaluate the row's formulas, then run its path
 * commands into path infos that the tests inspect. Each stage reads what the one before it wrote,
 * so the order is fixed. The table tests hold the rows to fixed lists and limits, the builder
 * tests trace single commands to exact points, and the last tests paint shapes and compare pixels
 * with stored pictures or with LibreOffice's drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "QDXTestPage.h"
#include "records/QDXFormats.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "shapes/GeometryRenderer.h"
#include "shapes/GeometryTable.h"
#include "shapes/PathBuilder.h"

namespace {

// One table row as the lookup reports it. The pointers are borrowed from the table, so nothing
// here frees them, and each is read together with the count beside it.
struct GeoRow
{
    int adjustCount = 0;
    // One reference code per adjust value: it tells which measure of the box the value is a
    // fraction of, and QDXAdjustReference turns it into a number.
    const int* references = nullptr;
    int formulaCount = 0;
    const char* const* formulas = nullptr;
    int pathCount = 0;
    const char* const* paths = nullptr;
};

// Uses EXPECT rather than ASSERT because it returns a value. After a refusal the test goes on with
// a row of zero counts and null pointers, since a refused lookup leaves its outputs as they were,
// and loops over such a row do nothing.
GeoRow GeoLookup(int aType)
{
    GeoRow row;
    EXPECT_EQ(GetPPTAutoShapeRenderInfo(aType, &row.adjustCount, &row.references, &row.formulaCount, &row.formulas,
                                        &row.pathCount, &row.paths),
              1)
        << aType;
    return row;
}

// Keeps the table's own order, which the contact sheet relies on for its cells and which
// RowsAndTheirNamesAreTheDocumentedOnes pins to ascending type numbers.
std::vector<int> GeoAllTypes()
{
    const int* types = nullptr;
    const int count = QDXAutoShapeTypes(&types);
    return std::vector<int>(types, types + count);
}

// A screen-like DC the builder records its brackets on.
struct GeoPathDc
{
    // A null argument gives a memory DC compatible with the screen. Its default bitmap is a single
    // pixel, which is enough here because paths are recorded and read back, not painted. The
    // destructor deletes the handle, so one object must stay its one owner.
    HDC dc = CreateCompatibleDC(nullptr);
    ~GeoPathDc() { DeleteDC(dc); }
};

// The shape of a type built into a box, as the renderer would build it.
struct GeoBuilt
{
    // Holds the path infos. Pointers from GetPathInfo are read and not freed by the tests, so this
    // object has to outlive their use.
    CPPTAutoShapeRender render;
    // Stays false when GeoBuild returns early on a wrong number of adjust values.
    bool ok = false;
};

// Returns void and writes to aOut because the ASSERT macros can only return from void functions.
// Such a failure leaves this helper but not the calling test, which is why callers go on to check
// aOut.ok or the path info count. aStored holds values as a document stores them, 10000000 meaning
// the whole of the reference.
void GeoBuild(GeoBuilt& aOut, HDC aDc, int aType, int aWidth, int aHeight, const std::vector<int>& aStored,
              int aFlipH = 0, int aFlipV = 0)
{
    GeoRow row = GeoLookup(aType);
    ASSERT_EQ(int(aStored.size()), row.adjustCount) << aType;
    // One spare element keeps data() pointing at real storage for rows with no adjust values. The
    // true count is passed along with it, so the spare is not reachable from a formula or a path.
    std::vector<double> adjusts(size_t(row.adjustCount) + 1);
    // Runs before the formulas because they work in pixels: for type 5 in a 300 x 120 box, 1666667
    // becomes 0.1666667 * 120 = 20.000004.
    QDXScaleAutoShapeAdjusts(row.references, aStored.data(), row.adjustCount, aWidth, aHeight, adjusts.data());
    std::vector<double> results(size_t(row.formulaCount) + 1, 0.0);
    // The flip has to be known before the path commands run, since mirrored coordinates end up in
    // the points themselves and not in a transform of the DC.
    aOut.render.SetFlip(aFlipH, aFlipV);
    // Fills results from the first formula to the last. A formula may read the results before its
    // own, and the path commands below read them as @0, @1 and so on.
    aOut.render.EvaluateFormulas(row.formulas, row.formulaCount, aWidth, aHeight, adjusts.data(), row.adjustCount,
                                 results.data());
    aOut.ok = aOut.render.CreatePathInfo(aDc, row.paths, row.pathCount, aWidth, aHeight, adjusts.data(),
                                         row.adjustCount, results.data(), row.formulaCount);
}

// Four is the largest adjust count a row has, as AdjustCountsAndReferences confirms. The returned
// count trims the buffer, so a row without adjust values gives an empty list that GeoBuild
// accepts.
std::vector<int> GeoDefaults(int aType)
{
    std::vector<int> values(4);
    values.resize(size_t(QDXAutoShapeDefaultAdjusts(aType, values.data(), 4)));
    return values;
}

// Every (a, b) in a list, so that tables read as the documents' own lists.
std::vector<int> GeoRange(int aFirst, int aLast)
{
    std::vector<int> out;
    // Both ends are included: GeoRange(49, 104) gives 56 numbers. A first value above the last
    // gives an empty list.
    for (int t = aFirst; t <= aLast; ++t)
        out.push_back(t);
    return out;
}

} // namespace

// A refusal must return 0, log one line and leave the caller's outputs alone. GeoLookup depends on
// that last part for its zeroed row.
TEST(QDXGeometryTableTest, TypesWithoutARowAreRefusedAndLogged)
{
    // Covers gaps inside the table (46, 143, 166), the neighbours of its runs (105 after 104, 180
    // after 179, 202 before 203, 214 after 213), and numbers outside it altogether (0, -1,
    // 100000).
    for (int type : {46, 143, 200, 0, -1, 105, 166, 180, 202, 214, 100000}) {
        // A new probe for each type, so that the log compared below holds the line of this one
        // lookup.
        CKwTestLogProbe log;
        int count = 7;
        // A recognisable address that is compared but not dereferenced. Like the odd counts 7, 8
        // and 9, it shows whether a refused lookup wrote to its outputs.
        const int* refs = reinterpret_cast<const int*>(0x10);
        int formulas = 8;
        const char* const* f = nullptr;
        int paths = 9;
        const char* const* p = nullptr;
        EXPECT_EQ(GetPPTAutoShapeRenderInfo(type, &count, &refs, &formulas, &f, &paths, &p), 0) << type;
        EXPECT_EQ(count, 7);
        EXPECT_EQ(refs, reinterpret_cast<const int*>(0x10));
        EXPECT_EQ(formulas, 8);
        EXPECT_EQ(paths, 9);
        // The whole log is compared, so a second line would fail too. The message carries no type
        // number, which is why the type is streamed into the failure text.
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{"info: QDX GetPPTAutoShapeRenderInfo(). AUTOSHAPE_NOT_IMPLEMENTED"})
            << type;
    }
}

// Adding or removing a row means changing this key list, and also the preset table further down if
// the new row is to be compared with LibreOffice.
TEST(QDXGeometryTableTest, RowsAndTheirNamesAreTheDocumentedOnes)
{
    std::vector<int> keys = GeoRange(1, 45);
    for (const std::vector<int>& more : {GeoRange(49, 104), GeoRange(125, 136), std::vector<int>{141, 142},
                                         GeoRange(144, 165), std::vector<int>{167, 168, 179}, GeoRange(203, 213)})
        keys.insert(keys.end(), more.begin(), more.end());
    // Compares order as well as membership, so a row put in out of sequence fails here.
    EXPECT_EQ(GeoAllTypes(), keys);
    // Looking up one of these types logs its name as a side effect; looking up any other row is
    // expected to log nothing. A new row that logs a name needs an entry here.
    const std::vector<std::pair<int, std::string>> named = {{141, "RAKE"},
                                                            {142, "CAKY"},
                                                            {144, "DECAGON"},
                                                            {145, "SEPTANGLE"},
                                                            {146, "DODECAGON"},
                                                            {151, "RECTANGLE5"},
                                                            {152, "RECTANGLE6"},
                                                            {153, "RECTANGLE7"},
                                                            {154, "RECTANGLE4"},
                                                            {158, "PICTUREFRAME"},
                                                            {159, "HALFCLOSE"},
                                                            {160, "TEAR"},
                                                            {161, "CHORD"},
                                                            {162, "LSHAPE"},
                                                            {165, "MULTIPLY"},
                                                            {168, "INEQUALITY"},
                                                            {203, "TRAPEZOID_2007"},
                                                            {204, "FOLDEDCORNER_2007"},
                                                            {205, "DONUT_2007"},
                                                            {206, "5POINTSTAR_2007"},
                                                            {207, "QUADARROW_2007"},
                                                            {208, "LEFTRIGHTUPARROW_2007"},
                                                            {209, "LEFTUPARROW_2007"},
                                                            {210, "STRIPEDRIGHTARROW_2007"},
                                                            {211, "QUADARROWCALLOUT_2007"},
                                                            {212, "BENTUPARROW_2007"},
                                                            {213, "HEART_2007"}};
    for (int type : keys) {
        // Made before the lookup so that it catches the name line: type 141 gives "info: QDX
        // QDX_AUTOSHAPE_TYPE_RAKE", type 1 an empty log.
        CKwTestLogProbe log;
        GeoLookup(type);
        std::vector<std::string> expected;
        for (const auto& [t, name] : named)
            if (t == type)
                expected.push_back("info: QDX QDX_AUTOSHAPE_TYPE_" + name);
        EXPECT_EQ(log.Lines(), expected) << type;
    }
}

// Fixes how many adjust values a row takes and what each is measured against. Both decide how
// numbers stored in documents are read, so a change here alters the look of existing shapes.
TEST(QDXGeometryTableTest, AdjustCountsAndReferences)
{
    // Merges runs and single numbers into one set, so the lists below can mix GeoRange with loose
    // types.
    auto with = [](std::initializer_list<std::vector<int>> aLists) {
        std::set<int> out;
        for (const std::vector<int>& list : aLists)
            out.insert(list.begin(), list.end());
        return out;
    };
    // A type in none of these four sets is expected to have one adjust value. No type appears in
    // two sets, so the order in which they are tested below does not matter.
    const std::set<int> none = with({{1, 4, 8, 9, 12, 21, 22, 42}, GeoRange(61, 90), {92, 144, 145, 146, 179, 213}});
    const std::set<int> four = with({GeoRange(53, 59), {211}});
    const std::set<int> three = with({{39, 40, 43, 44, 45, 60, 99, 100, 168, 207, 208, 209, 212}});
    const std::set<int> two = with({{20, 25},
                                    GeoRange(31, 38),
                                    {41, 49, 50, 97, 98, 103, 104, 142, 152, 153, 154, 156},
                                    {157, 159, 161, 162, 167, 210}});
    // Short names for the codes that keep the table below readable. A code of one stands for a
    // reference of 1, which suits angles because they do not grow with the box.
    constexpr int w = kQDXAdjustWidth, h = kQDXAdjustHeight, mi = kQDXAdjustMin, one = kQDXAdjustOne;
    // A sample of rows with the code of each adjust value in order. Type 20 has {one, w}: its
    // first value does not depend on the box, its second is a fraction of the width.
    const std::vector<std::pair<int, std::vector<int>>> references = {
        {5, {mi}},           {6, {mi}},          {11, {mi}},       {13, {h}},        {14, {mi}},
        {15, {mi}},          {17, {h}},          {20, {one, w}},   {25, {one, one}}, {27, {h}},
        {28, {mi}},          {29, {h}},          {30, {h}},        {31, {h, h}},     {32, {h, h}},
        {33, {w, h}},        {35, {h, w}},       {36, {h, w}},     {39, {w, w, h}},  {55, {h, w, h, w}},
        {58, {h, w, h, w}},  {59, {h, w, h, w}}, {60, {h, h, w}},  {99, {w, h, h}},  {101, {h}},
        {103, {h, w}},       {141, {h}},         {142, {w, w}},    {150, {h}},       {159, {h, w}},
        {162, {h, w}},       {167, {h, h}},      {168, {h, w, h}}, {206, {h}},       {209, {h, w, h}},
        {211, {w, w, h, h}}, {212, {w, w, h}},   {2, {w}},         {52, {w}},        {136, {w}}};
    for (int type : GeoAllTypes()) {
        GeoRow row = GeoLookup(type);
        const int expected = none.count(type)    ? 0
                             : four.count(type)  ? 4
                             : three.count(type) ? 3
                             : two.count(type)   ? 2
                                                 : 1;
        EXPECT_EQ(row.adjustCount, expected) << type;
        // Rows missing from the sample have just their count checked.
        for (const auto& [t, refs] : references)
            if (t == type)
                EXPECT_EQ(std::vector<int>(row.references, row.references + row.adjustCount), refs) << type;
    }
    // With a 300 x 120 box the smaller side is 120 and the larger 300. The last case, code 9, is
    // none of the known codes and falls back to the width.
    EXPECT_EQ(QDXAdjustReference(kQDXAdjustWidth, 300, 120), 300);
    EXPECT_EQ(QDXAdjustReference(kQDXAdjustHeight, 300, 120), 120);
    EXPECT_EQ(QDXAdjustReference(kQDXAdjustMin, 300, 120), 120);
    EXPECT_EQ(QDXAdjustReference(kQDXAdjustMax, 300, 120), 300);
    EXPECT_EQ(QDXAdjustReference(kQDXAdjustOne, 300, 120), 1);
    EXPECT_EQ(QDXAdjustReference(9, 300, 120), 300);
}

// The scaled value is stored / 10000000 * reference, where the reference comes from the row's code
// and the box.
TEST(QDXGeometryTableTest, AdjustValuesBecomePixelsOrDegrees)
{
    GeoRow rounded = GeoLookup(5);
    const int stored = 1666667;
    double adjust = 0;
    // Type 5 measures against the shorter side, so the 120 of the box counts and the 300 does not.
    QDXScaleAutoShapeAdjusts(rounded.references, &stored, 1, 300, 120, &adjust);
    EXPECT_DOUBLE_EQ(adjust, 120 * 0.1666667);
    EXPECT_NEAR(adjust, 20.000004, 1e-9);
    GeoRow arc = GeoLookup(25);
    // Angles use a reference of 1, so 900000000 / 10000000 is 90 degrees whatever the box, and the
    // sign survives.
    const int angles[2] = {900000000, -900000000};
    double scaled[2] = {};
    QDXScaleAutoShapeAdjusts(arc.references, angles, 2, 300, 120, scaled);
    EXPECT_DOUBLE_EQ(scaled[0], 90);
    EXPECT_DOUBLE_EQ(scaled[1], -90);
    // A box that collapsed to nothing still scales by one pixel.
    QDXScaleAutoShapeAdjusts(rounded.references, &stored, 1, 0, -5, &adjust);
    // The shorter side of a 0 x -5 box is -5, yet the result is 0.1666667 * 1. The reference
    // therefore has a floor of 1, which keeps a degenerate box from giving a zero or negative
    // adjust value.
    EXPECT_DOUBLE_EQ(adjust, 0.1666667);
}

// The answer is a rule by exclusion and not a table lookup: a type below 202 counts as closed
// unless it is listed as open.
TEST(QDXGeometryTableTest, ClosedTypesForTheImporters)
{
    // Being listed here is independent of having a row: 46 and 105 have none, while 19 and 160 do.
    const std::set<int> open = {19, 20, 25, 41, 42, 45, 46, 47, 48, 60, 99, 100, 105, 106, 107, 108, 160, 166, 179};
    // Starts below zero and runs past the last row to pin the answer for numbers outside the table
    // as well. Types such as -3, 0 and 109 come out closed without having a row, and 203 to 213
    // come out not closed although they have one.
    for (int type = -3; type <= 260; ++type)
        EXPECT_EQ(QDXIsClosedAutoShapeType(type), open.count(type) == 0 && type < 202) << type;
    // The edges of the rule as plain cases, above all 201 against 202, so that they do not depend
    // on the set above being right.
    EXPECT_TRUE(QDXIsClosedAutoShapeType(18));
    EXPECT_FALSE(QDXIsClosedAutoShapeType(19));
    EXPECT_TRUE(QDXIsClosedAutoShapeType(109));
    EXPECT_FALSE(QDXIsClosedAutoShapeType(160));
    EXPECT_TRUE(QDXIsClosedAutoShapeType(201));
    EXPECT_FALSE(QDXIsClosedAutoShapeType(202));
    EXPECT_TRUE(QDXIsClosedAutoShapeType(0));
}

// Every reference of every row names an adjust value the row has, or a formula that comes before it.
TEST(QDXGeometryTableTest, EveryReferenceResolves)
{
    // Scans the text of a formula or path command. #n names adjust value n and @n names the result
    // of formula n, so n must lie below the matching count.
    auto check = [](int aType, const char* aText, int aAdjusts, int aResults) {
        const std::string text = aText;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '#' && text[i] != '@')
                continue;
            const int n = std::atoi(text.c_str() + i + 1);
            // Checked apart from the bound because atoi gives 0 when no digit follows, and a lone
            // "#" or "@" would then pass as index 0.
            EXPECT_TRUE(i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
                << aType << ": " << text;
            EXPECT_LT(n, text[i] == '#' ? aAdjusts : aResults) << aType << ": " << text;
        }
    };
    for (int type : GeoAllTypes()) {
        GeoRow row = GeoLookup(type);
        // The formula's own index is passed as the number of results, so formula i may name @0 to
        // @(i-1). The first formula can therefore hold no @ at all.
        for (int i = 0; i < row.formulaCount; ++i)
            check(type, row.formulas[i], row.adjustCount, i);
        // The right triangle borrows the isosceles one's paths without its formula: its apex reads 0.
        for (int i = 0; i < row.pathCount; ++i)
            check(type, row.paths[i], row.adjustCount, type == 8 ? 1 : row.formulaCount);
        // At least one drawing command and then "e". The builder keeps a bracket when it meets "e"
        // and drops an unfinished one, so a row without it at the end would lose its last path.
        EXPECT_GE(row.pathCount, 2) << type;
        EXPECT_STREQ(row.paths[row.pathCount - 1], "e") << type;
    }
}

// Every row at three boxes, both flips, its default adjust values and the ends of their ranges: at least one path
// info, every figure of a filled one closed, every point near the box (an arc fitted to its box may be drawn on an
// ellipse twice its size).
TEST(QDXGeometryTableTest, EveryRowBuildsClosedPathsNearItsBox)
{
    // One DC serves all the builds of this test; each build has its own builder, so no path infos
    // carry over.
    GeoPathDc dc;
    for (int type : GeoAllTypes()) {
        // Room for the largest adjust count, cut to the row's own count below. For rows without
        // adjust values the three lists come out empty and the same shape is built three times.
        std::vector<int> lowest(4), highest(4);
        const int count = QDXAutoShapeAdjustRanges(type, lowest.data(), highest.data(), 4);
        lowest.resize(size_t(count));
        highest.resize(size_t(count));
        for (const std::vector<int>& adjusts : {GeoDefaults(type), lowest, highest}) {
            // A wide box, a tall one and a small square of odd size: width and height get mixed up
            // most visibly in the first two, and halves do not fall on whole pixels in the third.
            for (const auto& [w, h] : {std::pair{200, 100}, std::pair{90, 240}, std::pair{37, 37}}) {
                // Bit 0 is the horizontal flip and bit 1 the vertical one, so 3 means both.
                for (int flip = 0; flip < 4; ++flip) {
                    GeoBuilt built;
                    GeoBuild(built, dc.dc, type, w, h, adjusts, flip & 1, flip >> 1);
                    // Needed because a failed ASSERT inside GeoBuild leaves just that helper; the
                    // checks below would otherwise run on an unbuilt shape.
                    ASSERT_TRUE(built.ok);
                    const std::string where = std::to_string(type) + " in " + std::to_string(w) + "x" +
                                              std::to_string(h) + " flip " + std::to_string(flip);
                    ASSERT_GE(built.render.GetPathInfoCount(), 1) << where;
                    // The tolerance is the longer side in both directions: in a 200 x 100 box x
                    // may run from -200 to 400 and y from -200 to 300. Control points are tested
                    // too, and they may lie outside the curve they shape.
                    const int bound = std::max(w, h);
                    for (int i = 0; i < built.render.GetPathInfoCount(); ++i) {
                        const QDXPathInfo* info = built.render.GetPathInfo(i);
                        // A lone move draws nothing, so a kept path needs at least two points.
                        ASSERT_GT(info->count, 1) << where;
                        int start = 0;
                        for (int k = 0; k < info->count; ++k) {
                            EXPECT_GE(info->points[k].x, -bound) << where;
                            EXPECT_LE(info->points[k].x, w + bound) << where;
                            EXPECT_GE(info->points[k].y, -bound) << where;
                            EXPECT_LE(info->points[k].y, h + bound) << where;
                            // PT_CLOSEFIGURE is a flag added to the point type, so it is masked
                            // off before comparing. start then stays on the first point of the
                            // current figure, since one path info can hold several.
                            if ((info->types[k] & ~PT_CLOSEFIGURE) == PT_MOVETO)
                                start = k;
                            // A figure ends at the end of the array or just before the next move.
                            // The first test must come first, as it keeps types[k + 1] inside the
                            // array.
                            const bool last =
                                k + 1 == info->count || (info->types[k + 1] & ~PT_CLOSEFIGURE) == PT_MOVETO;
                            if (last && info->paint != kQDXPaintStrokeOnly) {
                                // A figure counts as closed by its flag or by ending within one
                                // pixel of its start. The pixel of slack is needed because both
                                // ends are cut to whole numbers separately and can land side by
                                // side. Paths that are only stroked may stay open.
                                const bool closed = (info->types[k] & PT_CLOSEFIGURE) != 0 ||
                                                    (std::abs(info->points[k].x - info->points[start].x) <= 1 &&
                                                     std::abs(info->points[k].y - info->points[start].y) <= 1);
                                EXPECT_TRUE(closed) << where << " figure ending at " << k;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Pinning changes values in place and returns how many it changed, or -1 when no row fits the type
// and count. A return of 0 therefore means the values were in range already.
TEST(QDXGeometryTableTest, OutOfRangeAdjustsArePinnedAndLogged)
{
    CKwTestLogProbe log;
    // One value above the range and one below it: 12000000 drops to 10000000 and -5 rises to 0, so
    // the count is 2.
    int arrow[2] = {12000000, -5};
    EXPECT_EQ(QDXPinAutoShapeAdjusts(33, arrow, 2), 2);
    EXPECT_EQ(arrow[0], 10000000);
    EXPECT_EQ(arrow[1], 0);
    int fine[1] = {1666667};
    EXPECT_EQ(QDXPinAutoShapeAdjusts(5, fine, 1), 0);
    EXPECT_EQ(fine[0], 1666667);
    // Type 5 has one adjust value, so a count of 2 is refused in the same way as type 46, which
    // has no row.
    EXPECT_EQ(QDXPinAutoShapeAdjusts(5, fine, 2), -1);
    EXPECT_EQ(QDXPinAutoShapeAdjusts(46, fine, 1), -1);
    // One line per changed value, with the value as it was before pinning, and one per refusal.
    // The valid call on type 5 leaves no line.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "info: QDX QDXPinAutoShapeAdjusts(). Type:33 Adjust:0 Value:12000000 out of range",
                               "info: QDX QDXPinAutoShapeAdjusts(). Type:33 Adjust:1 Value:-5 out of range",
                               "info: QDX QDXPinAutoShapeAdjusts(). Type:5 Count:2 has no row",
                               "info: QDX QDXPinAutoShapeAdjusts(). Type:46 Count:1 has no row"}));
    int defaults[4] = {};
    for (int type : GeoAllTypes()) {
        const int count = QDXAutoShapeDefaultAdjusts(type, defaults, 4);
        // Default values must lie inside their own ranges, or a shape with untouched settings
        // would be altered on its way in.
        EXPECT_EQ(QDXPinAutoShapeAdjusts(type, defaults, count), 0) << type;
    }
}

namespace {

// Copies the array so that whole outlines can be compared and looped over without the builder's
// pointer and count.
std::vector<POINT> GeoPoints(const QDXPathInfo* aInfo)
{
    return std::vector<POINT>(aInfo->points, aInfo->points + aInfo->count);
}
std::vector<BYTE> GeoTypes(const QDXPathInfo* aInfo)
{
    return std::vector<BYTE>(aInfo->types, aInfo->types + aInfo->count);
}
// POINT is a plain Windows struct with no equality operator.
bool GeoSame(const POINT& aA, const POINT& aB)
{
    return aA.x == aB.x && aA.y == aB.y;
}
// Pairs compare and print by themselves, so a failed EXPECT_EQ shows the actual coordinates.
std::vector<std::pair<int, int>> GeoPairs(const std::vector<POINT>& aPoints)
{
    std::vector<std::pair<int, int>> out;
    for (const POINT& p : aPoints)
        out.push_back({p.x, p.y});
    return out;
}

// One path string list run on a box with the given results and adjust values.
struct GeoRun
{
    // Declared before the builder so that it is destroyed after it, because members go in reverse
    // order.
    GeoPathDc dc;
    CPPTAutoShapeRender render;
    // Skips the table and the formulas: aResults stands in for what the formulas would have
    // produced, in pixels, and aAdjusts for scaled adjust values. With the empty defaults a
    // reference such as @0 or #0 is out of range.
    void Paths(std::vector<const char*> aPaths, int aWidth, int aHeight, std::vector<double> aResults = {},
               std::vector<double> aAdjusts = {})
    {
        ASSERT_TRUE(render.CreatePathInfo(dc.dc, aPaths.data(), int(aPaths.size()), aWidth, aHeight, aAdjusts.data(),
                                          int(aAdjusts.size()), aResults.data(), int(aResults.size())));
    }
};

} // namespace

// Runs each operator alone through EvaluateFormula with a 300 x 120 box, one adjust value of 20
// and slot 1 as the target.
TEST(QDXPathBuilderTest, FormulaOperatorsAndOperands)
{
    CPPTAutoShapeRender render;
    // The three-operand forms are compact: "sum a b c" is a + b - c (10 + 5 - 3 = 12), "prod a b
    // c" is a * b / c (6 * 4 / 3 = 8), "mod a b c" is the root of the squares' sum (4 + 9 + 36
    // gives 7), and "ellipse a b c" is c * sqrt(1 - (a / b)^2), so 3 5 10 gives 10 * 0.8 = 8.
    struct Case
    {
        // "sin", "cos" and "tan" multiply their first operand by the function of the second, taken
        // in radians, while "sumangle" works in plain numbers: 90 + 10 - 5 = 95. Extra blanks
        // between operands are skipped and a missing operand reads as 0.
        const char* formula;
        // An expected -1 means that the target slot was not written, as with a division by zero or
        // an unknown operator. An unresolvable operand is different: it reads as 0 and the result
        // is still stored.
        double expected;
    } cases[] = {
        {"val 7.5", 7.5},
        {"sum 10 5 3", 12},
        {"prod 6 4 3", 8},
        {"prod 6 4 0", -1}, // left as it was
        {"mid 3 8", 5.5},
        {"abs -4", 4},
        {"min 3 -2", -2},
        {"max 3 -2", 3},
        {"if 1 5 6", 5},
        {"if 0 5 6", 6},
        {"sqrt 16", 4},
        {"mod 2 3 6", 7},
        {"sin 2 1.5707963267948966", 2},
        {"cos 2 0", 2},
        {"tan 3 0", 0},
        {"atan2 1 1", std::atan2(1, 1)},
        {"sinatan2 1 1", std::sin(std::atan2(1, 1))},
        {"cosatan2 0 1", 1},
        {"sumangle 90 10 5", 95},
        {"ellipse 3 5 10", 8},
        {"nonsense 1 2 3", -1},
        {"val width", 300},
        {"val height", 120},
        {"val widht", 300},
        {"val min", 120},
        {"val max", 300},
        {"val #0", 20},
        {"val #1", 0}, // beyond the adjust values
        {"val @2", 0}, // a result not yet computed
        {"val @50", 0},
        {"val word", 300}, // any word of a w is the width
        {"val zebra", 0},
        {"sum 1    2  0", 3},
        {"val", 0},
    };
    const double adjust = 20;
    for (const Case& c : cases) {
        // Both slots start at -1 so that a formula that stores nothing can be told from one that
        // stores 0.
        double results[2] = {-1, -1};
        render.EvaluateFormula(c.formula, 300, 120, &adjust, 1, 1, results);
        EXPECT_DOUBLE_EQ(results[1], c.expected) << c.formula;
    }
    // Formulas see the earlier results.
    const char* const chain[] = {"val 4", "prod @0 3 1", "sum @1 @0 @2", "val @3"};
    // Zeroed because the chain reads slots that are not computed yet. Formula 0 gives 4 and
    // formula 1 gives 4 * 3 / 1 = 12. Formula 2 reads its own slot as the third operand, so 12 + 4
    // - 0 = 16, and formula 3 reads only itself and stays 0.
    double results[4] = {};
    // No adjust values are used, so a null pointer with a count of 0 is enough.
    render.EvaluateFormulas(chain, 4, 10, 10, nullptr, 0, results);
    EXPECT_EQ(std::vector<double>(results, results + 4), (std::vector<double>{4, 12, 16, 0}));
}

// Literals are in units of 21600 to the side of the box and get scaled; # and @ operands are
// pixels already and do not. Both are cut, not rounded, to whole numbers.
TEST(QDXPathBuilderTest, CoordinatesScaleLiteralsAndFlip)
{
    struct Case
    {
        // Examples of the cutting: 10800 in a width of 301 is 150.5 and gives 150, and 33.9 gives
        // 33. Literals beyond 0 to 21600 are allowed and fall outside the box: -10800 gives -100
        // in a width of 200, and 32400 gives 150 in a height of 100.
        const char* path;
        // A flip subtracts from the box before the cut: 200 - 33.9 = 166.1 gives 166. Cutting
        // first would give 167, one pixel off.
        int width, flipH, flipV;
        // Operands that cannot be used still give a point: a missing index and NaN read as 0, and
        // 1e300 is held at the largest int, so no undefined conversion from double takes place.
        std::vector<double> results;
        POINT expected;
    } cases[] = {
        {"m 21600 21600", 200, 0, 0, {}, {200, 100}},
        {"m 10800 0", 301, 0, 0, {}, {150, 0}},
        {"m 0 0", 200, 1, 0, {}, {200, 0}},
        {"m 0 0", 200, 0, 1, {}, {0, 100}},
        {"m @0 @1", 200, 0, 0, {33.9, 12.5}, {33, 12}},
        {"m @0 @1", 200, 1, 1, {33.9, 12.5}, {166, 87}},
        {"m @5 @1", 200, 0, 0, {33.9, 12.5, 1}, {0, 12}},
        {"m -10800 32400", 200, 0, 0, {}, {-100, 150}},
        {"m #2 #0", 200, 0, 0, {}, {0, 7}},
        {"m @0 0", 200, 0, 0, {std::nan("")}, {0, 0}},
        {"m @0 0", 200, 0, 0, {1e300}, {2147483647, 0}},
    };
    for (const Case& c : cases) {
        GeoRun run;
        run.render.SetFlip(c.flipH, c.flipV);
        // The line gives the move something to draw and "e" keeps the bracket. The one adjust
        // value, 7.9, makes #0 read 7 and #2 read 0.
        run.Paths({c.path, "l 0 0", "e"}, c.width, 100, c.results, {7.9});
        ASSERT_EQ(run.render.GetPathInfoCount(), 1) << c.path;
        EXPECT_TRUE(GeoSame(run.render.GetPathInfo(0)->points[0], c.expected))
            << c.path << " gave " << run.render.GetPathInfo(0)->points[0].x << ","
            << run.render.GetPathInfo(0)->points[0].y;
    }
}

// The plainest row, used to pin down the form of a path info and who owns its arrays.
TEST(QDXPathBuilderTest, TheRectangleRowIsOneClosedPath)
{
    GeoPathDc dc;
    GeoBuilt built;
    GeoBuild(built, dc.dc, 1, 200, 100, {});
    ASSERT_EQ(built.render.GetPathInfoCount(), 1);
    const QDXPathInfo* info = built.render.GetPathInfo(0);
    EXPECT_EQ(info->paint, kQDXPaintFillStroke);
    EXPECT_EQ(info->shade, 100);
    // Runs down the left side first, then right, up and back. The fourth edge has no point of its
    // own: the close flag on the last one draws it.
    EXPECT_EQ(GeoPairs(GeoPoints(info)), (std::vector<std::pair<int, int>>{{0, 0}, {0, 100}, {200, 100}, {200, 0}}));
    EXPECT_EQ(GeoTypes(info), (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}));
    // A copy owns its own arrays.
    QDXPathInfo* copy = built.render.ClonePathInfo(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->points, info->points);
    EXPECT_EQ(GeoPairs(GeoPoints(copy)), GeoPairs(GeoPoints(info)));
    // A clone belongs to the caller and is released with QDXFreePathInfo, unlike the pointers from
    // GetPathInfo.
    QDXFreePathInfo(copy);
    // The shape has one path, so index 1 is past the end. Both ways of access answer null for a
    // bad index, which callers can test for.
    EXPECT_EQ(built.render.ClonePathInfo(1), nullptr);
    EXPECT_EQ(built.render.GetPathInfo(-1), nullptr);
    EXPECT_EQ(built.render.GetPathInfo(1), nullptr);
    CPPTAutoShapeRender none;
    // An empty command list is reported as failure, and the null DC does no harm in that case.
    EXPECT_FALSE(none.CreatePathInfo(nullptr, nullptr, 0, 10, 10, nullptr, 0, nullptr, 0));
}

// How "nf" and "ns" set the paint and shade of the bracket they stand in. They may come before or
// after the lines, since they count for the bracket as a whole.
TEST(QDXPathBuilderTest, PaintFlagsAndShades)
{
    // "nf" with a number keeps the fill and sets its shade; without a number it takes the fill
    // away and leaves shade 0. "ns" takes the stroke away, and after a bare "nf" it still ends as
    // fill only. "ish" gives an outline without a fill by itself.
    struct Case
    {
        std::vector<const char*> paths;
        // The shade is a percentage held in one byte, 100 when nothing sets it. A larger number
        // wraps: 300 - 256 = 44.
        BYTE paint, shade;
    } cases[] = {
        {{"m 0 0", "l 21600 21600", "nf 80", "e"}, kQDXPaintFillStroke, 80},
        {{"m 0 0", "nf", "l 21600 21600", "e"}, kQDXPaintStrokeOnly, 0},
        {{"m 0 0", "nf", "ns", "l 21600 21600", "e"}, kQDXPaintFillOnly, 0},
        {{"m 0 0", "ns", "l 21600 21600", "e"}, kQDXPaintFillOnly, 100},
        {{"m 0 0", "nf 300", "l 21600 21600", "e"}, kQDXPaintFillStroke, 44},
        {{"ish 90 0 0 0 21600 21600", "e"}, kQDXPaintStrokeOnly, 0},
    };
    for (const Case& c : cases) {
        GeoRun run;
        run.Paths(c.paths, 100, 100);
        ASSERT_EQ(run.render.GetPathInfoCount(), 1);
        EXPECT_EQ(run.render.GetPathInfo(0)->paint, c.paint) << c.paths[2];
        EXPECT_EQ(run.render.GetPathInfo(0)->shade, c.shade) << c.paths[2];
    }
    // Each bracket starts with fresh flags; an empty command changes nothing; an unfinished last bracket is not kept.
    GeoRun run;
    // A blank command returns false and adds nothing to the builder, which the count of 2 below
    // confirms because the same builder is used again.
    EXPECT_FALSE(run.render.ExecutePathCommand(run.dc.dc, "", 10, 10, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(run.render.ExecutePathCommand(run.dc.dc, "   ", 10, 10, nullptr, 0, nullptr, 0));
    // Three brackets: the first loses its fill to "nf", the second shows that this does not carry
    // over, and the third lacks its "e" and is dropped.
    run.Paths({"m 0 0", "l 1 1", "nf", "e", "m 0 0", "l 21600 0", "e", "m 0 0", "l 5 5"}, 100, 100);
    ASSERT_EQ(run.render.GetPathInfoCount(), 2);
    EXPECT_EQ(run.render.GetPathInfo(0)->paint, kQDXPaintStrokeOnly);
    EXPECT_EQ(run.render.GetPathInfo(1)->paint, kQDXPaintFillStroke);
    EXPECT_EQ(run.render.GetPathInfo(1)->shade, 100);
}

// Each block below has a builder of its own. "qx" and "qy" draw a quarter ellipse from the current
// point, leaving it horizontally or vertically; "al" draws an arc given by centre, size and
// angles.
TEST(QDXPathBuilderTest, QuadrantsAndArcs)
{
    {
        GeoRun run;
        // The target is given through results so that it is exactly (100, 50) in pixels, whatever
        // the box.
        run.Paths({"m 0 0", "qx @0 @1", "e"}, 200, 200, {100, 50});
        const QDXPathInfo* info = run.render.GetPathInfo(0);
        ASSERT_NE(info, nullptr);
        // One move, one joining line and three points for each curve leave a remainder of 2, for
        // instance 5 points for a single curve. Without the joining line the remainder would be 1.
        ASSERT_EQ(info->count % 3, 2); // a move, perhaps a joining line, then whole curves
        EXPECT_TRUE(GeoSame(info->points[0], POINT{0, 0}));
        EXPECT_TRUE(GeoSame(info->points[info->count - 1], POINT{100, 50}));
        EXPECT_EQ(info->types[info->count - 1], PT_BEZIERTO);
        // Leaving horizontally: the first control point stays on the start's row; the curve keeps to the
        // quarter of the ellipse centred at (0, 50).
        EXPECT_EQ(info->points[info->count - 3].y, 0);
        // A Bezier quarter ellipse has its control points about 0.55 of the radius along the
        // tangents. With radii 100 and 50 that puts the first near x = 55 and the second near y =
        // 50 - 28 = 22, so these bounds hold for a good fit and leave room for cutting.
        EXPECT_GT(info->points[info->count - 3].x, 40);
        EXPECT_EQ(info->points[info->count - 2].x, 100);
        EXPECT_LT(info->points[info->count - 2].y, 30);
    }
    {
        GeoRun run;
        // Start and end lie on one row, so the ellipse would have no height. The quadrant then
        // becomes a plain line.
        run.Paths({"m 0 @1", "qx @0 @1", "e"}, 200, 200, {100, 50});
        EXPECT_EQ(GeoTypes(run.render.GetPathInfo(0)), (std::vector<BYTE>{PT_MOVETO, PT_LINETO}));
        EXPECT_EQ(GeoPairs(GeoPoints(run.render.GetPathInfo(0))),
                  (std::vector<std::pair<int, int>>{{0, 50}, {100, 50}}));
    }
    {
        // Leaving vertically from the top of a circle to its right end.
        GeoRun run;
        run.Paths({"m 10800 0", "qy 21600 10800", "e"}, 100, 100);
        const QDXPathInfo* info = run.render.GetPathInfo(0);
        EXPECT_TRUE(GeoSame(info->points[info->count - 1], POINT{100, 50}));
        // The first control point stays in the start's column, x = 50, and moves down from it.
        // That is what sets "qy" apart from "qx", which would keep the row.
        EXPECT_EQ(info->points[info->count - 3].x, 50);
        EXPECT_GT(info->points[info->count - 3].y, 0);
    }
    {
        // The pie row at its defaults: a three-quarter disc with the top right quarter left out.
        GeoPathDc dc;
        GeoBuilt pie;
        // The size checks below use a copy of the points, control points included. That works for
        // a rough extent because control points of a quarter circle stay inside its bounding
        // square.
        GeoBuild(pie, dc.dc, 142, 100, 100, GeoDefaults(142));
        const std::vector<POINT> points = GeoPoints(pie.render.GetPathInfo(0));
        ASSERT_GE(points.size(), 5u);
        EXPECT_TRUE(GeoSame(points.front(), POINT{50, 0}));
        EXPECT_TRUE(GeoSame(points.back(), POINT{50, 0}));
        // The disc must reach the left and bottom edges of the 100 x 100 box, while no point may
        // fall in the corner with x above 60 and y below 40.
        bool leftHalf = false, bottomHalf = false, topRight = false;
        for (const POINT& p : points) {
            leftHalf |= p.x < 10;
            bottomHalf |= p.y > 90;
            topRight |= p.x > 60 && p.y < 40;
        }
        EXPECT_TRUE(leftHalf && bottomHalf);
        EXPECT_FALSE(topRight);
    }
    {
        // "al": a line from the centre, then the arc from the start angle.
        GeoRun run;
        // The operands are centre, full width and height, then the angles. In a 100 x 100 box the
        // size 21600 is 100 pixels, a radius of 50, so angle 0 is at (100, 50). The arc to 90 ends
        // at (50, 0): angles grow towards the top although y grows downwards.
        run.Paths({"al 10800 10800 21600 21600 0 90", "e"}, 100, 100);
        const QDXPathInfo* info = run.render.GetPathInfo(0);
        EXPECT_TRUE(GeoSame(info->points[0], POINT{50, 50}));
        EXPECT_TRUE(GeoSame(info->points[1], POINT{100, 50}));
        EXPECT_EQ(info->points[info->count - 1].x, 50);
        EXPECT_EQ(info->points[info->count - 1].y, 0);
    }
}

// Whole rows built through GeoBuild and held to corner positions worked out by hand, which catches
// errors in a row's text that the range checks above would let through.
TEST(QDXPathBuilderTest, ExactRowOutlines)
{
    GeoPathDc dc;
    // The diamond, the right arrow at its defaults and the five-point star: corners exactly where they belong.
    GeoBuilt diamond;
    GeoBuild(diamond, dc.dc, 4, 200, 100, {});
    EXPECT_EQ(GeoPairs(GeoPoints(diamond.render.GetPathInfo(0))),
              (std::vector<std::pair<int, int>>{{100, 0}, {200, 50}, {100, 100}, {0, 50}}));
    GeoBuilt arrow;
    // At its defaults the head begins at x = 120 and the shaft fills the middle half of the
    // height, from 25 to 75.
    GeoBuild(arrow, dc.dc, 33, 200, 100, GeoDefaults(33));
    EXPECT_EQ(
        GeoPairs(GeoPoints(arrow.render.GetPathInfo(0))),
        (std::vector<std::pair<int, int>>{{0, 25}, {120, 25}, {120, 0}, {200, 50}, {120, 100}, {120, 75}, {0, 75}}));
    GeoBuilt flipped;
    // Each x becomes 200 - x and the points keep their order, so the outline runs round the other
    // way.
    GeoBuild(flipped, dc.dc, 33, 200, 100, GeoDefaults(33), 1, 0);
    EXPECT_EQ(
        GeoPairs(GeoPoints(flipped.render.GetPathInfo(0))),
        (std::vector<std::pair<int, int>>{{200, 25}, {80, 25}, {80, 0}, {0, 50}, {80, 100}, {80, 75}, {200, 75}}));
    GeoBuilt star;
    GeoBuild(star, dc.dc, 92, 200, 200, {});
    const std::vector<POINT> points = GeoPoints(star.render.GetPathInfo(0));
    // Five tips and five inner corners in turn. The loop below depends on this count.
    ASSERT_EQ(points.size(), 10u);
    // The star touches all four sides: its circle is stretched by 1 / (2 cos 18) across and 1 / (1 + sin 54)
    // down, its centre 0.5528 of the way down.
    const double rx = 200 / (2 * std::cos(18 * 3.141592653589793 / 180));
    // Comes to about 110.56 pixels, and rx to about 105.15. The top tip lies at y = 0, so the
    // centre is at y = ry, which is why the loop measures v from ry.
    const double ry = 200 / (1 + std::sin(54 * 3.141592653589793 / 180));
    for (size_t k = 0; k < 10; ++k) {
        // Dividing by the radii turns the stretched star back into one on a unit circle, with v
        // pointing up.
        const double u = (points[k].x - 100.0) / rx, v = (ry - points[k].y) / ry;
        // Even points are tips at distance 1, odd ones inner corners at 0.382. The slack covers
        // the cut to whole pixels, which is worth about 0.01 at this size.
        EXPECT_NEAR(std::hypot(u, v), k % 2 == 0 ? 1 : 0.382, 0.015) << k;
        const double angle = std::atan2(v, u) * 180 / 3.141592653589793;
        // Points go clockwise from the top in steps of 36 degrees. The remainder is needed because
        // atan2 stays within -180 to 180: for k = 9 the expected angle is 90 - 324 = -234 and
        // atan2 gives 126, a difference of 360 that reduces to 0.
        EXPECT_NEAR(std::remainder(angle - (90 - 36.0 * double(k)), 360), 0, 2.0) << k;
    }
    // The rounded rectangle of 300 x 120: straight edges stop a sixth of 120 (20.000004 pixels, so 99 and 279
    // once truncated) from the corners.
    GeoBuilt rounded;
    GeoBuild(rounded, dc.dc, 5, 300, 120, {1666667});
    const std::vector<POINT> outline = GeoPoints(rounded.render.GetPathInfo(0));
    EXPECT_TRUE(GeoSame(outline.front(), POINT{20, 0}));
    // A set, because the check is about the ends of the straight edges being present and not about
    // where in the outline they come.
    std::set<std::pair<int, int>> ends;
    for (const POINT& p : outline)
        ends.insert({p.x, p.y});
    for (const std::pair<int, int> p : {std::pair{0, 20}, {0, 99}, {20, 120}, {279, 120}, {300, 99}, {300, 20}})
        EXPECT_EQ(ends.count(p), 1u) << p.first << "," << p.second;
    // The oval: one closed figure of four curves through the middles of the box's sides.
    GeoBuilt oval;
    GeoBuild(oval, dc.dc, 9, 200, 100, {});
    const QDXPathInfo* info = oval.render.GetPathInfo(0);
    ASSERT_EQ(oval.render.GetPathInfoCount(), 1);
    int curves = 0;
    for (int k = 0; k < info->count; ++k) {
        // Counts curve points, three to a curve, so four curves make the 12 expected below. The
        // mask matters for the last one, which also carries the close flag.
        curves += (info->types[k] & ~PT_CLOSEFIGURE) == PT_BEZIERTO ? 1 : 0;
        EXPECT_GE(info->points[k].x, 0);
        EXPECT_LE(info->points[k].x, 200);
    }
    EXPECT_EQ(curves, 12);
    EXPECT_NE(info->types[info->count - 1] & PT_CLOSEFIGURE, 0);
    // The can: its body, then the top ellipse of shade 120.
    GeoBuilt can;
    // Two brackets give two path infos in drawing order. The ellipse comes second so that it is
    // painted over the body.
    GeoBuild(can, dc.dc, 13, 100, 200, GeoDefaults(13));
    ASSERT_EQ(can.render.GetPathInfoCount(), 2);
    EXPECT_EQ(can.render.GetPathInfo(0)->shade, 100);
    EXPECT_EQ(can.render.GetPathInfo(1)->shade, 120);
    EXPECT_EQ(can.render.GetPathInfo(1)->paint, kQDXPaintFillStroke);
}

// Freeforms come as points with one node type each instead of command strings. One builder is used
// throughout, and a count of 1 after each call shows that a new freeform replaces the paths of the
// last.
TEST(QDXPathBuilderTest, FreeformNodes)
{
    GeoPathDc target;
    CPPTAutoShapeRender render;
    const POINT square[] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {60, 20}};
    // A closed square, then a node of type 16 that ends the subpath with f = 1 and s = 3.
    const BYTE closed[] = {0, 0, 0, 0 | 0x08, 16};
    // The fourth node is a line with the closing bit 0x08. The fifth only ends the subpath: its
    // point (60, 20) is missing from the outline below, and its two values give the fill with
    // stroke and the shade of 80.
    ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, 5, square, closed));
    ASSERT_EQ(render.GetPathInfoCount(), 1);
    EXPECT_EQ(render.GetPathInfo(0)->paint, kQDXPaintFillStroke);
    EXPECT_EQ(render.GetPathInfo(0)->shade, 80);
    EXPECT_EQ(GeoPairs(GeoPoints(render.GetPathInfo(0))),
              (std::vector<std::pair<int, int>>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}));
    // Without the end node the last bracket is the freeform's own closing path.
    ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, 4, square, closed));
    // The same nodes without the fifth. The outline is still kept, but under a paint value of its
    // own and at the default shade.
    ASSERT_EQ(render.GetPathInfoCount(), 1);
    EXPECT_EQ(render.GetPathInfo(0)->paint, kQDXPaintFreeformClose);
    EXPECT_EQ(render.GetPathInfo(0)->shade, 100);
    // A curve node needs two more nodes: at the end of the list what is left is drawn as lines.
    for (WORD count : {WORD(2), WORD(3)}) {
        // The first node gives the starting point and a curve takes three further nodes. With 2 or
        // 3 nodes in all, just one or two are left for it, so they turn into lines and no curve is
        // read past the end of the arrays.
        const BYTE curve[] = {3, 1, 1};
        ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, count, square, curve));
        ASSERT_EQ(render.GetPathInfoCount(), 1);
        const std::vector<BYTE> types = GeoTypes(render.GetPathInfo(0));
        EXPECT_EQ(types.front(), PT_MOVETO);
        for (size_t k = 1; k < types.size(); ++k)
            EXPECT_EQ(types[k], PT_LINETO) << count;
    }
    // The shortest list with a full curve: one start and three curve nodes.
    const BYTE curves[] = {3, 1, 1, 1};
    ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, 4, square, curves));
    EXPECT_EQ(GeoTypes(render.GetPathInfo(0)), (std::vector<BYTE>{PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO}));
    // A run of curve nodes from the start, too short for its remembered first end.
    const BYTE run[] = {1, 1, 1};
    // These two calls check that the short lists are accepted; the points they give are left open.
    ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, 3, square, run));
    ASSERT_TRUE(render.CreateFreeformPathInfo(target.dc, 1, square, run));
    // An empty list, a null DC and missing points or types are each refused with false.
    EXPECT_FALSE(render.CreateFreeformPathInfo(target.dc, 0, square, run));
    EXPECT_FALSE(render.CreateFreeformPathInfo(nullptr, 3, square, run));
    EXPECT_FALSE(render.CreateFreeformPathInfo(target.dc, 3, nullptr, run));
    EXPECT_FALSE(render.CreateFreeformPathInfo(target.dc, 3, square, nullptr));
}

namespace {

// Applies a shade as a percentage to a fixed base colour. Shade 120 turns (70, 130, 200) into (84,
// 156, 240) and shade 80 into (56, 104, 160); the cap at 255 keeps a channel from wrapping when
// RGB packs it into a byte.
COLORREF GeoShaded(int aShade)
{
    auto channel = [aShade](int aValue) { return std::min(255, aValue * aShade / 100); };
    return RGB(channel(70), channel(130), channel(200));
}

// Fills and strokes a path info at an offset with the drawing layer, the way the sheet shows a shape.
void GeoPaint(HDC aDc, const QDXPathInfo* aInfo, int aX, int aY)
{
    // Works on a copy, because the points belong to the builder and the offset is for this one
    // cell of the sheet.
    std::vector<POINT> points(aInfo->points, aInfo->points + aInfo->count);
    for (POINT& p : points)
        p = POINT{p.x + aX, p.y + aY};
    HBRUSH brush = CreateSolidBrush(GeoShaded(aInfo->shade));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 30, 60));
    // The previous brush and pen are kept so that they can be put back: GDI does not delete a pen
    // or brush while it is selected into a DC.
    HGDIOBJ oldBrush = SelectObject(aDc, brush);
    HGDIOBJ oldPen = SelectObject(aDc, pen);
    // PolyDraw only records while the path is open. The call after EndPath then paints the
    // finished path and uses it up, so each path info needs a bracket of its own.
    BeginPath(aDc);
    PolyDraw(aDc, points.data(), aInfo->types, aInfo->count);
    EndPath(aDc);
    if (aInfo->paint == kQDXPaintStrokeOnly)
        StrokePath(aDc);
    else if (aInfo->paint == kQDXPaintFillOnly)
        FillPath(aDc);
    else
        StrokeAndFillPath(aDc);
    // Must come before the two deletions below.
    SelectObject(aDc, oldBrush);
    SelectObject(aDc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

} // namespace

// Every row at its default adjust values in a 60 x 48 box, in type order, 13 to a line.
TEST(QDXGeometryTableTest, ContactSheetGolden)
{
    // The box is centred in its cell, which leaves 8 pixels at each side and 7 above and below for
    // outlines that reach past it.
    constexpr int kColumns = 13, kCellW = 76, kCellH = 62, kBoxW = 60, kBoxH = 48;
    const std::vector<int> types = GeoAllTypes();
    // Division rounded up: 151 rows of the table at 13 to a line need 12 lines, a sheet of 988 x
    // 744 pixels.
    const int rows = int(types.size() + kColumns - 1) / kColumns;
    HDC screen = CreateCompatibleDC(nullptr);
    // Held by a pointer so that it can be destroyed by hand before the DC it was made from.
    auto canvas = std::make_unique<CQDXDibSection>(screen);
    canvas->QDXCreateDibSection(kColumns * kCellW, rows * kCellH);
    canvas->QDXFill(255, 255, 255, 255);
    for (size_t i = 0; i < types.size(); ++i) {
        GeoBuilt built;
        GeoBuild(built, canvas->GetDC(), types[i], kBoxW, kBoxH, GeoDefaults(types[i]));
        const int x = int(i % kColumns) * kCellW + (kCellW - kBoxW) / 2;
        const int y = int(i / kColumns) * kCellH + (kCellH - kBoxH) / 2;
        // In table order of the paths, so that later ones such as the can's top cover earlier
        // ones.
        for (int k = 0; k < built.render.GetPathInfoCount(); ++k)
            GeoPaint(canvas->GetDC(), built.render.GetPathInfo(k), x, y);
    }
    // The cells follow type order, so a row added in the middle moves all later shapes and calls
    // for a new stored picture.
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-autoshapes.png", canvas->GetDC()));
    canvas.reset();
    DeleteDC(screen);
}

namespace {

// Each type's preset in the published preset geometry, for the outside check.
const std::pair<int, const char*> kGeoPresets[] = {{1, "rect"},
                                                   {2, "parallelogram"},
                                                   {3, "trapezoid"},
                                                   {4, "diamond"},
                                                   {5, "roundRect"},
                                                   {6, "octagon"},
                                                   {7, "triangle"},
                                                   {8, "rtTriangle"},
                                                   {9, "ellipse"},
                                                   {10, "hexagon"},
                                                   {11, "plus"},
                                                   {12, "pentagon"},
                                                   {13, "can"},
                                                   {14, "cube"},
                                                   {15, "bevel"},
                                                   {16, "foldedCorner"},
                                                   {17, "smileyFace"},
                                                   {18, "donut"},
                                                   {19, "noSmoking"},
                                                   {20, "blockArc"},
                                                   {21, "heart"},
                                                   {22, "lightningBolt"},
                                                   {23, "sun"},
                                                   {24, "moon"},
                                                   {25, "arc"},
                                                   {26, "bracketPair"},
                                                   {27, "bracePair"},
                                                   {28, "plaque"},
                                                   {29, "leftBracket"},
                                                   {30, "rightBracket"},
                                                   {31, "leftBrace"},
                                                   {32, "rightBrace"},
                                                   {33, "rightArrow"},
                                                   {34, "leftArrow"},
                                                   {35, "upArrow"},
                                                   {36, "downArrow"},
                                                   {37, "leftRightArrow"},
                                                   {38, "upDownArrow"},
                                                   {39, "quadArrow"},
                                                   {40, "leftRightUpArrow"},
                                                   {41, "bentArrow"},
                                                   {42, "uturnArrow"},
                                                   {43, "leftUpArrow"},
                                                   {44, "bentUpArrow"},
                                                   {45, "curvedRightArrow"},
                                                   {49, "stripedRightArrow"},
                                                   {50, "notchedRightArrow"},
                                                   {51, "homePlate"},
                                                   {52, "chevron"},
                                                   {53, "rightArrowCallout"},
                                                   {54, "leftArrowCallout"},
                                                   {55, "upArrowCallout"},
                                                   {56, "downArrowCallout"},
                                                   {57, "leftRightArrowCallout"},
                                                   {58, "upDownArrowCallout"},
                                                   {59, "quadArrowCallout"},
                                                   {60, "circularArrow"},
                                                   {61, "flowChartProcess"},
                                                   {62, "flowChartAlternateProcess"},
                                                   {63, "flowChartDecision"},
                                                   {64, "flowChartInputOutput"},
                                                   {65, "flowChartPredefinedProcess"},
                                                   {66, "flowChartInternalStorage"},
                                                   {67, "flowChartDocument"},
                                                   {68, "flowChartMultidocument"},
                                                   {69, "flowChartTerminator"},
                                                   {70, "flowChartPreparation"},
                                                   {71, "flowChartManualInput"},
                                                   {72, "flowChartManualOperation"},
                                                   {73, "flowChartConnector"},
                                                   {74, "flowChartOffpageConnector"},
                                                   {75, "flowChartPunchedCard"},
                                                   {76, "flowChartPunchedTape"},
                                                   {77, "flowChartSummingJunction"},
                                                   {78, "flowChartOr"},
                                                   {79, "flowChartCollate"},
                                                   {80, "flowChartSort"},
                                                   {81, "flowChartExtract"},
                                                   {82, "flowChartMerge"},
                                                   {83, "flowChartOnlineStorage"},
                                                   {84, "flowChartDelay"},
                                                   {85, "flowChartMagneticTape"},
                                                   {86, "flowChartMagneticDisk"},
                                                   {87, "flowChartMagneticDrum"},
                                                   {88, "flowChartDisplay"},
                                                   {89, "irregularSeal1"},
                                                   {90, "irregularSeal2"},
                                                   {91, "star4"},
                                                   {92, "star5"},
                                                   {93, "star8"},
                                                   {94, "star16"},
                                                   {95, "star24"},
                                                   {96, "star32"},
                                                   {97, "ribbon2"},
                                                   {98, "ribbon"},
                                                   {99, "ellipseRibbon2"},
                                                   {100, "ellipseRibbon"},
                                                   {101, "verticalScroll"},
                                                   {102, "horizontalScroll"},
                                                   {103, "wave"},
                                                   {104, "doubleWave"},
                                                   {125, "actionButtonBlank"},
                                                   {126, "actionButtonHome"},
                                                   {127, "actionButtonHelp"},
                                                   {128, "actionButtonInformation"},
                                                   {129, "actionButtonBackPrevious"},
                                                   {130, "actionButtonForwardNext"},
                                                   {131, "actionButtonBeginning"},
                                                   {132, "actionButtonEnd"},
                                                   {133, "actionButtonReturn"},
                                                   {134, "actionButtonDocument"},
                                                   {135, "actionButtonSound"},
                                                   {136, "actionButtonMovie"},
                                                   {141, "diagStripe"},
                                                   {142, "pie"},
                                                   {144, "decagon"},
                                                   {145, "heptagon"},
                                                   {146, "dodecagon"},
                                                   {147, "star6"},
                                                   {148, "star7"},
                                                   {149, "star10"},
                                                   {150, "star12"},
                                                   {151, "round1Rect"},
                                                   {152, "round2SameRect"},
                                                   {153, "round2DiagRect"},
                                                   {154, "snipRoundRect"},
                                                   {155, "snip1Rect"},
                                                   {156, "snip2SameRect"},
                                                   {157, "snip2DiagRect"},
                                                   {158, "frame"},
                                                   {159, "halfFrame"},
                                                   {160, "teardrop"},
                                                   {161, "chord"},
                                                   {162, "corner"},
                                                   {163, "mathPlus"},
                                                   {164, "mathMinus"},
                                                   {165, "mathMultiply"},
                                                   {167, "mathEqual"},
                                                   {168, "mathNotEqual"},
                                                   {179, "cloud"},
                                                   {203, "trapezoid"},
                                                   {204, "foldedCorner"},
                                                   {205, "donut"},
                                                   {206, "star5"},
                                                   {207, "quadArrow"},
                                                   {208, "leftRightUpArrow"},
                                                   {209, "leftUpArrow"},
                                                   {210, "stripedRightArrow"},
                                                   {211, "quadArrowCallout"},
                                                   {212, "bentUpArrow"},
                                                   {213, "heart"}};

// The rows whose silhouette may differ from the preset's, and why.
const std::pair<int, const char*> kGeoApart[] = {
    {3, "the older trapezoid is wide at the top (its newer form is row 203)"},
    {19, "the older form's ring and bar thickness"},
    {20, "the older form's ring thickness"},
    {22, "the older form's bolt"},
    {23, "the older form's disc and rays"},
    {24, "the older form's crescent"},
    {25, "drawn as an outline only, where the preset also fills the pie under it"},
    {39, "arm widths follow each side of the box, the preset's the shorter side"},
    {40, "arm widths follow each side of the box, the preset's the shorter side"},
    {41, "the older form's bend"},
    {42, "the older form's turn"},
    {43, "arm widths follow each side of the box, the preset's the shorter side"},
    {44, "arm widths follow each side of the box, the preset's the shorter side"},
    {45, "the older form's curve"},
    {57, "the older form's box and heads"},
    {58, "the older form's box and heads"},
    {59, "arm widths follow each side of the box, the preset's the shorter side"},
    {60, "the older form's angles and head"},
    {97, "the older form's tails and centre"},
    {98, "the older form's tails and centre"},
    {99, "the older form's tails and centre"},
    {100, "the older form's tails and centre"},
    {101, "the older form's rolls"},
    {102, "the older form's rolls"},
    {103, "the older form's amplitude"},
    {158, "a frame of nine pixels: edge pixels decide"},
    {165, "the arms follow the box's diagonals, the preset's cross at right angles"},
    {168, "the older form's slash"},
    {179, "ten even bumps"},
    {207, "arm widths follow each side of the box, the preset's the shorter side"},
    {208, "arm widths follow each side of the box, the preset's the shorter side"},
    {209, "arm widths follow each side of the box, the preset's the shorter side"},
    {211, "arm widths follow each side of the box, the preset's the shorter side"},
    {212, "arm widths follow each side of the box, the preset's the shorter side"},
};

} // namespace

// Every row at its defaults beside LibreOffice's drawing of the same preset (a presentation written by the test,
// turned into a PDF and rasterised at the same size): the two silhouettes overlap with an intersection over union of
// at least 0.9, but for the rows listed above.
TEST(QDXGeometryTableTest, SilhouettesMatchLibreOfficesPresets)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("pdftoppm");
    // The generated presentation has to use the same grid, as the two pictures are compared cell
    // by cell. The box leaves margins of 9 pixels at the sides and 18 above and below.
    constexpr int kColumns = 13, kCell = 108, kBoxW = 90, kBoxH = 72;
    const std::string dir = KwTestMakeTempDir("qdx-silhouettes-");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> args = {"python3", KwTestSourceDir() + "/autoshapes_pptx.py", dir + "/shapes.pptx"};
    // Each argument pairs a type with its preset, such as "5:roundRect". The order matters: entry
    // i is expected in cell i of both pictures.
    for (const auto& [type, preset] : kGeoPresets)
        args.push_back(std::to_string(type) + ":" + preset);
    ASSERT_EQ(KwTestRunCommand(args).status, 0);
    // HOME and the profile both point into the temporary directory, so the conversion does not
    // depend on the user's settings or on an instance that is already running.
    ASSERT_EQ(KwTestRunCommand({"env", "HOME=" + dir, "soffice", "-env:UserInstallation=file://" + dir + "/profile",
                                "--headless", "--convert-to", "pdf", "--outdir", dir, dir + "/shapes.pptx"})
                  .status,
              0);
    // At 72 dots per inch one PDF point is one pixel. With -singlefile the output is theirs.png
    // with no page number added.
    ASSERT_EQ(
        KwTestRunCommand({"pdftoppm", "-r", "72", "-png", "-singlefile", dir + "/shapes.pdf", dir + "/theirs"}).status,
        0);
    int width = 0, height = 0;
    std::vector<uint32_t> theirs;
    ASSERT_TRUE(KwGdiReadPng(dir + "/theirs.png", width, height, theirs));
    const int count = int(sizeof(kGeoPresets) / sizeof(kGeoPresets[0]));
    // Guards the pixel loops below, which use one index for both pictures. With 151 entries the
    // size is 13 * 108 = 1404 by 12 * 108 = 1296.
    ASSERT_EQ(width, kColumns * kCell);
    ASSERT_EQ(height, (count + kColumns - 1) / kColumns * kCell);

    HDC screen = CreateCompatibleDC(nullptr);
    auto canvas = std::make_unique<CQDXDibSection>(screen);
    canvas->QDXCreateDibSection(width, height);
    canvas->QDXFill(255, 255, 255, 255);
    HDC dc = canvas->GetDC();
    // Fill and outline are both black, because only the silhouette counts. Shades and inner lines
    // vanish into it.
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, black);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int i = 0; i < count; ++i) {
        GeoBuilt built;
        GeoBuild(built, dc, kGeoPresets[i].first, kBoxW, kBoxH, GeoDefaults(kGeoPresets[i].first));
        const int x = (i % kColumns) * kCell + (kCell - kBoxW) / 2, y = (i / kColumns) * kCell + (kCell - kBoxH) / 2;
        for (int k = 0; k < built.render.GetPathInfoCount(); ++k) {
            const QDXPathInfo* info = built.render.GetPathInfo(k);
            std::vector<POINT> points(info->points, info->points + info->count);
            for (POINT& p : points)
                p = POINT{p.x + x, p.y + y};
            BeginPath(dc);
            PolyDraw(dc, points.data(), info->types, info->count);
            EndPath(dc);
            // Unlike GeoPaint, a path that is only filled gets an outline here as well, which
            // widens it slightly but keeps the test to two cases.
            if (info->paint == kQDXPaintStrokeOnly)
                StrokePath(dc);
            else
                StrokeAndFillPath(dc);
        }
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(black);
    DeleteObject(pen);
    // Copied before the canvas and its bits go away.
    std::vector<uint32_t> ours(canvas->GetBits(), canvas->GetBits() + canvas->GetPixelCount());
    canvas.reset();
    DeleteDC(screen);
    // Both pictures are saved before the comparison, so they can be looked at side by side when a
    // row fails.
    KwGdiWritePng(KwTestPictureDir() + "/qdx-silhouettes-ours.png", width, height, ours.data(), size_t(width) * 4);
    KwGdiWritePng(KwTestPictureDir() + "/qdx-silhouettes-theirs.png", width, height, theirs.data(), size_t(width) * 4);

    std::string report;
    for (int i = 0; i < count; ++i) {
        int both = 0, either = 0;
        for (int y = (i / kColumns) * kCell; y < (i / kColumns + 1) * kCell; ++y)
            for (int x = (i % kColumns) * kCell; x < (i % kColumns + 1) * kCell; ++x) {
                // The lowest colour byte is enough to tell dark from light in black and white
                // drawings. Below 128 counts as covered, which also settles the grey edge pixels
                // of the rasterised page.
                const bool a = (ours[size_t(y * width + x)] & 0xFFu) < 128;
                const bool b = (theirs[size_t(y * width + x)] & 0xFFu) < 128;
                both += a && b;
                either += a || b;
            }
        // Intersection over union: 4500 shared pixels out of 5000 covered by either drawing give
        // 0.9, which just passes. If both cells are empty the result is set to 1 to avoid dividing
        // by zero.
        const double iou = either == 0 ? 1.0 : double(both) / either;
        const int type = kGeoPresets[i].first;
        // Rows listed as apart still get their figure into the report but are not held to the
        // limit.
        bool apart = false;
        for (const auto& [t, why] : kGeoApart)
            apart |= t == type;
        report += std::to_string(type) + ":" + std::to_string(iou).substr(0, 4) + " ";
        if (!apart)
            EXPECT_GE(iou, 0.9) << type << " " << kGeoPresets[i].second;
    }
    std::printf("%s\n", report.c_str());
    KwTestRemoveTree(dir);
}

namespace {

// A page of auto shapes, each in a group of its own, with a solid fill and a line of their own.
struct GeoShapePage
{
    CQDXTestPage page;
    // Returns the id under which a shape refers to the fill. The object is handed to the page and
    // not deleted here. Transparency runs from 0, opaque, to 100, where nothing of the fill is
    // seen.
    DWORD Fill(COLORREF aColor, BYTE aTransparency = 0)
    {
        auto* fill = new CQDXFillFormat();
        // Value-initialised, so the fields not set below are zero.
        QDXFillFormatBlock block{};
        block.kind = 1;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        block.transparency = aTransparency;
        fill->SetData(block);
        return page.Add(fill);
    }
    DWORD Line(COLORREF aColor, WORD aWidth)
    {
        auto* line = new CQDXStrokeLineFormat();
        QDXLineFormatBlock block{};
        block.kind = 1;
        block.width = aWidth;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        block.value2 = 1; // a single line
        line->SetData(block);
        return page.Add(line);
    }
    // Builds the shape with its type's default adjust values and wraps it in a group of the given
    // box. The formats must be added first, since the shape stores their ids.
    CQDXShapeGroup* Shape(int aType, int aX, int aY, int aWidth, int aHeight, DWORD aFill, DWORD aLine, BYTE aFlags = 0,
                          WORD aRotation = 0)
    {
        const std::vector<int> adjusts = GeoDefaults(aType);
        CQDXShapeAutoBoxedShape* shape = nullptr;
        // The type and the number of adjust values travel as one byte each, so this helper suits
        // types up to 255.
        const BYTE pair[2] = {BYTE(aType), BYTE(adjusts.size())};
        // Types without adjust values use the plain boxed class; the others need the derived one,
        // which carries the values as raw bytes.
        if (adjusts.empty()) {
            shape = new CQDXShapeAutoBoxedShape();
        } else {
            auto* adjusted = new CQDXShapeAutoShape();
            // Four bytes for each value, copied as they lie in memory. The buffer comes from
            // QDXAlloc and goes to the shape, so it is not freed here.
            auto* bytes = static_cast<BYTE*>(QDXAlloc(DWORD(adjusts.size() * 4)));
            std::memcpy(bytes, adjusts.data(), adjusts.size() * 4);
            adjusted->SetAdjustValues(bytes, DWORD(adjusts.size() * 4));
            shape = adjusted;
        }
        shape->SetAutoShapeType(pair);
        shape->SetShapeFlags(aFlags);
        shape->SetRotation(aRotation);
        shape->SetFillFormatId(aFill);
        CQDXShapeGroup* group = page.Group(shape, aX, aY, aWidth, aHeight);
        shape->SetLineFormatId(aLine);
        return group;
    }
};

} // namespace

// Auto shapes drawn by their groups: the fill of the first path, the shading of the others, the outline, flips and
// turns; a fill of transparency 100 leaves the outline alone.
TEST(QDXAutoShapeRenderTest, GroupsPaintTheirAutoShapes)
{
    GeoShapePage s;
    const DWORD black = s.Line(RGB(20, 20, 40), 2);
    // Each shape tests something of its own: plain fill, a second path with a shade, no adjust
    // values, a flip, a rotation, an invisible fill, a hole, and several shaded faces.
    std::vector<CQDXShapeGroup*> groups = {
        s.Shape(1, 10, 10, 90, 70, s.Fill(RGB(60, 110, 200)), black),
        s.Shape(13, 115, 10, 70, 100, s.Fill(RGB(220, 120, 40)), black),
        s.Shape(92, 200, 10, 90, 90, s.Fill(RGB(40, 160, 80)), black),
        s.Shape(33, 300, 20, 90, 60, s.Fill(RGB(140, 60, 160)), black, kQDXShapeFlipH),
        s.Shape(5, 20, 130, 80, 60, s.Fill(RGB(200, 60, 60)), black, 0, 300),
        s.Shape(213, 115, 125, 80, 80, s.Fill(RGB(200, 60, 60), 100), black),
        s.Shape(18, 210, 125, 80, 80, s.Fill(RGB(60, 110, 200)), black),
        s.Shape(14, 305, 125, 80, 80, s.Fill(RGB(150, 150, 60)), black)};
    HDC screen = CreateCompatibleDC(nullptr);
    auto canvas = std::make_unique<CQDXDibSection>(screen);
    canvas->QDXCreateDibSection(400, 220);
    canvas->QDXFill(255, 255, 255, 255);
    HDC dc = canvas->GetDC();
    for (CQDXShapeGroup* group : groups)
        group->Draw(&dc);
    // Reads a pixel as 0xRRGGBB from rows of 400 pixels with the top row first. The mask drops the
    // fourth byte, which is not part of the colour.
    auto at = [&](int aX, int aY) { return canvas->GetBits()[aY * 400 + aX] & 0xFFFFFFu; };
    EXPECT_EQ(at(55, 45), 0x3C6EC8u); // the rectangle's fill, its outline on the box's edge
    // The colour of the line, (20, 20, 40), on the left edge of the box and, next, on its top
    // edge.
    EXPECT_EQ(at(10, 45), 0x141428u);
    EXPECT_EQ(at(60, 10), 0x141428u);
    // The can's top is its colour lightened, its body the colour itself.
    EXPECT_EQ(at(150, 80), 0xDC7828u);
    const DWORD top = at(150, 22);
    // Blue and green must be lighter than the body's 40 and 120. Red is left out, as it starts at
    // 220 and has little room to rise.
    EXPECT_GT(top & 0xFFu, 0x28u);
    EXPECT_GT((top >> 8) & 0xFFu, 0x78u);
    // The flipped arrow points left: its tip at the left of its box, its tail at the right.
    EXPECT_NE(at(303, 50), 0xFFFFFFu);
    // Inside the box but above the tip, where the head has narrowed away. An arrow that was not
    // flipped would have its tip at the other end.
    EXPECT_EQ(at(303, 30), 0xFFFFFFu);
    EXPECT_NE(at(386, 50), 0xFFFFFFu);
    // The invisible fill leaves the heart's inside white; its outline is there.
    EXPECT_EQ(at(155, 175), 0xFFFFFFu);
    // Counts the coloured pixels along one row through the heart. The outline crosses it on the
    // left and on the right, hence at least two.
    int outline = 0;
    for (int x = 115; x < 195; ++x)
        outline += at(x, 175) != 0xFFFFFFu ? 1 : 0;
    EXPECT_GE(outline, 2);
    // The donut's hole.
    EXPECT_EQ(at(250, 165), 0xFFFFFFu);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-autoshape-render.png", dc));
    canvas.reset();
    DeleteDC(screen);
}

// A shape whose type has no row, or whose number of adjust values does not fit its row, must leave
// the canvas untouched and report failure.
TEST(QDXAutoShapeRenderTest, ShapesWithoutTheirGeometryDrawNothing)
{
    GeoShapePage s;
    // There is no line format either, so any mark on the canvas could only come from the black
    // fill.
    CQDXShapeGroup* group = s.Shape(46 /* no row */, 10, 10, 50, 50, s.Fill(RGB(0, 0, 0)), kQDXNoId);
    CQDXShapeGroup* mismatch = s.Shape(5, 10, 10, 50, 50, s.Fill(RGB(0, 0, 0)), kQDXNoId);
    HDC screen = CreateCompatibleDC(nullptr);
    auto canvas = std::make_unique<CQDXDibSection>(screen);
    canvas->QDXCreateDibSection(80, 80);
    canvas->QDXFill(255, 255, 255, 255);
    HDC dc = canvas->GetDC();
    // Started after the shapes are built, so that it records the drawing calls and not the lookups
    // made while preparing them.
    CKwTestLogProbe log;
    group->Draw(&dc);
    // Type 5 with the right count of 1 but no values to read. The call further down is the
    // opposite case: real values, but two of them where the row takes one.
    EXPECT_FALSE(RenderAutoShape(nullptr, canvas.get(), nullptr, group, 5, 1, nullptr));
    const int values[2] = {1, 2};
    EXPECT_FALSE(RenderAutoShape(nullptr, canvas.get(), nullptr, mismatch, 5, 2, values));
    // Compares with the white the canvas was filled with, leaving out the fourth byte. ASSERT
    // stops at the first bad pixel and so keeps the output short.
    for (DWORD pixel : std::vector<DWORD>(canvas->GetBits(), canvas->GetBits() + canvas->GetPixelCount()))
        ASSERT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu);
    const std::vector<std::string> lines = log.Lines();
    // Searches for the line instead of comparing the whole log, because the failed calls above may
    // add lines of their own.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info: QDX GetPPTAutoShapeRenderInfo(). AUTOSHAPE_NOT_IMPLEMENTED"),
              lines.end());
    canvas.reset();
    DeleteDC(screen);
}
