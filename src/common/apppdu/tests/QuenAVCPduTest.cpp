// Audio/video units: every type from its fields to exact bytes and back through the factory, the factory's
// refusals, the linked video packet, and the unit-specific helpers (combined packets, speaker lists, the
// RTP source, the parameter-init flags).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppPduTestUtil.h"
#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "QscTestLog.h"
#include "QuenAVCPdu.h"

namespace {

typedef std::unique_ptr<CQuenAVCPduBase> AvPtr;

DWORD AvLength(const CQuenAVCPduBase& aPdu)
{
    return QuenAVCPduVisit(aPdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
}

std::string AvEncode(const CQuenAVCPduBase& aPdu)
{
    return AppEncodeInto(AvLength(aPdu), [&aPdu](CKwMessageBlock& aBlock) {
        return QuenAVCPduVisit(aPdu, [&aBlock](const auto& aUnit) -> int { return aUnit.Encode(aBlock); });
    });
}

int AvDecode(CKwMessageBlock& aBlock, AvPtr& aPdu)
{
    CQuenAVCPduBase* raw = nullptr;
    const int rv = CQuenAVCPduBase::DecodePDU(aBlock, raw);
    aPdu.reset(raw);
    return rv;
}

template <class T>
const T& As(const CQuenAVCPduBase& aPdu)
{
    return static_cast<const T&>(aPdu);
}

// A 16-byte RTP-like packet whose synchronisation source (bytes 8 to 11) is 0x00000102.
const std::string kPacket = QscBytes("80 60 00 01 00 00 00 10 00 00 01 02 aa bb cc dd");

struct AvCase
{
    BYTE byType;
    std::function<AvPtr()> make;
    std::string hex; // every byte of the encoded unit
    DWORD dwLength; // GetLength
    std::function<void(const CQuenAVCPduBase&)> check; // on the decoded unit
};

std::vector<AvCase> AvCases()
{
    static MICROPHONE_PRIVILEGE_INFO mic1{0x1234, 5};
    static MICROPHONE_PRIVILEGE_INFO mic2{0xAABBCCDD, 0xFF};
    static MicrophonePrivilegeList mics = {&mic1, &mic2};
    static CQuenSID speakers[2] = {kAppSidD, kAppSidC};
    const std::string S = kAppHexS, D = kAppHexD, C = kAppHexC;
    std::vector<AvCase> cases;
    cases.push_back({11, [] { return AvPtr(new CQuenAVCPduSpeakerActiveNotify(kAppSidS, kAppSidD, mics)); },
                     "0b " + S + " " + D + " 02 34 12 00 00 05 00 00 00 dd cc bb aa ff 00 00 00", 42,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduSpeakerActiveNotify>(g);
                         QSC_EXPECT_SID_EQ(kAppSidD, u.GetDestID());
                         ASSERT_EQ(2, u.GetActiveNum());
                         CActiveUserInfo info;
                         ASSERT_EQ(0, u.GetActiveUserInfo(info, 1));
                         EXPECT_EQ(0xAABBCCDDu, info.m_dwUserId);
                         EXPECT_EQ(0xFFu, info.m_dwPrivilege);
                         EXPECT_EQ(10001, u.GetActiveUserInfo(info, 2));
                     }});
    cases.push_back({12, [] { return AvPtr(new CQuenAVCPduSpeakerMuteRqst(kAppSidS, kAppSidD, -2)); },
                     "0c " + S + " " + D + " fe ff ff ff", 29,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduSpeakerMuteRqst>(g);
                         QSC_EXPECT_SID_EQ(kAppSidD, u.GetMutedSpeakerId());
                         EXPECT_EQ(-2, u.IsMuted());
                     }});
    cases.push_back({13,
                     [] {
                         auto pdu = std::make_unique<CQuenAVCPduAudioCombineData>();
                         CKwString first("abc"), second;
                         EXPECT_EQ(0, pdu->AddPacket(first));
                         EXPECT_EQ(0, pdu->AddPacket(second));
                         return AvPtr(pdu.release());
                     },
                     "0d 02 07 00 03 00 61 62 63 00 00", 11,
                     [](const CQuenAVCPduBase& g) {
                         auto u = As<CQuenAVCPduAudioCombineData>(g);
                         EXPECT_EQ(2, u.GetpackNum());
                         CKwString packet;
                         WORD len = 99;
                         ASSERT_EQ(0, u.GetPacket(packet, len));
                         EXPECT_EQ("abc", packet);
                         EXPECT_EQ(3, len);
                         ASSERT_EQ(0, u.GetPacket(packet, len));
                         EXPECT_EQ("", packet);
                         EXPECT_EQ(0, len);
                         EXPECT_EQ(10001, u.GetPacket(packet, len));
                     }});
    cases.push_back({14,
                     [] {
                         CQscReadBlock packet(kPacket);
                         return AvPtr(new CQuenAVCPduVideoData(*packet));
                     },
                     "0e " + QscHex(kPacket), 1,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduVideoData>(g);
                         EXPECT_EQ(16, u.GetVideoDataLen());
                         EXPECT_EQ(258u, u.GetSrcId().GetBuffer());
                     }});
    cases.push_back({15, [] { return AvPtr(new CQuenSvrSessRtcpSR(kAppSidS, "sr")); }, "0f " + S + " 02 00 73 72", 17,
                     [](const CQuenAVCPduBase& g) { EXPECT_EQ("sr", As<CQuenSvrSessRtcpSR>(g).GetSRData()); }});
    cases.push_back(
        {16, [] { return AvPtr(new CQuenSvrSessRtcpRR(kAppSidD, "")); }, "10 " + D + " 00 00", 15,
         [](const CQuenAVCPduBase& g) { QSC_EXPECT_SID_EQ(kAppSidD, As<CQuenSvrSessRtcpRR>(g).GetSrcId()); }});
    cases.push_back({17, [] { return AvPtr(new CQuenAVCPduSubScribe(kAppSidS, 1)); }, "11 " + S + " 01 00 00 00", 17,
                     [](const CQuenAVCPduBase& g) { EXPECT_EQ(1, As<CQuenAVCPduSubScribe>(g).IsSubScribe()); }});
    cases.push_back({18, [] { return AvPtr(new CQuenAVCPduPassOrBackMicro(kAppSidS, kAppSidD, 1)); },
                     "12 " + S + " " + D + " 01 00 00 00", 29,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduPassOrBackMicro>(g);
                         QSC_EXPECT_SID_EQ(kAppSidS, u.GetRqstId());
                         EXPECT_EQ(1, u.IsPassMicro());
                     }});
    cases.push_back({19, [] { return AvPtr(new CQuenAVCPduNewSpeaker(kAppSidS, speakers, 2, 1)); },
                     "13 " + S + " 02 00 " + D + " " + C + " 01 00 00 00", 43,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduNewSpeaker>(g);
                         ASSERT_EQ(2, u.GetSpeakerNum());
                         EXPECT_NE(speakers, u.GetSpeakerId()) << "a decoded unit owns its array";
                         QSC_EXPECT_SID_EQ(kAppSidC, u.GetSpeakerId()[1]);
                         EXPECT_EQ(1, u.IsNewSpeaker());
                     }});
    cases.push_back(
        {21, [] { return AvPtr(new CQuenAVCPduNewShow(kAppSidS, kAppSidD, 0)); }, "15 " + S + " " + D + " 00 00 00 00",
         29, [](const CQuenAVCPduBase& g) { QSC_EXPECT_SID_EQ(kAppSidD, As<CQuenAVCPduNewShow>(g).GetShowId()); }});
    // The screen flag comes first in the constructor, second on the wire.
    cases.push_back({22, [] { return AvPtr(new CQuenAVCPduPopShow(1, 0)); }, "16 00 00 00 00 01 00 00 00", 9,
                     [](const CQuenAVCPduBase& g) {
                         EXPECT_EQ(1, As<CQuenAVCPduPopShow>(g).IsScreen());
                         EXPECT_EQ(0, As<CQuenAVCPduPopShow>(g).IsPopView());
                     }});
    cases.push_back({23, [] { return AvPtr(new CQuenAVAudioCodecChangRqst(7)); }, "17 07", 2,
                     [](const CQuenAVCPduBase& g) { EXPECT_EQ(7, As<CQuenAVAudioCodecChangRqst>(g).GetNewCodec()); }});
    cases.push_back({24, [] { return AvPtr(new CQuenAVCPduVideoLoop(1, 0x0102, 0x0304)); },
                     "18 01 00 00 00 02 01 04 03", 9,
                     [](const CQuenAVCPduBase& g) {
                         EXPECT_EQ(0x0102, As<CQuenAVCPduVideoLoop>(g).ElipsTime());
                         EXPECT_EQ(0x0304, As<CQuenAVCPduVideoLoop>(g).LoopNum());
                     }});
    cases.push_back(
        {25,
         [] {
             return AvPtr(new CQuenAVCPduVideoParam(kAppSidS, kAppSidD, 1, 0, 0x0203, 0x04050607, 0x0809, 1, 0x0a0b));
         },
         "19 " + S + " " + D + " 01 00 00 00 00 00 00 00 03 02 07 06 05 04 09 08 01 00 00 00 0b 0a", 47,
         [](const CQuenAVCPduBase& g) {
             const auto& u = As<CQuenAVCPduVideoParam>(g);
             EXPECT_EQ(1, u.IsSet());
             EXPECT_EQ(0, u.IsGet());
             EXPECT_EQ(0x04050607u, u.GetBitType());
             EXPECT_EQ(0x0a0b, u.GetCodec());
         }});
    // The filter and voice parameter units take get before set; the wire has set first.
    cases.push_back({26, [] { return AvPtr(new CQuenAVCPduVideoFilterParam(kAppSidS, kAppSidD, 1, 0, 5, -1)); },
                     "1a " + S + " " + D + " 00 00 00 00 01 00 00 00 05 00 00 00 ff ff ff ff", 41,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduVideoFilterParam>(g);
                         EXPECT_EQ(1, u.IsGet());
                         EXPECT_EQ(0, u.IsSet());
                         EXPECT_EQ(5u, u.GetType()) << "the filter type";
                         EXPECT_EQ(26, g.GetType()) << "the unit type, through the base";
                         EXPECT_EQ(-1, u.GetValue());
                     }});
    cases.push_back({27, [] { return AvPtr(new CQuenAVCPduVideoH323Indication(kAppSidS, kAppSidD, kAppSidC, 1)); },
                     "1b " + S + " " + D + " " + C + " 01 00 00 00", 41,
                     [](const CQuenAVCPduBase& g) {
                         QSC_EXPECT_SID_EQ(kAppSidC, As<CQuenAVCPduVideoH323Indication>(g).GetVideoChannelId());
                     }});
    // Sync before subscribed in the constructor, subscribed first on the wire.
    cases.push_back({28,
                     [] { return AvPtr(new CQuenAVCPduVideoSyncIndication(kAppSidS, kAppSidD, kAppSidC, 1, 0, 2, 3)); },
                     "1c " + S + " " + D + " " + C + " 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00", 53,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduVideoSyncIndication>(g);
                         EXPECT_EQ(1, u.bSync());
                         EXPECT_EQ(0, u.bSubed());
                         EXPECT_EQ(3, u.bFlat());
                     }});
    cases.push_back({29, [] { return AvPtr(new CQuenAVCPduVoipParam(kAppSidS, kAppSidD, 0, 1, 9, 0x80000000)); },
                     "1d " + S + " " + D + " 01 00 00 00 00 00 00 00 09 00 00 00 00 00 00 80", 41,
                     [](const CQuenAVCPduBase& g) {
                         EXPECT_EQ(1, As<CQuenAVCPduVoipParam>(g).IsSet());
                         EXPECT_EQ(0x80000000u, As<CQuenAVCPduVoipParam>(g).GetValue());
                     }});
    cases.push_back(
        {30, [] { return AvPtr(new CQuenAVCPduVideoCtrlIndication(kAppSidD, 0x11223344)); }, "1e " + D + " 44 33 22 11",
         17,
         [](const CQuenAVCPduBase& g) { EXPECT_EQ(0x11223344u, As<CQuenAVCPduVideoCtrlIndication>(g).GetAction()); }});
    cases.push_back(
        {31, [] { return AvPtr(new CQuenAVCPduStartVideoBFrame()); }, "1f", 1, [](const CQuenAVCPduBase&) {}});
    // The size type comes before the bit type in the constructor, after it on the wire.
    cases.push_back({32,
                     [] {
                         return AvPtr(new CQuenAVCPduVideoParamInit(kAppSidS, kAppSidD, 3, 0x01020304, 25, 2, -2, -1, 1,
                                                                    2, 3, 0x12));
                     },
                     "20 " + S + " " + D + " 04 03 02 01 03 19 02 fe ff ff 01 02 03 12", 39,
                     [](const CQuenAVCPduBase& g) {
                         const auto& u = As<CQuenAVCPduVideoParamInit>(g);
                         EXPECT_EQ(3, u.GetSizeType());
                         EXPECT_EQ(0x01020304u, u.GetBitType());
                         EXPECT_EQ(-2, u.GetBrightness());
                         EXPECT_EQ(-1, u.GetContrast());
                         EXPECT_EQ(16, u.GetNoiseReduction());
                         EXPECT_FALSE(u.IsVBRFlag());
                         EXPECT_FALSE(u.IsFlipV());
                         EXPECT_EQ(0x12, u.GetFlags()) << "unknown bits are carried";
                     }});
    return cases;
}

} // namespace

