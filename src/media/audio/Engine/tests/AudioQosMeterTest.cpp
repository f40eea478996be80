/*
 * Drives an AudioQosMeter one packet at a time with arrival times made up by the tests, so nothing
 * waits on a real clock. Each test first calls WarmUp to bring the meter to the point of
 * measuring, then feeds packets until OnPacket returns true and the report is filled. Gaps, order,
 * source and payload type are varied to see what ends a measurement and what the report then
 * holds.
 */
#include "AudioQosMeter.h"

#include <gtest/gtest.h>

namespace {

// Feeds the 250 packets before a measurement; returns the next sequence number.
uint16_t WarmUp(AudioQosMeter& aMeter, uint32_t* aNow)
{
    AudioQosReport report;
    uint16_t sequence = 100;
    // Sequence and clock step in the loop head, so on return both stand at the next packet: from
    // 100 and 1000 they reach 350 and 6000.
    for (int i = 0; i < AudioQosMeter::kPacketsBefore; ++i, ++sequence, *aNow += 20)
        EXPECT_FALSE(aMeter.OnPacket(7, sequence, 0, 20, *aNow, &report));
    EXPECT_TRUE(aMeter.IsMeasuring());
    return sequence;
}

TEST(AudioQosMeter, ReportsOnlyAfterTheWarmUpAndOverAtMostFiftyPackets)
{
    AudioQosMeter meter;
    uint32_t now = 1000;
    uint16_t sequence = WarmUp(meter, &now);
    AudioQosReport report;
    int packets = 0;
    bool reported = false;
    while (!reported && packets < 100) {
        // Every fifth packet comes 6 ms late; 360 is lost.
        if (sequence == 360)
            ++sequence;
        now += 20;
        reported = meter.OnPacket(7, sequence++, 0, 20, now + (packets % 5 == 4 ? 6 : 0), &report);
        ++packets;
    }
    ASSERT_TRUE(reported);
    EXPECT_EQ(51, packets) << "the 51st ends the measurement";
    EXPECT_TRUE(report.jitter);
    EXPECT_EQ(50, report.packets);
    EXPECT_GE(report.maxJitter, 6);
    EXPECT_LE(report.maxJitter, 26);
    ASSERT_TRUE(report.loss);
    // The numbers 350 to 401 span 52 places and 51 packets came, so one in 52 is lost, about 1.92
    // percent.
    EXPECT_NEAR(100.0 / 52.0, report.lostRate, 0.01);
    EXPECT_FALSE(meter.IsMeasuring());
}

TEST(AudioQosMeter, NoLossIsReportedAsNone)
{
    AudioQosMeter meter;
    uint32_t now = 0;
    uint16_t sequence = WarmUp(meter, &now);
    AudioQosReport report;
    bool reported = false;
    for (int i = 0; i < 51 && !reported; ++i, now += 20)
        reported = meter.OnPacket(7, sequence++, 0, 20, now, &report);
    ASSERT_TRUE(reported);
    EXPECT_EQ(0, report.maxJitter);
    EXPECT_FLOAT_EQ(0.0f, report.lostRate);
}

TEST(AudioQosMeter, ReorderedPacketIsMeasuredInMilliseconds)
{
    AudioQosMeter meter;
    uint32_t now = 0;
    uint16_t sequence = WarmUp(meter, &now);
    AudioQosReport report;
    // 353 comes after 354 and 355, 2 ms behind them: 40 ms late against its place, not 2 sequence steps.
    const uint16_t order[] = {350, 351, 352, 354, 355, 353};
    const uint32_t at[] = {0, 20, 40, 80, 100, 102};
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(meter.OnPacket(7, order[i], 0, 20, now + at[i], &report));
    sequence = 356;
    ASSERT_TRUE(meter.OnPacket(8, sequence, 0, 20, now + 120, &report));
    // Measured from 355, the place of 353 was 40 ms earlier and it came 2 ms later, which makes
    // 42.
    EXPECT_EQ(42, report.maxJitter);
}

TEST(AudioQosMeter, AnotherSsrcOrComfortNoiseEndsTheMeasurement)
{
    for (const bool comfortNoise : {false, true}) {
        SCOPED_TRACE(comfortNoise);
        AudioQosMeter meter;
        uint32_t now = 0;
        uint16_t sequence = WarmUp(meter, &now);
        AudioQosReport report;
        EXPECT_FALSE(meter.OnPacket(7, sequence++, 0, 20, now += 20, &report));
        // One packet measured: too few to report.
        EXPECT_FALSE(meter.OnPacket(comfortNoise ? 7 : 8, sequence++, comfortNoise ? 13 : 0, 20, now += 20, &report));
        EXPECT_FALSE(meter.IsMeasuring());
        // Ten packets measured: a jitter report without a loss report.
        WarmUp(meter, &now);
        // The second warm-up's return value is not used, so these ten run on from 352.
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(meter.OnPacket(7, sequence++, 0, 20, now += 20, &report));
        ASSERT_TRUE(meter.OnPacket(comfortNoise ? 7 : 8, sequence++, comfortNoise ? 13 : 0, 20, now += 20, &report));
        // The packet that ends the measurement is not counted in it.
        EXPECT_EQ(10, report.packets);
        EXPECT_FALSE(report.loss);
    }
}

} // namespace
