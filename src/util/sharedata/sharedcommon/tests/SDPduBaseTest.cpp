// The shared-data unit factory: every type's size and round trip, its refusals with their log lines, the
// reference a decoded unit carries, and the counters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "KwTestChild.h"
#include "KwTestHex.h"
#include "KwTestLogProbe.h"
#include "SDPduTestUtil.h"

namespace {

// Ends a decoded unit by giving back the one reference the factory left on it. Units the tests
// build themselves have count 0 and are deleted through a plain unique_ptr instead.
struct PduReleaser
{
    void operator()(CSDPduBase* aPdu) const
    {
        if (aPdu != nullptr) {
            aPdu->ReleaseReference();
        }
    }
};
typedef std::unique_ptr<CSDPduBase, PduReleaser> DecodedPdu;

// Decodes aWire through the factory from an allocated block, as a transport hands a message over.
DecodedPdu Decode(const std::string& aWire, int& aResult)
{
    CKwMessageBlock block(static_cast<DWORD>(aWire.size()));
    block.Write(aWire.data(), static_cast<DWORD>(aWire.size()));
    // A non-null start value shows that DecodePdu sets the pointer on failure too: if it did not,
    // the tests expecting nullptr would see 0x1.
    CSDPduBase* pdu = reinterpret_cast<CSDPduBase*>(0x1);
    aResult = CSDPduBase::DecodePdu(block, pdu);
    return DecodedPdu(pdu);
}

} // namespace

// Checks GetLength against lengths written out by hand in the samples and against what Encode
// really writes. A sender reserves GetLength bytes, so a value too small would make Encode fail.
TEST(CSDPduBaseTest, SizeOfEveryTypeIsItsEncodedLength)
{
    std::set<WORD> types;
    for (const SdSample& sample : SdSamples()) {
        SCOPED_TRACE(sample.m_name);
        std::unique_ptr<CSDPduBase> pdu(sample.m_make());
        types.insert(pdu->GetType());
        EXPECT_EQ(pdu->GetType(), sample.m_type);
        EXPECT_EQ(pdu->GetLength(), sample.m_length);
        // A block of exactly GetLength bytes takes the fixed fields; the data is linked behind it.
        CKwMessageBlock block(pdu->GetLength());
        ASSERT_EQ(pdu->Encode(block), 0);
        // No space left means GetLength is not too large either. For type 11 the 30 reserved bytes
        // are full and the chain holds 30 + 100 = 130.
        EXPECT_EQ(block.GetTopLevelSpace(), 0u);
        EXPECT_EQ(block.GetChainedLength(), sample.m_length + sample.m_dataLength);
        // One byte less does not fit.
        CKwMessageBlock small(pdu->GetLength() - 1);
        EXPECT_EQ(pdu->Encode(small), 10001);
    }
    // 11 to 19 and 21 to 26: no 20.
    EXPECT_EQ(types.size(), 15u);
    EXPECT_EQ(types.count(20), 0u);
}

// Encodes each sample, decodes it through the factory and encodes the result again. Comparing the
// bytes covers the fields of every class without calling their getters.
TEST(CSDPduBaseTest, EveryTypeRoundTripsThroughTheFactory)
{
    for (const SdSample& sample : SdSamples()) {
        SCOPED_TRACE(sample.m_name);
        std::unique_ptr<CSDPduBase> sent(sample.m_make());
        const std::string wire = SdEncode(*sent);
        ASSERT_EQ(wire.size(), sample.m_length + sample.m_dataLength);
        int rv = -1;
        DecodedPdu got = Decode(wire, rv);
        ASSERT_EQ(rv, 0);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetType(), sample.m_type);
        EXPECT_EQ(got->GetReference(), 1u);
        EXPECT_EQ(got->GetLength(), sample.m_length);
        EXPECT_EQ(got->IsDataPdu(), sample.m_type == 11 || sample.m_type == 15);
        // The decoded unit says the same on the wire.
        EXPECT_EQ(KwTestHex(SdEncode(*got)), KwTestHex(wire));
    }
}

