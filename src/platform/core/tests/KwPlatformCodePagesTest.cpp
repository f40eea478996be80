/*
 * Compares the Win32 conversion calls with the iconv tool and checks sizes, last errors, the ANSI
 * page setting and the UTF-8 codec against fixed expectations. Table rows go through ToWide or
 * ToNarrow and through RunIconv, and both results are compared as hex so that a mismatch prints
 * readably. Where iconv refuses a row, the replacement marks are stripped from our output and the
 * rest must equal what iconv gives when it drops bad input. The ANSI page is process-wide and is
 * not put back by the tests that set it, so they rely on running in separate processes.
 */
#include "KwPlatformCodePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KwTestIconv.h"
#include "KwTestTool.h"

namespace {

// Little-endian order, because the iconv side of the comparison is asked for UTF-16LE.
std::string Bytes(const std::u16string& aWide)
{
    return KwTestUtf16leBytes(aWide);
}

std::string Hex(const std::string& aBytes)
{
    return KwTestHexText(aBytes);
}

KwTestIconvResult RunIconv(const std::string& aFrom, const std::string& aTo, const std::string& aInput, bool aDropBad)
{
    return KwTestIconv(aFrom, aTo, aInput, aDropBad);
}

// Asks for the size with a null buffer, then converts into a buffer of exactly that size. The
// length is passed explicitly, so no NUL is counted: D6 D0 in 936 needs 1 unit. A refused
// conversion gives an empty string.
std::u16string ToWide(UINT aCodePage, const std::string& aText, DWORD aFlags = 0)
{
    int need = MultiByteToWideChar(aCodePage, aFlags, aText.data(), static_cast<int>(aText.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(need > 0 ? need : 0), u'\0');
    if (need > 0) {
        // The second call must write as many units as the first one promised.
        EXPECT_EQ(
            MultiByteToWideChar(aCodePage, aFlags, aText.data(), static_cast<int>(aText.size()), out.data(), need),
            need);
    }
    return out;
}

// Same two steps as ToWide. For UTF-8 the caller must pass null as aUsedDefault, since a pointer
// there makes the call fail with ERROR_INVALID_PARAMETER.
std::string ToNarrow(UINT aCodePage, const std::u16string& aText, BOOL* aUsedDefault)
{
    int need = WideCharToMultiByte(aCodePage, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0, nullptr,
                                   aUsedDefault);
    std::string out(static_cast<size_t>(need > 0 ? need : 0), '\0');
    if (need > 0) {
        EXPECT_EQ(WideCharToMultiByte(aCodePage, 0, aText.data(), static_cast<int>(aText.size()), out.data(), need,
                                      nullptr, aUsedDefault),
                  need);
    }
    return out;
}

// Searches from the start again after each erase. aPart must not be empty: an empty string is
// found at once every time and the loop would never end.
std::string Without(std::string aText, const std::string& aPart)
{
    for (size_t at; (at = aText.find(aPart)) != std::string::npos;)
        aText.erase(at, aPart.size());
    return aText;
}

std::u16string Without(std::u16string aText, char16_t aUnit)
{
    std::u16string out;
    for (char16_t unit : aText)
        if (unit != aUnit)
            out.push_back(unit);
    return out;
}

// The page number and the iconv name must mean the same encoding, as one drives our side and the
// other the expected bytes.
struct NarrowRow
{
    UINT m_nCodePage;
    const char* m_szIconvName;
    std::string m_strText;
};

// Clean input gives iconv's bytes exactly; malformed input fails under MB_ERR_INVALID_CHARS exactly where iconv
// refuses it, and without the flag leaves iconv -c's bytes once its U+FFFD are taken out.
TEST(KwPlatformCodePagesTest, NarrowToWideMatchesIconvByteForByte)
{
    KW_TEST_REQUIRE_TOOL("iconv");
    // 250 bytes: 1 to 255 without the five that 1252 leaves undefined. iconv refuses those, which
    // would turn the whole row into a malformed one; the round-trip test below covers them.
    std::string every1252;
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            every1252.push_back(static_cast<char>(b));
    // Some literals are split in two because a hex escape swallows all hex digits after it:
    // "\xffb" would be one escape, not FF followed by b.
    const NarrowRow rows[] = {
        {1252, "CP1252", every1252},
        {1252, "CP1252", "Caf\xe9 \x80 \x9c"},
        {936, "CP936", "\xd6\xd0\xce\xc4 abc \x80"},
        {936, "CP936", "\xb0\xa1\xb0\xa2\xf7\xfe"},
        {936, "CP936", "ab\xd6"}, // a lead byte cut off at the end
        {936, "CP936",
         "a\xff"
         "b"}, // a byte that starts nothing
        {936, "CP936", "\x81\x20x"}, // a lead byte without a trail byte
        {936, "CP936", "\xd6\xd0\x81\x7f\xce\xc4"},
        {65001, "UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {65001, "UTF-8", "\xc0\xaf"}, // overlong
        {65001, "UTF-8", "a\xed\xa0\x80z"}, // a surrogate
        {65001, "UTF-8", "\xf4\x90\x80\x80"}, // past U+10FFFF
        {65001, "UTF-8",
         "\xe2\x82"
         "A"}, // cut short
        {65001, "UTF-8", "\x80\xbf\xfe\xff"},
        {65001, "UTF-8", "x\xf0\x9f\x98"},
    };
    for (const NarrowRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.m_nCodePage) + " " + Hex(row.m_strText));
        KwTestIconvResult strict = RunIconv(row.m_szIconvName, "UTF-16LE", row.m_strText, false);
        std::u16string ours = ToWide(row.m_nCodePage, row.m_strText);
        // The strict call comes after ToWide so that the last error read below is its own.
        int checked = MultiByteToWideChar(row.m_nCodePage, MB_ERR_INVALID_CHARS, row.m_strText.data(),
                                          static_cast<int>(row.m_strText.size()), nullptr, 0);
        if (strict.m_bClean) {
            EXPECT_EQ(Hex(Bytes(ours)), Hex(strict.m_strOutput));
            // For clean text the flag must not change the count.
            EXPECT_EQ(checked, static_cast<int>(ours.size()));
        } else {
            EXPECT_EQ(checked, 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
            EXPECT_NE(ours.find(u'\xFFFD'), std::u16string::npos);
            // The second iconv run skips bad bytes instead of stopping. For "ab" and a cut-off D6,
            // ours is a, b, U+FFFD, and a, b must remain once the mark is out.
            KwTestIconvResult dropped = RunIconv(row.m_szIconvName, "UTF-16LE", row.m_strText, true);
            EXPECT_EQ(Hex(Bytes(Without(ours, u'\xFFFD'))), Hex(dropped.m_strOutput));
        }
    }
}

struct WideRow
{
    UINT m_nCodePage;
    const char* m_szIconvName;
    std::u16string m_strText;
};

// Clean text gives iconv's bytes; a character the page lacks becomes "?" and is reported where iconv refuses the
// text (and U+FFFD in UTF-8, for a lone surrogate).
TEST(KwPlatformCodePagesTest, WideToNarrowMatchesIconvByteForByte)
{
    KW_TEST_REQUIRE_TOOL("iconv");
    // 191 characters that 1252 holds at their own value. "?" is left out because it is also the
    // replacement mark, and 0x80 to 0x9F because 1252 uses most of those bytes for other
    // characters.
    std::u16string latin;
    for (char16_t unit = 0x20; unit < 0x100; ++unit)
        if (unit != u'?' && (unit < 0x80 || unit >= 0xA0))
            latin.push_back(unit);
    // D800 is followed by b and DC00 has no high half before it, so neither forms a pair. The
    // final 0 ends the text when the row copies it into a string.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    std::u16string everyBmp; // every character of the BMP but "?": each page's table against iconv
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never reach the
    // bound. "?" must stay out: Without would strip a genuine one from our output while iconv
    // keeps it.
    for (char32_t unit = 1; unit < 0x10000; ++unit)
        if (unit != u'?' && (unit < 0xD800 || unit >= 0xE000))
            everyBmp.push_back(static_cast<char16_t>(unit));
    // The four rows with everyBmp hold characters their page lacks, so they take the branch for
    // refused text and compare what is left after the marks are removed.
    const WideRow rows[] = {
        {936, "CP936", everyBmp},
        {932, "CP932", everyBmp},
        {949, "CP949", everyBmp},
        {950, "CP950", everyBmp},
        {54936, "GB18030", u"a中😀€"},
        {1252, "CP1252", latin},
        {1252, "CP1252", u"\u20ac\u201a\u0192\u2122\u0153\u0178"},
        {1252, "CP1252", u"a\u4e2db\U0001F600c"},
        {936, "CP936", u"\u4e2d\u6587 abc \u20ac"},
        {936, "CP936", u"x\u00e9y\U0001F600z"},
        {936, "CP936", lone},
        {65001, "UTF-8", u"caf\u00e9 \u20ac \U0001F600"},
        {65001, "UTF-8", lone},
    };
    for (const WideRow& row : rows) {
        // Only the first 16 units go into the trace, as everyBmp has over 63,000.
        SCOPED_TRACE(std::to_string(row.m_nCodePage) + " " + Hex(Bytes(row.m_strText.substr(0, 16))));
        KwTestIconvResult strict = RunIconv("UTF-16LE", row.m_szIconvName, Bytes(row.m_strText), false);
        BOOL usedDefault = FALSE;
        std::string ours = ToNarrow(row.m_nCodePage, row.m_strText, row.m_nCodePage == 65001 ? nullptr : &usedDefault);
        // EF BF BD is U+FFFD in UTF-8.
        const std::string mark = row.m_nCodePage == 65001 ? "\xef\xbf\xbd" : "?";
        if (strict.m_bClean) {
            EXPECT_EQ(Hex(ours), Hex(strict.m_strOutput));
            // In the UTF-8 rows the flag was never handed over and simply keeps its FALSE.
            EXPECT_FALSE(usedDefault);
        } else {
            EXPECT_NE(ours.find(mark), std::string::npos);
            if (row.m_nCodePage != 65001) {
                EXPECT_TRUE(usedDefault);
            }
            KwTestIconvResult dropped = RunIconv("UTF-16LE", row.m_szIconvName, Bytes(row.m_strText), true);
            EXPECT_EQ(Hex(Without(ours, mark)), Hex(dropped.m_strOutput));
        }
    }
}

// The bytes 1252 leaves undefined map to the unit of the same value and back (iconv refuses them; Windows does not).
TEST(KwPlatformCodePagesTest, UndefinedSingleByteCharactersSurviveARoundTrip)
{
    const std::string holes = "\x81\x8d\x8f\x90\x9d";
    // The strict flag shows that these bytes count as valid, not merely as tolerated.
    std::u16string wide = ToWide(1252, holes, MB_ERR_INVALID_CHARS);
    EXPECT_EQ(wide, u"\u0081\u008d\u008f\u0090\u009d");
    // Starts as TRUE so that the call has to clear it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToNarrow(1252, wide, &usedDefault), holes);
    EXPECT_FALSE(usedDefault);
}

TEST(KwPlatformCodePagesTest, SizesFollowTheWin32Contract)
{
    // -1 takes the NUL along, in the count too.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3);
    // The x units show that the NUL is really written: without it the text would read "abxx".
    char16_t wide[8] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"ab");
    // Two bytes for the character in 936 and one for the NUL.
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"\u4e2d", -1, nullptr, 0, nullptr, nullptr), 3);

    // A destination that is too small: 0 and the buffer error, whatever the converter.
    for (UINT page : {1252u, 936u, 65001u}) {
        SCOPED_TRACE(page);
        char16_t one[1];
        // Cleared first, so that an error left by an earlier call cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(page, 0, "abc", 3, one, 1), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        char two[2];
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(page, 0, u"abc", 3, two, 2, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }

    struct Refusal
    {
        const char* m_szWhat;
        int m_nResult;
        long m_nError;
    };
    BOOL used = FALSE;
    // The calls run while the array is being built; the loop below reads stored results.
    const Refusal refusals[] = {
        {"no text", MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8), ERROR_INVALID_PARAMETER},
        {"length 0", MultiByteToWideChar(1252, 0, "a", 0, wide, 8), ERROR_INVALID_PARAMETER},
        {"length -2", MultiByteToWideChar(1252, 0, "a", -2, wide, 8), ERROR_INVALID_PARAMETER},
        {"no buffer with room", MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8), ERROR_INVALID_PARAMETER},
        {"unknown page", MultiByteToWideChar(12345, 0, "a", 1, wide, 8), ERROR_INVALID_PARAMETER},
        {"UTF-16 is not a byte page", MultiByteToWideChar(1200, 0, "a", 1, wide, 8), ERROR_INVALID_PARAMETER},
        {"UTF-8 with composite flags", MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8),
         ERROR_INVALID_FLAGS},
        {"UTF-8 with a default character", WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, "?", nullptr),
         ERROR_INVALID_PARAMETER},
        {"UTF-8 reporting the default", WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used),
         ERROR_INVALID_PARAMETER},
        {"strict flag outside UTF-8",
         WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, nullptr, 0, nullptr, nullptr), ERROR_INVALID_FLAGS},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.m_szWhat);
        EXPECT_EQ(refusal.m_nResult, 0);
    }
    // The error of each refusal, one call at a time (GetLastError holds only the last one).
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));

    // A lone surrogate under the strict flag; a default character of the caller's choice.
    const char16_t lone[] = {u'a', 0xDC00};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 2, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    char narrow[8] = {};
    // 1252 has no U+4E2D, so the caller's "#" stands in for it and the flag is set. The length 2
    // excludes a NUL, hence the count of 2 and the string built by length.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4e2d", 2, narrow, 8, "#", &used), 2);
    EXPECT_EQ(std::string(narrow, 2), "a#");
    EXPECT_TRUE(used);
}

