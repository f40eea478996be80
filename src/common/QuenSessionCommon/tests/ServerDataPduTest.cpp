// Server units: byte fixtures written from the wire tables, payloads that are linked rather than copied,
// array and chain ownership, combined audio packets and the invitation parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QscTestHex.h"
#include "QscTestLog.h"
#include "ServerPduTestUtil.h"

namespace {

// 0x01200507 (type 2, server 1, node 5, sequence 7), no address.
const CQuenSID kSidA(CQuenSID::SID_TYPE_2, 1, 5, 7, 0);
// The 4-byte value and the 8-byte address are both little-endian, so 0x01200507 begins with its
// low byte 07.
const char* kHexA = "07 05 20 01 00 00 00 00 00 00 00 00";
// 0x03100900 (type 1, server 3, node 9), address 0x123456789A.
const CQuenSID kSidB(CQuenSID::SID_TYPE_1, 3, 9, 0, 0x123456789ALL);
// The five address bytes 12 34 56 78 9a appear reversed and are filled up with three zeros to 8
// bytes.
const char* kHexB = "00 09 10 03 9a 78 56 34 12 00 00 00";
// 0x073ABC11 (type 3, server 7, node 0xABC, sequence 0x11), address -5.
const CQuenSID kSidC(CQuenSID::SID_TYPE_3, 7, 0xABC, 0x11, -5);
// The address is signed: -5 becomes fb followed by seven ff. A conversion through 32 bits without
// sign extension would leave zeros in the upper half.
const char* kHexC = "11 bc 3a 07 fb ff ff ff ff ff ff ff";
const char* kHexNull = "00 00 00 00 00 00 00 00 00 00 00 00";

std::string Join(std::initializer_list<std::string> aParts)
{
    std::string s;
    for (const std::string& p : aParts) {
        // The separator is left out before the first part, because the result is compared as text
        // with QscHex, which puts one space between bytes.
        s += (s.empty() ? "" : " ") + p;
    }
    return s;
}

// The common header of the control units: type, destination, source, data flag 1, priority 1.
std::string Head(const char* aType, const char* aDst, const char* aSrc)
{
    // Adds up to 2 + 12 + 12 + 4 + 2 = 32 bytes. The destination comes first here, whereas most
    // unit constructors take the source first, so a unit built from (kSidA, kSidB) is matched by
    // Head(type, kHexB, kHexA).
    return Join({aType, aDst, aSrc, "01 00 00 00", "01 00"});
}

} // namespace

