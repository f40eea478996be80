// Paper files: the writer's bytes against a reviewed golden, the loader's edge cases, hostile files, and xmllint's
// view of the files and of its own re-encoded and re-indented copies.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KwPlatformCom.h"
#include "KwPlatformDebug.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "PollingTestKit.h"
#include "PollingText.h"
#include "XMLTool.h"

namespace {

// Saves and loads papers through CXMLTool in a temporary folder made for each test. Saved bytes
// are compared with this text, xmllint queries and rewrites a saved file, and hand-written files
// probe the loader's limits and its refusals. Fields flattens a paper into one string so that two
// papers can be compared at once. COM is initialized before any save or load and released before
// the folder is removed.
const char kGolden[] =
    "<?xml version='1.0'?>\n"
    "<!--PollPaper xml file created using XML DOM object.-->\n"
    "<Polling Subject=\"T&amp;&lt;1>\">\n"
    "\t<Subject>T&amp;&lt;1&gt;</Subject><PollingTime>60</PollingTime>\n"
    "\t<Notanonymous>1</Notanonymous>\n"
    "\t\n"
    "<Questions>\n"
    "\t\t<Question><No.>0</No.><Description>Q1</Description><Type>0</Type><Infomation>1</Infomation>"
    "<Options><Option><No.>0</No.><Description>Yes</Description></Option>"
    "<Option><No.>1</No.><Description>No</Description></Option></Options><Answer>1</Answer></Question>\n"
    "\t\t<Question><No.>1</No.><Description>Why</Description><Type>2</Type><Infomation>200</Infomation>"
    "<Answer>a note</Answer></Question>\n"
    "\t\t</Questions></Polling>\n";

class PollingXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("pollxml");
        // TearDown deletes this folder with everything in it, so it has to be a scratch folder.
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        // S_FALSE would mean that COM was already initialized on this thread, so an unbalanced
        // earlier call fails here.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        CoUninitialize();
        KwTestRemoveTree(m_dir);
    }

    // These values are the ones spelled out in kGolden; changing one means changing the other.
    static void FillSample(CPollPaper& aPaper)
    {
        // Covers the escaping: the golden has &gt; in the element but a plain > in the attribute.
        aPaper.m_strSubject = PollText(u"T&<1>");
        aPaper.m_dwPollingTime = 60;
        aPaper.m_dwNotAnonymous = 1;
        // The mask 1 marks choice 0 and is written twice, as Infomation and as Answer.
        PollAddQuestion(aPaper, 0, u"Q1", 1, {u"Yes", u"No"});
        CQuestion* text = PollAddQuestion(aPaper, 2, u"Why", 200, {});
        // For a text question Answer carries this note, which leaves Infomation to carry the limit
        // of 200.
        text->m_strAnswerText = PollText(u"a note");
    }

    // Widens byte by byte, which is right for ASCII paths only.
    std::u16string Path(const std::string& aName)
    {
        std::string path = m_dir + "/" + aName;
        return std::u16string(path.begin(), path.end());
    }

    static std::u16string Full(const std::string& aPath) { return std::u16string(aPath.begin(), aPath.end()); }

    std::string Write(const std::string& aName, const std::string& aBytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the path is returned. Binary mode keeps the UTF-16 copy's bytes as they are.
        std::ofstream(m_dir + "/" + aName, std::ios::binary) << aBytes;
        return m_dir + "/" + aName;
    }

    // Everything of a paper that the file carries.
    static std::string Fields(const CPollPaper& aPaper)
    {
        // Texts go in as raw UTF-16LE bytes, so the result is meant for comparing, not for
        // reading.
        std::string out = aPaper.m_strSubject + "|" + std::to_string(aPaper.m_dwPollingTime) + "|" +
                          std::to_string(aPaper.m_dwNotAnonymous);
        for (const CQuestion* q : aPaper.m_Questions) {
            out += "|Q" + std::to_string(q->m_dwNumber) + "," + std::to_string(q->m_wType) + "," + q->m_strDescription +
                   "," + std::to_string(q->m_dwAnswerValue) + "," + q->m_strAnswerText;
            for (const CQuestionChoiceItem* c : q->m_Items)
                out += "|C" + std::to_string(c->m_byNumber) + "," + c->m_strText;
        }
        return out;
    }

    // Runs xmllint and returns its output. The list must not be empty, as its first and last
    // entries are read below.
    std::string Lint(const std::vector<std::string>& aArguments)
    {
        CKwTestProcess lint;
        std::vector<std::string> argv{"xmllint"};
        argv.insert(argv.end(), aArguments.begin(), aArguments.end());
        EXPECT_TRUE(lint.Start(argv, CKwTestProcess::PIPE_OUTPUT));
        // Read to the end before waiting: a child with more output than the pipe holds would
        // otherwise block and never exit.
        std::string out = lint.ReadAll();
        EXPECT_TRUE(lint.Wait(30000));
        EXPECT_EQ(lint.ExitCode(), 0) << aArguments.back();
        // Only a query result loses its newline; other output is written back to a file and must
        // stay byte for byte.
        if (!out.empty() && out.back() == '\n' && aArguments.front() == "--xpath")
            out.pop_back();
        return out;
    }

    std::string m_dir;
    CXMLTool m_tool;
};

} // namespace

