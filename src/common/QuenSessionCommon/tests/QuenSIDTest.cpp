/*
 * Checks the CQuenSID identifier: how its constructor packs server, type, node and sequence into
 * 32 bits, and how the 64-bit address travels beside that value. Encode and Decode move a 12-byte
 * form and apply the validity rule, while the stream operators move the same bytes without it.
 * Comparison looks at the 32-bit value alone, so two identifiers with different addresses can be
 * equal. The log text joins the value, its fields and the dotted address that VirtualIPParser
 * produces.
 */
#include "QuenSID.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CmUserID.h"
#include "QscTestHex.h"
#include "QscTestLog.h"
#include "VirtualIPParser.h"

namespace {

// The low 14 bits hold 1 and the bits above them are set, which gives the text
// 1023.1023.1023.1023.1023.1.
constexpr LONGLONG kServiceVip = static_cast<LONGLONG>(0xFFFFFFFFFFFFC001ull);
// Searched for as a part of a log line, so what surrounds it does not matter.
const char* const kAssertText = "Assert failed: IsValid() || ( m_dwBuffer == 0 && m_VirtualIP == 0 )";

} // namespace

TEST(CQuenSIDTest, ConstructionPacksFieldsUnmasked)
{
    struct Case
    {
        DWORD type, server, node, seq;
        DWORD id;
        DWORD gotServer, gotType, gotNode, gotSeq;
    };
    // From the top the value holds 8 bits of server, 4 of type, 12 of node and 8 of sequence. For
    // {2, 1, 5, 7} that is 0x01000000 + 0x00200000 + 0x500 + 7 = 0x01200507. In the fourth case
    // 0x400 + 0x100 = 0x500, so node 4 reads back as 5 and the sequence as 0.
    const Case cases[] = {
        {2, 1, 5, 7, 0x01200507, 1, 2, 5, 7},
        {6, 0, 3, 0, 0x00600300, 0, 6, 3, 0},
        {15, 255, 4095, 255, 0xFFFFFFFF, 255, 15, 4095, 255},
        // A sequence too wide for its field adds into the node; server bits above 8 fall off.
        {2, 1, 4, 0x100, 0x01200500, 1, 2, 5, 0},
        {0, 0x1FF, 0, 0, 0xFF000000, 255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CQuenSID sid(static_cast<CQuenSID::IType>(c.type), c.server, c.node, c.seq, 42);
        EXPECT_EQ(sid.GetBuffer(), c.id);
        EXPECT_EQ(static_cast<DWORD>(sid), c.id);
        EXPECT_EQ(sid.GetHashValue(), c.id);
        EXPECT_EQ(sid.GetServerId(), c.gotServer);
        EXPECT_EQ(sid.GetType(), c.gotType);
        EXPECT_EQ(sid.GetNodeSequence(), c.gotNode);
        EXPECT_EQ(sid.GetSequence(), c.gotSeq);
        EXPECT_EQ(sid.GetVirtualIP(), 42);
        // The node identifier is the same value with its sequence byte cleared, and it keeps the
        // address.
        EXPECT_EQ(sid.GetNodeId().GetBuffer(), c.id & 0xFFFFFF00u);
        EXPECT_EQ(sid.GetNodeId().GetVirtualIP(), 42);
    }
    CQuenSID plain(0x1234u);
    EXPECT_EQ(plain.GetVirtualIP(), 0);
    plain.SetVirtualIP(9);
    plain.Clear();
    EXPECT_EQ(plain.GetBuffer(), 0u);
    EXPECT_EQ(plain.GetVirtualIP(), 9); // Clear leaves the address
}

TEST(CQuenSIDTest, ValidityDecidesWhatIsEncoded)
{
    struct Case
    {
        const char* name;
        DWORD id;
        LONGLONG vip;
        bool valid;
        bool encodes;
    };
    // The type sits in bits 20 to 23, so 0x00100100 is type 1, node 1. In these cases types 1 and
    // 3 need an address and type 2 does not. The null identifier is the exception: not valid, yet
    // encoded.
    const Case cases[] = {
        {"null", 0, 0, false, true},
        {"type 1 without address", 0x00100100, 0, false, false},
        {"type 1 with address", 0x00100100, 5, true, true},
        {"type 3 without address", 0x00300100, 0, false, false},
        {"type 2 without address", 0x00200100, 0, true, true},
        {"id 0 with address", 0, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuenSID sid(c.id);
        sid.SetVirtualIP(c.vip);
        EXPECT_EQ(sid.IsValid(), c.valid);
        // More than the 12 bytes needed, so a failure comes from the validity check and not from
        // lack of room.
        CKwMessageBlock block(32);
        CQscLogProbe probe;
        const int rv = sid.Encode(block);
        if (c.encodes) {
            EXPECT_EQ(rv, KW_OK);
            EXPECT_EQ(block.GetChainedLength(), 12u);
            EXPECT_EQ(probe.Lines().size(), 0u);
        } else {
            EXPECT_EQ(rv, KW_ERROR_FAILURE);
            // The check runs before the first byte is written, so a refusal leaves no half
            // identifier behind.
            EXPECT_EQ(block.GetChainedLength(), 0u);
            EXPECT_EQ(probe.CountContaining(kAssertText), 1u);
        }
    }
}

TEST(CQuenSIDTest, TwelveByteWireForm)
{
    // id 0x01200507 then the address 0x0000000A0B0C0D0E, both least significant byte first.
    const std::string golden = QscBytes("07 05 20 01 0e 0d 0c 0b 0a 00 00 00");
    CQuenSID sid(CQuenSID::SID_TYPE_2, 1, 5, 7, 0x0A0B0C0D0Ell);
    EXPECT_EQ(sid.GetLength(), 12u);
    // Exactly one identifier fits, which is what makes the second Encode below fail.
    CKwMessageBlock block(12);
    ASSERT_EQ(sid.Encode(block), KW_OK);
    EXPECT_EQ(QscHex(block.FlattenChained()), QscHex(golden));
    // A full block refuses the write.
    EXPECT_EQ(sid.Encode(block), KW_ERROR_FAILURE);

    CKwMessageBlock in(12, golden.data(), CKwMessageBlock::DONT_DELETE, 12);
    CQuenSID back;
    ASSERT_EQ(back.Decode(in), KW_OK);
    EXPECT_EQ(back.GetBuffer(), 0x01200507u);
    EXPECT_EQ(back.GetVirtualIP(), 0x0A0B0C0D0Ell);

    // The null identifier is 12 zero bytes both ways.
    CKwMessageBlock zeros(12);
    ASSERT_EQ(CQuenSID().Encode(zeros), KW_OK);
    EXPECT_EQ(zeros.FlattenChained(), std::string(12, '\0'));
    // Starts non-null, so IsNull afterwards proves that Decode overwrote the old value.
    CQuenSID nobody(7u);
    EXPECT_EQ(nobody.Decode(zeros), KW_OK);
    EXPECT_TRUE(nobody.IsNull());
}

TEST(CQuenSIDTest, DecodeRefusesShortAndInvalidInput)
{
    struct Case
    {
        const char* name;
        std::string wire;
        bool assertLine;
    };
    // Short input fails in the stream and logs a read error; input of full length that breaks the
    // validity rule logs the assertion instead.
    const Case cases[] = {
        {"11 bytes", QscBytes("07 05 20 01 0e 0d 0c 0b 0a 00 00"), false},
        {"3 bytes", QscBytes("07 05 20"), false},
        {"type 1 without address", QscBytes("00 01 10 00 00 00 00 00 00 00 00 00"), true},
        {"id 0 with address", QscBytes("00 00 00 00 01 00 00 00 00 00 00 00"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKwMessageBlock in(static_cast<DWORD>(c.wire.size()), c.wire.data(), CKwMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(c.wire.size()));
        CQscLogProbe probe;
        CQuenSID sid;
        EXPECT_EQ(sid.Decode(in), KW_ERROR_FAILURE);
        EXPECT_EQ(probe.CountContaining(kAssertText), c.assertLine ? 1u : 0u);
        if (!c.assertLine) {
            // One line even for 3 bytes, where the id itself is cut short. A stream logs again on
            // each read after a failure, so going on to a separate address read would raise the
            // count.
            EXPECT_EQ(probe.CountContaining("CKwByteStreamT::Read, can't read. m_ResultRead=10013"), 1u);
        }
    }
}

TEST(CQuenSIDTest, ComparisonIgnoresTheAddress)
{
    CQuenSID a(0x00200100u);
    CQuenSID b(0x00200100u);
    a.SetVirtualIP(1);
    b.SetVirtualIP(2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a == 0x00200100u);
    EXPECT_TRUE(a == static_cast<int>(0x00200100));
    // As signed numbers 0x80000000 would be negative and sort before 1.
    EXPECT_TRUE(CQuenSID(0x80000000u) > CQuenSID(1u)); // unsigned order
    EXPECT_TRUE(CQuenSID(1u) < CQuenSID(0x80000000u));

    std::map<CQuenSID, int> byId;
    byId[a] = 1;
    // The map finds the existing entry and replaces its value; the stored key is still the copy of
    // a, with address 1.
    byId[b] = 2; // collides with a
    EXPECT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[a], 2);

    CQuenSID copy;
    // Assignment carries the address along, although comparison ignores it.
    copy = a;
    EXPECT_EQ(copy.GetVirtualIP(), 1);
}

TEST(CQuenSIDTest, LogFormNamesTheNodeIdAndAddressGroups)
{
    struct Case
    {
        CQuenSID sid;
        const char* text;
    };
    // S, T and V are the server, type and address; N is the value with its sequence byte cleared.
    // 18875655 is 0x01200507, so its N is 0x01200500, which is 18875648.
    const Case cases[] = {
        {CQuenSID(CQuenSID::SID_TYPE_SERVICE, 0, 3, 0, kServiceVip),
         "6292224[S:0 T:6 N:6292224 V:1023.1023.1023.1023.1023.1]"},
        {CQuenSID(CQuenSID::SID_TYPE_2, 1, 5, 7, 0), "18875655[S:1 T:2 N:18875648 V:0.0.0.0.0.0]"},
        // Groups of 10, 10, 10, 10, 10 and 14 bits, most significant first.
        {CQuenSID(CQuenSID::SID_TYPE_2, 1, 5, 0,
                  static_cast<LONGLONG>((1ull << 54) | (2ull << 44) | (3ull << 34) | (4ull << 24) | (5ull << 14) | 6)),
         "18875648[S:1 T:2 N:18875648 V:1.2.3.4.5.6]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sid.GetLogText(), c.text);
        char buf[2048];
        // The recorder is given buf to write into, so buf has to live as long as it does.
        CKwLog::CKwLogRecorder rec(buf, sizeof(buf));
        rec << "sid=" << c.sid;
        EXPECT_EQ(std::string(static_cast<char*>(rec)), std::string("sid=") + c.text);
    }
    EXPECT_EQ(VirtualIPParser(0).Parser(), "0.0.0.0.0.0");
    // With every bit set, the 10-bit groups give 1023 and the 14-bit group gives 16383.
    EXPECT_EQ(VirtualIPParser(-1).Parser(), "1023.1023.1023.1023.1023.16383");
}

TEST(CQuenSIDTest, StreamOperatorsMoveTheRawFormWithoutChecks)
{
    // An identifier that Encode refuses still goes through the stream operators unchanged.
    CQuenSID invalid(0x00100100u);
    // Room for exactly two identifiers of 12 bytes.
    CKwMessageBlock block(24);
    CKwByteStream out(block);
    out << invalid << CQuenSID(CQuenSID::SID_TYPE_1, 0, 1, 0, 3);
    ASSERT_TRUE(out.IsGood());
    EXPECT_EQ(block.GetChainedLength(), 24u);
    CKwByteStream in(block);
    CQuenSID first;
    CQuenSID second;
    in >> first >> second;
    EXPECT_TRUE(in.IsGood());
    // Type 1 without an address arrives intact, so code that reads through the operators has to
    // call IsValid itself if it cares.
    EXPECT_EQ(first.GetBuffer(), 0x00100100u);
    EXPECT_EQ(second.GetVirtualIP(), 3);
}
