// The session link between participants on one session bus: what one participant's documents, pages,
// annotations and view position become on the others, what is kept before the link is ready and uploaded after
// the server's enrol information, how page blocks are asked for, and what a peer's units cannot make happen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsBlankPageObject.h"
#include "CDsDocument.h"
#include "CDsEmfObject.h"
#include "CDsPage.h"
#include "CDsRemoteView.h"
#include "CDsViewBase.h"
#include "DsCommands.h"
#include "DsCreateObject.h"
#include "DsPduAll.h"
#include "DsPrivilege.h"
#include "DsTestPictures.h"
#include "KwTestLogProbe.h"
#include "KwTestSessionBus.h"

namespace {

constexpr DWORD kUserA = 0x01200105;
constexpr DWORD kUserB = 0x01200201;
constexpr DWORD kUserC = 0x01200302;
constexpr uint32_t kNoteType = 161;

// An annotation with a payload of its own, as the whiteboard's tools make them.
struct CNote : CDsIDObject
{
    std::vector<uint8_t> m_Payload;
    CNote() : CDsIDObject(kNoteType) {}
    void Draw(const CDsPaintContext&) override {}
    // The form is the common head, a 32-bit count and then the payload. SerializeFromArchive must
    // read the same order.
    int SerializeToArchive(CDsMemArchive& aArchive) override
    {
        WriteHead(aArchive);
        aArchive.WriteU32(static_cast<uint32_t>(m_Payload.size()));
        aArchive.Write(m_Payload.data(), m_Payload.size());
        return 1;
    }
    int SerializeFromArchive(CDsMemArchive& aArchive) override
    {
        uint32_t n = 0;
        // The count comes from outside, so it is checked against what is left before the payload
        // is resized. A false count then costs no large allocation and the object is refused with
        // 0.
        if (!ReadHead(aArchive) || !aArchive.ReadU32(n) || n > aArchive.Remaining())
            return 0;
        m_Payload.resize(n);
        return aArchive.Read(m_Payload.data(), n) ? 1 : 0;
    }
};

// Types other than kNoteType give null, so a test cannot receive an annotation it has no class
// for.
CDsIDObject* MakeNote(uint32_t aType)
{
    return aType == kNoteType ? new CNote() : nullptr;
}

// What the documents raised and passed on, by code.
struct CViewLog : CDsViewBase
{
    // The commands are copies, but m_pObject in them is still a plain pointer: it may be compared
    // or followed only while the page or document it names exists.
    std::vector<CDsDocCmd> m_Raised;
    std::vector<CDsDocCmd> m_Told;
    void OnCmdMessage(CDsDocCmd& aCmd) override { m_Raised.push_back(aCmd); }
    void OnDocNotify(CDsDocCmd& aCmd) override { m_Told.push_back(aCmd); }
    // Searches from the newest entry back, the raised commands before the passed on ones, so a
    // raised command wins even over a later one that was passed on. The result points into a
    // vector and is good only until the next command is logged.
    const CDsDocCmd* Last(uint32_t aCode) const
    {
        for (auto it = m_Raised.rbegin(); it != m_Raised.rend(); ++it)
            if (it->m_nCode == aCode)
                return &*it;
        for (auto it = m_Told.rbegin(); it != m_Told.rend(); ++it)
            if (it->m_nCode == aCode)
                return &*it;
        return nullptr;
    }
};

// One participant: its place on the bus, its view log and its application. m_App is declared after
// m_View and so goes first, while the view that m_pDocView names still exists.
struct CPeer
{
    CPeer(CKwTestSessionBus& aBus, DWORD aUser, const DWORD* aPresenter) : m_Bus(aBus), m_Session(aBus.Join(aUser))
    {
        m_App.m_nNodeID = aUser;
        m_App.m_pDocView = &m_View;
        // The pointer is read at each query, not once. A test can change the fixture's
        // m_nPresenter at any time and all participants see the new presenter at the next
        // question.
        m_App.m_QueryPresenter = [aPresenter] { return *aPresenter; };
    }
    ~CPeer() { m_Bus.Leave(m_Session); }
    CDsRemoteView& Remote() { return *m_App.GetRemoteView(); }
    CDsDocument* Doc(uint32_t aID) { return m_App.m_DocMgr.FindDocument(aID); }

    CKwTestSessionBus& m_Bus;
    CKwTestSessionBus::CMember& m_Session;
    CViewLog m_View;
    CDsApplication m_App;
};

// Units as they travel.
template <class TUnit>
std::string Bytes(TUnit& aUnit, const std::vector<uint8_t>& aExtra = {})
{
    CZMMemArchive archive(4096);
    aUnit.SerializeToArchive(archive);
    if (!aExtra.empty())
        archive.Write(aExtra.data(), static_cast<DWORD>(aExtra.size()));
    // The length is given explicitly because a unit holds zero bytes.
    return std::string(reinterpret_cast<const char*>(archive.GetBuffer()), archive.GetArchiveSize());
}

// The type is in bytes 1 and 2, an odd offset, so it is copied out rather than read through a WORD
// pointer. Fewer than 3 bytes give 0.
WORD TypeOf(const std::string& aBytes)
{
    WORD type = 0;
    if (aBytes.size() >= 3)
        std::memcpy(&type, aBytes.data() + 1, 2);
    return type;
}

// The action follows the first seven bytes; a unit without an eighth byte gives 0.
BYTE ActionOf(const std::string& aBytes)
{
    return aBytes.size() > 7 ? static_cast<BYTE>(aBytes[7]) : 0;
}

struct CDsLinkFixture : ::testing::Test
{
    CKwTestSessionBus m_Bus;
    DWORD m_nPresenter = kUserA;
    // Held by pointer so that the references Join() returns stay good while the vector grows.
    // Declared after the bus and the presenter, since the participants refer to both.
    std::vector<std::unique_ptr<CPeer>> m_Peers;

