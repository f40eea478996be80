// Polling units: every type to exact bytes and back through the factory, the factory's refusals and log
// lines, and who owns the paper or answer that a unit read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppPduTestUtil.h"
#include "KwTestAllocFail.h"
#include "PollingPduAll.h"
#include "QscTestHex.h"
#include "QscTestLog.h"

namespace {

typedef std::unique_ptr<CPollingPdu> PollPtr;

std::string PollEncode(const CPollingPdu& aPdu)
{
    CKwMessageBlock mb(aPdu.GetStreamLength());
    CKwByteStream stream(mb);
    EXPECT_EQ(1, aPdu.StreamTo(stream));
    EXPECT_TRUE(stream.IsGood());
    return mb.FlattenChained();
}

// What a sender of a paper or an answer writes: the type, then the object.
template <class T>
std::string TypeAndObject(WORD aType, const T& aObject)
{
    CKwMessageBlock mb(aObject.GetLength());
    CKwByteStream stream(mb);
    stream << aType;
    EXPECT_EQ(0, aObject.Serialize(mb));
    return mb.FlattenChained();
}

CPollPaper MakePaper()
{
    CPollPaper paper;
    paper.m_dwPaperId = 3;
    paper.SetTopic("t");
    auto* q = new CQuestion();
    q->m_Items.push_back(new CQuestionChoiceItem(0, "a"));
    paper.m_Questions.push_back(q);
    return paper;
}

struct PollCase
{
    WORD wType;
    std::function<PollPtr()> make;
    std::string hex;
    std::function<void(CPollingPdu&)> check;
};

std::vector<PollCase> PollCases()
{
    std::vector<PollCase> cases;
    cases.push_back({4097,
                     [] {
                         CQscReadBlock data(std::string("xy"));
                         return PollPtr(new CPollingPduPaperRelease(7, 8, *data));
                     },
                     "01 10 07 00 00 00 08 00 00 00 02 00 00 00 78 79",
                     [](CPollingPdu& g) {
                         auto& u = static_cast<CPollingPduPaperRelease&>(g);
                         EXPECT_EQ(8u, u.GetUserID());
                         ASSERT_EQ(2u, u.GetDataLength());
                         EXPECT_EQ("xy", std::string(u.GetData(), 2));
                     }});
    cases.push_back({4098,
                     [] {
                         CQscReadBlock data(std::string("z"));
                         return PollPtr(new CPollingPduPaperResponse(1, 2, *data));
                     },
                     "02 10 01 00 00 00 02 00 00 00 01 00 00 00 7a",
                     [](CPollingPdu& g) { EXPECT_EQ(1u, static_cast<CPollingPduPaperResponse&>(g).GetHandle()); }});
    cases.push_back({4099,
                     [] {
                         CKwMessageBlock none(0);
                         return PollPtr(new CPollingPduResultRelease(1, -1, none));
                     },
                     "03 10 01 00 00 00 ff ff ff ff 00 00 00 00",
                     [](CPollingPdu& g) {
                         auto& u = static_cast<CPollingPduResultRelease&>(g);
                         EXPECT_EQ(-1, u.GetResultRelease());
                         EXPECT_EQ(nullptr, u.GetData());
                     }});
    cases.push_back({4100, [] { return PollPtr(new CPollingPduPaperStatus(7, 2, 0)); },
                     "04 10 07 00 00 00 02 00 00 00 00 00",
                     [](CPollingPdu& g) { EXPECT_EQ(2, static_cast<CPollingPduPaperStatus&>(g).GetStatus()); }});
    cases.push_back({4110,
                     [] {
                         auto pdu = std::make_unique<CPoll25EndPDU>();
                         pdu->SetPaperID(3);
                         pdu->SetCmderName("abc");
                         return PollPtr(pdu.release());
                     },
                     "0e 10 03 00 00 00 03 00 61 62 63",
                     [](CPollingPdu& g) { EXPECT_EQ("abc", static_cast<CPoll25EndPDU&>(g).GetCmderName()); }});
    cases.push_back({4111,
                     [] {
                         auto pdu = std::make_unique<CPoll25UpdatePaperTime>();
                         pdu->SetPaperID(3);
                         pdu->SetRemainTime(90);
                         return PollPtr(pdu.release());
                     },
                     "0f 10 03 00 00 00 5a 00 00 00",
                     [](CPollingPdu& g) { EXPECT_EQ(90u, static_cast<CPoll25UpdatePaperTime&>(g).GetRemainTime()); }});
    return cases;
}

} // namespace

