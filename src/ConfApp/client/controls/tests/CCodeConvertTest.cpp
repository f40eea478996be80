// The text converter against glibc's iconv: each form of a table of texts in code pages 936 and 1252 and in
// UTF-8, the cache of the UTF-16 form, and what an empty input gives.
#include <gtest/gtest.h>

#include <string>

#include "CCodeConvert.h"
#include "KwPlatformCodePages.h"
#include "KwTestIconv.h"

namespace {

struct CAnsiCodePage
{
    explicit CAnsiCodePage(UINT aPage) : m_Old(GetACP()) { EXPECT_TRUE(KwPlatformSetAnsiCodePage(aPage)); }
    ~CAnsiCodePage() { KwPlatformSetAnsiCodePage(m_Old); }
    UINT m_Old;
};

std::string WideBytes(const WCHAR* aWide)
{
    std::string out;
    for (const WCHAR* p = aWide; p != nullptr && *p != 0; ++p) {
        out.push_back(static_cast<char>(*p & 0xFF));
        out.push_back(static_cast<char>(*p >> 8));
    }
    return out;
}

std::u16string FromBytes(const std::string& aUtf16le)
{
    std::u16string out;
    for (size_t i = 0; i + 1 < aUtf16le.size(); i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(aUtf16le[i]) |
                                            static_cast<unsigned char>(aUtf16le[i + 1]) << 8));
    }
    return out;
}

struct CTextCase
{
    UINT m_nCodePage;
    const char* m_pIconvName;
    std::string m_strUtf8; // the text as UTF-8; every case converts cleanly into its page
};

// The ideographic space (A1 A1) and the full-width comma (A3 AC) in 936, names, Latin-1 letters in 1252.
const CTextCase kCases[] = {
    {936, "CP936", "\xe3\x80\x80"},
    {936, "CP936", "\xef\xbc\x8c"},
    {936, "CP936", "\xe5\xbc\xa0\xe4\xb8\x89\xef\xbc\x8c\xe6\x9d\x8e\xe5\x9b\x9b\xe3\x80\x80(host)"},
    {936, "CP936", "plain ASCII 123"},
    {1252, "CP1252", "Fran\xc3\xa7oise M\xc3\xbcller"},
    {1252, "CP1252", "\xe2\x82\xac 5 \xe2\x80\x94 caf\xc3\xa9"},
    // Short texts convert inside the object, long ones on the heap: both sides of the border.
    {936, "CP936", std::string(39, 'a')},
    {936, "CP936", std::string(40, 'b')},
    {936, "CP936",
     [] {
         std::string text;
         for (int i = 0; i < 30; ++i)
             text += "\xe5\xbc\xa0\xe4\xb8\x89";
         return text;
     }()},
};

} // namespace

TEST(CCodeConvertTest, EachFormMatchesIconvInBothCodePagesAndUtf8)
{
    for (const CTextCase& c : kCases) {
        SCOPED_TRACE(KwTestHexText(c.m_strUtf8));
        CAnsiCodePage page(c.m_nCodePage);
        const std::string ansi = KwTestIconv("UTF-8", c.m_pIconvName, c.m_strUtf8).m_strOutput;
        const std::string wide = KwTestIconv("UTF-8", "UTF-16LE", c.m_strUtf8).m_strOutput;
        ASSERT_FALSE(ansi.empty());

        CCodeConvert fromUtf8(c.m_strUtf8.c_str(), -1, CCodeConvert::KIND_UTF8);
        EXPECT_EQ(KwTestHexText(wide), KwTestHexText(WideBytes(fromUtf8.GetWide())));
        EXPECT_EQ(KwTestHexText(ansi), KwTestHexText(fromUtf8.GetAnsi()));
        EXPECT_EQ(c.m_strUtf8, fromUtf8.GetUtf8());

        CCodeConvert fromAnsi(ansi.data(), static_cast<int>(ansi.size()), CCodeConvert::KIND_ANSI);
        EXPECT_EQ(KwTestHexText(c.m_strUtf8), KwTestHexText(fromAnsi.GetUtf8()));
        EXPECT_EQ(static_cast<int>(c.m_strUtf8.size()), fromAnsi.GetLength());
        EXPECT_EQ(KwTestHexText(wide), KwTestHexText(WideBytes(fromAnsi.GetWide())));

        const std::u16string units = FromBytes(wide);
        CCodeConvert fromWide(reinterpret_cast<const WCHAR*>(units.c_str()), -1);
        EXPECT_EQ(KwTestHexText(ansi), KwTestHexText(fromWide.GetAnsi()));
        EXPECT_EQ(KwTestHexText(c.m_strUtf8), KwTestHexText(fromWide.GetUtf8()));
        EXPECT_EQ(reinterpret_cast<const WCHAR*>(units.c_str()), fromWide.GetWide()); // the input serves
    }
}