    // The annotation maker is a global setting, not one of a participant. It is set before anybody
    // joins and taken back in the destructor, so it does not leak into other tests.
    CDsLinkFixture() { DsSetAnnotationMaker(&MakeNote); }
    ~CDsLinkFixture() override
    {
        // The participants go while the maker is still set and the bus still exists.
        m_Peers.clear();
        DsSetAnnotationMaker(nullptr);
    }
    CPeer& Join(DWORD aUser, bool aEncrypt = false)
    {
        m_Peers.push_back(std::make_unique<CPeer>(m_Bus, aUser, &m_nPresenter));
        CPeer& peer = *m_Peers.back();
        // Set before Attach, so the setting is in place when the link is established.
        peer.m_Session.m_options[4354] = aEncrypt ? 1 : 0;
        EXPECT_EQ(peer.m_App.Attach(&peer.m_Session), 0);
        // Delivers what attaching has queued. A test that needs the time before enrolment must not
        // use Join() but build its participant itself.
        m_Bus.Pump();
        return peer;
    }
    // A presenter with the synchronisation switch on.
    CPeer& JoinPresenter(DWORD aUser, bool aEncrypt = false)
    {
        CPeer& peer = Join(aUser, aEncrypt);
        // This is the participant's own idea of its role. Whom the others ask for a position is
        // decided by m_nPresenter, which is kUserA unless a test changes it.
        peer.m_App.m_nRole = kDsRolePresenter;
        peer.m_App.m_bSyncSwitch = 1;
        return peer;
    }
    // A page with a blank or an EMF body, announced to the document's views.
    static CDsPage* AddPage(CDsDocument* aDoc, uint32_t aBodyBlock = 0)
    {
        // The new page gets a blank body for block 0, otherwise a picture whose width depends on
        // the page number: page 1 gives 2100, page 3 gives 2300. Pages can thus be told apart by
        // width.
        CDsPage* page = aDoc->CreatePage();
        if (aBodyBlock == 0) {
            page->PushBlock(new CDsBlankPageObject(), true, 0, 1);
        } else {
            std::vector<uint8_t> emf = Emf(2000 + 100 * page->GetPageNo(), 1000);
            auto* body = new CDsEmfObject();
            body->SetPackedData(emf.data(), static_cast<uint32_t>(emf.size()), nullptr, 0);
            page->SetPageBodyBlock(aBodyBlock);
            page->PushBlock(body, true, 0, 1);
        }
        // Only the first page becomes current by itself, and it does so before the page is
        // announced. A later page has to be made current by the test.
        if (aDoc->GetCurrentPageNo() == 0)
            aDoc->SetCurrentPage(page->GetPageNo());
        CDsDocCmd cmd(CMD_DOC_NEW_PAGE);
        cmd.m_nDocID = aDoc->GetDocID();
        cmd.m_pObject = page;
        aDoc->SendToViews(cmd);
        return page;
    }
};

} // namespace

TEST_F(CDsLinkFixture, EachUnitAPresenterSendsIsAppliedByTheOthers)
{
    CPeer& a = JoinPresenter(kUserA);
    CPeer& b = Join(kUserB);
    // Set together by the first step and used by all later ones; the lambdas capture them by
    // reference.
    CPeer& c = Join(kUserC);
    CDsDocument* board = nullptr;
    uint32_t id = 0;
    CNote* note = nullptr;

    struct Step
    {
        const char* m_Name;
        std::function<void()> m_Act;
        std::function<void(CPeer&)> m_Check;
    };
    // The steps form one story and depend on their order: each works on the document, page and
    // annotation left by those before it. The names give the type and action of the unit that
    // travels.
    const std::vector<Step> steps = {
        {"40/1 new whiteboard",
         [&] {
             board = a.m_App.CreateLocalDocument(kDsDocWhiteboard, "board.wb", "Board");
             a.m_App.SetMasterDoc(board);
             id = board->GetDocID();
         },
         [&](CPeer& p) {
             CDsDocument* doc = p.Doc(id);
             ASSERT_NE(doc, nullptr);
             EXPECT_EQ(doc->GetType(), kDsDocWhiteboard);
             EXPECT_EQ(doc->m_bWhiteboard, 1u);
             // The receivers' copy is not a local document, although it was created as one at the
             // sender, and its owner is the sender's node.
             EXPECT_EQ(doc->m_bLocal, 0u);
             EXPECT_EQ(doc->m_nOwnerNode, kUserA);
             EXPECT_EQ(doc->m_strTitle, "Board");
             EXPECT_EQ(doc->m_nFitMode, 2);
             EXPECT_EQ(doc->GetCurrentPageNo(), 1);
             ASSERT_NE(p.m_View.Last(CMD_PDU_DOC_NEW), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_DOC_NEW)->m_nParam, 0u); // from the presenter
         }},
        {"41/1 new page", [&] { AddPage(board); },
         [&](CPeer& p) {
             ASSERT_EQ(p.Doc(id)->GetPageCount(), 1u);
             ASSERT_NE(p.Doc(id)->GetPage(1)->GetPageBody(), nullptr);
             EXPECT_EQ(p.Doc(id)->GetPage(1)->GetPageBody()->GetObjType(), kDsBodyBlank);
         }},
        {"24/1 annotation",
         [&] {
             note = new CNote();
             note->m_Payload = {1, 2, 3, 4, 5};
             // The annotation is put on the page first and announced afterwards, since its serial
             // and its page are what the receivers will be told.
             board->GetPage(1)->AddObject(note);
             CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION);
             cmd.m_pObject = note;
             board->SendToViews(cmd);
         },
         [&](CPeer& p) {
             CDsPage* page = p.Doc(id)->GetPage(1);
             ASSERT_EQ(page->GetObjectCount(), 1u);
             auto* got = static_cast<CNote*>(page->Objects().front().get());
             EXPECT_EQ(got->m_Payload, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
             EXPECT_NE(p.m_View.Last(CMD_PDU_DOC_ANNOTATION), nullptr);
         }},
        {"24/2 annotation deleted",
         [&] {
             // The command carries the serial and the page instead of the object, so it can
             // describe an annotation that is no longer there.
             CDsAnnotationRemoved removed{note->GetSerial(), board->GetPage(1)};
             CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION_DELETE);
             cmd.m_pObject = &removed;
             board->SendToViews(cmd);
         },
         [&](CPeer& p) {
             // The serial travels: a peer's copy keeps the sender's serial.
             EXPECT_EQ(p.Doc(id)->GetPage(1)->GetObjectCount(), 0u);
         }},
        {"24/7 all annotations cleared",
         [&] {
             CDsDocCmd cmd(CMD_DOC_PAGE_CLEAR_ANNOTATION);
             cmd.m_pObject = board->GetPage(1);
             board->OnCommand(cmd);
         },
         [&](CPeer& p) {
             // The page is already empty after the step before, so the test looks at the raised
             // command; its parameter names the participant who cleared.
             ASSERT_NE(p.m_View.Last(CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION)->m_nParam, kUserA);
         }},
        {"24/3 own annotations cleared",
         [&] {
             CDsDocCmd cmd(CMD_DOC_PAGE_CLEAR_MYANNOTATION);
             cmd.m_pObject = board->GetPage(1);
             board->OnCommand(cmd);
         },
         [&](CPeer& p) { EXPECT_NE(p.m_View.Last(CMD_PDU_DOC_PAGE_CLEAR_MYANNOTATION), nullptr); }},
        {"43/5 view position",
         [&] {
             // The scale is applied only with fit mode 0. The copies start in mode 2, so a change
             // of mode and scale together shows that the position arrived.
             board->m_nFitMode = 0;
             board->m_dZoom = 1.5;
             board->m_nScrollX = 120;
             board->m_nScrollY = 340;
             board->GetPage(1)->SetRotation(90);
             CDsDocCmd cmd(CMD_DOC_VIEW_SYNC);
             cmd.m_pObject = board;
             board->OnCommand(cmd);
         },
         [&](CPeer& p) {
             CDsDocument* doc = p.Doc(id);
             EXPECT_EQ(doc->m_nFitMode, 0);
             EXPECT_DOUBLE_EQ(doc->m_dZoom, 1.5);
             EXPECT_EQ(doc->m_nScrollX, 120u);
             EXPECT_EQ(doc->m_nScrollY, 340u);
             EXPECT_EQ(doc->GetPage(1)->GetRotation(), 90);
             ASSERT_NE(p.m_View.Last(CMD_PDU_VIEW_SYNCV25), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_VIEW_SYNCV25)->m_nFlag, 2u);
         }},
        {"41/4 page switch",
         [&] {
             // AddPage leaves page 1 current, so the switch to page 2 is made explicitly before it
             // is announced.
             AddPage(board);
             board->SetCurrentPage(2);
             CDsDocCmd cmd(CMD_DOC_PAGE_CHANGE);
             cmd.m_nDocID = id;
             cmd.m_nPageNo = 2;
             board->SendToViews(cmd);
         },
         [&](CPeer& p) {
             ASSERT_EQ(p.Doc(id)->GetPageCount(), 2u);
             ASSERT_NE(p.m_View.Last(CMD_PDU_DOC_PAGE_SWITCHTO), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_DOC_PAGE_SWITCHTO)->m_pObject, p.Doc(id)->GetPage(2));
         }},
        {"40/4 document switch",
         [&] {
             CDsDocCmd cmd(CMD_DOC_CHANGE);
             cmd.m_pObject = board;
             board->SendToViews(cmd);
         },
         [&](CPeer& p) {
             ASSERT_NE(p.m_View.Last(CMD_PDU_DOC_SWITCH), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_DOC_SWITCH)->m_nParam, 2u);
             EXPECT_EQ(p.Doc(id)->GetCurrentPageNo(), 2);
         }},
        {"40/3 document closed",
         [&] {
             CDsDocCmd cmd(CMD_DOC_CLOSE);
             cmd.m_nDocID = id;
             board->OnCommand(cmd);
         },
         [&](CPeer& p) {
             ASSERT_NE(p.m_View.Last(CMD_PDU_DOC_CLOSE), nullptr);
             EXPECT_EQ(p.m_View.Last(CMD_PDU_DOC_CLOSE)->m_nDocID, id);
             // Closing a document also withdraws requests for its blocks that are still open; it
             // is the last thing the session is asked to do.
             EXPECT_EQ(p.m_Session.m_calls.back(), "CancelAllRetriveData " + std::to_string(id) + " 1");
         }},
    };
    // The bus is pumped and both receivers are checked before the next step acts, because the
    // checks look at page and object counts that the next step changes.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.m_Name);
        step.m_Act();
        m_Bus.Pump();
        step.m_Check(b);
        step.m_Check(c);
    }
    // Nothing came back to the sender.
    EXPECT_EQ(a.m_View.Last(CMD_PDU_DOC_NEW), nullptr);
}

