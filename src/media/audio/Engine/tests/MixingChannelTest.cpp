/*
 * Tests the engine's playback mix: channel ids and states, how packets find their channel, how
 * loud sums are scaled and how silence returns, plus the level meter on its own. Packets or PCM
 * callbacks feed the channels, a mixing thread joins them, and a simulated speaker writes the
 * result to a WAVE file. The clock is held, so sound moves only when Play advances it by 10 ms for
 * each block. Played must come last in a test, since it destroys the engine to get a finished
 * file.
 */
#include "MixingChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AudioLevelMeter.h"
#include "G711.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestSox.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "PlayChannel.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

// A PCM source for the engine: a square wave.
struct Square
{
    int16_t amplitude;
    int halfPeriod;
    // Kept between calls, so that the wave runs on across block borders.
    int phase = 0;
};

// The sign turns after each half period: with 20, samples 0 to 19 are positive and 20 to 39
// negative. Returning the full length marks the block as complete.
int SquareWave(void* aSquare, int16_t* aSamples, int aLength)
{
    auto* square = static_cast<Square*>(aSquare);
    for (int i = 0; i < aLength; ++i, ++square->phase)
        aSamples[i] =
            (square->phase / square->halfPeriod) % 2 ? static_cast<int16_t>(-square->amplitude) : square->amplitude;
    return aLength;
}

// Fills half the block and returns that half as its length, the case in which the mix must leave
// the channel out.
int ShortBlock(void*, int16_t* aSamples, int aLength)
{
    for (int i = 0; i < aLength / 2; ++i)
        aSamples[i] = 9000;
    return aLength / 2;
}

// An own-format G.711 A-law packet of 10 ms: the 4-byte head (source number and data length) before the data.
std::vector<uint8_t> OwnPacket(int aSource, uint16_t aSequence, double aPhase, int aHeadLength = 80)
{
    std::vector<int16_t> pcm(80);
    // 400 Hz at 8000 Hz is 20 samples a period, so 80 samples hold four whole periods and packets
    // of equal phase join without a step.
    for (int i = 0; i < 80; ++i)
        pcm[static_cast<size_t>(i)] =
            static_cast<int16_t>(10000.0 * std::sin(aPhase + 2.0 * M_PI * 400.0 * i / 8000.0));
    // 12 bytes of RTP head, 4 bytes of own head and 80 bytes of A-law, one for each sample: 96 in
    // all.
    std::vector<uint8_t> packet(12 + 4 + 80, 0);
    packet[0] = 0x80;
    packet[1] = SE_CODEC_PCMA;
    // Sequence number and timestamp are written high byte first, as RTP requires.
    packet[2] = static_cast<uint8_t>(aSequence >> 8);
    packet[3] = static_cast<uint8_t>(aSequence);
    // The timestamp grows by the packet's 80 samples for each sequence number, so neighbouring
    // packets carry sound without a gap.
    const uint32_t timestamp = 41u + 80u * aSequence;
    for (int b = 0; b < 4; ++b)
        packet[static_cast<size_t>(4 + b)] = static_cast<uint8_t>(timestamp >> (24 - 8 * b));
    packet[8] = 0x11;
    packet[11] = static_cast<uint8_t>(aSource);
    // The source takes the upper 4 bits and the length the lower 12: source 1 with 80 bytes gives
    // 0x1050. A source above 15 would not fit. Passing another length than 80 makes a head that
    // contradicts its data.
    const uint16_t word = static_cast<uint16_t>(aSource << 12 | aHeadLength);
    packet[12] = static_cast<uint8_t>(word >> 8);
    packet[13] = static_cast<uint8_t>(word);
    G711_EncodeALaw(packet.data() + 16, pcm.data(), 80);
    return packet;
}

// Divides by the requested count even if the samples end sooner, so a missing tail counts as
// silence. The count must not be 0.
double Rms(const std::vector<int16_t>& aSamples, size_t aFrom, size_t aCount)
{
    double sum = 0;
    for (size_t i = aFrom; i < aFrom + aCount && i < aSamples.size(); ++i)
        sum += static_cast<double>(aSamples[i]) * aSamples[i];
    return std::sqrt(sum / static_cast<double>(aCount));
}

