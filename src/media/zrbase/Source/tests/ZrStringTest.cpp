/*
 * Runs the string class through its sharing, searching, editing, formatting and failure rules,
 * once for char and once for char16_t, and then checks conversion between the two widths. Expected
 * texts are written as ASCII literals, brought to the width under test by Text and Make, and
 * narrowed again by Ascii for comparison. Block exposes the internal data block, so a test can
 * tell sharing from copying by address, capacity and reference count. The allocation failure test
 * turns pool failure on just around an edit and off again before it compares the string with its
 * old state.
 */
#include "ZrString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformCodePages.h"
#include "ZrMempoolForTesting.h"

namespace {

// Plays two parts: the result of a search that finds nothing, and a count meaning "up to the end",
// as in erase(2, npos).
constexpr uint32_t npos = 0xFFFFFFFFu;

// An ASCII text in the width under test.
template <typename T>
std::basic_string<T> Text(const char* aAscii)
{
    std::basic_string<T> out;
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended when T is
    // wider than a signed char.
    for (const char* at = aAscii; *at; ++at)
        out.push_back(static_cast<T>(static_cast<unsigned char>(*at)));
    return out;
}

// Each unit is cut to one byte, so this suits only texts below 0x100: a wide 0x141 would come out
// as 'A'. The loop runs to length() and does not stop at a zero, so an embedded zero shows up in
// the result.
template <typename T>
std::string Ascii(const ZrStringT<T>& aString)
{
    std::string out;
    for (uint32_t i = 0; i < aString.length(); ++i)
        out.push_back(static_cast<char>(aString.c_str()[i]));
    return out;
}

template <typename T>
ZrStringT<T> Make(const char* aAscii)
{
    std::basic_string<T> text = Text<T>(aAscii);
    return ZrStringT<T>(text.c_str());
}

// The pointer is borrowed and adds no reference, so it may be read only while some string still
// holds the block. The type is the same for both widths, which lets a narrow and a wide string be
// compared by block.
template <typename T>
const ZrInternalStringData* Block(const ZrStringT<T>& aString)
{
    return aString.GetInternalData();
}

template <typename T>
class ZrStringTest : public ::testing::Test
{
protected:
    using S = ZrStringT<T>;
    static S Of(const char* aAscii) { return Make<T>(aAscii); }
    static std::basic_string<T> T_(const char* aAscii) { return Text<T>(aAscii); }
};

using Widths = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(ZrStringTest, Widths);

TYPED_TEST(ZrStringTest, EmptyStringsOfBothWidthsShareOneBlockThatIsNeverFreed)
{
    ZrStringT<char> narrow;
    ZrStringT<char16_t> wide;
    EXPECT_EQ(static_cast<const void*>(Block(narrow)), static_cast<const void*>(Block(wide)));
    const ZrInternalStringData* empty = Block(narrow);
    // Taken while narrow and wide already hold the block. The later checks are relative to this
    // value because other empty strings may hold the same block.
    int32_t before = empty->nRefs;
    {
        // Fifty default-constructed strings add fifty references. Each assignment below makes a
        // temporary that takes one more and gives it back, and swaps the empty block for itself,
        // so the total stays at before + 50.
        std::vector<typename TestFixture::S> copies(50);
        for (auto& copy : copies)
            copy = typename TestFixture::S(copies[0]);
        EXPECT_EQ(empty->nRefs, before + 50);
    }
    EXPECT_EQ(empty->nRefs, before);
    EXPECT_GE(empty->nRefs, 2); // the base count, never given back
    EXPECT_EQ(empty->nAllocLength, 0u);
    EXPECT_EQ(empty->nDataLength, 0u);
    EXPECT_EQ(narrow.c_str()[0], 0);
}

TYPED_TEST(ZrStringTest, ConstructionFollowsTheCountAndLengthRules)
{
    using S = typename TestFixture::S;
    // The temporary is gone after this line, but the address stays usable because the shared empty
    // block is not freed with its last string.
    const void* empty = Block(S());
    // A count of zero and a count with the top bit set, which would be negative as a signed 32-bit
    // number, both fall back to the shared empty block and allocate nothing of their own.
    EXPECT_EQ(static_cast<const void*>(Block(S(0u, TypeParam('x')))), empty);
    EXPECT_EQ(static_cast<const void*>(Block(S(0x80000000u, TypeParam('x')))), empty);
    // A repeated zero character still counts: the length is 5 because it is stored with the block
    // and not found by scanning for a terminator.
    S zeros(5u, TypeParam(0));
    EXPECT_EQ(zeros.length(), 5u);

    auto text = TestFixture::T_("abcdef");
    std::basic_string<TypeParam> leadingZero = text;
    leadingZero[0] = 0;
    // With a pointer and a count, the first character decides: a zero there gives the empty
    // string, even though four characters were asked for.
    EXPECT_EQ(static_cast<const void*>(Block(S(leadingZero.c_str(), 4))), empty);
    EXPECT_EQ(static_cast<const void*>(Block(S(text.c_str(), 0))), empty);
    EXPECT_EQ(static_cast<const void*>(Block(S(static_cast<const TypeParam*>(nullptr)))), empty);
    // A count of npos means that the text is measured up to its terminator.
    EXPECT_EQ(Ascii(S(text.c_str(), npos)), "abcdef");
    EXPECT_EQ(Ascii(S(text.c_str(), 3)), "abc");
}

TYPED_TEST(ZrStringTest, CapacityIsTheLengthWithItsThreeLowBitsSet)
{
    using S = typename TestFixture::S;
    struct Row
    {
        uint32_t m_nLength;
        uint32_t m_nCapacity;
    };
    // The capacity is length | 7. So 7 stays 7, 8 becomes 15, 16 becomes 23, and 100 (binary
    // 1100100) becomes 103.
    for (Row row : {Row{1, 7}, Row{7, 7}, Row{8, 15}, Row{15, 15}, Row{16, 23}, Row{100, 103}}) {
        S s(row.m_nLength, TypeParam('a'));
        EXPECT_EQ(Block(s)->nAllocLength, row.m_nCapacity) << row.m_nLength;
        EXPECT_EQ(Block(s)->nDataLength, row.m_nLength);
        EXPECT_EQ(Block(s)->nRefs, 1);
    }
    // Growth is exact: one block per step past a multiple of 8, never doubled; a shortened text keeps its block.
    S grown = TestFixture::Of("1234567");
    // Seven characters fill the capacity of 7, so the eighth forces a new block of 8 | 7 = 15.
    grown += TypeParam('8');
    EXPECT_EQ(Block(grown)->nAllocLength, 15u);
    grown.erase(2, npos);
    EXPECT_EQ(Block(grown)->nAllocLength, 15u);
    EXPECT_EQ(Ascii(grown), "12");
}

TYPED_TEST(ZrStringTest, CopiesShareTheBlockUntilOneChanges)
{
    using S = typename TestFixture::S;
    S first = TestFixture::Of("shared");
    S second(first);
    S third;
    third = first;
    EXPECT_EQ(Block(first), Block(second));
    EXPECT_EQ(Block(first), Block(third));
    EXPECT_EQ(Block(first)->nRefs, 3);

    // Assigning to itself or to a copy of itself changes nothing.
    const ZrInternalStringData* block = Block(first);
    first = first;
    first = second;
    EXPECT_EQ(Block(first), block);
    EXPECT_EQ(block->nRefs, 3);

    // A change to one of three holders must first move that string to a block of its own, which
    // leaves the old block with two references and its text untouched.
    second.toUppercase();
    EXPECT_EQ(Ascii(second), "SHARED");
    EXPECT_EQ(Ascii(first), "shared");
    EXPECT_NE(Block(second), block);
    EXPECT_EQ(block->nRefs, 2);

    // The only holder of a block writes in place while the text fits.
    const ZrInternalStringData* own = Block(second);
    // "SHARED" has six characters in a block of capacity 7, so the seventh still fits and no new
    // block is needed.
    second += TestFixture::T_("!").c_str();
    EXPECT_EQ(Block(second), own);
    EXPECT_EQ(Ascii(second), "SHARED!");
}

TYPED_TEST(ZrStringTest, SearchesFindWhatTheRulesSay)
{
    using S = typename TestFixture::S;
    auto t = [](const char* aAscii) { return Text<TypeParam>(aAscii); };
    EXPECT_EQ(TestFixture::Of("aaa").find_first_not_of(TypeParam('a'), 0), npos);
    EXPECT_EQ(S().find_first_not_of(TypeParam('a'), 0), npos);
    EXPECT_EQ(TestFixture::Of("aab").find_first_not_of(TypeParam('a'), 0), 2u);
    EXPECT_EQ(TestFixture::Of("aab").find_first_not_of(TypeParam('a'), 3), npos);
    // With an empty set every character counts as outside it, so the backward search answers with
    // the last index, 2, after pulling the start 10 back into the text. The forward search on the
    // next line answers npos for the same empty set; the two directions differ here.
    EXPECT_EQ(TestFixture::Of("abc").find_last_not_of(t("xyz").c_str(), 10, 0), 2u);
    EXPECT_EQ(TestFixture::Of("abc").find_first_not_of(t("xyz").c_str(), 0, 0), npos);
    EXPECT_EQ(TestFixture::Of("abc").find_last_not_of(t("c").c_str(), 10, 1), 1u);
    // A set holding the zero character is found at the terminator.
    TypeParam zeroSet[2] = {TypeParam('q'), TypeParam(0)};
    // The start 99 is pulled back to the length, 3, and not to the last character. Index 3 is the
    // terminator, which matches the zero in the set.
    EXPECT_EQ(TestFixture::Of("abc").find_last_of(zeroSet, 99, 2), 3u);
    EXPECT_EQ(TestFixture::Of("abc").find_last_of(t("a").c_str(), 99, 1), 0u);
    EXPECT_EQ(TestFixture::Of("abcabc").reverseFind(TypeParam('b'), 3), 1u);
    // The position bounds the end of the match, not its start. With 3, the "ab" at index 2 would
    // end at 4 and is passed over, so index 0 is found; with 4 it fits and gives 2.
    EXPECT_EQ(TestFixture::Of("abab").reverseFind(t("ab").c_str(), 3, 2), 0u);
    EXPECT_EQ(TestFixture::Of("abab").reverseFind(t("ab").c_str(), 4, 2), 2u);
    EXPECT_EQ(TestFixture::Of("abab").reverseFind(t("ab").c_str(), 4, 0), npos);
    EXPECT_EQ(TestFixture::Of("aBAb").reverseFindIgnoreCase(t("ab").c_str(), 4, 2), 2u);
    EXPECT_EQ(TestFixture::Of("xaBab").findIgnoreCase(t("AB").c_str(), 1, 2), 1u);
    // Only one character is left from index 4, fewer than the two searched for, so there is no
    // match.
    EXPECT_EQ(TestFixture::Of("xaBab").findIgnoreCase(t("AB").c_str(), 4, 2), npos);
    EXPECT_EQ(TestFixture::Of("xaBab").findIgnoreCase(nullptr, 0, 2), npos);
}

TYPED_TEST(ZrStringTest, TrimsShareTheBlockWhenNothingGoes)
{
    using S = typename TestFixture::S;
    EXPECT_EQ(Ascii(TestFixture::Of("  x y  ").trimWhiteSpace()), "x y");
    EXPECT_EQ(Ascii(TestFixture::Of(" \t\r\n ").trimWhiteSpace()), "");
    EXPECT_EQ(Ascii(S().trimWhiteSpace()), "");
    S xy = TestFixture::Of("xy");
    // When there is nothing to trim, the result takes another reference to the same block and
    // copies no characters.
    EXPECT_EQ(Block(xy.trimWhiteSpace()), Block(xy));
    EXPECT_EQ(Ascii(TestFixture::Of("  x ").trimWhiteSpaceLeft()), "x ");
    // One-character texts test the edge of the scan from the end: it has to stop at the front and
    // not step below index 0, whether that character is white space or not.
    EXPECT_EQ(Ascii(TestFixture::Of(" ").trimWhiteSpaceRight()), "");
    EXPECT_EQ(Ascii(TestFixture::Of("x").trimWhiteSpaceRight()), "x");
    S space = TestFixture::Of(" ");
    EXPECT_EQ(Ascii(space.selfTrimWhiteSpaceRight()), "");
    S x = TestFixture::Of("x  ");
    EXPECT_EQ(Ascii(x.selfTrimWhiteSpaceRight()), "x");
    S left = TestFixture::Of("  ab");
    const ZrInternalStringData* block = Block(left);
    EXPECT_EQ(Ascii(left.selfTrimWhiteSpaceLeft()), "ab");
    EXPECT_EQ(Block(left), block); // unique: in place, capacity kept
    EXPECT_EQ(Ascii(TestFixture::Of("--a-b--").trim(TypeParam('-'))), "a-b");
    EXPECT_EQ(Ascii(TestFixture::Of("----").trimLeft(TypeParam('-'))), "");
    EXPECT_EQ(Ascii(TestFixture::Of("ab--").trimRight(TypeParam('-'))), "ab");
    // 0xA0 is no white space in either width.
    S nbsp = TestFixture::Of("a");
    // In the narrow run this is a negative value where char is signed, in the wide run it is
    // U+00A0. Either way the trims must keep it, so the length stays 2.
    nbsp += static_cast<TypeParam>(0xA0);
    EXPECT_EQ(nbsp.trimWhiteSpace().length(), 2u);
    EXPECT_EQ(nbsp.trimWhiteSpaceRight().length(), 2u);
    EXPECT_EQ(nbsp.selfTrimWhiteSpaceRight().length(), 2u);
}

TYPED_TEST(ZrStringTest, CaseAndSubstringsBuildNewBlocks)
{
    using S = typename TestFixture::S;
    S mixed = TestFixture::Of("MiXed 1");
    EXPECT_EQ(Ascii(mixed.getLowercase()), "mixed 1");
    EXPECT_EQ(Ascii(mixed.getUppercase()), "MIXED 1");
    EXPECT_EQ(Ascii(mixed), "MiXed 1");
    S empty;
    empty.toLowercase();
    // The capacity is 0 | 7 = 7, while the shared empty block has capacity 0. An empty string
    // therefore need not hold the shared block.
    EXPECT_EQ(Block(empty)->nAllocLength, 7u); // a private block even for no text
    S text = TestFixture::Of("abcdef");
    // A count past the end is clipped to what is left, and a start equal to the length is allowed
    // and gives an empty text.
    EXPECT_EQ(Ascii(text.substr(2, 100)), "cdef");
    EXPECT_EQ(Ascii(text.substr(6, 1)), "");
    // Unlike a trim that removes nothing, substr over the whole text still copies it into a new
    // block.
    S whole = text.substr(0, npos);
    EXPECT_EQ(Ascii(whole), "abcdef");
    EXPECT_NE(Block(whole), Block(text));
}

TYPED_TEST(ZrStringTest, EditingFollowsTheCopyOnWriteRules)
{
    using S = typename TestFixture::S;
    auto t = [](const char* aAscii) { return Text<TypeParam>(aAscii); };
    const void* empty = Block(S());

    S set = TestFixture::Of("abc");
    // A null source empties the string whatever the count, and the string goes back to the shared
    // empty block.
    set.assign(static_cast<const TypeParam*>(nullptr), 3);
    EXPECT_EQ(static_cast<const void*>(Block(set)), empty);
    S privateEmpty = TestFixture::Of("abc");
    // The only holder keeps its block when everything is erased, and the zero-length assign below
    // keeps it as well. Compare e3 further down: erasing all of a shared text moves that string to
    // the shared empty block.
    privateEmpty.erase(0, npos);
    const ZrInternalStringData* kept = Block(privateEmpty);
    privateEmpty.assign(t("x").c_str(), 0);
    EXPECT_EQ(Block(privateEmpty), kept);
    S half = TestFixture::Of("abcdef");
    // Source and destination lie in the same block, so the characters must be read before they are
    // overwritten or the block is let go.
    half.assign(half.c_str() + 3, 3); // its own characters
    EXPECT_EQ(Ascii(half), "def");

    S cd = TestFixture::Of("cd");
    EXPECT_EQ(cd.insert(0, t("ab").c_str(), 2), 4u);
    EXPECT_EQ(Ascii(cd), "abcd");
    // An index past the end is pulled back to the length, so inserting at 9 into four characters
    // appends. The result is the new length, also when nothing is inserted.
    EXPECT_EQ(cd.insert(9, t("ef").c_str(), 2), 6u);
    EXPECT_EQ(Ascii(cd), "abcdef");
    EXPECT_EQ(cd.insert(1, t("zz").c_str(), 0), 6u);

    S e = TestFixture::Of("abcdef");
    EXPECT_EQ(e.erase(1, 2), 4u);
    EXPECT_EQ(Ascii(e), "adef");
    S e2 = TestFixture::Of("abcdef");
    // The count has to be clipped against the rest of the text: 3 + npos would wrap round to 2 in
    // 32 bits.
    EXPECT_EQ(e2.erase(3, npos), 3u);
    EXPECT_EQ(Ascii(e2), "abc");
    EXPECT_EQ(e2.erase(6, 1), 3u);
    S e3 = TestFixture::Of("abcdef");
    S e3copy(e3);
    EXPECT_EQ(e3.erase(0, 6), 0u);
    EXPECT_EQ(static_cast<const void*>(Block(e3)), empty);
    EXPECT_EQ(Ascii(e3copy), "abcdef");

    S banana = TestFixture::Of("banana");
    // The result is the number of characters removed. Three go and three stay here, so this line
    // alone would not tell it from the new length; the 0 for "xyz" below does.
    EXPECT_EQ(banana.remove(TypeParam('a')), 3u);
    EXPECT_EQ(Ascii(banana), "bnn");
    S xyz = TestFixture::Of("xyz");
    S xyzCopy(xyz);
    EXPECT_EQ(xyz.remove(TypeParam('a')), 0u);
    EXPECT_EQ(Block(xyz), Block(xyzCopy)); // nothing to remove: no copy
    S bAnana = TestFixture::Of("bAnana");
    EXPECT_EQ(bAnana.removeIgnoreCase(TypeParam('a')), 3u);
    EXPECT_EQ(Ascii(bAnana), "bnn");

    S r = TestFixture::Of("banana");
    EXPECT_EQ(r.replace(TypeParam('a'), TypeParam('a')), 0u);
    // Swapping a letter for its other case counts as no replacement when case is ignored, so the
    // text keeps its small letters and the result is 0.
    EXPECT_EQ(r.replaceIgnoreCase(TypeParam('a'), TypeParam('A')), 0u);
    // The copy makes the block shared, so the replace below has to write to a new one. It also
    // keeps sharedBlock valid for the count check after r has left it.
    S rCopy(r);
    const ZrInternalStringData* sharedBlock = Block(r);
    EXPECT_EQ(r.replace(TypeParam('a'), TypeParam('o')), 3u);
    EXPECT_EQ(Ascii(r), "bonono");
    EXPECT_EQ(Ascii(rCopy), "banana");
    EXPECT_EQ(sharedBlock->nRefs, 1); // only the other string holds it now

    S aaaa = TestFixture::Of("aaaa");
    // Matches do not overlap, and the search goes on behind each one: "aaaa" has matches at 0 and
    // 2, and "aaa" below has one at 0 and keeps its last 'a'.
    EXPECT_EQ(aaaa.replace(t("aa").c_str(), 2, t("b").c_str(), 1), 2u);
    EXPECT_EQ(Ascii(aaaa), "bb");
    S aaa = TestFixture::Of("aaa");
    EXPECT_EQ(aaa.replace(t("aa").c_str(), 2, t("xyz").c_str(), 3), 1u);
    EXPECT_EQ(Ascii(aaa), "xyza");
    S abab = TestFixture::Of("abab");
    const ZrInternalStringData* unique = Block(abab);
    // Old and new text have the same length and the string is the only holder, so the characters
    // are written into the existing block.
    EXPECT_EQ(abab.replace(t("ab").c_str(), 2, t("cd").c_str(), 2), 2u);
    EXPECT_EQ(Block(abab), unique);
    EXPECT_EQ(Ascii(abab), "cdcd");
    S ic = TestFixture::Of("xAbyab");
    EXPECT_EQ(ic.replaceIgnoreCase(t("AB").c_str(), 2, t("-").c_str(), 1), 2u);
    EXPECT_EQ(Ascii(ic), "x-y-");
}

TYPED_TEST(ZrStringTest, AppendingAndJoiningMayUseTheirOwnText)
{
    using S = typename TestFixture::S;
    S s = TestFixture::Of("abcdefgh"); // capacity 15
    // Sixteen characters do not fit the capacity of 15, so the block has to change while the
    // source pointer still points into the old one. The old text must stay alive until it has been
    // copied.
    s.append(s.c_str(), s.length());
    EXPECT_EQ(Ascii(s), "abcdefghabcdefgh");
    S shared = TestFixture::Of("xy");
    S other(shared);
    // The source lies in a block that other holds too, so the appended text must go to a new block
    // and leave that one as it was.
    shared.append(shared.c_str(), 2);
    EXPECT_EQ(Ascii(shared), "xyxy");
    EXPECT_EQ(Ascii(other), "xy");
    S joined = S::Join(s.c_str(), 3, other.c_str(), 2);
    EXPECT_EQ(Ascii(joined), "abcxy");
    EXPECT_EQ(Ascii(other + joined), "xyabcxy");
}

TYPED_TEST(ZrStringTest, FormattingMeasuresOnceAndReusesAUniqueBlock)
{
    using S = typename TestFixture::S;
    auto t = [](const char* aAscii) { return Text<TypeParam>(aAscii); };
    S s = TestFixture::Of("old");
    s.Format(t("").c_str());
    EXPECT_EQ(static_cast<const void*>(Block(s)), static_cast<const void*>(Block(S())));

    S fits = TestFixture::Of("0123456789");
    const ZrInternalStringData* block = Block(fits);
    // Ten characters gave this block a capacity of 10 | 7 = 15. The five formatted ones fit, and
    // as the string is the only holder the block is written again.
    fits.Format(t("%d-%d").c_str(), 12, 34);
    EXPECT_EQ(Ascii(fits), "12-34");
    EXPECT_EQ(Block(fits), block);

    S grows = TestFixture::Of("abc");
    EXPECT_EQ(Block(grows)->nAllocLength, 7u);
    // Twenty characters do not fit 7, so the block grows to 20 | 7 = 23.
    grows.Format(t("%020d").c_str(), 5);
    EXPECT_EQ(Block(grows)->nAllocLength, 23u);
    EXPECT_EQ(Ascii(grows), "00000000000000000005");

    S copy(grows);
    // %s expects text of the string's own width, so the argument is chosen by TypeParam. Both
    // branches are cast to const void* to give the conditional one type that can pass through the
    // variable arguments.
    copy.AppendFormat(t("[%s]").c_str(),
                      std::is_same_v<TypeParam, char> ? static_cast<const void*>("x") : static_cast<const void*>(u"x"));
    EXPECT_EQ(Ascii(copy), "00000000000000000005[x]");
    EXPECT_EQ(Ascii(grows), "00000000000000000005");
    copy.AppendFormat(t("").c_str());
    EXPECT_EQ(copy.length(), 23u);

    S five = S::CreateFormatted(t("%05d").c_str(), 42);
    EXPECT_EQ(Ascii(five), "00042");
    EXPECT_EQ(Block(five)->nAllocLength, 7u);
    EXPECT_EQ(Block(S::CreateFormatted(t("").c_str())), Block(S()));
}

TYPED_TEST(ZrStringTest, HexStringsGroupBytesAsAsked)
{
    using S = typename TestFixture::S;
    const unsigned char bytes[] = {0x01, 0xAB, 0xFF, 0x10};
    // The third argument is the number of bytes per group, with 0 for no grouping, and the last
    // one chooses small letters. Spaces stand only between groups, so a group that takes in all
    // the bytes leaves no space at the end.
    EXPECT_EQ(Ascii(S::ToHexString(bytes, 4, 2, 1)), "01ab ff10");
    EXPECT_EQ(Ascii(S::ToHexString(bytes, 4, 0, 0)), "01ABFF10");
    EXPECT_EQ(Ascii(S::ToHexString(bytes, 4, 1, 0)), "01 AB FF 10");
    EXPECT_EQ(Ascii(S::ToHexString(bytes, 4, 4, 0)), "01ABFF10");
    EXPECT_EQ(Ascii(S::ToHexString(bytes, 1, 1, 0)), "01");
    EXPECT_EQ(S::ToHexString(bytes, 0, 1, 0).length(), 0u);
    // The capacity keeps the estimate: 2 x 4 + 2 + 4.
    EXPECT_EQ(Block(S::ToHexString(bytes, 4, 1, 0))->nAllocLength, 15u);
}

TYPED_TEST(ZrStringTest, SystemErrorTextsLoseTheirLineEnd)
{
    using S = typename TestFixture::S;
    EXPECT_EQ(Ascii(S::GetWin32Error(2)), "The system cannot find the file specified.");
    // A code the system has no text for gives an empty string.
    EXPECT_EQ(S::GetWin32Error(0x7654321).length(), 0u);
    ZrException error(static_cast<long>(E_OUTOFMEMORY));
    EXPECT_STREQ(error.GetText(), "Not enough memory resources are available to complete this operation.");
    ZrException copy(error);
    // Copying an exception shares its message block and does not build the text again.
    EXPECT_EQ(Block(copy.message), Block(error.message));
}

TYPED_TEST(ZrStringTest, AllocationFailureLeavesTheStringAsItWas)
{
    using S = typename TestFixture::S;
    auto t = [](const char* aAscii) { return Text<TypeParam>(aAscii); };
    // Seven characters fill the capacity, and the copy makes the block shared, so each edit in the
    // table needs memory before it can change anything.
    S s = TestFixture::Of("1234567");
    S copy(s);
    const ZrInternalStringData* block = Block(s);
    struct Edit
    {
        const char* m_szWhat;
        std::function<void(S&)> m_fnEdit;
    };
    const std::vector<Edit> edits = {
        {"append past the capacity", [&](S& aS) { aS += t("89").c_str(); }},
        {"insert into a shared block", [&](S& aS) { aS.insert(1, t("x").c_str(), 1); }},
        {"replace in a shared block", [&](S& aS) { aS.replace(TypeParam('1'), TypeParam('x')); }},
        {"format into a shared block", [&](S& aS) { aS.Format(t("%d").c_str(), 5); }},
        {"erase from a shared block", [&](S& aS) { aS.erase(1, 2); }},
        {"case of a shared block", [&](S& aS) { aS.toUppercase(); }},
        {"replace by a longer text", [&](S& aS) { aS.replace(t("1").c_str(), 1, t("abc").c_str(), 3); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.m_szWhat);
        bool thrown = false;
        // 0 makes the next pool allocation fail and -1 ends the failing. It has to end before the
        // next round or any later string would fail to allocate too.
        Zr_MempoolFailForTesting(0);
        try {
            edit.m_fnEdit(s);
        } catch (const ZrException& error) {
            thrown = true;
            EXPECT_STREQ(error.GetText(), "Not enough memory resources are available to complete this operation.");
        }
        Zr_MempoolFailForTesting(-1);
        EXPECT_TRUE(thrown);
        // Same block, same text and still two references: an edit must get its new memory before
        // it gives up the old block. All rows work on the same s, so each also relies on the one
        // before having left it alone.
        EXPECT_EQ(Block(s), block);
        EXPECT_EQ(Ascii(s), "1234567");
        EXPECT_EQ(block->nRefs, 2);
    }
    // Growing a unique block in place: the realloc fails, the block stays.
    S unique = TestFixture::Of("abc");
    Zr_MempoolFailForTesting(0);
    EXPECT_THROW(unique.Format(t("%020d").c_str(), 1), ZrException);
    Zr_MempoolFailForTesting(-1);
    EXPECT_EQ(Ascii(unique), "abc");
    // The one silent failure: the appending format's temporary buffer.
    Zr_MempoolFailForTesting(0);
    unique.AppendFormat(t("%d").c_str(), 7);
    Zr_MempoolFailForTesting(-1);
    // No exception comes out and the '7' is dropped, although "abc7" would have fitted the block.
    EXPECT_EQ(Ascii(unique), "abc");
}

// Copies and destruction of strings sharing one block on many threads at once: the count ends where it began.
TYPED_TEST(ZrStringTest, ConcurrentCopiesOfASharedStringKeepTheCount)
{
    using S = typename TestFixture::S;
    S shared = TestFixture::Of("shared between threads");
    const ZrInternalStringData* block = Block(shared);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 2000; ++i) {
                // All threads raise and lower the same count here, so one lost update would leave
                // it at something other than 1 after the joins.
                S copy(shared);
                S another;
                another = copy;
                // i % 7 runs from 0 to 6, so threads 0 to 6 write now and then, while thread 7
                // only copies and releases.
                if (i % 7 == t)
                    another.toUppercase(); // copy on write on this thread
                EXPECT_EQ(copy.length(), 22u);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(block->nRefs, 1);
    EXPECT_EQ(Ascii(shared), "shared between threads");
}

// --- between the widths --------------------------------------------------------------------------------------------

TEST(ZrStringConversionTest, ConstructionFromTheOtherWidthGoesThroughTheAnsiCodePage)
{
    ZrStringA narrow(u"caf\u00e9 \u20ac");
    // The euro sign U+20AC becomes the single byte 0x80, as in Windows-1252. Cutting the value to
    // its low byte would give 0xAC.
    EXPECT_EQ(std::string(narrow.c_str()), "caf\xe9 \x80");
    ZrStringW wide("caf\xe9 \x80");
    EXPECT_EQ(std::u16string(wide.c_str()), u"caf\u00e9 \u20ac");
    EXPECT_EQ(ZrStringA(u"abcdef", 3).length(), 3u);
    EXPECT_EQ(ZrStringA(static_cast<const char16_t*>(nullptr)).length(), 0u);

    // A count of a character of the other width: no code page below 0x100 in either direction.
    EXPECT_EQ(std::string(ZrStringA(3u, char16_t(0x41)).c_str()), "AAA");
    EXPECT_EQ(std::string(ZrStringA(2u, char16_t(0xE9)).c_str()), "\xe9\xe9");
    EXPECT_EQ(ZrStringA(0u, char16_t(0x41)).length(), 0u);
    // A character from 0x100 up does need the code page: U+20AC is converted to 0x80 first and
    // then repeated.
    EXPECT_EQ(std::string(ZrStringA(2u, char16_t(0x20AC)).c_str()), "\x80\x80");
    // Where char is signed this byte is negative; it must widen to 0x00E9 and not to 0xFFE9.
    EXPECT_EQ(std::u16string(ZrStringW(2u, '\xe9').c_str()), u"\u00e9\u00e9");

    ZrStringA mixed("x");
    mixed += u"\u20ac";
    mixed.insert(0, u"\u00e9", 1);
    EXPECT_EQ(std::string(mixed.c_str()), "\xe9x\x80");
    // Join gives a string of its own class's width and converts whichever side has the other one.
    EXPECT_EQ(std::u16string(ZrStringW::Join(u"a", 1, "\xe9", 1).c_str()), u"a\u00e9");
    EXPECT_EQ(std::u16string(ZrStringW::Join("\x80", 1, u"b", 1).c_str()), u"\u20acb");
}

TEST(ZrStringConversionTest, DoubleByteTextIsWalkedACharacterAtATime)
{
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    // U+4E2D is D6 D0, U+6587 is CE C4; the trail byte of a character is never taken as a character of its own.
    ZrStringA text(u"\u4e2d\u6587a");
    // The literal is split because a hex escape takes in all the hex digits that follow, so the
    // 'a' would become part of \xc4.
    EXPECT_EQ(std::string(text.c_str()), "\xd6\xd0\xce\xc4"
                                         "a");
    EXPECT_EQ(std::u16string(ZrStringW(text.c_str()).c_str()), u"\u4e2d\u6587a");
    ZrStringA trail("\xd6\x61"
                    "a"); // D6 61 is one character whose trail byte is 'a'
    // A byte-by-byte scan would find 'a' twice and leave a lone lead byte D6. Only the last one is
    // a character.
    EXPECT_EQ(trail.remove('a'), 1u);
    EXPECT_EQ(std::string(trail.c_str()), "\xd6\x61");
    // The formatter's conversions follow the code page too.
    EXPECT_EQ(std::string(ZrStringA::CreateFormatted("%S|", u"\u4e2d").c_str()), "\xd6\xd0|");
    EXPECT_EQ(std::u16string(ZrStringW::CreateFormatted(u"%S|", "\xce\xc4").c_str()), u"\u6587|");
    ZrStringA upper("\xd6\x61"
                    "a");
    // Changing the trail byte 61 to 41 would turn the first character into a different one, so
    // only the single 'a' may change.
    upper.toUppercase();
    EXPECT_EQ(std::string(upper.c_str()), "\xd6\x61"
                                          "A");
}

} // namespace