TEST_F(CDsLinkFixture, AReceivedZoomSetsTheFitModeOrTheScale)
{
    CPeer& b = Join(kUserB);
    CDsPduPDDocumentV25 open(1, kUserA, 9, 0, 1, CKwString("slides.pdf"));
    // Both temporary strings hold the same bytes and live until the end of this statement, so the
    // pointer stays good for the whole call.
    b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(Bytes(open).data()),
                            static_cast<uint32_t>(Bytes(open).size()));
    CDsDocument* doc = b.Doc(9);
    ASSERT_NE(doc, nullptr);
    doc->CreatePage();

    struct Case
    {
        int m_Zoom;
        int m_Mode;
        double m_Scale;
    };
    // Each row starts from mode 0 at scale 0.3.
    const Case cases[] = {{0, 2, 0.3},   {1, 1, 0.3},   {25, 0, 0.25}, {50, 0, 0.5},  {60, 2, 0.3},   {150, 0, 1.5},
                          {400, 0, 4.0}, {401, 0, 0.3}, {500, 0, 0.3}, {999, 0, 0.3}, {1000, 1, 0.3}, {-5, 0, 0.3}};
    // 0 and 60 select fit mode 2, 1 and 1000 select mode 1. 25, 50, 150 and 400 are taken as
    // percent, so 150 gives scale 1.5 in mode 0. 401, 500, 999 and -5 leave mode and scale as they
    // were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Zoom);
        // Reset for each row; otherwise a zoom that changes nothing would show the result of the
        // row before.
        doc->m_nFitMode = 0;
        doc->m_dZoom = 0.3;
        CDsPduSyncV25 sync(5, 9, 1, 2);
        sync.SetZoomFactor(c.m_Zoom);
        std::string bytes = Bytes(sync);
        b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(doc->m_nFitMode, c.m_Mode);
        EXPECT_DOUBLE_EQ(doc->m_dZoom, c.m_Scale);
    }
    // And the other way: the zoom a presenter announces.
    CPeer& a = JoinPresenter(kUserA);
    CDsDocument* mine = a.m_App.CreateLocalDocument(1, "a.emf", "A");
    AddPage(mine, 0x100);
    struct Out
    {
        int m_Mode;
        double m_Scale;
        int m_Zoom;
    };
    // In mode 0 the scale goes out as percent, 1.5 as 150. In modes 1 and 2 the zoom is just the
    // code 1 or 0 and the scale is not sent, which is why a receiver keeps its own.
    for (const Out& o : {Out{0, 1.5, 150}, Out{1, 1.5, 1}, Out{2, 0.5, 0}}) {
        mine->m_nFitMode = o.m_Mode;
        mine->m_dZoom = o.m_Scale;
        a.m_Session.ClearSent();
        // The presenter itself asks with parameter 0 here, so the result is an announcement,
        // action 5, and not a request to somebody else.
        a.Remote().Create_Pdu_SyncV25(mine, 0);
        ASSERT_EQ(a.m_Session.SentData().size(), 1u);
        std::string sent = a.m_Session.SentData()[0].m_bytes;
        CZMMemArchive in(reinterpret_cast<BYTE*>(sent.data()), static_cast<DWORD>(sent.size()), 0);
        CDsPduSyncV25 got;
        got.SerializeFromArchive(in);
        EXPECT_EQ(got.GetAction(), 5);
        EXPECT_EQ(got.GetZoomFactor(), o.m_Zoom);
        EXPECT_EQ(got.GetPageType(), 1u);
    }
}