TEST_F(PollingXmlTest, WriterMatchesTheReviewedGoldenAndLoadsBack)
{
    CPollPaper paper;
    FillSample(paper);
    KwPlatformDebugCaptureStart();
    EXPECT_EQ(m_tool.SavePaperToXml(&paper, Path("paper.xml").c_str()), S_OK);
    std::string traces = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(KwTestReadFile(m_dir + "/paper.xml"), kGolden);
    // The trace carries the document itself, while the file name in the next message is fixed text
    // and not the path passed in.
    EXPECT_NE(traces.find("Dynamically created DOM:\n<?xml version='1.0'?>"), std::string::npos);
    EXPECT_NE(traces.find("DOM saved to dynamDom.xml\n"), std::string::npos);

    CPollPaper back;
    // Must be overwritten by the load, or the comparison of the fields fails.
    back.m_strSubject = PollText(u"old");
    EXPECT_EQ(m_tool.LoadPaperFromXml(&back, Path("paper.xml").c_str()), 0);
    EXPECT_EQ(Fields(back), Fields(paper));

    // No questions: "Questions" holds its closing whitespace alone.
    CPollPaper empty;
    // 0xFFFFFFFF is written as the signed number -1 and has to come back as the same DWORD.
    empty.m_dwPollingTime = static_cast<DWORD>(-1);
    EXPECT_EQ(m_tool.SavePaperToXml(&empty, Path("empty.xml").c_str()), S_OK);
    EXPECT_NE(KwTestReadFile(m_dir + "/empty.xml").find("<PollingTime>-1</PollingTime>"), std::string::npos);
    EXPECT_NE(KwTestReadFile(m_dir + "/empty.xml").find("<Questions>\n\t\t</Questions>"), std::string::npos);
    CPollPaper emptyBack;
    // Shows that loading replaces the questions a paper already has, even when the file has none.
    PollAddQuestion(emptyBack, 0, u"gone", 0, {});
    EXPECT_EQ(m_tool.LoadPaperFromXml(&emptyBack, Path("empty.xml").c_str()), 0);
    EXPECT_TRUE(emptyBack.m_Questions.empty());
    EXPECT_EQ(emptyBack.m_dwPollingTime, 0xFFFFFFFFu) << "-1: no limit";
}

