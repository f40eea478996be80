// Document-sharing units: every type to exact archive bytes and back, the rules of their depends data,
// titles and clones, and the receive dispatcher with the walk over enrolment data and its cap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DsPduAll.h"
#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "QscTestLog.h"

namespace {

typedef std::unique_ptr<CDsPduBase> DsPtr;

std::string DsBytes(CDsPduBase& aPdu)
{
    CZMMemArchive archive(4096);
    EXPECT_EQ(1, aPdu.SerializeToArchive(archive));
    EXPECT_TRUE(archive.IsGood());
    return std::string(reinterpret_cast<const char*>(archive.GetBuffer()), archive.GetArchiveSize());
}

// Reads aBytes into aPdu through an archive over them; true when the archive held the unit whole and every
// byte was read.
bool DsRead(const std::string& aBytes, CDsPduBase& aPdu)
{
    std::string copy = aBytes;
    CZMMemArchive archive(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), 0);
    EXPECT_EQ(1, aPdu.SerializeFromArchive(archive));
    return archive.IsGood() && archive.GetRemaining() == 0;
}

std::string Depends(const BYTE* aData, DWORD aLength)
{
    return aData ? std::string(reinterpret_cast<const char*>(aData), aLength) : std::string();
}

const BYTE kDepends24[24] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 6, 0, 0, 0};

struct DsCase
{
    const char* name;
    std::function<DsPtr()> make;
    std::function<DsPtr()> empty; // a unit to read into
    std::string hex;
    std::function<void(const CDsPduBase&)> check;
};

