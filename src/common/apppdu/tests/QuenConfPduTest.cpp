// Conference control units: every type from its fields to exact bytes and back through the factory, the
// factory's refusals with their log lines, the channel records and the user-information item.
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
#include "QuenConfPdu.h"

namespace {

typedef std::unique_ptr<CQuenConfPduBase> ConfPtr;

DWORD ConfLength(const CQuenConfPduBase& aPdu)
{
    return QuenConfPduVisit(aPdu, [](const auto& aUnit) -> DWORD { return aUnit.GetLength(); });
}

std::string ConfEncode(const CQuenConfPduBase& aPdu)
{
    return AppEncodeInto(ConfLength(aPdu), [&aPdu](CKwMessageBlock& aBlock) {
        return QuenConfPduVisit(aPdu, [&aBlock](const auto& aUnit) -> int { return aUnit.Encode(aBlock); });
    });
}

int ConfDecode(CKwMessageBlock& aBlock, ConfPtr& aPdu)
{
    CQuenConfPduBase* raw = nullptr;
    const int rv = CQuenConfPduBase::DecodePdu(aBlock, raw);
    aPdu.reset(raw);
    return rv;
}

template <class T>
const T& As(const CQuenConfPduBase& aPdu)
{
    return static_cast<const T&>(aPdu);
}

struct ConfCase
{
    BYTE byType;
    std::function<ConfPtr()> make;
    std::string hex;
    std::function<void(const CQuenConfPduBase&)> check;
};

std::vector<ConfCase> ConfCases()
{
    static CQuenChannInfo records[2] = {CQuenChannInfo(3, kAppSidS), CQuenChannInfo(4, kAppSidD)};
    static CQuenChannInfo one[1] = {CQuenChannInfo(6, kAppSidC)};
    std::vector<ConfCase> cases;
    cases.push_back({11, [] { return ConfPtr(new CQuenConfChannRqst(1, 2, records, 2)); },
                     "0b 01 02 02 00 " + kAppHexS + " 03 " + kAppHexD + " 04",
                     [](const CQuenConfPduBase& g) {
                         const auto& u = As<CQuenConfChannRqst>(g);
                         EXPECT_EQ(1, u.GetChanType());
                         EXPECT_EQ(2, u.GetPriType());
                         ASSERT_EQ(2, u.GetInfoNum());
                         CQuenChannInfo info;
                         ASSERT_EQ(0, u.GetChannInfo(1, info));
                         QSC_EXPECT_SID_EQ(kAppSidD, info.m_Sid);
                         EXPECT_EQ(4, info.m_byType);
                         EXPECT_EQ(10001, u.GetChannInfo(2, info));
                     }});
    cases.push_back({12, [] { return ConfPtr(new CQuenConfChannRspn(5, one, 1)); }, "0c 05 01 00 " + kAppHexC + " 06",
                     [](const CQuenConfPduBase& g) { EXPECT_EQ(1, As<CQuenConfChannRspn>(g).GetInfoNum()); }});
    cases.push_back({13, [] { return ConfPtr(new CQuenConfOptRqst(9)); }, "0d 09",
                     [](const CQuenConfPduBase& g) { EXPECT_EQ(9, As<CQuenConfOptRqst>(g).GetOptType()); }});
    cases.push_back({14, [] { return ConfPtr(new CQuenConfOptRspn(9, -3)); }, "0e 09 fd ff ff ff",
                     [](const CQuenConfPduBase& g) { EXPECT_EQ(-3, As<CQuenConfOptRspn>(g).GetOptResult()); }});
    cases.push_back({15, [] { return ConfPtr(new CQuenconfRostNum(0x0102)); }, "0f 02 01",
                     [](const CQuenConfPduBase& g) { EXPECT_EQ(0x0102, As<CQuenconfRostNum>(g).GeTtotalNum()); }});
    cases.push_back({16,
                     [] {
                         BYTE type = 4;
                         return ConfPtr(new CQuenConfTipsInfo("hi", type));
                     },
                     "10 02 00 68 69 04",
                     [](const CQuenConfPduBase& g) {
                         EXPECT_EQ("hi", As<CQuenConfTipsInfo>(g).GetTipsInfo());
                         EXPECT_EQ(4, As<CQuenConfTipsInfo>(g).GetTipsType());
                     }});
    cases.push_back(
        {17, [] { return ConfPtr(new CQuenConfNeedCreateSession()); }, "11", [](const CQuenConfPduBase&) {}});
    // The text first and the message type last, although the constructor takes the type first.
    cases.push_back({18,
                     [] {
                         BYTE type = 3;
                         return ConfPtr(new CQuenConfMsg(type, 7, "abc"));
                     },
                     "12 03 00 61 62 63 07 00 00 00 03",
                     [](const CQuenConfPduBase& g) {
                         const auto& u = As<CQuenConfMsg>(g);
                         EXPECT_EQ(3, u.GetMsgType());
                         EXPECT_EQ(7u, u.GetVal());
                         EXPECT_EQ("abc", u.GetMsg());
                     }});
    return cases;
}

} // namespace

