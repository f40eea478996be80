// The font listing over the face table: which faces and character sets come, how a face or a character set
// chooses, the records the callback gets, and a callback that ends the listing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KwGdiText.h"

namespace {

// Lists fonts through EnumFontFamiliesEx and checks the records its callbacks get. List fills a
// filter and passes a vector through the callback's LPARAM; Collect copies each record into it, so
// the tests can look at the whole listing after the call has returned. A callback's answer decides
// whether the listing goes on, and the last answer is the result of the call. The later tests use
// callbacks of their own to stop at once and to read the ANSI records.
struct CListed
{
    std::u16string m_Face;
    BYTE m_CharSet;
    std::u16string m_Script;
    LONG m_Height;
    UINT m_SizeEM;
    DWORD m_Type;
};

int CALLBACK Collect(const LOGFONTW* aFont, const TEXTMETRICW* aMetrics, DWORD aType, LPARAM aParam)
{
    // The declared parameter types are only the first members of the larger records that this
    // listing passes, so the casts reach the full name, the script and the em size. With a
    // callback used for anything else they would read past the record.
    const auto* log = reinterpret_cast<const ENUMLOGFONTEXW*>(aFont);
    const auto* metrics = reinterpret_cast<const NEWTEXTMETRICEXW*>(aMetrics);
    EXPECT_EQ(std::u16string(log->elfFullName), std::u16string(log->elfLogFont.lfFaceName));
    EXPECT_EQ(metrics->ntmTm.tmCharSet, log->elfLogFont.lfCharSet) << "the metrics are of the listed font";
    reinterpret_cast<std::vector<CListed>*>(aParam)->push_back(
        CListed{log->elfLogFont.lfFaceName, log->elfLogFont.lfCharSet, log->elfScript, metrics->ntmTm.tmHeight,
                metrics->ntmTm.ntmSizeEM, aType});
    // Any answer but 0 asks for the next font; the tests rely on exactly 1 coming back as the
    // result of the listing.
    return 1;
}

std::vector<CListed> List(const char16_t* aFace, BYTE aCharSet, int* aResult = nullptr)
{
    LOGFONTW filter{};
    filter.lfCharSet = aCharSet;
    // At most LF_FACESIZE - 1 characters are copied. The filter was zeroed, so the name is always
    // terminated, and a longer one is cut.
    for (int i = 0; aFace[i] != 0 && i < LF_FACESIZE - 1; ++i)
        filter.lfFaceName[i] = aFace[i];
    std::vector<CListed> out;
    const int result = EnumFontFamiliesExW(nullptr, &filter, &Collect, reinterpret_cast<LPARAM>(&out), 0);
    if (aResult != nullptr)
        *aResult = result;
    return out;
}

bool Has(const std::vector<CListed>& aList, const std::u16string& aFace, BYTE aCharSet)
{
    for (const CListed& l : aList)
        if (l.m_Face == aFace && l.m_CharSet == aCharSet)
            return true;
    return false;
}

} // namespace

TEST(KwGdiFontListTest, EveryFaceComesOncePerCharacterSetAndTheDialogAliasesNot)
{
    const std::vector<CListed> all = List(u"", DEFAULT_CHARSET);
    for (const CListed& l : all) {
        // The narrowed name only labels a failure; the checks compare the full UTF-16 names.
        SCOPED_TRACE(std::string(l.m_Face.begin(), l.m_Face.end()));
        EXPECT_EQ(l.m_Type, TRUETYPE_FONTTYPE);
        EXPECT_EQ(l.m_Height, 16);
        EXPECT_GT(l.m_SizeEM, 0u);
        // The entry is compared with the whole list, itself included, so a count of 1 means that
        // this face and character set come only once.
        size_t same = 0;
        for (const CListed& other : all)
            same += other.m_Face == l.m_Face && other.m_CharSet == l.m_CharSet ? 1 : 0;
        EXPECT_EQ(same, 1u);
    }
    // The rows expected to be missing matter as much as the others: a face must not be listed for
    // a character set it lacks, nor a dialog alias or a face the table does not have. One face may
    // have several character sets, as 宋体 does, and then comes once for each.
    const struct
    {
        const char16_t* m_Face;
        BYTE m_CharSet;
        bool m_Listed;
    } kCases[] = {
        {u"Arial", ANSI_CHARSET, true},           {u"Arial", GB2312_CHARSET, false},
        {u"Courier New", ANSI_CHARSET, true},     {u"DejaVu Sans", ANSI_CHARSET, true},
        {u"宋体", GB2312_CHARSET, true},          {u"宋体", ANSI_CHARSET, true},
        {u"SimSun", GB2312_CHARSET, true},        {u"MingLiU", CHINESEBIG5_CHARSET, true},
        {u"MingLiU", GB2312_CHARSET, false},      {u"MS Shell Dlg", ANSI_CHARSET, false},
        {u"MS Shell Dlg 2", ANSI_CHARSET, false}, {u"Comic Sans MS", ANSI_CHARSET, false},
    };
    for (const auto& c : kCases) {
        const std::u16string face = c.m_Face;
        SCOPED_TRACE(std::string(face.begin(), face.end()));
        EXPECT_EQ(Has(all, c.m_Face, c.m_CharSet), c.m_Listed);
    }
}