std::vector<DsCase> DsCases()
{
    std::vector<DsCase> cases;
    cases.push_back({"enrolment 21",
                     [] {
                         auto pdu = std::make_unique<CDsPduEnrollServerInfo>(0, 1, 3, 0x0a);
                         pdu->SetUserNodeID(5);
                         pdu->SetInfoData(reinterpret_cast<const BYTE*>("xyz"), 3, 1);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduEnrollServerInfo()); },
                     "02 15 00 05 00 00 00 01 00 03 00 00 00 0a 00 00 00 03 00 00 00 78 79 7a",
                     [](const CDsPduBase& g) {
                         const auto& u = static_cast<const CDsPduEnrollServerInfo&>(g);
                         EXPECT_EQ(1, u.GetDataType());
                         EXPECT_EQ(0, u.GetAttention());
                         EXPECT_EQ(3u, u.GetDataCount());
                         EXPECT_EQ("xyz", Depends(u.GetInfoData(), u.GetDataLength()));
                     }});
    cases.push_back({"document 22 opened", [] { return DsPtr(new CDsPduPDDocument(1, 7, 8, 9, -4, "Ti")); },
                     [] { return DsPtr(new CDsPduPDDocument()); },
                     "02 16 00 07 00 00 00 01 08 00 00 00 09 00 00 00 fc ff ff ff 02 00 00 00 54 69",
                     [](const CDsPduBase& g) {
                         EXPECT_EQ(-4, static_cast<const CDsPduPDDocument&>(g).GetDocType());
                         EXPECT_EQ("Ti", static_cast<const CDsPduPDDocument&>(g).GetTitle());
                     }});
    cases.push_back({"document 22 closed", [] { return DsPtr(new CDsPduPDDocument(3, 7, 8, 9, -4, "Ti")); },
                     [] { return DsPtr(new CDsPduPDDocument()); }, "02 16 00 07 00 00 00 03 08 00 00 00 09 00 00 00",
                     [](const CDsPduBase& g) { EXPECT_EQ("", static_cast<const CDsPduPDDocument&>(g).GetTitle()); }});
    cases.push_back({"document 40 opened",
                     [] {
                         auto pdu = std::make_unique<CDsPduPDDocumentV25>(1, 7, 8, 9, 2, "T");
                         pdu->SetPageTotalCount(12);
                         pdu->SetDependsDataInfo(reinterpret_cast<const BYTE*>("dd"), 2, 1);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduPDDocumentV25()); },
                     "02 28 00 07 00 00 00 01 08 00 00 00 09 00 00 00 0c 00 00 00 00 00 00 00 02 00 00 00 64 64 "
                     "02 00 00 00 01 00 00 00 54",
                     [](const CDsPduBase& g) {
                         const auto& u = static_cast<const CDsPduPDDocumentV25&>(g);
                         EXPECT_EQ(12u, u.GetPageTotalCount());
                         EXPECT_EQ("dd", Depends(u.GetDependsData(), u.GetDependsDataLength()));
                         EXPECT_EQ(2, u.GetDocType());
                     }});
    cases.push_back({"document 40 closed", [] { return DsPtr(new CDsPduPDDocumentV25(3, 7, 8, 9)); },
                     [] { return DsPtr(new CDsPduPDDocumentV25()); },
                     "02 28 00 07 00 00 00 03 08 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                     [](const CDsPduBase&) {}});
    cases.push_back({"page 23",
                     [] {
                         auto pdu = std::make_unique<CDsPduPDPage>(1, 2, 3, 4, 640, 480, 0x0b);
                         pdu->SetPageDataSize(100);
                         pdu->SetDependsDataInfo(reinterpret_cast<const BYTE*>("p"), 1, 1);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduPDPage()); },
                     "02 17 00 00 00 00 00 01 02 00 00 00 03 00 00 00 04 00 00 00 80 02 00 00 e0 01 00 00 64 00 00 00 "
                     "0b 00 00 00 01 00 00 00 70",
                     [](const CDsPduBase& g) {
                         EXPECT_EQ(480u, static_cast<const CDsPduPDPage&>(g).GetPageHeight());
                         EXPECT_EQ(100u, static_cast<const CDsPduPDPage&>(g).GetPageDataSize());
                     }});
    cases.push_back({"page 41",
                     [] {
                         auto pdu = std::make_unique<CDsPduPDPageV25>(4, 2, 3, 4, 640, 480, 0x0b);
                         pdu->SetUserNodeID(5);
                         pdu->SetPptBlockID(0x11);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduPDPageV25()); },
                     "02 29 00 05 00 00 00 04 02 00 00 00 03 00 00 00 04 00 00 00 80 02 00 00 e0 01 00 00 00 00 00 00 "
                     "11 00 00 00 00 00 00 00 0b 00 00 00 00 00 00 00",
                     [](const CDsPduBase& g) {
                         EXPECT_EQ(0x11u, static_cast<const CDsPduPDPageV25&>(g).GetPptBlockID());
                         EXPECT_EQ(640u, static_cast<const CDsPduPDPageV25&>(g).GetPageWidth());
                     }});
    // The annotation type comes first in the constructor and last but one on the wire.
    cases.push_back({"annotation 24", [] { return DsPtr(new CDsPduAnnotation(9, 1, 2, 3, 4, 5, 6)); },
                     [] { return DsPtr(new CDsPduAnnotation()); },
                     "02 18 00 00 00 00 00 01 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 09 00 00 00 06 00 00 00",
                     [](const CDsPduBase& g) {
                         EXPECT_EQ(9u, static_cast<const CDsPduAnnotation&>(g).GetAnnoType());
                         EXPECT_EQ(5u, static_cast<const CDsPduAnnotation&>(g).GetUserNodID());
                     }});
    cases.push_back({"viewing 25", [] { return DsPtr(new CDsPduPDViewing(1, 2, 3, 4)); },
                     [] { return DsPtr(new CDsPduPDViewing()); },
                     "02 19 00 00 00 00 00 01 02 00 00 00 03 00 00 00 04 00 00 00", [](const CDsPduBase&) {}});
    cases.push_back({"sync 26",
                     [] {
                         auto pdu = std::make_unique<CDsPduSync>(2, 3, 4, 5);
                         pdu->SetZoomFactor(-1);
                         pdu->SetHScrollBar(6);
                         pdu->SetVScrollBar(7);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduSync()); },
                     "02 1a 00 00 00 00 00 02 03 00 00 00 04 00 00 00 ff ff ff ff 06 00 00 00 07 00 00 00 05 00 00 00",
                     [](const CDsPduBase& g) { EXPECT_EQ(-1, static_cast<const CDsPduSync&>(g).GetZoomFactor()); }});
    cases.push_back({"privilege 27", [] { return DsPtr(new CDsPduPrivilege(1, 0x80, 7, 8)); },
                     [] { return DsPtr(new CDsPduPrivilege()); },
                     "02 1b 00 00 00 00 00 01 80 00 00 00 07 00 00 00 08 00 00 00",
                     [](const CDsPduBase& g) { EXPECT_EQ(7u, static_cast<const CDsPduPrivilege&>(g).GetNodeID()); }});
    cases.push_back({"sync 39",
                     [] {
                         auto pdu = std::make_unique<CDsPduSyncEx>(2, 3, 4, 5);
                         pdu->SetAngle(90);
                         pdu->SetReserve1(6);
                         pdu->SetReserve2(7);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduSyncEx()); },
                     "02 27 00 00 00 00 00 02 03 00 00 00 04 00 00 00 5a 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00",
                     [](const CDsPduBase& g) { EXPECT_EQ(90u, static_cast<const CDsPduSyncEx&>(g).GetAngle()); }});
    cases.push_back({"sub-conference transfer 42",
                     [] {
                         auto pdu = std::make_unique<CDsPduSubConfTransferV25>();
                         pdu->m_DocumentIds = {3, 4};
                         pdu->m_strFirstText = "a";
                         pdu->m_wFirstPair1 = 1;
                         pdu->m_wFirstPair2 = 2;
                         pdu->m_wSecondPair2 = 5;
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduSubConfTransferV25()); },
                     "02 2a 00 00 00 00 00 01 00 00 00 00 00 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 01 00 61 "
                     "01 00 02 00 00 00 00 00 05 00",
                     [](const CDsPduBase& g) {
                         EXPECT_EQ(2u, static_cast<const CDsPduSubConfTransferV25&>(g).m_DocumentIds.size());
                     }});
    cases.push_back({"sync 43",
                     [] {
                         auto pdu = std::make_unique<CDsPduSyncV25>(2, 3, 4, 5);
                         pdu->SetAngle(1);
                         pdu->SetZoomFactor(2);
                         pdu->SetHScrollBar(3);
                         pdu->SetVScrollBar(4);
                         pdu->SetReserve1(6);
                         pdu->SetReserve2(7);
                         pdu->SetPageType(8);
                         pdu->SetDependsDataInfo(reinterpret_cast<const BYTE*>("12345678"), 8, 1);
                         return DsPtr(pdu.release());
                     },
                     [] { return DsPtr(new CDsPduSyncV25()); },
                     "02 2b 00 00 00 00 00 02 03 00 00 00 04 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 "
                     "05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 08 00 00 00 31 32 33 34 35 36 37 38",
                     [](const CDsPduBase& g) {
                         const auto& u = static_cast<const CDsPduSyncV25&>(g);
                         EXPECT_EQ(8u, u.GetPageType());
                         EXPECT_EQ("12345678", Depends(u.GetDependsData(), u.GetDependsDataLength()));
                     }});
    return cases;
}

