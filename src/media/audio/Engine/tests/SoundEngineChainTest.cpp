// The whole chain on the manual clock: the microphone through the record channel into packets, the packets back
// into the engine as a remote source and out of the speaker; and the acoustic loopback with the echo canceller fed
// from the played mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "G711.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestSox.h"
#include "KwTestSpeech.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "MixingChannel.h"
#include "RecordChannel.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

// The lag (in samples, up to aMaxLag) at which aOut best matches aIn, and the SNR there in dB, over aIn's first
// aCount samples.
struct Match
{
    int lag = -1;
    double snr = -100;
};

Match BestMatch(const std::vector<int16_t>& aIn, const std::vector<int16_t>& aOut, size_t aCount, int aMaxLag)
{
    Match best;
    for (int lag = 0; lag <= aMaxLag; ++lag) {
        double signal = 0, error = 0;
        for (size_t i = 0; i < aCount && i + static_cast<size_t>(lag) < aOut.size(); ++i) {
            const double s = aIn[i];
            const double e = aOut[i + static_cast<size_t>(lag)] - s;
            signal += s * s;
            error += e * e;
        }
        const double snr = 10 * std::log10(signal / std::max(error, 1.0));
        if (snr > best.snr)
            best = {lag, snr};
    }
    return best;
}

class SoundEngineChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwchain");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        KwSoundUseTestDevices();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
    }
    void TearDown() override
    {
        if (m_engine && SoundEngine_GetInstance())
            m_engine->Destroy();
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_dir);
    }
    void Make(int aCodec)
    {
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, aCodec, 1, 0}), 0);
    }
    SoundEngine* Engine() { return static_cast<SoundEngine*>(m_engine); }
    // One period for both devices once both workers wait; then the record and mixing threads caught up.
    void Step()
    {
        RecordChannel* record = Engine()->Record();
        MixingChannel* mixing = Engine()->Mixing();
        HANDLE capture = record->Capture()->DataEvent();
        HANDLE playback = mixing->Playback()->DataEvent();
        ASSERT_TRUE(
            KwTestPumpUntil([&] { return KwPlatformWaiterCount(capture) > 0 && KwPlatformWaiterCount(playback) > 0; },
                            "both devices' waits"));
        const uint64_t coded = record->BlocksDone();
        const uint64_t played = mixing->BlocksPlayed();
        KwPlatformClockAdvance(10);
        ASSERT_TRUE(KwTestPumpUntil([&] { return record->BlocksDone() > coded && mixing->BlocksPlayed() > played; },
                                    "a block each way"));
        record->Sync();
        mixing->Sync();
    }

    CKwTestClockHeld m_clock;
    std::string m_dir;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

// What the microphone says comes out of the speaker: the engine's own packets, their head naming source 1.
TEST_F(SoundEngineChainTest, OwnPacketsComeBackOutOfTheSpeakerLateButClear)
{
    KW_TEST_REQUIRE_TOOL("sox");
    const std::string said = m_dir + "/said.wav";
    ASSERT_TRUE(KwTestRunCommand({"sox", "-R", "-n", "-r", "16000", "-b", "16", "-c", "1", said, "synth", "2", "sine",
                                  "300-3000", "vol", "0.3"})
                    .status == 0);
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::WaveFile;
    mic.m_file = said;
    KwSoundTestDevice speaker;
    speaker.m_name = "speaker";
    speaker.m_capture = false;
    speaker.m_file = m_dir + "/heard.wav";
    ASSERT_TRUE(KwSoundTestPlug(mic));
    ASSERT_TRUE(KwSoundTestPlug(speaker));
    Make(SE_CODEC_PCMA);
    ASSERT_EQ(m_engine->SetDenoiseStatus(0), SE_OK);
    ASSERT_EQ(m_engine->SetAGCStatus(0), SE_OK);
    ASSERT_EQ(m_engine->SetVADStatus(0), SE_OK);
    int result = 0;
    ASSERT_EQ(m_engine->CreateRecordChannel(0x5150), SE_OK);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->Start(-1), SE_OK);
    size_t sent = 0;
    for (int i = 0; i < 230; ++i) {
        Step();
        for (; sent < m_sink.packets.size(); ++sent) {
            std::vector<uint8_t> packet = m_sink.packets[sent];
            ASSERT_GE(packet.size(), 16u);
            EXPECT_EQ(packet[12] >> 4, 0) << "the record channel names no source";
            packet[12] = static_cast<uint8_t>(packet[12] | 0x10);
            EXPECT_EQ(m_engine->ReceivePacket(-1, packet.data(), static_cast<int>(packet.size())), SE_OK);
        }
    }
    EXPECT_GE(sent, 100u) << "20 ms packets";
    m_engine->Destroy();
    m_engine = nullptr;
    std::vector<int16_t> in = SamplesOfRaw(KwTestSoxRawSamples(said));
    std::vector<int16_t> out = SamplesOfRaw(KwTestSoxRawSamples(m_dir + "/heard.wav"));
    ASSERT_EQ(in.size(), 32000u);
    ASSERT_GT(out.size(), 32000u);
    // Through 8 kHz and A-law both ways: the sweep stays under 4 kHz.
    Match match = BestMatch(in, out, 16000, 16000 * 3 / 10);
    EXPECT_GT(match.snr, 15.0) << "at a delay of " << match.lag / 16 << " ms";
    EXPECT_GT(match.lag, 0);
    EXPECT_LT(match.lag, 16000 * 25 / 100) << "the playback's ring and the jitter buffer, no more";
    std::printf("delay %d ms, SNR %.1f dB\n", match.lag / 16, match.snr);
}

