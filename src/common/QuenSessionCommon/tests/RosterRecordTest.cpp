/*
 * Checks the wire form of the session records: users, channels, resources, conference
 * descriptions, their update entries and the tagged user data text. Most fixtures come as a pair,
 * one side spelling out the bytes and the other building the same record through constructors and
 * fields, and CheckRecord compares the two in both directions. A change to a record's field order,
 * width or length arithmetic therefore has to be made on both sides of its pair. The other tests
 * feed in damaged lengths, counts and identifiers and look at the error code, the logged text or
 * the state left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConfDetailInfo.h"
#include "QscTestHex.h"
#include "QscTestLog.h"
#include "QuenChannel.h"
#include "QuenDataIPAddress.h"
#include "QuenResource.h"
#include "QuenRosterInfo.h"
#include "QuenSubConference.h"
#include "RosterPri.h"
#include "SessRosterInfo.h"
#include "UpdateChannel.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"
#include "UpdateRoster.h"
#include "UpdateSessRoster.h"
#include "UpdateSubConference.h"
#include "UserDataInfo.h"

namespace {

// Fixtures written byte by byte from the record layouts (little-endian, unpadded).
const char* const kSid0120_0507 = "07 05 20 01 00 00 00 00 00 00 00 00";
// An identifier takes 12 bytes on the wire: a 4-byte value, then an 8-byte address. The null one
// is twelve zeros.
const char* const kNullSid = "00 00 00 00 00 00 00 00 00 00 00 00";

std::string ResourceAbWire()
{
    // type 2; name "ab"; value 0x11223344; param1 5; param2 6
    return QscBytes("02 02 00 61 62 44 33 22 11 05 00 00 00 06 00 00 00");
}

CQuenResource ResourceAb()
{
    // The encoded size is 1 + 2 + 2 + 4 + 4 + 4 = 17 bytes, a figure the conference test relies on
    // when it cuts the last record off a longer encoding.
    return CQuenResource(static_cast<RESOURCE_TYPE>(2), "ab", 0x11223344, 5, 6);
}

std::string TextResourceWire()
{
    // type 1; empty name; text: length 256, "hi" and 254 zeros; param1 7; param2 8
    return QscBytes("01 00 00 00 01 68 69") + std::string(254, '\0') + QscBytes("07 00 00 00 08 00 00 00");
}

CQuenResource TextResource()
{
    // For this type the value argument, here 0, has no place on the wire; the text block stands
    // where the value would be.
    CQuenResource res(static_cast<RESOURCE_TYPE>(1), "", 0, 7, 8);
    // Two characters are set, yet the record still encodes 256 text bytes, so the unused 254 have
    // to be zero for the bytes to be reproducible.
    res.SetText("hi", 2);
    return res;
}

std::string RosterWire()
{
    // user; site 0x0a; user 0x0b; role host; privilege 0x00020000; name "x"; area ""; extension ""; status 3;
    // last 0
    return QscBytes(std::string(kSid0120_0507) +
                    " 0a 00 00 00 0b 00 00 00 00 00 00 80 00 00 02 00 01 00 78 00 00 00 00 03 00 00 00 00 00 00 00");
}

CQuenRosterInfo Roster()
{
    // The identifier parts combine to 0x01200507: server 1 in the top byte, type 2 in the next
    // four bits, node 5 above the low byte and sequence 7 in the low byte.
    CQuenRosterInfo roster(CQuenSID(CQuenSID::SID_TYPE_2, 1, 5, 7, 0), CCmUserID(0x0A, 0x0B), "x", ROLE_HOST,
                           0x00020000, "");
    roster.SetStatus(3);
    return roster;
}

std::string ChannelWire()
{
    // owner 0x00200200; channel id 0x00200101; type 9; word 0x55; name "ch"
    return QscBytes(
        "00 02 20 00 00 00 00 00 00 00 00 00 01 01 20 00 00 00 00 00 00 00 00 00 09 55 00 00 00 02 00 63 68");
}

CQuenChannel Channel()
{
    // The constructor takes the channel identifier first and the owner second, the reverse of the
    // wire order. Both are of the same type, so swapping them would compile and show up just in
    // the bytes.
    return CQuenChannel(CQuenSID(0x00200101u), CQuenSID(0x00200200u), 9, "ch", 0x55);
}

std::string EmptyConfWire()
{
    // 42 is eight empty strings at 2 bytes of length (16), five 4-byte words and the 2-byte
    // attendee limit (22), and the 4-byte resource count (4).
    return std::string(42, '\0');
}

std::string ConfWire()
{
    // The string contents add 3 + 1 + 2 + 2 = 8 bytes to the 42 of an empty description and the
    // single resource adds 15, which makes 65.
    return QscBytes("03 00 31 32 33" // conference id "123"
                    " 01 00 63" // cluster "c"
                    " 00 00" // name ""
                    " 02 00 70 77" // password "pw"
                    " 01 00 00 00" // flags 1
                    " 2c 01" // attendee limit 300
                    " 00 00 00 5f" // start 0x5f000000
                    " 10 0e 00 00" // duration 3600
                    " 02 00 00 00" // type 2
                    " 00 00" // opaque ""
                    " 02 00 38 36" // area "86"
                    " 00 00" // extension ""
                    " 00 00" // main conference id ""
                    " 07 00 00 00" // last word 7
                    " 01 00 00 00" // one resource
                    " 02 00 00 01 00 00 00 00 00 00 00 00 00 00 00"); // type 2, "", value 1, 0, 0
}

CConfDetailInfo Conf()
{
    CConfDetailInfo conf;
    conf.m_confID = "123";
    conf.m_strClusterID = "c";
    conf.m_strPassword = "pw";
    conf.m_dwFlags = 1;
    conf.m_wMaxAttendee = 300;
    conf.m_dwStartTime = 0x5F000000;
    conf.m_dwDuration = 3600;
    conf.m_dwConfType = 2;
    conf.m_strArea = "86";
    conf.m_dwLast = 7;
    conf.GetResources().push_back(CQuenResource(static_cast<RESOURCE_TYPE>(2), "", 1));
    return conf;
}

template <class R>
std::string EncodeAll(const R& aRecord, DWORD aRoom)
{
    // The block gets exactly the room the caller names, so a record that writes more than its
    // expected size fails here instead of passing unnoticed.
    CKwMessageBlock block(aRoom);
    if (aRecord.Encode(block) != KW_OK) {
        // This marker can't equal a fixture, so a refused encode appears as a mismatch in the
        // caller's comparison.
        return "<failed>";
    }
    return block.FlattenChained();
}

// Encode matches the fixture and GetLength; the fixture decodes and re-encodes to itself; every shorter
// prefix is refused; a block one byte short refuses the encode.
template <class R>
void CheckRecord(const R& aBuilt, const std::string& aGolden)
{
    // The fixture must hold at least one byte, because the last step below subtracts one from its
    // size. The record type also needs a default constructor.
    EXPECT_EQ(aBuilt.GetLength(), aGolden.size());
    EXPECT_EQ(QscHex(EncodeAll(aBuilt, static_cast<DWORD>(aGolden.size()))), QscHex(aGolden));

    R decoded;
    CQscReadBlock in(aGolden);
    // Fatal, since the checks after it mean nothing on a record that failed to decode. It leaves
    // this helper but not the calling test, which goes on to its next fixture.
    ASSERT_EQ(decoded.Decode(*in), KW_OK);
    // Nothing may stay unread: a decoder that stops early would otherwise misplace whatever
    // follows the record in a larger message.
    EXPECT_EQ((*in).GetChainedLength(), 0u);
    EXPECT_EQ(QscHex(EncodeAll(decoded, static_cast<DWORD>(aGolden.size()))), QscHex(aGolden));

    // Starts with the empty prefix and ends one byte short of the whole, so each field boundary
    // and each position inside a field is cut once. A new record is used per cut so that no state
    // carries over.
    for (size_t cut = 0; cut < aGolden.size(); ++cut) {
        const std::string prefix = aGolden.substr(0, cut);
        CQscReadBlock shortIn(prefix);
        R partial;
        EXPECT_EQ(partial.Decode(*shortIn), KW_ERROR_FAILURE) << "prefix of " << cut << " bytes";
    }
    CKwMessageBlock tooSmall(static_cast<DWORD>(aGolden.size() - 1));
    EXPECT_EQ(aBuilt.Encode(tooSmall), KW_ERROR_FAILURE);
}

} // namespace

TEST(RosterRecordTest, ResourceFixtures)
{
    {
        SCOPED_TRACE("type 2");
        CheckRecord(ResourceAb(), ResourceAbWire());
    }
    {
        SCOPED_TRACE("text type");
        CheckRecord(TextResource(), TextResourceWire());
    }
    // These types use the text layout: 1 type byte, 2 for the empty name, 2 for the text length,
    // 256 of text and two 4-byte parameters, 269 in all, even with no text set.
    for (DWORD type : {1u, 3u, 30u}) {
        EXPECT_EQ(CQuenResource(static_cast<RESOURCE_TYPE>(type), "", 0).GetLength(), 269u);
    }
    // Type 31 falls back to the short layout with a value: 1 + 2 + 3 + 4 + 4 + 4 = 18.
    EXPECT_EQ(CQuenResource(static_cast<RESOURCE_TYPE>(31), "abc", 0).GetLength(), 18u);
}

TEST(RosterRecordTest, ResourceRefusesTextLongerThanItsBuffer)
{
    struct Case
    {
        DWORD textLen;
        int result;
    };
    // 256 and 257 sit on either side of the limit. The text is present in full in each case, so a
    // refusal comes from the length itself and not from missing data.
    const Case cases[] = {{0, KW_OK}, {256, KW_OK}, {257, KW_ERROR_FAILURE}, {0x7FFE, KW_ERROR_FAILURE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLen);
        std::string wire = QscBytes("03 00 00");
        // The length goes out low byte first: 257 becomes 01 01 and 0x7FFE becomes fe 7f.
        wire.push_back(static_cast<char>(c.textLen & 0xFF));
        wire.push_back(static_cast<char>(c.textLen >> 8));
        wire.append(c.textLen, 'T');
        wire += QscBytes("00 00 00 00 00 00 00 00");
        CQscReadBlock in(wire);
        CQscLogProbe probe;
        CQuenResource res;
        EXPECT_EQ(res.Decode(*in), c.result);
        if (c.result == KW_OK) {
            // Compared by explicit length, because a text of 256 characters fills the buffer and
            // leaves no terminator to rely on.
            EXPECT_EQ(std::string(res.GetText(), c.textLen), std::string(c.textLen, 'T'));
        } else {
            EXPECT_EQ(
                probe.CountContaining("ERROR: CQuenResource::Decode, text too long, len=" + std::to_string(c.textLen)),
                1u);
        }
    }
}

TEST(RosterRecordTest, RosterSessionRosterAndChannelFixtures)
{
    {
        SCOPED_TRACE("roster");
        CheckRecord(Roster(), RosterWire());
    }
    {
        SCOPED_TRACE("empty roster");
        // 12 identifier bytes and 30 more: four words (16), three empty strings (6) and two
        // trailing words (8).
        CheckRecord(CQuenRosterInfo(), QscBytes(kNullSid) + std::string(30, '\0'));
    }
    {
        SCOPED_TRACE("session roster");
        CheckRecord(CSessRosterInfo(CQuenSID(CQuenSID::SID_TYPE_2, 1, 5, 7, 0), 0x01020304, "ok"),
                    QscBytes(std::string(kSid0120_0507) + " 04 03 02 01 02 00 6f 6b"));
    }
    {
        SCOPED_TRACE("channel: owner first on the wire");
        CheckRecord(Channel(), ChannelWire());
    }
    CQuenRosterInfo roster = Roster();
    EXPECT_EQ(roster.GetNodeId().GetBuffer(), 0x01200507u);
    // Clears the sequence byte, so 0x01200507 gives 0x01200500, while GetNodeId above returns the
    // identifier with its sequence.
    EXPECT_EQ(roster.User2NodeId(), 0x01200500u);
    EXPECT_TRUE(roster.IsHost());
    EXPECT_FALSE(roster.IsPresentor());

    // The source is a temporary that is gone after this statement, so the clone has to stand on
    // its own. The caller owns the returned object.
    std::unique_ptr<CQuenChannel> clone(Channel().clone());
    EXPECT_EQ(clone->GetOwnerId().GetBuffer(), 0x00200200u);
    EXPECT_EQ(clone->GetChannelId().GetBuffer(), 0x00200101u);
}

TEST(RosterRecordTest, RecordsRefuseInvalidIdentifiers)
{
    // A roster entry whose user is of type 1 without an address.
    std::string wire = RosterWire();
    // Replaces 12 bytes by 12, so the record keeps its length and the refusal can't be put down to
    // short input. The value reads 0x00100100: type 1 with address 0.
    wire.replace(0, 12, QscBytes("00 01 10 00 00 00 00 00 00 00 00 00"));
    CQscReadBlock in(wire);
    CQuenRosterInfo roster;
    EXPECT_EQ(roster.Decode(*in), KW_ERROR_FAILURE);

    // The same invalid identifier on the encoding side. The channel needs 31 bytes and the block
    // has 64, so room is not the reason for the failure.
    CQuenChannel channel(CQuenSID(0x00100100u), CQuenSID(0x00200200u), 1, "", 0);
    CKwMessageBlock block(64);
    EXPECT_EQ(channel.Encode(block), KW_ERROR_FAILURE);
}

TEST(RosterRecordTest, ConferenceDescriptionFixtures)
{
    {
        SCOPED_TRACE("empty");
        CheckRecord(CConfDetailInfo(), EmptyConfWire());
    }
    {
        SCOPED_TRACE("filled");
        CheckRecord(Conf(), ConfWire());
    }
    CConfDetailInfo two = Conf();
    two.GetResources().push_back(ResourceAb());
    EXPECT_EQ(two.GetLength(), ConfWire().size() + ResourceAb().GetLength());
    const std::string wire = EncodeAll(two, two.GetLength());
    EXPECT_EQ(wire.substr(46, 4), QscBytes("02 00 00 00")); // the count, behind 38 fixed and 8 string bytes
    // A resource added last is encoded last, so the final 17 bytes are the "ab" record.
    EXPECT_EQ(wire.substr(wire.size() - 17), ResourceAbWire());

    CConfDetailInfo sub;
    EXPECT_FALSE(sub.IsSubConference());
    // Being a sub-conference is derived from a non-empty main conference id; there is no separate
    // flag to keep in step.
    sub.m_mainConfID = "1";
    EXPECT_TRUE(sub.IsSubConference());
}

TEST(RosterRecordTest, ConferenceDescriptionBoundsTheResourceCount)
{
    struct Case
    {
        const char* name;
        std::string countAndRest;
    };
    // The smallest resource takes 15 bytes. Count 2 would need 30 where 15 are left, so it fails
    // on the remaining data. 70000 (0x00011170) comes with its full 70000 * 15 bytes, so that
    // refusal can come just from a limit on the count.
    const Case cases[] = {
        {"count of 2^32-1 with 10 bytes left", QscBytes("ff ff ff ff") + std::string(10, '\0')},
        {"count 2 with one record left", QscBytes("02 00 00 00 02 00 00 01 00 00 00 00 00 00 00 00 00 00 00")},
        {"count 70000 with enough zero bytes", QscBytes("70 11 01 00") + std::string(70000 * 15, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wire = std::string(38, '\0') + c.countAndRest;
        CQscReadBlock in(wire);
        CConfDetailInfo conf;
        // Seeds the list so that a decoder which clears or grows it before checking the count is
        // caught.
        conf.GetResources().push_back(ResourceAb());
        EXPECT_EQ(conf.Decode(*in), KW_ERROR_FAILURE);
        EXPECT_EQ(conf.GetResourceCount(), 1u); // the old list stays
    }
    CQscLogProbe probe;
    const std::string wire = std::string(38, '\0') + QscBytes("ff ff ff ff");
    CQscReadBlock in(wire);
    CConfDetailInfo conf;
    EXPECT_EQ(conf.Decode(*in), KW_ERROR_FAILURE);
    // The count is the last thing in the message, hence remain=0. It must be printed unsigned, as
    // 4294967295 and not -1.
    EXPECT_EQ(probe.CountContaining("ERROR: CConfDetailInfo::Decode, bad resource count=4294967295 remain=0"), 1u);
}

TEST(RosterRecordTest, ConferenceDescriptionCopiesAreIndependent)
{
    CConfDetailInfo source = Conf();
    CConfDetailInfo copy(source);
    // Changes the copy's element in place; a shared list would carry the change back to the
    // source.
    copy.GetResources()[0].Reset(static_cast<RESOURCE_TYPE>(5), "changed", 9, 9, 9);
    EXPECT_EQ(source.GetResources()[0].GetName(), "");
    EXPECT_EQ(source.GetResources()[0].GetValue(), 1u);
    CConfDetailInfo assigned;
    // The target already holds a resource, so the count of 1 afterwards shows that assignment
    // replaces the list and doesn't append to it.
    assigned.GetResources().push_back(ResourceAb());
    assigned = source;
    ASSERT_EQ(assigned.GetResourceCount(), 1u);
    EXPECT_EQ(assigned.GetResources()[0].GetValue(), 1u);
}

TEST(RosterRecordTest, SubConferenceAndDataAddressFixtures)
{
    CConfDetailInfo conf;
    conf.m_mainConfID = "1";
    CQuenSubConference sub(CCmUserID(1, 2), conf);
    // identifier 0; site 1; user 2; two words 0; description with main conference id "1"
    const std::string golden = QscBytes(std::string(kNullSid) + " 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00") +
                               std::string(32, '\0') + QscBytes("01 00 31") + std::string(8, '\0');
    {
        SCOPED_TRACE("sub-conference");
        CheckRecord(sub, golden);
    }
    EXPECT_EQ(CQuenSubConference().GetLength(), 70u);
    CQuenSubConference other;
    other.m_ConfInfo.m_confID = "";
    EXPECT_TRUE(other == CQuenSubConference());
    // A three-byte id with a zero in the middle. Equality has to compare lengths and bytes; a C
    // string comparison would stop at the zero and take it for "a".
    other.m_ConfInfo.m_confID = std::string("a\0b", 3);
    CQuenSubConference prefix;
    prefix.m_ConfInfo.m_confID = "a";
    EXPECT_FALSE(other == prefix);

    {
        SCOPED_TRACE("data address");
        CheckRecord(CQuenDataIPAddress(), QscBytes("00"));
    }
}

TEST(RosterRecordTest, UpdateEntryFixtures)
{
    {
        SCOPED_TRACE("resource update");
        // In this entry the kind is one byte behind the complete record, so its length is the
        // record's plus one.
        CheckRecord(CUpdateResource(ResourceAb(), UPDATE_TYPE_REMOVE), ResourceAbWire() + QscBytes("01"));
    }
    {
        SCOPED_TRACE("default roster update carries kind 100");
        CheckRecord(CUpdateRoster(), QscBytes(kNullSid) + std::string(30, '\0') + QscBytes("64"));
    }
    {
        SCOPED_TRACE("channel update");
        // A channel update carries a second identifier, null here, between the channel and the
        // kind.
        CheckRecord(CUpdateChannel(Channel(), UPDATE_TYPE_MODIFY), ChannelWire() + QscBytes(kNullSid) + QscBytes("02"));
    }
    {
        SCOPED_TRACE("session roster update passes kind 4 through");
        CheckRecord(CUpdateSessRoster(static_cast<CUpdateType>(4), CSessRosterInfo(CQuenSID(0x00200100u), 0, "")),
                    QscBytes("00 01 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04"));
    }
    {
        SCOPED_TRACE("sub-conference update");
        CheckRecord(CUpdateSubConference(UPDATE_TYPE_ADD, CQuenSubConference()), std::string(71, '\0'));
    }
    {
        SCOPED_TRACE("privilege update has no kind");
        CUpdatePriviledge pri;
        pri.m_UserId = CQuenSID(0x01200500u);
        pri.m_dwNewPriviledge = 0x00020000;
        pri.m_dwOldPriviledge = 0x00010000;
        // The new privilege goes before the old one. With the 12-byte identifier that makes 20
        // bytes.
        CheckRecord(pri, QscBytes("00 05 20 01 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00"));
    }
    CQscReadBlock in(QscBytes(kNullSid) + std::string(30, '\0') + QscBytes("c8"));
    CUpdateRoster update;
    ASSERT_EQ(update.Decode(*in), KW_OK);
    // 0xc8 has its top bit set, so the byte has to be read as unsigned; sign extension would give
    // -56.
    EXPECT_EQ(update.m_UpdateType, 200); // unknown kinds pass through
}

TEST(RosterRecordTest, UserDataItemsAppendAndDecode)
{
    CKwString text;
    const BYTE seven = 7;
    // The text is a 16-bit item count, then per item a 16-bit value length, a key byte and the
    // value. The key decides what pValue must point to: a BYTE for 1, a WORD for 3, a CKwString
    // for 6. The 0 passed as wLength doesn't matter here.
    ASSERT_EQ(CUserDataInfo::ConvertDataToString("", tagUserInfoPair{1, &seven, 0}, text), KW_OK);
    EXPECT_EQ(QscHex(text), "01 00 01 00 01 07");
    const CKwString ab = "ab";
    CKwString two;
    ASSERT_EQ(CUserDataInfo::ConvertDataToString(text, tagUserInfoPair{6, &ab, 0}, two), KW_OK);
    // The count at the front goes up to 2 and the old item stays as it was. The length 4 covers
    // the string's own 2-byte length and "ab".
    EXPECT_EQ(QscHex(two), "02 00 01 00 01 07 04 00 06 02 00 61 62");
    const WORD word = 0x1234;
    CKwString three;
    ASSERT_EQ(CUserDataInfo::ConvertDataToString(two, tagUserInfoPair{3, &word, 0}, three), KW_OK);
    EXPECT_EQ(QscHex(three), "03 00 01 00 01 07 04 00 06 02 00 61 62 02 00 03 34 12");

    CUserDataInfo info(three);
    ASSERT_EQ(info.Decode(), KW_OK);
    EXPECT_EQ(info.GetCount(), 3);
    tagUserInfoPair pair{0, nullptr, 0};
    ASSERT_EQ(info.GetPaireType(6, pair), KW_OK);
    ASSERT_NE(pair.pValue, nullptr);
    // The value comes back in its wire form, so a string value still begins with its 2-byte
    // length.
    EXPECT_EQ(std::string(static_cast<const char*>(pair.pValue), pair.wLength), QscBytes("02 00 61 62"));
    ASSERT_EQ(info.GetIndexValue(0, pair), KW_OK);
    EXPECT_EQ(pair.byKey, 1);
    EXPECT_EQ(*static_cast<const BYTE*>(pair.pValue), 7);

    tagUserInfoPair untouched{9, nullptr, 0};
    // A key that is absent still returns KW_OK and leaves the pair as it was. Callers have to
    // preset pValue to null and test it, since the return code doesn't tell the two outcomes
    // apart.
    EXPECT_EQ(info.GetPaireType(5, untouched), KW_OK);
    EXPECT_EQ(untouched.byKey, 9);
    EXPECT_EQ(untouched.pValue, nullptr);
    // Indexes start at 0, so with three items 3 is the first one refused.
    EXPECT_EQ(info.GetIndexValue(3, pair), KW_ERROR_FAILURE);

    // A duplicate key is a second item; the older one is found.
    const BYTE eight = 8;
    CKwString dup;
    ASSERT_EQ(CUserDataInfo::ConvertDataToString(text, tagUserInfoPair{1, &eight, 0}, dup), KW_OK);
    CUserDataInfo dupInfo(dup);
    ASSERT_EQ(dupInfo.Decode(), KW_OK);
    ASSERT_EQ(dupInfo.GetPaireType(1, pair), KW_OK);
    EXPECT_EQ(*static_cast<const BYTE*>(pair.pValue), 7);

    CUserDataInfo empty("");
    // An empty text is a valid list without items, whereas a single byte is partial data.
    EXPECT_EQ(empty.Decode(), KW_OK);
    EXPECT_EQ(empty.GetItemCount(), 0u);
}

TEST(RosterRecordTest, UserDataRefusals)
{
    struct DecodeCase
    {
        const char* name;
        std::string text;
        int result;
        DWORD items;
    };
    // The last column is the number of items kept: those read completely before the damage stay
    // available even though Decode reports an error.
    const DecodeCase decodes[] = {
        {"one byte", QscBytes("01"), KW_ERROR_PARTIAL_DATA, 0},
        {"value cut short", QscBytes("02 00 01 00 01 07 04 00 06 02"), KW_ERROR_PARTIAL_DATA, 1},
        {"item head cut short", QscBytes("02 00 01 00 01 07 04"), KW_ERROR_PARTIAL_DATA, 1},
        {"length beyond the text", QscBytes("01 00 ff ff 06 00"), KW_ERROR_PARTIAL_DATA, 0},
        {"count beyond the items", QscBytes("ff ff 01 00 01 07"), KW_ERROR_PARTIAL_DATA, 1},
    };
    for (const DecodeCase& c : decodes) {
        SCOPED_TRACE(c.name);
        CUserDataInfo info(c.text);
        EXPECT_EQ(info.Decode(), c.result);
        EXPECT_EQ(info.GetItemCount(), c.items);
    }

    const BYTE one = 1;
    struct ConvertCase
    {
        const char* name;
        CKwString text;
        tagUserInfoPair pair;
        int result;
    };
    // Keys 0 and 7 lie just outside the keys used above. Each refusal must come before the output
    // is written, which the preset "unchanged" shows.
    const ConvertCase converts[] = {
        {"one-byte text", QscBytes("01"), {1, &one, 0}, KW_ERROR_PARTIAL_DATA},
        {"key 0", "", {0, &one, 0}, KW_ERROR_INVALID_ARG},
        {"key 7", "", {7, &one, 0}, KW_ERROR_INVALID_ARG},
        {"no value", "", {1, nullptr, 0}, KW_ERROR_INVALID_ARG},
    };
    for (const ConvertCase& c : converts) {
        SCOPED_TRACE(c.name);
        CKwString result = "unchanged";
        EXPECT_EQ(CUserDataInfo::ConvertDataToString(c.text, c.pair, result), c.result);
        EXPECT_EQ(result, "unchanged");
    }
    // 0x7FFF characters is one more than the 0x7FFE used as the longest text elsewhere in these
    // tests.
    const CKwString tooLong(0x7FFF, 'x');
    CKwString result;
    EXPECT_EQ(CUserDataInfo::ConvertDataToString("", tagUserInfoPair{6, &tooLong, 0}, result), KW_ERROR_INVALID_ARG);
}

TEST(RosterRecordTest, RightsByRole)
{
    struct Case
    {
        DWORD role;
        DWORD privilege;
        DWORD asked;
        bool granted;
    };
    // Low bits such as 0x4 are looked up in the entry's own privilege word: 0x5 has 0x4 but not
    // 0x2. Bits such as 0x00020000 depend on the role, so a host has them with a privilege word of
    // 0. Without a role, even a full word grants nothing.
    const Case cases[] = {
        {ROLE_HOST, 0, 0x00010000, false},
        {ROLE_HOST, 0, 0x00020000, true},
        {ROLE_HOST, 0, 0x00040000, false}, // bit 18 is never granted through a role
        {ROLE_HOST, 0, 0x00080000, true},
        {ROLE_PRESENTOR, 0, 0x80000000, true},
        {ROLE_ASSISTANT, 0, 0x0000FFFF, false},
        {ROLE_ATTENDEE, 0x5, 0x4, true},
        {ROLE_ATTENDEE, 0x5, 0x2, false},
        {ROLE_ATTENDEE, 0x5, 0x00020000, false},
        {ROLE_ATTENDEE | ROLE_HOST, 0, 0x00020000, true},
        {0, 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.role << " " << c.asked);
        CQuenRosterInfo roster(CQuenSID(0x00200100u), CCmUserID(), "", c.role, c.privilege, "");
        EXPECT_EQ(CRosterPri(&roster).bHavePri(c.asked), c.granted);
    }
    // A null entry is accepted and grants nothing.
    EXPECT_FALSE(CRosterPri(nullptr).bHavePri(0xFFFFFFFF));
}