TEST(CQuenAVCPduTest, EveryTypeEncodesToItsBytesAndDecodesBack)
{
    std::set<int> covered;
    for (const AvCase& c : AvCases()) {
        SCOPED_TRACE("type " + std::to_string(c.byType));
        covered.insert(c.byType);
        AvPtr sent = c.make();
        ASSERT_EQ(c.byType, sent->GetType());
        EXPECT_EQ(c.dwLength, AvLength(*sent));
        const std::string wire = AvEncode(*sent);
        EXPECT_EQ(c.hex, QscHex(wire));

        auto block = QscOwnedBlock(wire);
        AvPtr got;
        ASSERT_EQ(0, AvDecode(*block, got));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(c.byType, got->GetType());
        EXPECT_EQ(0u, block->GetChainedLength()) << "every byte consumed";
        c.check(*got);
        EXPECT_EQ(c.hex, QscHex(AvEncode(*got))) << "the decoded unit encodes to the same bytes";
    }
    std::set<int> expected;
    for (int t = 11; t <= 32; ++t) {
        if (t != 20) {
            expected.insert(t);
        }
    }
    EXPECT_EQ(expected, covered);
}

TEST(CQuenAVCPduTest, FactoryResultsUnitsAndLogLines)
{
    const std::string S = kAppHexS;
    struct Case
    {
        const char* name;
        std::string hex;
        int result;
        bool unit; // the unit is handed over (also with a failure)
        AppLogLines logLines; // every line the case writes
        long failAlloc; // allocations that succeed before one fails, or -1
    };
    const Case cases[] = {
        {"empty block", "", 0, false, {}, -1},
        {"type 10", "0a", 0, false, {}, -1},
        {"type 20", "14 " + S, 0, false, {}, -1},
        {"type 33", "21", 0, false, {}, -1},
        {"a lone type 31", "1f", 0, true, {}, -1},
        {"subscribe cut in its flag",
         "11 " + S + " 01 00",
         10001,
         true,
         {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}},
         -1},
        {"report of 0x7fff bytes",
         "0f " + S + " ff 7f",
         10001,
         true,
         {{"ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767", 1}},
         -1},
        {"speaker count beyond the unit",
         "13 " + S + " ff ff " + kAppHexD,
         10001,
         true,
         {{"ERROR: CQuenAVCPduNewSpeaker::Decode, count exceeds the message. count=65535", 1}},
         -1},
        {"invalid identifier",
         "11 " + kAppHexInvalid + " 01 00 00 00",
         10001,
         true,
         {{"Assert failed: IsValid() || ( m_dwBuffer == 0 && m_VirtualIP == 0 )", 1}},
         -1},
        {"no memory for the unit", "12 " + S + " " + S + " 00 00 00 00", 10007, false, {{"Assert failed: pdu", 1}}, 0},
        {"no memory for the speaker array",
         "13 " + S + " 01 00 " + S + " 00 00 00 00",
         10007,
         true,
         {{"Assert failed: m_pNewSpeakerId", 1}},
         1},
        {"no memory for the speaker entries",
         "0b " + S + " " + S + " 01 01 00 00 00 02 00 00 00",
         10007,
         true,
         {{"Assert failed: m_pAcitveInfo", 1}},
         1},
        {"decoding throws", "0d 01 " + QscHex(std::string("\x14\x00", 2) + std::string(20, 'x')), 10001, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        AvPtr pdu;
        int rv = 0;
        AppCheckRun(c.failAlloc, c.logLines, [&] { rv = AvDecode(*block, pdu); });
        EXPECT_EQ(c.result, rv);
        EXPECT_EQ(c.unit, pdu != nullptr);
    }
}

