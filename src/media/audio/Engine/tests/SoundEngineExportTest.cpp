// The raw-data export: blocks at the export rate from the record and mixing channels, through the indicate thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RawDataIndicator.h"
#include "G711.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "MixingChannel.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

int Constant(void*, int16_t* aSamples, int aLength)
{
    std::fill(aSamples, aSamples + aLength, int16_t{1234});
    return aLength;
}

// A G.711 A-law packet of 10 ms of a 400 Hz tone, in the foreign form (payload type 8, no head).
std::vector<uint8_t> ToneAlaw(uint16_t aSequence)
{
    std::vector<int16_t> pcm(80);
    for (int i = 0; i < 80; ++i)
        pcm[static_cast<size_t>(i)] =
            static_cast<int16_t>(10000.0 * std::sin(2.0 * M_PI * 400.0 * (aSequence * 80 + i) / 8000.0));
    std::vector<uint8_t> packet(12 + 80, 0);
    packet[0] = 0x80;
    packet[1] = 8;
    packet[2] = static_cast<uint8_t>(aSequence >> 8);
    packet[3] = static_cast<uint8_t>(aSequence);
    const uint32_t timestamp = 80u * aSequence;
    for (int b = 0; b < 4; ++b)
        packet[static_cast<size_t>(4 + b)] = static_cast<uint8_t>(timestamp >> (24 - 8 * b));
    packet[11] = 0x21;
    G711_EncodeALaw(packet.data() + 12, pcm.data(), 80);
    return packet;
}

class SoundEngineExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwSoundUseTestDevices();
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        ASSERT_TRUE(KwSoundTestPlug(speaker));
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        if (m_engine && SoundEngine_GetInstance())
            m_engine->Destroy();
        KwPlatformDebugCaptureStop();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        KwSoundSetBackend(nullptr);
    }
    void Make(int aCodec, bool aVista = true)
    {
        SoundEngine_SetSystemFlagsForTesting(1, aVista ? 1 : 0);
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, aCodec, 1, 0}), 0);
    }
    SoundEngine* Engine() { return static_cast<SoundEngine*>(m_engine); }
    MixingChannel* Mixing() { return Engine()->Mixing(); }
    void Play(int aBlocks)
    {
        for (int i = 0; i < aBlocks; ++i) {
            HANDLE event = Mixing()->Playback()->DataEvent();
            ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the playback's wait"));
            const uint64_t played = Mixing()->BlocksPlayed();
            KwPlatformClockAdvance(10);
            ASSERT_TRUE(KwTestPumpUntil([&] { return Mixing()->BlocksPlayed() > played; }, "a block played"));
            Mixing()->Sync();
        }
        Engine()->Export()->Sync();
    }
    std::vector<RecordingSink::Raw> Raws(int aChannel)
    {
        std::vector<RecordingSink::Raw> raws;
        for (const RecordingSink::Raw& raw : m_sink.Raws()) {
            if (raw.channel == aChannel)
                raws.push_back(raw);
        }
        return raws;
    }

    CKwTestClockHeld m_clock;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

TEST_F(SoundEngineExportTest, SwitchesRefuseWhatCannotBeExported)
{
    m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
    EXPECT_EQ(m_engine->EnableRawDataIndicate(-2, 1), SE_ERR_NOT_INITIALIZED);
    EXPECT_EQ(m_engine->SetRawDataExportRate(16000), SE_ERR_NOT_INITIALIZED);
    m_engine->Destroy();
    Make(SE_CODEC_VXWC_16K_20MS);
    int result = 0;
    const int pcm = m_engine->CreatePcmDataChannel(Constant, nullptr, 16000, &result);
    ASSERT_GT(pcm, 0);
    EXPECT_EQ(m_engine->EnableRawDataIndicate(pcm, 1), SE_ERR_NO_CHANNEL) << "a PCM data channel";
    EXPECT_EQ(m_engine->EnableRawDataIndicate(9, 1), SE_ERR_NO_CHANNEL);
    EXPECT_EQ(m_engine->EnableRawDataIndicate(0, 1), SE_ERR_NO_CHANNEL) << "no record channel";
    EXPECT_EQ(m_engine->SetRawDataExportRate(22050), SE_ERR_NOT_SUPPORTED_ARG);
    EXPECT_EQ(m_engine->SetRawDataExportRate(32000), SE_OK);
    ASSERT_EQ(m_engine->Start(pcm), SE_OK);
    TakeEngineLines();
    EXPECT_EQ(m_engine->SetRawDataExportRate(16000), SE_ERR_NOT_INITIALIZED);
    EXPECT_EQ(CountLines(TakeEngineLines(), "SoundEngine::SetRawDataExportRate(16000): Channel is busy."), 1);
}

TEST_F(SoundEngineExportTest, MixedPlaybackAtTheCodecRateIsExportedAsPlayed)
{
    Make(SE_CODEC_VXWC_16K_20MS);
    int result = 0;
    const int pcm = m_engine->CreatePcmDataChannel(Constant, nullptr, 16000, &result);
    ASSERT_EQ(m_engine->EnableRawDataIndicate(-2, 1), SE_OK);
    ASSERT_EQ(m_engine->Start(pcm), SE_OK);
    Play(30);
    std::vector<RecordingSink::Raw> raws = Raws(-2);
    ASSERT_GE(raws.size(), 30u);
    int constant = 0;
    for (const RecordingSink::Raw& raw : raws) {
        ASSERT_EQ(raw.samples.size(), 160u) << "10 ms at 16000";
        constant += std::all_of(raw.samples.begin(), raw.samples.end(), [](int16_t s) { return s == 1234; });
    }
    EXPECT_GE(constant, 10) << "unconverted";
    EXPECT_EQ(m_engine->EnableRawDataIndicate(-2, 0), SE_OK);
    Play(3);
    m_sink.ClearRaws();
    Play(3);
    EXPECT_TRUE(Raws(-2).empty()) << "switched off";
}

