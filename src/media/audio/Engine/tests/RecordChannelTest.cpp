/*
 * The tests run a whole engine on simulated microphones under a clock they move by hand, and
 * examine the RTP packets and levels that the engine delivers to a recording sink. Each test plugs
 * its microphone first, then makes the engine, creates the record channel, starts it and calls Run
 * to move a number of 10 ms blocks through. Captured blocks are coded on the channel's own thread,
 * so Run waits for each block before moving the clock again, which makes the packet counts exact.
 * Parse then splits the packets for comparison.
 */
#include "RecordChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestPcap.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "IAudioDevManager.h"
#include "RecordChannelForTesting.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

struct Packet
{
    bool marker;
    int type;
    uint16_t sequence;
    uint32_t timestamp;
    uint32_t ssrc;
    std::vector<uint8_t> payload;
};

// Reads the fixed 12-byte RTP header in network byte order, so the packet must hold at least that
// much. Everything after it counts as payload, including the engine's own 4-byte head on speech
// packets.
Packet Parse(const std::vector<uint8_t>& aBytes)
{
    Packet p{};
    p.marker = (aBytes[1] & 0x80) != 0;
    p.type = aBytes[1] & 0x7F;
    p.sequence = static_cast<uint16_t>(aBytes[2] << 8 | aBytes[3]);
    // Without the cast the top byte would be shifted as an int, and a value of 0x80 or more would
    // reach the sign bit.
    p.timestamp = static_cast<uint32_t>(aBytes[4]) << 24 | aBytes[5] << 16 | aBytes[6] << 8 | aBytes[7];
    p.ssrc = static_cast<uint32_t>(aBytes[8]) << 24 | aBytes[9] << 16 | aBytes[10] << 8 | aBytes[11];
    p.payload.assign(aBytes.begin() + 12, aBytes.end());
    return p;
}

// An engine on the test devices, made with the system flags the test sets first, and one microphone.
class RecordChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwrecord");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        KwSoundUseTestDevices();
    }
    void TearDown() override
    {
        // A test may have destroyed the engine already, so both the pointer and the live instance
        // are checked.
        if (m_engine && SoundEngine_GetInstance())
            m_engine->Destroy();
        // Make can clear the second flag, so it is put back for the tests that follow.
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_dir);
    }
    void Make(int aCodec, int aFrames, bool aVista = true)
    {
        // The flags come before GetISoundEngine, because the engine is to be made under them.
        SoundEngine_SetSystemFlagsForTesting(1, aVista ? 1 : 0);
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, aCodec, aFrames, 0}), 0);
    }
    RecordChannel* Record() { return static_cast<SoundEngine*>(m_engine)->Record(); }
    // aBlocks 10 ms blocks, each moved once the capture worker waits and coded before the next.
    void Run(int aBlocks)
    {
        // Counting starts from the blocks already done, so a test can call Run several times on
        // one capture.
        uint64_t done = Record()->BlocksDone();
        for (int i = 0; i < aBlocks; ++i) {
            HANDLE event = Record()->Capture()->DataEvent();
            // The clock may move only once the worker waits on the event; a tick given earlier
            // could pass before the worker is there to take its block.
            ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the capture's wait"));
            KwPlatformClockAdvance(10);
            ++done;
            ASSERT_TRUE(KwTestPumpUntil([&] { return Record()->BlocksDone() >= done; }, "the block coded"));
        }
    }
    std::vector<Packet> Packets()
    {
        std::vector<Packet> packets;
        for (const std::vector<uint8_t>& bytes : m_sink.packets)
            packets.push_back(Parse(bytes));
        return packets;
    }
    // Speech, a pause of 1.5 s, the speech again: a 16 kHz mono WAVE file from espeak-ng and sox.
    std::string Speech()
    {
        std::string said = m_dir + "/said.wav";
        std::string padded = m_dir + "/padded.wav";
        std::string speech = m_dir + "/speech.wav";
        EXPECT_EQ(KwTestRunCommand({"espeak-ng", "-w", said, "Good morning, the numbers are ready."}).status, 0);
        // 0.2 s of silence goes before the words and 1.5 s after them.
        EXPECT_EQ(
            KwTestRunCommand({"sox", said, "-r", "16000", "-c", "1", "-b", "16", padded, "pad", "0.2", "1.5"}).status,
            0);
        // sox joins its inputs, so the padded file follows itself and the gap between the two
        // sentences is 1.5 s + 0.2 s.
        EXPECT_EQ(KwTestRunCommand({"sox", padded, padded, speech}).status, 0);
        return speech;
    }

    CKwTestClockHeld m_clock;
    std::string m_dir;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

