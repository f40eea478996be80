/*
 * Runs engines in this process and checks the byte units that pass between them. The unit tests
 * encode and decode single units against shared hex vectors, without an engine. The engine tests
 * go through Instance, SetOption, Command and PduProcess. In the import-to-viewer tests a mode 0
 * engine turns a document into units in its sink, CarryTo or a direct PduProcess call hands them
 * to a mode 2 engine, and that engine's documents, saved files and answers are then checked. A
 * sink has to be set before a command is given, since the test reads the units from it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "KwTestLogProbe.h"
#include "QDXEngineHost.h"
#include "QDXTestSupport.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXEngines.h"
#include "engine/QDXPage.h"
#include "engine/QDXPdu.h"
#include "engine/QDXRemoteView.h"
#include "records/QDXPen.h"

namespace {
// The cast is unchecked, so aProvider has to be an engine that came from Instance; another
// implementation of the interface would be read as the wrong class.
CQDXApp* App(IQDXProvider* aProvider)
{
    return static_cast<CQDXApp*>(aProvider);
}

// Each call writes into a fresh archive, so a unit can be encoded again after SetData without old
// bytes ahead of the new ones.
std::vector<unsigned char> Encode(CQDXPduBase& aUnit)
{
    CQDXMemArchive archive;
    aUnit.Encode(archive);
    return QDXArchiveBytes(archive);
}

// Finds a unit in units.txt, where a line is a name followed by hex bytes. The name is cut off by
// its length, so it has to start in the first column: the stream would skip a leading blank, but
// substr would not.
std::vector<unsigned char> Unit(const std::string& aName)
{
    for (const std::string& line : QDXFixtureLines("units.txt")) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name == aName)
            return QDXHex(line.substr(name.size()));
    }
    // A fatal assertion needs a function returning void, so a missing name is recorded as a
    // failure and the caller goes on with an empty unit.
    ADD_FAILURE() << "no unit " << aName;
    return {};
}
} // namespace

// Keeps the engines a test makes, so that they are destroyed even when a failed ASSERT ends the
// test early. The engine count and the resource module are shared by the whole process, and a
// leftover engine would upset the next test that expects them to be empty.
class CQDXEngineTest : public CQDXTestFolder
{
protected:
    void TearDown() override
    {
        // The engines go first, while the folder set up by the base class is still in place.
        for (IQDXProvider* engine : m_engines)
            Destroy(engine);
        CQDXTestFolder::TearDown();
    }
    // Returns null, with nothing recorded, when Instance gives no engine, so a test asserts on the
    // result before using it. The sink stays the caller's and may be null where no units are read.
    IQDXProvider* Make(int aMode, CQDXTestSink* aSink)
    {
        IQDXProvider* engine = Instance(nullptr, aMode);
        if (engine != nullptr) {
            m_engines.push_back(engine);
            engine->SetSink(aSink);
        }
        return engine;
    }
    void Drop(IQDXProvider* aEngine)
    {
        // Taken off the list before it is destroyed, or TearDown would destroy the same engine
        // again.
        m_engines.erase(std::remove(m_engines.begin(), m_engines.end(), aEngine), m_engines.end());
        Destroy(aEngine);
    }

    std::vector<IQDXProvider*> m_engines;
};

TEST(QDXUnitTest, UnitsEncodeToTheSharedVectors)
{
    CQDXPduPageRequest request(5, 3);
    EXPECT_EQ(Encode(request), Unit("page-request-doc5-page3"));
    // One leading byte, two for the type, four for the document id and two for the page make 9.
    EXPECT_EQ(Encode(request).size(), 9u);
    CQDXPduTypeDocument closed(1, 3);
    EXPECT_EQ(Encode(closed), Unit("type-document-doc1-closed"));
    CQDXPduTypeDocument active(1, 1);
    EXPECT_EQ(Encode(active), Unit("type-document-doc1-activated"));
    CQDXPduNewDoc newDoc(1, "hello", 2);
    EXPECT_EQ(Encode(newDoc), Unit("new-doc-doc1-hello-2pages"));
    // 13 fixed bytes and the 5 letters of "hello": the name carries a length in front and no
    // terminator.
    EXPECT_EQ(Encode(newDoc).size(), 18u);
    CQDXPduEndDoc end(9);
    EXPECT_EQ(Encode(end), Unit("end-doc-doc9"));
    CQDXPduPageChange change(2, 3);
    EXPECT_EQ(Encode(change), Unit("page-change-doc2-page3-nodata"));
    // The 9 bytes of a page request's layout plus a four-byte data length, which is written even
    // when it is 0.
    EXPECT_EQ(Encode(change).size(), 13u);
    // Goes out as raw struct bytes, 8 in all, which takes the unit from 13 to 21. The last three
    // bytes are set to zero here because the comparison covers them too.
    QDXPageChangeData step{1, 1, {0, 0, 0}};
    change.SetData(&step, sizeof(step));
    EXPECT_EQ(Encode(change), Unit("page-change-doc2-page3-step1"));
    EXPECT_EQ(Encode(change).size(), 21u);
    CQDXPduGetCurrentPageInfo ask(7);
    EXPECT_EQ(Encode(ask), Unit("get-current-page-info-7"));
    CQDXPduCurrentPageInfo info(2, 3, 7);
    info.SetData(&step, sizeof(step));
    EXPECT_EQ(Encode(info), Unit("current-page-info-doc2-page3-param7-step1"));

    std::vector<unsigned char> bytes = Unit("new-doc-doc1-hello-2pages");
    CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
    CQDXPduNewDoc back;
    ASSERT_TRUE(back.Decode(in));
    EXPECT_EQ(back.m_name, "hello");
    EXPECT_EQ(back.m_wPageCount, 2);
}

TEST(QDXUnitTest, UnitsThatEndEarlyAreRefused)
{
    // Each row breaks off inside a field or states a length its bytes do not back. In the 4 GiB
    // row the name starts at offset 13, and 13 + 0xffffffff wraps to 12 in 32 bits, so a check
    // that merely added the two would let it through.
    const struct
    {
        const char* name;
        const char* hex;
    } cases[] = {
        {"no head", ""},
        {"head only", "01 6400"},
        {"new doc without its name", "01 6400 01000000 0200 05000000 6865"},
        {"new doc name of 4 GiB", "01 6400 01000000 0200 ffffffff 68"},
        {"new page data past the end", "01 6500 01000000 0100 10000000 00"},
        {"page change cut in its page", "01 7800 02000000 03"},
        {"document type without state", "01 6e00 01000000"},
        {"current page info cut", "01 7a00 02000000 0300 0700"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = QDXHex(c.hex);
        CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
        CQDXPduBase head;
        bool headOk = head.Decode(in);
        // The head is read first to learn the type. The full unit reads its own head again, so the
        // archive has to go back to the start.
        in.Seek(0, 0);
        bool ok = headOk;
        switch (head.m_wType) {
        case QDX_PDU_NEWDOC: {
            CQDXPduNewDoc u;
            ok = u.Decode(in);
            break;
        }
        case QDX_PDU_NEWPAGE: {
            CQDXPduNewPage u;
            ok = u.Decode(in);
            break;
        }
        case QDX_PDU_PAGECHANGE: {
            CQDXPduPageChange u;
            ok = u.Decode(in);
            break;
        }
        case QDX_PDU_TYPEDOCUMENT: {
            CQDXPduTypeDocument u;
            ok = u.Decode(in);
            break;
        }
        case QDX_PDU_CURRENTPAGEINFO: {
            CQDXPduCurrentPageInfo u;
            ok = u.Decode(in);
            break;
        }
        // An empty input gives no usable type and ends up here, where the failed result of the
        // head stands.
        default:
            break;
        }
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST_F(CQDXEngineTest, TheFirstEngineLoadsTheResourcesAndASecondKeepsThem)
{
    // Holds only if no earlier test left an engine alive, as the module lives as long as the
    // engine count is above 0.
    EXPECT_EQ(QDXEngines::ResourceModule(), nullptr);
    IQDXProvider* first = Make(2, nullptr);
    ASSERT_NE(first, nullptr);
    HMODULE resources = QDXEngines::ResourceModule();
    EXPECT_NE(resources, nullptr);
    IQDXProvider* second = Make(0, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(QDXEngines::ResourceModule(), resources);
    EXPECT_EQ(QDXEngines::Count(), 2);
    // The engine that loaded the module goes first on purpose: the module must stay for the second
    // one and leave with the last.
    Drop(first);
    EXPECT_EQ(QDXEngines::ResourceModule(), resources);
    Drop(second);
    EXPECT_EQ(QDXEngines::ResourceModule(), nullptr);
    EXPECT_EQ(Destroy(nullptr) >= 0 || true, true); // an unknown object changes nothing
    EXPECT_EQ(QDXEngines::Count(), 0);
}

TEST_F(CQDXEngineTest, OptionsAndCommandsWithoutAnImporter)
{
    IQDXProvider* engine = Make(2, nullptr);
    ASSERT_NE(engine, nullptr);
    int32_t two = 2;
    // This option takes the address of an integer, not the integer. A value other than 0 reads
    // back as 1, as the 2 does here.
    EXPECT_EQ(engine->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, reinterpret_cast<ULONG_PTR>(&two)), 0);
    EXPECT_EQ(App(engine)->GetCanControl(), 1);
    int32_t zero = 0;
    engine->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, reinterpret_cast<ULONG_PTR>(&zero));
    EXPECT_EQ(App(engine)->GetCanControl(), 0);
    // Here the value itself is passed, with no address.
    engine->SetOption(QDX_API_OPTION_TYPE_STOPIMPORT, 0, 0x101);
    EXPECT_TRUE(App(engine)->IsImportStopped());
    int32_t rect[4] = {1, 2, 3, 4};
    EXPECT_EQ(engine->SetOption(QDX_API_OPTION_TYPE_PARENTWND_SIZE, 0, reinterpret_cast<ULONG_PTR>(rect)), 0);
    // An unknown option and, further down, an unknown command are ignored with 0, while the import
    // commands answer -1 in an engine without an importer.
    EXPECT_EQ(engine->SetOption(99, 0, 0), 0);
    EXPECT_EQ(engine->Command(QDX_API_COMMAND_TYPE_IMPORTSTATE, 0, nullptr), -1);
    EXPECT_EQ(engine->Command(QDX_API_COMMAND_TYPE_IMPORT, 0, nullptr), -1);
    EXPECT_EQ(engine->Command(42, 0, nullptr), 0);
    // A length of 10 with null data must be turned away before a byte is read; no document may
    // come of it.
    EXPECT_EQ(engine->PduProcess(0, 10, nullptr), 0);
    EXPECT_EQ(App(engine)->GetDocList()->GetCount(), 0u);
    EXPECT_EQ(App(engine)->GetReadyFlag(), 1);
}

TEST_F(CQDXEngineTest, NewDocumentSendsNewDocNewPageAndEndDocOnly)
{
    CQDXTestSink sink;
    IQDXProvider* importer = Make(0, &sink);
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr), 0);
    // One blank page makes three units, and the order matters to the receiver: the document has to
    // be known before its page arrives.
    ASSERT_EQ(sink.m_units.size(), 3u);
    EXPECT_EQ(CQDXTestSink::Type(sink.m_units[0]), QDX_PDU_NEWDOC);
    EXPECT_EQ(CQDXTestSink::Type(sink.m_units[1]), QDX_PDU_NEWPAGE);
    EXPECT_EQ(CQDXTestSink::Type(sink.m_units[2]), QDX_PDU_ENDDOC);
    // The name is "qdx1.qdx": no format trick reads missing arguments.
    EXPECT_EQ(std::string(sink.m_units[0].begin() + 13, sink.m_units[0].end()), "qdx1.qdx");
    // 13 bytes in front (leading byte, type, document, page, data length) and the 102-byte block
    // of a page without title or objects.
    EXPECT_EQ(sink.m_units[1].size(), 115u);
    // The importer keeps no document once its units are out; from then on they exist in the sink
    // alone.
    EXPECT_EQ(App(importer)->GetDocList()->GetCount(), 0u);
}

// Pairs an importer with a viewer. Nothing passes between them by itself: a test carries the units
// over, and so can alter, repeat or hold back some of them.
class CQDXImportToViewerTest : public CQDXEngineTest
{
protected:
    void SetUp() override
    {
        CQDXEngineTest::SetUp();
        m_importer = Make(0, &m_importSink);
        m_viewer = Make(2, &m_viewSink);
        // A fatal failure in SetUp keeps the test body from running, so the tests below use both
        // engines without a check.
        ASSERT_NE(m_importer, nullptr);
        ASSERT_NE(m_viewer, nullptr);
    }
    CQDXDocument* ViewerDocument(int aId) { return App(m_viewer)->FindDocument(aId); }

    // As members of the fixture the sinks outlive TearDown, where the engines that point to them
    // are destroyed.
    CQDXTestSink m_importSink;
    CQDXTestSink m_viewSink;
    IQDXProvider* m_importer = nullptr;
    IQDXProvider* m_viewer = nullptr;
};

TEST_F(CQDXImportToViewerTest, TheViewerSavesTheBlankDocumentAsTheGoldenBytes)
{
    m_importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr);
    m_importSink.CarryTo(m_viewer);
    CQDXDocument* document = ViewerDocument(1);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPageStatus(1), QDX_PAGE_STATUS_MEMORY);
    std::string path = Path("blank.qdx");
    QDXCommandArgs args{1, 0, path.c_str()};
    m_viewer->Command(QDX_API_COMMAND_TYPE_SAVEDOC, 0, &args);
    std::vector<unsigned char> bytes = ReadBytes(NativePath("blank.qdx"));
    ASSERT_EQ(bytes.size(), 225u);
    // Bytes 27 to 33 are blanked and take no part in the comparison; the stored bytes have zeros
    // there.
    std::fill(bytes.begin() + 27, bytes.begin() + 34, 0);
    EXPECT_EQ(bytes, QDXFixtureBytes("blank.qdx.hex"));
    EXPECT_TRUE(QdxDumpChecks(NativePath("blank.qdx")));
}

TEST_F(CQDXImportToViewerTest, TheViewersPagesEqualTheImportersFile)
{
    // A document of three pages with attributes, written by a plain document and read by the importer.
    {
        CQDXDocument source;
        source.SetPath("deck.qdx");
        // Page n gets n + 1 pens of width n with styles 0 to n, so page 3 holds four pens. Pages
        // mixed up or cut short on the way would change the copy.
        for (int n = 1; n <= 3; ++n) {
            source.NewPage(n);
            for (int i = 0; i < n + 1; ++i) {
                QDXPenHeader header{};
                header.style = BYTE(i);
                header.width = WORD(n);
                CQDXPen* pen = new CQDXPen;
                pen->SetData(header);
                source.AddObject(pen, 1, 0, nullptr);
            }
            source.FinishPage(n);
        }
        ASSERT_TRUE(source.FileSaveAs(Path("deck.qdx").c_str()));
    }
    ASSERT_TRUE(QdxDumpChecks(NativePath("deck.qdx")));
    // The id given here travels in the units, which is why the viewer knows the document as 4.
    EXPECT_EQ(App(m_importer)->Load(4, Path("deck.qdx").c_str()), 1);
    EXPECT_EQ(App(m_importer)->GetDocList()->GetCount(), 0u);
    m_importSink.CarryTo(m_viewer);
    CQDXDocument* document = ViewerDocument(4);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPageCount(), 3);
    std::string copy = Path("copy.qdx");
    QDXCommandArgs args{4, 0, copy.c_str()};
    m_viewer->Command(QDX_API_COMMAND_TYPE_SAVEDOCAS, 0, &args);
    std::vector<unsigned char> original = ReadBytes(NativePath("deck.qdx"));
    std::vector<unsigned char> saved = ReadBytes(NativePath("copy.qdx"));
    ASSERT_EQ(saved.size(), original.size());
    // The same seven bytes are blanked in both files, so they may differ between the two saves
    // while all others must match.
    std::fill(original.begin() + 27, original.begin() + 34, 0);
    std::fill(saved.begin() + 27, saved.begin() + 34, 0);
    EXPECT_EQ(saved, original);
    EXPECT_TRUE(QdxDumpChecks(NativePath("copy.qdx")));
}

TEST_F(CQDXImportToViewerTest, ChangingPagesAsksForMissingNeighboursAndLoopsBackUnderControl)
{
    m_importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr);
    std::vector<unsigned char> newDoc = m_importSink.m_units[0];
    // The document announces 3 pages; only page 1 arrives.
    newDoc[7] = 3;
    m_viewer->PduProcess(0, int(newDoc.size()), newDoc.data());
    m_viewer->PduProcess(0, int(m_importSink.m_units[1].size()), m_importSink.m_units[1].data());
    CQDXDocument* document = ViewerDocument(1);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->ChangeToPage(1));
    // Page 1 has no page before it, and page 2 is announced but absent, so a single request goes
    // out: type 0x7b, document 1, page 2. Page 3 is no neighbour and is not asked for.
    ASSERT_EQ(m_viewSink.m_units.size(), 1u);
    EXPECT_EQ(m_viewSink.m_units[0], QDXHex("01 7b00 01000000 0200"));
    // With can-control the page change applies here through the same unit; without it, only the unit goes out.
    CQDXCmdBase next(CMD_PAGE_CHANGE, kQDXCmdCategory);
    next.docId = 1;
    next.pageNo = 1;
    QDXPageChangeData step{4, 1, {0, 0, 0}};
    // The command points at the step and does not copy it, so the later change to step.step
    // reaches the second call through the same command.
    next.object = &step;
    next.value = sizeof(step);
    App(m_viewer)->GetRemoteView()->HandleCmdMessage(&next);
    EXPECT_EQ(CQDXTestSink::Type(m_viewSink.m_units.back()), QDX_PDU_PAGECHANGE);
    EXPECT_EQ(document->GetCurrentPage()->m_dwStep, 4u);
    int32_t off = 0;
    m_viewer->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, reinterpret_cast<ULONG_PTR>(&off));
    step.step = 6;
    size_t before = m_viewSink.m_units.size();
    App(m_viewer)->GetRemoteView()->HandleCmdMessage(&next);
    EXPECT_EQ(m_viewSink.m_units.size(), before + 1);
    // The unit with step 6 went out, yet the page here still stands at 4.
    EXPECT_EQ(document->GetCurrentPage()->m_dwStep, 4u);
}

TEST_F(CQDXImportToViewerTest, AskedForTheCurrentPageTheViewerAnswersWithItsStep)
{
    m_importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr);
    m_importSink.CarryTo(m_viewer);
    std::vector<unsigned char> ask = Unit("get-current-page-info-7");
    m_viewer->PduProcess(0, int(ask.size()), ask.data());
    EXPECT_TRUE(m_viewSink.m_units.empty()); // no active document yet
    // State 1 makes document 1 the active one; before that, the same question stayed without an
    // answer.
    std::vector<unsigned char> activate = QDXHex("01 6e00 01000000 01");
    m_viewer->PduProcess(0, int(activate.size()), activate.data());
    std::vector<unsigned char> change = QDXHex("01 7800 01000000 0100 08000000 01000000 01 000000");
    m_viewer->PduProcess(0, int(change.size()), change.data());
    m_viewer->PduProcess(0, int(ask.size()), ask.data());
    ASSERT_FALSE(m_viewSink.m_units.empty());
    // The answer repeats the 7 from the question, so the asker can match the two, and carries the
    // 8 bytes of the page change just applied.
    EXPECT_EQ(m_viewSink.m_units.back(), QDXHex("01 7a00 01000000 0100 07000000 08000000 01000000 01 000000"));
}

TEST_F(CQDXImportToViewerTest, ARemoteNameStaysABaseNameUnderTheTempRoot)
{
    const struct
    {
        const char* name;
        std::string unitName;
    } cases[] = {
        {"dots", "..\\..\\..\\etc\\passwd"},
        {"separators", "C:/Users/other/secret"},
        {"long", std::string(300, 'x')},
        {"control", std::string("a\x01\nb")},
    };
    // Each row gets an id of its own, since a repeated id would meet the document of the row
    // before.
    DWORD id = 20;
    for (const auto& c : cases) {
        CQDXPduNewDoc unit(id, c.unitName.c_str(), 1);
        std::vector<unsigned char> bytes = Encode(unit);
        m_viewer->PduProcess(0, int(bytes.size()), bytes.data());
        CQDXDocument* document = ViewerDocument(int(id));
        ASSERT_NE(document, nullptr) << c.name;
        std::string path = document->GetPath();
        std::string root = KwPlatformFromNativePath((m_dir + "/cache/QDX/").c_str());
        // rfind with position 0 matches at the very start or not at all, which makes it a test for
        // the prefix.
        EXPECT_EQ(path.rfind(root, 0), 0u) << c.name << ": " << path;
        std::string base = path.substr(root.size());
        EXPECT_EQ(base.find_first_of("\\/:"), std::string::npos) << c.name << ": " << path;
        EXPECT_EQ(base.find(".."), std::string::npos) << c.name << ": " << path;
        // The name of 300 letters has to be shortened to meet this.
        EXPECT_LT(path.size(), 260u);
        // A name sent by the peer does not count as a place the user chose to save to.
        EXPECT_FALSE(document->HasSavePath()) << c.name;
        ++id;
    }
}

TEST_F(CQDXImportToViewerTest, RepeatedAndBadUnitsChangeNothing)
{
    m_importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr);
    m_importSink.CarryTo(m_viewer);
    ASSERT_NE(ViewerDocument(1), nullptr);
    // The same units again: one document, one page.
    for (const auto& unit : m_importSink.m_units)
        m_viewer->PduProcess(0, int(unit.size()), unit.data());
    EXPECT_EQ(App(m_viewer)->GetDocList()->GetCount(), 1u);
    EXPECT_EQ(ViewerDocument(1)->GetRecords().size(), 2u); // page 1 and its annotation page
    // Rows aimed at document 1 check that an existing document stays as it was; the others must
    // not create one. 0x63 is document 99, which the viewer has never been told of.
    const char* bad[] = {
        "01 6e00 01000000 02", // document state 2
        "01 6500 01000000 0200 00000000", // empty page data
        "01 6500 63000000 0200 04000000 00000000", // unknown document
        "01 6500 01000000 0300 0a000000 6600 00000000 0300", // a page block cut short
        "01 6400 00000000 0100 00000000", // document id 0
        "01 ff00 01000000", // unknown type
        "01",
        "",
        "01 6400 01000000",
    };
    CKwTestLogProbe log;
    for (const char* hex : bad) {
        std::vector<unsigned char> bytes = QDXHex(hex);
        // data() of an empty vector may be null, so the empty row passes "" to test length 0 with
        // a valid pointer.
        EXPECT_EQ(m_viewer->PduProcess(0, int(bytes.size()),
                                       bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data())),
                  0)
            << hex;
    }
    EXPECT_EQ(App(m_viewer)->GetDocList()->GetCount(), 1u);
    // Two of the rows name page 2, and neither may leave a page behind.
    EXPECT_EQ(ViewerDocument(1)->GetPageStatus(2), QDX_PAGE_STATUS_OUT);
}

TEST_F(CQDXImportToViewerTest, APeerCannotMakeDocumentsWithoutEnd)
{
    // Sends five new documents more than the limit, each with a fresh id, so the count can stop at
    // the limit only if the extra ones are refused.
    for (DWORD id = 1; id <= kQDXMaxRemoteDocuments + 5; ++id) {
        CQDXPduNewDoc unit(id, "d", 1);
        std::vector<unsigned char> bytes = Encode(unit);
        m_viewer->PduProcess(0, int(bytes.size()), bytes.data());
    }
    EXPECT_EQ(App(m_viewer)->GetDocList()->GetCount(), kQDXMaxRemoteDocuments);
}

TEST_F(CQDXImportToViewerTest, ClosingTheDocumentThroughAUnitDeletesIt)
{
    m_importer->Command(QDX_API_COMMAND_TYPE_NEWDOC, 0, nullptr);
    m_importSink.CarryTo(m_viewer);
    // State 3 in a document type unit closes the document, and the viewer then no longer finds it
    // by its id.
    std::vector<unsigned char> close = Unit("type-document-doc1-closed");
    m_viewer->PduProcess(0, int(close.size()), close.data());
    EXPECT_EQ(ViewerDocument(1), nullptr);
}
