/*
 * The tests pull 10 ms blocks out of a PlayChannel with Get and check the sample count it returns,
 * which is 0 when the channel has nothing for the mix. A channel gets its sound in one of two
 * ways: from RTP packets handed over with Put, or from a PCM callback that Get calls on demand.
 * The engine has to be initialized before a channel's Init succeeds, and the codec set at that
 * moment fixes the block size, 80 samples for the 8 kHz codecs and 160 at 16 kHz.
 */
#include "PlayChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "G711.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"
#include "ZrSimpleRtpHeader.h"

namespace {

class PlayChannelTest : public SoundEngineFixture
{
protected:
    // A µ-law packet of 20 ms in a pool buffer the channel takes over.
    static uint8_t* PoolPacket(uint16_t aSequence, uint32_t aTimestamp, int* aLength)
    {
        std::vector<int16_t> pcm(160, 4000);
        ZrSimpleRtpHeader header;
        // 12 bytes of RTP header, then one µ-law byte for each of the 160 samples.
        EXPECT_TRUE(header.alloc_packet(12 + 160));
        header.set_first_byte(false, false, 0);
        header.set_payload_type(0);
        header.set_sequence(aSequence);
        header.set_timestamp(aTimestamp);
        header.set_ssrc(0xABCD);
        G711_EncodeULaw(header.get_packet() + 12, pcm.data(), 160);
        *aLength = header.get_packet_size();
        return header.get_packet();
    }
};

TEST_F(PlayChannelTest, InitResultsByEngineStateAndCodec)
{
    {
        // The inner scope ends this channel before the engine is initialized below, so the later
        // cases start without it.
        PlayChannel channel(SoundEngine_GetInstance(), 1);
        EXPECT_EQ(SE_ERR_NOT_INITIALIZED, channel.Init());
    }
    struct Case
    {
        int codec;
        int result;
        int samples;
    };
    const Case cases[] = {{SE_CODEC_PCMU, SE_OK, 80},
                          {SE_CODEC_PCMA, SE_OK, 80},
                          {SE_CODEC_G729, SE_OK, 80},
                          {SE_CODEC_VXWC_16K_20MS, SE_OK, 160},
                          {SE_CODEC_VXWC_16K_30MS, SE_ERR_NOT_SUPPORTED, 160}};
    ASSERT_EQ(SE_OK, Initialize(SE_CODEC_PCMU));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        ASSERT_EQ(SE_OK, m_engine->SetCodecType(c.codec));
        PlayChannel channel(SoundEngine_GetInstance(), 2);
        EXPECT_EQ(c.result, channel.Init());
        EXPECT_EQ(c.samples, channel.OutputSamples());
        int16_t out[320];
        // Even the codec whose Init fails reports its block size, and Get on that channel must
        // still answer 0.
        EXPECT_EQ(0, channel.Get(out)) << "nothing before the first packet";
    }
}

TEST_F(PlayChannelTest, ReceivedStreamPlaysFromTheFirstPacketAndGoesQuietAfterALongLoss)
{
    ASSERT_EQ(SE_OK, Initialize(SE_CODEC_PCMU));
    PlayChannel channel(SoundEngine_GetInstance(), 3);
    ASSERT_EQ(SE_OK, channel.Init());
    int length = 0;
    uint8_t* packet = PoolPacket(1, 0, &length);
    channel.Put(packet, length);
    EXPECT_TRUE(channel.IsStarted());
    int16_t out[320];
    EXPECT_EQ(80, channel.Get(out));
    EXPECT_EQ(0xABCDu, channel.Ssrc());
    // µ-law is lossy, so the level is compared within a tolerance.
    EXPECT_NEAR(4000, out[10], 200);
    int played = 1;
    // Each Get is 10 ms, so the bound gives the channel at most 400 ms to run dry and keeps the
    // loop finite if it never does.
    while (channel.Get(out) > 0 && played < 40)
        ++played;
    EXPECT_LT(played, 40) << "a stream that stopped leaves the mix";
    // The sequence is the next one, but the timestamp jumps to 4800, which is 600 ms at 8 kHz: a
    // gap in time without a missing packet number.
    packet = PoolPacket(2, 160 * 30, &length);
    channel.Put(packet, length);
    EXPECT_EQ(80, channel.Get(out));
}

struct PlayPcmSource
{
    int calls = 0;
    int give = 80;
};

int PlayPcmCallback(void* aUserData, int16_t* aSamples, int aLength)
{
    PlayPcmSource* source = static_cast<PlayPcmSource*>(aUserData);
    ++source->calls;
    const int n = std::min(source->give, aLength);
    for (int i = 0; i < n; ++i)
        aSamples[i] = 10000;
    return n;
}

TEST_F(PlayChannelTest, PcmChannelConvertsToTheCodecRateAndPadsShortBlocks)
{
    ASSERT_EQ(SE_OK, Initialize(SE_CODEC_VXWC_16K_20MS));
    PlayPcmSource source;
    PlayChannel channel(SoundEngine_GetInstance(), 4, PlayPcmCallback, &source, 8000);
    ASSERT_EQ(SE_OK, channel.Init());
    int16_t out[320];
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(160, channel.Get(out));
    // 20 samples at 8 kHz become 40 at 16 kHz, and the other 120 of the block are padding.
    source.give = 20;
    EXPECT_EQ(160, channel.Get(out));
    EXPECT_EQ(160, channel.Get(out));
    // Past the resampler's delay the padding shows as silence.
    EXPECT_LT(std::abs(out[150]), 2000);
    source.give = 0;
    EXPECT_EQ(0, channel.Get(out));
    // One callback per Get: five full blocks, two short ones and the empty one.
    EXPECT_EQ(8, source.calls);
}

} // namespace
