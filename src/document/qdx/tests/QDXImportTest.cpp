// The import front end: the document list, routing by extension, the printer manager's loading and its sink
// calls, and the pages it makes from the metafiles it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwPlatformModules.h"
#include "QDXEmfSequence.h"
#include "QDXEngineHost.h"
#include "QDXTestSupport.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXImport.h"
#include "engine/QDXPage.h"
#include "records/QDXShapeGroup.h"

namespace {
// The printer manager stand-in: counts its calls; ImportFile leaves the job running unless told to finish it.
struct QDXFakePrinter
{
    int instances = 0;
    int destroys = 0;
    std::vector<std::string> paths;
    // The sink of the last ImportFile call, kept so that a test can play the printer and make the
    // job's calls itself after Import has returned.
    IImportProviderSink* sink = nullptr;
    bool finish = false;
};
// Global because the engine calls plain functions, which carry no state of their own; SetUp
// replaces it so that no count runs on into the next test.
QDXFakePrinter g_printer;

int FakeInstance(HWND)
{
    ++g_printer.instances;
    return 0;
}
int FakeDestroy()
{
    ++g_printer.destroys;
    return 0;
}
int FakeImportFile(const char* aPath, IImportProviderSink* aSink)
{
    g_printer.paths.push_back(aPath);
    g_printer.sink = aSink;
    // With finish set the whole job runs inside the ImportFile call, so the importer is idle again
    // when Import returns. Job 1 announces one page, delivers it as page 1 and ends. The metafile
    // bytes live only in this block.
    if (g_printer.finish) {
        aSink->OnDocStart(1, aPath, 1, 0);
        std::vector<unsigned char> emf =
            CQDXEmfSequence().Add(CQDXEmfSequence::Polygon({{0, 0}, {9, 0}, {9, 9}})).Bytes();
        aSink->OnPageImport(1, 0, 1, emf.data(), int(emf.size()), nullptr, 0);
        aSink->OnDocEnd(1, 0);
    }
    return 0;
}
int FakeCancel()
{
    return 0;
}

class CQDXResultSink : public CQDXTestSink
{
public:
    int OnCallBackResult(int aDocId, int aResult, const char* aPath) override
    {
        // Keeps whether the path was null, not the pointer, which may not outlive the call.
        m_results.push_back({aDocId, aResult, aPath == nullptr});
        return 0;
    }
    struct Result
    {
        int docId, result;
        bool nullPath;
    };
    std::vector<Result> m_results;
};

int PresentationFailsWith2(const char*, CQDXDocument*)
{
    return -2;
}
} // namespace

class CQDXImportTest : public CQDXTestFolder
{
protected:
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        g_printer = QDXFakePrinter{};
        KwPlatformRegisterFakeModule("VTLPrnMgr.dll", {{"Instance", reinterpret_cast<FARPROC>(FakeInstance)},
                                                       {"Destroy", reinterpret_cast<FARPROC>(FakeDestroy)},
                                                       {"ImportFile", reinterpret_cast<FARPROC>(FakeImportFile)},
                                                       {"CancelImport", reinterpret_cast<FARPROC>(FakeCancel)}});
        m_engine = Instance(nullptr, 0);
        // A failure here skips the test body but not TearDown, which therefore checks for null.
        ASSERT_NE(m_engine, nullptr);
        m_engine->SetSink(&m_sink);
    }
    void TearDown() override
    {
        // The engine goes while the fake module is still registered, because destroying an engine
        // that has loaded it calls the module's Destroy.
        if (m_engine != nullptr)
            Destroy(m_engine);
        KwPlatformUnregisterFakeModule("VTLPrnMgr.dll");
        CQDXTestFolder::TearDown();
    }
    CQDXApp* App() { return static_cast<CQDXApp*>(m_engine); }
    CImport* Importer() { return App()->GetImporter(); }
    int Import(int aId, const std::string& aPath)
    {
        // The length leaves out the terminator. The tests do not read the command's answer:
        // results reach them through the sink.
        QDXCommandArgs args{DWORD(aId), DWORD(aPath.size()), aPath.c_str()};
        return m_engine->Command(QDX_API_COMMAND_TYPE_IMPORT, 0, &args);
    }
    size_t Units(unsigned aType) const
    {
        size_t n = 0;
        for (const auto& unit : m_sink.m_units)
            n += CQDXTestSink::Type(unit) == aType;
        return n;
    }

    IQDXProvider* m_engine = nullptr;
    CQDXResultSink m_sink;
};