// An engine on the test devices with one speaker that writes what it played to a WAVE file.
class MixingChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwmixing");
        // TearDown deletes this folder with all it holds, so the test goes no further unless it is
        // a scratch folder.
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        KwSoundUseTestDevices();
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        speaker.m_file = m_dir + "/played.wav";
        ASSERT_TRUE(KwSoundTestPlug(speaker));
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        // Played has already destroyed the engine and cleared the pointer in some tests, and
        // others never made one.
        if (m_engine && SoundEngine_GetInstance())
            m_engine->Destroy();
        KwPlatformDebugCaptureStop();
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_dir);
    }
    void Make(int aCodec)
    {
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, aCodec, 1, 0}), 0);
    }
    MixingChannel* Mixing() { return static_cast<SoundEngine*>(m_engine)->Mixing(); }
    // aBlocks periods of the speaker, each once the playback waits for it, with the mixing thread caught up.
    void Play(int aBlocks)
    {
        for (int i = 0; i < aBlocks; ++i) {
            // The event is fetched again for each block, because stopping and starting may replace
            // the playback.
            HANDLE event = Mixing()->Playback()->DataEvent();
            // Time may move only once the playback thread is waiting; advanced earlier, the step
            // could pass before the wait begins and no block would follow.
            ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the playback's wait"));
            // Read before the clock moves, so that the block this step releases is the one that
            // ends the wait.
            const uint64_t played = Mixing()->BlocksPlayed();
            KwPlatformClockAdvance(10);
            ASSERT_TRUE(KwTestPumpUntil([&] { return Mixing()->BlocksPlayed() > played; }, "a block played"));
            Mixing()->Sync();
        }
    }
    // What the speaker played, once the engine is gone and the file finished.
    std::vector<int16_t> Played()
    {
        m_engine->Destroy();
        // Keeps TearDown from destroying the engine a second time.
        m_engine = nullptr;
        return SamplesOfRaw(KwTestSoxRawSamples(m_dir + "/played.wav"));
    }

    // Declared first, so the clock is held before the other members exist and released after they
    // are gone.
    CKwTestClockHeld m_clock;
    std::string m_dir;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

TEST(AudioLevelMeterTest, LevelIsRenewedOnTheEleventhBlockFromTheDecayingPeak)
{
    struct Case
    {
        int16_t peak;
        int level;
    };
    // The loudest sample decides, whatever its sign: one sample of -20000 among zeros gives the
    // same 8 as 20000. 250 and 251 sit on either side of the step from level 0 to 1.
    const Case cases[] = {{0, 0}, {250, 0}, {251, 1}, {-20000, 8}, {20000, 8}, {32767, 9}, {6500, 5}, {5500, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        // A new meter for each case, since the peak and the block count carry over from one feed
        // to the next.
        AudioLevelMeter meter;
        std::vector<int16_t> block(160, 0);
        block[7] = c.peak;
        for (int i = 0; i < 10; ++i)
            meter.Feed(block.data(), 160);
        EXPECT_EQ(meter.Level(), 0) << "not before the eleventh block";
        meter.Feed(block.data(), 160);
        EXPECT_EQ(meter.Level(), c.level);
    }
    AudioLevelMeter meter;
    std::vector<int16_t> loud(160, 20000);
    std::vector<int16_t> quiet(160, 0);
    for (int i = 0; i < 11; ++i)
        meter.Feed(loud.data(), 160);
    // Without the decay the old peak would hold the level at 8; halved once to 10000 it gives 6,
    // even though these blocks are silent.
    for (int i = 0; i < 11; ++i)
        meter.Feed(quiet.data(), 160);
    EXPECT_EQ(meter.Level(), 6) << "the peak halved to 10000";
}

// A new id is one more than that of the last channel in the list, so a gap left in front is not
// filled, while deleting the last frees its id. The special id -1 addresses recording and playback
// together, -2 the playback mix as a whole. The mix runs while at least one channel plays, and its
// end is reported as -2 after the channel's own stop.
TEST_F(MixingChannelTest, PlaybackChannelIdsStartStopAndStatus)
{
    Make(SE_CODEC_PCMA);
    EXPECT_EQ(m_engine->GetChannelStatus(0), SE_STATUS_NOT_RUNNING) << "no record channel";
    EXPECT_EQ(m_engine->Start(-1), SE_ERR_NO_CHANNEL) << "neither channel";
    std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(CountLines(lines, "SoundEngine::Start(ALL_CHANNEL): Invalid record device, start record failed."), 1);
    EXPECT_EQ(CountLines(lines, "SoundEngine::Start: no channel."), 1);
    int result = 0;
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), 2);
    EXPECT_EQ(m_engine->DeleteChannel(1), SE_OK);
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), 3) << "after the last one";
    EXPECT_EQ(m_engine->DeleteChannel(3), SE_OK);
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), 3) << "the last one's id again";
    EXPECT_EQ(m_engine->DeleteChannel(1), SE_ERR_NO_CHANNEL);
    // Channels 2 and 3 exist already, so ids 4 to 17 bring the list to 16, and the next request is
    // refused.
    for (int id = 4; id <= 17; ++id)
        EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), id);
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), -1) << "the 17th";
    EXPECT_EQ(m_engine->GetChannelStatus(2), SE_STATUS_NOT_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(40), SE_ERR_NO_CHANNEL);

    EXPECT_EQ(m_engine->Stop(2), SE_OK) << "not in the mix";
    EXPECT_TRUE(m_sink.stopped.empty());
    EXPECT_EQ(m_engine->Start(2), SE_OK);
    EXPECT_EQ(m_engine->GetChannelStatus(2), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(3), SE_STATUS_NOT_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(-2), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->Start(3), SE_OK);
    // Lets the mix really play both channels, so the stops below act on a running thread.
    Play(3);
    EXPECT_EQ(m_engine->Stop(2), SE_OK);
    EXPECT_EQ(m_engine->GetChannelStatus(-2), SE_STATUS_RUNNING) << "3 still plays";
    EXPECT_EQ(m_engine->Stop(3), SE_OK);
    EXPECT_EQ(m_engine->GetChannelStatus(-2), SE_STATUS_NOT_RUNNING) << "the last one stops the mix";
    EXPECT_EQ(m_sink.started, (std::vector<int>{2, 3}));
    EXPECT_EQ(m_sink.stopped, (std::vector<int>{2, 3, -2}));
    EXPECT_EQ(m_engine->Stop(-2), SE_OK);
    EXPECT_EQ(m_sink.stopped.size(), 3u) << "nothing was playing";
    // 96 is the size of the whole packet; it is refused because the channel no longer plays.
    EXPECT_EQ(m_engine->ReceivePacket(2, OwnPacket(2, 1, 0).data(), 96), SE_STATUS_NOT_RUNNING);

    EXPECT_EQ(m_engine->Start(-1), SE_OK) << "every playback channel";
    EXPECT_EQ(m_engine->GetChannelStatus(17), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->DeleteChannel(-2), SE_OK);
    EXPECT_EQ(m_engine->GetChannelStatus(2), SE_ERR_NO_CHANNEL);
    EXPECT_EQ(m_engine->GetChannelStatus(-2), SE_STATUS_NOT_RUNNING);
    EXPECT_EQ(m_engine->CreatePlaybackChannel(&result), 1) << "an empty list starts at 1";
}

