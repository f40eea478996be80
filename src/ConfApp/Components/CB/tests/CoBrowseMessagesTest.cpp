// The five co-browsing messages byte for byte, read back, and read from short, long and foreign bytes.
#include <gtest/gtest.h>

#include <string>

#include "CoBrowseMessages.h"
#include "KwError.h"
#include "KwTestHex.h"

namespace {

std::string Hex(const char* aText)
{
    return KwTestHex(std::string(aText));
}

} // namespace

TEST(CoBrowseMessagesTest, GoldenBytesOfTheFiveMessages)
{
    struct CCase
    {
        CCoBrowseMessage m_message;
        std::string m_hex;
    } cases[] = {
        {{CB_ADD_NEW_TAB, "T1", "about:blank", 0, 0},
         "11 27 00 00 02 00 " + Hex("T1") + " 0b 00 " + Hex("about:blank")},
        {{CB_REMOVE_TAB, "T1", "", 0, 0}, "12 27 00 00 02 00 " + Hex("T1")},
        // The Part's own example: 16 bytes.
        {{CB_ACTIVE_TAB, "DefaultTab", "", 0, 0}, "13 27 00 00 0a 00 " + Hex("DefaultTab")},
        {{CB_NAVIGATE_TAB, "DefaultTab", "http://a/", 0, 0},
         "14 27 00 00 0a 00 " + Hex("DefaultTab") + " 09 00 " + Hex("http://a/")},
        // Top, then left; both signed.
        {{CB_SCROLL_POS, "T", "", 700, -2}, "15 27 00 00 01 00 " + Hex("T") + " bc 02 00 00 fe ff ff ff"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_message.m_type);
        const CKwString bytes = CoBrowseEncode(c.m_message);
        EXPECT_EQ(c.m_hex, KwTestHex(bytes));
        CCoBrowseMessage back;
        ASSERT_EQ(KW_OK, CoBrowseDecode(bytes.data(), static_cast<DWORD>(bytes.size()), back));
        EXPECT_EQ(c.m_message.m_type, back.m_type);
        EXPECT_EQ(c.m_message.m_id, back.m_id);
        EXPECT_EQ(c.m_message.m_url, back.m_url);
        EXPECT_EQ(c.m_message.m_top, back.m_top);
        EXPECT_EQ(c.m_message.m_left, back.m_left);
    }
    EXPECT_EQ(16u, CoBrowseEncode({CB_ACTIVE_TAB, "DefaultTab", "", 0, 0}).size());
}

TEST(CoBrowseMessagesTest, ShortForeignAndOverlongBytes)
{
    CCoBrowseMessage m;
    // No bytes, a type cut short, a type not known: refused.
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CoBrowseDecode(nullptr, 0, m));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CoBrowseDecode("\x13\x27", 2, m));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CoBrowseDecode("\x16\x27\x00\x00", 4, m));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CoBrowseDecode("\x10\x27\x00\x00", 4, m));
    // A short body is taken with empty or zero fields.
    struct CCase
    {
        std::string m_hex;
        DWORD m_type;
        const char* m_id;
        const char* m_url;
        int m_top;
        int m_left;
    } cases[] = {
        {"11 27 00 00", CB_ADD_NEW_TAB, "", "", 0, 0},
        {"14 27 00 00 05 00 41 42", CB_NAVIGATE_TAB, "", "", 0, 0}, // the id is cut: nothing of it is kept
        {"14 27 00 00 01 00 41 09 00 68 74", CB_NAVIGATE_TAB, "A", "", 0, 0},
        {"15 27 00 00 01 00 41 07 00 00 00", CB_SCROLL_POS, "A", "", 7, 0},
        {"15 27 00 00 01 00 41 07 00 00 00 08 00", CB_SCROLL_POS, "A", "", 7, 0},
        // Bytes beyond a message are left alone.
        {"12 27 00 00 01 00 41 ff ff", CB_REMOVE_TAB, "A", "", 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_hex);
        const std::string bytes = KwTestBytes(c.m_hex);
        ASSERT_EQ(KW_OK, CoBrowseDecode(bytes.data(), static_cast<DWORD>(bytes.size()), m));
        EXPECT_EQ(c.m_type, m.m_type);
        EXPECT_EQ(c.m_id, m.m_id);
        EXPECT_EQ(c.m_url, m.m_url);
        EXPECT_EQ(c.m_top, m.m_top);
        EXPECT_EQ(c.m_left, m.m_left);
    }
    // A string of 0x7FFF bytes or more is refused by the stream: nothing to send.
    EXPECT_TRUE(CoBrowseEncode({CB_NAVIGATE_TAB, "A", CKwString(0x7FFF, 'x'), 0, 0}).empty());
    EXPECT_FALSE(CoBrowseEncode({CB_NAVIGATE_TAB, "A", CKwString(0x7FFE, 'x'), 0, 0}).empty());
    EXPECT_TRUE(CoBrowseEncode({10006, "A", "", 0, 0}).empty());
}