TEST(CCodeConvertTest, LengthsCountTheTerminatorOnlyForMinusOne)
{
    CAnsiCodePage page(936);
    const char text[] = "\xa1\xa1\xa3\xac"
                        "ab";
    CCodeConvert counted(text, 4, CCodeConvert::KIND_ANSI);
    const WCHAR* wide = counted.GetWide();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(2, counted.GetLength());
    EXPECT_EQ(u"\u3000\uff0c", std::u16string(reinterpret_cast<const char16_t*>(wide)));
    CCodeConvert terminated(text, -1, CCodeConvert::KIND_ANSI);
    ASSERT_NE(terminated.GetWide(), nullptr);
    EXPECT_EQ(5, terminated.GetLength()); // two ideographs, "ab" and the terminator
}

TEST(CCodeConvertTest, Utf8InputKeepsItsUtf16FormForTheAnsiForm)
{
    CAnsiCodePage page(936);
    {
        CCodeConvert convert("\xe5\xbc\xa0\xe4\xb8\x89", -1, CCodeConvert::KIND_UTF8);
        const WCHAR* first = convert.GetWide();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ("\xd5\xc5\xc8\xfd", convert.GetAnsi());
        EXPECT_EQ(first, convert.GetWide()); // the ANSI form came from the cached UTF-16 form
    }
    {
        CCodeConvert convert("\xe5\xbc\xa0\xe4\xb8\x89", -1, CCodeConvert::KIND_UTF8);
        EXPECT_STREQ("\xd5\xc5\xc8\xfd", convert.GetAnsi());
        const WCHAR* cached = convert.GetWide();
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached, convert.GetWide());
        EXPECT_EQ(u"\u5f20\u4e09", std::u16string(reinterpret_cast<const char16_t*>(cached)));
    }
}

TEST(CCodeConvertTest, EmptyInputGivesEmptyTextsAndNoUtf16)
{
    const char* inputs[] = {"", nullptr};
    for (const char* input : inputs) {
        for (int kind : {CCodeConvert::KIND_ANSI, CCodeConvert::KIND_UTF8}) {
            for (int length : {-1, 0}) {
                CCodeConvert convert(input, length, kind);
                EXPECT_EQ(nullptr, convert.GetWide());
                EXPECT_STREQ("", convert.GetAnsi());
                EXPECT_STREQ("", convert.GetUtf8());
            }
        }
    }
    CCodeConvert wide(reinterpret_cast<const WCHAR*>(u""), -1);
    EXPECT_EQ(nullptr, wide.GetWide());
    EXPECT_STREQ("", wide.GetAnsi());
    EXPECT_STREQ("", wide.GetUtf8());
    CCodeConvert none(static_cast<const WCHAR*>(nullptr), 5);
    EXPECT_STREQ("", none.GetUtf8());
}

TEST(CCodeConvertTest, MalformedUtf8BecomesReplacementNotACrash)
{
    CAnsiCodePage page(1252);
    const char bad[] = "a\xc3(\xff";
    CCodeConvert convert(bad, 4, CCodeConvert::KIND_UTF8);
    ASSERT_NE(convert.GetWide(), nullptr);
    EXPECT_EQ(u"a\ufffd(\ufffd", std::u16string(reinterpret_cast<const char16_t*>(convert.GetWide())));
    EXPECT_STREQ("a?(?", convert.GetAnsi()); // the page lacks U+FFFD: its default character
}
