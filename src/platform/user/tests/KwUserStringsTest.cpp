// The UTF-16 string calls: the formatter's conversions and its 1024-character limit, case folding and comparison.
#include <gtest/gtest.h>

#include <string>

#include "KwUserStrings.h"

namespace {

// Also checks that the returned count matches the text up to its NUL, so every conversion below
// tests the return value too. The buffer has room for the 1024-character limit and the NUL.
std::u16string Formatted(const char16_t* aFormat, ...)
{
    WCHAR out[1100];
    va_list args;
    va_start(args, aFormat);
    int n = wvsprintfW(out, aFormat, args);
    va_end(args);
    EXPECT_EQ(static_cast<size_t>(n), std::char_traits<char16_t>::length(out));
    return std::u16string(out);
}

} // namespace

TEST(KwUserStringsTest, FormatterConversions)
{
    EXPECT_EQ(Formatted(u"Hi %s!", u"Li"), u"Hi Li!");
    // A width pads on the left, or on the right with a minus; a precision cuts the string short.
    EXPECT_EQ(Formatted(u"[%5s|%-4s|%.2s]", u"ab", u"c", u"xyz"), u"[   ab|c   |xy]");
    // Both forms take a narrow string inside a wide format, hence the plain literals.
    EXPECT_EQ(Formatted(u"%S and %hs", "ansi", "more"), u"ansi and more");
    EXPECT_EQ(Formatted(u"%d %i %u %x %X %#x", -42, 7, 4000000000u, 255, 255, 255), u"-42 7 4000000000 ff FF 0xff");
    EXPECT_EQ(Formatted(u"%05d|%-5d|%.3d", 42, 42, 7), u"00042|42   |007");
    EXPECT_EQ(Formatted(u"%I64d %c%C %%", -5000000000ll, u'\u4e2d', 'a'), u"-5000000000 \u4e2da %");
    EXPECT_EQ(Formatted(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(Formatted(u"50%"), u"50%");
    EXPECT_EQ(Formatted(u"%f", 1), u"%f"); // no floating point: the text stands
}

TEST(KwUserStringsTest, FormatterStopsAt1024Characters)
{
    std::u16string longText(2000, u'x');
    std::u16string out = Formatted(u"<%s>", longText.c_str());
    // The 1024 characters are the opening bracket and 1023 of the x's; the closing bracket is cut
    // off.
    EXPECT_EQ(out.size(), 1024u);
    EXPECT_EQ(out[0], u'<');
}

TEST(KwUserStringsTest, CaseFoldingAndComparison)
{
    WCHAR text[] = u"ÄBC Straße ĀĹŸ ΣΩ ДЁ Ａ";
    // The text is folded in place, so the same pointer comes back.
    EXPECT_EQ(CharLowerW(text), text);
    EXPECT_EQ(std::u16string(text), u"äbc straße āĺÿ σω дё ａ");
    // A value that fits in 16 bits is taken as one character instead of a pointer, and the answer
    // has the same form.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u'Q')))),
              static_cast<uintptr_t>(u'q'));
    EXPECT_EQ(lstrcmpiW(u"Hello", u"hELLO"), 0);
    EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
    EXPECT_GT(lstrcmpiW(u"abc", u"AB"), 0);
    EXPECT_LT(lstrcmpiW(nullptr, u"a"), 0);
    EXPECT_EQ(lstrlenW(u"four"), 4);
    const char16_t pair[] = u"\U0001F600x";
    // The emoji is a surrogate pair, so one step covers two units. At the NUL, pair + 3, the
    // pointer stays put.
    EXPECT_EQ(CharNextW(pair), pair + 2);
    EXPECT_EQ(CharNextW(pair + 3), pair + 3);
}