TEST(CPollingPduTest, EveryTypeWritesItsBytesAndReadsBack)
{
    std::set<int> covered;
    for (const PollCase& c : PollCases()) {
        SCOPED_TRACE("type " + std::to_string(c.wType));
        covered.insert(c.wType);
        PollPtr sent = c.make();
        EXPECT_EQ(c.wType, sent->GetPduType());
        const std::string wire = PollEncode(*sent);
        EXPECT_EQ(c.hex, QscHex(wire));
        EXPECT_LE(wire.size(), sent->GetStreamLength());

        auto block = QscOwnedBlock(wire);
        PollPtr got(CPollingPdu::StreamFrom(*block));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(0u, got->GetReference());
        EXPECT_EQ(c.wType, got->GetPduType());
        EXPECT_EQ(0u, block->GetChainedLength());
        c.check(*got);
        EXPECT_EQ(c.hex, QscHex(PollEncode(*got)));
    }
    EXPECT_EQ(10u, CPoll25EndPDU().GetStreamLength()) << "10 + name length, though 8 + name length are written";
    EXPECT_EQ(12u, CPoll25UpdatePaperTime().GetStreamLength());

    // The units that carry a model object write nothing themselves: the sender writes the type and the object.
    const CPollPaper paper = MakePaper();
    auto paperBlock = QscOwnedBlock(TypeAndObject(4106, paper));
    PollPtr paperUnit(CPollingPdu::StreamFrom(*paperBlock));
    ASSERT_NE(nullptr, paperUnit);
    covered.insert(paperUnit->GetPduType());
    std::unique_ptr<CPollPaper> received(static_cast<CPoll25PaperPDU&>(*paperUnit).GetPaper());
    ASSERT_NE(nullptr, received);
    EXPECT_EQ(3u, received->m_dwPaperId);
    ASSERT_EQ(1u, received->m_Questions.size());
    EXPECT_EQ(0u, paperUnit->GetStreamLength());
    CKwMessageBlock nothing(4);
    CKwByteStream none(nothing);
    EXPECT_EQ(1, paperUnit->StreamTo(none));
    EXPECT_EQ(0u, nothing.GetTopLevelLength());
    paperUnit.reset(); // the receiver holds the paper now; it outlives the unit
    EXPECT_EQ("t", received->m_strSubject);

    CPollAnswer answer;
    answer.m_dwVoterId = 6;
    auto answerBlock = QscOwnedBlock(TypeAndObject(4107, answer));
    PollPtr answerUnit(CPollingPdu::StreamFrom(*answerBlock));
    ASSERT_NE(nullptr, answerUnit);
    covered.insert(answerUnit->GetPduType());
    // Not taken: freed with the unit (the sanitizer build checks).
    EXPECT_EQ(0u, answerBlock->GetChainedLength());

    // The result unit reads nothing: the caller reads the body behind the type.
    auto resultBlock = QscOwnedBlock(QscBytes("0c 10 02 00 00 00"));
    PollPtr result(CPollingPdu::StreamFrom(*resultBlock));
    ASSERT_NE(nullptr, result);
    covered.insert(result->GetPduType());
    EXPECT_EQ(4u, resultBlock->GetChainedLength());
    CKwByteStream resultOut(nothing);
    EXPECT_EQ(0, result->StreamTo(resultOut));
    EXPECT_EQ((std::set<int>{4097, 4098, 4099, 4100, 4106, 4107, 4108, 4110, 4111}), covered);

    CKwMessageBlock empty(0);
    CPollingPduPaperRelease noData(1, 2, empty);
    EXPECT_EQ(14u, noData.GetStreamLength());
    EXPECT_EQ(14u, PollEncode(noData).size());
}

TEST(CPollingPduTest, FactoryRefusalsAndLogLines)
{
    struct Case
    {
        const char* name;
        std::string hex;
        AppLogLines logLines;
        long failAlloc;
    };
    const std::string format = "WARN: CPollingPdu::StreamFrom, get wrong data format, type=";
    const std::string cantRead = "ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013";
    const Case cases[] = {
        {"empty block", "", {{cantRead, 1}, {"WARN: CPollingPdu::StreamFrom, error pdu type=0", 1}}, -1},
        {"type 4109", "0d 10 00 00 00 00", {{"WARN: CPollingPdu::StreamFrom, error pdu type=4109", 1}}, -1},
        {"type 4105", "09 10", {{"WARN: CPollingPdu::StreamFrom, error pdu type=4105", 1}}, -1},
        // Handle, user id and data length: the stream logs each read after the first failure.
        {"a lone paper release type", "01 10", {{cantRead, 3}, {format + "4097", 1}}, -1},
        {"data longer than the unit",
         "01 10 01 00 00 00 02 00 00 00 f0 ff ff ff 61 62",
         {{cantRead, 1}, {format + "4097", 1}},
         -1},
        {"name of 0x7fff bytes",
         "0e 10 01 00 00 00 ff 7f",
         {{"ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767", 1}, {format + "4110", 1}},
         -1},
        {"paper cut short", "0a 10 01 00 00 00 00 00", {{cantRead, 6}, {format + "4106", 1}}, -1},
        {"no memory for the unit",
         "04 10 00 00 00 00 00 00 00 00 00 00",
         {{"WARN: CPollingPdu::StreamFrom, can't allocate the pdu, type=4100", 1}},
         0},
        {"no memory for the paper", "0a 10 00 00 00 00", {{cantRead, 1}, {format + "4106", 1}}, 1},
        {"reading throws",
         "0e 10 01 00 00 00 14 00 " + QscHex(std::string(20, 'c')),
         {{"ERROR: CPollingPdu::StreamFrom, catch an exception, type=4110", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        PollPtr pdu;
        AppCheckRun(c.failAlloc, c.logLines, [&] { pdu.reset(CPollingPdu::StreamFrom(*block)); });
        EXPECT_EQ(nullptr, pdu);
    }
}

TEST(CPollingPduTest, PduTypeOfAStream)
{
    struct Case
    {
        const char* name;
        std::string hex;
        bool failFirst; // the stream already holds an error
        WORD type;
    };
    const Case cases[] = {
        {"a type", "0f 10", false, 4111},
        {"empty", "", false, 4096},
        {"one byte", "0f", false, 4096},
        {"a failed stream", "0f 10 0f 10", true, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        CKwByteStream stream(*block);
        if (c.failFirst) {
            DWORD tooMuch = 0;
            stream.Read(&tooMuch, 8);
        }
        CQscLogProbe log;
        EXPECT_EQ(c.type, CPollingPdu::GetPduType(stream));
        EXPECT_EQ(c.type == 4096 ? 1u : 0u,
                  log.CountContaining("WARN: CPollingPdu::GetPduType, can't get correct pdu type"));
    }
}
