// The chat message unit: its bytes, the public byte as any non-zero value, and reads that stop short.
#include <gtest/gtest.h>

#include <string>

#include "AppPduTestUtil.h"
#include "ChatDataPdu.h"
#include "QscTestHex.h"
#include "QscTestLog.h"

namespace {

CChatDataPdu MakeChat()
{
    CChatDataPdu pdu;
    pdu.m_bPublic = TRUE;
    pdu.m_strSender = std::string("A\0", 2);
    pdu.m_strText = std::string("h\0i\0", 4);
    pdu.m_byCharSet = 134;
    return pdu;
}

const std::string kChatHex = "01 02 00 41 00 04 00 68 00 69 00 86 00 00";

} // namespace

TEST(CChatDataPduTest, EncodesToItsBytesAndDecodesBack)
{
    const CChatDataPdu sent = MakeChat();
    EXPECT_EQ(14u, sent.GetLength());
    const std::string wire =
        AppEncodeInto(sent.GetLength(), [&sent](CKwMessageBlock& aBlock) { return sent.Encode(aBlock); });
    EXPECT_EQ(kChatHex, QscHex(wire));

    CChatDataPdu got;
    got.m_strFaceName = "left over";
    CQscReadBlock block(wire);
    ASSERT_EQ(0, got.Decode(*block));
    EXPECT_EQ(TRUE, got.m_bPublic);
    EXPECT_EQ(sent.m_strSender, got.m_strSender);
    EXPECT_EQ(sent.m_strText, got.m_strText);
    EXPECT_EQ(134, got.m_byCharSet);
    EXPECT_EQ("", got.m_strFaceName) << "an empty face name on the wire empties the field";

    CChatDataPdu copy(got);
    EXPECT_EQ(got.m_strText, copy.m_strText);
}

TEST(CChatDataPduTest, DecodeResultsAndWhatStaysUnread)
{
    struct Case
    {
        const char* name;
        std::string hex;
        int result;
        BOOL bPublic;
        const char* text;
        BYTE charSet;
        const char* face;
        const char* logLine;
    };
    // Fields start as public FALSE, text "old", character set 7, face "Old".
    const Case cases[] = {
        {"public byte 5", "05 00 00 00 00 01 00 00", 0, TRUE, "", 1, "", nullptr},
        {"ends after the text", "00 00 00 02 00 6e 6f", 10001, FALSE, "no", 7, "Old",
         "ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013"},
        {"empty", "", 10001, FALSE, "old", 7, "Old", "ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013"},
        {"text of 0x7fff bytes", "01 00 00 ff 7f", 10001, TRUE, "old", 7, "Old",
         "ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChatDataPdu pdu;
        pdu.m_strText = "old";
        pdu.m_byCharSet = 7;
        pdu.m_strFaceName = "Old";
        CQscLogProbe log;
        CQscReadBlock block(QscBytes(c.hex));
        EXPECT_EQ(c.result, pdu.Decode(*block));
        EXPECT_EQ(c.bPublic, pdu.m_bPublic);
        EXPECT_EQ(c.text, pdu.m_strText);
        EXPECT_EQ(c.charSet, pdu.m_byCharSet);
        EXPECT_EQ(c.face, pdu.m_strFaceName);
        if (c.logLine) {
            EXPECT_EQ(1u, log.CountContaining(c.logLine));
        }
    }
}

TEST(CChatDataPduTest, OverLongTextIsRefusedOnWriting)
{
    CChatDataPdu pdu = MakeChat();
    pdu.m_strText.assign(0x7FFF, 'x');
    CKwMessageBlock mb(pdu.GetLength());
    EXPECT_EQ(10001, pdu.Encode(mb));
}