TEST(CQuenSvrPduGoldenTest, UnitsEncodeToTheTabledBytesAndDecodeFromThem)
{
    // The join response receives this array by pointer, so it is declared before the cases and is
    // destroyed after them. The same holds for the blocks and channel entries below.
    TransportAddress addresses[2] = {TransportAddress("1.2.3.4", 80, TRANSPORT_TYPE_HTTP),
                                     TransportAddress("h", 443, TRANSPORT_TYPE_SSL)};
    auto share = QscOwnedBlock("xyz");
    auto packet1 = QscOwnedBlock("abc");
    auto packet2 = QscOwnedBlock("hello");
    MIX_SELECTED_CHANNEL mix[2];
    mix[0].pPacket = packet1.get();
    mix[1].pPacket = packet2.get();
    std::vector<MIX_SELECTED_CHANNEL*> mixes = {&mix[0], &mix[1]};

    struct Case
    {
        const char* name;
        std::unique_ptr<CQuenSvrPduBase> pdu;
        std::string hex;
    };
    // Two details are easy to misread. CSessionKey(2048, 5) is written as 05 00 00 08, the second
    // argument first and 2048 as 0x0800. The last three units use shorter headers: audio data has
    // a source but no destination, share data a destination but no source, and combined audio has
    // both but neither flag nor priority.
    Case cases[] = {
        {"leave response: the header alone", std::make_unique<CQuenSvrLeaveConfRspnPdu>(kSidA, kSidB),
         Head("0e 00", kHexB, kHexA)},
        {"conference status 4 as 16 bits",
         std::make_unique<CQuenSvrUpdateConfStatusPdu>(kSidA, kSidB, static_cast<CONF_STATUS_TYPE>(4)),
         Join({Head("17 00", kHexB, kHexA), "04 00"})},
        {"session key: id first, then type",
         std::make_unique<CQuenSvrSessionCreateRspnPdu>(kSidC, kSidA, CSessionKey(2048, 5), -2),
         Join({Head("1f 00", kHexA, kHexC), "05 00 00 08", "fe ff ff ff"})},
        {"roster update with no entries", std::make_unique<CQuenSvrUpdateRosterPdu>(kSidA, kSidB, 0, nullptr),
         Join({Head("14 00", kHexB, kHexA), "00 00"})},
        {"leave request", std::make_unique<CQuenSvrLeaveConfRqstPdu>(kSidA, kSidB, 1, 0x0102),
         Join({Head("0d 00", kHexB, kHexA), "01 00 00 00", "02 01 00 00"})},
        {"join response: source null, destination the local node, addresses as port, text, 16-bit type",
         std::make_unique<CQuenSvrJoinConfRspnPdu>("c1", 0, kSidA, kSidB, CQuenSID(), 2, addresses),
         Join({Head("0c 00", kHexA, kHexNull), "02 00 63 31", "00 00 00 00", kHexA, kHexB, kHexNull, "02 00",
               "50 00 07 00 31 2e 32 2e 33 2e 34 04 00", "bb 01 01 00 68 10 00"})},
        {"invitation response with empty strings",
         std::make_unique<CQuenSvrInviteH323UserRspnPdu>(kSidA, kSidB, "", "", "", 7),
         Join({Head("1d 00", kHexB, kHexA), "00 00 00 00 00 00", "07 00 00 00"})},
        {"session application data: flag before priority on the wire",
         std::make_unique<CQuenSvrSessApplicationData>(kSidA, kSidB, DATA_PRIORITY_LOW, 6, *share),
         Join({"77 00", kHexB, kHexA, "06 00 00 00", "03 00", "78 79 7a"})},
        {"audio data: type, source, string", std::make_unique<CQuenSvrAudioDataPdu>(kSidC, "abc"),
         Join({"d2 d0", kHexC, "03 00 61 62 63"})},
        {"share data: type, destination, payload", std::make_unique<CQuenSvrShareData>(kSidA, *share),
         Join({"d3 e0", kHexA, "78 79 7a"})},
        {"combined audio: count byte, LE16 lengths", std::make_unique<CQuenSvrAudioCombineData>(kSidB, kSidA, &mixes),
         Join({"d4 c0", kHexA, kHexB, "02", "03 00 61 62 63", "05 00 68 65 6c 6c 6f"})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hex, QscHex(QscEncode(*c.pdu)));
        // The fixture decodes to the same class and fields: its encoding is the fixture again.
        const std::string bytes = QscBytes(c.hex);
        // Declared before the decoded unit, so the received bytes outlive a unit that may refer to
        // them.
        auto block = QscOwnedBlock(bytes);
        CQscPduPtr got;
        ASSERT_EQ(0, QscDecode(*block, got));
        // Both operands are dereferenced so that typeid gives the dynamic classes; this shows that
        // the type word selected the right class.
        EXPECT_EQ(typeid(*c.pdu), typeid(*got));
        // Comparing the second encoding stands in for comparing fields one by one: a field lost or
        // swapped while decoding changes these bytes.
        EXPECT_EQ(c.hex, QscHex(QscEncode(*got)));
    }
}