// Records what the dispatcher hands over.
class CDsRecordingSink : public IDsPduSink
{
public:
    void OnDsPdu(CDsPduBase& aPdu, CZMArchive& aArchive, const CDsPduEnrollServerInfo* aEnroll) override
    {
        m_Types.push_back(aPdu.GetPduType());
        m_InEnroll.push_back(aEnroll != nullptr);
        m_Remaining.push_back(aArchive.GetRemaining());
        if (m_bReadObjects && aPdu.GetPduType() == DS_PDU_ANNOTATION &&
            static_cast<const CDsPduAnnotation&>(aPdu).GetAction() == 1) {
            // The annotation object: here a counted string.
            CKwString object;
            aArchive >> object;
            m_Objects.push_back(object);
        }
    }
    void OnSubConfTransfer(const CDsPduBase& aHead) override { m_Types.push_back(aHead.GetPduType()); }

    std::vector<WORD> m_Types;
    std::vector<bool> m_InEnroll;
    std::vector<DWORD> m_Remaining;
    std::vector<CKwString> m_Objects;
    bool m_bReadObjects = true;
};

int Dispatch(const std::string& aBytes, IDsPduSink& aSink)
{
    return CDsPduDispatcher::Dispatch(reinterpret_cast<const BYTE*>(aBytes.data()), static_cast<DWORD>(aBytes.size()),
                                      aSink);
}