TEST(CQuenConfPduTest, EveryTypeEncodesToItsBytesAndDecodesBack)
{
    std::set<int> covered;
    for (const ConfCase& c : ConfCases()) {
        SCOPED_TRACE("type " + std::to_string(c.byType));
        covered.insert(c.byType);
        ConfPtr sent = c.make();
        ASSERT_EQ(c.byType, sent->GetType());
        EXPECT_EQ(QscBytes(c.hex).size(), ConfLength(*sent));
        const std::string wire = ConfEncode(*sent);
        EXPECT_EQ(c.hex, QscHex(wire));

        auto block = QscOwnedBlock(wire);
        ConfPtr got;
        ASSERT_EQ(0, ConfDecode(*block, got));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(c.byType, got->GetType());
        EXPECT_EQ(0u, block->GetChainedLength());
        c.check(*got);
        EXPECT_EQ(c.hex, QscHex(ConfEncode(*got)));
    }
    EXPECT_EQ((std::set<int>{11, 12, 13, 14, 15, 16, 17, 18}), covered);
}

TEST(CQuenConfPduTest, ChannelRequestWithoutRecordsIsFiveBytes)
{
    CQuenConfChannRqst empty(7, 8, nullptr, 0);
    EXPECT_EQ("0b 07 08 00 00", QscHex(ConfEncode(empty)));
    CQuenChannInfo info;
    EXPECT_EQ(255, info.m_byType);
    EXPECT_EQ(10001, empty.GetChannInfo(0, info));
}

TEST(CQuenConfPduTest, FactoryResultsAndLogLines)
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
    const std::string noSuch = "ERROR: CQuenConfPduBase::DecodePdu, have no such pdu, pdu type= ";
    const std::string cantDecode = "ERROR: CQuenConfPduBase::DecodePdu, can't decode this pdu, type= ";
    const Case cases[] = {
        {"empty block",
         "",
         0,
         false,
         {{"CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}, {noSuch + "10", 1}},
         -1},
        {"type 10", "0a", 0, false, {{noSuch + "10", 1}}, -1},
        {"type 19", "13 00", 0, false, {{noSuch + "19", 1}}, -1},
        {"a lone type 17", "11", 0, true, {}, -1},
        {"tips cut inside its text",
         "10 05 00 61 62",
         10001,
         false,
         {{"CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1}, {cantDecode + "16", 1}},
         -1},
        {"message text of 0x7fff bytes",
         "12 ff 7f 00",
         10001,
         false,
         {{"CKwByteStreamT::operator>>CKwString, too long, len=32767", 1}, {cantDecode + "18", 1}},
         -1},
        {"record count beyond the unit",
         "0c 01 10 00 " + kAppHexS + " 01",
         10001,
         false,
         {{"CQuenConfChannRspn::Decode, count exceeds the message. count=16", 1}, {cantDecode + "12", 1}},
         -1},
        {"no memory for the unit", "0f 01 00", 10007, false, {{"Assert failed: pdu", 1}}, 0},
        {"no memory for the records",
         "0c 01 01 00 " + kAppHexS + " 01",
         10007,
         false,
         {{"Assert failed: m_ChannInfo", 1}, {cantDecode + "12", 1}},
         1},
        {"decoding throws",
         "12 14 00 " + QscHex(std::string(20, 'm')) + " 00 00 00 00 01",
         1236,
         false,
         {{"ERROR: CQuenConfPduBase::DecodePdu, catch exception!", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        ConfPtr pdu;
        int rv = 0;
        AppCheckRun(c.failAlloc, c.logLines, [&] { rv = ConfDecode(*block, pdu); });
        EXPECT_EQ(c.result, rv);
        EXPECT_EQ(c.unit, pdu != nullptr);
    }
}

TEST(CQuenConfPduTest, InvalidIdentifierInARecordFailsTheUnit)
{
    CQuenChannInfo bad[1] = {CQuenChannInfo(1, kAppSidInvalid)};
    CQuenConfChannRspn pdu(2, bad, 1);
    CKwMessageBlock mb(pdu.GetLength());
    EXPECT_EQ(10001, pdu.Encode(mb)) << "a unit 12 bytes short would be misread by every receiver";
}

TEST(CQuenConfPduTest, UserInfoPacksTypeZeroOnly)
{
    BYTE type = 0;
    DWORD value = 258;
    CKwString out = "untouched";
    ASSERT_EQ(0, CQuenUserInfo::Encode(type, &value, out));
    EXPECT_EQ("00 02 01 00 00", QscHex(out));
    BYTE typeBack = 9;
    DWORD valueBack = 0;
    ASSERT_EQ(0, CQuenUserInfo::Decode(out, typeBack, &valueBack));
    EXPECT_EQ(0, typeBack);
    EXPECT_EQ(258u, valueBack);

    type = 1;
    CKwString kept = "untouched";
    EXPECT_EQ(10001, CQuenUserInfo::Encode(type, &value, kept));
    EXPECT_EQ("untouched", kept);
    EXPECT_EQ(10001, CQuenUserInfo::Decode(QscBytes("01 02 01 00 00"), typeBack, &valueBack));
    // An item that ends before its value is refused, not read as 0.
    valueBack = 77;
    EXPECT_EQ(10001, CQuenUserInfo::Decode(QscBytes("00 02 01"), typeBack, &valueBack));
    EXPECT_EQ(77u, valueBack);
    EXPECT_EQ(10001, CQuenUserInfo::Decode("", typeBack, &valueBack));
}