TEST(QDXDocListTest, RefusesIdZeroAndAnIdInUse)
{
    CQDXDocList list;
    auto* a = new CQDXDocument;
    EXPECT_FALSE(list.Add(0, a, "a.qdx"));
    EXPECT_TRUE(list.Add(7, a, "a.qdx"));
    auto* b = new CQDXDocument;
    // The first document keeps id 7 and the refused one stays with the caller, so the test deletes
    // b but not a.
    EXPECT_FALSE(list.Add(7, b, "b.qdx"));
    delete b;
    EXPECT_EQ(list.Find(7), a);
    EXPECT_EQ(list.FindId(a), 7);
    EXPECT_TRUE(list.Remove(7));
    EXPECT_FALSE(list.Remove(7));
}

TEST(QDXDocListTest, LongPathsAreCutWhereACharacterEnds)
{
    // 130 two-byte characters: 260 bytes, one more than the field holds with its terminator.
    std::string path;
    for (int i = 0; i < 130; ++i)
        path += "\xc3\xa9";
    CQDXDocList list;
    auto* document = new CQDXDocument;
    ASSERT_TRUE(list.Add(3, document, path.c_str()));
    const std::string kept = document->GetPath();
    // 259 bytes would fit, but the last would be the first half of character 130, so the cut falls
    // back to 129 characters of two bytes: 258.
    EXPECT_EQ(kept.size(), 258u);
    EXPECT_EQ(kept, path.substr(0, 258));
}

TEST_F(CQDXImportTest, OnlyImportEnginesHaveAnImporter)
{
    EXPECT_NE(Importer(), nullptr);
    IQDXProvider* viewer = Instance(nullptr, 2);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(static_cast<CQDXApp*>(viewer)->GetImporter(), nullptr);
    Destroy(viewer);
    // -1 is the answer while no import runs; a running one answers 0.
    EXPECT_EQ(m_engine->Command(QDX_API_COMMAND_TYPE_IMPORTSTATE, 0, nullptr), -1);
}

TEST_F(CQDXImportTest, PresentationsGoToTheirImporterWhateverTheCase)
{
    // Without an automation host the presentation importer answers -2, reported as 530.
    Import(3, Path("deck.PpTx"));
    ASSERT_EQ(m_sink.m_results.size(), 1u);
    EXPECT_EQ(m_sink.m_results[0].docId, 3);
    EXPECT_EQ(m_sink.m_results[0].result, 530);
    EXPECT_TRUE(m_sink.m_results[0].nullPath);
    EXPECT_TRUE(g_printer.paths.empty());
    EXPECT_EQ(App()->GetDocList()->Find(3), nullptr); // the document it made is closed again
    EXPECT_EQ(Importer()->IsBusy(), 0);
}

TEST_F(CQDXImportTest, AFailedPresentationLeavesAnEarlierDocumentOfItsId)
{
    Importer()->SetPresentationConverterForTesting(PresentationFailsWith2);
    auto* earlier = new CQDXDocument;
    // Id 4 is taken before the import starts. A clean-up that closed whatever document has the
    // import's id would remove this one, which the import did not make.
    ASSERT_TRUE(App()->GetDocList()->Add(4, earlier, "earlier.qdx"));
    Import(4, Path("deck.ppt"));
    EXPECT_EQ(App()->GetDocList()->Find(4), earlier);
    ASSERT_EQ(m_sink.m_results.size(), 1u);
}