TEST(CQuenSvrDataPduTest, DataUnitsLinkTheirPayloadInsteadOfCopyingIt)
{
    struct Case
    {
        const char* name;
        // The size of the fixed part, which is also the offset at which the payload starts in a
        // received buffer.
        DWORD dwHeadLength;
        std::function<std::unique_ptr<CQuenSvrPduBase>(const CKwMessageBlock&)> make;
        std::function<CKwMessageBlock*(const CQuenSvrPduBase&)> payloadOf;
    };
    // The sizes follow from the layouts: 32 for the common header, 14 for type and destination
    // alone, and for the invitation 32, three 2-byte string lengths and the two characters of "g"
    // and "m", which gives 40.
    const Case cases[] = {
        {"conference application data", 32,
         [](const CKwMessageBlock& d) {
             return std::make_unique<CQuenSvrConfApplicationData>(kSidA, kSidB, DATA_PRIORITY_HIGH, 9, d);
         },
         [](const CQuenSvrPduBase& p) { return dynamic_cast<const CQuenSvrConfApplicationData&>(p).GetData(); }},
        {"session application data", 32,
         [](const CKwMessageBlock& d) {
             return std::make_unique<CQuenSvrSessApplicationData>(kSidA, kSidB, DATA_PRIORITY_HIGH, 5, d);
         },
         [](const CQuenSvrPduBase& p) { return dynamic_cast<const CQuenSvrSessApplicationData&>(p).GetData(); }},
        {"share data", 14, [](const CKwMessageBlock& d) { return std::make_unique<CQuenSvrShareData>(kSidC, d); },
         [](const CQuenSvrPduBase& p) { return dynamic_cast<const CQuenSvrShareData&>(p).GetData(); }},
        {"invitation parameters", 32 + 6 + 2,
         [](const CKwMessageBlock& d) {
             return std::make_unique<CQuenSvrInviteH323UserRqstPdu>(kSidA, kSidB, "g", "m", "", d);
         },
         [](const CQuenSvrPduBase& p) {
             return dynamic_cast<const CQuenSvrInviteH323UserRqstPdu&>(p).GetConfParams();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string payload(100, 'p');
        auto data = QscOwnedBlock(payload);
        auto sent = c.make(*data);
        // Whoever sizes a block by GetLength gets room for the fixed part; the payload needs none
        // because Encode links it.
        EXPECT_EQ(c.dwHeadLength, sent->GetLength()) << "the payload is not counted";

        // Built: the unit holds block headers over the caller's bytes.
        CKwMessageBlock* held = c.payloadOf(*sent);
        ASSERT_NE(nullptr, held);
        // Equal addresses prove sharing, where equal contents would also pass for a copy. It also
        // means the caller's bytes have to stay unchanged while the unit is in use.
        EXPECT_EQ(data->GetTopLevelReadPtr(), held->GetTopLevelReadPtr());

        // Encoded: the header fills the block, the payload is linked behind it.
        CKwMessageBlock mb(sent->GetLength());
        ASSERT_EQ(0, sent->Encode(mb));
        // No space left over means the reported length and the written header agree exactly.
        EXPECT_EQ(0u, mb.GetTopLevelSpace());
        ASSERT_NE(nullptr, mb.GetNext());
        EXPECT_EQ(data->GetTopLevelReadPtr(), mb.GetNext()->GetTopLevelReadPtr());
        // For the 32-byte units this is 132: the chained length counts the payload although
        // GetLength doesn't.
        EXPECT_EQ(c.dwHeadLength + payload.size(), mb.GetChainedLength());

        // Received in one buffer: the payload is the rest of that buffer, not a copy of it.
        auto received = QscOwnedBlock(mb.FlattenChained());
        // Taken before decoding, because decoding moves the block's read pointer past the fixed
        // part.
        const char* base = received->GetTopLevelReadPtr();
        CQscPduPtr got;
        ASSERT_EQ(0, QscDecode(*received, got));
        CKwMessageBlock* gotPayload = c.payloadOf(*got);
        ASSERT_NE(nullptr, gotPayload);
        EXPECT_EQ(base + c.dwHeadLength, gotPayload->GetTopLevelReadPtr());
        EXPECT_EQ(payload, gotPayload->FlattenChained());

        // A message that ends right after the fixed part has no payload.
        auto bare = QscOwnedBlock(mb.FlattenChained().substr(0, c.dwHeadLength));
        CQscPduPtr empty;
        ASSERT_EQ(0, QscDecode(*bare, empty));
        EXPECT_EQ(nullptr, c.payloadOf(*empty));
    }
}

TEST(CQuenSvrDataPduTest, DecodedDataUnitTakesEveryUnreadByteOfTheChain)
{
    // Header and payload arrive in three blocks; the payload starts inside the first one.
    const std::string wire = QscEncode(CQuenSvrPduBase(119, kSidA, kSidB, 4, DATA_PRIORITY_HIGH)) + "0123456789";
    // 35 is the 32-byte header plus "012". The second block gets "3456" and the third "789", so
    // the payload spans all three blocks.
    auto b1 = QscOwnedBlock(wire.substr(0, 35));
    auto b2 = QscOwnedBlock(wire.substr(35, 4));
    auto b3 = QscOwnedBlock(wire.substr(39));
    // The chain must be complete before decoding, because the unit takes what is reachable from
    // the first block at that moment.
    b1->Append(b2.get());
    b2->Append(b3.get());
    CQscPduPtr got;
    ASSERT_EQ(0, QscDecode(*b1, got));
    auto* data = dynamic_cast<CQuenSvrSessApplicationData*>(got.get());
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(4u, data->GetDataFlag());
    ASSERT_NE(nullptr, data->GetData());
    EXPECT_EQ("0123456789", data->GetData()->FlattenChained());
    EXPECT_EQ(0u, b1->GetChainedLength()) << "the received chain is left with nothing unread";
}

TEST(CQuenSvrDataPduTest, ListUnitsOwnDecodedArraysAndBorrowCallerArrays)
{
    CUpdatePriviledge caller[3];
    for (int i = 0; i < 3; ++i) {
        caller[i].m_UserId = kSidA;
        // Gives 0x100, 0x200 and 0x400, distinct values that show a changed order or a changed
        // entry.
        caller[i].m_dwNewPriviledge = 0x100u << i;
    }
    // The difference between created and destroyed units is the number alive now. Using a
    // difference keeps the check independent of units made by earlier tests.
    const int liveBefore = CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount;
    std::string wire;
    {
        CQuenSvrUpdatePriviledgePdu sent(kSidA, kSidB, 3, caller);
        CQuenSvrUpdatePriviledgePdu copy(sent);
        // Built from a caller's array, the unit keeps the pointer. The array therefore has to
        // outlive the unit and its copies, and neither may free it.
        EXPECT_EQ(caller, sent.GetUpdatePriviledges());
        EXPECT_EQ(caller, copy.GetUpdatePriviledges()) << "a copy of a borrowing unit borrows the same array";
        wire = QscEncode(copy);
    }
    // Both borrowing units are gone; the caller's array is untouched.
    EXPECT_EQ(0x400u, caller[2].m_dwNewPriviledge);

    auto block = QscOwnedBlock(wire);
    CQscPduPtr got;
    ASSERT_EQ(0, QscDecode(*block, got));
    auto* decoded = dynamic_cast<CQuenSvrUpdatePriviledgePdu*>(got.get());
    ASSERT_NE(nullptr, decoded);
    // A decoded unit owns its array, so its copy needs another one; sharing would free the same
    // array twice when both are destroyed.
    auto copy = std::make_unique<CQuenSvrUpdatePriviledgePdu>(*decoded);
    EXPECT_NE(decoded->GetUpdatePriviledges(), copy->GetUpdatePriviledges()) << "a copy of an owning unit owns its own";
    // Decoding again into the same unit replaces its array (the old one is freed, not leaked).
    auto again = QscOwnedBlock(wire);
    ASSERT_EQ(0, decoded->Decode(*again));
    // Destroys the original before the copy is read, so a copy that still pointed into the
    // original's array would be caught below.
    got.reset();
    ASSERT_EQ(3, copy->GetNumPriviledge());
    EXPECT_EQ(0x400u, copy->GetUpdatePriviledges()[2].m_dwNewPriviledge);
    copy.reset();
    // Balances when each constructor, copying included, counts one creation and each destructor
    // one destruction. It counts units, not the arrays they own.
    EXPECT_EQ(liveBefore, CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount);
}

TEST(CQuenSvrDataPduTest, EmptyListsDecodeWithoutAnArray)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<CQuenSvrPduBase> pdu;
        DWORD dwLength;
    };
    // The sizes are 32 + 2 for the count, 32 + 4 + 2 with a session key, and for the join response
    // 32, an empty string (2), the result (4), three identifiers (36) and the address count (2),
    // which is 76.
    Case cases[] = {
        {"roster update", std::make_unique<CQuenSvrUpdateRosterPdu>(kSidA, kSidB, 0, nullptr), 34},
        {"session roster update",
         std::make_unique<CQuenSvrUpdateSessRosterPdu>(kSidA, kSidB, CSessionKey(1, 2), 0, nullptr), 38},
        {"join response",
         std::make_unique<CQuenSvrJoinConfRspnPdu>("", 40205, CQuenSID(), CQuenSID(), CQuenSID(), 0, nullptr),
         32 + 2 + 4 + 36 + 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dwLength, c.pdu->GetLength());
        auto block = QscOwnedBlock(QscEncode(*c.pdu));
        CQscPduPtr got;
        ASSERT_EQ(0, QscDecode(*block, got));
        // The getters belong to the derived classes, so the decoded unit is tried against each of
        // them; the final branch makes an unexpected class fail instead of passing without a
        // check.
        if (auto* r = dynamic_cast<CQuenSvrUpdateRosterPdu*>(got.get())) {
            EXPECT_EQ(nullptr, r->GetUpdateRosters());
        } else if (auto* s = dynamic_cast<CQuenSvrUpdateSessRosterPdu*>(got.get())) {
            EXPECT_EQ(nullptr, s->GetUpdateRosters());
        } else if (auto* j = dynamic_cast<CQuenSvrJoinConfRspnPdu*>(got.get())) {
            EXPECT_EQ(nullptr, j->GetTransportAddress());
            EXPECT_EQ(40205, j->GetJoinResult());
        } else {
            ADD_FAILURE() << "unexpected class";
        }
    }
}