TEST_F(SoundEngineExportTest, PlaybackChannelsAreConvertedToTheExportRateOrLeftAsTheyAre)
{
    struct Case
    {
        int rate; // 0: the default
        size_t samples;
    };
    for (const Case& c : {Case{0, 160}, Case{8000, 80}}) {
        SCOPED_TRACE(c.rate);
        Make(SE_CODEC_PCMA);
        if (c.rate) {
            ASSERT_EQ(m_engine->SetRawDataExportRate(c.rate), SE_OK);
        }
        int result = 0;
        ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
        ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 2);
        ASSERT_EQ(m_engine->EnableRawDataIndicate(1, 1), SE_OK);
        ASSERT_EQ(m_engine->EnableRawDataIndicate(2, 1), SE_OK);
        ASSERT_EQ(m_engine->EnableRawDataIndicateForUser(0x21, 1), SE_OK) << "the tone's sender";
        ASSERT_EQ(m_engine->Start(-2), SE_OK);
        for (int i = 0; i < 30; ++i) {
            std::vector<uint8_t> packet = ToneAlaw(static_cast<uint16_t>(i));
            ASSERT_EQ(m_engine->ReceivePacket(1, packet.data(), static_cast<int>(packet.size())), SE_OK);
            Play(1);
        }
        std::vector<RecordingSink::Raw> tone = Raws(1);
        ASSERT_GE(tone.size(), 20u);
        double loudest = 0;
        for (const RecordingSink::Raw& raw : tone) {
            ASSERT_EQ(raw.samples.size(), c.samples);
            double sum = 0;
            for (int16_t s : raw.samples)
                sum += static_cast<double>(s) * s;
            loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(raw.samples.size())));
        }
        EXPECT_NEAR(loudest, 7071.0, 500.0) << "the tone at the export rate";
        int forUser = 0;
        for (const RecordingSink::Raw& raw : m_sink.Raws())
            forUser += raw.forUser && raw.user == 0x21 && raw.samples.size() == c.samples;
        EXPECT_GE(forUser, 20) << "the user's blocks as well";
        std::vector<RecordingSink::Raw> silent = Raws(2);
        ASSERT_GE(silent.size(), 20u);
        for (const RecordingSink::Raw& raw : silent)
            EXPECT_EQ(raw.samples, std::vector<int16_t>(c.samples, 0)) << "a channel without packets: silence";
        m_engine->Destroy();
        m_engine = nullptr;
        m_sink.ClearRaws();
    }
}

TEST_F(SoundEngineExportTest, ChannelWithoutSoundExportsSilenceOfOneExportFrame)
{
    Make(SE_CODEC_PCMA);
    int result = 0;
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->EnableRawDataIndicate(1, 1), SE_OK);
    ASSERT_EQ(m_engine->Start(1), SE_OK);
    Play(5);
    std::vector<RecordingSink::Raw> raws = Raws(1);
    ASSERT_GE(raws.size(), 5u);
    for (const RecordingSink::Raw& raw : raws)
        EXPECT_EQ(raw.samples, std::vector<int16_t>(160, 0));
}

// A device at 48000 records 480 samples a block: the conversation sums them all before converting to 16000.
TEST_F(SoundEngineExportTest, LoudConversationIsScaledToFullScaleAtAnyDeviceRate)
{
    for (bool vista : {true, false}) {
        SCOPED_TRACE(vista);
        Make(SE_CODEC_VXWC_16K_20MS, vista);
        RawDataIndicator* exporter = Engine()->Export();
        ASSERT_TRUE(exporter->EnsureThread());
        exporter->PostUpdate(AUDIO_EXPORT_CONVERSATION);
        const int count = vista ? 160 : 480;
        std::vector<int16_t> recorded(static_cast<size_t>(count), 20000);
        recorded[5] = -30000;
        std::vector<int16_t> mixed(static_cast<size_t>(count), 20000);
        mixed[5] = -10000;
        for (int i = 0; i < 20; ++i)
            exporter->PostConversation(recorded.data(), count, mixed);
        exporter->Sync();
        std::vector<RecordingSink::Raw> raws = Raws(-1);
        m_sink.ClearRaws();
        ASSERT_EQ(raws.size(), 20u);
        EXPECT_EQ(raws[0].samples.size(), 160u);
        if (vista) {
            EXPECT_EQ(raws[0].samples[0], 32767) << "the loudest sum, 40000, as 32767";
            EXPECT_EQ(raws[0].samples[5], -32767);
        } else {
            const std::vector<int16_t>& last = raws.back().samples;
            double mean = 0;
            for (int16_t s : last)
                mean += s / 160.0;
            EXPECT_GT(mean, 31000.0) << "the scaled sum, converted";
        }
        m_engine->Destroy();
        m_engine = nullptr;
    }
}

} // namespace