std::string EnrollBytes(BYTE aAttention, const std::string& aInfo)
{
    CDsPduEnrollServerInfo enroll(aAttention, 1, 0, 0);
    enroll.SetInfoData(reinterpret_cast<const BYTE*>(aInfo.data()), static_cast<DWORD>(aInfo.size()), 0);
    return DsBytes(enroll);
}

} // namespace

TEST(CDsPduTest, EveryTypeSerialisesToItsBytesAndReadsBack)
{
    std::set<WORD> covered;
    for (const DsCase& c : DsCases()) {
        SCOPED_TRACE(c.name);
        DsPtr sent = c.make();
        covered.insert(sent->GetPduType());
        const std::string bytes = DsBytes(*sent);
        EXPECT_EQ(c.hex, QscHex(bytes));
        DsPtr got = c.empty();
        ASSERT_TRUE(DsRead(bytes, *got));
        EXPECT_EQ(sent->GetPduType(), got->GetPduType());
        EXPECT_EQ(sent->GetUserNodeID(), got->GetUserNodeID());
        EXPECT_EQ(2, got->GetVersion());
        c.check(*got);
        EXPECT_EQ(c.hex, QscHex(DsBytes(*got)));
    }
    EXPECT_EQ((std::set<WORD>{21, 22, 23, 24, 25, 26, 27, 39, 40, 41, 42, 43}), covered);
}

TEST(CDsPduTest, HeadAndReservedWord)
{
    CDsPduPDPageV25 page(1, 0, 0, 0, 0, 0, 0);
    page.SetUserNodeID(5);
    page.SetReserved(0xDEAD);
    page.SetDependsDataInfo(kDepends24, 24, 1);
    const std::string bytes = DsBytes(page);
    EXPECT_EQ("02 29 00 05 00 00 00", QscHex(bytes.substr(0, 7)));

    CDsPduPDPageV25 got;
    got.SetReserved(77);
    ASSERT_TRUE(DsRead(bytes, got));
    EXPECT_EQ(77u, got.GetReserved()) << "the reserved word never travels";

    // The empty constructors set the type only for some units; reading fills it in.
    EXPECT_EQ(0, CDsPduPDDocument().GetPduType());
    EXPECT_EQ(0, CDsPduPDDocumentV25().GetPduType());
    EXPECT_EQ(0, CDsPduPDPage().GetPduType());
    EXPECT_EQ(41, CDsPduPDPageV25().GetPduType());
    EXPECT_EQ(24, CDsPduAnnotation().GetPduType());
    EXPECT_EQ(0, CDsPduPrivilege().GetPduType());
    EXPECT_EQ(43, CDsPduSyncV25().GetPduType());
}

