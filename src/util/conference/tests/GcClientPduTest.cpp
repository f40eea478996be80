// The global controller's units: every unit round-trips with GetLength equal to the bytes written, and
// hand-written bytes pin the ping request and its answer, so a fault shared by encoder and decoder cannot hide.
#include "GcClientPdu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "KwTestHex.h"

namespace {

std::string EncodeToBytes(const CGcClientPduBase& aPdu, DWORD* aWritten = nullptr)
{
    CKwMessageBlock mb(aPdu.GetLength());
    EXPECT_EQ(aPdu.Encode(mb), 0);
    if (aWritten) {
        *aWritten = mb.GetTopLevelLength();
    }
    return mb.FlattenChained();
}

// Decodes aBytes with the decoder; the unit holds one reference (released by the deleter).
struct CRelease
{
    void operator()(CGcClientPduBase* p) const
    {
        if (p) {
            p->ReleaseReference();
        }
    }
};
typedef std::unique_ptr<CGcClientPduBase, CRelease> CUnit;

int Decode(const std::string& aBytes, CUnit& aOut)
{
    CKwMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(aBytes.size()));
    CGcClientPduBase* pdu = nullptr;
    int ret = CGcClientPduDecoder::DecodePdu(mb, pdu);
    aOut.reset(pdu);
    return ret;
}

CCmUserID User()
{
    return CCmUserID(3, 0x64);
}

TransportAddress Addr(const char* aIP, WORD aPort, DWORD aType)
{
    return TransportAddress(aIP, aPort, aType);
}

CConfDetailInfo Description()
{
    CConfDetailInfo info;
    info.m_confID = "conf-1";
    info.m_strClusterID = "cl";
    info.m_strConfName = "Weekly";
    info.m_strPassword = "pw";
    info.m_dwFlags = 9;
    info.m_mainConfID = "main";
    return info;
}

} // namespace

