// Three kwdspeer processes on the loopback conference server: the presenter shares a whiteboard it annotates and
// turns the pages of, an ImageMagick PNG and a LibreOffice EMF; the second participant's page pictures equal the
// presenter's pixel for pixel; the third joins late, learns the documents from the server's enrol information,
// pulls the page blocks from the shared-data store, and holds the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// One kwdspeer and what it said.
struct CPeerEnd
{
    CKwTestProcess m_Process;
    std::vector<std::string> m_Lines;

    bool Start(const std::string& aPort, int aUser, const std::string& aName, bool aPresenter, const std::string& aHome)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwdspeer"),
                                         "--controller",
                                         "127.0.0.1:" + aPort,
                                         "--conf",
                                         "docs",
                                         "--user",
                                         std::to_string(aUser),
                                         "--name",
                                         aName};
        if (aPresenter)
            args.push_back("--presenter");
        m_Process.SetEnv("HOME", aHome);
        return m_Process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT);
    }
    // Lines until one begins with aPrefix; false at the end of the output or a "FAILED" line.
    bool Until(const std::string& aPrefix)
    {
        std::string line;
        while (m_Process.ReadLine(line, 30000)) {
            m_Lines.push_back(line);
            if (line.rfind(aPrefix, 0) == 0)
                return true;
            if (line.rfind("FAILED", 0) == 0)
                return false;
        }
        return false;
    }
    // The action, and its "DONE".
    bool Act(const std::string& aAction)
    {
        m_Process.WriteLine(aAction);
        return Until("DONE " + aAction.substr(0, aAction.find(' ')));
    }
    // The "DOC" lines of one "docs": id and whether all pages are complete, by id.
    std::map<std::string, bool> Docs()
    {
        std::map<std::string, bool> docs;
        m_Process.WriteLine("docs");
        std::string line;
        while (m_Process.ReadLine(line, 30000) && line != "DONE docs") {
            m_Lines.push_back(line);
            if (line.rfind("DOC ", 0) != 0)
                continue;
            const std::string id = line.substr(7, line.find(' ', 7) - 7);
            const int pages = std::atoi(line.c_str() + line.find("pages=") + 6);
            const int complete = std::atoi(line.c_str() + line.find("complete=") + 9);
            docs[id] = pages > 0 && complete == pages;
        }
        return docs;
    }
    // Asks until aCount documents are there, all complete (each ask waits for the peer's answer).
    std::map<std::string, bool> DocsWhenComplete(size_t aCount)
    {
        std::map<std::string, bool> docs;
        for (int i = 0; i < 500; ++i) {
            docs = Docs();
            bool all = docs.size() == aCount;
            for (const auto& d : docs)
                all = all && d.second;
            if (all)
                break;
            m_Process.WriteLine("wait 20");
            Until("DONE wait");
        }
        return docs;
    }
};