TEST_F(CDsLinkFixture, ATitleOfThreeHundredBytesKeepsItsFirst256)
{
    CPeer& b = Join(kUserB);
    std::string title(300, 'x');
    // The extension fills places 250 to 253, so a cut at 256 leaves two more letters and the name
    // ends in ".pptxx".
    title.replace(250, 4, ".ppt");
    CDsPduPDDocumentV25 open(1, kUserA, 4, 0, 1, CKwString(title.c_str()));
    std::string bytes = Bytes(open);
    EXPECT_EQ(b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(bytes.data()),
                                      static_cast<uint32_t>(bytes.size())),
              1);
    ASSERT_NE(b.Doc(4), nullptr);
    // The narrow and the wide title are cut at the same length.
    EXPECT_EQ(b.Doc(4)->m_strTitle, title.substr(0, 256));
    EXPECT_EQ(b.Doc(4)->m_wstrTitle.size(), 256u);
    // The cut title ends in ".ppt...": not a presentation name, so the fit mode is the plain one.
    EXPECT_EQ(b.Doc(4)->m_nFitMode, 2);
    // A second unit for the same identifier updates that document.
    CDsPduPDDocumentV25 again(1, kUserA, 4, 0, 1, CKwString("deck.PPTX"));
    bytes = Bytes(again);
    b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()));
    // Document 4 is updated in place: the count stays 1. The upper case ".PPTX" is still
    // recognised as a presentation, which changes the fit mode from 2 to 1.
    EXPECT_EQ(b.m_App.m_DocMgr.GetCount(), 1u);
    EXPECT_EQ(b.Doc(4)->m_nFitMode, 1);
    // No bytes at all.
    EXPECT_EQ(b.Remote().TranslatePDU(kUserA, nullptr, 0), -1);
    // The refused call leaves nothing behind that would count as work in progress.
    EXPECT_EQ(b.Remote().IsIdle(), 1u);
}

TEST_F(CDsLinkFixture, PositionRequestsWaitForThePresentersIdentifierAndAreAnsweredToTheAskerAlone)
{
    CPeer& a = JoinPresenter(kUserA);
    CPeer& b = Join(kUserB);
    CPeer& c = Join(kUserC);
    CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
    a.m_App.SetMasterDoc(doc);
    AddPage(doc, 0x100);
    doc->m_nFitMode = 0;
    doc->m_dZoom = 0.75;
    // The request needs a copy of the document with a current page at the asker, so the
    // announcements have to arrive first.
    m_Bus.Pump();
    CDsDocument* seen = b.Doc(doc->GetDocID());
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(seen->GetCurrentPage(), nullptr);

    // Two requests for the presenter and one for a node the session never names.
    b.Remote().Create_Pdu_SyncV25(seen, 0);
    b.Remote().Create_Pdu_SyncV25(seen, 0);
    // The presenter is read when the request is made. Changing it for one call parks a request for
    // another node, and changing it back does not alter that request.
    m_nPresenter = 0x01200999;
    b.Remote().Create_Pdu_SyncV25(seen, 0);
    m_nPresenter = kUserA;
    // Even requests for kUserA are parked, because the session has not yet been pumped to name its
    // node.
    EXPECT_EQ(b.Remote().ParkedCount(), 3u);
    EXPECT_TRUE(b.m_Session.SentData().empty());
    // The three lists are cleared before the pump, so what follows holds only the requests and
    // their answers.
    b.m_Session.ClearSent();
    a.m_Session.ClearSent();
    c.m_Session.ClearSent();
    m_Bus.Pump();

    // The two requests for kUserA have left; the one for 0x01200999 keeps waiting.
    EXPECT_EQ(b.Remote().ParkedCount(), 1u);
    auto sentByB = b.m_Session.SentData();
    ASSERT_EQ(sentByB.size(), 2u);
    for (const auto& sent : sentByB) {
        EXPECT_EQ(sent.m_dst, kUserA);
        EXPECT_EQ(TypeOf(sent.m_bytes), DS_PDU_SYNC_V25);
        EXPECT_EQ(ActionOf(sent.m_bytes), 3);
    }
    // The presenter answers each with action 4 to the asker, never to the channel.
    auto sentByA = a.m_Session.SentData();
    ASSERT_EQ(sentByA.size(), 2u);
    for (const auto& sent : sentByA) {
        EXPECT_EQ(sent.m_dst, kUserB);
        EXPECT_EQ(ActionOf(sent.m_bytes), 4);
    }
    // The third participant learns nothing of the exchange, which a broadcast answer would have
    // shown.
    EXPECT_EQ(c.m_View.Last(CMD_PDU_VIEW_SYNCV25), nullptr);
    ASSERT_NE(b.m_View.Last(CMD_PDU_VIEW_SYNCV25), nullptr);
    EXPECT_DOUBLE_EQ(seen->m_dZoom, 0.75);

    // Nobody presenting: nothing parked, nothing sent; parameter 2 announces the own position instead.
    m_nPresenter = 0;
    b.m_Session.ClearSent();
    b.Remote().Create_Pdu_SyncV25(seen, 0);
    // The one still parked is the old request for the unknown node, not a new one.
    EXPECT_EQ(b.Remote().ParkedCount(), 1u);
    EXPECT_TRUE(b.m_Session.SentData().empty());
    b.Remote().Create_Pdu_SyncV25(seen, 2);
    ASSERT_EQ(b.m_Session.SentData().size(), 1u);
    EXPECT_EQ(b.m_Session.SentData()[0].m_dst, CKwTestSessionBus::kChannelAll);
    EXPECT_EQ(ActionOf(b.m_Session.SentData()[0].m_bytes), 5);
}