TEST(CQuenAVCPduTest, VideoDataSharesThePacketBlocksBothWays)
{
    // Sender: the packet is a two-block chain; the unit refers to the same bytes and Encode links them.
    auto first = QscOwnedBlock(kPacket.substr(0, 10));
    auto second = QscOwnedBlock(kPacket.substr(10));
    first->Append(second.get());
    CQuenAVCPduVideoData sent(*first);
    ASSERT_NE(nullptr, sent.GetData());
    EXPECT_EQ(first->GetTopLevelReadPtr(), sent.GetData()->GetTopLevelReadPtr()) << "the packet is not copied";
    EXPECT_EQ(16, sent.GetVideoDataLen());
    EXPECT_EQ(16u, first->GetChainedLength()) << "the caller's chain is left as it was";
    CKwMessageBlock mb(sent.GetLength());
    ASSERT_EQ(0, sent.Encode(mb));
    EXPECT_EQ(sent.GetData(), mb.GetNext()) << "the unit's chain is linked behind the type byte";
    EXPECT_EQ(first->GetTopLevelReadPtr(), mb.GetNext()->GetTopLevelReadPtr());
    EXPECT_EQ(17u, mb.GetChainedLength());

    // Receiver: decoding the sender's chain as it is takes the packet blocks without copying and leaves the
    // received chain empty.
    AvPtr got;
    ASSERT_EQ(0, AvDecode(mb, got));
    ASSERT_NE(nullptr, got);
    const auto& video = As<CQuenAVCPduVideoData>(*got);
    ASSERT_NE(nullptr, video.GetData());
    EXPECT_EQ(first->GetTopLevelReadPtr(), video.GetData()->GetTopLevelReadPtr());
    EXPECT_EQ(0u, mb.GetChainedLength());
    EXPECT_EQ(kPacket, video.GetData()->FlattenChained());
}