TEST(CQuenSvrDataPduTest, CombinedAudioPacketsAreSharedAndOutliveTheUnit)
{
    // For type 0xC0D4 the base class writes the type and two identifiers, 26 bytes, and no flag or
    // priority.
    const std::string head = QscEncode(CQuenSvrPduBase(0xC0D4, kSidB, kSidA, 1, DATA_PRIORITY_HIGH));
    auto block = QscOwnedBlock(head + QscBytes("02 03 00 61 62 63 05 00 31 32 33 34 35"));
    const char* base = block->GetTopLevelReadPtr();
    CQscPduPtr got;
    ASSERT_EQ(0, QscDecode(*block, got));
    auto* audio = dynamic_cast<CQuenSvrAudioCombineData*>(got.get());
    ASSERT_NE(nullptr, audio);
    // The flag given to the base unit above was 1 but isn't on the wire for this type, so the
    // decoded unit reports a value of its own.
    EXPECT_EQ(20u, audio->GetDataFlag());
    // 26 header bytes and the count byte. As with the other data units, the packets are not
    // included.
    EXPECT_EQ(27u, audio->GetLength());
    ASSERT_EQ(2, audio->GetPacketNum());

    CQuenSvrVoIPData second;
    ASSERT_EQ(0, audio->GetPacket(1, second));
    // Skips the header (26), the count (1), the first length (2), "abc" (3) and the second length
    // (2), so the second packet starts at offset 34.
    EXPECT_EQ(base + 26 + 1 + 2 + 3 + 2, second.GetData()->GetTopLevelReadPtr()) << "shared, not copied";
    CQuenSvrVoIPData kept = second;
    // Indexes start at 0, so 2 is the first one out of range with two packets.
    EXPECT_EQ(10001, audio->GetPacket(2, kept));
    EXPECT_EQ("12345", kept.GetData()->FlattenChained()) << "a refused index leaves the holder alone";
    // Frees the unit while the received block and both holders remain; the holders must have their
    // own block headers over the bytes.
    got.reset();
    EXPECT_EQ("12345", second.GetData()->FlattenChained()) << "the holder's duplicate outlives the unit";

    // No packets: nothing to give.
    auto none = QscOwnedBlock(head + QscBytes("00"));
    ASSERT_EQ(0, QscDecode(*none, got));
    CQuenSvrVoIPData holder;
    // With a count of zero even index 0 is refused, and a new holder stays null.
    EXPECT_EQ(10001, dynamic_cast<CQuenSvrAudioCombineData&>(*got).GetPacket(0, holder));
    EXPECT_EQ(nullptr, holder.GetData());
}

