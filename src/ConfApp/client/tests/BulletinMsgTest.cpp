// The bulletin record's wire form (byte for byte), what a decoder refuses, and when two records are the same
// bulletin.
#include "BulletinMsg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string out;
    for (int b : aBytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

const std::string kId = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
const std::string kText("H\0i\0!\0", 6);

CBulletinMsg Full()
{
    CBulletinMsg record;
    record.SetId(kId);
    record.SetText(kText);
    record.m_nFontSize = CBulletinMsg::kLargeFont;
    record.m_nShowTime = 3;
    record.m_crColor = 0x00C800FF;
    return record;
}

bool Decodes(CBulletinMsg& aRecord, const std::string& aWire)
{
    return aRecord.Decode(reinterpret_cast<const BYTE*>(aWire.data()), static_cast<DWORD>(aWire.size()));
}

} // namespace

TEST(BulletinMsgTest, EncodesInWireOrderAndDecodesBack)
{
    CBulletinMsg empty;
    std::string wire = "prefix";
    ASSERT_TRUE(empty.Encode(wire));
    EXPECT_EQ(wire, "prefix" + Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}))
        << "the default record is 22 bytes, appended";

    std::string full;
    ASSERT_TRUE(Full().Encode(full));
    const std::string expected = Bytes({38, 0}) + kId + Bytes({0, 0}) + Bytes({0, 0, 0, 0}) + Bytes({6, 0}) + kText +
                                 Bytes({0, 0, 0, 0}) + Bytes({3, 0, 0, 0}) + Bytes({0xFF, 0x00, 0xC8, 0x00});
    EXPECT_EQ(full, expected);

    CBulletinMsg back;
    ASSERT_TRUE(Decodes(back, full + "trailing bytes"));
    EXPECT_EQ(back.m_strId, kId);
    EXPECT_EQ(back.GetText(), kText);
    EXPECT_EQ(back.m_nFontSize, CBulletinMsg::kLargeFont);
    EXPECT_EQ(back.m_nShowTime, 3);
    EXPECT_EQ(back.m_crColor, 0x00C800FFu);
    EXPECT_TRUE(back.IsSame(Full()));

    // Every cut short of the whole record is refused.
    for (size_t length = 0; length < full.size(); ++length) {
        CBulletinMsg cut;
        EXPECT_FALSE(Decodes(cut, full.substr(0, length))) << length;
    }
    // A text of 0x7FFF bytes or more is refused whole.
    CBulletinMsg tooLong;
    EXPECT_FALSE(Decodes(tooLong, Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x7F}) + std::string(0x7FFF, 'x') +
                                      std::string(12, '\0')));
    // A record larger than the encoder's room does not encode and leaves the output alone.
    CBulletinMsg huge = Full();
    huge.SetText(std::string(2000, 'a'));
    std::string out = "kept";
    EXPECT_FALSE(huge.Encode(out));
    EXPECT_EQ(out, "kept");
}

TEST(BulletinMsgTest, SameBulletinNeedsEqualTextsAndShowTimes)
{
    const CBulletinMsg full = Full();
    CBulletinMsg otherId = Full();
    otherId.SetId("{00000000-0000-0000-0000-000000000000}");
    CBulletinMsg otherTime = Full();
    otherTime.m_nShowTime = 4;
    CBulletinMsg otherText = Full();
    otherText.SetText(std::string("H\0o\0", 4));
    CBulletinMsg noText = Full();
    noText.SetText(std::string());
    const struct
    {
        const char* m_pszName;
        const CBulletinMsg& m_A;
        const CBulletinMsg& m_B;
        bool m_bSame;
    } kCases[] = {
        {"another id", full, otherId, true},
        {"another show time", full, otherTime, false},
        {"another text", full, otherText, false},
        {"both without text", noText, noText, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.m_A.IsSame(c.m_B), c.m_bSame) << c.m_pszName;
    }

    CBulletinMsg reset = Full();
    reset.Reset();
    EXPECT_TRUE(reset.IsEmpty());
    EXPECT_EQ(reset.GetText(), kText) << "only the show time changes";
    EXPECT_EQ(reset.m_strId, kId);
}