TEST_F(PollingXmlTest, XmllintAgreesAndItsCopiesLoadToTheSamePaper)
{
    KW_TEST_REQUIRE_TOOL("xmllint");
    CPollPaper paper;
    FillSample(paper);
    // 1201 characters, long enough to be cut in the Subject attribute, which holds 999, while the
    // Subject element holds them all. The final & counts as one character once the entity is read.
    paper.m_strSubject = PollText(std::u16string(1200, u'\x4E2D') + u"&");
    ASSERT_EQ(m_tool.SavePaperToXml(&paper, Path("paper.xml").c_str()), S_OK);
    const std::string path = m_dir + "/paper.xml";
    Lint({"--noout", path});
    EXPECT_EQ(Lint({"--xpath", "count(/Polling/Questions/Question)", path}), "2");
    EXPECT_EQ(Lint({"--xpath", "count(/Polling/Questions/Question[1]/Options/Option)", path}), "2");
    EXPECT_EQ(Lint({"--xpath", "count(/Polling/Questions/Question[2]/Options)", path}), "0");
    // The whitespace pieces count as text nodes: one after the opening tag, one after PollingTime
    // and one after Notanonymous. Questions is followed directly by the closing tag.
    EXPECT_EQ(Lint({"--xpath", "count(/Polling/text())", path}), "3");
    EXPECT_EQ(Lint({"--xpath", "count(/Polling/Questions/text())", path}), "3");
    EXPECT_EQ(Lint({"--xpath", "string-length(/Polling/@Subject)", path}), "999");
    EXPECT_EQ(Lint({"--xpath", "string-length(/Polling/Subject)", path}), "1201");
    EXPECT_EQ(Lint({"--xpath", "string(/Polling/PollingTime)", path}), "60");

    // One copy changes the encoding and the other the whitespace between elements; neither may
    // change the paper that is loaded.
    Write("utf16.xml", Lint({"--encode", "UTF-16", path}));
    Write("format.xml", Lint({"--format", path}));
    for (const char* copy : {"utf16.xml", "format.xml"}) {
        CPollPaper back;
        EXPECT_EQ(m_tool.LoadPaperFromXml(&back, Path(copy).c_str()), 0) << copy;
        EXPECT_EQ(Fields(back), Fields(paper)) << copy << ": the topic from the element, whole";
    }
}

TEST_F(PollingXmlTest, LoaderEdgeCases)
{
    auto question = [](int aNo, int aType, const std::string& aInfo, const std::string& aAnswer, int aOptions) {
        std::string q = "<Question><No.>" + std::to_string(aNo) + "</No.><Description>D" + std::to_string(aNo) +
                        "</Description><Type>" + std::to_string(aType) + "</Type><Infomation>" + aInfo +
                        "</Infomation>";
        if (aOptions > 0) {
            q += "<Options>";
            // Numbering starts at 256 because that does not fit the BYTE that holds a choice
            // number.
            for (int i = 0; i < aOptions; ++i)
                q += "<Option><No.>" + std::to_string(i + 256) + "</No.><Description>o</Description></Option>";
            q += "</Options>";
        }
        return q + "<Answer>" + aAnswer + "</Answer></Question>";
    };
    auto file = [](const std::string& aTime, const std::string& aQuestions) {
        return "<Polling><Subject>S</Subject><PollingTime>" + aTime +
               "</PollingTime><Notanonymous>0</Notanonymous>"
               "<Questions>" +
               aQuestions + "</Questions></Polling>";
    };
    std::string many;
    // Twenty more than the 100 questions the loader takes.
    for (int i = 0; i < 120; ++i)
        many += question(i, 0, "1", "1", 1);
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t questions;
        // Parsing skips the leading space, takes sign and digits and stops at the first other
        // character: " -12x" gives -12, held as 0xFFFFFFF4. Without digits the result is 0.
        DWORD time;
        // For a choice question this comes from Answer, 6 and not 3 in the first case. For a text
        // question Answer is the note, so the value comes from Infomation.
        DWORD firstValue;
        size_t firstOptions;
    } cases[] = {
        {"answer wins over infomation", file("5", question(0, 1, "3", "6", 2)), 1, 5, 6, 2},
        {"text question keeps note and limit", file("5", question(0, 2, "300", "note", 0)), 1, 5, 300, 0},
        {"options under a text question load too", file("5", question(0, 2, "7", "n", 2)), 1, 5, 7, 2},
        {"first 10 of 14 options", file("5", question(0, 0, "1", "1", 14)), 1, 5, 1, 10},
        {"first 100 of 120 questions", file("5", many), 100, 5, 1, 1},
        {"non-numeric time is 0", file("soon", ""), 0, 0, 0, 0},
        {"sign and digits then text", file(" -12x", ""), 0, static_cast<DWORD>(-12), 0, 0},
    };
    for (const Case& c : cases) {
        CPollPaper paper;
        EXPECT_EQ(m_tool.LoadPaperFromXml(&paper, Full(Write("edge.xml", c.bytes)).c_str()), 0) << c.name;
        EXPECT_EQ(paper.m_dwPollingTime, c.time) << c.name;
        EXPECT_EQ(paper.m_dwNotAnonymous, 0u) << c.name;
        // Fatal on purpose, since the first question is indexed below.
        ASSERT_EQ(paper.m_Questions.size(), c.questions) << c.name;
        if (c.questions == 0)
            continue;
        EXPECT_EQ(paper.m_Questions[0]->m_dwAnswerValue, c.firstValue) << c.name;
        ASSERT_EQ(paper.m_Questions[0]->m_Items.size(), c.firstOptions) << c.name;
        if (c.firstOptions > 0) {
            EXPECT_EQ(paper.m_Questions[0]->m_Items[0]->m_byNumber, 0) << c.name << ": the low 8 bits of 256";
        }
    }
    // Loaded once more for the note itself, which the table does not check.
    CPollPaper text;
    m_tool.LoadPaperFromXml(&text, Full(Write("text.xml", file("5", question(0, 2, "300", "note", 0)))).c_str());
    EXPECT_EQ(PollWide(text.m_Questions[0]->m_strAnswerText), u"note");
}

