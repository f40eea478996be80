// The result export: the bytes of the Part's own example, the cells of every kind of question, the cleaning of
// peers' texts, and what file, iconv and python's csv reader make of a file.
#include <gtest/gtest.h>

#include <string>

#include "KwTestChild.h"
#include "KwTestIconv.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "PollDataMgr.h"
#include "PollingTestKit.h"

namespace {

// Gives each test its own folder and manager. The tests make papers with new and do not delete
// them after handing them to the manager.
class PollingExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("pollexport");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }

    // A manager of the paper, its items made.
    CPollDataMgr& Manager(CPollPaper* aPaper)
    {
        m_manager.SetPaper(aPaper);
        return m_manager;
    }

    // Writes the manager's result to a file and gives its text back. m_path keeps the path for
    // tests that pass the same file to other programs.
    std::u16string Export(const std::string& aName = "result.csv")
    {
        m_path = m_dir + "/" + aName;
        // Widens the path character by character, which is right only while the path is plain
        // ASCII.
        std::u16string wide(m_path.begin(), m_path.end());
        EXPECT_EQ(m_manager.WriteResultToFile(PollText(wide)), 0);
        std::string bytes = KwTestReadFile(m_path);
        // An odd size would mean that half a UTF-16 unit was written; the loop below leaves such a
        // last byte out and does not read past the end.
        EXPECT_EQ(bytes.size() % 2, 0u);
        std::u16string text;
        // Joins low and high byte by hand, so the outcome does not depend on the machine's byte
        // order: FF FE becomes 0xFEFF.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(
                char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }

    std::string m_dir;
    std::string m_path;
    CPollDataMgr m_manager;
};

// Makes texts readable in failure messages by turning each non-ASCII unit into "?". Two different
// such units look alike here, so the exact comparison has to be made on the UTF-16 text.
std::string Utf8(const std::u16string& aText)
{
    std::string out;
    for (char16_t unit : aText)
        out.push_back(unit < 0x80 ? char(unit) : '?');
    return out;
}

} // namespace

TEST_F(PollingExportTest, ThePartsExampleByteForByte)
{
    CPollPaper* paper = new CPollPaper();
    PollAddQuestion(*paper, 0, u"Colour?", 0, {u"Red", u"Green", u"Blue"});
    CPollDataMgr& manager = Manager(paper);
    // Masks: 1 is bit 0, Red, and 4 is bit 2, Blue. With one of two votes each, both get 50.00,
    // and Green's 0.00 is padded with a space to the same width.
    PollAddAnswer(manager, 11, u"Ann", {{1, u""}});
    PollAddAnswer(manager, 12, u"Bob", {{4, u""}});
    const std::u16string expected = u"\xFEFFQuestion\tChoice\tShare\tVotes\tAnn\tBob\r\n"
                                    u"1.Colour?(Single choice)\tA.Red\t%50.00\t1\t1\t0\r\n"
                                    u"\tB.Green\t% 0.00\t0\t0\t0\r\n"
                                    u"\tC.Blue\t%50.00\t1\t0\t1\r\n";
    EXPECT_EQ(Utf8(Export()), Utf8(expected));
    // Compares the units themselves, including the leading mark, and exports again to the same
    // path: appending would double the text.
    EXPECT_TRUE(Export() == expected) << "the same again: an export replaces the file";
}