// Pixel for pixel: ImageMagick's count of differing pixels.
std::string DifferingPixels(const std::string& aA, const std::string& aB)
{
    KwTestCommandResult r = KwTestRunCommand({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1; true", aA, aB});
    return r.output;
}

std::string Sha256(const std::string& aFile)
{
    KwTestCommandResult r = KwTestRunCommand({"sha256sum", aFile});
    return r.output.substr(0, 64);
}

class DsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwds-peers-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
    }
    void TearDown() override
    {
        for (CPeerEnd* end : {&m_A, &m_B, &m_C})
            if (end->m_Process.IsRunning())
                end->m_Process.Finish();
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
    CPeerEnd m_A, m_B, m_C;
};

TEST_F(DsPeerTest, TheOthersSeeThePresentersPagesAndALateJoinerCatchesUp)
{
    KW_TEST_REQUIRE_TOOL("convert");
    KW_TEST_REQUIRE_TOOL("compare");
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("sha256sum");
    const std::string& f = m_Folder;
    // The pictures: a PNG of ImageMagick's, an EMF LibreOffice made of a small drawing.
    ASSERT_EQ(KwTestRunCommand({"convert", "-size", "120x80", "gradient:#2060c0-#f0c020", "-fill", "white", "-draw",
                                "circle 60,40 60,15", f + "/photo.png"})
                  .status,
              0);
    std::ofstream(f + "/scene.svg")
        << ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200px\" height=\"120px\" viewBox=\"0 0 200 120\">"
            "<rect x=\"0\" y=\"0\" width=\"200\" height=\"120\" fill=\"#ffffff\"/>"
            "<rect x=\"10\" y=\"10\" width=\"90\" height=\"60\" fill=\"#c03030\"/>"
            "<ellipse cx=\"140\" cy=\"70\" rx=\"45\" ry=\"30\" fill=\"#3060c0\"/></svg>\n");
    ASSERT_EQ(KwTestRunCommand({"env", "HOME=" + f, "soffice", "-env:UserInstallation=file://" + f + "/profile",
                                "--headless", "--convert-to", "emf", "--outdir", f, f + "/scene.svg"})
                  .status,
              0);

    ASSERT_TRUE(m_A.Start(m_Port, 1, "Presenter", true, f));
    ASSERT_TRUE(m_B.Start(m_Port, 2, "Viewer", false, f));
    ASSERT_TRUE(m_A.Until("READY"));
    ASSERT_TRUE(m_B.Until("READY"));
    // A whiteboard of two pages, the first annotated, turned to page 2 and back; then the two pictures.
    for (const std::string& action :
         {std::string("board"), std::string("annotate 400 400 1600 900"), std::string("page"), std::string("switch 2"),
          std::string("switch 1"), "picture " + f + "/photo.png", "picture " + f + "/scene.emf"})
        ASSERT_TRUE(m_A.Act(action)) << action;
    const std::map<std::string, bool> shared = m_A.Docs();
    ASSERT_EQ(shared.size(), 3u);
    std::map<std::string, bool> seen = m_B.DocsWhenComplete(3);
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& doc : shared) {
        ASSERT_EQ(seen.count(doc.first), 1u) << doc.first;
        EXPECT_TRUE(seen[doc.first]) << doc.first;
    }
    // Each document's current page as each shows it.
    for (const auto& doc : shared) {
        const std::string a = f + "/a-" + doc.first + ".png";
        const std::string b = f + "/b-" + doc.first + ".png";
        ASSERT_TRUE(m_A.Act("show " + doc.first));
        ASSERT_TRUE(m_B.Act("show " + doc.first));
        ASSERT_TRUE(m_A.Act("png " + a));
        ASSERT_TRUE(m_B.Act("png " + b));
        EXPECT_EQ(DifferingPixels(a, b), "0") << doc.first;
    }

    // The third joins late: what it learns comes from the server.
    ASSERT_TRUE(m_C.Start(m_Port, 3, "Late", false, f));
    ASSERT_TRUE(m_C.Until("READY"));
    std::map<std::string, bool> late;
    for (int i = 0; i < 500 && late.size() < 3; ++i) {
        late = m_C.Docs();
        if (late.size() < 3) {
            m_C.m_Process.WriteLine("wait 20");
            ASSERT_TRUE(m_C.Until("DONE wait"));
        }
    }
    ASSERT_EQ(late.size(), 3u);
    // Its pages' blocks come when it shows them.
    for (const auto& doc : shared)
        ASSERT_TRUE(m_C.Act("show " + doc.first));
    late = m_C.DocsWhenComplete(3);
    for (const auto& doc : shared)
        EXPECT_TRUE(late[doc.first]) << doc.first;
    ASSERT_TRUE(std::filesystem::create_directories(f + "/a-blocks"));
    ASSERT_TRUE(std::filesystem::create_directories(f + "/c-blocks"));
    ASSERT_TRUE(m_A.Act("dump " + f + "/a-blocks"));
    ASSERT_TRUE(m_C.Act("dump " + f + "/c-blocks"));
    KwTestCommandResult list = KwTestRunCommand({"ls", f + "/a-blocks"});
    std::vector<std::string> names;
    for (size_t at = 0, end; (end = list.output.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(list.output.substr(at, end - at));
    // The two pictures' bodies (the whiteboard's pages have none).
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        const std::string ours = Sha256(f + "/a-blocks/" + name);
        ASSERT_EQ(ours.size(), 64u) << name;
        EXPECT_EQ(Sha256(f + "/c-blocks/" + name), ours) << name;
    }
    // And the annotated whiteboard page looks the same to it.
    const std::string board = shared.begin()->first;
    ASSERT_TRUE(m_C.Act("show " + board));
    ASSERT_TRUE(m_C.Act("png " + f + "/c-board.png"));
    EXPECT_EQ(DifferingPixels(f + "/a-" + board + ".png", f + "/c-board.png"), "0");
    for (CPeerEnd* end : {&m_A, &m_B, &m_C}) {
        end->m_Process.WriteLine("quit");
        EXPECT_TRUE(end->Until("LEFT"));
    }
}

} // namespace
