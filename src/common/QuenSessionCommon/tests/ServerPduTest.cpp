// Server units: header lengths and the values of absent header fields, the factory's refusals, and header peeks
// that leave the block where it was.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QscTestHex.h"
#include "QscTestLog.h"
#include "ServerPduTestUnits.h"

TEST(CQuenSvrPduTest, HeaderLengthsAndAbsentFieldDefaults)
{
    struct Case
    {
        WORD wType;
        DWORD dwHeadLength;
        DWORD dwDataFlag; // after decoding a header whose flag is absent (else the value on the wire)
        bool bDestIsAudioDest;
    };
    const Case cases[] = {
        {11, 32, 0x01020304, false}, {40, 32, 0x01020304, false}, {124, 32, 0x01020304, false},
        {0xC0D4, 26, 20, false},     {0xD0D2, 14, 3, true},       {0xE0D3, 14, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.wType));
        EXPECT_EQ(c.dwHeadLength, CQuenSvrPduBase::GetHeadLength(c.wType));
        CQuenSvrPduBase sent(c.wType, kSidB, kSidC, 0x01020304, DATA_PRIORITY_NORMAL);
        EXPECT_EQ(c.dwHeadLength, sent.GetLength());
        const std::string wire = QscEncode(sent);
        ASSERT_EQ(c.dwHeadLength, wire.size());

        // A header built without arguments: type 10, null identifiers, flag 1, priority 1; decoding fills in
        // what is on the wire and the fixed values of what is not.
        CQuenSvrPduBase got;
        EXPECT_EQ(10, got.GetType());
        EXPECT_EQ(1u, got.GetDataFlag());
        EXPECT_EQ(DATA_PRIORITY_HIGH, got.GetPriority());
        auto block = QscOwnedBlock(wire);
        ASSERT_EQ(0, got.Decode(*block));
        EXPECT_EQ(c.wType, got.GetType());
        EXPECT_EQ(c.dwDataFlag, got.GetDataFlag());
        const bool bPriorityOnWire = (c.wType & 0x8000) == 0;
        EXPECT_EQ(bPriorityOnWire ? DATA_PRIORITY_NORMAL : DATA_PRIORITY_HIGH, got.GetPriority());
        if (c.wType & 0x2000) {
            QSC_EXPECT_SID_EQ(CQuenSID(), got.GetsrcID());
        } else {
            QSC_EXPECT_SID_EQ(kSidB, got.GetsrcID());
        }
        if (c.bDestIsAudioDest) {
            EXPECT_EQ(0x00600300u, got.GetdstID().GetBuffer());
            EXPECT_EQ(-16383, got.GetdstID().GetVirtualIP());
        } else {
            QSC_EXPECT_SID_EQ(kSidC, got.GetdstID());
        }

        // One byte short fails.
        CQuenSvrPduBase shortHead;
        auto shortBlock = QscOwnedBlock(wire.substr(0, wire.size() - 1));
        EXPECT_EQ(10001, shortHead.Decode(*shortBlock));
    }
}

TEST(CQuenSvrPduTest, FactoryRefusesShortUnknownTruncatedAndOversizedInput)
{
    const std::string head12 = QscEncode(CQuenSvrPduBase(12, CQuenSID(), kSidB, 1, DATA_PRIORITY_HIGH));
    CQuenSvrJoinConfRspnPdu join("c", 0, kSidB, kSidC, kSidD, 0, nullptr);
    const std::string joinWire = QscEncode(join);
    const std::string head20 = QscEncode(CQuenSvrPduBase(20, kSidA, kSidB, 1, DATA_PRIORITY_HIGH));
    const std::string head18 = QscEncode(CQuenSvrPduBase(18, kSidA, kSidB, 1, DATA_PRIORITY_HIGH));
    const std::string headC0D4 = QscEncode(CQuenSvrPduBase(0xC0D4, kSidA, kSidB, 1, DATA_PRIORITY_HIGH));
    const std::string headD0D2 = kHeadD0D2;
    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
        const char* logLine; // a level-0 line expected among the new lines, or nullptr
    };
    const Case cases[] = {
        {"empty", "", 1236, "ERROR: CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=0"},
        {"one byte", "\x0c", 1236, "ERROR: CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=0"},
        {"type 0", std::string("\x00\x00", 2) + head12.substr(2), 1236, nullptr},
        {"type 10", "\x0a" + std::string(31, '\0'), 1236,
         "ERROR: CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=10"},
        {"type 38", "\x26" + std::string(31, '\0'), 1236,
         "ERROR: CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=38"},
        {"type 125", "\x7d" + std::string(31, '\0'), 1236, nullptr},
        {"type 0xD0D3", "\xd3\xd0" + std::string(30, '\0'), 1236,
         "ERROR: CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=53459"},
        {"join response cut inside its last identifier", joinWire.substr(0, joinWire.size() - 2 - 5), 10001,
         "ERROR: CQuenSvrPduBase::DecodePdu, decode pdu failed, pduType=12"},
        {"join response without its address count", joinWire.substr(0, joinWire.size() - 2), 10001, nullptr},
        {"header cut in the priority", head12.substr(0, 31), 10001, nullptr},
        {"roster update count beyond the message", head20 + QscBytes("ff ff") + std::string(100, '\0'), 10001,
         "count exceeds the message"},
        {"resource update with one entry cut short", head18 + QscBytes("01 00 02 00 00"), 10001, nullptr},
        {"string length 0x7fff",
         QscEncode(CQuenSvrUserBindDataChannelRqstPdu()).substr(0, 32) + QscBytes("ff 7f") + std::string(40, 'a'),
         10001, "ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767"},
        {"join response address count beyond the message",
         joinWire.substr(0, joinWire.size() - 2) + QscBytes("10 00") + std::string(80, '\0'), 10001,
         "count exceeds the message"},
        {"combined audio count beyond the message", headC0D4 + QscBytes("ff 01 00 61"), 10001,
         "count exceeds the message"},
        {"combined audio packet longer than the message", headC0D4 + QscBytes("02 01 00 61 05 00 62 63"), 10001,
         "CQuenSvrVoIPData::Decode, packet longer than the message. len=5 left=2"},
        {"combined audio without its count", headC0D4, 10001, nullptr},
        {"audio data cut in its string", headD0D2 + QscBytes("05 00 01 02"), 10001, nullptr},
        {"invalid identifier", QscBytes("0e 00 00 00 10 00 00 00 00 00 00 00 00 00") + std::string(18, '\x01'), 10001,
         "Assert failed: IsValid() || ( m_dwBuffer == 0 && m_VirtualIP == 0 )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQscLogProbe log;
        auto block = QscOwnedBlock(c.bytes);
        CQscPduPtr pdu;
        const int liveBefore = CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount;
        EXPECT_EQ(c.result, QscDecode(*block, pdu));
        EXPECT_EQ(nullptr, pdu);
        EXPECT_EQ(liveBefore, CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount);
        if (c.result == 1236) {
            EXPECT_EQ(c.bytes.size(), block->GetChainedLength()) << "an unknown unit is not consumed";
        }
        if (c.logLine) {
            EXPECT_GE(log.CountContaining(c.logLine), 1u) << c.logLine;
        }
    }
}