// The loader used to answer 0 whatever happened, so a paper read in part looked whole.
TEST_F(PollingXmlTest, FilesThatCannotBeReadAreReportedAndReadNothingElse)
{
    // A real file with a recognizable text, so that a loader which followed the entity would have
    // something to show in its traces.
    std::string secret = Write("secret.txt", "TOP-SECRET");
    struct Case
    {
        const char* name;
        // The nested entities come to only 4 times 4 = 16 characters, so that file is refused
        // without being large.
        std::string bytes;
    } cases[] = {
        {"root not Polling", "<Paper><Subject>S</Subject><Questions><Question/></Questions></Paper>"},
        {"external entity",
         "<!DOCTYPE Polling [<!ENTITY s SYSTEM \"file://" + secret + "\">]><Polling><Subject>&s;</Subject></Polling>"},
        {"nested expansion", "<!DOCTYPE Polling [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                             "<Polling><Subject>&b;</Subject></Polling>"},
        {"deep nesting", "<Polling><Subject>S</Subject>" + std::string(3000, '<').replace(0, 0, "") + "</Polling>"},
        {"ill-formed", "<Polling><Subject>S</Polling>"},
    };
    std::string nest;
    for (int i = 0; i < 1000; ++i)
        nest += "<a>";
    // Index 3 is the deep nesting entry, so a case inserted ahead of it means changing this index
    // too.
    cases[3].bytes = "<Polling><Subject>S</Subject>" + nest;
    for (const Case& c : cases) {
        CPollPaper paper;
        // Filled in beforehand to show what a refused load leaves: subject and time stay as they
        // were, but the old questions are gone.
        paper.m_strSubject = PollText(u"kept");
        paper.m_dwPollingTime = 30;
        PollAddQuestion(paper, 0, u"old", 0, {});
        // Started afresh for each case and taken right after the load, so the search below sees
        // the traces of this file.
        KwPlatformDebugCaptureStart();
        EXPECT_EQ(m_tool.LoadPaperFromXml(&paper, Full(Write("bad.xml", c.bytes)).c_str()), 10001) << c.name;
        std::string traces = KwPlatformDebugCaptureTake();
        KwPlatformDebugCaptureStop();
        EXPECT_TRUE(paper.m_Questions.empty()) << c.name;
        EXPECT_EQ(PollWide(paper.m_strSubject), u"kept") << c.name;
        EXPECT_EQ(paper.m_dwPollingTime, 30u) << c.name;
        EXPECT_EQ(traces.find("TOP-SECRET"), std::string::npos) << c.name;
    }
    CPollPaper missing;
    KwPlatformDebugCaptureStart();
    EXPECT_EQ(m_tool.LoadPaperFromXml(&missing, Path("missing.xml").c_str()), 10001);
    // A file that does not exist gives the same 10001 as an unreadable one. The name in the
    // message is fixed text, not the path that was asked for.
    EXPECT_NE(KwPlatformDebugCaptureTake().find("Failed to load DOM from stocks.xml"), std::string::npos);
    KwPlatformDebugCaptureStop();
}