TEST_F(PollingExportTest, EveryKindOfQuestionAndAnswerHasItsCells)
{
    CPollPaper* paper = new CPollPaper();
    PollAddQuestion(*paper, 1, u"Pick", 0, {u"a", u"b", u"c"});
    PollAddQuestion(*paper, 2, u"Why", 200, {});
    PollAddQuestion(*paper, 0, u"Empty", 0, {});
    // Type 7 is none of the three kinds, and the expected text has no row for it.
    PollAddQuestion(*paper, 7, u"Odd type", 0, {});
    CPollDataMgr& manager = Manager(paper);
    // Mask 5 is bits 0 and 2, so Ann votes for a and c; the third voter's 2 is b. That makes three
    // votes, and the shares are parts of the votes: 1 of 3 is 33.33, not 1 of 2 voters. Bob is
    // withdrawn but keeps a column.
    PollAddAnswer(manager, 1, u"Ann", {{5, u""}, {0, u"say \"hi\""}});
    PollAddAnswer(manager, 2, u"Bob", {}, true);
    PollAddAnswer(manager, 3, u"=HYPERLINK(x)", {{2, u""}, {0, u"line\r\none\ttab"}});
    // A name starting with "=" gets an apostrophe in front, so that a spreadsheet takes it as
    // text. Quotes are doubled inside a quoted cell, and CR, LF and tab each become one space,
    // hence the two spaces after "line".
    const std::u16string expected = u"\xFEFFQuestion\tChoice\tShare\tVotes\tAnn\tBob\t'=HYPERLINK(x)\r\n"
                                    u"1.Pick(Multiple choice)\tA.a\t%33.33\t1\t1\t0\t0\r\n"
                                    u"\tB.b\t%33.33\t1\t0\t0\t1\r\n"
                                    u"\tC.c\t%33.33\t1\t1\t0\t0\r\n"
                                    u"2.Why(Text)\t\t\t\t\"say \"\"hi\"\"\"\t\t\"line  one tab\"\r\n"
                                    u"3.Empty\r\n";
    EXPECT_EQ(Utf8(Export()), Utf8(expected));

    if (KwTestUseTool("file")) {
        CKwTestProcess file;
        ASSERT_TRUE(file.Start({"file", "-b", m_path}, CKwTestProcess::PIPE_OUTPUT));
        EXPECT_EQ(file.ReadLine(), "Unicode text, UTF-16, little-endian text, with CRLF line terminators");
        file.Wait(30000);
    }
    if (KwTestUseTool("iconv") && KwTestUseTool("python3")) {
        // "UTF-16" names no byte order, so iconv takes it from the mark at the start of the file
        // and leaves the mark out of its output.
        KwTestIconvResult utf8 = KwTestIconv("UTF-16", "UTF-8", KwTestReadFile(m_path));
        ASSERT_TRUE(utf8.m_bClean);
        CKwTestProcess python;
        ASSERT_TRUE(python.Start({"python3", "-c",
                                  "import csv,sys\n"
                                  "rows=list(csv.reader(sys.stdin, delimiter='\\t'))\n"
                                  "print(len(rows), [len(r) for r in rows])\n"
                                  "print(rows[4][6], '|', rows[4][4], '|', rows[4][5] == '', '|', rows[0][6])\n"},
                                 CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
        python.Write(utf8.m_strOutput);
        // The script collects all rows before it prints, so without the end of input it would go
        // on waiting and ReadLine with it.
        python.CloseInput();
        // Seven cells are the four fixed columns and three voters; the question without choices
        // has its title cell only.
        EXPECT_EQ(python.ReadLine(), "6 [7, 7, 7, 7, 7, 1]") << "rows: header, 3 choices, 1 text, 1 empty";
        EXPECT_EQ(python.ReadLine(), "line  one tab | say \"hi\" | True | '=HYPERLINK(x)")
            << "doubled quotes read back as one";
        python.Wait(30000);
    }
}

TEST_F(PollingExportTest, WithoutVotersEveryShareIsZero)
{
    CPollPaper* paper = new CPollPaper();
    PollAddQuestion(*paper, 0, u"Q", 0, {u"x", u"y"});
    Manager(paper);
    // No votes means a share of zero and no division by it; without voters the rows end after the
    // Votes column.
    EXPECT_EQ(Utf8(Export()), Utf8(u"\xFEFFQuestion\tChoice\tShare\tVotes\r\n1.Q(Single choice)\tA.x\t% 0.00\t0\r\n"
                                   u"\tB.y\t% 0.00\t0\r\n"));
    // A cell is cut where its field of 512 ends.
    CPollPaper* longer = new CPollPaper();
    PollAddQuestion(*longer, 2, std::u16string(600, u'q'), 0, {});
    Manager(longer);
    std::u16string text = Export();
    // "1." and 509 letters are 511 units, one less than the field holds. The kind is added after
    // the cut, so a long question does not lose its "(Text)".
    EXPECT_NE(text.find(u"1." + std::u16string(509, u'q') + u"(Text)"), std::u16string::npos);
}

TEST_F(PollingExportTest, FailuresAreReported)
{
    CPollPaper* paper = new CPollPaper();
    Manager(paper);
    EXPECT_EQ(m_manager.WriteResultToFile(PollText(u"/nonexistent-folder/x.csv")), -1);
    // /dev/full can be opened but refuses each write for lack of space, so the error shows only
    // while writing. Systems without it skip the check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(m_manager.WriteResultToFile(PollText(u"/dev/full")), -1) << "a write that fails is no success";
    }
}

TEST_F(PollingExportTest, CommaFormHelpers)
{
    CPollPaper* paper = new CPollPaper();
    PollAddQuestion(*paper, 0, u"Q", 0, {u"x", u"y"});
    CPollDataMgr& manager = Manager(paper);
    CKwString line = "row";
    // Appends share and votes of one choice to what the line already holds. Here the percent sign
    // follows the number, unlike in the exported file.
    manager.AddCountInfo(line, 0, 0);
    EXPECT_EQ(line, "row, 0.00%,0") << "no answer";
    PollAddAnswer(manager, 1, u"A", {{1, u""}});
    PollAddAnswer(manager, 2, u"B", {{1, u""}});
    PollAddAnswer(manager, 3, u"C", {{2, u""}});
    line.clear();
    manager.AddCountInfo(line, 0, 0);
    manager.AddCountInfo(line, 0, 1);
    // Two of three votes are 66.67 and one is 33.33; question 5 does not exist and counts as zero.
    manager.AddCountInfo(line, 5, 0);
    EXPECT_EQ(line, ",66.67%,2,33.33%,1, 0.00%,0");
    // The old content shows that the output is replaced, not extended. Each quote is doubled, so
    // three become six.
    CKwString out = "stale";
    EXPECT_EQ(manager.EscapeComma("a\"b\"\"", out), 0);
    EXPECT_EQ(out, "a\"\"b\"\"\"\"");
    EXPECT_EQ(manager.EscapeComma("", out), 0);
    EXPECT_EQ(out, "");
}