TEST(CQuenSvrDataPduTest, CombinedAudioEncodesFromEachPacketSource)
{
    auto p1 = QscOwnedBlock("abc");
    auto p2 = QscOwnedBlock("de");
    MIX_SELECTED_CHANNEL array[2];
    array[0].pPacket = p1.get();
    array[1].pPacket = p2.get();
    const std::string expectBody = "02 03 00 61 62 63 02 00 64 65";

    // From an entry array.
    CQuenSvrAudioCombineData fromArray(kSidB, kSidA, array, 2);
    // QscEncode has to return the linked packets too, since they make up the part compared next.
    const std::string wire = QscEncode(fromArray);
    // Skips the type and the two identifiers, leaving the count byte and the packets.
    EXPECT_EQ(expectBody, QscHex(wire.substr(26)));

    // From a count and a chain that already holds the lengths and packets.
    CQuenSvrAudioCombineData countOnly(kSidB, kSidA, 2);
    CKwMessageBlock refused(countOnly.GetLength());
    EXPECT_EQ(10001, countOnly.Encode(refused)) << "a count with no packets cannot be encoded";
    auto packets = QscOwnedBlock(QscBytes("03 00 61 62 63 02 00 64 65"));
    CKwMessageBlock mb(countOnly.GetLength());
    ASSERT_EQ(0, countOnly.EncodePacket(mb, *packets));
    EXPECT_EQ(QscHex(wire), QscHex(mb.FlattenChained()));

    // More than 255 packets do not fit the count byte.
    std::vector<MIX_SELECTED_CHANNEL*> many(256, &array[0]);
    CQuenSvrAudioCombineData tooMany(kSidB, kSidA, &many);
    CKwMessageBlock big(tooMany.GetLength());
    EXPECT_EQ(10001, tooMany.Encode(big));
    // Checks that the limit is tested before the chain is touched, so a refused block doesn't
    // refer to packets it was never meant to carry.
    EXPECT_EQ(nullptr, big.GetNext()) << "nothing is linked when the unit is refused";
}

