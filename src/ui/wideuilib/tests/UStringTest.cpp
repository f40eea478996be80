// CUString's constructors, assignments and operations as a table of cases, and the free helpers.
#include <gtest/gtest.h>

#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "UString.h"

namespace {

// Checks the string class and its free helpers by comparing their results as std::u16string. A
// null buffer is turned into the marker <unset> here, so the tables can tell an unset string from
// text. The rule behind many cases is that null or empty input leaves the string unset with length
// 0, and that an unset string then behaves like an empty one in searches and comparisons. The
// helper tests cover trimming and formatting in a caller's buffer, and message boxes whose answers
// are queued beforehand.
std::u16string Text(const CUString& aString)
{
    return aString.cw_str() != nullptr ? std::u16string(aString.cw_str()) : std::u16string(u"<unset>");
}

} // namespace

TEST(CUStringTest, ConstructorsTable)
{
    struct Case
    {
        const char* m_name;
        CUString m_string;
        std::u16string m_text;
        int m_length;
    };
    // The count is an upper limit: "ab" with 5 stops at the terminator and has length 2. A prefix
    // is added in front whatever the count is, so "Name: " plus 2 characters of "Li" gives 6 + 2 =
    // 8, and with count 0 only the prefix remains.
    const Case cases[] = {
        {"default", CUString(), u"<unset>", 0},
        {"ansi", CUString("caf\xe9"), u"café", 4},
        {"ansi null", CUString(static_cast<const char*>(nullptr)), u"<unset>", 0},
        {"ansi empty", CUString(""), u"<unset>", 0},
        {"first n", CUString(u"abcdef", 3), u"abc", 3},
        {"text shorter than n", CUString(u"ab", 5), u"ab", 2},
        {"n zero", CUString(u"abc", 0), u"<unset>", 0},
        {"empty prefix", CUString("", u"abc", 3), u"abc", 3},
        {"prefix and text", CUString("Name: ", u"Li", 2), u"Name: Li", 8},
        {"prefix only", CUString("Name", u"xyz", 0), u"Name", 4},
        {"null prefix, null text", CUString(nullptr, nullptr, 0), u"<unset>", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.m_string), c.m_text) << c.m_name;
        EXPECT_EQ(c.m_string.cw_len(), c.m_length) << c.m_name;
        EXPECT_EQ(c.m_string.GetLength(), c.m_length) << c.m_name;
    }
}

// Assigning one CUString to another empties the source, while the copy constructor leaves it whole
// and makes a buffer of its own. Code that still needs the right-hand string must therefore
// construct a copy.
TEST(CUStringTest, AssignmentMovesAndCopiesAndLoadsResources)
{
    CUString source(u"moved", 5);
    const WCHAR* buffer = source.cw_str();
    CUString target(u"old", 3);
    target = source;
    EXPECT_EQ(target.cw_str(), buffer); // the buffer itself moved
    EXPECT_EQ(source.cw_str(), nullptr);
    EXPECT_EQ(source.cw_len(), 0);

    CUString copy(target);
    EXPECT_NE(copy.cw_str(), target.cw_str());
    EXPECT_EQ(Text(copy), u"moved");

    target = "ansi";
    EXPECT_EQ(Text(target), u"ansi");
    target = static_cast<const char*>(nullptr);
    EXPECT_EQ(target.cw_str(), nullptr);
    target = u"wide";
    EXPECT_EQ(Text(target), u"wide");
    target = u"";
    EXPECT_EQ(target.cw_str(), nullptr);
    // The string is unset here, so this assigns its own null pointer back to it.
    target = target.cw_str();
    EXPECT_EQ(target.cw_str(), nullptr);

    // A small value names a string of the resource module kwcomptres.
    target = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(101));
    EXPECT_EQ(Text(target), u"&Copy");
    target = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(9999));
    // An id without a string unsets the target; the earlier "&Copy" does not stay.
    EXPECT_EQ(target.cw_str(), nullptr);
    target.clear();
    EXPECT_EQ(target.cw_str(), nullptr);
}