TEST(CQuenAVCPduTest, VideoDataOfHundredBytesAndShortPackets)
{
    const std::string hundred(100, '\x5a');
    auto packet = QscOwnedBlock(hundred);
    CQuenAVCPduVideoData sent(*packet);
    CKwMessageBlock mb(sent.GetLength());
    ASSERT_EQ(0, sent.Encode(mb));
    EXPECT_EQ(101u, mb.GetChainedLength());
    const std::string wire = mb.FlattenChained();
    EXPECT_EQ('\x0e', wire[0]);
    CQscReadBlock received(wire);
    AvPtr got;
    ASSERT_EQ(0, AvDecode(*received, got));
    EXPECT_EQ(100, As<CQuenAVCPduVideoData>(*got).GetVideoDataLen());

    // A packet too short to hold a synchronisation source, and no packet at all, give id 0.
    for (const std::string& bytes : {std::string("\x0e", 1), std::string("\x0e") + std::string(11, '\x01')}) {
        CQscReadBlock shortUnit(bytes);
        AvPtr unit;
        ASSERT_EQ(0, AvDecode(*shortUnit, unit));
        EXPECT_EQ(0u, As<CQuenAVCPduVideoData>(*unit).GetSrcId().GetBuffer());
    }
    // A block without room for the type byte is reported, not sent empty.
    CKwMessageBlock full(0);
    EXPECT_EQ(10001, sent.Encode(full));
    EXPECT_EQ(nullptr, full.GetNext());
}