TEST_F(RecordChannelTest, SpeechWithPausesGivesMarkedTalkspurtsAndComfortNoise)
{
    KW_TEST_REQUIRE_TOOL("espeak-ng");
    KW_TEST_REQUIRE_TOOL("sox");
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::WaveFile;
    mic.m_file = Speech();
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_VXWC_16K_20MS, 1);
    ASSERT_EQ(m_engine->CreateRecordChannel(0x12345678), 0);
    EXPECT_EQ(m_engine->CreateRecordChannel(0x0BADF00D), 0) << "again while idle: the first SSRC stays";
    ASSERT_EQ(m_engine->Start(0), 0);
    EXPECT_EQ(m_engine->GetChannelStatus(0), 8210);
    EXPECT_EQ(m_engine->SetCodecType(45), 8210) << "no codec change while capturing";
    auto* manager = static_cast<IAudioDevManager*>(CreateAudioDevManager(0x10000));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->SetDefaultAudioDevice(1, 0), 8210) << "no device change while capturing";
    manager->Release();
    // 700 blocks are 7 s of sound.
    Run(700);
    EXPECT_EQ(m_engine->Stop(0), 0);
    // A second stop finds nothing running and answers with the same code that GetChannelStatus
    // gives for an idle channel.
    EXPECT_EQ(Record()->Stop(), 8209);
    EXPECT_EQ(m_engine->GetChannelStatus(0), 8209);
    // The sink hears of exactly one start and one stop, so the refused changes and the repeated
    // stop raised no events.
    ASSERT_EQ(m_sink.started, std::vector<int>{0});
    ASSERT_EQ(m_sink.stopped, std::vector<int>{0});

    std::vector<Packet> packets = Packets();
    ASSERT_GT(packets.size(), 100u);
    EXPECT_EQ(packets[0].sequence, 42);
    EXPECT_EQ(packets[0].timestamp, 41u);
    int markers = 0;
    int comfort = 0;
    const std::vector<uint8_t> noise = {0,    0,    0,    0,    0x38, 0xAF, 0x3E, 0xEF, 0x10,
                                        0x06, 0xFE, 0xF8, 0x0F, 0xF7, 0x04, 0x0A, 0x16};
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        SCOPED_TRACE(testing::Message() << "packet " << i);
        EXPECT_EQ(p.ssrc, 0x12345678u);
        EXPECT_EQ(p.sequence, static_cast<uint16_t>(42 + i)) << "one more per packet, comfort noise included";
        // A unit is 20 ms, 320 samples at 16 kHz, and the timestamps count from the first packet's
        // 41.
        EXPECT_EQ((p.timestamp - 41) % 320, 0u) << "whole units";
        if (p.type == RECORD_CN_PAYLOAD_TYPE) {
            ++comfort;
            EXPECT_EQ(p.payload, noise);
            EXPECT_FALSE(p.marker);
            if (i > 0 && packets[i - 1].type == RECORD_CN_PAYLOAD_TYPE) {
                // 1600 samples are five units of 320, so the timestamp keeps pace with the time
                // passed although only one packet is sent.
                EXPECT_EQ(p.timestamp - packets[i - 1].timestamp, 1600u) << "one per 100 ms of silence";
            }
            continue;
        }
        EXPECT_EQ(p.type, SE_CODEC_VXWC_16K_20MS);
        ASSERT_GE(p.payload.size(), 4u);
        // Speech payload opens with a 4-byte head whose first two bytes give the length of the
        // coded data behind it, high byte first.
        EXPECT_EQ(static_cast<size_t>(p.payload[0] << 8 | p.payload[1]), p.payload.size() - 4);
        // Only neighbouring speech packets are compared here, since the step across a pause
        // depends on how long the silence lasted.
        if (i > 0 && packets[i - 1].type != RECORD_CN_PAYLOAD_TYPE) {
            EXPECT_EQ(p.timestamp - packets[i - 1].timestamp, 320u);
        }
        // The very first packet has nothing before it, so it must not carry the marker even when
        // it is speech.
        bool afterSilence = i > 0 && packets[i - 1].type == RECORD_CN_PAYLOAD_TYPE;
        EXPECT_EQ(p.marker, afterSilence) << "the marker opens a talkspurt after silence, only then";
        markers += p.marker;
    }
    EXPECT_GE(comfort, 10) << "the pause of 1.5 s";
    EXPECT_GE(markers, 1);

    // What tshark reads of them as RTP.
    if (KwTestUseTool("tshark")) {
        // An independent RTP reader checks the header fields, which Parse alone could misread in
        // the same way as the engine writes them. Port 5004 is named to tshark as RTP because the
        // capture itself does not say so.
        std::string capture = m_dir + "/record.pcap";
        KwTestPcap pcap;
        ASSERT_TRUE(pcap.Open(capture));
        for (size_t i = 0; i < m_sink.packets.size(); ++i)
            pcap.Add(5004, 5004, m_sink.packets[i].data(), m_sink.packets[i].size(), i * 20000);
        pcap.Close();
        KwTestCommandResult fields =
            KwTestRunCommand({"tshark", "-r", capture, "-d", "udp.port==5004,rtp", "-T", "fields", "-e", "rtp.seq",
                              "-e", "rtp.timestamp", "-e", "rtp.marker", "-e", "rtp.p_type", "-e", "rtp.ssrc"});
        ASSERT_EQ(fields.status, 0);
        std::ostringstream expected;
        for (const Packet& p : packets)
            expected << p.sequence << '\t' << p.timestamp << '\t' << (p.marker ? "1" : "0") << '\t' << p.type
                     << "\t0x12345678\n";
        EXPECT_EQ(fields.output, expected.str());
    }
}