TEST(CUStringTest, OperationsTable)
{
    CUString lower(u"MiXeD ÄÖ", 8);
    lower.MakeLower();
    EXPECT_EQ(Text(lower), u"mixed äö");
    CUString unset;
    unset.MakeLower();
    EXPECT_EQ(unset.cw_str(), nullptr);

    struct TrimCase
    {
        const char16_t* m_in;
        std::u16string m_out;
    };
    const TrimCase trims[] = {
        {u"  a b \t", u"a b"},
        {u" \t \t", u"<unset>"},
        {u"x", u"x"},
        {u"\r\nline\n", u"line"},
    };
    // Each input runs through both trims. The count of 100 exceeds every input, so the whole text
    // is taken.
    for (const TrimCase& t : trims) {
        CUString s(t.m_in, 100);
        s.TrimSpace();
        EXPECT_EQ(Text(s), t.m_out);
        std::u16string buffer(t.m_in);
        EXPECT_EQ(UNStrTrim(buffer.data()), 0);
        // The trim works in place and the std::u16string keeps its old size, so the text is read
        // only up to the new terminator. Where TrimSpace leaves the string unset, the raw buffer
        // holds an empty string.
        EXPECT_EQ(std::u16string(buffer.c_str()), t.m_out == u"<unset>" ? u"" : t.m_out);
    }
    CUString kept(u"same", 4);
    const WCHAR* before = kept.cw_str();
    kept.TrimSpace();
    EXPECT_EQ(kept.cw_str(), before); // nothing removed: the buffer stays

    CUString hay(u"abcabc", 6);
    struct FindCase
    {
        const char16_t* m_needle;
        int m_start;
        int m_found;
    };
    // Results count from the start of the text, not from m_start: "c" from 3 is found at 5. An
    // empty needle is found at the start position itself, up to and including the length: 6 gives
    // 6, but 7 gives -1. A negative start finds nothing.
    const FindCase finds[] = {{u"c", 0, 2},  {u"c", 3, 5},   {u"abc", 1, 3}, {u"x", 0, -1}, {u"", 6, 6},
                              {u"a", 6, -1}, {u"a", -1, -1}, {u"", 7, -1},   {u"bca", 0, 1}};
    for (const FindCase& f : finds) {
        EXPECT_EQ(hay.Find(f.m_needle, f.m_start), f.m_found) << f.m_start;
    }
    CUString needle(u"ca", 2);
    EXPECT_EQ(hay.Find(needle, 0), 2);
    EXPECT_EQ(unset.Find(u"", 0), 0);
    EXPECT_EQ(unset.Find(u"a", 0), -1);
    EXPECT_EQ(unset.Find(u"", 1), -1);

    // Only the sign of an unequal result is checked, so its size is not part of the contract.
    EXPECT_EQ(CUString(u"Hello", 5).CompareNoCase(u"hELLO"), 0);
    EXPECT_LT(CUString(u"abc", 3).CompareNoCase(u"abd"), 0);
    EXPECT_GT(CUString(u"b", 1).CompareNoCase(u"A"), 0);
    EXPECT_EQ(unset.CompareNoCase(u""), 0);
    EXPECT_LT(unset.CompareNoCase(u"a"), 0);
}

TEST(CUStringTest, AnsiTextFollowsTheSystemCodePage)
{
    // The constructor converts the bytes, so the code page has to be set before it runs. Four
    // bytes become two characters, and the length counts the characters.
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    CUString chinese("\xd6\xd0\xce\xc4"); // two GBK characters
    EXPECT_EQ(Text(chinese), u"中文");
    EXPECT_EQ(chinese.cw_len(), 2);
}

TEST(UNStrFormatTest, FormatsAndCutsToTheBuffer)
{
    WCHAR out[64];
    EXPECT_EQ(UNStrFormat("Hello %s!", u"Li", out, 64), 0);
    EXPECT_EQ(std::u16string(out), u"Hello Li!");
    EXPECT_EQ(UNStrFormat("%s invites you to %s", u"Ann", u"Room 2", out, 64), 0);
    EXPECT_EQ(std::u16string(out), u"Ann invites you to Room 2");

    // A name from another participant longer than the buffer is cut, never written past it.
    std::u16string longName(200, u'n');
    WCHAR small[16];
    small[15] = u'#';
    // The size of 10 includes the terminator: "<" and eight of the 200 letters fit, and the
    // closing ">" is lost. The array is larger than the stated size, so the mark at index 15 shows
    // a write far past it. Cutting still returns 0, so the result does not reveal it.
    EXPECT_EQ(UNStrFormat("<%s>", longName.c_str(), small, 10), 0);
    EXPECT_EQ(std::u16string(small), u"<nnnnnnnn");
    EXPECT_EQ(small[15], u'#');
}

TEST(UNMsgBoxTest, ShowsTheTextAndTheCaption)
{
    // Records are kept outside the test, so old ones are cleared before counting. Each answer is
    // queued before its call, and the records come back in the order of the calls.
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxPushAnswer(IDNO);
    EXPECT_EQ(UNMsgBox(nullptr, u"Leave the meeting?", "Meeting", MB_YESNO), IDNO);
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(UNMsgBox(nullptr, u"Saved", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].m_text, "Leave the meeting?");
    EXPECT_EQ(boxes[0].m_caption, "Meeting");
    EXPECT_EQ(boxes[0].m_type, MB_YESNO);
    EXPECT_EQ(boxes[1].m_caption, ""); // not the system's "Error"
    EXPECT_EQ(boxes[1].m_type, MB_OK | MB_ICONINFORMATION);
}
