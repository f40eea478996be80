/*
 * Checks the free helper functions for character sets, stock pens and brushes, raster operations,
 * strings, drawing geometry, tracing and number conversion. There is no fixture and the tests
 * share no state. Expected values come from literal tables, apart from the raster operation tests,
 * which also compute them from the truth table. Strings and pens that the helpers allocate are
 * given back with QDXFree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "KwTestLogProbe.h"
#include "util/QDXGeometry.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

TEST(QDXUtilTest, CharsetsMapToTheirCodePagesAndUnknownToZero)
{
    // The last three rows have no code page: 0, 1 and 130 give 0, so a caller has to be ready for
    // 0.
    const struct
    {
        BYTE charset;
        UINT codePage;
    } cases[] = {{128, 932},  {129, 949},  {134, 936},  {136, 950}, {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
                 {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {0, 0},      {1, 0},      {130, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(QDXCharsetToCodePage(c.charset), c.codePage) << int(c.charset);
}

TEST(QDXUtilTest, CharClassesAreTestedInTheirOrder)
{
    // 0xE004 shows why the order counts: it lies inside the range from 0xE000 to 0xF8FF that gives
    // 6400, but is tested earlier and gives 10. The other rows sit on both sides of the range
    // ends, such as 0x017F and 0x0180; what fits no range gives 134.
    const struct
    {
        char16_t ch;
        WORD cls;
    } cases[] = {{0x3000, 10},   {0xE004, 10},  {u'A', 128},   {0x017F, 128}, {0x0180, 134}, {0xE000, 6400},
                 {0xF8FF, 6400}, {0x2000, 112}, {0x206F, 112}, {0x2070, 134}, {0x4E2D, 134}};
    for (const auto& c : cases)
        EXPECT_EQ(QDXCharClass(c.ch), c.cls) << std::hex << int(c.ch);
}

TEST(QDXUtilTest, DefaultCharsetFollowsTheLanguage)
{
    // Of the five Chinese language ids only 1028 gives 136, the other four share 134. English and
    // German fall through to 1, the default charset.
    const struct
    {
        WORD language;
        BYTE charset;
    } cases[] = {{1028, 136}, {1041, 128}, {1042, 130}, {2066, 130}, {2052, 134},
                 {3076, 134}, {4100, 134}, {5124, 134}, {1033, 1},   {1031, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(QDXDefaultCharsetOf(c.language), c.charset) << c.language;
}

TEST(QDXUtilTest, StockPensAndBrushes)
{
    // Brushes and pens share one numbering: 0 to 5 are brushes, 6 to 8 pens. Asking for the wrong
    // kind still gives something usable, a solid white brush for 6 to 8 and a solid black pen for
    // 0 to 5.
    const struct
    {
        int index;
        UINT brushStyle;
        DWORD brushColor;
        UINT penStyle;
        DWORD penColor;
    } cases[] = {{0, 0, 0xFFFFFF, 0, 0},        {1, 0, 0xC0C0C0, 0, 0}, {2, 0, 0x808080, 0, 0},
                 {3, 0, 0x404040, 0, 0},        {4, 0, 0x000000, 0, 0}, {5, 1, 0, 0, 0},
                 {6, 0, 0xFFFFFF, 0, 0xFFFFFF}, {7, 0, 0xFFFFFF, 0, 0}, {8, 0, 0xFFFFFF, 5, 0}};
    for (const auto& c : cases) {
        // Filled with 9s so that a field the call forgets to write fails the checks.
        QDXLogBrush brush{9, 9, 9};
        QDXGetStockBrush(c.index, &brush);
        EXPECT_EQ(brush.lbStyle, c.brushStyle) << c.index;
        EXPECT_EQ(brush.lbColor, c.brushColor) << c.index;
        EXPECT_EQ(brush.lbHatch, 0u);
        // The pen is allocated for the caller, hence the QDXFree at the end of the round.
        QDXLogPen* pen = QDXNewStockPen(c.index);
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->lopnStyle, c.penStyle) << c.index;
        EXPECT_EQ(pen->lopnColor, c.penColor) << c.index;
        QDXFree(pen);
    }
}

TEST(QDXUtilTest, TwoOperandRasterOperationsMapBothWays)
{
    const DWORD rop3[16] = {0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009,
                            0x005A0049, 0x005F00E9, 0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229,
                            0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062};
    // Keys count from 1, so key k is entry k - 1. The flag chooses the direction: true goes from
    // key to ternary code, false goes back.
    for (DWORD key = 1; key <= 16; ++key) {
        EXPECT_EQ(QDXRop2ToRop3(key, true), rop3[key - 1]);
        EXPECT_EQ(QDXRop2ToRop3(rop3[key - 1], false), key);
    }
    // Keys outside 1 to 16 get the code of key 13, the plain pen copy. Going back, a code that is
    // not in the table, like SRCCOPY, gives 13 too.
    EXPECT_EQ(QDXRop2ToRop3(0, true), 0x00F00021u);
    EXPECT_EQ(QDXRop2ToRop3(17, true), 0x00F00021u);
    EXPECT_EQ(QDXRop2ToRop3(0x00CC0020, false), 13u);
}

// Every index keeps itself in the high word and no two share an operation code; the named codes and the
// two-operand table, which come from elsewhere, pin the low words.
TEST(QDXUtilTest, StyleBytesMapToTheirTernaryCodes)
{
    std::set<DWORD> lowWords;
    for (int index = 0; index < 256; ++index) {
        DWORD code = QDXMapStyleByte(BYTE(index));
        EXPECT_EQ(code >> 16, DWORD(index)) << index;
        lowWords.insert(code & 0xFFFF);
    }
    // The set drops duplicates, so 256 entries for 256 indexes mean that no low word came twice.
    EXPECT_EQ(lowWords.size(), 256u);
    // SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGECOPY, MERGEPAINT, PATPAINT,
    // DSTINVERT, DSna.
    const DWORD named[] = {0x00CC0020u, 0x00EE0086u, 0x008800C6u, 0x00660046u, 0x00440328u, 0x00330008u,
                           0x001100A6u, 0x00C000CAu, 0x00BB0226u, 0x00FB0A09u, 0x00550009u, 0x00220326u};
    // The loop above would not notice two low words that had changed places; these full codes do.
    // 0x00CC0020 is looked up by its byte 0xCC and must come back whole.
    for (DWORD code : named)
        EXPECT_EQ(QDXMapStyleByte(BYTE(code >> 16)), code) << std::hex << code;
    for (DWORD key = 1; key <= 16; ++key) {
        DWORD rop3 = QDXRop2ToRop3(key, true);
        EXPECT_EQ(QDXMapStyleByte(BYTE(rop3 >> 16)), rop3) << key;
    }
}

// Every index against its truth table: the pattern counts when flipping P changes the result for some S, D.
TEST(QDXUtilTest, RopUsesPatternAndSourceFollowTheTruthTable)
{
    // Bit P*4 + S*2 + D of the index is the result for those three inputs. The first loop compares
    // bits four apart, the second bits two apart. 0xCC has equal halves, so the pattern does not
    // count, but bits 0 and 2 differ, so the source does.
    for (int index = 0; index < 256; ++index) {
        bool pattern = false;
        bool source = false;
        for (int sd = 0; sd < 4; ++sd) {
            int s = sd >> 1, d = sd & 1;
            pattern |= ((index >> (0 * 4 + s * 2 + d)) & 1) != ((index >> (1 * 4 + s * 2 + d)) & 1);
        }
        for (int pd = 0; pd < 4; ++pd) {
            int p = pd >> 1, d = pd & 1;
            source |= ((index >> (p * 4 + 0 * 2 + d)) & 1) != ((index >> (p * 4 + 1 * 2 + d)) & 1);
        }
        EXPECT_EQ(QDXRopUsesPattern(BYTE(index)), pattern) << index;
        EXPECT_EQ(QDXRopUsesSource(BYTE(index)), source) << index;
    }
}

TEST(QDXUtilTest, RopUsesPatternSeesPatternDependenceInEveryCase)
{
    // 0x06 (DSx with the pattern off only) reads the pattern although bits 0, 3 equal bits 4, 7.
    EXPECT_TRUE(QDXRopUsesPattern(0x06));
    // The pattern is unused exactly when both hex digits are equal, as in CC; F0 differs in all
    // four bits.
    EXPECT_FALSE(QDXRopUsesPattern(0xCC));
    EXPECT_TRUE(QDXRopUsesPattern(0xF0));
}

TEST(QDXUtilTest, StringsNumbersAndBits)
{
    // An empty string gives a null pointer instead of an empty copy, so callers have to take null
    // as empty.
    EXPECT_EQ(QDXStrDup(""), nullptr);
    EXPECT_EQ(QDXWcsDup(u""), nullptr);
    char* copy = QDXStrDup("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    QDXFree(copy);
    char16_t* wide = QDXWcsDup(u"ab");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(QDXWcsLen(wide), 2u);
    QDXFree(wide);
    // Matches adding one half and then dropping the fraction: -1.7 becomes -1.2 and then -1, while
    // 2.5 becomes 3.
    EXPECT_EQ(QDXRoundFloat(-1.7f), -1);
    EXPECT_EQ(QDXRoundFloat(2.5f), 3);
    EXPECT_EQ(QDXFloatToInt(-1.7f), -1);
    QDXPoint points[2] = {{-3, 3}, {5, -5}};
    // Halves go away from zero here: -1.5 gives -2 and 2.5 gives 3.
    QDXScalePoints(points, 2, 0.5f);
    EXPECT_EQ(points[0].x, -2);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(points[1].x, 3);
    // The bit number wraps at 32: 34 means bit 2, and 33 below means bit 1.
    EXPECT_EQ(QDXTestBit(0x4, 34), 1u);
    DWORD word = 0;
    QDXSetBit(&word, 33, true);
    EXPECT_EQ(word, 2u);
    EXPECT_TRUE(QDXHasExtension("C:\\a\\b.ppt", ".PPT"));
    // A dot in a folder name does not start an extension, even if the text at the end matches.
    // Case is ignored, but .pptx is not taken for .PPT.
    EXPECT_FALSE(QDXHasExtension("C:\\a.b\\c", ".b\\c"));
    EXPECT_FALSE(QDXHasExtension("deck.pptx", ".PPT"));
}

TEST(QDXUtilTest, AnnotationGeometryEdges)
{
    EXPECT_EQ(QDXHitTolerance(0), 10);
    EXPECT_EQ(QDXHitTolerance(3), 10);
    EXPECT_EQ(QDXHitTolerance(4), 20);
    EXPECT_EQ(QDXHitTolerance(5), 20);
    QDXPoint mark[3];
    // With y growing downwards the mark starts two thirds down the left side, touches the middle
    // of the bottom and ends in the top right corner.
    QDXCheckMarkPoints(QDXPoint{0, 0}, QDXPoint{30, 30}, mark);
    EXPECT_EQ(mark[0].x, 0);
    EXPECT_EQ(mark[0].y, 20);
    EXPECT_EQ(mark[1].x, 15);
    EXPECT_EQ(mark[1].y, 30);
    EXPECT_EQ(mark[2].x, 30);
    EXPECT_EQ(mark[2].y, 0);
    QDXPoint head[3];
    // The head is 20 long and reaches 5 to each side, so its base is at x = 80. Its tip stands 2
    // beyond the end of the line, at 102.
    ASSERT_EQ(QDXArrowHeadPoints(QDXPoint{0, 0}, QDXPoint{100, 0}, head, 20, 5), 1);
    EXPECT_EQ(head[0].x, 80);
    EXPECT_EQ(head[0].y, 5);
    EXPECT_EQ(head[1].x, 102);
    EXPECT_EQ(head[1].y, 0);
    EXPECT_EQ(head[2].x, 80);
    EXPECT_EQ(head[2].y, -5);
    ASSERT_EQ(QDXArrowHeadPoints(QDXPoint{0, 0}, QDXPoint{10, 0}, head, 20, 5), 1);
    EXPECT_EQ(head[0].x, 5); // the head is cut to half the line
    // A line without length has no direction: the call returns 0 and must leave the 7s alone.
    QDXPoint untouched[3] = {{7, 7}, {7, 7}, {7, 7}};
    EXPECT_EQ(QDXArrowHeadPoints(QDXPoint{1, 1}, QDXPoint{1, 1}, untouched, 20, 5), 0);
    EXPECT_EQ(untouched[0].x, 7);
    EXPECT_EQ(QDXHitTestLine(QDXPoint{0, 0}, QDXPoint{100, 0}, QDXPoint{50, 8}, 10), 1);
    EXPECT_EQ(QDXHitTestLine(QDXPoint{0, 0}, QDXPoint{100, 0}, QDXPoint{50, 12}, 10), 0);
    // The point lies on the line's extension, but 15 past its end with a tolerance of 10, so only
    // the segment itself counts.
    EXPECT_EQ(QDXHitTestLine(QDXPoint{0, 0}, QDXPoint{100, 0}, QDXPoint{115, 0}, 10), 0);
}

TEST(QDXUtilTest, EllipseAndPolygonGeometry)
{
    QDXPoint out{};
    // The centre is (50, 25) and the ray goes straight right. The answer is 99, not 100, because
    // the right and bottom edges lie just outside the figure.
    QDXEllipseRadialPoint(0, 0, 100, 50, 200, 25, &out);
    EXPECT_EQ(out.x, 99);
    EXPECT_EQ(out.y, 25);
    QDXEllipseRadialPoint(0, 0, 100, 50, 50, 200, &out);
    EXPECT_EQ(out.x, 50);
    EXPECT_EQ(out.y, 49);
    QDXPoint square[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // Clockwise is meant with y pointing up; on a screen, where y points down, this order runs the
    // other way round.
    EXPECT_EQ(QDXIsClockwisePolygon(square, 4), 1);
    QDXPoint reversed[4] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(QDXIsClockwisePolygon(reversed, 4), 0);
    EXPECT_EQ(QDXIsClockwisePolygon(square, 0), 0);
    QDXPoint bounds[2];
    EXPECT_EQ(QDXGetPointsBounds(nullptr, 3, bounds), 0);
    ASSERT_EQ(QDXGetPointsBounds(square, 4, bounds), 1);
    EXPECT_EQ(bounds[1].x, 10);
    QDXRect rect{};
    QDXCircleRect(5, 6, 2, &rect);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.bottom, 8);
}

// A message past the trace's buffer is cut there, not written beyond it.
TEST(QDXTraceTest, LongMessagesAreCutAndCarryThePrefix)
{
    CKwTestLogProbe log;
    std::string path(3000, 'p');
    QDXTrace("CQDXDocument::LoadQDX(). %s", path.c_str());
    // Has to come before Lines(), or the message may not have been written yet.
    KwLogWaitWrittenForTest();
    std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    const std::string& line = lines.back();
    size_t at = line.find("QDX CQDXDocument::LoadQDX(). ppp");
    ASSERT_NE(at, std::string::npos) << line.substr(0, 80);
    // The prefix with its space takes 4 characters, which leaves at most 1024 of the 3000 and more
    // that were passed. The count starts at the prefix because the log may put its own text before
    // it.
    EXPECT_LE(line.size() - at, 1028u);
}

TEST(QDXUtilTest, FormulaResultsSaturateIntoTheIntRange)
{
    // A plain cast of NaN or of a value outside the int range is undefined in C++, so these need
    // fixed answers. Values inside are cut, not rounded: 2147483646.9 keeps 2147483646. The lowest
    // int is written as a difference because 2147483648 is no int literal.
    const struct
    {
        double value;
        int expected;
    } cases[] = {{std::nan(""), 0},
                 {std::numeric_limits<double>::infinity(), 2147483647},
                 {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
                 {3e9, 2147483647},
                 {-3e9, -2147483647 - 1},
                 {2147483646.9, 2147483646},
                 {-7.9, -7},
                 {7.9, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(QDXSaturateInt(c.value), c.expected) << c.value;
    // The float helpers keep the same rules: the root of -1 is NaN and gives 0, and 1e20 stops at
    // the largest int.
    EXPECT_EQ(QDXFloatToInt(std::sqrt(-1.0f)), 0);
    EXPECT_EQ(QDXRoundFloat(1e20f), 2147483647);
}
