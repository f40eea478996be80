/*
 * Checks the RTP and RTCP parsing functions against byte arrays built by hand. Small builders make
 * packets whose length and count fields fit the body by default and can be given a false value;
 * Join strings packets into a compound and Walk collects what the parser yields. Two table tests
 * feed good and broken input to CheckRtp and CheckCompound. The others read fields back from
 * walked packets and confirm that a count, length or item size claimed in the data does not carry
 * a reader past the end of its packet.
 */
#include "RtpWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RtpWire;

namespace {
using Bytes = std::vector<uint8_t>;

// The buffer grows first and the address is taken afterwards, since resize may move the storage.
void Add32(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 4);
    Put32(b.data() + b.size() - 4, v);
}

// One RTCP packet: header with the given count, type and a length field that matches the body unless given.
Bytes Packet(uint8_t aType, uint8_t aCount, const Bytes& aBody, int aLengthField = -1)
{
    // 0x80 is version 2 with the padding bit clear. The count shares this byte and has five bits,
    // so 31 is the largest that leaves the other bits alone.
    Bytes b = {static_cast<uint8_t>(0x80 | aCount), aType, 0, 0};
    b.insert(b.end(), aBody.begin(), aBody.end());
    // RTCP gives the length in 32-bit words minus one: a 4-byte body makes 8 bytes, and 8 / 4 - 1
    // = 1. The body must therefore be a multiple of 4 bytes. A value of zero or more in
    // aLengthField is written as it is, even when false.
    uint16_t field = aLengthField >= 0 ? static_cast<uint16_t>(aLengthField) : static_cast<uint16_t>(b.size() / 4 - 1);
    Put16(b.data() + 2, field);
    return b;
}

// SSRC, loss fraction and highest number differ from block to block, so reading at a wrong offset
// is noticed; block 1 has 0x101, 2 and 70001. The loss count 0xABCDEF fills all 24 bits of its
// field, and 70000 needs more than 16.
Bytes Blocks(int aCount)
{
    Bytes b;
    for (int i = 0; i < aCount; ++i) {
        ReportBlock rb;
        rb.ssrc = 0x100 + i;
        rb.fractionLost = static_cast<uint8_t>(i + 1);
        rb.cumulativeLost = 0xABCDEF;
        rb.extendedHighest = 70000 + i;
        rb.jitter = 33;
        rb.lsr = 0x12345678;
        rb.dlsr = 65536;
        b.resize(b.size() + kReportBlockBytes);
        WriteReportBlock(b.data() + b.size() - kReportBlockBytes, rb);
    }
    return b;
}

// The size is 28 + 24 * aBlocks bytes: header 4, SSRC 4, sender info 20, then the blocks. aCount
// replaces the true number of blocks in the header only.
Bytes Sr(uint32_t aSsrc, int aBlocks, int aCount = -1)
{
    Bytes body;
    Add32(body, aSsrc);
    // Sender info in wire order: NTP seconds and fraction, RTP timestamp, packet count, octet
    // count.
    for (uint32_t v : {3900000000u, 0x80000000u, 1234u, 10u, 1000u})
        Add32(body, v);
    Bytes blocks = Blocks(aBlocks);
    body.insert(body.end(), blocks.begin(), blocks.end());
    return Packet(kSr, static_cast<uint8_t>(aCount >= 0 ? aCount : aBlocks), body);
}

// Without aExtra the packet has 16 bytes. aExtra appends zero bytes that the length field
// includes, so it has to be a multiple of 4. Four characters are read from aName.
Bytes App(uint32_t aSsrc, const char* aName, uint32_t aValue, size_t aExtra = 0)
{
    Bytes body;
    Add32(body, aSsrc);
    body.insert(body.end(), aName, aName + 4);
    Add32(body, aValue);
    body.resize(body.size() + aExtra);
    return Packet(kApp, 0, body);
}