TEST(CGcClientPduTest, EveryUnitRoundTripsWithItsLength)
{
    std::vector<TransportAddress> servers = {Addr("10.0.0.1", 7000, 2), Addr("10.0.0.22", 7001, 32)};
    struct CCase
    {
        const char* name;
        WORD type;
        std::function<CGcClientPduBase*()> make;
    };
    const CCase cases[] = {
        {"cp request", 10101,
         [] {
             return new CGcClientPduCpRqst(1, "cl", "conf", "t3", "t4", User(), "t5", -7, 12, 100, 200, 300, "auth",
                                           "info", 4, 0x1616, 0x17171717);
         }},
        {"cp request multi", 10107,
         [] {
             return new CGcClientPduCpRqst_MultiAddress(1, "cl", "conf", "", "t4", User(), "", 1, 2, 3, 4, 5, "", "i",
                                                        6, 7, 8);
         }},
        {"cp response", 10102,
         [] { return new CGcClientPduCpRspn("cl", "conf", Addr("1.2.3.4", 80, 2), Addr("5.6.7.8", 81, 4), -3); }},
        {"cp response multi", 10108,
         [&] { return new CGcClientPduCpRspn_MultiAddress("cl", "c", servers, Addr("9.9.9.9", 1, 2), 40208); }},
        {"ping request", 10111,
         [] { return new CGcClientPduConfPingRqst(1, Description(), User(), "area", 0x80000000u, 42); }},
        {"ping response", 10112,
         [&] { return new CGcClientPduConfPingRspn("cl", "c", servers, Addr("9.9.9.9", 1, 2), 0, 77); }},
        {"im ping request", 10103, [] { return new CGcClientPduImPingRqst("cluster", User()); }},
        {"wt ping request", 10105, [] { return new CGcClientPduWtPingRqst("cluster", User()); }},
        {"im ping response", 10104,
         [] { return new CGcClientPduImPingRspn(5, User(), Addr("1.1.1.1", 10, 0), Addr("2.2.2.2", 20, 0)); }},
        {"wt ping response", 10106,
         [] { return new CGcClientPduWtPingRspn(6, User(), Addr("", 0, 0), Addr("2.2.2.2", 20, 0)); }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGcClientPduBase> pdu(c.make());
        EXPECT_EQ(pdu->GetType(), c.type);
        DWORD written = 0;
        const std::string bytes = EncodeToBytes(*pdu, &written);
        EXPECT_EQ(written, pdu->GetLength());
        EXPECT_EQ(bytes.size(), pdu->GetLength());
        CUnit decoded;
        ASSERT_EQ(Decode(bytes, decoded), 0);
        EXPECT_EQ(decoded->GetType(), c.type);
        EXPECT_EQ(decoded->GetReference(), 1u);
        EXPECT_EQ(EncodeToBytes(*decoded), bytes);
    }
}

TEST(CGcClientPduTest, PingRequestBytesPutTheServerTypeAfterTheRole)
{
    CGcClientPduConfPingRqst pdu(1, CConfDetailInfo(), CCmUserID(1, 0x64), "", 0x80000000u, 7);
    const std::string expected = KwTestBytes("7f 27"
                                             " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                             " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                             " 01 00 00 00 64 00 00 00 00 00 00 00 00 80 01 00 07 00 00 00");
    EXPECT_EQ(pdu.GetLength(), 64u);
    EXPECT_EQ(KwTestHex(EncodeToBytes(pdu)), KwTestHex(expected));

    CUnit decoded;
    ASSERT_EQ(Decode(expected, decoded), 0);
    auto* rqst = static_cast<CGcClientPduConfPingRqst*>(decoded.get());
    EXPECT_EQ(rqst->GetServerType(), 1);
    EXPECT_EQ(rqst->GetRole(), 0x80000000u);
    EXPECT_TRUE(rqst->IsHost());
    EXPECT_EQ(rqst->GetMainConferenceServerID(), 7u);
    EXPECT_EQ(rqst->GetUserID(), CCmUserID(1, 0x64));
    EXPECT_TRUE(rqst->GetUserArea().empty());
}

TEST(CGcClientPduTest, PingResponseBytesCarryTheListTheRootTheResultAndTheServerId)
{
    const std::string golden = KwTestBytes("80 27 01 00 63 01 00 37 01 00 00 00"
                                           " 58 1b 07 00 30 2e 30 2e 30 2e 30 02 00 00 00"
                                           " 00 00 00 00 00 00 00 00"
                                           " 00 00 00 00 05 00 00 00");
    CGcClientPduConfPingRspn pdu("c", "7", {Addr("0.0.0.0", 7000, 2)}, TransportAddress(), 0, 5);
    EXPECT_EQ(pdu.GetLength(), 43u);
    EXPECT_EQ(KwTestHex(EncodeToBytes(pdu)), KwTestHex(golden));

    CUnit decoded;
    ASSERT_EQ(Decode(golden, decoded), 0);
    auto* rspn = static_cast<CGcClientPduConfPingRspn*>(decoded.get());
    ASSERT_EQ(rspn->GetServerAddRess().size(), 1u);
    EXPECT_EQ(rspn->GetServerAddRess()[0].strIP, "0.0.0.0");
    EXPECT_EQ(rspn->GetServerAddRess()[0].nPort, 7000);
    EXPECT_EQ(rspn->GetServerAddRess()[0].nTransportType, 2u);
    EXPECT_EQ(rspn->GetJoinResult(), 0);
    EXPECT_EQ(rspn->GetServerID(), 5u);
}

TEST(CGcClientPduTest, DecoderRefusesWhatItCannotRead)
{
    CGcClientPduConfPingRspn full("cl", "c", {Addr("10.0.0.1", 7000, 2), Addr("10.0.0.2", 7001, 2)},
                                  Addr("9.9.9.9", 1, 2), 0, 1);
    const std::string bytes = EncodeToBytes(full);
    struct CCase
    {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        {"one byte: type 0 is unknown", "\x6f", 1236},
        {"unknown type", KwTestBytes("10 27 00 00"), 1236},
        {"ends inside the server list", bytes.substr(0, 12 + 6), 10001},
        {"count far above the data", KwTestBytes("80 27 00 00 00 00 ff ff ff 7f 58 1b 00 00 02 00 00 00"), 10001},
        {"string over the limit", KwTestBytes("77 27 ff 7f"), 10001},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit out;
        EXPECT_EQ(Decode(c.bytes, out), c.result);
        EXPECT_EQ(out.get(), nullptr);
    }
}

TEST(CGcClientPduTest, TypeOfTheMultiAddressResponseIsTheOneThatArrived)
{
    CGcClientPduCpRspn_MultiAddress pdu("cl", "c", {}, TransportAddress(), 0, 10110);
    CUnit decoded;
    ASSERT_EQ(Decode(EncodeToBytes(pdu), decoded), 0);
    EXPECT_EQ(decoded->GetType(), 10110);
    EXPECT_NE(dynamic_cast<CGcClientPduCpRspn_MultiAddress*>(decoded.get()), nullptr);
}

TEST(CGcClientPduTest, CreateVersionCarriesItsParameterBlockLast)
{
    CKwMessageBlock params(3, "\x01\x02\x03", CKwMessageBlock::DONT_DELETE, 3);
    CGcClientPduCpRqst_CrateVersion pdu(1, "cl", "conf", "", "", User(), "", 0, 0, 0, 0, 0, "", "", 0, 0, 0, "t20", 9,
                                        "uarea", "carea", &params);
    CKwMessageBlock mb(pdu.GetLength());
    ASSERT_EQ(pdu.Encode(mb), 0);
    const std::string bytes = mb.FlattenChained();
    mb.DestroyChained();
    ASSERT_EQ(bytes.size(), pdu.GetLength() + 3);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x01\x02\x03");

    CUnit decoded;
    ASSERT_EQ(Decode(bytes, decoded), 0);
    auto* rqst = static_cast<CGcClientPduCpRqst_CrateVersion*>(decoded.get());
    ASSERT_NE(rqst->GetConfCreateParam(), nullptr);
    EXPECT_EQ(rqst->GetConfCreateParam()->FlattenChained(), "\x01\x02\x03");
    EXPECT_EQ(rqst->GetUserAreaName(), "uarea");
    EXPECT_EQ(rqst->GetConfAreaName(), "carea");
    EXPECT_EQ(rqst->GetText20(), "t20");
    EXPECT_EQ(rqst->GetUserType(), 9u);

    CGcClientPduCpRqst_CrateVersion copy(*rqst);
    EXPECT_NE(copy.GetConfCreateParam(), rqst->GetConfCreateParam());
    EXPECT_EQ(copy.GetConfCreateParam()->FlattenChained(), "\x01\x02\x03");
}

TEST(CGcClientPduTest, ShortFormAddressesDecodeWithoutATransportType)
{
    CGcClientPduImPingRspn pdu(5, User(), Addr("1.1.1.1", 10, 2), Addr("2.2.2.2", 20, 32));
    CUnit decoded;
    ASSERT_EQ(Decode(EncodeToBytes(pdu), decoded), 0);
    auto* rspn = static_cast<CGcClientPduImPingRspn*>(decoded.get());
    EXPECT_EQ(rspn->GetFirstAddress().strIP, "1.1.1.1");
    EXPECT_EQ(rspn->GetFirstAddress().nTransportType, 0u);
    EXPECT_EQ(rspn->GetSecondAddress().nPort, 20);
    EXPECT_EQ(rspn->GetSecondAddress().nTransportType, 0u);
}
