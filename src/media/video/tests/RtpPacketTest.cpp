#include "RtpPacket.h"
#include "RtpTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(RtpPacketTest, FieldsAreWrittenInNetworkOrder)
{
    CRTPPacket p;
    EXPECT_GE(p.GetCapacity(), 1152u);
    EXPECT_EQ(p.GetVersion(), 2);
    p.SetPayloadType(96);
    p.SetMarker(true);
    p.SetSequenceNumber(0x1234);
    p.SetTimestamp(0xA0B0C0D0);
    p.SetSsrc(0x01020304);
    const uint8_t expect[] = {0x80, 0xE0, 0x12, 0x34, 0xA0, 0xB0, 0xC0, 0xD0, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(p.GetBuffer(), expect, sizeof expect), 0);
    EXPECT_EQ(p.GetPayloadType(), 96);
    EXPECT_TRUE(p.GetMarker());
    p.SetMarker(false);
    EXPECT_EQ(p.GetPayloadType(), 96);
    ASSERT_TRUE(p.SetPayloadLength(100));
    EXPECT_EQ(p.GetTotalLength(), 112u);
    EXPECT_FALSE(p.SetPayloadLength(p.GetCapacity() - 11)) << "header and payload beyond the buffer";
}

TEST(RtpPacketTest, CsrcsAndExtensionMoveThePayloadUp)
{
    CRTPPacket p;
    ASSERT_TRUE(p.SetPayloadLength(5));
    std::memcpy(p.GetPayload(), "hello", 5);
    ASSERT_TRUE(p.AddCsrc(1, 0xCAFE0001));
    EXPECT_EQ(p.GetCsrcCount(), 2);
    EXPECT_EQ(p.GetCsrc(0), 0u);
    EXPECT_EQ(p.GetCsrc(1), 0xCAFE0001u);
    const uint8_t ext[] = {9, 8, 7};
    ASSERT_TRUE(p.AddExtension(0xBEDE, ext, sizeof ext));
    EXPECT_EQ(p.HeaderLength(), 28u) << "12 + 2 CSRCs + one extension word";
    EXPECT_EQ(p.GetTotalLength(), 33u);
    EXPECT_EQ(std::memcmp(p.GetPayload(), "hello", 5), 0);
    EXPECT_FALSE(p.AddExtension(0x1000, ext, sizeof ext)) << "a second extension changes nothing";
    EXPECT_EQ(p.HeaderLength(), 28u);
    ASSERT_TRUE(p.AddCsrc(0, 0x11));
    EXPECT_EQ(p.GetCsrcCount(), 2) << "an index inside the list replaces";
    EXPECT_EQ(std::memcmp(p.GetPayload(), "hello", 5), 0);
    ASSERT_TRUE(p.AddCsrc(2, 0x22));
    EXPECT_EQ(p.HeaderLength(), 32u);
    EXPECT_EQ(std::memcmp(p.GetPayload(), "hello", 5), 0) << "the extension moved with the payload";
    EXPECT_EQ(p.GetBuffer()[24], 0xBE);
    EXPECT_FALSE(p.AddCsrc(15, 1));
}

TEST(RtpPacketTest, AssignGrowsAndNeverWrapsThePayloadLength)
{
    CRTPPacket p;
    std::vector<uint8_t> big(3000, 0x55);
    big[0] = 0x80;
    ASSERT_TRUE(p.Assign(big.data(), 3000));
    EXPECT_EQ(p.GetCapacity(), 3000u);
    EXPECT_EQ(p.GetPayloadLength(), 2988u);
    const uint8_t lying[] = {0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(p.Assign(lying, sizeof lying));
    EXPECT_EQ(p.GetPayloadLength(), 0u) << "15 CSRCs claimed in 14 bytes";
}

TEST(RtpTimeTest, CarryBorrowAndComparison)
{
    CRTPTime t{10, 600000};
    CRTPTime a = t.AddMicroseconds(1500000);
    EXPECT_EQ(a.seconds, 12u);
    EXPECT_EQ(a.microseconds, 100000u);
    CRTPTime s = t.SubtractMicroseconds(700000);
    EXPECT_EQ(s.seconds, 9u);
    EXPECT_EQ(s.microseconds, 900000u);
    CRTPTime n = t.AddMicroseconds(-2400000);
    EXPECT_EQ(n.seconds, 8u);
    EXPECT_EQ(n.microseconds, 200000u);
    EXPECT_DOUBLE_EQ(a.MicrosecondsSince(t), 1500000.0);
    EXPECT_DOUBLE_EQ(s.MicrosecondsSince(t), -700000.0);
    EXPECT_TRUE(s.IsBefore(t));
    EXPECT_FALSE(t.IsBefore(t));
    EXPECT_TRUE(t.IsNotBefore(t));
    EXPECT_TRUE((CRTPTime{10, 1200000}).IsNotBefore(CRTPTime{11, 100000})) << "compared after normalising";
    EXPECT_EQ((CRTPTime{0, 500000}).NtpFraction(), 2147483648u);
    EXPECT_EQ((CRTPTime{0, 999999}).NtpFraction(), 4294963001u);
}

TEST(RtpTimeTest, ClockIsMonotonicAndNearTheWallClock)
{
    CRTPTime first = CRTPTime::Now();
    CRTPTime later = CRTPTime::Now();
    EXPECT_TRUE(first.IsBefore(later) || (first.seconds == later.seconds && first.microseconds == later.microseconds));
    EXPECT_LT(first.microseconds, 1000000u);
    uint32_t ntpSeconds, ntpFraction;
    RtpNtpNow(ntpSeconds, ntpFraction);
    EXPECT_NEAR(static_cast<double>(ntpSeconds - kNtpEpochOffset), static_cast<double>(first.seconds), 2.0);
    EXPECT_LT(ntpFraction, 4294000000u);
}

TEST(RtpTimeTest, RandomIsNeverZeroAndStaysBelow32768)
{
    bool sawHigh = false;
    for (int i = 0; i < 200000; ++i) {
        int r = Random16();
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 32767);
        sawHigh = sawHigh || r > 16384;
    }
    EXPECT_TRUE(sawHigh);
    EXPECT_EQ(WaitMilliseconds(1), -1);
}