TEST_F(CQDXImportTest, OtherFilesLoadThePrinterManagerOnce)
{
    // Without this the second import would find the first still running and never reach the
    // printer manager.
    g_printer.finish = true;
    Import(5, Path("notes.txt"));
    Import(6, Path("more.txt"));
    EXPECT_EQ(g_printer.instances, 1);
    ASSERT_EQ(g_printer.paths.size(), 2u);
    EXPECT_EQ(g_printer.paths[0], Path("notes.txt"));
    EXPECT_EQ(g_printer.sink, static_cast<IImportProviderSink*>(Importer()));
    // Each finished job announced its document, its page and its end, and was dropped.
    EXPECT_EQ(App()->GetDocList()->GetCount(), 0u);
    EXPECT_EQ(Importer()->IsBusy(), 0);
    // Pictures go to the printer manager too while there is no picture importer.
    Import(7, Path("photo.EMF"));
    EXPECT_EQ(g_printer.paths.size(), 3u);
    // Destroyed here so that the manager's Destroy can be counted; the null pointer then keeps
    // TearDown from destroying the engine again.
    Destroy(m_engine);
    m_engine = nullptr;
    EXPECT_EQ(g_printer.destroys, 1);
}

TEST_F(CQDXImportTest, ABusyImporterAnswersOnceAndStartsNothing)
{
    Import(8, Path("long.txt"));
    ASSERT_EQ(Importer()->IsBusy(), 1);
    EXPECT_EQ(m_engine->Command(QDX_API_COMMAND_TYPE_IMPORTSTATE, 0, nullptr), 0);
    Import(9, Path("second.txt"));
    ASSERT_EQ(m_sink.m_results.size(), 1u);
    // The answer carries the id of the running import, 8, not that of the refused one, 9.
    EXPECT_EQ(m_sink.m_results[0].docId, 8);
    EXPECT_EQ(m_sink.m_results[0].result, 0);
    EXPECT_EQ(g_printer.paths.size(), 1u);
    // The failure ends the import although no document was started, and 77 reaches the sink
    // unchanged.
    g_printer.sink->OnImportFailure(77, "long.txt", 8);
    ASSERT_EQ(m_sink.m_results.size(), 2u);
    EXPECT_EQ(m_sink.m_results[1].result, 77);
    EXPECT_EQ(Importer()->IsBusy(), 0);
}

TEST_F(CQDXImportTest, PrintedPagesBecomePagesAndPageOneIsCurrent)
{
    Import(10, Path("report.txt"));
    IImportProviderSink* sink = g_printer.sink;
    ASSERT_NE(sink, nullptr);
    sink->OnDocStart(0, "ignored", 2, 0); // job 0 makes nothing
    EXPECT_EQ(App()->GetDocList()->Find(10), nullptr);
    // The document appears only now, under the import's id 10 and not the job's 1. Its page count
    // of 2 comes from the announcement, before any page is delivered.
    sink->OnDocStart(1, "report.txt", 2, 0);
    CQDXDocument* document = App()->GetDocList()->Find(10);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetDocumentHeader()->m_dwPageCount, 2u);
    std::vector<unsigned char> emf =
        CQDXEmfSequence().Add(CQDXEmfSequence::Polygon({{0, 0}, {90, 0}, {90, 90}})).Bytes();
    sink->OnPageImport(1, 0, 1, emf.data(), int(emf.size()), nullptr, 0);
    CQDXPage* first = document->GetCurrentPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPageNo(), 1);
    EXPECT_EQ(first->GetWidth(), 11905);
    // A damaged metafile still gives its page, without the shape.
    std::vector<unsigned char> damaged(emf.begin(), emf.begin() + 40);
    sink->OnPageImport(1, 0, 2, damaged.data(), int(damaged.size()), nullptr, 0);
    EXPECT_EQ(document->GetCurrentPage(), first);
    EXPECT_EQ(document->GetPageCount(), 2);
    // From here the list has let the document go, so neither document nor first may be used; the
    // units already sent stay in the sink.
    sink->OnDocEnd(1, 0);
    EXPECT_EQ(App()->GetDocList()->Find(10), nullptr);
    EXPECT_FALSE(m_sink.m_units.empty());
}