TEST_F(CDsLinkFixture, WorkBeforeEnrolmentIsQueuedAndFlushedAfterTheEnrolInformation)
{
    CPeer& b = Join(kUserB);
    // Built by hand instead of with Join(), which would pump the bus and so finish the enrolment
    // that this test has to hold back.
    m_Peers.push_back(std::make_unique<CPeer>(m_Bus, kUserA, &m_nPresenter));
    CPeer& a = *m_Peers.back();
    a.m_App.m_nRole = kDsRolePresenter;
    ASSERT_EQ(a.m_App.Attach(&a.m_Session), 0);
    // Enrolled at the session, the confirmation not delivered yet.
    a.m_Session.m_enrolledNow = true;
    CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
    a.m_App.SetMasterDoc(doc);
    AddPage(doc, 0x100);
    AddPage(doc, 0x101);
    ASSERT_EQ(a.Remote().PendingSends().size(), 3u); // the document's unit and two bodies
    // The queue keeps the order of the work: the document's unit, kind 1, is in front of the
    // bodies that belong to it.
    EXPECT_EQ(a.Remote().PendingSends().front().m_nKind, 1);
    EXPECT_TRUE(m_Bus.m_store.empty());

    // The first body's send fails at the flush: it stays, the second goes.
    a.m_Session.m_results["SendShareData"] = 10015;
    m_Bus.Pump(); // channels and the confirmation
    EXPECT_EQ(a.m_App.m_bReady, 1u);
    CDsPduEnrollServerInfo info(1, 1, 0, 0);
    m_Bus.FromServer(a.m_Session, Bytes(info));
    // The call count is taken before the pump so that only the calls caused by the flush are
    // compared.
    size_t calls = a.m_Session.m_calls.size();
    m_Bus.Pump(1);
    EXPECT_EQ(a.m_Session.m_calls.size() - calls, 2u);
    EXPECT_EQ(a.Remote().PendingSends().size(), 2u);
    a.m_Session.m_results["SendShareData"] = 0;
    // The same information a second time starts another flush. This time the blocks are accepted
    // and the queue empties.
    m_Bus.FromServer(a.m_Session, Bytes(info));
    m_Bus.Pump();
    EXPECT_TRUE(a.Remote().PendingSends().empty());
    // Blocks are stored under the document's identifier and the block number together.
    EXPECT_EQ(m_Bus.m_store.count(std::make_pair(DWORD(doc->GetDocID()), DWORD(0x100))), 1u);
    EXPECT_EQ(m_Bus.m_store.count(std::make_pair(DWORD(doc->GetDocID()), DWORD(0x101))), 1u);
    // The late announcements reached the other participant.
    ASSERT_NE(b.Doc(doc->GetDocID()), nullptr);
    EXPECT_EQ(b.Doc(doc->GetDocID())->GetPageCount(), 4u); // announced twice by the two uploads
}

TEST_F(CDsLinkFixture, TheUploadAnnouncesByServerFlagAndState)
{
    struct Case
    {
        uint32_t m_Server;
        uint32_t m_State;
        std::vector<std::pair<WORD, BYTE>> m_Units;
        bool m_Kept;
    };
    const Case cases[] = {
        {1, kDsDocClosedKept, {{DS_PDU_PD_DOCUMENT_V25, 3}}, true},
        {0, kDsDocClosedKept, {}, false},
        {0, kDsDocOpen, {{DS_PDU_PD_DOCUMENT_V25, 1}, {DS_PDU_PD_PAGE_V25, 1}}, true},
        {1, kDsDocOpen, {{DS_PDU_PD_PAGE_V25, 1}}, true},
    };
    // Raised before each Join, so every case has a participant of its own without documents from
    // the case before; the first one is 0x01200106.
    DWORD user = kUserA;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.m_Server << "/" << c.m_State);
        CPeer& a = Join(++user);
        CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
        AddPage(doc, 0x100);
        // Flag and state are set directly, after the document and page were created in the usual
        // way, to reach combinations without playing their history.
        doc->m_nServerFlags = c.m_Server;
        doc->m_nState = c.m_State;
        // Creating the document and the page has already sent units; they are dropped so that the
        // list shows the upload alone.
        a.m_Session.ClearSent();
        a.Remote().UploadMyDataToServer();
        std::vector<std::pair<WORD, BYTE>> units;
        for (const auto& sent : a.m_Session.SentData())
            units.emplace_back(TypeOf(sent.m_bytes), ActionOf(sent.m_bytes));
        // The server flag decides whether the document is announced: an open one the server knows
        // sends just its page. A closed document that was kept is closed at the server if known
        // there, and otherwise dropped without a unit.
        EXPECT_EQ(units, c.m_Units);
        EXPECT_EQ(a.m_App.m_DocMgr.GetCount(), c.m_Kept ? 1u : 0u);
    }
    // Nothing to upload: the queues stay as they are.
    CPeer& empty = Join(++user);
    // A null page is accepted and adds no request.
    empty.Remote().Handle_RequstBlockData(nullptr);
    // With the link not ready, the request below is queued instead of going to the session.
    empty.m_App.m_bReady = 0;
    CDsDocument doc(77, 1, "x");
    CDsPage* page = doc.CreatePage();
    page->SetPageBodyBlock(5);
    empty.Remote().Handle_RequstBlockData(page);
    ASSERT_EQ(empty.Remote().PendingRetrieves().size(), 1u);
    empty.Remote().UploadMyDataToServer();
    EXPECT_EQ(empty.Remote().PendingRetrieves().size(), 1u);
}

