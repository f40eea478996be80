/*
 * Pins down a printf-style formatter that has an 8-bit and a UTF-16 form, each also callable with
 * a va_list. Many numeric cases go through one helper that runs both forms and demands equal text
 * and equal counts. Tables fix the output, including where it departs from C, and further tests
 * cover text conversion through code page 1252. The buffer rule runs through all of it: the result
 * is the number of characters stored, at most size minus one, while size 0 or a null buffer only
 * counts.
 */
#include "ZrSnprintf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Going through unsigned char keeps a byte such as 0xE9 at U+00E9 instead of sign-extending it to
// U+FFE9. This is no code page conversion: 0x80, the euro sign in 1252, would become U+0080, so
// tests with it write wide literals.
std::u16string Widen(const std::string& aText)
{
    std::u16string out;
    for (unsigned char c : aText)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

// Formats one argument with both formatters (the wide one gets the same format widened) and checks that the wide
// output is the narrow output widened; returns the narrow output.
template <typename T>
std::string FormatBoth(const std::string& aFormat, T aValue)
{
    char narrow[600] = {};
    // Both forms get the same argument, which suits numbers and pointers but not %s, whose text
    // type differs between them.
    int narrowCount = ZR_SNPRINTF_A(narrow, sizeof(narrow), aFormat.c_str(), aValue);
    char16_t wide[600] = {};
    std::u16string wideFormat = Widen(aFormat);
    int wideCount = ZR_SNPRINTF_W(wide, 600, wideFormat.c_str(), aValue);
    EXPECT_EQ(narrowCount, static_cast<int>(std::string(narrow).size())) << aFormat;
    EXPECT_EQ(std::u16string(wide), Widen(narrow)) << aFormat;
    EXPECT_EQ(wideCount, narrowCount) << aFormat;
    return narrow;
}

struct IntCase
{
    const char* m_format;
    int m_value;
    const char* m_expected;
};

TEST(ZrSnprintfTest, IntegerConversionsFollowTheTable)
{
    // %.0d of 0 prints 0, where C prints nothing; %hd keeps 16 bits, so 70000 - 65536 = 4464; #
    // adds no prefix to 0. An unknown conversion comes out as text with its percent sign, padded
    // to the width: %4y gives two blanks and %y. I32 is not a size here, so %I32d is copied whole,
    // and a conversion cut off by the end of the format prints nothing.
    const IntCase cases[] = {
        {"%05d", -42, "-0042"},
        {"%-5d:", 42, "42   :"},
        {"%-05d:", 42, "42   :"},
        {"%+d", 0, "+0"},
        {"% d", 42, " 42"},
        {"%+ d", 42, "+42"},
        {"% 05d", 42, " 0042"},
        {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},
        {"%#x", 0, "0"},
        {"%#o", 8, "010"},
        {"%#o", 0, "0"},
        {"%o", 8, "10"},
        {"%.3d", 7, "007"},
        {"%.0d", 0, "0"},
        {"%.3d", -7, "-007"},
        {"%d", INT_MIN, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%x", -1, "ffffffff"},
        {"%hd", 70000, "4464"},
        {"%hu", 65537, "1"},
        {"%hx", -1, "ffff"},
        {"%ld", -5, "-5"},
        {"%i", 123, "123"},
        {"%6x|", 0xabc, "   abc|"},
        {"%3c|", 'z', "  z|"},
        {"%-3c|", 'z', "z  |"},
        {"%5%", 0, "    %"},
        {"%y", 0, "%y"},
        {"%F", 0, "%F"},
        {"%4y", 0, "  %y"},
        {"%I32d", 0, "%I32d"},
        {"abc%", 0, "abc"},
        {"ab%l", 0, "ab"},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(FormatBoth(c.m_format, c.m_value), c.m_expected) << c.m_format;
}

TEST(ZrSnprintfTest, SixtyFourBitSizes)
{
    EXPECT_EQ(FormatBoth("%I64d", -9000000000LL), "-9000000000");
    EXPECT_EQ(FormatBoth("%qd", LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(FormatBoth("%I64u", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(FormatBoth("%I64X", 0x1234567890ABCDEFULL), "1234567890ABCDEF");
    EXPECT_EQ(FormatBoth("%#qo", 8ULL), "010");
}

TEST(ZrSnprintfTest, StarWidthAndPrecision)
{
    char out[64];
    // A negative star width means left alignment in its absolute value, so -5 acts like %-5d; a
    // negative star precision counts as none given.
    struct Case
    {
        const char* m_format;
        int m_star;
        int m_value;
        const char* m_expected;
    } cases[] = {
        {"%*d|", 5, 42, "   42|"}, {"%*d|", -5, 42, "42   |"}, {"%.*d", 3, 7, "007"},
        {"%.*d", -1, 7, "7"},      {"%-*d|", 4, 1, "1   |"},
    };
    for (const Case& c : cases) {
        ZR_SNPRINTF_A(out, sizeof(out), c.m_format, c.m_star, c.m_value);
        EXPECT_STREQ(out, c.m_expected) << c.m_format << " " << c.m_star;
    }
    // Both stars in one conversion, width first.
    ZR_SNPRINTF_A(out, sizeof(out), "%*.*d|", 6, 4, 12);
    EXPECT_STREQ(out, "  0012|");
}

TEST(ZrSnprintfTest, PrecisionOfIntegersIsCappedAt511Digits)
{
    // The helper's buffers would hold 599 characters, so 511 comes from the cap and not from a
    // cut: 510 zeros, then the 1 at index 510.
    std::string text = FormatBoth("%.600d", 1);
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text.back(), '1');
    EXPECT_EQ(text.find_first_not_of('0'), 510u);
}

TEST(ZrSnprintfTest, PointersAreBareLowerCaseHex)
{
    // Width applies to pointers, but the zero flag, the precision and # change nothing: %010p pads
    // eight digits with two blanks.
    void* pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234abcdULL));
    EXPECT_EQ(FormatBoth("%p", pointer), "1234abcd");
    EXPECT_EQ(FormatBoth("%010p", pointer), "  1234abcd");
    EXPECT_EQ(FormatBoth("%.12p", pointer), "1234abcd");
    EXPECT_EQ(FormatBoth("%#p", pointer), "1234abcd");
    // A native pointer is read whole, not cut to 32 bits.
    void* high = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7fff12345678ULL));
    EXPECT_EQ(FormatBoth("%p", high), "7fff12345678");
}

struct DoubleCase
{
    const char* m_format;
    double m_value;
    const char* m_expected;
};

TEST(ZrSnprintfTest, DoubleConversionsFollowTheTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Halves go away from zero: 2.5 gives 3 and 0.5 gives 1, where C rounds to even. A carry can
    // raise the exponent: 9.9996 with %.3e becomes 1.000e+01. %g drops the zero before the point
    // and trailing zeros, keeps the point before an exponent and does not pad the exponent, so
    // 1000000 is 1.e+6. %.0g works with one digit, so 25 gives 30. NaN and infinity print without
    // a sign but still take the width.
    const DoubleCase cases[] = {
        {"%f", 0.5, "0.500000"},
        {"%.0f", 2.5, "3"},
        {"%.0f", 0.5, "1"},
        {"%.0f", 3.5, "4"},
        {"%#.0f", 3.0, "3."},
        {"%.1f", 0.96, "1.0"},
        {"%.2f", 0.0001, "0.00"},
        {"%.0f", 0.4, "0"},
        {"%#.0f", 0.4, "0."},
        {"%.3f", -1.5, "-1.500"},
        {"%+.1f", 2.0, "+2.0"},
        {"% .1f", 2.0, " 2.0"},
        {"%08.2f", -3.25, "-0003.25"},
        {"%-8.2f|", 3.25, "3.25    |"},
        {"%f", 123456.0, "123456.000000"},
        {"%e", 12345.678, "1.234568e+04"},
        {"%E", 12345.678, "1.234568E+04"},
        {"%.3e", 9.9996, "1.000e+01"},
        {"%.0e", 5.0, "5e+00"},
        {"%#.0e", 5.0, "5.e+00"},
        {"%e", 1.5e-100, "1.500000e-100"},
        {"%e", 0.0, "0.000000e+00"},
        {"%g", 0.5, ".5"},
        {"%g", 10000, "10000"},
        {"%g", 1000000, "1.e+6"},
        {"%G", 1000000, "1.E+6"},
        {"%g", std::ldexp(1.0, -16), "1.52588e-5"},
        {"%g", 0.0001, ".0001"},
        {"%g", 0.00001, "1.e-5"},
        {"%g", 0.001234, ".001234"},
        {"%g", 0.0, "0"},
        {"%#g", 0.0, "0."},
        {"%g", 2.0, "2"},
        {"%#g", 2.0, "2."},
        {"%g", 1.5, "1.5"},
        {"%.0g", 25.0, "30"},
        {"%g", -0.5, "-.5"},
        {"%f", nan, "nan"},
        {"%+e", nan, "nan"},
        {"%g", -nan, "nan"},
        {"%5.1f", inf, "  inf"},
        {"%+f", -inf, "inf"},
        {"%-5G|", inf, "inf  |"},
    };
    for (const DoubleCase& c : cases)
        EXPECT_EQ(FormatBoth(c.m_format, c.m_value), c.m_expected) << c.m_format << " " << c.m_value;
}

TEST(ZrSnprintfTest, LargeIntegralPartsPrintExactly)
{
    // Beyond a 32-bit integer part the digits are exact; an exact reference for integral values is the C library.
    const double values[] = {2147483648.0, 4294967296.5, 1e20, 123456789012345678.0, 1e300, 1.7976931348623157e308};
    for (double value : values) {
        char reference[400];
        // floor keeps rounding out of the comparison: for 4294967296.5 the C library would go to
        // the even 4294967296, this formatter up to 4294967297.
        std::snprintf(reference, sizeof(reference), "%.0f", std::floor(value));
        std::string ours = FormatBoth("%.0f", std::floor(value));
        EXPECT_EQ(ours, reference) << value;
    }
    EXPECT_EQ(FormatBoth("%f", 4294967296.5), "4294967296.500000");
    EXPECT_EQ(FormatBoth("%e", 1e300), "1.000000e+300");
    EXPECT_EQ(FormatBoth("%g", 1e300), "1.e+300");
    // Precisions far beyond the generator's 78 digits are bounded, not overflowed.
    std::string wide = FormatBoth("%.2147483647e", 1.5);
    EXPECT_EQ(wide.substr(0, 4), "1.50");
    EXPECT_EQ(wide.substr(wide.size() - 4), "e+00");
}

TEST(ZrSnprintfTest, StringsAndCharacters)
{
    char bytes[8];
    ZR_SNPRINTF_A(bytes, sizeof(bytes), "%c", 'A' | 0x100); // the low byte only
    EXPECT_STREQ(bytes, "A");
    char out[64];
    char16_t wide[64];
    // %s means the formatter's own character type, so each case carries its format and text twice.
    // The zero flag does not apply to text, and a precision of 0 prints none of it.
    struct Case
    {
        const char* m_format;
        const char16_t* m_wideFormat;
        const char* m_text;
        const char16_t* m_wideText;
        const char* m_expected;
    } cases[] = {
        {"%.2s", u"%.2s", "abc", u"abc", "ab"},     {"%5s|", u"%5s|", "ab", u"ab", "   ab|"},
        {"%05s|", u"%05s|", "ab", u"ab", "   ab|"}, {"%-5s|", u"%-5s|", "ab", u"ab", "ab   |"},
        {"%.0s|", u"%.0s|", "ab", u"ab", "|"},
    };
    for (const Case& c : cases) {
        ZR_SNPRINTF_A(out, sizeof(out), c.m_format, c.m_text);
        EXPECT_STREQ(out, c.m_expected) << c.m_format;
        ZR_SNPRINTF_W(wide, 64, c.m_wideFormat, c.m_wideText);
        EXPECT_EQ(std::u16string(wide), Widen(c.m_expected)) << c.m_format;
    }
    ZR_SNPRINTF_A(out, sizeof(out), "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(out, "(null)");
    ZR_SNPRINTF_W(wide, 64, u"%s|%hs|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr),
                  static_cast<const char*>(nullptr));
    EXPECT_EQ(std::u16string(wide), u"(null)|(null)|(null)");
    // Precision stops reading: the text needs no NUL within its first precision characters.
    const char unterminated[3] = {'x', 'y', 'z'};
    ZR_SNPRINTF_A(out, sizeof(out), "%.3s|", unterminated);
    EXPECT_STREQ(out, "xyz|");
}

TEST(ZrSnprintfTest, WideTextThroughTheAnsiCodePage)
{
    char out[64];
    // 8-bit formatter: %ls and %S take UTF-16, converted to code page 1252 (the euro sign is 0x80).
    ZR_SNPRINTF_A(out, sizeof(out), "%ls|%S|%.2ls|%6ls|", u"h\u20acllo", u"caf\u00e9", u"abc", u"ab");
    EXPECT_STREQ(out, "h\x80llo|caf\xe9|ab|    ab|");
    // U+4E2D has no place in code page 1252 and becomes one question mark; the two units of the
    // emoji together become one more.
    ZR_SNPRINTF_A(out, sizeof(out), "%ls", u"\u4e2d\U0001F600x");
    EXPECT_STREQ(out, "??x");
    // A surrogate pair is one character, also where a long text is converted chunk by chunk.
    std::u16string longText = std::u16string(127, u'a') + u"\U0001F600" + std::u16string(200, u'b');
    char longOut[400];
    // 127 + 2 + 200 = 329 units give 328 bytes. The pair sits at indexes 127 and 128, across the
    // 128-unit mark.
    EXPECT_EQ(ZR_SNPRINTF_A(longOut, sizeof(longOut), "%ls", longText.c_str()), 328);
    EXPECT_EQ(std::string(longOut), std::string(127, 'a') + "?" + std::string(200, 'b'));
    // %lc and %C: below 256 the low byte, otherwise converted; the width counts the character once.
    ZR_SNPRINTF_A(out, sizeof(out), "%lc|%C|%3lc|%lc|", 0xE9, 0x20AC, 0x20AC, 0x4E2D);
    EXPECT_STREQ(out, "\xe9|\x80|  \x80|?|");

    char16_t wide[64];
    // UTF-16 formatter: %hs and %S take 8-bit text from the code page; %ls and %s stay UTF-16.
    ZR_SNPRINTF_W(wide, 64, u"%hs|%S|%ls|%s|%.1hs|", "caf\xe9", "\x80", u"\u4e2d", u"x", "yz");
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9|\u20ac|\u4e2d|x|y|");
    // In the UTF-16 form %c takes a whole unit, while %C and %hc take an 8-bit character: 0x10042
    // prints as 0x42, B.
    ZR_SNPRINTF_W(wide, 64, u"%c|%C|%hc|%3c|", 0x4E2D, 0x41, 0x10042, u'q');
    EXPECT_EQ(std::u16string(wide), u"\u4e2d|A|B|  q|");
}

TEST(ZrSnprintfTest, PercentNStoresNothing)
{
    char out[32];
    int count = -1;
    long long wide = -1;
    short small = -1;
    // Each %n form must still consume its pointer argument, or the final %d would not find the 5.
    int result = ZR_SNPRINTF_A(out, sizeof(out), "ab%ncd%I64nef%hn|%d", &count, &wide, &small, 5);
    EXPECT_STREQ(out, "abcdef|5");
    EXPECT_EQ(result, 8);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(wide, -1);
    EXPECT_EQ(small, -1);
    char16_t wideOut[32];
    ZR_SNPRINTF_W(wideOut, 32, u"a%nb", &count);
    EXPECT_EQ(std::u16string(wideOut), u"ab");
    EXPECT_EQ(count, -1);
}

// The result is the smaller of the text length and m_size - 1: size 14 stores all 13 characters,
// 13 stores 12, and 1 stores just the terminator with result 0.
struct BoundCase
{
    int m_size;
    int m_result;
    const char* m_stored;
};

TEST(ZrSnprintfTest, OutputIsCutAtSizeMinusOne)
{
    const char* format = "abcdefghijklm"; // 13 characters
    const BoundCase cases[] = {
        {10, 9, "abcdefghi"}, {14, 13, "abcdefghijklm"}, {13, 12, "abcdefghijkl"}, {1, 0, ""}, {2, 1, "a"},
    };
    for (const BoundCase& c : cases) {
        char out[32];
        // The filler makes a stray write visible: at size 10 the text takes 0 to 8, the terminator
        // 9, and out[10] must still be #.
        std::fill(out, out + sizeof(out), '#');
        EXPECT_EQ(ZR_SNPRINTF_A(out, c.m_size, format), c.m_result) << c.m_size;
        EXPECT_STREQ(out, c.m_stored) << c.m_size;
        EXPECT_EQ(out[c.m_size], '#') << "wrote past the buffer at size " << c.m_size;

        char16_t wide[32];
        std::fill(wide, wide + 32, u'#');
        EXPECT_EQ(ZR_SNPRINTF_W(wide, c.m_size, u"abcdefghijklm"), c.m_result) << c.m_size;
        EXPECT_EQ(std::u16string(wide), Widen(c.m_stored)) << c.m_size;
        EXPECT_EQ(wide[c.m_size], u'#') << c.m_size;
    }
}

TEST(ZrSnprintfTest, CutInsideConversions)
{
    // A variadic call needs an argument of the right type, so this tag selects the matching call
    // in the switch.
    enum Arg
    {
        kInt,
        kDouble,
        kText,
        kWideText
    };
    // The cuts fall in digits, padding, zeros and text: %8d of 12345 is three blanks and five
    // digits, so size 4 keeps only the blanks, and %-8d with size 6 ends just before its trailing
    // padding.
    struct Case
    {
        const char* m_format;
        Arg m_arg;
        int m_size;
        const char* m_stored;
    } cases[] = {
        {"%d", kInt, 4, "123"},   {"%8d", kInt, 4, "   "},     {"%-8d|", kInt, 6, "12345"},
        {"%08d", kInt, 4, "000"}, {"%f", kDouble, 5, "1234"},  {"%.3e", kDouble, 4, "1.2"},
        {"x%s", kText, 3, "xl"},  {"%ls", kWideText, 3, "wi"},
    };
    for (const Case& c : cases) {
        char out[32];
        std::fill(out, out + sizeof(out), '#');
        int result = 0;
        switch (c.m_arg) {
        case kInt:
            result = ZR_SNPRINTF_A(out, c.m_size, c.m_format, 12345);
            break;
        case kDouble:
            result = ZR_SNPRINTF_A(out, c.m_size, c.m_format, 12345.678);
            break;
        case kText:
            result = ZR_SNPRINTF_A(out, c.m_size, c.m_format, "long text");
            break;
        case kWideText:
            result = ZR_SNPRINTF_A(out, c.m_size, c.m_format, u"wide text");
            break;
        }
        // A cut result reports what was stored, not the full length as C's snprintf does; a caller
        // that needs the full length asks with size 0.
        EXPECT_EQ(result, c.m_size - 1) << c.m_format;
        EXPECT_STREQ(out, c.m_stored) << c.m_format;
        EXPECT_EQ(out[c.m_size], '#') << c.m_format;
    }
}

TEST(ZrSnprintfTest, CountingModeTouchesNothing)
{
    char out[4] = {'#', '#', '#', '#'};
    // Size 0 writes not even a terminator, so out[0] keeps its filler.
    EXPECT_EQ(ZR_SNPRINTF_A(out, 0, "abcdefghijklm"), 13);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(ZR_SNPRINTF_A(nullptr, 0, "%d-%s-%ls-%e", 12345, "abc", u"wide", 1.0), 27);
    EXPECT_EQ(ZR_SNPRINTF_W(nullptr, 0, u"%d-%hs-%s", 7, "ab", u"cd"), 7);
    // A null buffer never gets written, whatever size comes with it.
    EXPECT_EQ(ZR_SNPRINTF_A(nullptr, 50, "%5d", 1), 5);
    // Huge widths are counted, not produced one by one.
    EXPECT_EQ(ZR_SNPRINTF_A(nullptr, 0, "%1000000000d", 1), 1000000000);
    char small[8];
    // With a real buffer the same width is cut like other output: 7 blanks and the terminator, and
    // the digit is never reached.
    EXPECT_EQ(ZR_SNPRINTF_A(small, sizeof(small), "%1000000000d", 1), 7);
    EXPECT_STREQ(small, "       ");
}

TEST(ZrSnprintfTest, VaListFormsMatch)
{
    // The result is held in a variable because va_end has to run before the return. The list
    // serves one call only, since a consumed va_list must not be read again.
    auto narrow = [](char* aOut, int aSize, const char* aFormat, ...) {
        va_list args;
        va_start(args, aFormat);
        int result = ZR_VSNPRINTF_A(aOut, aSize, aFormat, args);
        va_end(args);
        return result;
    };
    auto wide = [](char16_t* aOut, int aSize, const char16_t* aFormat, ...) {
        va_list args;
        va_start(args, aFormat);
        int result = ZR_VSNPRINTF_W(aOut, aSize, aFormat, args);
        va_end(args);
        return result;
    };
    char out[32];
    EXPECT_EQ(narrow(out, sizeof(out), "%s=%d %.1f", "x", 3, 0.25), 7);
    // 0.25 at one decimal gives 0.3, the same rounding of halves as in the variadic form.
    EXPECT_STREQ(out, "x=3 0.3");
    char16_t wideOut[32];
    EXPECT_EQ(wide(wideOut, 32, u"%s=%d", u"y", -4), 4);
    EXPECT_EQ(std::u16string(wideOut), u"y=-4");
}

} // namespace