Bytes Join(std::initializer_list<Bytes> aParts)
{
    Bytes out;
    for (const Bytes& p : aParts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Stops at the first packet the walk refuses, so the size of the result shows how far it came.
// Keep the compound in a named variable when the packets are read afterwards, as the tests below
// do; a temporary is passed only where packets are just counted.
std::vector<RtcpPacket> Walk(const Bytes& aCompound)
{
    std::vector<RtcpPacket> out;
    RtcpWalk walk(aCompound.data(), static_cast<uint32_t>(aCompound.size()));
    RtcpPacket p;
    while (walk.Next(p))
        out.push_back(p);
    return out;
}
} // namespace

TEST(RtpWireTest, HeaderCheckAndLength)
{
    struct Row
    {
        const char* what;
        Bytes packet;
        RtpCheck result;
        uint32_t header;
        uint32_t payload;
    };
    // Two rows worked out: "padding" has 15 bytes and a last byte of 2, so 15 - 12 - 2 = 1 byte of
    // payload. "extension words" has a 4-byte extension header and one 4-byte word, so the payload
    // starts at 12 + 4 + 4 = 20. The 0xBE 0xDE row lacks room for its announced word, yet is
    // accepted with a header of 14, leaving the last 3 bytes as payload.
    const Row rows[] = {
        {"bare header", {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, RtpCheck::Ok, 12, 0},
        {"version 3", {0xC0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, RtpCheck::BadVersion, 0, 0},
        {"one CSRC short", {0x81, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, RtpCheck::ShortHeader, 0, 0},
        {"padding zero", {0xA0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0}, RtpCheck::PaddingZero, 0, 0},
        {"padding too long", {0xA0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 7, 3}, RtpCheck::PaddingTooLong, 0, 0},
        {"padding", {0xA0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 7, 8, 2}, RtpCheck::Ok, 12, 1},
        {"short extension word", {0x90, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0, 1, 5}, RtpCheck::Ok, 14, 3},
        {"extension words", {0x90, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 4, 5}, RtpCheck::Ok, 20, 1},
        {"extension past the end",
         {0x90, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 1, 2, 3, 4},
         RtpCheck::ShortHeader,
         0,
         0},
        {"X bit without room", {0x90, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, RtpCheck::ShortHeader, 0, 0},
    };
    for (const Row& r : rows) {
        // Reset for each row, so that values from the row before cannot satisfy the checks.
        uint32_t header = 0, payload = 0;
        EXPECT_EQ(CheckRtp(r.packet.data(), static_cast<uint32_t>(r.packet.size()), &header, &payload), r.result)
            << r.what;
        // The two lengths are compared for accepted packets only; the zeros in the other rows are
        // fillers.
        if (r.result == RtpCheck::Ok) {
            EXPECT_EQ(header, r.header) << r.what;
            EXPECT_EQ(payload, r.payload) << r.what;
        }
    }
    // A null packet is refused whatever length comes with it.
    EXPECT_EQ(CheckRtp(nullptr, 12), RtpCheck::NullPacket);
}

TEST(RtpWireTest, CompoundCheck)
{
    Bytes sr = Sr(1, 1);
    Bytes app = App(2, "QUEN", 5);
    Bytes padded = sr;
    // 0x20 is the padding bit, which is not accepted in the first packet of a compound.
    padded[0] |= 0x20;
    Bytes wrongVersion = app;
    // 0x40 puts 1 in the two version bits and clears the count.
    wrongVersion[0] = 0x40;
    Bytes bye = Packet(kBye, 1, Bytes{0, 0, 0, 7});
    struct Row
    {
        const char* what;
        Bytes compound;
        bool ok;
    };
    // The lengths must add up to exactly the buffer size. In "length past the end" the field 5
    // claims 24 bytes while the buffer has 8. A compound need not begin with a report, as "APP
    // first" shows.
    const Row rows[] = {
        {"SR alone", sr, true},
        {"APP first", Join({app, sr}), true},
        {"BYE last", Join({sr, bye}), true},
        {"4 bytes more than the lengths", Join({sr, Bytes{0x80, 201, 0, 0}, Bytes{0, 0, 0, 0}}), false},
        {"lengths 4 bytes short of the buffer", Join({sr, Bytes{0, 0, 0, 0}}), false},
        {"length past the end", Packet(kRr, 0, Bytes{0, 0, 0, 1}, 5), false},
        {"first packet padded", padded, false},
        {"second packet version 1", Join({sr, wrongVersion}), false},
        {"first type not RTCP", Packet(199, 0, Bytes{0, 0, 0, 1}), false},
        {"too short", Bytes{0x80, 200}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CheckCompound(r.compound.data(), static_cast<uint32_t>(r.compound.size())), r.ok) << r.what;
}

TEST(RtpWireTest, WalkFollowsLengthsAndBoundsEveryPart)
{
    // An APP longer than 16 bytes: the walk goes on by its length, not by a fixed 16.
    Bytes compound = Join({App(9, "QUEN", 0x01020304, 4), Sr(1, 2)});
    ASSERT_TRUE(CheckCompound(compound.data(), static_cast<uint32_t>(compound.size())));
    std::vector<RtcpPacket> packets = Walk(compound);
    ASSERT_EQ(packets.size(), 2u);
    // 16 bytes of a plain APP plus 4 extra; a walk in steps of 16 would look for the sender report
    // in the middle of this packet.
    EXPECT_EQ(packets[0].length, 20u);
    uint32_t ssrc = 0;
    const uint8_t* name = nullptr;
    const uint8_t* value = nullptr;
    ASSERT_TRUE(ReadApp(packets[0], ssrc, &name, &value));
    EXPECT_EQ(ssrc, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), 4), "QUEN");
    EXPECT_EQ(Get32(value), 0x01020304u);

    // 28 bytes up to the sender info's end plus two blocks of 24.
    EXPECT_EQ(packets[1].length, 76u);
    SenderInfo info;
    ASSERT_TRUE(ReadSenderInfo(packets[1], info));
    EXPECT_EQ(info.ntpSeconds, 3900000000u);
    EXPECT_EQ(info.octetCount, 1000u);
    const uint8_t* first = nullptr;
    // Must hold before the pointer is used, since the second block is read through it below.
    ASSERT_EQ(ReportBlocks(packets[1], &first), 2u);
    ReportBlock rb;
    ReadReportBlock(first + kReportBlockBytes, rb);
    EXPECT_EQ(rb.ssrc, 0x101u);
    EXPECT_EQ(rb.fractionLost, 2);
    EXPECT_EQ(rb.cumulativeLost, 0xABCDEFu);
    EXPECT_EQ(rb.extendedHighest, 70001u);
    EXPECT_EQ(rb.dlsr, 65536u);

    // Counts that overrun their packet are cut to what the length holds.
    Bytes lyingSr = Sr(1, 1, 31);
    std::vector<RtcpPacket> one = Walk(lyingSr);
    ASSERT_EQ(one.size(), 1u);
    // The header claims 31 blocks, but the 52 bytes hold 52 - 28 = 24, which is one block.
    EXPECT_EQ(ReportBlocks(one[0], &first), 1u);
    const Bytes byeBytes = Packet(kBye, 31, Bytes{0, 0, 0, 7, 0, 0, 0, 8});
    RtcpPacket bye = Walk(byeBytes)[0];
    // Again 31 claimed; the 8 bytes of body hold two SSRCs.
    EXPECT_EQ(ByeCount(bye), 2u);
    EXPECT_EQ(ByeSsrc(bye, 1), 8u);
    const Bytes shortAppBytes = Packet(kApp, 0, Bytes{0, 0, 0, 7});
    RtcpPacket shortApp = Walk(shortAppBytes)[0];
    // Eight bytes leave no room for the name and value, so the read fails instead of handing out
    // pointers beyond the packet.
    EXPECT_FALSE(ReadApp(shortApp, ssrc, &name, &value));
    const Bytes shortSrBytes = Packet(kSr, 3, Bytes{0, 0, 0, 7});
    RtcpPacket shortSr = Walk(shortSrBytes)[0];
    EXPECT_FALSE(ReadSenderInfo(shortSr, info));
    // Sender info is missing, so there is no place where blocks could start, and the claimed 3
    // become 0.
    EXPECT_EQ(ReportBlocks(shortSr, &first), 0u);

    // A length past the buffer or an unknown type ends the walk.
    EXPECT_EQ(Walk(Join({Sr(1, 0), Packet(kRr, 0, Bytes{0, 0, 0, 1}, 40)})).size(), 1u);
    // Type 210 stops the walk for good: the valid sender report behind it is not reached.
    EXPECT_EQ(Walk(Join({Sr(1, 0), Packet(210, 0, Bytes{0, 0, 0, 1}), Sr(2, 0)})).size(), 1u);
}

TEST(RtpWireTest, SdesChunksAndItemsStayInsideThePacket)
{
    // Chunk 1: CNAME "ab", NOTE "xyz", null item; chunk 2: NAME "q" and an item whose length runs past the end.
    Bytes body = {0, 0, 0, 1, 1, 2, 'a', 'b', 7, 3, 'x', 'y', 'z', 0, 0, 0, 0, 0, 0, 2, 2, 1, 'q', 6, 200, 'n', 0, 0};
    const Bytes sdes = Packet(kSdes, 3, body);
    // The header claims three chunks and the body has two. The faulty item says 200 bytes where
    // only 3 are left.
    RtcpPacket p = Walk(sdes)[0];
    std::vector<std::string> seen;
    ForEachSdes(p, [&](const SdesItem& item) {
        // An entry with a null text is given an empty string here, so that no std::string is built
        // from a null pointer.
        seen.push_back(
            std::to_string(item.ssrc) + ":" + std::to_string(item.type) + ":" +
            std::string(reinterpret_cast<const char*>(item.text ? item.text : reinterpret_cast<const uint8_t*>("")),
                        item.length));
    });
    // Each chunk first yields an entry of type 0 without text, then its items. The zeros after
    // "xyz" end chunk 1 and pad it to a 4-byte boundary, the overlong item is dropped, and the
    // third chunk claimed by the header yields nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:0:", "1:1:ab", "1:7:xyz", "2:0:", "2:2:q"}));
}