TEST(KwGdiFontListTest, AFaceOrACharacterSetChoosesWhatComes)
{
    const struct
    {
        const char16_t* m_Face;
        BYTE m_CharSet;
        size_t m_Count;
        const char16_t* m_Script; // of the first
    } kCases[] = {
        {u"arial", DEFAULT_CHARSET, 1, u"Western"}, // any case
        {u"宋体", DEFAULT_CHARSET, 2, u"Western"},
        {u"宋体", GB2312_CHARSET, 1, u"CHINESE_GB2312"},
        {u"细明体", CHINESEBIG5_CHARSET, 1, u"CHINESE_BIG5"},
        {u"Arial", GB2312_CHARSET, 0, nullptr},
        {u"Comic Sans MS", DEFAULT_CHARSET, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_Count);
        // Starts at a value the listing is not expected to give, so a result that was never stored
        // cannot pass for the 1 checked below.
        int result = -1;
        const std::vector<CListed> listed = List(c.m_Face, c.m_CharSet, &result);
        // A wrong count ends the test here, before the first entry is read. Rows that expect no
        // fonts have no script, which keeps listed[0] from being used on an empty list.
        ASSERT_EQ(listed.size(), c.m_Count);
        EXPECT_EQ(result, 1) << "the callback's last answer, 1 when it was never called";
        if (c.m_Script != nullptr) {
            EXPECT_EQ(listed[0].m_Script, c.m_Script);
        }
    }
    // A character set alone: the Chinese faces of it, no Latin face.
    const std::vector<CListed> gb = List(u"", GB2312_CHARSET);
    EXPECT_TRUE(Has(gb, u"黑体", GB2312_CHARSET));
    EXPECT_FALSE(Has(gb, u"MingLiU", CHINESEBIG5_CHARSET));
    for (const CListed& l : gb)
        EXPECT_EQ(l.m_CharSet, GB2312_CHARSET);
}

namespace {

int CALLBACK StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM aParam)
{
    // Writes through the LPARAM, so a listing that may call this needs the address of a counter.
    ++*reinterpret_cast<int*>(aParam);
    return 0;
}

int CALLBACK CollectAnsi(const LOGFONTA* aFont, const TEXTMETRICA* aMetrics, DWORD, LPARAM aParam)
{
    const auto* log = reinterpret_cast<const ENUMLOGFONTEXA*>(aFont);
    const auto* metrics = reinterpret_cast<const NEWTEXTMETRICEXA*>(aMetrics);
    EXPECT_EQ(metrics->ntmTm.tmHeight, 16);
    EXPECT_STREQ(reinterpret_cast<const char*>(log->elfScript), "Western");
    reinterpret_cast<std::vector<std::string>*>(aParam)->push_back(log->elfLogFont.lfFaceName);
    return 1;
}

} // namespace

TEST(KwGdiFontListTest, ACallbacksZeroEndsTheListingAndTheAnsiFormNamesFacesInTheCodePage)
{
    LOGFONTW every{};
    every.lfCharSet = DEFAULT_CHARSET;
    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &every, &StopAtFirst, reinterpret_cast<LPARAM>(&calls), 0), 0);
    EXPECT_EQ(calls, 1);
    // A missing filter or callback must be refused before any call is made: the LPARAM is 0 here,
    // and StopAtFirst would write through it.
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, nullptr, &StopAtFirst, 0, 0), 0);
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &every, nullptr, 0, 0), 0);

    LOGFONTA ansi{};
    // One character set and one face leave a single record, so the result is CollectAnsi's 1 and
    // the vector holds one name.
    ansi.lfCharSet = ANSI_CHARSET;
    std::strcpy(ansi.lfFaceName, "Times New Roman");
    std::vector<std::string> faces;
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &ansi, &CollectAnsi, reinterpret_cast<LPARAM>(&faces), 0), 1);
    EXPECT_EQ(faces, std::vector<std::string>{"Times New Roman"});
}