TEST_F(RecordChannelTest, CodecsWhoseUnitsCannotBeCodedDoNotStart)
{
    for (int codec : {SE_CODEC_VXWC_8K, SE_CODEC_VXWC_16K_30MS, SE_CODEC_VXWC_32K_20MS}) {
        SCOPED_TRACE(codec);
        KwSoundUseTestDevices();
        KwSoundTestDevice mic;
        mic.m_name = "mic";
        ASSERT_TRUE(KwSoundTestPlug(mic));
        Make(codec, 1);
        // Creating the channel succeeds for these codecs; the refusal comes only from Start, and
        // the channel must then still report that it is not running.
        ASSERT_EQ(m_engine->CreateRecordChannel(7), 0);
        EXPECT_EQ(m_engine->Start(0), 8203);
        EXPECT_EQ(m_engine->GetChannelStatus(0), 8209);
        m_engine->Destroy();
        // The next round makes a new engine, and TearDown must not destroy this one again.
        m_engine = nullptr;
    }
}

// Six 480-sample blocks at 48 kHz make a three-unit µ-law packet; their full-scale levels (35894 each) overflowed
// a 16-bit sum.
TEST_F(RecordChannelTest, LevelOfLoudPacketsIsTheAverageOfItsBlocks)
{
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::Function;
    // Samples alternate between the two extremes, so every block has the same level and the
    // average must equal it.
    mic.m_function = [](uint64_t aFrame, DWORD) { return static_cast<int16_t>(aFrame % 2 ? 32767 : -32767); };
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_PCMU, 3, false);
    // Preprocessing off: every unit counts as speech.
    EXPECT_EQ(m_engine->SetAGCStatus(0), 0);
    EXPECT_EQ(m_engine->SetVADStatus(0), 0);
    EXPECT_EQ(m_engine->SetDenoiseStatus(0), 0);
    ASSERT_EQ(m_engine->CreateRecordChannel(9), 0);
    ASSERT_EQ(m_engine->Start(0), 0);
    // Three units of 20 ms take six blocks, so 12 blocks give exactly two packets.
    Run(12);
    m_engine->Stop(0);
    ASSERT_EQ(m_sink.packets.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Packet p = Parse(m_sink.packets[i]);
        // Three units of 160 µ-law bytes follow the 4-byte head.
        EXPECT_EQ(p.payload.size(), 4u + 480);
        // Bytes 2 and 3 of the head carry the level, high byte first. 35894 is above 32767, so it
        // fits the field only as an unsigned value. Six such blocks sum to 215364, which needs
        // more than 16 bits before the division.
        EXPECT_EQ(p.payload[2] << 8 | p.payload[3], 35894);
        EXPECT_EQ(m_sink.levels[i], 35894);
    }
}

