// The player's units on the wire: golden bytes, round trips, and units that claim more than they carry.
#include <gtest/gtest.h>

#include "KwTestHex.h"
#include "MPPdu.h"

namespace {

std::string Hex(const std::string& aBytes)
{
    return KwTestHex(aBytes);
}

} // namespace

TEST(MPPdu, ControlUnitIsTwelveBytes)
{
    // Numbers go out with the low byte first: type 10001 is 0x2711 and appears as 11 27 00 00.
    CMPCtrlPdu pdu;
    pdu.m_command = kMPCommandPause;
    pdu.m_value = 0x01234567;
    std::string bytes;
    ASSERT_TRUE(MPEncode(pdu, bytes));
    EXPECT_EQ(Hex(bytes), "11 27 00 00 02 00 00 00 67 45 23 01");
    CMPCtrlPdu back;
    ASSERT_TRUE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), back));
    EXPECT_EQ(back.m_command, 2u);
    EXPECT_EQ(back.m_value, 0x01234567u);
    // One byte short of the twelve is refused.
    EXPECT_FALSE(MPDecode(bytes.data(), 11, back));
    // Two bytes can't hold the four-byte type, so the answer is 0, which is no unit's type here.
    EXPECT_EQ(MPPduType(bytes.data(), 2), 0u);
    EXPECT_EQ(MPPduType(bytes.data(), 4), 10001u);
}

TEST(MPPdu, VideoAndAudioHeadersAndTheirLengths)
{
    const std::string frame = "abcde";
    CMPVideoDataPdu video;
    video.m_sequence = 7;
    video.m_position = 1500;
    // Eight different bytes reveal a wrong order or a timestamp cut to 32 bits.
    video.m_timestamp = 0x0102030405060708LL;
    video.m_fragmentIndex = 1;
    video.m_last = 1;
    video.m_key = 1;
    video.m_fragmentLength = 5;
    // The whole frame's length, 0x1005, differs from the fragment's 5, so swapping the two fields
    // would show in the bytes.
    video.m_frameLength = 4101;
    video.m_data = frame.data();
    std::string bytes;
    ASSERT_TRUE(MPEncode(video, bytes));
    EXPECT_EQ(Hex(bytes), "12 27 00 00 07 00 00 00 dc 05 00 00 08 07 06 05 04 03 02 01 01 00 00 00 01 00 00 00 "
                          "01 00 00 00 05 00 00 00 05 10 00 00 61 62 63 64 65");
    CMPVideoDataPdu back;
    ASSERT_TRUE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), back));
    EXPECT_EQ(back.m_timestamp, video.m_timestamp);
    EXPECT_EQ(std::string(back.m_data, back.m_fragmentLength), frame);
    // One byte short of what the header claims: refused, nothing read past the unit.
    EXPECT_FALSE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size() - 1), back));
    // The header takes 40 bytes, so 39 can't even hold the length fields in full.
    EXPECT_FALSE(MPDecode(bytes.data(), 39, back));

    CMPAudioDataPdu audio;
    audio.m_sequence = 3;
    audio.m_timestamp = 400000;
    audio.m_position = 40;
    audio.m_length = 2;
    audio.m_data = "xy";
    ASSERT_TRUE(MPEncode(audio, bytes));
    // The audio header takes 24 bytes, with the length in the last four. The timestamp 400000 is
    // 0x61A80, hence 80 1a 06.
    EXPECT_EQ(Hex(bytes), "13 27 00 00 03 00 00 00 80 1a 06 00 00 00 00 00 28 00 00 00 02 00 00 00 78 79");
    CMPAudioDataPdu audioBack;
    ASSERT_TRUE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), audioBack));
    EXPECT_EQ(std::string(audioBack.m_data, audioBack.m_length), "xy");
    // Offset 20 is the low byte of the length, so the unit now claims three bytes while two
    // follow.
    bytes[20] = 3; // claims one byte more than follows
    EXPECT_FALSE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), audioBack));
}