TEST(CQuenSvrPduTest, PeekPduHeadNeverMovesTheReadPosition)
{
    const std::string full = QscEncode(CQuenSvrLeaveNotifyPdu(kSidA, kSidB, kSidC, 5));
    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"whole unit", full, 0},
        {"header only", full.substr(0, 32), 0},
        {"ends inside the source identifier", full.substr(0, 2 + 12 + 5), 10001},
        {"ends inside the destination identifier", full.substr(0, 7), 10001},
        {"ends inside the data flag", full.substr(0, 28), 10001},
        {"ends inside the priority", full.substr(0, 31), 10001},
        {"one byte", full.substr(0, 1), 10001},
        {"empty", "", 10001},
        {"audio data header", kHeadD0D2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes lie in two blocks, so the restore has to cover the whole chain.
        const size_t cut = c.bytes.size() / 2;
        auto first = QscOwnedBlock(c.bytes.substr(0, cut));
        auto second = QscOwnedBlock(c.bytes.substr(cut));
        first->Append(second.get());
        CQuenSvrPduBase head;
        EXPECT_EQ(c.result, CQuenSvrPduBase::PeekPduHead(*first, head));
        EXPECT_EQ(c.bytes.size(), first->GetChainedLength());
        EXPECT_EQ(QscHex(c.bytes), QscHex(first->FlattenChained()));
        if (c.result == 0) {
            CQuenSvrPduBase decoded;
            auto again = QscOwnedBlock(c.bytes);
            ASSERT_EQ(0, decoded.Decode(*again));
            ExpectHeadEq(decoded, head);
        }
    }
}

TEST(CQuenSvrPduTest, PeekTypeFailureLogsAWarning)
{
    CQscLogProbe log;
    auto block = QscOwnedBlock("\x01");
    CQuenSvrPduBase head;
    EXPECT_EQ(10001, CQuenSvrPduBase::PeekPduHead(*block, head));
    EXPECT_EQ(1u, log.Count("WARN: CQuenSvrPduBase::PeekPduHead, peektype failed. "));
    EXPECT_EQ(1u, block->GetChainedLength());
}

TEST(CQuenSvrPduTest, DecodedUnitHoldsOneReferenceAndCopiesStartWithNone)
{
    const int liveBefore = CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount;
    auto block = QscOwnedBlock(QscEncode(CQuenSvrUserDetachRqstPdu(kSidA, kSidB, 3)));
    CQuenSvrPduBase* pdu = nullptr;
    ASSERT_EQ(0, CQuenSvrPduBase::DecodePdu(*block, pdu));
    ASSERT_NE(nullptr, pdu);
    EXPECT_EQ(1u, pdu->GetReference());
    EXPECT_EQ(2u, pdu->AddReference());
    {
        CQuenSvrUserDetachRqstPdu copy(*static_cast<CQuenSvrUserDetachRqstPdu*>(pdu));
        EXPECT_EQ(0u, copy.GetReference()) << "a copy does not take over the reference count";
        EXPECT_EQ(3, copy.GetReason());
        copy = *static_cast<CQuenSvrUserDetachRqstPdu*>(pdu);
        EXPECT_EQ(0u, copy.GetReference()) << "assignment keeps the target's count";
    }
    EXPECT_EQ(1u, pdu->ReleaseReference());
    EXPECT_EQ(liveBefore + 1, CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount);
    EXPECT_EQ(0u, pdu->ReleaseReference());
    EXPECT_EQ(liveBefore, CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount);
}
