// The engine host over a recording engine: the units it gives the engine as bytes, the units the engine raises
// and what they become, and what it does without an engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsMemArchive.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsPptProvider.h"
#include "CDsPptView.h"
#include "CDsRemoteView.h"
#include "CPackLib.h"
#include "DsCommands.h"
#include "DsPackedRecord.h"
#include "DsPduAll.h"
#include "DsPrivilege.h"
#include "DsTestBytes.h"
#include "KwTestSessionBus.h"

namespace {

// An engine that keeps what it is given and answers from a setting.
class CRecordingEngine : public IQDXProvider
{
public:
    // The unnamed middle argument is dropped; tests compare the option types in the order they
    // were set.
    int SetOption(int aType, int, ULONG_PTR aValue) override
    {
        m_Options.emplace_back(aType, aValue);
        return 0;
    }
    int SetSink(IQDXProviderSink* aSink) override
    {
        // The sink is only borrowed. Raise() goes through it, so the host must have called SetSink
        // before a test raises a unit.
        m_pSink = aSink;
        return 0;
    }
    int Command(int aType, int aSize, void* aArgs) override
    {
        m_Commands.emplace_back(aType, aSize);
        // The argument block is read without a check, so a command has to bring a QDXCommandArgs.
        // The path is copied into a string and stays readable after the caller's block is gone.
        m_LastPath = static_cast<QDXCommandArgs*>(aArgs)->path;
        return 0;
    }
    ULONG_PTR GetMainWindow() override { return 0; }
    int PduProcess(int, int aLength, const void* aData) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(aData);
        // The bytes are copied, since the caller's buffer need not outlive the call. The unit is
        // recorded before the result is returned, so a refused unit is counted too.
        m_Units.emplace_back(p, p + aLength);
        return m_nResult;
    }
    // What the engine raises.
    int Raise(const std::vector<uint8_t>& aUnit)
    {
        // Takes the same way a real engine would: through the sink, with the unit's length and
        // bytes.
        return m_pSink->OnPduProcess(0, static_cast<int>(aUnit.size()), aUnit.data());
    }

    IQDXProviderSink* m_pSink = nullptr;
    std::vector<std::vector<uint8_t>> m_Units;
    std::vector<std::pair<int, ULONG_PTR>> m_Options;
    std::vector<std::pair<int, int>> m_Commands;
    std::string m_LastPath;
    int m_nResult = 0;

    // CreateWith takes plain functions, which cannot carry a test's state, so the newest engine
    // and its mode are handed over through statics. One engine at a time can be followed this way.
    static CRecordingEngine* s_pLast;
    static int s_nModes;
    static IQDXProvider* Instance(HWND, int aMode)
    {
        s_nModes = aMode;
        s_pLast = new CRecordingEngine();
        return s_pLast;
    }
    static int Destroy(IQDXProvider* aEngine)
    {
        // The engine is deleted as the type Instance() created, and s_pLast is reset so that no
        // later test picks up a dead engine.
        delete static_cast<CRecordingEngine*>(aEngine);
        s_pLast = nullptr;
        return 0;
    }
};
CRecordingEngine* CRecordingEngine::s_pLast = nullptr;
int CRecordingEngine::s_nModes = -1;

// Expected units are written out byte by byte, with numbers low byte first: a leading 1, two bytes
// of type, four of document. Document 0x0102 thus appears as 2, 1, 0, 0.
std::vector<uint8_t> Unit(std::initializer_list<uint8_t> aBytes)
{
    return std::vector<uint8_t>(aBytes);
}