TEST_F(CDsLinkFixture, BlocksAreAskedForByDistanceAndABodyTakesOnlyOnTheCurrentPage)
{
    CPeer& a = JoinPresenter(kUserA);
    CPeer& b = Join(kUserB);
    CDsDocument* doc = a.m_App.CreateLocalDocument(1, "deck.emf", "Deck");
    a.m_App.SetMasterDoc(doc);
    for (uint32_t i = 0; i < 8; ++i)
        AddPage(doc, 0x200 + i);
    // Requests are recorded but not answered, so the pages stay without bodies and every request
    // can be counted.
    b.m_Session.m_retrieveMode = CKwTestSessionBus::kNever;
    m_Bus.Pump();
    CDsDocument* seen = b.Doc(doc->GetDocID());
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->GetPageCount(), 8u);
    // Each new page asks for its body: the current one urgently, the others high.
    ASSERT_EQ(b.m_Session.m_retrieves.size(), 8u);
    // Page 1 is the current one. Pages and blocks run side by side, index 0 being page 1 with
    // block 0x200.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(b.m_Session.m_retrieves[i].m_block, 0x200 + i);
        EXPECT_EQ(b.m_Session.m_retrieves[i].m_priority, i == 0 ? kDsRetrieveUrgent : kDsRetrieveHigh);
    }
    // A position with flag 4 prefetches every other page by its distance from the current one.
    b.m_Session.m_retrieves.clear();
    CDsDocCmd sync(CMD_PDU_VIEW_SYNCV25);
    sync.m_nDocID = seen->GetDocID();
    sync.m_pObject = seen->GetPage(1);
    // The flag is what turns a position into a prefetch of the whole document.
    sync.m_nFlag = 4;
    b.Remote().OnDocNotify(sync);
    ASSERT_EQ(b.m_Session.m_retrieves.size(), 8u);
    EXPECT_EQ(b.m_Session.m_retrieves[0].m_priority, kDsRetrieveUrgent);
    for (size_t i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.m_Session.m_retrieves[i].m_block, 0x200 + i);
        // With page 1 current, i is also the distance. Distances 1 to 5, pages 2 to 6, are high; 6
        // and 7, pages 7 and 8, are normal.
        EXPECT_EQ(b.m_Session.m_retrieves[i].m_priority, i + 1 < 7 ? kDsRetrieveHigh : kDsRetrieveNormal);
    }

    // Bodies that arrive: the current page's is taken, another page's dropped until that page is shown.
    b.m_Session.m_retrieveMode = CKwTestSessionBus::kAnswer;
    b.Remote().Handle_RequstBlockData(seen->GetPage(1));
    // Page 3 is asked for and answered, but page 1 is current, so the answer has no effect.
    b.Remote().Handle_RequstBlockData(seen->GetPage(3));
    m_Bus.Pump();
    ASSERT_NE(seen->GetPage(1)->GetPageBody(), nullptr);
    EXPECT_EQ(seen->GetPage(1)->GetPageBody()->GetObjType(), 1u);
    EXPECT_EQ(seen->GetPage(3)->GetPageBody(), nullptr);
    // Once the page is current, a new request is needed; the body dropped before is not kept
    // anywhere.
    seen->SetCurrentPage(3);
    b.Remote().Handle_RequstBlockData(seen->GetPage(3));
    EXPECT_EQ(b.m_Session.m_retrieves.back().m_priority, kDsRetrieveUrgent);
    m_Bus.Pump();
    ASSERT_NE(seen->GetPage(3)->GetPageBody(), nullptr);
    EXPECT_EQ(seen->GetPage(3)->GetPageWidth(), doc->GetPage(3)->GetPageWidth());
    // A page with its body asks for nothing more; an empty answer changes nothing.
    size_t asked = b.m_Session.m_retrieves.size();
    b.Remote().Handle_RequstBlockData(seen->GetPage(3));
    EXPECT_EQ(b.m_Session.m_retrieves.size(), asked);
    // The session now answers with no data. Page 4 is made current first, so the body is missing
    // because of the empty answer and not because of the page.
    b.m_Session.m_retrieveMode = CKwTestSessionBus::kEmpty;
    seen->SetCurrentPage(4);
    b.Remote().Handle_RequstBlockData(seen->GetPage(4));
    m_Bus.Pump();
    EXPECT_EQ(seen->GetPage(4)->GetPageBody(), nullptr);
}

TEST_F(CDsLinkFixture, WithConferenceEncryptionBodiesGoThroughTheCipher)
{
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt);
        // Both participants and the stored blocks of the first pass must go, since the second pass
        // uses the same users and block number.
        m_Peers.clear();
        m_Bus.m_store.clear();
        CPeer& a = JoinPresenter(kUserA, encrypt);
        CPeer& b = Join(kUserB, encrypt);
        EXPECT_EQ(a.m_Session.m_options.count(4356), encrypt ? 1u : 0u);
        CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
        a.m_App.SetMasterDoc(doc);
        CDsPage* page = AddPage(doc, 0x100);
        m_Bus.Pump();
        // The block in the store is the cipher's output of the body's bytes, or those bytes.
        CDsMemArchive plainBody;
        // Serialising the same body again gives the bytes the store should hold, which makes the
        // comparison independent of what was sent.
        page->GetPageBody()->SerializeToArchive(plainBody);
        std::string plain(plainBody.Written().begin(), plainBody.Written().end());
        const std::pair<DWORD, DWORD> key(doc->GetDocID(), 0x100);
        ASSERT_EQ(m_Bus.m_store.count(key), 1u);
        // The test client's cipher is a plain Xor, so the expected output can be computed here.
        EXPECT_EQ(m_Bus.m_store[key], encrypt ? CKwTestSessionClient::Xor(plain) : plain);
        ASSERT_NE(b.Doc(doc->GetDocID())->GetPage(1)->GetPageBody(), nullptr);

        // An annotation: its fields clear, its object ciphered.
        auto* note = new CNote();
        note->m_Payload.assign(40, 0x5A);
        page->AddObject(note);
        a.m_Session.ClearSent();
        CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION);
        cmd.m_pObject = note;
        doc->SendToViews(cmd);
        ASSERT_EQ(a.m_Session.SentData().size(), 1u);
        CDsMemArchive objectOut;
        note->SerializeToArchive(objectOut);
        std::string object(objectOut.Written().begin(), objectOut.Written().end());
        // Built with the same values as the announced unit, but without an object behind it, so
        // its bytes are the part that stays readable.
        CDsPduAnnotation head(kNoteType, 1, 1, doc->GetDocID(), note->GetSerial(), kUserA, 0);
        std::string fields = Bytes(head);
        // The fields stay clear so that a receiver can find document and page; only the object
        // behind them is ciphered.
        EXPECT_EQ(a.m_Session.SentData()[0].m_bytes, fields + (encrypt ? CKwTestSessionClient::Xor(object) : object));
        m_Bus.Pump();
        ASSERT_EQ(b.Doc(doc->GetDocID())->GetPage(1)->GetObjectCount(), 1u);
        EXPECT_EQ(b.m_Session.m_decrypts, encrypt ? 1 : 0);

        if (!encrypt)
            continue;
        // A body whose cipher output might not fit the crypt buffer is refused before the session sees it.
        CKwTestLogProbe probe;
        auto* big = new CNote();
        // The payload alone is 20 bytes below the buffer size, but the annotation's head and its
        // count are added to it before the check.
        big->m_Payload.assign(kDsCryptBufferSize - 20, 1);
        page->AddObject(big);
        a.m_Session.ClearSent();
        // Compared again below: an unchanged count shows that the refusal came before the
        // session's cipher was called.
        const int encrypts = a.m_Session.m_encrypts;
        cmd.m_pObject = big;
        doc->SendToViews(cmd);
        EXPECT_TRUE(a.m_Session.SentData().empty());
        EXPECT_EQ(a.m_Session.m_encrypts, encrypts);
        EXPECT_EQ(probe.CountContaining("ERROR: CDsRemoteView::HandleAnnotation. EncryptData Error"), 1u);
        // And one a peer sends: not decrypted, not applied.
        std::string huge = fields + std::string(kDsCryptBufferSize + 1, 'z');
        // The object part is one byte longer than the crypt buffer, the smallest size that does
        // not fit.
        const int decrypts = b.m_Session.m_decrypts;
        b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(huge.data()),
                                static_cast<uint32_t>(huge.size()));
        EXPECT_EQ(b.m_Session.m_decrypts, decrypts);
        EXPECT_EQ(b.Doc(doc->GetDocID())->GetPage(1)->GetObjectCount(), 1u);
    }
}