TEST_F(MixingChannelTest, ChannelsLeavingTheMixAreNoLongerStarted)
{
    Make(SE_CODEC_PCMA);
    int result = 0;
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 2);
    ASSERT_EQ(m_engine->Start(-2), SE_OK);
    for (int source = 1; source <= 2; ++source) {
        std::vector<uint8_t> packet = OwnPacket(source, 1, 0);
        // With -1 the channel is found from the source number in the packet's own head.
        ASSERT_EQ(m_engine->ReceivePacket(-1, packet.data(), static_cast<int>(packet.size())), SE_OK);
    }
    Play(2);
    SoundEngine* engine = static_cast<SoundEngine*>(m_engine);
    EXPECT_TRUE(engine->FindPlayChannel(1)->IsStarted());
    EXPECT_TRUE(engine->FindPlayChannel(2)->IsStarted());
    ASSERT_EQ(m_engine->Stop(1), SE_OK);
    // One more block takes the mixing thread past the stop, so the started flag is read after the
    // change took effect.
    Play(1);
    EXPECT_FALSE(engine->FindPlayChannel(1)->IsStarted()) << "taken out of the mix";
    EXPECT_TRUE(engine->FindPlayChannel(2)->IsStarted());
    ASSERT_EQ(m_engine->Stop(-2), SE_OK);
    // No block is played here: the mix has ended, and the flag must already be down when the stop
    // returns.
    EXPECT_FALSE(engine->FindPlayChannel(2)->IsStarted()) << "the mix stopped";
}

TEST_F(MixingChannelTest, ReceivePacketBeforeInitializeIsNotPlaying)
{
    // Fetched without Make, which would initialize the engine; TearDown still destroys it through
    // this pointer.
    m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
    ASSERT_NE(m_engine, nullptr);
    std::vector<uint8_t> packet = OwnPacket(1, 1, 0);
    EXPECT_EQ(m_engine->ReceivePacket(1, packet.data(), static_cast<int>(packet.size())), SE_STATUS_NOT_RUNNING);
}