TEST(CQuenSvrDataPduTest, PeeksidSendReadsTheDestinationWithoutConsuming)
{
    const std::string wire = QscEncode(CQuenSvrPduBase(0xC0D4, kSidA, kSidB, 1, DATA_PRIORITY_HIGH)) + "\x00";
    auto block = QscOwnedBlock(wire);
    // Filled with unrelated values, among them address 99, so that anything left unwritten would
    // be seen.
    CQuenSID sid(CQuenSID::SID_TYPE_2, 9, 9, 9, 99);
    ASSERT_EQ(0, CQuenSvrAudioCombineData::PeeksidSend(*block, sid));
    EXPECT_EQ(kSidB.GetBuffer(), sid.GetBuffer());
    // The destination was encoded with the address 0x123456789A, yet 0 comes back: the peek yields
    // the 4-byte value and clears the address. Use a full decode where the address matters.
    EXPECT_EQ(0, sid.GetVirtualIP());
    EXPECT_EQ(wire.size(), block->GetChainedLength());

    // The value occupies bytes 2 to 5, so six bytes are the least that works and five are one
    // short.
    auto five = QscOwnedBlock(wire.substr(0, 5));
    EXPECT_EQ(10001, CQuenSvrAudioCombineData::PeeksidSend(*five, sid));
    EXPECT_EQ(5u, five->GetChainedLength());
}

TEST(CQuenSvrDataPduTest, InvitationKeepsTheRestOfTheMessageAsParameters)
{
    // The strings take 2 + 2, 2 + 3 and 2 + 1 bytes, 12 in all. The cut drops the response's
    // 4-byte result, which the request doesn't have.
    const std::string head =
        QscEncode(CQuenSvrInviteH323UserRspnPdu(kSidA, kSidB, "gw", "mcu", "u", 0)).substr(0, 32 + 12);
    struct Case
    {
        size_t nExtra;
    };
    for (const Case& c : {Case{0}, Case{40}}) {
        SCOPED_TRACE(c.nExtra);
        std::string wire = head;
        // Changing the low byte is enough, since the type is little-endian and its high byte is 0
        // for both 28 and 29.
        wire[0] = 28; // the request has the response's strings, then the parameters
        wire += std::string(c.nExtra, '\x5a');
        auto block = QscOwnedBlock(wire);
        CQuenSvrInviteH323UserRqstPdu pdu;
        ASSERT_EQ(0, pdu.Decode(*block));
        EXPECT_EQ("mcu", pdu.GetH323MCUIP());
        EXPECT_EQ("u", pdu.GetH323UserName());
        if (c.nExtra == 0) {
            EXPECT_EQ(nullptr, pdu.GetConfParams());
        } else {
            ASSERT_NE(nullptr, pdu.GetConfParams());
            EXPECT_EQ(std::string(c.nExtra, '\x5a'), pdu.GetConfParams()->FlattenChained());
        }
        // This differs from the application data units, which leave nothing unread: here the
        // parameters can still be read from the received block after decoding.
        EXPECT_EQ(c.nExtra, block->GetChainedLength()) << "the read position stays after the user name";
    }
}

TEST(CQuenSvrDataPduTest, AudioDataRefusesTooLongAudio)
{
    // Set up before the encode whose message it is asked about.
    CQscLogProbe log;
    CQuenSvrAudioDataPdu pdu(kSidA, std::string(0x7FFF, 'a'));
    CKwMessageBlock mb(pdu.GetLength());
    EXPECT_EQ(10001, pdu.Encode(mb));
    EXPECT_EQ(1u, log.CountContaining("CKwByteStreamT::WriteString, too long, len=32767"));
    // The limit is inclusive: 0x7FFE characters encode, one more is refused. The size below is
    // type (2), source (12), string length (2) and the text.
    CQuenSvrAudioDataPdu longest(kSidA, std::string(0x7FFE, 'a'));
    EXPECT_EQ(16u + 0x7FFE, QscEncode(longest).size());
}