TEST_F(CDsLinkFixture, AUnitCutShortIsDroppedWithOneErrorLine)
{
    CPeer& b = Join(kUserB);
    CDsPduPDDocumentV25 open(1, kUserA, 4, 0, 1, CKwString("slides.pdf"));
    std::string bytes = Bytes(open);
    CKwTestLogProbe probe;
    // The cuts take away the last byte, the last five bytes, and everything behind the first
    // eight, so the loss falls in the title and in the fields.
    for (size_t cut : {size_t(1), size_t(5), bytes.size() - 8}) {
        SCOPED_TRACE(cut);
        std::string shorter = bytes.substr(0, bytes.size() - cut);
        // The answer is 1 although the unit is dropped: the return value does not tell whether it
        // was applied. The missing document and the error line do.
        EXPECT_EQ(b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(shorter.data()),
                                          static_cast<uint32_t>(shorter.size())),
                  1);
        EXPECT_EQ(b.Doc(4), nullptr);
    }
    EXPECT_EQ(probe.CountContaining("ERROR:"), 3u);
}

TEST_F(CDsLinkFixture, OnlyTheServerTheHostOrThePresenterEmptiesTheDocuments)
{
    CPeer& b = Join(kUserB);
    CDsPduPDDocumentV25 open(1, kUserA, 4, 0, 1, CKwString("slides.pdf"));
    std::string doc = Bytes(open);
    CDsPduSubConfTransferV25 transfer;
    std::string discard = Bytes(transfer);
    // Host and presenter are two different users, so each right is tested by itself.
    b.m_App.m_nHostID = kUserC;
    struct Case
    {
        DWORD m_Source;
        bool m_Emptied;
    };
    // The first sender is none of the three and changes nothing, although its unit is as well
    // formed as the others.
    const Case cases[] = {{0x01200777, false}, {kUserA, true}, {kUserC, true}, {CKwTestSessionBus::kServerID, true}};
    m_nPresenter = kUserA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Source);
        // Every round opens the document again, since a successful transfer has emptied the
        // manager.
        b.Remote().TranslatePDU(kUserA, reinterpret_cast<const uint8_t*>(doc.data()),
                                static_cast<uint32_t>(doc.size()));
        ASSERT_EQ(b.m_App.m_DocMgr.GetCount(), 1u);
        b.Remote().TranslatePDU(c.m_Source, reinterpret_cast<const uint8_t*>(discard.data()),
                                static_cast<uint32_t>(discard.size()));
        EXPECT_EQ(b.m_App.m_DocMgr.GetCount(), c.m_Emptied ? 0u : 1u);
        // Clears what the refused transfer left behind, so each round starts from no documents.
        b.m_App.DiscardAllDocuments();
    }
}

TEST_F(CDsLinkFixture, TheEnrolInformationIsAppliedUntilAForeignUnitOrABodyThatWillNotDecrypt)
{
    CPeer& late = Join(kUserC, true);
    // Documents and pages, then a privilege unit that ends the walk.
    CDsPduPDDocumentV25 one(1, kUserA, 4, 0, 1, CKwString("one.emf"));
    CDsPduPDDocumentV25 two(1, kUserA, 5, 0, 1, CKwString("two.emf"));
    CDsPduPDPageV25 page(1, 1, 0x300, 4, 4200, 5940, 0);
    CDsPduPrivilege privilege;
    CDsPduPDDocumentV25 three(1, kUserA, 6, 0, 1, CKwString("three.emf"));
    // The units follow each other without a separator: the walk finds the next one only by reading
    // the present one to its end. Document 6 comes after the privilege unit and must not appear.
    std::string data = Bytes(one) + Bytes(page) + Bytes(two) + Bytes(privilege) + Bytes(three);
    CDsPduEnrollServerInfo info(0, 1, 5, 0);
    info.SetInfoData(reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 1);
    m_Bus.FromServer(late.m_Session, Bytes(info));
    m_Bus.Pump();
    ASSERT_NE(late.Doc(4), nullptr);
    EXPECT_NE(late.Doc(5), nullptr);
    EXPECT_EQ(late.Doc(6), nullptr);
    // What comes from the server is marked as known there. An upload by this participant would
    // then not announce the document again.
    EXPECT_EQ(late.Doc(4)->m_nServerFlags & 1, 1u);
    ASSERT_EQ(late.Doc(4)->GetPageCount(), 1u);
    EXPECT_EQ(late.Doc(4)->GetPage(1)->GetServerFlags(), 1u);
    EXPECT_EQ(late.Doc(4)->GetCurrentPageNo(), 1);
    ASSERT_NE(late.m_View.Last(CMD_PDU_DOC_NEW), nullptr);
    // Flag 1 on the raised command tells the view that the document came with the enrol
    // information.
    EXPECT_EQ(late.m_View.Last(CMD_PDU_DOC_NEW)->m_nFlag, 1u);
    EXPECT_NE(late.m_View.Last(CMD_PDU_DOC_PAGE_NEW_EX), nullptr);

    // Annotations, ciphered one by one: each decrypts from its object on and the walk goes on after the object.
    auto annotation = [](uint32_t aSerial, uint8_t aFill) {
        CNote note;
        note.m_Payload.assign(6, aFill);
        CDsMemArchive out;
        note.SerializeToArchive(out);
        std::string object(out.Written().begin(), out.Written().end());
        CDsPduAnnotation head(kNoteType, 1, 1, 4, aSerial, kUserA, 0);
        // Each object is ciphered by itself and the fields in front stay clear, the same form that
        // a single annotation has when it is sent.
        return Bytes(head) + CKwTestSessionClient::Xor(object);
    };
    std::string notes = annotation(1, 0x11) + annotation(2, 0x22) + annotation(3, 0x33);
    CDsPduEnrollServerInfo infoNotes(0, 2, 3, 0);
    infoNotes.SetInfoData(reinterpret_cast<const BYTE*>(notes.data()), static_cast<DWORD>(notes.size()), 1);
    m_Bus.FromServer(late.m_Session, Bytes(infoNotes));
    m_Bus.Pump();
    CDsPage* target = late.Doc(4)->GetPage(1);
    ASSERT_EQ(target->GetObjectCount(), 3u);
    // The third payload is right only if the walk found the exact end of the two ciphered objects
    // before it.
    EXPECT_EQ(static_cast<CNote*>(target->Objects().back().get())->m_Payload, (std::vector<uint8_t>(6, 0x33)));
    // A body that does not decrypt ends the walk: where the next unit starts is not known.
    target->RemoveAllObjects();
    CKwTestLogProbe probe;
    // From here on every decryption fails, while the data is the same that was just applied in
    // full.
    late.m_Session.m_decryptResult = 10001;
    m_Bus.FromServer(late.m_Session, Bytes(infoNotes));
    m_Bus.Pump();
    EXPECT_EQ(target->GetObjectCount(), 0u);
    EXPECT_EQ(probe.CountContaining("ERROR: CDsRemoteView::Handle_Pdu_EnrollServerInfo. DecryptData Error"), 1u);
    // Nothing after it is read as a unit.
    EXPECT_EQ(probe.CountContaining("ERROR:"), 1u);
    // Three from the successful walk and one from the failed one: the second and third annotation
    // were not even tried.
    EXPECT_EQ(late.m_Session.m_decrypts, 4);
}