TEST(MPPdu, MediaInformationCarriesEveryAudioFieldWithoutAudio)
{
    CMPMediaInfoPdu info;
    info.m_duration = 5000;
    info.m_path = MPPathBytes(u"C:\\a.flv");
    info.m_hasVideo = 1;
    info.m_width = 320;
    info.m_height = -240;
    info.m_hasAudio = 0;
    info.m_userId = 9;
    info.m_createTime = 0xAABBCCDD;
    std::string bytes;
    ASSERT_TRUE(MPEncode(info, bytes));
    // Ten bytes come before the path: type, duration and a two-byte length. The path has eight
    // characters of two bytes, so p is 26.
    const size_t p = 10 + 16;
    // 38 is 16 bytes of video fields and 22 of audio; the codec text adds 0, and the user id and
    // creation time add 8.
    ASSERT_EQ(bytes.size(), p + 38 + 0 + 8);
    EXPECT_EQ(Hex(bytes.substr(0, 10)), "14 27 00 00 88 13 00 00 10 00");
    // The height -240 keeps its sign as 10 ff ff ff. The closing 0x18 is a default of the unit, as
    // the test sets no such value.
    EXPECT_EQ(Hex(bytes.substr(p, 16)), "01 00 00 00 40 01 00 00 10 ff ff ff 18 00 00 00");
    // has audio 0, then tag, channels, bits, rate, align, bytes a second and an empty codec string, all there.
    EXPECT_EQ(Hex(bytes.substr(p + 16)),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00 dd cc bb aa");
    CMPMediaInfoPdu back;
    ASSERT_TRUE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), back));
    EXPECT_EQ(MPPathFromBytes(back.m_path), u"C:\\a.flv");
    EXPECT_EQ(back.m_height, -240);
    EXPECT_EQ(back.m_createTime, 0xAABBCCDDu);
    EXPECT_FALSE(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size() - 1), back));
}

TEST(MPPdu, ShareFileUnitsRefuseOverlongPaths)
{
    struct Case
    {
        size_t m_characters;
        bool m_taken;
    };
    // The limit counts characters, not bytes: 259 pass and 260 are refused.
    for (const Case& c : {Case{0, true}, Case{259, true}, Case{260, false}}) {
        CMPShareFilePdu pdu;
        pdu.m_handle = 5;
        pdu.m_blockCount = 2;
        pdu.m_path = MPPathBytes(std::u16string(c.m_characters, u'x'));
        pdu.m_fileSize = 64001;
        pdu.m_action = 1;
        pdu.m_ownerId = 0x1000100;
        std::string bytes;
        // Encoding accepts even the overlong path; the limit is applied when decoding, where the
        // data comes from a peer.
        ASSERT_TRUE(MPEncode(pdu, bytes));
        // 26 bytes are fixed, so 259 characters make 26 + 518 = 544.
        EXPECT_EQ(bytes.size(), 26 + 2 * c.m_characters);
        CMPShareFilePdu back;
        EXPECT_EQ(MPDecode(bytes.data(), static_cast<DWORD>(bytes.size()), back), c.m_taken) << c.m_characters;
        if (c.m_taken) {
            EXPECT_EQ(back.m_fileSize, 64001u);
            EXPECT_EQ(back.m_ownerId, 0x1000100u);
        }
    }
    CMPShareFilePdu pdu;
    pdu.m_path = MPPathBytes(u"a.swf");
    std::string bytes;
    ASSERT_TRUE(MPEncode(pdu, bytes));
    // The length field holds 0a, ten bytes for five characters. Fields left unset go out as zeros.
    EXPECT_EQ(Hex(bytes), "15 27 00 00 00 00 00 00 00 00 00 00 0a 00 61 00 2e 00 73 00 77 00 66 00 00 00 00 00 00 "
                          "00 00 00 00 00 00 00");
}