TEST(CQuenAVCPduTest, SpeakerListIsReadAtEncodeAndRefusedBeyondACountByte)
{
    MICROPHONE_PRIVILEGE_INFO mic{7, 1};
    MicrophonePrivilegeList list = {&mic};
    CQuenAVCPduSpeakerActiveNotify sent(kAppSidS, kAppSidD, list);
    CActiveUserInfo info;
    EXPECT_EQ(1, sent.GetActiveNum());
    EXPECT_EQ(10001, sent.GetActiveUserInfo(info, 0)) << "a unit built from a list holds no decoded entries";
    mic.dwUserId = 9; // read only when encoding
    const std::string wire = AvEncode(sent);
    EXPECT_EQ(QscBytes("09 00 00 00 01 00 00 00"), wire.substr(26));

    // 256 speakers do not fit the count byte: refused rather than sent as a list of 0.
    MicrophonePrivilegeList many(256, &mic);
    CQuenAVCPduSpeakerActiveNotify tooMany(kAppSidS, kAppSidD, many);
    CKwMessageBlock mb(tooMany.GetLength());
    EXPECT_EQ(10001, tooMany.Encode(mb));
}

TEST(CQuenAVCPduTest, InvalidIdentifiersMakeEncodeFailExceptWhereWrittenRaw)
{
    // Written with the identifier's own Encode: refused, and the unit reports it.
    CQuenAVCPduSubScribe checked(kAppSidInvalid, 1);
    CKwMessageBlock mb(checked.GetLength());
    EXPECT_EQ(10001, checked.Encode(mb));

    // The RTCP reports write the raw id and address; the receiver's Decode refuses them.
    CQuenSvrSessRtcpRR raw(kAppSidInvalid, "x");
    const std::string wire = AvEncode(raw);
    EXPECT_EQ("10 " + kAppHexInvalid + " 01 00 78", QscHex(wire));
    auto block = QscOwnedBlock(wire);
    AvPtr got;
    EXPECT_EQ(10001, AvDecode(*block, got));
}