// The far end played into a room whose microphone hears it back 40 ms later: the canceller, given the played mix,
// takes most of it out of what the record channel sends.
TEST_F(SoundEngineChainTest, EchoOfThePlayedMixIsCancelledInTheSentPackets)
{
    const std::string far = m_dir + "/far.wav";
    ASSERT_TRUE(KwTestSpeech(far,
                             {"The quarterly figures are ready, please look at the second page.",
                              "Tell me whether the numbers for the northern region look right to you."},
                             8000, 0.2));
    std::vector<int16_t> speech = SamplesOfRaw(KwTestSoxRawSamples(far));
    ASSERT_GT(speech.size(), 8000u * 4);
    KwSoundTestDevice speaker;
    speaker.m_name = "speaker";
    speaker.m_capture = false;
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_echoOf = "speaker";
    mic.m_echoGain = 0.5;
    mic.m_echoDelayMs = 40;
    ASSERT_TRUE(KwSoundTestPlug(speaker));
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_PCMA);
    ASSERT_EQ(m_engine->SetEchoCancellationStatus(1), SE_OK);
    ASSERT_EQ(m_engine->SetAGCStatus(0), SE_OK);
    ASSERT_EQ(m_engine->SetVADStatus(0), SE_OK);
    int result = 0;
    ASSERT_EQ(m_engine->CreateRecordChannel(0x5151), SE_OK);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->Start(-1), SE_OK);
    const int blocks = static_cast<int>(speech.size() / 80);
    for (int i = 0; i < blocks; ++i) {
        std::vector<uint8_t> packet(12 + 80, 0);
        packet[0] = 0x80;
        packet[1] = 8;
        packet[2] = static_cast<uint8_t>(i >> 8);
        packet[3] = static_cast<uint8_t>(i);
        const uint32_t timestamp = 80u * static_cast<uint32_t>(i);
        for (int b = 0; b < 4; ++b)
            packet[static_cast<size_t>(4 + b)] = static_cast<uint8_t>(timestamp >> (24 - 8 * b));
        packet[11] = 9;
        G711_EncodeALaw(packet.data() + 12, speech.data() + static_cast<size_t>(i) * 80, 80);
        ASSERT_EQ(m_engine->ReceivePacket(1, packet.data(), static_cast<int>(packet.size())), SE_OK);
        Step();
    }
    // What the canceller left, after two seconds of adaptation, against the far end's echo at the microphone.
    std::vector<int16_t> sent;
    for (const std::vector<uint8_t>& packet : m_sink.packets) {
        if ((packet[1] & 0x7F) != SE_CODEC_PCMA)
            continue;
        std::vector<int16_t> pcm(packet.size() - 16);
        G711_DecodeALaw(pcm.data(), packet.data() + 16, static_cast<int>(pcm.size()));
        sent.insert(sent.end(), pcm.begin(), pcm.end());
    }
    ASSERT_GT(sent.size(), speech.size() / 2);
    double echo = 0, left = 0;
    for (size_t i = 16000; i < speech.size() && i < sent.size(); ++i) {
        echo += 0.25 * static_cast<double>(speech[i]) * speech[i];
        left += static_cast<double>(sent[i]) * sent[i];
    }
    const double erle = 10 * std::log10(echo / std::max(left, 1.0));
    std::printf("ERLE %.1f dB\n", erle);
    EXPECT_GT(erle, 10.0) << "ERLE in dB";
}

} // namespace