TEST(CQuenSvrDataPduTest, VoIPHolderRoundTripsWithItsLength)
{
    auto packet = QscOwnedBlock("voice");
    CQuenSvrVoIPData holder(*packet);
    CKwMessageBlock mb(holder.GetLength());
    ASSERT_EQ(0, holder.Encode(mb));
    // The extra "tail" stands for whatever follows the packet in a message. The 2-byte length in
    // front of "voice" has to stop the decoder before it.
    auto received = QscOwnedBlock(mb.FlattenChained() + "tail");
    CQuenSvrVoIPData back;
    ASSERT_EQ(0, back.Decode(*received));
    EXPECT_EQ("voice", back.GetData()->FlattenChained());
    EXPECT_EQ(4u, received->GetChainedLength()) << "the block moved past the packet only";
}

TEST(CQuenSvrInviteH323UserDataTest, StringFormRoundTripsAndRefusesDamage)
{
    CQuenSvrInviteH323UserData data(kSidB, "h323 name");
    // Filled beforehand to show that Encode replaces the text; appended output would begin with
    // the old contents.
    CKwString text = "old contents";
    ASSERT_EQ(0, data.Encode(text));
    EXPECT_EQ(Join({kHexB, "09 00 68 33 32 33 20 6e 61 6d 65"}), QscHex(text));
    CQuenSvrInviteH323UserData back;
    ASSERT_EQ(0, back.Decode(text));
    QSC_EXPECT_SID_EQ(kSidB, back.GetInviterID());
    EXPECT_EQ("h323 name", back.GetH323UserName());

    struct Case
    {
        const char* name;
        CKwString text;
    };
    // The full text has 12 + 2 + 9 = 23 bytes. The first cut leaves the identifier one byte short,
    // the second leaves 8 of the 9 name characters, and an empty text is an error here, not an
    // empty record.
    const Case refused[] = {
        {"cut in the identifier", text.substr(0, 11)},
        {"cut in the name", text.substr(0, text.size() - 1)},
        {"empty", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CQuenSvrInviteH323UserData d;
        EXPECT_EQ(10001, d.Decode(c.text));
    }
    CKwString out;
    EXPECT_EQ(10001, CQuenSvrInviteH323UserData(kSidA, std::string(0x7FFF, 'n')).Encode(out));
}

TEST(TransportAddressTest, TypeNames)
{
    // The values look like flags but are matched whole: 3, which is 1 and 2 together, gives
    // "unknown" and not a combined name.
    const std::pair<DWORD, const char*> names[] = {{0, "none"}, {1, "udp"},   {2, "tcp"},     {4, "http"},
                                                   {16, "ssl"}, {32, "rudp"}, {3, "unknown"}, {0xFFFF, "unknown"}};
    for (const auto& n : names) {
        EXPECT_STREQ(n.second, TransportAddress::GetTransportTypeName(n.first)) << n.first;
    }
}

TEST(CQuenSvrDataPduTest, CopiesOfDecodedUnitsOwnTheirChains)
{
    const std::string head119 = QscEncode(CQuenSvrPduBase(119, kSidA, kSidB, 4, DATA_PRIORITY_HIGH));
    // 38 is the 32-byte header and three empty strings of 2 bytes; what follows in a request is
    // taken as its parameters.
    const std::string head28 = QscEncode(CQuenSvrInviteH323UserRspnPdu(kSidA, kSidB, "", "", "", 0)).substr(0, 38);
    std::string wire28 = head28 + "payload";
    wire28[0] = 28;
    const std::string headC0D4 = QscEncode(CQuenSvrPduBase(0xC0D4, kSidB, kSidA, 1, DATA_PRIORITY_HIGH));
    // The callbacks hide the concrete class, because copying and assigning through the base class
    // would not reach the chain held by the derived one.
    struct Case
    {
        const char* name;
        std::string wire;
        std::function<std::string(const CQuenSvrPduBase&)> content;
        std::function<std::unique_ptr<CQuenSvrPduBase>(const CQuenSvrPduBase&)> copy;
        std::function<void(CQuenSvrPduBase&, const CQuenSvrPduBase&)> assign;
    };
    const Case cases[] = {
        {"session application data", head119 + "payload",
         [](const CQuenSvrPduBase& p) {
             return dynamic_cast<const CQuenSvrSessApplicationData&>(p).GetData()->FlattenChained();
         },
         [](const CQuenSvrPduBase& p) {
             return std::make_unique<CQuenSvrSessApplicationData>(dynamic_cast<const CQuenSvrSessApplicationData&>(p));
         },
         [](CQuenSvrPduBase& t, const CQuenSvrPduBase& p) {
             dynamic_cast<CQuenSvrSessApplicationData&>(t) = dynamic_cast<const CQuenSvrSessApplicationData&>(p);
         }},
        {"invitation request", wire28,
         [](const CQuenSvrPduBase& p) {
             return dynamic_cast<const CQuenSvrInviteH323UserRqstPdu&>(p).GetConfParams()->FlattenChained();
         },
         [](const CQuenSvrPduBase& p) {
             return std::make_unique<CQuenSvrInviteH323UserRqstPdu>(
                 dynamic_cast<const CQuenSvrInviteH323UserRqstPdu&>(p));
         },
         [](CQuenSvrPduBase& t, const CQuenSvrPduBase& p) {
             dynamic_cast<CQuenSvrInviteH323UserRqstPdu&>(t) = dynamic_cast<const CQuenSvrInviteH323UserRqstPdu&>(p);
         }},
        {"combined audio", headC0D4 + QscBytes("01 07 00") + "payload",
         [](const CQuenSvrPduBase& p) {
             CQuenSvrVoIPData packet;
             EXPECT_EQ(0, dynamic_cast<const CQuenSvrAudioCombineData&>(p).GetPacket(0, packet));
             // Returns an empty text when no packet was found, so the comparison fails without
             // dereferencing null.
             return packet.GetData() ? packet.GetData()->FlattenChained() : std::string();
         },
         [](const CQuenSvrPduBase& p) {
             return std::make_unique<CQuenSvrAudioCombineData>(dynamic_cast<const CQuenSvrAudioCombineData&>(p));
         },
         [](CQuenSvrPduBase& t, const CQuenSvrPduBase& p) {
             dynamic_cast<CQuenSvrAudioCombineData&>(t) = dynamic_cast<const CQuenSvrAudioCombineData&>(p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(c.wire);
        CQscPduPtr got;
        ASSERT_EQ(0, QscDecode(*block, got));
        auto copied = c.copy(*got);
        // Starts out as a copy with a chain of its own, so the assignment that follows has to
        // release or replace an existing chain, not just fill an empty unit.
        auto assigned = c.copy(*got);
        c.assign(*assigned, *got);
        // Self-assignment must keep the content; freeing the old chain before copying from the
        // source would destroy the source as well.
        c.assign(*assigned, *assigned);
        got.reset(); // the original frees its chain; the copies keep theirs
        EXPECT_EQ("payload", c.content(*copied));
        EXPECT_EQ("payload", c.content(*assigned));
    }
}

TEST(CQuenSvrDataPduTest, EncodingTwiceIntoOneChainIsRefused)
{
    // The pdu's payload chain ends in the second block once that is appended, so the block outlives the pdu.
    std::unique_ptr<CKwMessageBlock> second;
    auto data = QscOwnedBlock("payload");
    CQuenSvrSessApplicationData pdu(kSidA, kSidB, DATA_PRIORITY_HIGH, 5, *data);
    CKwMessageBlock first(pdu.GetLength());
    // Links the payload behind the first block, so the chain is now header, payload.
    ASSERT_EQ(0, pdu.Encode(first));
    // Linking the same payload behind it again would close the chain into a loop.
    second = std::make_unique<CKwMessageBlock>(pdu.GetLength());
    // Appending goes to the end of the chain, which makes the payload block point to the second
    // block. The payload is therefore already part of the chain that the next Encode is asked to
    // extend.
    first.Append(second.get());
    EXPECT_EQ(10001, pdu.Encode(*second));
    // 32 + 7 + 32 = 71: the refused call had already written its header into the second block, but
    // the payload is counted once. A caller has to discard the block after such an error.
    EXPECT_EQ(2u * pdu.GetLength() + 7, first.GetChainedLength());
}
