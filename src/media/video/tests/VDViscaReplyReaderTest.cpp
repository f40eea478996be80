// The reply reader on the bytes a line may carry.
#include <gtest/gtest.h>

#include <vector>

#include "visca/VDViscaReplyReader.h"

TEST(VDViscaReplyReaderTest, PacketsFromAddressByteToTerminator)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> line;
        std::vector<std::vector<uint8_t>> packets;
    } cases[] = {
        {"ack and completion", {0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}, {{0x90, 0x41, 0xFF}, {0x90, 0x51, 0xFF}}},
        {"noise before a packet", {0x00, 0x12, 0xFF, 0x90, 0x50, 0x02, 0xFF}, {{0x90, 0x50, 0x02, 0xFF}}},
        {"too long is dropped",
         {0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF, 0x90, 0x61, 0xFF},
         {{0x90, 0x61, 0xFF}}},
        {"sixteen bytes fit",
         {0x90, 0x50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF},
         {{0x90, 0x50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VDViscaReplyReader reader;
        std::vector<std::vector<uint8_t>> got;
        VDViscaPacket p;
        for (uint8_t b : c.line)
            if (reader.Feed(b, p))
                got.emplace_back(p.bytes, p.bytes + p.size);
        EXPECT_EQ(got, c.packets);
    }
    VDViscaPacket p;
    VDViscaReplyReader reader;
    for (uint8_t b : {0x90, 0x50, 0x01, 0x02, 0x03, 0x04, 0xFF})
        reader.Feed(b, p);
    EXPECT_EQ(p.Kind(), 0x50);
    ASSERT_EQ(p.DataSize(), 4u);
    EXPECT_EQ(VDViscaGetNibbles(p.Data()), 0x1234);
    uint8_t n[4];
    VDViscaPutNibbles(n, 0xBEEF);
    EXPECT_EQ(std::vector<uint8_t>(n, n + 4), (std::vector<uint8_t>{0x0B, 0x0E, 0x0E, 0x0F}));
}