TEST(CDsPduTest, DocumentTitleAndDocType)
{
    // Action 2 carries a doc type, yet GetDocType answers only for action 1.
    CDsPduPDDocumentV25 changed(2, 1, 2, 3, 6, "abc");
    CDsPduPDDocumentV25 got;
    ASSERT_TRUE(DsRead(DsBytes(changed), got));
    EXPECT_EQ(2, got.GetAction());
    EXPECT_EQ(0, got.GetDocType());
    EXPECT_EQ("abc", got.GetTitle());

    // A title is read up to its first zero byte.
    CDsPduPDDocument zero(1, 1, 2, 3, 6, std::string("ab\0cd", 5));
    CDsPduPDDocument back;
    ASSERT_TRUE(DsRead(DsBytes(zero), back));
    EXPECT_EQ("ab", back.GetTitle());
}

TEST(CDsPduTest, NewPageDependsLengthIsLoggedAndTravels)
{
    const std::string thirty(30, 'd');
    CDsPduPDPageV25 page(1, 1, 2, 3, 4, 5, 6);
    page.SetDependsDataInfo(reinterpret_cast<const BYTE*>(thirty.data()), 30, 1);
    CQscLogProbe log;
    const std::string bytes = DsBytes(page);
    EXPECT_EQ(1u, log.Count("ERROR: CDsPduPDPageV25::SerializeToArchive, lenght: 30"));
    CDsPduPDPageV25 got;
    ASSERT_TRUE(DsRead(bytes, got));
    EXPECT_EQ(1u, log.Count("ERROR: CDsPduPDPageV25::SerializeFromArchive, lenght: 30"));
    EXPECT_EQ(thirty, Depends(got.GetDependsData(), got.GetDependsDataLength()));

    // The length check is for action 1 alone, and 24 bytes pass silently.
    CQscLogProbe quiet;
    CDsPduPDPageV25 shown(4, 1, 2, 3, 4, 5, 6);
    shown.SetDependsDataInfo(reinterpret_cast<const BYTE*>(thirty.data()), 30, 1);
    DsBytes(shown);
    CDsPduPDPageV25 fresh(1, 1, 2, 3, 4, 5, 6);
    fresh.SetDependsDataInfo(kDepends24, 24, 1);
    DsBytes(fresh);
    EXPECT_EQ(0u, quiet.CountContaining("lenght"));
    EXPECT_EQ(1u, quiet.Count("info: SetDependsDataInfo, Length = 24, Count = 9"));
}