TEST_F(RecordChannelTest, RecordLevelFollowsTheMicrophoneAndStartsAfreshWithEachCapture)
{
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::Function;
    mic.m_function = [](uint64_t aFrame, DWORD) { return static_cast<int16_t>(aFrame % 2 ? 20000 : -20000); };
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_PCMU, 1, false);
    EXPECT_EQ(m_engine->SetAGCStatus(0), 0);
    EXPECT_EQ(m_engine->SetVADStatus(0), 0);
    EXPECT_EQ(m_engine->SetDenoiseStatus(0), 0);
    EXPECT_EQ(m_engine->GetRecordLevel(), 0) << "no record channel";
    ASSERT_EQ(m_engine->CreateRecordChannel(9), 0);
    // The second round repeats the first on the same channel: a level or block count left over
    // from the earlier capture would show as a nonzero level after ten blocks.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(m_engine->Start(0), 0);
        Run(10);
        EXPECT_EQ(m_engine->GetRecordLevel(), 0) << "not before the eleventh block";
        Run(1);
        EXPECT_EQ(m_engine->GetRecordLevel(), 8) << "peak 20000";
        m_engine->Stop(0);
    }
}

// The hook below captures nothing, so it reports the thread through this global.
DWORD g_teardownThread = 0;

// The canceller was once destroyed on the caller's thread while the channel thread could be inside it.
TEST_F(RecordChannelTest, EchoCancellerIsTornDownOnTheChannelThread)
{
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::Noise;
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_VXWC_16K_20MS, 1);
    EXPECT_EQ(m_engine->SetEchoCancellationStatus(1), 0);
    ASSERT_EQ(m_engine->CreateRecordChannel(5), 0);
    ASSERT_EQ(m_engine->Start(0), 0);
    // 160 samples are 10 ms at 16 kHz, one reference block for each captured block, so that the
    // canceller has been at work before the stop.
    std::vector<int16_t> far(160, 1000);
    for (int i = 0; i < 10; ++i) {
        Record()->PutEchoReference(far.data(), 160);
        Run(1);
    }
    // Zero means that the hook has not run; a real thread id is never zero.
    g_teardownThread = 0;
    RecordChannel_SetEchoTeardownHookForTesting([](DWORD aThread) { g_teardownThread = aThread; });
    EXPECT_EQ(m_engine->Stop(0), 0);
    // The hook is taken out as soon as Stop returns, so the teardown must be finished by then, or
    // the id would still be zero.
    RecordChannel_SetEchoTeardownHookForTesting(nullptr);
    EXPECT_EQ(g_teardownThread, Record()->ThreadId());
    EXPECT_NE(g_teardownThread, GetCurrentThreadId());
}

} // namespace
