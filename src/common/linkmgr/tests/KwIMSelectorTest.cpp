/*
 * Checks the four-byte selector, three fixed bytes and then the event type, in both directions:
 * written into a message block and read back from one. A further table covers which pairs of event
 * type and transport type call for a selector at all. ReadOf puts raw bytes into a block so that
 * the cases can be given as strings; the reader answers with the type, or with -1 when the bytes
 * are not a selector.
 */
#include "KwIMSelector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int ReadOf(const std::string& aBytes)
{
    CKwMessageBlock block(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aBytes.size()));
    return KwIMReadSelector(block);
}

} // namespace

TEST(KwIMSelectorTest, WritesTheMagicAndTheEventType)
{
    for (int type : {1, 2, 3}) {
        CKwMessageBlock block(KW_IM_SELECTOR_LENGTH);
        ASSERT_EQ(KwIMWriteSelector(type, block), 0);
        EXPECT_EQ(std::string(block.FlattenChained()), std::string("\xFF\xFE\xFD", 3) + char(type));
        EXPECT_EQ(KwIMReadSelector(block), type);
        EXPECT_EQ(block.GetChainedLength(), KW_IM_SELECTOR_LENGTH) << "reading peeks";
    }
    CKwMessageBlock small(3);
    // Room for three bytes is one too few. The write fails as a whole and does not leave the first
    // three bytes behind.
    EXPECT_EQ(KwIMWriteSelector(2, small), 10013);
    EXPECT_EQ(small.GetChainedLength(), 0u);
}

TEST(KwIMSelectorTest, OnlyExactlyFourBytesOfTheMagicAreASelector)
{
    const std::string magic("\xFF\xFE\xFD", 3);
    // The reader does not limit the type to 1 to 3: 0 and 7 come back as they are, and 0xFF as
    // 255, so it cannot be confused with the -1 for "no selector". Three, five or seven bytes give
    // -1 even when they begin correctly.
    const struct
    {
        std::string bytes;
        int result;
    } cases[] = {
        {magic + '\x02', 2},
        {magic + '\x00', 0},
        {magic + '\x07', 7},
        {magic + '\xFF', 255},
        {magic, -1},
        {"", -1},
        {magic + std::string("\x02\x00", 2), -1},
        {"\xFF\xFE\xFC\x02", -1},
        {"\xFE\xFE\xFD\x02", -1},
        {"\xFF\xFF\xFD\x02", -1},
        {std::string(4, '\0'), -1},
        {magic + "\x02" + magic, -1},
    };
    for (const auto& c : cases) {
        std::string hex;
        for (unsigned char ch : c.bytes)
            hex += std::to_string(ch) + " ";
        EXPECT_EQ(ReadOf(c.bytes), c.result) << hex;
    }
}

TEST(KwIMSelectorTest, ASelectorSplitOverAChainIsStillOne)
{
    // The cut falls inside the three fixed bytes, so a reader that looked at the first block alone
    // would find only two bytes and answer -1.
    CKwMessageBlock first(2, "\xFF\xFE", CKwMessageBlock::DONT_DELETE, 2);
    CKwMessageBlock second(2, "\xFD\x03", CKwMessageBlock::DONT_DELETE, 2);
    first.Append(&second);
    EXPECT_EQ(KwIMReadSelector(first), 3);
}

TEST(KwIMSelectorTest, WhichConnectionsBeginWithOne)
{
    // The event type alone does not settle it: type 3 has a selector over 0x30000001 but none over
    // 0x30000002.
    const struct
    {
        int eventType;
        DWORD transportType;
        bool selector;
    } cases[] = {{0, 0x74000001, false}, {1, 0x74000001, true},  {2, 0x74000001, true},  {3, 0x30000001, true},
                 {4, 0x4000002, false},  {2, 0x30000002, false}, {3, 0x30000002, false}, {2, 0x30008000, true}};
    for (const auto& c : cases)
        EXPECT_EQ(KwIMHasSelector(c.eventType, c.transportType), c.selector) << c.eventType << " " << c.transportType;
}