TEST(CDsPduTest, DependsDataSetters)
{
    const BYTE first[3] = {1, 2, 3};
    const BYTE second[2] = {4, 5};
    struct Case
    {
        const char* name;
        std::function<std::string(const BYTE*, DWORD)> afterSet; // set first, then (data, len); what is held
        const BYTE* data;
        DWORD length;
        std::string held;
    };
    const auto page25 = [&first](const BYTE* aData, DWORD aLen) {
        CDsPduPDPageV25 pdu(4, 0, 0, 0, 0, 0, 0);
        pdu.SetDependsDataInfo(first, 3, 1);
        pdu.SetDependsDataInfo(aData, aLen, 1);
        return Depends(pdu.GetDependsData(), pdu.GetDependsDataLength());
    };
    const auto sync25 = [&first](const BYTE* aData, DWORD aLen) {
        CDsPduSyncV25 pdu(2, 0, 0, 0);
        pdu.SetDependsDataInfo(first, 3, 1);
        pdu.SetDependsDataInfo(aData, aLen, 1);
        return Depends(pdu.GetDependsData(), pdu.GetDependsDataLength());
    };
    const auto page23 = [&first](const BYTE* aData, DWORD aLen) {
        CDsPduPDPage pdu(1, 0, 0, 0, 0, 0, 0);
        pdu.SetDependsDataInfo(first, 3, 1);
        pdu.SetDependsDataInfo(aData, aLen, 1);
        return Depends(pdu.GetDependsData(), pdu.GetDependsDataLength());
    };
    const auto enroll = [&first](const BYTE* aData, DWORD aLen) {
        CDsPduEnrollServerInfo pdu(0, 1, 0, 0);
        pdu.SetInfoData(first, 3, 1);
        pdu.SetInfoData(aData, aLen, 1); // the first copy must not leak (sanitizer build)
        return Depends(pdu.GetInfoData(), pdu.GetDataLength());
    };
    const Case cases[] = {
        {"page 41, zero length keeps", page25, second, 0, "\x01\x02\x03"},
        {"page 41, null keeps", page25, nullptr, 2, "\x01\x02\x03"},
        {"page 41, new data", page25, second, 2, "\x04\x05"},
        {"sync 43, zero length leaves none", sync25, second, 0, ""},
        {"sync 43, new data", sync25, second, 2, "\x04\x05"},
        {"page 23, new data", page23, second, 2, "\x04\x05"},
        {"page 23, zero length leaves none", page23, second, 0, ""},
        {"enrolment, new data", enroll, second, 2, "\x04\x05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.held, c.afterSet(c.data, c.length));
    }

    // Without the copy flag the unit points at the caller's bytes.
    CDsPduSyncV25 pointing(2, 0, 0, 0);
    pointing.SetDependsDataInfo(second, 2, 0);
    EXPECT_EQ(second, pointing.GetDependsData());
}

TEST(CDsPduTest, ClonesAndCopiesOwnTheirData)
{
    CDsPduPDPageV25 page(1, 2, 3, 4, 800, 600, 5);
    page.SetUserNodeID(9);
    page.SetReserved(3);
    page.SetDependsDataInfo(kDepends24, 24, 0);
    std::unique_ptr<CDsPduBase> pageClone(page.Clone());
    const auto& pc = static_cast<const CDsPduPDPageV25&>(*pageClone);
    EXPECT_EQ(800u, pc.GetPageWidth());
    EXPECT_EQ(9u, pc.GetUserNodeID());
    EXPECT_EQ(0u, pc.GetReserved());
    EXPECT_NE(page.GetDependsData(), pc.GetDependsData()) << "a private copy";
    EXPECT_EQ(Depends(kDepends24, 24), Depends(pc.GetDependsData(), pc.GetDependsDataLength()));

    CDsPduPDDocumentV25 doc(1, 9, 2, 3, 4, "title");
    doc.SetReserved(3);
    doc.SetPageTotalCount(7);
    doc.SetDependsDataInfo(kDepends24, 8, 1);
    std::unique_ptr<CDsPduBase> docClone(doc.Clone());
    const auto& dc = static_cast<const CDsPduPDDocumentV25&>(*docClone);
    EXPECT_EQ("title", dc.GetTitle());
    EXPECT_EQ(7u, dc.GetPageTotalCount());
    EXPECT_EQ(3u, dc.GetReserved());
    EXPECT_NE(doc.GetDependsData(), dc.GetDependsData());

    // A plain copy copies owned data instead of sharing it, so both can be destroyed.
    CDsPduSyncV25 sync(2, 0, 0, 0);
    sync.SetDependsDataInfo(kDepends24, 8, 1);
    CDsPduSyncV25 copy(sync);
    EXPECT_NE(sync.GetDependsData(), copy.GetDependsData());
    copy = sync;
    EXPECT_NE(sync.GetDependsData(), copy.GetDependsData());
}

TEST(CDsPduTest, ReadersRefuseLengthsBeyondTheData)
{
    struct Case
    {
        const char* name;
        std::function<DsPtr()> empty;
        std::string hex;
    };
    const Case cases[] = {
        {"depends data of 4 GiB", [] { return DsPtr(new CDsPduSyncV25()); },
         "02 2b 00 00 00 00 00 02 03 00 00 00 04 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 "
         "00 06 00 00 00 07 00 00 00 08 00 00 00 ff ff ff ff 31"},
        {"info data longer than the unit", [] { return DsPtr(new CDsPduEnrollServerInfo()); },
         "02 15 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 10 00 00 00 78"},
        {"title longer than the unit", [] { return DsPtr(new CDsPduPDDocument()); },
         "02 16 00 00 00 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00 ff ff ff 7f 41"},
        {"document ids beyond the unit", [] { return DsPtr(new CDsPduSubConfTransferV25()); },
         "02 2a 00 00 00 00 00 01 00 00 00 00 00 00 00 00 ff ff ff 3f 01 00 00 00"},
        {"head cut short", [] { return DsPtr(new CDsPduAnnotation()); }, "02 18 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsPtr pdu = c.empty();
        EXPECT_FALSE(DsRead(QscBytes(c.hex), *pdu));
    }
}

TEST(CDsPduTest, DispatcherHandsOverReadsWholeOrDrops)
{
    CDsPduAnnotation added(3, 1, 2, 3, 4, 5, 6);
    CZMMemArchive withObject;
    added.SerializeToArchive(withObject);
    withObject << CKwString("object");
    const std::string annotation(reinterpret_cast<const char*>(withObject.GetBuffer()), withObject.GetArchiveSize());
    CDsPduSubConfTransferV25 transfer;
    CDsPduSyncV25 badSync(2, 0, 0, 0);
    badSync.SetDependsDataInfo(kDepends24, 24, 1);
    std::string cutSync = DsBytes(badSync);
    cutSync.resize(cutSync.size() - 1);
    CDsPduPDPage oldPage(1, 0, 0, 0, 0, 0, 0);
    CDsPduPDDocument oldDocument(3, 0, 0, 0);

    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
        std::vector<WORD> types;
        const char* logLine;
    };
    const Case cases[] = {
        {"annotation with its object", annotation, 0, {24}, nullptr},
        {"sub-conference transfer, by its head", DsBytes(transfer), 0, {42}, nullptr},
        {"older page, logged and handled",
         DsBytes(oldPage),
         0,
         {23},
         "ERROR: CDsRemoteView::TranslatePDU. Now current version is Conference 2.5, this PDU is not belonging to "
         "conf2.5"},
        {"older document, ignored", DsBytes(oldDocument), 0, {}, nullptr},
        {"sync cut inside its depends data",
         cutSync,
         10001,
         {},
         "ERROR: CDsPduDispatcher::Dispatch, unit dropped, type=43"},
        {"head cut short",
         QscBytes("02 29 00 05"),
         10001,
         {},
         "ERROR: CDsPduDispatcher::Dispatch, unit dropped, type=41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQscLogProbe log;
        CDsRecordingSink sink;
        EXPECT_EQ(c.result, Dispatch(c.bytes, sink));
        EXPECT_EQ(c.types, sink.m_Types);
        if (c.logLine) {
            EXPECT_EQ(1u, log.CountContaining(c.logLine)) << c.logLine;
        }
    }

    CDsRecordingSink sink;
    ASSERT_EQ(0, Dispatch(annotation, sink));
    ASSERT_EQ(1u, sink.m_Objects.size());
    EXPECT_EQ("object", sink.m_Objects[0]) << "the archive is handed over right after the unit";

    CQscLogProbe log;
    EXPECT_EQ(10008, CDsPduDispatcher::Dispatch(nullptr, 4, sink));
    EXPECT_EQ(1u, log.Count("ERROR: CDsPduDispatcher::Dispatch, no data"));
    {
        // The archive's first buffer is the first allocation, the unit the second.
        CKwTestAllocFail fail(1);
        EXPECT_EQ(10007, Dispatch(annotation, sink));
        EXPECT_TRUE(fail.Fired());
    }
}

TEST(CDsPduTest, EnrolmentDataIsWalkedUnitAfterUnit)
{
    CDsPduPDDocumentV25 doc(1, 1, 2, 3, 4, "d");
    CDsPduPDPageV25 page(1, 1, 2, 3, 4, 5, 6);
    page.SetDependsDataInfo(kDepends24, 24, 1);
    CDsPduPDPage oldPage(1, 1, 2, 3, 4, 5, 6);
    const std::string info = DsBytes(doc) + DsBytes(page) + DsBytes(oldPage);

    CDsRecordingSink sink;
    ASSERT_EQ(0, Dispatch(EnrollBytes(0, info), sink));
    EXPECT_EQ((std::vector<WORD>{21, 40, 41, 23}), sink.m_Types);
    EXPECT_EQ((std::vector<bool>{false, true, true, true}), sink.m_InEnroll);
    EXPECT_EQ(0u, sink.m_Remaining[0]) << "the enrolment unit is read up to the end of its info data";

    // Attention 1: the info data is not walked.
    CDsRecordingSink attention;
    ASSERT_EQ(0, Dispatch(EnrollBytes(1, info), attention));
    EXPECT_EQ((std::vector<WORD>{21}), attention.m_Types);

    // Annotations with their objects, read by the sink in turn.
    CDsPduAnnotation added(3, 1, 2, 3, 4, 5, 6);
    CZMMemArchive run;
    for (int i = 0; i < 3; ++i) {
        added.SerializeToArchive(run);
        run << CKwString("obj" + std::to_string(i));
    }
    CDsPduEnrollServerInfo annotations(0, 2, 3, 0);
    annotations.SetInfoData(run.GetBuffer(), run.GetArchiveSize(), 0);
    CDsRecordingSink objects;
    EXPECT_EQ(3u, CDsPduDispatcher::DispatchEnrollData(annotations, objects));
    EXPECT_EQ((std::vector<CKwString>{"obj0", "obj1", "obj2"}), objects.m_Objects);
}

TEST(CDsPduTest, EnrolmentWalkStopsAtItsCapAndAtBadUnits)
{
    CDsPduAnnotation plain(3, 0, 2, 3, 4, 5, 6);
    const std::string one = DsBytes(plain);
    std::string many;
    for (DWORD i = 0; i < CDsPduDispatcher::MAX_ENROLL_UNITS + 1; ++i) {
        many += one;
    }
    CDsPduEnrollServerInfo enroll(0, 2, 0, 0);
    enroll.SetInfoData(reinterpret_cast<const BYTE*>(many.data()), static_cast<DWORD>(many.size()), 0);
    CQscLogProbe log;
    CDsRecordingSink sink;
    EXPECT_EQ(5000u, CDsPduDispatcher::DispatchEnrollData(enroll, sink));
    EXPECT_EQ(5000u, sink.m_Types.size());
    EXPECT_EQ(1u, log.CountContaining("WARN: CDsPduDispatcher::DispatchEnrollData, stopped after 5000 units, left=32"));

    struct Case
    {
        const char* name;
        std::string info;
        DWORD handed;
        const char* logLine;
    };
    CDsPduEnrollServerInfo nested(0, 1, 0, 0);
    CDsPduSync older(2, 0, 0, 0);
    const Case cases[] = {
        {"a unit cut short", one + one.substr(0, 20), 1, "DispatchEnrollData, bad unit, type=24 at=32 rv=10001"},
        {"an enrolment unit inside", one + DsBytes(nested), 1, "DispatchEnrollData, bad unit, type=21 at=32 rv=10011"},
        {"a type that is not read", DsBytes(older) + one, 0, "DispatchEnrollData, bad unit, type=26 at=0 rv=10011"},
        {"bytes too few for a head", one + "\x02\x18", 1, "DispatchEnrollData, bad unit, type=24 at=32 rv=10001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDsPduEnrollServerInfo unit(0, 1, 0, 0);
        unit.SetInfoData(reinterpret_cast<const BYTE*>(c.info.data()), static_cast<DWORD>(c.info.size()), 0);
        CQscLogProbe probe;
        CDsRecordingSink bad;
        EXPECT_EQ(c.handed, CDsPduDispatcher::DispatchEnrollData(unit, bad));
        EXPECT_EQ(1u, probe.CountContaining(c.logLine)) << c.logLine;
    }
}