TEST_F(MixingChannelTest, ChannelsBeyondFullScaleAreScaledNotClippedAndShortBlocksLeftOut)
{
    KW_TEST_REQUIRE_TOOL("sox");
    Make(SE_CODEC_VXWC_16K_20MS);
    // Sums of ±48767 and ±16767: scaled to ±32767 and ±11266; clipping would leave ±16767, wrapping ±16769.
    Square loud{32767, 20};
    Square quieter{16000, 40};
    int result = 0;
    ASSERT_GT(m_engine->CreatePcmDataChannel(SquareWave, &loud, 16000, &result), 0);
    ASSERT_GT(m_engine->CreatePcmDataChannel(SquareWave, &quieter, 16000, &result), 0);
    ASSERT_GT(m_engine->CreatePcmDataChannel(ShortBlock, nullptr, 16000, &result), 0);
    ASSERT_EQ(m_engine->Start(-2), SE_OK);
    // 100 blocks of 10 ms are 16000 samples at 16 kHz.
    Play(100);
    EXPECT_EQ(m_engine->GetPlaybackLevel(), 9);
    std::vector<int16_t> played = Played();
    ASSERT_GE(played.size(), 16000u * 90 / 100);
    int full = 0;
    int scaled = 0;
    int clipped = 0;
    for (int16_t s : played) {
        // A scaled mix lands on 32767 where the signs agree and on 16767 * 32767 / 48767, rounded
        // to 11266, where they differ.
        full += s == 32767 || s == -32767;
        scaled += s == 11266 || s == -11266;
        clipped += s == 16767 || s == -16767 || s == 16769 || s == -16769;
    }
    // About half of the 16000 samples are expected for each value; 30 percent leaves room for the
    // start and the end.
    EXPECT_GT(full, 16000 * 30 / 100);
    EXPECT_GT(scaled, 16000 * 30 / 100) << "the short channel's 9000 would change the scale";
    EXPECT_LT(clipped, scaled / 100);
}

TEST_F(MixingChannelTest, PacketsReachTheirSourceAndPlayoutFallsSilentWithoutThem)
{
    KW_TEST_REQUIRE_TOOL("sox");
    // Arrival times in 16 kHz units pass 2^32 at 268.4 s of uptime, in the middle of the stream.
    KwPlatformClockAdvance(268200);
    Make(SE_CODEC_PCMA);
    int result = 0;
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 2);
    ASSERT_EQ(m_engine->Start(-2), SE_OK);
    // 40 packets of a tone for source 1 through the head, a wrong head length for source 2, an unknown source.
    for (int i = 0; i < 40; ++i) {
        // The phase is 4 * i whole turns, so every packet continues the tone where the one before
        // ended.
        std::vector<uint8_t> packet = OwnPacket(1, static_cast<uint16_t>(100 + i), 2.0 * M_PI * 400.0 * i / 100.0);
        EXPECT_EQ(m_engine->ReceivePacket(-1, packet.data(), static_cast<int>(packet.size())), SE_OK);
        std::vector<uint8_t> wrong = OwnPacket(2, static_cast<uint16_t>(100 + i), 0, 79);
        // The result is still SE_OK: a packet dropped for its head is not told to the caller, so
        // the check is made on the engine's lines further down.
        EXPECT_EQ(m_engine->ReceivePacket(-1, wrong.data(), static_cast<int>(wrong.size())), SE_OK);
        Play(1);
    }
    std::vector<uint8_t> stray = OwnPacket(9, 1, 0);
    EXPECT_EQ(m_engine->ReceivePacket(-1, stray.data(), static_cast<int>(stray.size())), SE_OK);
    // 600 ms without packets, long enough for the concealment to fade and the silence to show.
    Play(60);
    std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(CountLines(lines, "MixingChannel::OnReceivePacket: Invalide channel(9)"), 1);
    EXPECT_EQ(CountLines(lines, "MixingChannel::OnReceivePacket: Invalide channel(2)"), 0) << "the wrong head dropped";
    std::vector<int16_t> played = Played();
    ASSERT_GE(played.size(), 16000u * 70 / 100);
    // 10 ms blocks at the device's 16 kHz: the tone (RMS 7071), then its concealment fading into silence that lasts.
    std::vector<double> levels;
    for (size_t at = 0; at + 160 <= played.size(); at += 160)
        levels.push_back(Rms(played, at, 160));
    size_t lastTone = 0;
    int toneBlocks = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        // A sine of peak 10000 has an RMS of 10000 / sqrt(2), or 7071. The margin of 300 takes in
        // the losses of coding and resampling but not a block that is fading.
        if (std::abs(levels[i] - 7071.0) < 300.0) {
            lastTone = i;
            ++toneBlocks;
        }
    }
    EXPECT_GE(toneBlocks, 35) << "every packet's 10 ms heard";
    size_t silentFrom = levels.size();
    // Walks back from the end, so a silent block before or within the tone is not taken for the
    // final silence. Comparing with 0.0 is exact, because only a block of zeros has that RMS.
    while (silentFrom > 0 && levels[silentFrom - 1] == 0.0)
        --silentFrom;
    EXPECT_LE(silentFrom, lastTone + 12) << "silent within 120 ms of the last packet";
    // 20 blocks are 200 ms of unbroken zeros up to the end of the file.
    EXPECT_GE(levels.size() - silentFrom, 20u) << "and silent from then on";
}

} // namespace