// Starts from the default pages, so it needs KW_ANSI_CODEPAGE to be unset. It leaves 936 in force.
TEST(KwPlatformCodePagesTest, AnsiCodePageIsAProcessSettingThatConversionsFollow)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u20ac");
    EXPECT_FALSE(IsDBCSLeadByte(0xD6));

    // UTF-8 is refused as the ANSI page although conversions accept it, and a refusal must leave
    // the current page alone.
    EXPECT_FALSE(KwPlatformSetAnsiCodePage(CP_UTF8));
    EXPECT_FALSE(KwPlatformSetAnsiCodePage(12345));
    EXPECT_EQ(GetACP(), 1252u);

    // The checks below make sense only under 936, so a failure stops the test here.
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    EXPECT_EQ(GetACP(), 936u);
    EXPECT_EQ(GetOEMCP(), 936u);
    EXPECT_EQ(ToWide(CP_ACP, "\xd6\xd0"), u"\u4e2d");
    EXPECT_EQ(ToWide(CP_THREAD_ACP, "\xd6\xd0"), u"\u4e2d");
    BOOL used = FALSE;
    EXPECT_EQ(ToNarrow(CP_ACP, u"\u6587", &used), "\xce\xc4");
    EXPECT_TRUE(IsDBCSLeadByte(0xD6));
    EXPECT_FALSE(IsDBCSLeadByte('a'));
    // The Ex form goes by its argument, so D6 is no lead byte for 1252 even while the process is
    // on 936.
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0xD6));
}