TEST(CQuenAVCPduTest, CombinedAudioRefusesPacketsItCouldNotSend)
{
    CQuenAVCPduAudioCombineData pdu;
    CKwString big(0x10000, 'a');
    EXPECT_EQ(10001, pdu.AddPacket(big)) << "a 16-bit length cannot carry it";
    EXPECT_EQ(0, pdu.GetpackNum());
    CKwString nearlyAll(0x7FFE - 2, 'b');
    EXPECT_EQ(0, pdu.AddPacket(nearlyAll)) << "fills the packed data to its limit";
    CKwString one("c");
    EXPECT_EQ(10001, pdu.AddPacket(one));
    EXPECT_EQ(1, pdu.GetpackNum());
    CKwMessageBlock mb(pdu.GetLength());
    EXPECT_EQ(0, pdu.Encode(mb));

    CQuenAVCPduAudioCombineData counted;
    CKwString empty;
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(0, counted.AddPacket(empty));
    }
    EXPECT_EQ(10001, counted.AddPacket(empty)) << "the count byte is full";
    EXPECT_EQ(255, counted.GetpackNum());

    // A packet whose length runs past the packed data.
    CQuenAVCPduAudioCombineData damaged(QscBytes("05 00 61 62"), 1);
    CKwString packet;
    WORD len = 0;
    EXPECT_EQ(10001, damaged.GetPacket(packet, len));
}

TEST(CQuenAVCPduTest, DefaultsOfTheUnits)
{
    EXPECT_EQ(10, CQuenAVCPduBase().GetType());
    EXPECT_EQ(1, CQuenAVCPduBase().GetLength());
    EXPECT_EQ(255, CQuenAVAudioCodecChangRqst().GetNewCodec());
    CQuenAVCPduVideoData empty;
    EXPECT_EQ(nullptr, empty.GetData());
    EXPECT_EQ(0, empty.GetVideoDataLen());
    EXPECT_EQ(19u, CQuenAVCPduNewSpeaker().GetLength());
}