// An application with a recording engine and one presentation, 0x0102, of three pages. No page is
// current and no master document is set; tests that need either set it themselves.
struct CPptFixture : ::testing::Test
{
    // Before the application: its remote view lets go of the session when it goes.
    CKwTestSessionBus m_Bus;
    CDsApplication m_App;
    CRecordingEngine* m_pEngine = nullptr;
    CDsDocument* m_pDoc = nullptr;
    CPptFixture()
    {
        m_App.m_nNodeID = 0x01200105;
        m_App.GetPptProvider()->CreateWith(&CRecordingEngine::Instance, &CRecordingEngine::Destroy, nullptr);
        // Instance() has run inside CreateWith, so the static now names this fixture's engine.
        m_pEngine = CRecordingEngine::s_pLast;
        m_pDoc = m_App.m_DocMgr.CreateDocument(0x0102, kDsDocPresentation, "deck.pptx");
        m_App.RegisterViews(m_pDoc);
        // Pages count from 1, blocks from 0x40: page 2 has block 0x41 and page 3 has 0x42. Later
        // tests find a page by these numbers.
        for (int i = 0; i < 3; ++i)
            m_pDoc->CreatePage()->SetPageDataBlock(0x40 + i);
    }
};

} // namespace

TEST_F(CPptFixture, UnitsGivenToTheEngineAreItsBytes)
{
    ASSERT_NE(m_pEngine, nullptr);
    EXPECT_EQ(CRecordingEngine::s_nModes, 2);
    EXPECT_EQ(m_pEngine->m_pSink, m_App.GetPptProvider());
    const uint8_t state[8] = {7, 0, 0, 0, 3, 0, 0, 0};
    const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    CDsPptProvider& host = *m_App.GetPptProvider();
    struct Case
    {
        const char* m_Name;
        std::function<int()> m_Call;
        std::vector<uint8_t> m_Bytes;
    };
    // A page change with a state is 21 bytes: 1 + 2 for the type + 4 for the document + 2 for the
    // page + 4 for the length + 8 of state. A null state keeps the length field, as 0, and ends
    // after 13 bytes. Unit 121 carries its argument in the four bytes where the others have the
    // document.
    const Case cases[] = {
        {"100 new document", [&] { return host.BeginImportData(0x0102, 3, "deck"); },
         Unit({1, 100, 0, 2, 1, 0, 0, 3, 0, 4, 0, 0, 0, 'd', 'e', 'c', 'k'})},
        {"101 new page", [&] { return host.ImportPageData(0x0102, 2, data, 3); },
         Unit({1, 101, 0, 2, 1, 0, 0, 2, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC})},
        {"102 end of document", [&] { return host.HandleEndDoc(0x0102); }, Unit({1, 102, 0, 2, 1, 0, 0})},
        {"110 activate", [&] { return host.ActiveDocument(0x0102); }, Unit({1, 110, 0, 2, 1, 0, 0, 1})},
        {"110 close", [&] { return host.HandleCloseDoc(0x0102); }, Unit({1, 110, 0, 2, 1, 0, 0, 3})},
        {"120 page change", [&] { return host.PageChange(0x0102, 3, state); },
         Unit({1, 120, 0, 2, 1, 0, 0, 3, 0, 8, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0})},
        {"120 without a state", [&] { return host.PageChange(0x0102, 1, nullptr); },
         Unit({1, 120, 0, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"121 current page information", [&] { return host.GetCurrentPageInfo(3); }, Unit({1, 121, 0, 3, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_pEngine->m_Units.clear();
        EXPECT_EQ(c.m_Call(), 0);
        // Exactly one unit for each call. That holds for the page import as well, because no page
        // is shown in this test and so no page change follows it.
        ASSERT_EQ(m_pEngine->m_Units.size(), 1u);
        EXPECT_EQ(m_pEngine->m_Units[0], c.m_Bytes);
    }
    // Options and the save command.
    RECT rc{1, 2, 300, 200};
    host.ChangeSize(rc);
    host.CanControl(1);
    // The size arrives as option 1 and the control switch as option 3, in the order of the two
    // calls.
    ASSERT_EQ(m_pEngine->m_Options.size(), 2u);
    EXPECT_EQ(m_pEngine->m_Options[0].first, 1);
    EXPECT_EQ(m_pEngine->m_Options[1].first, 3);
    host.SavePptPage(0x0102, "/tmp/x.qdx");
    ASSERT_EQ(m_pEngine->m_Commands.size(), 1u);
    EXPECT_EQ(m_pEngine->m_Commands[0].first, 3);
    EXPECT_EQ(m_pEngine->m_LastPath, "/tmp/x.qdx");
}

TEST_F(CPptFixture, APageImportedForTheShownPageIsFollowedByItsPageChange)
{
    m_App.SetMasterDoc(m_pDoc);
    m_pDoc->SetCurrentPage(2);
    const uint8_t state[8] = {9, 0, 0, 0, 1, 0, 0, 0};
    // The state is stored on the page, not passed to the import. The second unit below must
    // therefore have been built from the page.
    m_pDoc->GetPage(2)->SetPageChangeState(state);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(m_App.GetPptProvider()->ImportPageData(0x0102, 2, data, 2), 0);
    ASSERT_EQ(m_pEngine->m_Units.size(), 2u);
    EXPECT_EQ(m_pEngine->m_Units[1], Unit({1, 120, 0, 2, 1, 0, 0, 2, 0, 8, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0}));
    // Another page, or a refusal: no page change.
    m_pEngine->m_Units.clear();
    // Page 3 is imported while page 2 is shown, so the import stands alone.
    m_App.GetPptProvider()->ImportPageData(0x0102, 3, data, 2);
    EXPECT_EQ(m_pEngine->m_Units.size(), 1u);
    m_pEngine->m_Units.clear();
    // Now page 2 is the shown page again, but the engine refuses it. Its 10001 comes back
    // unchanged and the page change is left out.
    m_pEngine->m_nResult = 10001;
    EXPECT_EQ(m_App.GetPptProvider()->ImportPageData(0x0102, 2, data, 2), 10001);
    EXPECT_EQ(m_pEngine->m_Units.size(), 1u);
}

TEST_F(CPptFixture, UnitsTheEngineRaisesReachTheDocumentsAndTheSession)
{
    CKwTestSessionBus::CMember& session = m_Bus.Join(m_App.m_nNodeID);
    ASSERT_EQ(m_App.Attach(&session), 0);
    m_Bus.Pump();
    m_App.m_nRole = kDsRolePresenter;
    m_App.m_bSyncSwitch = 1;
    // A second presentation that is known to the application but is not the master document; it
    // shows what a unit for a document in the background does.
    CDsDocument* other = m_App.m_DocMgr.CreateDocument(0x0103, kDsDocPresentation, "other.pptx");
    m_App.RegisterViews(other);
    other->CreatePage();
    other->CreatePage();
    m_App.SetMasterDoc(m_pDoc);
    m_pDoc->SetCurrentPage(1);

    // 120 for the master document: its page keeps the state and a page unit with the 8 bytes goes out.
    session.ClearSent();
    // Read from the left: document 0x0102, page 2, 8 bytes of state beginning with 5.
    EXPECT_EQ(m_pEngine->Raise(Unit({1, 120, 0, 2, 1, 0, 0, 2, 0, 8, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0})), 0);
    ASSERT_NE(m_pDoc->GetPage(2)->GetPageChangeState(), nullptr);
    EXPECT_EQ(m_pDoc->GetPage(2)->GetPageChangeState()[0], 5);
    ASSERT_EQ(session.SentData().size(), 1u);
    const std::string sent = session.SentData()[0].m_bytes;
    // The explicit length 8 is needed because the literal contains zero bytes; without it the
    // string would end after \x05.
    EXPECT_EQ(sent.substr(sent.size() - 8), std::string("\x05\0\0\0\x02\0\0\0", 8));
    // The engine's own change is not given back to it.
    EXPECT_TRUE(std::none_of(m_pEngine->m_Units.begin(), m_pEngine->m_Units.end(),
                             [](const std::vector<uint8_t>& aUnit) { return aUnit[1] == 120; }));

    // 120 for another document: that document's page keeps the state; nothing is raised or sent.
    session.ClearSent();
    // The document bytes 3, 1, 0, 0 name 0x0103. Its page 2 takes the 6, while page 2 of the
    // master document must still hold the 5 from before.
    m_pEngine->Raise(Unit({1, 120, 0, 3, 1, 0, 0, 2, 0, 8, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_NE(other->GetPage(2)->GetPageChangeState(), nullptr);
    EXPECT_EQ(other->GetPage(2)->GetPageChangeState()[0], 6);
    EXPECT_EQ(m_pDoc->GetPage(2)->GetPageChangeState()[0], 5);
    EXPECT_TRUE(session.SentData().empty());

    // 122 kind 3 becomes a position; a state that is not 8 bytes is not a state.
    struct Case
    {
        std::vector<uint8_t> m_Unit;
        size_t m_StateLength;
    };
    // After the page comes the kind, 3, then the length of the state. The second unit has a
    // consistent length of 5, so a position is sent but without a state. The third promises 8
    // bytes and brings 2, so nothing is sent; size_t(-1) marks that row.
    const Case cases[] = {
        {Unit({1, 122, 0, 2, 1, 0, 0, 1, 0, 3, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 8},
        {Unit({1, 122, 0, 2, 1, 0, 0, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5}), 0},
        {Unit({1, 122, 0, 2, 1, 0, 0, 1, 0, 3, 0, 0, 0, 8, 0, 0, 0, 1, 2}), size_t(-1)}, // cut short
    };
    for (const Case& c : cases) {
        session.ClearSent();
        m_pEngine->Raise(c.m_Unit);
        if (c.m_StateLength == size_t(-1)) {
            EXPECT_TRUE(session.SentData().empty());
            continue;
        }
        ASSERT_EQ(session.SentData().size(), 1u);
        CDsPduSyncV25 got;
        // The archive wants a writable pointer, so the sent bytes are copied into a string of
        // their own, which has to live as long as the archive reads from it.
        std::string bytes = session.SentData()[0].m_bytes;
        CZMMemArchive in(reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
        got.SerializeFromArchive(in);
        EXPECT_EQ(got.GetAction(), 5);
        EXPECT_EQ(got.GetDependsDataLength(), c.m_StateLength);
    }

    // 123: the page's engine data is asked for at once.
    session.m_retrieves.clear();
    // The unit names page 3, whose block the fixture set to 0x42.
    m_pEngine->Raise(Unit({1, 123, 0, 2, 1, 0, 0, 3, 0}));
    ASSERT_EQ(session.m_retrieves.size(), 1u);
    EXPECT_EQ(session.m_retrieves[0].m_block, 0x42u);
    EXPECT_EQ(session.m_retrieves[0].m_priority, kDsRetrieveUrgent);
    // An empty unit is answered with -1 and its null pointer is not followed.
    EXPECT_EQ(m_App.GetPptProvider()->OnPduProcess(0, 0, nullptr), -1);
}

TEST_F(CPptFixture, TheViewFollowsTheDocumentsCommands)
{
    m_pEngine->m_Units.clear();
    // A page change the engine made itself (flag 1) is not handed back.
    CDsDocCmd own(CMD_DOC_PAGE_CHANGE);
    own.m_nDocID = 0x0102;
    own.m_nPageNo = 2;
    own.m_nFlag = 1;
    m_pDoc->OnCommand(own);
    EXPECT_TRUE(m_pEngine->m_Units.empty());
    // The same command with flag 0 does reach the engine. Page 2 has no state here, so the unit
    // ends with a length of 0.
    own.m_nFlag = 0;
    m_pDoc->OnCommand(own);
    ASSERT_EQ(m_pEngine->m_Units.size(), 1u);
    EXPECT_EQ(m_pEngine->m_Units[0], Unit({1, 120, 0, 2, 1, 0, 0, 2, 0, 0, 0, 0, 0}));
    // Activating a document without a current page shows page 1 without a state.
    m_pEngine->m_Units.clear();
    CDsDocCmd change(CMD_DOC_CHANGE);
    change.m_pObject = m_pDoc;
    m_pDoc->OnCommand(change);
    // The order counts: the document is activated first and its page named second.
    ASSERT_EQ(m_pEngine->m_Units.size(), 2u);
    EXPECT_EQ(m_pEngine->m_Units[0], Unit({1, 110, 0, 2, 1, 0, 0, 1}));
    EXPECT_EQ(m_pEngine->m_Units[1], Unit({1, 120, 0, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(DsPptProviderTest, WithoutTheEngineNothingIsSent)
{
    CKwTestSessionBus bus;
    CDsApplication app;
    // What a library without "Instance" leaves.
    app.GetPptProvider()->CreateWith(nullptr, nullptr, nullptr);
    // Calls to a host without an engine return -1 instead of failing on a null pointer.
    EXPECT_FALSE(app.GetPptProvider()->HasEngine());
    EXPECT_EQ(app.GetPptProvider()->GetCurrentPageInfo(3), -1);
    EXPECT_EQ(app.GetPptProvider()->ActiveDocument(1), -1);
    CKwTestSessionBus::CMember& session = bus.Join(0x01200105);
    ASSERT_EQ(app.Attach(&session), 0);
    bus.Pump();
    app.m_nRole = kDsRolePresenter;
    CDsDocument* doc = app.m_DocMgr.CreateDocument(5, kDsDocPresentation, "deck.ppt");
    doc->CreatePage();
    doc->SetCurrentPage(1);
    // Attaching may have sent units of its own; clearing here leaves only what the next call
    // sends.
    session.ClearSent();
    app.GetRemoteView()->Create_Pdu_SyncV25(doc, 0);
    EXPECT_TRUE(session.SentData().empty());
}

TEST_F(CPptFixture, EngineDataThatArrivesIsImportedBeforeThePageChange)
{
    m_App.SetMasterDoc(m_pDoc);
    m_pDoc->SetCurrentPage(2);
    // 5000 equal bytes pack well, so the packed record and the page data can be told apart by
    // size.
    std::vector<uint8_t> slide(5000, 0x3C);
    CDsMemArchive packed;
    ASSERT_EQ(DsWritePackedRecord(packed, slide.data(), static_cast<uint32_t>(slide.size()), DsPagePackLib()), 1);
    m_pEngine->m_Units.clear();
    // The answer names a block, not a page. 0x41 belongs to page 2, the shown page, so an import
    // and then a page change are expected.
    m_App.GetRemoteView()->OnRetrieveShareDataConfirm(0x0102, 0x41, packed.Written().data(),
                                                      static_cast<uint32_t>(packed.Written().size()));
    ASSERT_GE(m_pEngine->m_Units.size(), 2u);
    EXPECT_EQ(m_pEngine->m_Units[0][1], 101);
    // 13 bytes of fields come before the data, so the unit has 5013 bytes: the engine gets the
    // slide unpacked.
    EXPECT_EQ(m_pEngine->m_Units[0].size(), 13u + slide.size());
    EXPECT_EQ(m_pEngine->m_Units.back()[1], 120);
    EXPECT_EQ(m_pDoc->GetPage(2)->GetPageData().size(), slide.size());
    // Data for a page of no presentation page: nothing.
    m_pEngine->m_Units.clear();
    // The fixture's blocks are 0x40 to 0x42, so 0x77 belongs to no page and the valid record is
    // ignored.
    m_App.GetRemoteView()->OnRetrieveShareDataConfirm(0x0102, 0x77, packed.Written().data(),
                                                      static_cast<uint32_t>(packed.Written().size()));
    EXPECT_TRUE(m_pEngine->m_Units.empty());
}