TEST_F(CDsLinkFixture, AnnouncementsFollowTheSwitchThePresenterAndTheLink)
{
    // Joined as an ordinary participant and made presenter by hand, so the synchronisation switch
    // is still off.
    CPeer& a = Join(kUserA);
    a.m_App.m_nRole = kDsRolePresenter;
    // Returns the units sent since the last call and clears the list. Calls that ignore the result
    // just drop the units of the preparation.
    auto sent = [&] {
        std::vector<std::pair<WORD, BYTE>> units;
        for (const auto& s : a.m_Session.SentData())
            units.emplace_back(TypeOf(s.m_bytes), ActionOf(s.m_bytes));
        a.m_Session.ClearSent();
        return units;
    };
    using Units = std::vector<std::pair<WORD, BYTE>>;
    CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
    sent();
    // Page 1 with the switch off: the page only; on: the position too, with document parameter 1.
    AddPage(doc, 0x100);
    EXPECT_EQ(sent(), (Units{{DS_PDU_PD_PAGE_V25, 1}}));
    a.m_App.m_bSyncSwitch = 1;
    CDsDocument* other = a.m_App.CreateLocalDocument(1, "b.emf", "B");
    sent();
    AddPage(other, 0x200);
    // A copy, taken before sent() clears the list, because the position unit is read in full
    // below.
    auto bytes = a.m_Session.SentData();
    EXPECT_EQ(sent(), (Units{{DS_PDU_PD_PAGE_V25, 1}, {DS_PDU_SYNC_V25, 2}}));
    ASSERT_EQ(bytes.size(), 2u);
    CZMMemArchive in(reinterpret_cast<BYTE*>(bytes[1].m_bytes.data()), static_cast<DWORD>(bytes[1].m_bytes.size()), 0);
    CDsPduSyncV25 sync;
    sync.SerializeFromArchive(in);
    EXPECT_EQ(sync.GetDocParam(), 1u);

    // Closing with a next document that has no current page: the close alone.
    CDsDocument* empty = a.m_App.CreateLocalDocument(1, "c.emf", "C");
    sent();
    // The next document has no page, so there is no position to announce for it.
    a.Remote().HandleCloseDocument(doc, empty);
    EXPECT_EQ(sent(), (Units{{DS_PDU_PD_DOCUMENT_V25, 3}}));
    // This next document does have a current page, so its position follows the close, with action
    // 2.
    a.Remote().HandleCloseDocument(doc, other);
    EXPECT_EQ(sent(), (Units{{DS_PDU_PD_DOCUMENT_V25, 3}, {DS_PDU_SYNC_V25, 2}}));

    // Clearing on a page whose document is gone: one error line for each kind, nothing sent.
    {
        CKwTestLogProbe probe;
        // The document exists but was never given to the application's manager, so the page's
        // owner cannot be found there.
        CDsDocument gone(99, 1, "gone");
        CDsPage* page = gone.CreatePage();
        a.Remote().HandleClearAnnotation(page, 0, false);
        a.Remote().HandleClearAnnotation(page, 0, true);
        EXPECT_EQ(probe.CountContaining("ERROR: CDsRemoteView::HandleClearAnnotation. Owner doc is null"), 2u);
        EXPECT_TRUE(sent().empty());
    }

    // A sub-conference transfer leaves out what the manager does not know.
    a.Remote().SendSubConfTransfer({other->GetDocID(), 4711, empty->GetDocID()}, "one", 1, 2, "two", 3, 4);
    bytes = a.m_Session.SentData();
    ASSERT_EQ(bytes.size(), 1u);
    CZMMemArchive tin(reinterpret_cast<BYTE*>(bytes[0].m_bytes.data()), static_cast<DWORD>(bytes[0].m_bytes.size()), 0);
    CDsPduSubConfTransferV25 transfer;
    transfer.SerializeFromArchive(tin);
    EXPECT_EQ(transfer.m_DocumentIds, (std::vector<DWORD>{other->GetDocID(), empty->GetDocID()}));
    EXPECT_EQ(transfer.m_strSecondText, CKwString("two"));
    sent();

    // Detached: local changes send nothing until a client is attached again.
    a.Remote().OnDetach(3);
    EXPECT_EQ(a.m_App.m_bReady, 0u);
    EXPECT_EQ(a.m_App.m_nBroadcastDest, 0u);
    EXPECT_EQ(a.m_Session.m_calls.back(), "OpenWith null");
    // Both a new page and a view position are tried; either would have been sent with the link
    // attached.
    AddPage(other, 0x201);
    CDsDocCmd cmd(CMD_DOC_VIEW_SYNC);
    cmd.m_pObject = other;
    other->OnCommand(cmd);
    EXPECT_TRUE(sent().empty());
}

TEST_F(CDsLinkFixture, AFailedEnrolmentLeavesTheLinkNotReadyAndNewPagesQueued)
{
    m_Peers.push_back(std::make_unique<CPeer>(m_Bus, kUserA, &m_nPresenter));
    CPeer& a = *m_Peers.back();
    // Set before Attach, because the confirmation is delivered during the pump that follows.
    a.m_Session.m_results["EnrollConfirm"] = 20005;
    ASSERT_EQ(a.m_App.Attach(&a.m_Session), 0);
    m_Bus.Pump();
    EXPECT_EQ(a.m_App.m_bReady, 0u);
    a.m_Session.m_enrolledNow = true; // the store would take it: the link is what holds it back
    CDsDocument* doc = a.m_App.CreateLocalDocument(1, "a.emf", "A");
    // The units of creating the document are dropped here; what was queued is kept in the link and
    // not touched by this.
    a.m_Session.ClearSent();
    AddPage(doc, 0x100);
    // The document's unit and the body of its page. The body is last, as kind 0, and carries its
    // block number so that it can be sent later.
    ASSERT_EQ(a.Remote().PendingSends().size(), 2u);
    EXPECT_EQ(a.Remote().PendingSends().back().m_nKind, 0);
    EXPECT_EQ(a.Remote().PendingSends().back().m_nBlock, 0x100u);
    EXPECT_TRUE(m_Bus.m_store.empty());
}
