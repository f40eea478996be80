/*
 * Two tests drive the packet header class from opposite sides. The first attaches hand-built byte
 * arrays, calls validate and compares the verdict, the captured log and the payload position with
 * a table of cases. The second allocates a packet, writes it through the setters, compares the raw
 * bytes and then checks copying and freeing. The log capture is shared by the process, so the
 * first test starts it, empties it around each validate call and stops it at the end.
 */
#include "ZrSimpleRtpHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwPlatformDebug.h"

namespace {

// The lengths are expected for refused packets too: wrong padding still leaves a header of 12 and
// a payload of 3, while a header that does not fit gives -1 and a payload of 0.
struct HeaderCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    bool valid;
    int payloadLength;
    int headerLength; // -1: does not fit
    const char* line; // logged when refused
};

// aFixed is the length of the zeroed fixed part and must be at least 2, because the first two
// bytes are written unconditionally. Passing 11 gives a packet one byte short of the fixed header.
std::vector<uint8_t> Packet(uint8_t aFirst, std::vector<uint8_t> aRest = {}, size_t aFixed = 12)
{
    std::vector<uint8_t> bytes(aFixed, 0);
    bytes[0] = aFirst;
    bytes[1] = 40;
    bytes.insert(bytes.end(), aRest.begin(), aRest.end());
    return bytes;
}

TEST(ZrSimpleRtpHeaderTest, ValidityAndPayloadStayInsideThePacket)
{
    // The first byte holds the version in its top two bits, then the padding bit, the extension
    // bit and a four-bit CSRC count. So 0x82 announces 12 + 2 * 4 = 20 header bytes where only 16
    // exist. With 0xB0 the one-word extension makes the header 12 + 4 + 4 = 20, which leaves 2
    // payload bytes, fewer than the padding count of 4 in the last byte.
    const HeaderCase cases[] = {
        {"bare 12-byte header", Packet(0x80), true, 0, 12, nullptr},
        {"version 3", Packet(0xC0), false, 0, 12, "ZrSimpleRtpHeader::validate:get_version is not 2"},
        {"version 1", Packet(0x40), false, 0, 12, "ZrSimpleRtpHeader::validate:get_version is not 2"},
        {"shorter than the fixed header", Packet(0x80, {}, 11), false, 0, -1,
         "ZrSimpleRtpHeader::validate:get_packet_size is not right:11, header len:12"},
        {"two CSRCs announced, one there", Packet(0x82, {1, 2, 3, 4}), false, 0, -1,
         "ZrSimpleRtpHeader::validate:get_packet_size is not right:16, header len:20"},
        {"one CSRC and payload", Packet(0x81, {1, 2, 3, 4, 9, 9}), true, 2, 16, nullptr},
        {"padding of 2", Packet(0xA0, {7, 0, 2}), true, 3, 12, nullptr},
        {"padding count 0", Packet(0xA0, {7, 0, 0}), false, 3, 12,
         "ZrSimpleRtpHeader::validate:packet ptr is not right too:0"},
        {"padding beyond the payload", Packet(0xA0, {7, 0, 9}), false, 3, 12,
         "ZrSimpleRtpHeader::validate:packet len is not right:9, payload_len:3"},
        {"extension head missing", Packet(0x90, {0xBE, 0xDE}), false, 0, -1,
         "ZrSimpleRtpHeader::validate:extension is not inside the packet:14, header len:12"},
        {"extension longer than the packet", Packet(0x90, {0xBE, 0xDE, 0, 5, 1, 2, 3, 4}), false, 0, -1,
         "ZrSimpleRtpHeader::validate:extension is not inside the packet:20, header len:12"},
        {"one-word extension and payload", Packet(0x90, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 9, 9, 9}), true, 3, 20, nullptr},
        {"empty extension with profile 0", Packet(0x90, {0, 0, 0, 0, 9}), true, 1, 16, nullptr},
        {"padding counted after the extension", Packet(0xB0, {0, 0, 0, 1, 1, 2, 3, 4, 9, 4}), false, 2, 20,
         "ZrSimpleRtpHeader::validate:packet len is not right:4, payload_len:2"},
    };
    KwPlatformDebugCaptureStart();
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes; // exact size: a read past it is caught by the sanitizer
        ZrSimpleRtpHeader header;
        header.attach_packet(bytes.data(), static_cast<int>(bytes.size()));
        // Drops anything logged so far, so that the text taken after validate comes from that call
        // alone.
        KwPlatformDebugCaptureTake();
        EXPECT_EQ(header.validate(), c.valid);
        std::string log = KwPlatformDebugCaptureTake();
        if (c.line)
            EXPECT_NE(log.find(std::string("Error: ") + c.line), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        EXPECT_EQ(header.get_payload_len(), c.payloadLength);
        EXPECT_EQ(header.get_header_len(), c.headerLength);
        if (c.headerLength >= 0)
            EXPECT_EQ(header.get_payload(), bytes.data() + c.headerLength);
        else
            EXPECT_EQ(header.get_payload(), nullptr);
    }
    ZrSimpleRtpHeader none;
    // A null packet must not keep the size passed with it: 20 goes in, 0 is expected back.
    none.attach_packet(nullptr, 20);
    EXPECT_FALSE(none.validate());
    EXPECT_NE(KwPlatformDebugCaptureTake().find("ZrSimpleRtpHeader::validate:m_packet_header is NULL"),
              std::string::npos);
    EXPECT_EQ(none.get_packet_size(), 0);
    EXPECT_EQ(none.get_payload_len(), 0);
    KwPlatformDebugCaptureStop();
}

TEST(ZrSimpleRtpHeaderTest, FieldsAreBigEndianAndPoolCopiesAreOwned)
{
    ZrSimpleRtpHeader header;
    ASSERT_TRUE(header.alloc_packet(16));
    header.set_first_byte(false, false, 0);
    // Payload type and marker share the second byte: 46 is 0x2E, and the marker's top bit makes it
    // 0xAE. Neither setter may disturb the other's bits.
    header.set_payload_type(46);
    header.set_marker(true);
    header.set_sequence(0x1234);
    header.set_timestamp(0x89ABCDEF);
    header.set_ssrc(0x01020304);
    const uint8_t expected[12] = {0x80, 0xAE, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4};
    EXPECT_EQ(std::vector<uint8_t>(header.get_packet(), header.get_packet() + 12),
              std::vector<uint8_t>(expected, expected + 12));
    EXPECT_EQ(header.get_payload_len(), 4);
    EXPECT_TRUE(header.get_marker());
    EXPECT_EQ(header.get_payload_type(), 46);
    EXPECT_EQ(header.get_sequence(), 0x1234);
    EXPECT_EQ(header.get_timestamp(), 0x89ABCDEFu);
    EXPECT_EQ(header.get_ssrc(), 0x01020304u);
    header.set_marker(false);
    EXPECT_EQ(header.get_payload_type(), 46);

    ZrSimpleRtpHeader copy;
    // The differing pointers show that the copy has a buffer of its own, so each object frees its
    // packet separately.
    ASSERT_TRUE(copy.copy_packet(header.get_packet(), 16));
    EXPECT_NE(copy.get_packet(), header.get_packet());
    EXPECT_EQ(copy.get_sequence(), 0x1234);
    copy.free_packet();
    header.free_packet();
    EXPECT_EQ(header.get_packet(), nullptr);
    EXPECT_EQ(header.get_packet_size(), 0);
    // A null source is refused even with a nonzero length, and the object stays empty.
    EXPECT_FALSE(copy.copy_packet(nullptr, 5));
    EXPECT_EQ(copy.get_packet_size(), 0);
}

} // namespace