// Checks the class itself, which sizes cannot tell: 13, 17 and 26 all take 26 bytes in the
// samples, and 11 and 15 both have 30 before their data.
TEST(CSDPduBaseTest, FactoryBuildsTheClassOfTheType)
{
    struct Case
    {
        WORD m_type;
        std::function<bool(CSDPduBase*)> m_isClass;
    };
    // The rows for 15 and 17 also require that the object is not a push unit, so a pull class
    // derived from its push counterpart would fail here.
    const Case cases[] = {
        {11, [](CSDPduBase* p) { return dynamic_cast<CSDDataPush*>(p) != nullptr; }},
        {12, [](CSDPduBase* p) { return dynamic_cast<CSDDataPushConfirm*>(p) != nullptr; }},
        {13, [](CSDPduBase* p) { return dynamic_cast<CSDDataPushAbort*>(p) != nullptr; }},
        {15, [](CSDPduBase* p) { return dynamic_cast<CSDDataPullRspn*>(p) && !dynamic_cast<CSDDataPush*>(p); }},
        {24, [](CSDPduBase* p) { return dynamic_cast<CSDSvrFileInfoUpdate*>(p) != nullptr; }},
        {26, [](CSDPduBase* p) { return dynamic_cast<CSDSvrDataPushAbort*>(p) != nullptr; }},
        {17, [](CSDPduBase* p) { return dynamic_cast<CSDDataPullAbort*>(p) && !dynamic_cast<CSDDataPushAbort*>(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_type);
        for (const SdSample& sample : SdSamples()) {
            if (sample.m_type != c.m_type) {
                continue;
            }
            std::unique_ptr<CSDPduBase> sent(sample.m_make());
            int rv = -1;
            DecodedPdu got = Decode(SdEncode(*sent), rv);
            ASSERT_EQ(rv, 0);
            EXPECT_TRUE(c.m_isClass(got.get()));
        }
    }
}

// Covers messages too short for a type and values around the valid range, each of which must give
// 10001, a null unit and one log line.
TEST(CSDPduBaseTest, FactoryRefusesTypesThatNameNoUnit)
{
    struct Case
    {
        const char* m_hex;
        const char* m_line;
    };
    // The type is little-endian: "0e 01" is 0x010E = 270, so a factory looking only at the low
    // byte would wrongly take it for 14. 20 is the gap inside the range and 27 the first value
    // past its end.
    const Case cases[] = {
        {"", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=0"},
        {"0e", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=14"}, // one byte is no type, even of a known value
        {"0a 00", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=10"},
        {"14 00 00 00", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=20"},
        {"1b 00", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=27"},
        {"0e 01", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=270"},
        {"ff ff", "ERROR: CSDPduBase::DecodePdu, no such pdu, type=65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_hex);
        // Compared after the call to prove that the refusal came before any unit was constructed.
        const int created = CSDPduBase::s_pdu_createcount;
        CKwTestLogProbe probe;
        int rv = -1;
        DecodedPdu got = Decode(KwTestBytes(c.m_hex), rv);
        EXPECT_EQ(rv, 10001);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(probe.Count(c.m_line), 1u);
        EXPECT_EQ(CSDPduBase::s_pdu_createcount, created); // nothing was allocated
    }
}

// Cuts each sample's message at every length from the bare type up to one byte short of its fixed
// fields. Type 25 with its 30 bytes is tried at 2 to 29.
TEST(CSDPduBaseTest, TruncatedBodyOfEveryTypeIsRefused)
{
    for (const SdSample& sample : SdSamples()) {
        SCOPED_TRACE(sample.m_name);
        std::unique_ptr<CSDPduBase> sent(sample.m_make());
        const std::string wire = SdEncode(*sent);
        // Every cut inside the fixed fields (a data unit may end right after them).
        for (size_t cut = 2; cut < sample.m_length; ++cut) {
            SCOPED_TRACE(cut);
            // Here the type is valid, so a unit is created before decoding fails. The factory must
            // destroy it, since the caller gets no pointer to release.
            const int destroyed = CSDPduBase::s_pdu_destoycount;
            CKwTestLogProbe probe;
            int rv = -1;
            DecodedPdu got = Decode(wire.substr(0, cut), rv);
            EXPECT_EQ(rv, 10001);
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(probe.Count("ERROR: CSDPduBase::DecodePdu, decode pdu failed, pduType=" +
                                  std::to_string(sample.m_type)),
                      1u);
            EXPECT_EQ(CSDPduBase::s_pdu_destoycount, destroyed + 1); // the half-read unit is gone
        }
    }
}

// Announces more entries or characters than the message holds. Each count must be checked against
// the bytes left before memory is reserved for it.
TEST(CSDPduBaseTest, HostileCountsAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* m_name;
        std::string m_wire;
        WORD m_type;
        const char* m_line;
    };
    const std::string node = KwTestBytes("00 05 20 01 00 00 00 00 00 00 00 00");
    // The needed size must be computed in more than 32 bits. 2^30 ids of 4 bytes need 2^32, which
    // would wrap to 0 and pass a check against 0 bytes left. For the string, "fe 7f" is 0x7FFE =
    // 32766, and the 4 bytes left include this length prefix itself.
    const Case cases[] = {
        // A file list that claims 2^32 - 1 entries of 26 bytes with none behind it.
        {"file infos", KwTestBytes("17 00") + node + KwTestBytes("ff ff ff ff"), 23,
         "CSDFileInfoUpdate::Decode, count exceeds the message. count=4294967295 need=111669149670 left=0"},
        // Owned blocks: 2^30 ids of 4 bytes would be 4 GiB.
        {"owned blocks", KwTestBytes("13 00") + node + KwTestBytes("05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 40"),
         19, "CSDDataOwnnNotify::Decode, count exceeds the message. count=1073741824 need=4294967296 left=0"},
        // Three ids announced, two there.
        {"owned blocks short",
         KwTestBytes("13 00") + node +
             KwTestBytes("05 00 00 00 01 00 00 00 01 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00"),
         19, "CSDDataOwnnNotify::Decode, count exceeds the message. count=3 need=12 left=8"},
        // Holders: 65535 items of at least 21 bytes, 22 bytes there.
        {"holders", KwTestBytes("12 00") + node + KwTestBytes("05 00 00 00 06 00 00 00 ff ff") + std::string(22, '\0'),
         18, "CSDDataInfoNotify::Decode, count exceeds the message. count=65535 need=1376235 left=22"},
        // A string whose length passes the end of the message.
        {"group id", KwTestBytes("16 00") + node + KwTestBytes("fe 7f 41 42"), 22,
         "CQuenSvrPduReader::GetString, string passes the end of the message. len=32766 left=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        CKwTestLogProbe probe;
        int rv = -1;
        DecodedPdu got = Decode(c.m_wire, rv);
        EXPECT_EQ(rv, 10001);
        EXPECT_EQ(got, nullptr);
        // Two lines are expected for each case: the detailed one from where the count or length is
        // checked, then the factory's own with the type.
        EXPECT_EQ(probe.CountContaining(c.m_line), 1u);
        EXPECT_EQ(probe.Count("ERROR: CSDPduBase::DecodePdu, decode pdu failed, pduType=" + std::to_string(c.m_type)),
                  1u);
    }
}

// Calls DecodePdu directly instead of through the helper, so that the block can be examined
// afterwards and the reference released by hand.
TEST(CSDPduBaseTest, DecodedUnitHoldsOneReferenceAndCountsItsEnd)
{
    std::unique_ptr<CSDPduBase> sent(new CSDNodeInfoUpdate(kSdNodeA, kSdNodeB, FALSE));
    const std::string wire = SdEncode(*sent);
    CKwMessageBlock block(static_cast<DWORD>(wire.size()));
    block.Write(wire.data(), static_cast<DWORD>(wire.size()));
    CSDPduBase* pdu = nullptr;
    const int created = CSDPduBase::s_pdu_createcount;
    ASSERT_EQ(CSDPduBase::DecodePdu(block, pdu), 0);
    EXPECT_EQ(CSDPduBase::s_pdu_createcount, created + 1);
    EXPECT_EQ(pdu->GetReference(), 1u);
    EXPECT_EQ(block.GetChainedLength(), 0u); // the unit read all of it
    const int destroyed = CSDPduBase::s_pdu_destoycount;
    // The return value is the remaining count. At 0 the unit is destroyed, so pdu must not be used
    // after this.
    EXPECT_EQ(pdu->ReleaseReference(), 0u);
    EXPECT_EQ(CSDPduBase::s_pdu_destoycount, destroyed + 1);
}

// Copying must take over the fields but not the reference count, otherwise a copy would wait for
// releases that belong to the original's holders.
TEST(CSDPduBaseTest, CopyStartsWithItsOwnCount)
{
    // This unit lives on the stack, so its count must not fall back to 0, where a release deletes
    // the object. Two references added and one released leave 1 at the end.
    CSDDataPullRqst original(kSdNodeA, SD_DATA_PRIORITY_URGENT, 1, 2);
    original.AddReference();
    original.AddReference();
    const int created = CSDPduBase::s_pdu_createcount;
    CSDDataPullRqst* copy = new CSDDataPullRqst(original);
    EXPECT_EQ(copy->GetReference(), 0u);
    EXPECT_EQ(CSDPduBase::s_pdu_createcount, created + 1);
    EXPECT_EQ(SdEncode(*copy), SdEncode(original));
    // Its first reference is its own: releasing it frees the copy and leaves the original alone.
    copy->AddReference();
    EXPECT_EQ(copy->ReleaseReference(), 0u);
    EXPECT_EQ(original.GetReference(), 2u);
    EXPECT_EQ(original.ReleaseReference(), 1u);
}

// Peeks at a message with a byte to spare and at one that is too short, and checks that the unread
// length stays the same in both.
TEST(CSDPduBaseTest, PeekTypeLeavesTheMessageWhereItWas)
{
    CKwTestReadBlock two(KwTestBytes("0f 00 aa"));
    WORD type = 0;
    EXPECT_EQ(CSDPduBase::PeekType(*two, type), 0);
    EXPECT_EQ(type, 15);
    EXPECT_EQ((*two).GetChainedLength(), 3u);

    // 0x19 is 25, a valid code, yet one byte is not a whole type. The byte still arrives in type,
    // whose high half stays at the 0 set beforehand.
    CKwTestReadBlock one(KwTestBytes("19"));
    type = 0;
    EXPECT_EQ(CSDPduBase::PeekType(*one, type), 10013);
    EXPECT_EQ(type, 0x19);
    EXPECT_EQ((*one).GetChainedLength(), 1u);
}

// Runs only in the child process started by the next test, because other tests in the same process
// would already have moved the counters. The exit code tells the outcome: 1 for counters not at 0
// on start, 2 for a wrong final count, 0 for success.
TEST(CSDPduBaseTest, DISABLED_StatisticsOfAFreshProcess)
{
    if (CSDPduBase::GetStatisticsTraceInfo() != " [sd pdu c-0 d-0]") {
        std::exit(1);
    }
    {
        // The unit and its copy both count as created, and both are destroyed at the end of this
        // block: c-2 d-2.
        CSDNodeInfoUpdate unit;
        CSDNodeInfoUpdate copy(unit);
    }
    // Still alive when the text is built, which makes it c-3 d-2, one live unit. std::exit does
    // not unwind the stack, so its destructor does not run.
    CSDDataPush kept;
    std::exit(CSDPduBase::GetStatisticsTraceInfo() == " [sd pdu c-3 d-2]" ? 0 : 2);
}

TEST(CSDPduBaseTest, StatisticsCountUnitsFromLoadOn)
{
    // The disabled test is named in full so that the child runs just that one; 0 is its exit code
    // for success.
    EXPECT_EQ(KwTestRunChild("CSDPduBaseTest.DISABLED_StatisticsOfAFreshProcess", "KW_SD_CHILD", "1"), 0);
}
