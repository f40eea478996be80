/*
 * Tests Mixer_Vista against two simulated endpoints, a speaker and a microphone, while an
 * initialized engine supplies the sink that takes its reports. Notices of volume changes come from
 * another thread, so a test reads the notice counter, makes a change, waits for the counter to
 * rise and only then looks at the sink. Changes made through the mixer itself must leave no
 * report, while those made elsewhere must.
 */
#include "Mixer_Vista.h"

#include <gtest/gtest.h>

#include <vector>

#include "KwSoundEndpoints.h"
#include "KwSoundTestDevices.h"
#include "KwSoundWave.h"
#include "KwTestChild.h"
#include "SoundEngineTestKit.h"

namespace {

class MixerVistaTest : public SoundEngineFixture
{
protected:
    void SetUp() override
    {
        // The devices are plugged in before the base fixture and the engine start, so that both
        // find them as device 0.
        KwSoundUseTestDevices();
        KwSoundTestDevice speakers;
        speakers.m_name = "Speakers";
        speakers.m_capture = false;
        ASSERT_TRUE(KwSoundTestPlug(speakers));
        KwSoundTestDevice mic;
        mic.m_name = "Mic";
        ASSERT_TRUE(KwSoundTestPlug(mic));
        SoundEngineFixture::SetUp();
        ASSERT_EQ(Initialize(), 0);
        m_mixer = new Mixer_Vista;
        ASSERT_NE(nullptr, m_mixer);
    }
    void TearDown() override
    {
        // The mixer belongs to this fixture and goes first, while the engine it reports to still
        // exists.
        delete m_mixer;
        SoundEngineFixture::TearDown();
        KwSoundSetBackend(nullptr);
    }
    // Waits until the endpoints' thread has told every listener of aChanges more changes.
    void WaitNotices(unsigned long long aBefore, unsigned long long aChanges)
    {
        ASSERT_TRUE(KwTestWaitWhileProgressing([&] { return KwSoundEndpointNotices() >= aBefore + aChanges; },
                                               [] { return static_cast<long long>(KwSoundEndpointNotices()); }));
    }
    // Asks the wave driver for the endpoint id of device 0, the name under which a test can change
    // that endpoint from outside. The device number travels in place of a handle, and the size is
    // given in bytes, not characters. The buffer is zeroed first, so a query that writes nothing
    // yields an empty id.
    static std::u16string Id(bool aCapture)
    {
        WCHAR id[256] = {};
        if (aCapture)
            waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<UINT_PTR>(0)), DRV_QUERYFUNCTIONINSTANCEID,
                          reinterpret_cast<DWORD_PTR>(id), sizeof(id));
        else
            waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0)), DRV_QUERYFUNCTIONINSTANCEID,
                           reinterpret_cast<DWORD_PTR>(id), sizeof(id));
        return id;
    }

    Mixer_Vista* m_mixer = nullptr;
};

} // namespace

TEST_F(MixerVistaTest, OpeningSetsTheMicrophoneTo95AndReportsBothLevelsOnce)
{
    // The engine's own start may already have reported volumes, so the test counts from here.
    const size_t before = m_sink.volumes.size();
    TakeEngineLines();
    // No window is needed here. The input is picked by index 0 and the output by -1, which
    // resolves to the speaker.
    ASSERT_TRUE(m_mixer->Open(nullptr, 0, -1));
    EXPECT_TRUE(m_mixer->IsInputOpen());
    EXPECT_TRUE(m_mixer->IsOutputOpen());
    ASSERT_EQ(before + 2, m_sink.volumes.size());
    // The speaker's level of 75 is only reported, while the microphone is first set to 95; the
    // output comes before the input.
    EXPECT_EQ(std::make_pair(0, 75), m_sink.volumes[before]);
    EXPECT_EQ(std::make_pair(1, 95), m_sink.volumes[before + 1]);
    std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(1, CountLines(lines, "Mixer_Vista::Open: Output endpoint device(-1) \"Speakers\""));
    EXPECT_EQ(1, CountLines(lines, "Mixer_Vista::Open: Input endpoint device(0) \"Mic\""));
    EXPECT_EQ(8215, m_mixer->SelectDefaultMicphone(0));

    struct Case
    {
        bool m_input;
        int m_set;
        int m_read;
    };
    // The input is held to 5 through 95, so 0 reads back as 5 and 100 as 95. The output has the
    // full range and only cuts off at its ends: 100 stays and -3 becomes 0.
    const Case cases[] = {{true, 0, 5}, {true, 100, 95}, {true, 50, 50}, {false, 100, 100}, {false, -3, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(c.m_input ? m_mixer->SetInputVolume(c.m_set) : m_mixer->SetOutputVolume(c.m_set));
        EXPECT_EQ(c.m_read, c.m_input ? m_mixer->GetInputVolume() : m_mixer->GetOutputVolume()) << c.m_set;
    }
    m_mixer->Close();
    EXPECT_EQ(-1, m_mixer->GetInputVolume());
    EXPECT_FALSE(m_mixer->SetOutputVolume(50));
}

TEST_F(MixerVistaTest, OnlyChangesMadeElsewhereReachTheSink)
{
    ASSERT_TRUE(m_mixer->Open(nullptr, 0, 0));
    const size_t before = m_sink.volumes.size();
    // Own changes: the notices come and are passed over.
    unsigned long long notices = KwSoundEndpointNotices();
    ASSERT_TRUE(m_mixer->SetOutputVolume(40));
    ASSERT_TRUE(m_mixer->SetInputVolume(60));
    WaitNotices(notices, 2);
    EXPECT_EQ(before, m_sink.volumes.size());
    // The system's volume mixer: one volume report, then one mute report with the volume.
    notices = KwSoundEndpointNotices();
    ASSERT_TRUE(KwSoundTestChangeEndpoint(Id(false), 0.3f, false));
    WaitNotices(notices, 1);
    ASSERT_EQ(before + 1, m_sink.volumes.size());
    EXPECT_EQ(std::make_pair(0, 30), m_sink.volumes[before]);
    // This change kept the mute state as it was, so a volume report alone is right.
    EXPECT_TRUE(m_sink.mutes.empty());
    notices = KwSoundEndpointNotices();
    ASSERT_TRUE(KwSoundTestChangeEndpoint(Id(true), 0.6f, true));
    WaitNotices(notices, 1);
    ASSERT_EQ(before + 2, m_sink.volumes.size());
    EXPECT_EQ(std::make_pair(1, 60), m_sink.volumes[before + 1]);
    ASSERT_EQ(1u, m_sink.mutes.size());
    // Type 3 marks the microphone's mute, where volume reports use 1 for the same endpoint.
    EXPECT_EQ(3, m_sink.mutes[0].type);
    EXPECT_EQ("Mic", m_sink.mutes[0].line);
    EXPECT_EQ(1, m_sink.mutes[0].mute);
}

TEST_F(MixerVistaTest, AnIndexWhoseEndpointIsNotActiveFailsOpen)
{
    // Input 0 is valid, yet it must not stay open when the output fails: opening is all or
    // nothing.
    EXPECT_FALSE(m_mixer->Open(nullptr, 0, 7)); // no wave-out device 7
    EXPECT_FALSE(m_mixer->IsOutputOpen());
    EXPECT_FALSE(m_mixer->IsInputOpen());
    // The same object opens after a failed attempt, so the failure left nothing behind that blocks
    // it.
    ASSERT_TRUE(m_mixer->Open(nullptr, -1, -1));
    EXPECT_TRUE(m_mixer->IsInputOpen());
}
