/*
 * Checks the text conversions between the ANSI code page, UTF-8 and UTF-16, the lookup of charset
 * names, and converters made for a chosen pair of code pages. The iconv tool serves as the
 * reference where it accepts the text; fixed expected values cover replacement characters, sizes
 * and error codes. The ANSI code page and the library's cached converters are shared state, so a
 * test that changes the page must also call Zr_TerminateLibrary before the conversions follow it.
 */
#include "ZrCharset.h"

#include <gtest/gtest.h>

#include <string>

#include "KwPlatformCodePages.h"
#include "KwTestIconv.h"
#include "KwTestTool.h"
#include "ZrLibrary.h"

namespace {

// The library's conversion of a whole text: measured first, then converted into exactly that room.
template <typename From, typename To>
std::basic_string<To> Convert(HRESULT (*aConvert)(const From*, UINT*, To*, UINT*), const std::basic_string<From>& aText)
{
    // The count goes in as the source size and comes back as the units consumed, which is why it
    // is set again before the second call.
    UINT source = static_cast<UINT>(aText.size());
    UINT need = 0;
    // A null destination asks for the size alone.
    EXPECT_EQ(aConvert(aText.data(), &source, nullptr, &need), S_OK);
    std::basic_string<To> out(need, To(0));
    UINT room = need;
    source = static_cast<UINT>(aText.size());
    EXPECT_EQ(aConvert(aText.data(), &source, out.data(), &room), S_OK);
    EXPECT_EQ(room, need);
    // A converter that stopped early would report fewer units than it was given.
    EXPECT_EQ(source, aText.size());
    return out;
}

// One text with the code page it is written in, as a number for the platform and as a name for
// iconv.
struct Row
{
    UINT m_nAnsi;
    const char* m_szIconvName;
    std::string m_strText; // in the ANSI code page
};

// ANSI to UTF-16 and back, and ANSI to UTF-8, byte for byte as iconv gives them; where iconv refuses the text,
// what it keeps with -c is what the library gives once its U+FFFD (or "?") are taken out.
TEST(ZrCharsetTest, AnsiConversionsMatchIconvForBothCodePages)
{
    KW_TEST_REQUIRE_TOOL("iconv");
    // The last two rows are the malformed ones: FF is no lead byte in 936, and D6 is a lead byte
    // with its second byte cut off. The literal is split after \xff because the b of "byte" would
    // otherwise be read as another hex digit.
    const Row rows[] = {
        {1252, "CP1252", "plain ascii"},
        {1252, "CP1252", "caf\xe9 \x80 \x9c\xff"},
        {936, "CP936", "\xd6\xd0\xce\xc4 abc \x80"},
        {936, "CP936",
         "bad\xff"
         "byte"},
        {936, "CP936", "cut\xd6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_szIconvName + std::string(" ") + KwTestHexText(row.m_strText));
        ASSERT_TRUE(KwPlatformSetAnsiCodePage(row.m_nAnsi));
        Zr_TerminateLibrary(); // converters take the ANSI code page in force when they are made

        std::u16string wide = Convert(ZR_MBCHAR_TO_UTF16, row.m_strText);
        std::string utf8 = Convert(ZR_MBCHAR_TO_UTF8, row.m_strText);
        KwTestIconvResult reference = KwTestIconv(row.m_szIconvName, "UTF-16LE", row.m_strText);
        KwTestIconvResult referenceUtf8 = KwTestIconv(row.m_szIconvName, "UTF-8", row.m_strText);
        // A clean reference allows an exact comparison and a round trip; otherwise the UTF-16
        // result alone is compared, without its replacement characters.
        if (reference.m_bClean) {
            EXPECT_EQ(KwTestHexText(KwTestUtf16leBytes(wide)), KwTestHexText(reference.m_strOutput));
            EXPECT_EQ(KwTestHexText(utf8), KwTestHexText(referenceUtf8.m_strOutput));
            // And back: the same bytes.
            EXPECT_EQ(KwTestHexText(Convert(ZR_UTF16_TO_MBCHAR, wide)), KwTestHexText(row.m_strText));
            EXPECT_EQ(KwTestHexText(Convert(ZR_UTF8_TO_MBCHAR, utf8)), KwTestHexText(row.m_strText));
        } else {
            std::u16string kept;
            for (char16_t unit : wide)
                if (unit != 0xFFFD)
                    kept.push_back(unit);
            // Fails if nothing was replaced, so malformed input cannot pass as if it had been
            // dropped silently.
            EXPECT_NE(kept.size(), wide.size());
            EXPECT_EQ(KwTestHexText(KwTestUtf16leBytes(kept)),
                      KwTestHexText(KwTestIconv(row.m_szIconvName, "UTF-16LE", row.m_strText, true).m_strOutput));
        }
    }
}

TEST(ZrCharsetTest, UnicodeConversionsMatchIconv)
{
    KW_TEST_REQUIRE_TOOL("iconv");
    // The first text includes a surrogate pair (U+1F600). The second has three units, a lone high
    // surrogate between two letters, and is split so that b does not join the escape.
    const std::u16string texts[] = {u"caf\u00e9 \u20ac \U0001F600 \u4e2d", std::u16string(u"a\xD800"
                                                                                          "b",
                                                                                          3)};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(KwTestHexText(KwTestUtf16leBytes(text)));
        std::string utf8 = Convert(ZR_UTF16_TO_UTF8, text);
        KwTestIconvResult reference = KwTestIconv("UTF-16LE", "UTF-8", KwTestUtf16leBytes(text));
        if (reference.m_bClean) {
            EXPECT_EQ(KwTestHexText(utf8), KwTestHexText(reference.m_strOutput));
            EXPECT_EQ(Convert(ZR_UTF8_TO_UTF16, utf8), text);
        } else {
            EXPECT_EQ(utf8, "a\xef\xbf\xbd"
                            "b"); // a lone surrogate becomes U+FFFD
        }
    }
    // Malformed UTF-8: one U+FFFD per ill-formed part.
    EXPECT_EQ(Convert(ZR_UTF8_TO_UTF16, std::string("x\xc0\xaf"
                                                    "y")),
              u"x\uFFFD\uFFFDy");
}

TEST(ZrCharsetTest, TerminatedSourceReportsItsSizeInItsOwnUnits)
{
    const char16_t text[] = u"h\u00e9llo";
    // The largest UINT as the count means that the source ends at its terminator; the call
    // replaces it with the length found.
    UINT source = 0xFFFFFFFFu;
    char out[16] = {};
    UINT room = sizeof(out);
    EXPECT_EQ(ZR_UTF16_TO_UTF8(text, &source, out, &room), S_OK);
    EXPECT_EQ(source, 5u); // code units, the terminator not counted
    // Five units give six bytes, since U+00E9 takes two in UTF-8.
    EXPECT_EQ(room, 6u);
    EXPECT_EQ(std::string(out, room), "h\xc3\xa9llo");

    UINT small = 2;
    // The first call left 5 here, so the marker has to be set again.
    source = 0xFFFFFFFFu;
    EXPECT_EQ(ZR_UTF16_TO_UTF8(text, &source, out, &small), E_FAIL);
    EXPECT_EQ(ZR_UTF16_TO_UTF8(text, nullptr, out, &small), E_POINTER);
}

TEST(ZrCharsetTest, ConvertersKeepTheAnsiCodePageOfTheirCreationUntilTermination)
{
    // The expectations below hold only if the test starts in page 1252.
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(Convert(ZR_MBCHAR_TO_UTF16, std::string("\xd6\xd0")), u"\u00d6\u00d0");
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    // The page is already 936, yet the cached converter still reads the two bytes as two
    // characters of 1252. After termination the same bytes are the single character U+4E2D.
    EXPECT_EQ(Convert(ZR_MBCHAR_TO_UTF16, std::string("\xd6\xd0")), u"\u00d6\u00d0");
    Zr_TerminateLibrary();
    Zr_TerminateLibrary(); // twice is harmless
    EXPECT_EQ(Convert(ZR_MBCHAR_TO_UTF16, std::string("\xd6\xd0")), u"\u4e2d");
    EXPECT_EQ(Convert(ZR_UTF16_TO_MBCHAR, std::u16string(u"\u6587")), "\xce\xc4");
}

TEST(ZrCharsetTest, NamesFollowTheirAliasesToACodePage)
{
    struct Name
    {
        const char* m_szName;
        int32_t m_nCodePage;
    };
    // Case does not matter, several names may share a page, and an unknown name gives -1.
    const Name names[] = {
        {"utf-8", 65001},    {"UTF-8", 65001},  {"unicode-1-1-utf-8", 65001}, {"gb2312", 936}, {"GBK", 936},
        {"chinese", 936},    {"latin1", 28591}, {"windows-1252", 1252},       {"x-sjis", 932}, {"unicode", 1200},
        {"no-such-set", -1}, {"", -1},
    };
    for (const Name& name : names)
        EXPECT_EQ(Zr_CharsetToCodepage(name.m_szName), name.m_nCodePage) << name.m_szName;
    EXPECT_EQ(Zr_CharsetToCodepage(nullptr), 1252);
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    // Unlike the converters, a null name follows a change of the page at once, with no termination
    // in between.
    EXPECT_EQ(Zr_CharsetToCodepage(nullptr), 936);
}

TEST(ZrCharsetTest, OwnConvertersServeAnyPairOfKnownCodePages)
{
    // The non-null start value proves that a failing call itself clears the pointer.
    IMLangConvertCharset* converter = reinterpret_cast<IMLangConvertCharset*>(1);
    EXPECT_EQ(Zr_CreateMLangConvertor(&converter, 936, 12345, 0), E_INVALIDARG);
    EXPECT_EQ(converter, nullptr);
    ASSERT_EQ(Zr_CreateMLangConvertor(&converter, 936, 1252, 0), S_OK);
    UINT page = 0;
    EXPECT_EQ(converter->GetSourceCodePage(&page), S_OK);
    EXPECT_EQ(page, 936u);
    const BYTE text[] = "\x80x";
    // Two bytes, leaving out the terminator of the literal.
    UINT source = 2;
    BYTE out[4] = {};
    UINT room = sizeof(out);
    EXPECT_EQ(converter->DoConversion(text, &source, out, &room), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), room), "\x80x"); // the euro sign in both pages
    converter->Release();
}

} // namespace
