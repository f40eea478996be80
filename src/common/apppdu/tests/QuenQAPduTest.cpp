// Q&A units: every type to exact bytes and back through the factory, the factory's results, the linked data
// of the extended unit, and the refusal of information too long for its 16-bit length.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppPduTestUtil.h"
#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "QscTestLog.h"
#include "QuenQAPduAll.h"

namespace {

typedef std::unique_ptr<CQuenQAPduBase> QAPtr;

DWORD QALength(const CQuenQAPduBase& aPdu)
{
    return QuenQAPduVisit(aPdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
}

// The extended unit's GetLength counts linked data that its own block does not hold.
std::string QAEncode(const CQuenQAPduBase& aPdu)
{
    DWORD dwOwn = QALength(aPdu);
    if (aPdu.GetType() == QUEN_QA_PDU_EX) {
        dwOwn = 6 + static_cast<DWORD>(static_cast<const CQuenQAPduEx&>(aPdu).GetAction().size());
    }
    return AppEncodeInto(dwOwn, [&aPdu](CKwMessageBlock& aBlock) {
        return QuenQAPduVisit(aPdu, [&aBlock](const auto& aUnit) -> int { return aUnit.Encode(aBlock); });
    });
}

int QADecode(CKwMessageBlock& aBlock, QAPtr& aPdu)
{
    CQuenQAPduBase* raw = nullptr;
    const int rv = CQuenQAPduBase::DecodePDU(aBlock, raw);
    aPdu.reset(raw);
    return rv;
}

} // namespace

TEST(CQuenQAPduTest, EveryTypeEncodesToItsBytesAndDecodesBack)
{
    // Only the first block of the given chain is the information.
    auto data = QscOwnedBlock("xyz");
    auto more = QscOwnedBlock("not this");
    data->Append(more.get());
    CQuenQAPdu pdu(1, "AddNode", *data);
    EXPECT_EQ(18u, pdu.GetLength());
    const std::string hex = "d1 07 01 00 07 00 41 64 64 4e 6f 64 65 03 00 78 79 7a";
    EXPECT_EQ(hex, QscHex(QAEncode(pdu)));

    CQuenQAPduOption option(1);
    EXPECT_EQ("d3 07 01 00 00 00", QscHex(QAEncode(option)));

    auto exData = QscOwnedBlock("abcdefghij");
    CQuenQAPduEx ex(2, "Del", *exData);
    EXPECT_EQ(19u, ex.GetLength());
    EXPECT_EQ("d2 07 02 00 03 00 44 65 6c 61 62 63 64 65 66 67 68 69 6a", QscHex(QAEncode(ex)));

    for (const CQuenQAPduBase* sent :
         {static_cast<const CQuenQAPduBase*>(&pdu), static_cast<const CQuenQAPduBase*>(&option),
          static_cast<const CQuenQAPduBase*>(&ex)}) {
        SCOPED_TRACE("type " + std::to_string(sent->GetType()));
        const std::string wire = QAEncode(*sent);
        auto block = QscOwnedBlock(wire);
        QAPtr got;
        ASSERT_EQ(0, QADecode(*block, got));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(sent->GetType(), got->GetType());
        EXPECT_EQ(0u, block->GetChainedLength());
        EXPECT_EQ(QscHex(wire), QscHex(QAEncode(*got)));
    }

    auto block = QscOwnedBlock(QscBytes(hex));
    QAPtr got;
    ASSERT_EQ(0, QADecode(*block, got));
    const auto& qa = static_cast<const CQuenQAPdu&>(*got);
    EXPECT_EQ(1, qa.GetServiceType());
    EXPECT_EQ("AddNode", qa.GetAction());
    ASSERT_EQ(3, qa.GetInfoLength());
    EXPECT_EQ("xyz", std::string(qa.GetQAInfo(), 3));
}

TEST(CQuenQAPduTest, ExtendedUnitLinksItsChainAndTakesTheRemainder)
{
    auto first = QscOwnedBlock(std::string(10, 'a'));
    auto second = QscOwnedBlock(std::string(20, 'b'));
    first->Append(second.get());
    CQuenQAPduEx sent(3, "GetHistory", *first);
    EXPECT_EQ(30u, sent.GetInfoLength());
    EXPECT_EQ(nullptr, sent.GetQAInfo());
    CKwMessageBlock mb(sent.GetLength() - 30);
    ASSERT_EQ(0, sent.Encode(mb));
    EXPECT_EQ(16u, mb.GetTopLevelLength()) << "6 + the action in the unit's own block";
    ASSERT_EQ(sent.GetData(), mb.GetNext());
    EXPECT_EQ(first->GetTopLevelReadPtr(), mb.GetNext()->GetTopLevelReadPtr()) << "the data is not copied";
    EXPECT_EQ(46u, mb.GetChainedLength());

    // Decoding the sender's chain shares its data blocks and leaves the chain empty.
    QAPtr got;
    ASSERT_EQ(0, QADecode(mb, got));
    const auto& ex = static_cast<const CQuenQAPduEx&>(*got);
    ASSERT_NE(nullptr, ex.GetData());
    EXPECT_EQ(first->GetTopLevelReadPtr(), ex.GetData()->GetTopLevelReadPtr());
    EXPECT_EQ(0u, mb.GetChainedLength());
    EXPECT_EQ(30u, ex.GetInfoLength());
    EXPECT_EQ(16u, ex.GetLength()) << "a decoded unit counts no data";
    EXPECT_EQ(nullptr, ex.GetQAInfo());
    EXPECT_EQ(std::string(10, 'a') + std::string(20, 'b'), ex.GetData()->FlattenChained());
}

TEST(CQuenQAPduTest, FactoryResultsAndLogLines)
{
    struct Case
    {
        const char* name;
        std::string hex;
        int result;
        bool unit;
        AppLogLines logLines;
        long failAlloc;
    };
    const Case cases[] = {
        {"empty block", "", -1, false, {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}}, -1},
        {"type 2004", "d4 07", -1, false, {}, -1},
        {"a lone type 2003",
         "d3 07",
         10001,
         true,
         {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}},
         -1},
        {"information cut short",
         "d1 07 01 00 00 00 05 00 61",
         10001,
         true,
         {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}},
         -1},
        {"action of 0x7fff bytes",
         "d2 07 01 00 ff 7f",
         10001,
         true,
         {{"ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767", 1}},
         -1},
        {"no memory for the unit", "d3 07 00 00 00 00", 10007, false, {{"Assert failed: pdu", 1}}, 0},
        {"reading throws", "d1 07 01 00 14 00 " + QscHex(std::string(20, 'q')) + " 00 00", 10001, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        QAPtr pdu;
        int rv = 0;
        AppCheckRun(c.failAlloc, c.logLines, [&] { rv = QADecode(*block, pdu); });
        EXPECT_EQ(c.result, rv);
        EXPECT_EQ(c.unit, pdu != nullptr);
    }
}

TEST(CQuenQAPduTest, PeekTypeLeavesTheBlockAsItWas)
{
    auto block = QscOwnedBlock(QscBytes("d2 07 01"));
    WORD type = 0;
    EXPECT_EQ(0, CQuenQAPduBase::PeekType(*block, type));
    EXPECT_EQ(2002, type);
    EXPECT_EQ(3u, block->GetChainedLength());
    auto shortBlock = QscOwnedBlock(QscBytes("d2"));
    type = 5;
    EXPECT_NE(0, CQuenQAPduBase::PeekType(*shortBlock, type));
    EXPECT_EQ(5, type);
}

TEST(CQuenQAPduTest, InformationTooLongForItsLengthIsRefused)
{
    const std::string big(0x10000, 'i');
    CQscReadBlock data(big);
    CQuenQAPdu pdu(1, "AddNode", *data);
    CKwMessageBlock mb(pdu.GetLength());
    EXPECT_EQ(10001, pdu.Encode(mb)) << "the 16-bit length would wrap while every byte was sent";
    EXPECT_EQ(0u, mb.GetTopLevelLength());
}