TEST(KwPlatformCodePagesTest, EnvironmentChoosesTheAnsiCodePageAtFirstUse)
{
    // Each test runs in a process of its own, so nothing has read the setting yet.
    setenv("KW_ANSI_CODEPAGE", "936", 1);
    EXPECT_EQ(GetACP(), 936u);
}

// 65001 is UTF-8, which the setter refuses as well.
TEST(KwPlatformCodePagesTest, UnusableEnvironmentValueKeepsTheDefault)
{
    setenv("KW_ANSI_CODEPAGE", "65001", 1);
    EXPECT_EQ(GetACP(), 1252u);
}

struct DecodeRow
{
    const char* m_szWhat;
    std::string m_strText;
    std::u16string m_strExpected;
};

// Each maximal ill-formed part is one U+FFFD; the byte that ends a part starts the next.
TEST(KwPlatformCodePagesTest, Utf8DecoderReplacesEachIllFormedPartOnce)
{
    // E0 must be followed by A0 to BF, so in E0 80 AF the E0 is a part by itself and 80 and AF are
    // one each: three marks. E2 82 is a good start of a three-byte form, so cut short it is a
    // single part and gives one mark.
    const DecodeRow rows[] = {
        {"ascii", "abc", u"abc"},
        {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"\u00e9\u20ac\U0001F600"},
        {"lone continuation bytes",
         "a\x80\xbf"
         "b",
         u"a\uFFFD\uFFFDb"},
        {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut three-byte form",
         "\xe2\x82"
         "A",
         u"\uFFFDA"},
        {"cut four-byte form at the end", "x\xf0\x9f\x98", u"x\uFFFD"},
        {"bytes never used", "\xfe\xff\xf5", u"\uFFFD\uFFFD\uFFFD"},
        {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const DecodeRow& row : rows) {
        SCOPED_TRACE(row.m_szWhat);
        bool malformed = false;
        // One unit per byte is always enough: a byte gives at most one unit, and four bytes give
        // two. The returned count then trims the string.
        std::u16string out(row.m_strText.size(), u'\0');
        out.resize(KwUtf8Decode(row.m_strText.data(), row.m_strText.size(), out.data(), out.size(), &malformed));
        EXPECT_EQ(out, row.m_strExpected);
        // The flag must be set exactly when the expected text holds a replacement.
        EXPECT_EQ(malformed, row.m_strExpected.find(u'\xFFFD') != std::u16string::npos);
        EXPECT_EQ(KwUtf8ToUtf16(row.m_strText), row.m_strExpected);
    }
    // The interpreter's strings keep surrogates as three-byte forms; a pair of them gives the pair back.
    EXPECT_EQ(KwUtf8ToUtf16("\xed\xa0\xbd\xed\xb8\x80", 6, KW_UTF8_SURROGATE_FORMS), u"\U0001F600");
    // A half without its partner stays a single unit, where the default mode would give three
    // U+FFFD.
    EXPECT_EQ(KwUtf8ToUtf16("\xed\xb0\x80", 3, KW_UTF8_SURROGATE_FORMS), std::u16string(1, char16_t(0xDC00)));
    // A small buffer: the count is the whole text's, and only what fits is stored.
    char16_t two[2] = {};
    // Six bytes make four units, the euro sign, a, b and c; the buffer takes the first two.
    EXPECT_EQ(KwUtf8Decode("\xe2\x82\xac"
                           "abc",
                           6, two, 2),
              4u);
    EXPECT_EQ(two[0], u'\u20ac');
    EXPECT_EQ(two[1], u'a');
    EXPECT_EQ(KwUtf8Decode(nullptr, 0, nullptr, 0), 0u);
}

TEST(KwPlatformCodePagesTest, Utf8EncoderReplacesLoneSurrogatesUnlessAskedToKeepThem)
{
    // One true pair, then a high half before b and a low half at the end, both alone.
    const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
    EXPECT_EQ(KwUtf16ToUtf8(text, 6), "a\xf0\x9f\x98\x80\xef\xbf\xbd"
                                      "b\xef\xbf\xbd");
    EXPECT_EQ(KwUtf16ToUtf8(text, 6, KW_UTF8_SURROGATE_FORMS), "a\xf0\x9f\x98\x80\xed\xa0\x80"
                                                               "b\xed\xb0\x80");
    // What the decoder reads back in the same form.
    EXPECT_EQ(KwUtf8ToUtf16(KwUtf16ToUtf8(text, 6, KW_UTF8_SURROGATE_FORMS), KW_UTF8_SURROGATE_FORMS),
              std::u16string(text, 6));
    // Begins non-empty to show that the call adds to the string and does not replace it.
    std::string out = "x";
    KwUtf16ToUtf8Append(out, u"\u00e9", 1);
    EXPECT_EQ(out, "x\xc3\xa9");
}

} // namespace
