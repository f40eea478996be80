/*
 * Drives Mixer_Api, directly and through the engine and its device manager, against a simulated
 * sound card and then reads the card's controls to see what was set. One mixer model serves both
 * the recording and the playback test device, so changes from either side land in the same
 * controls. Change messages go to a window whose procedure hands them to the engine, so the test
 * of reports pumps messages before it looks at the sink.
 */
#include "Mixer_Api.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioDev.h"
#include "IAudioDevManager.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundBackend.h"
#include "KwSoundMixerModel.h"
#include "KwSoundTestDevices.h"
#include "SoundEngineModuleForTesting.h"
#include "KwTestPump.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

constexpr UINT kMarker = WM_APP + 5;
// The window procedure gets no pointer to the running test, so the marker's arrival is told
// through this global.
bool g_marker = false;

// Stands for the runtime's notify window: the mixers' messages go on to the engine.
LRESULT CALLBACK QuietProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kMarker)
        g_marker = true;
    if (aMessage == MM_MIXM_CONTROL_CHANGE || aMessage == MM_MIXM_LINE_CHANGE)
        return SoundEngine_NotifyProc(aMessage, aWParam, aLParam);
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// A sound card's mixer as a call needs it: a recording side whose MUX selects the line input, without a level of
// its own, and a speaker side with a master fader, the wave-out line (muted) and the microphone's monitor path
// (open).
struct Card
{
    std::shared_ptr<CKwSoundMixerModel> mixer = std::make_shared<CKwSoundMixerModel>("Card");
    DWORD micLevel = 0, monitorMute = 0, waveMute = 0, waveLevel = 0, master = 0, mux = 0;
    DWORD mic = 0, line = 0;

    Card()
    {
        DWORD record =
            mixer->AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", 2, MIXERLINE_TARGETTYPE_WAVEIN, 0);
        mic = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1);
        line = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 2);
        DWORD cd = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD", 2);
        // The starting level of 20000 is about 30.5 percent, different from the values the tests
        // write, so a write that never happened shows.
        micLevel = mixer->AddControl(mic, MIXERCONTROL_CONTROLTYPE_VOLUME, "Mic Volume", 0, 65535, 20000, true);
        // The flags stand in the order of the items: microphone, line, CD. Starting with the line
        // selected lets a test see the choice move from {0, 1, 0} to {1, 0, 0}.
        mux = mixer->AddList(record, MIXERCONTROL_CONTROLTYPE_MUX, "Source", {mic, line, cd}, {false, true, false});
        DWORD speakers =
            mixer->AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", 2, MIXERLINE_TARGETTYPE_WAVEOUT, 0);
        master = mixer->AddControl(speakers, MIXERCONTROL_CONTROLTYPE_VOLUME, "Master", 0, 65535, 65535);
        DWORD wave = mixer->AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 2);
        // Wave starts muted and the monitor further down starts open, the reverse of what opening
        // must leave behind.
        waveMute = mixer->AddControl(wave, MIXERCONTROL_CONTROLTYPE_MUTE, "Wave Mute", 0, 1, 1, true);
        waveLevel = mixer->AddControl(wave, MIXERCONTROL_CONTROLTYPE_VOLUME, "Wave Volume", 0, 65535, 65535);
        DWORD monitor = mixer->AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Monitor", 1);
        monitorMute = mixer->AddControl(monitor, MIXERCONTROL_CONTROLTYPE_MUTE, "Monitor Mute", 0, 1, 0, true);
        for (DWORD id : {record, mic, line, cd, speakers, wave, monitor})
            mixer->SetLineFlags(id, MIXERLINE_LINEF_ACTIVE);
    }
    // Reads the first value only, which is enough for faders and switches. The controls' ranges
    // start at 0, so -1 can only mean that nothing was read.
    LONG Value(DWORD aControl) const
    {
        std::vector<LONG> values;
        EXPECT_EQ(mixer->Get(aControl, &values), MMSYSERR_NOERROR);
        return values.empty() ? -1 : values[0];
    }
    // Gives the whole list, needed for the MUX, which holds one value for each selectable line.
    std::vector<LONG> Values(DWORD aControl) const
    {
        std::vector<LONG> values;
        EXPECT_EQ(mixer->Get(aControl, &values), MMSYSERR_NOERROR);
        return values;
    }
};

class MixerApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test devices must be in place before the devices are plugged in below.
        KwSoundUseTestDevices();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = QuietProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MixerApiTestWindow";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails and its result is not looked at. The check on the window below covers both
        // steps.
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, "MixerApiTestWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
        for (bool capture : {true, false}) {
            KwSoundTestDevice device;
            device.m_name = capture ? "mic" : "speaker";
            device.m_capture = capture;
            device.m_mixer = m_card.mixer;
            ASSERT_TRUE(KwSoundTestPlug(device));
        }
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        // One test switches the second flag to 0; putting it back keeps that from leaking into the
        // tests that follow.
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        KwSoundSetBackend(nullptr);
    }
    Card m_card;
    HWND m_window = nullptr;
};

// The card starts with all three settings the wrong way round, so the expectations hold only if
// opening changed each of them. The microphone calls then probe the index range: with a count of
// 1, index 0 works, name 1 gives null and selecting 3 gives the error 8215.
TEST_F(MixerApiTest, OpeningSelectsTheMicrophoneUnmutesWaveAndMutesTheMonitor)
{
    Mixer_Api mixer;
    ASSERT_TRUE(mixer.Open(m_window, 0, 0));
    EXPECT_TRUE(mixer.IsInputOpen());
    EXPECT_TRUE(mixer.IsOutputOpen());
    EXPECT_EQ(m_card.Value(m_card.monitorMute), 1) << "the monitor path is muted";
    EXPECT_EQ(m_card.Value(m_card.waveMute), 0) << "the wave-out line is open";
    EXPECT_EQ(m_card.Values(m_card.mux), (std::vector<LONG>{1, 0, 0})) << "the microphone records";
    ASSERT_EQ(mixer.GetMicphoneCount(), 1);
    int selected = 0;
    EXPECT_STREQ(mixer.GetDeviceMicphoneName(0, &selected), "Microphone");
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(mixer.GetDeviceMicphoneName(1, &selected), nullptr);
    EXPECT_EQ(mixer.SelectDefaultMicphone(3), 8215);
    EXPECT_EQ(mixer.SelectDefaultMicphone(0), 0);
    EXPECT_FALSE(mixer.Open(nullptr, 0, 0)) << "no window, no mixer";
}

// The limits apply before the percentage is turned into a level, and the fraction is cut off: 95
// percent of 65535 is 62258.25, stored as 62258, and 5 percent is 3276.75, stored as 3276. Reading
// has to round, since 3276 is 4.999 percent and must come back as 5.
TEST_F(MixerApiTest, InputVolumeIsHeldBetweenFiveAndNinetyFivePercent)
{
    Mixer_Api mixer;
    ASSERT_TRUE(mixer.Open(m_window, 0, 0));
    struct Case
    {
        int percent;
        LONG value;
        int reads;
    } cases[] = {{100, 62258, 95}, {0, 3276, 5}, {50, 32767, 50}, {95, 62258, 95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_TRUE(mixer.SetInputVolume(c.percent));
        EXPECT_EQ(m_card.Value(m_card.micLevel), c.value);
        EXPECT_EQ(mixer.GetInputVolume(), c.reads);
    }
}

TEST_F(MixerApiTest, OutputVolumeBeforeVistaMovesTheMasterAgainstTheWaveLevel)
{
    // Set before the mixer opens, because the flag decides which way of setting the output volume
    // is used.
    SoundEngine_SetSystemFlagsForTesting(1, 0);
    Mixer_Api mixer;
    ASSERT_TRUE(mixer.Open(m_window, 0, 0));
    EXPECT_EQ(mixer.GetOutputVolume(), 100);
    EXPECT_TRUE(mixer.SetOutputVolume(50));
    // Half of 65535 is 32767.5, so a result rounded either way is accepted.
    EXPECT_NEAR(m_card.Value(m_card.master), 32768, 1);
    EXPECT_EQ(m_card.Value(m_card.waveLevel), 65535) << "the wave level stays";
    EXPECT_EQ(mixer.GetOutputVolume(), 50);
    EXPECT_TRUE(mixer.SetOutputVolume(0));
    EXPECT_EQ(m_card.Value(m_card.master), 0);
    EXPECT_EQ(mixer.GetOutputVolume(), 0);
}

TEST_F(MixerApiTest, OnVistaTheLouderChannelSetsBothAtOpen)
{
    // The low word is the left channel and the high word the right. They are set unequal, 0.3 and
    // 0.6, before opening, since the opening itself is what evens them out to the louder one.
    ASSERT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(0)),
                               static_cast<DWORD>(0.3 * 65535) | static_cast<DWORD>(0.6 * 65535) << 16),
              MMSYSERR_NOERROR);
    Mixer_Api mixer;
    ASSERT_TRUE(mixer.Open(m_window, 0, 0));
    DWORD volume = KwSoundTestVolume("speaker");
    EXPECT_EQ(volume & 0xFFFF, volume >> 16);
    EXPECT_EQ(volume >> 16, static_cast<DWORD>(0.6 * 65535));
}

// The device manager's volumes and microphones go through the mixer of the devices in use, and the gain control's
// volume wish reaches the microphone level held to at least 5 percent.
TEST_F(MixerApiTest, ManagerAndVolumeWishesWorkOnTheDevicesMixer)
{
    SoundEngine_SetNotifyWindowForTesting(m_window);
    auto* engine = static_cast<ISoundEngine*>(GetISoundEngine());
    ASSERT_NE(engine, nullptr);
    auto* manager = static_cast<IAudioDevManager*>(CreateAudioDevManager(0x10000));
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(SoundEngine_GetDevice()->Mixer(), nullptr);
    EXPECT_EQ(manager->GetDeviceMicphoneCount(), 1);
    // 20000 * 100 / 65535 is 30.5, which rounds up to 31.
    EXPECT_EQ(manager->GetVolume(1), 31) << "20000 of 65535";
    EXPECT_TRUE(manager->SetVolume(1, 100));
    EXPECT_EQ(m_card.Value(m_card.micLevel), 62258);
    EXPECT_EQ(manager->GetVolume(1), 95);
    // A type of 7 gives the same answer as type 1, the microphone.
    EXPECT_EQ(manager->GetVolume(7), 95);

    RecordingSink sink;
    ASSERT_EQ(engine->Initialize({&sink, SE_CODEC_PCMU, 1, 0}), 0);
    // The wish is passed straight to the engine's procedure instead of being posted, so the level
    // can be read on the next line. 40 percent of 65535 is 26214.
    SoundEngine_NotifyProc(SE_WM_MIC_VOLUME, 40, 0);
    EXPECT_EQ(m_card.Value(m_card.micLevel), 26214);
    // A wish of 2 percent is raised to 5, giving 3276.
    SoundEngine_NotifyProc(SE_WM_MIC_VOLUME, 2, 0);
    EXPECT_EQ(m_card.Value(m_card.micLevel), 3276);
    manager->Release();
    engine->Destroy();
    SoundEngine_SetNotifyWindowForTesting(nullptr);
}

// A person at the mixer: every change of the devices' lines reaches the sink, but not while the microphone records.
TEST_F(MixerApiTest, ChangesAtTheMixerReachTheSinkUnlessTheMicrophoneRecords)
{
    SoundEngine_SetNotifyWindowForTesting(m_window);
    auto* engine = static_cast<ISoundEngine*>(GetISoundEngine());
    ASSERT_NE(engine, nullptr);
    RecordingSink sink;
    ASSERT_EQ(engine->Initialize({&sink, SE_CODEC_PCMU, 1, 0}), 0);
    ASSERT_NE(SoundEngine_GetDevice()->Mixer(), nullptr);
    // What the engine's own opening of the mixer changed is told first; then the person's changes.
    auto drain = [&] {
        // The flag has to be cleared before posting, or the marker of an earlier call would end
        // the wait at once.
        g_marker = false;
        return PostMessageA(m_window, kMarker, 0, 0) && KwTestPumpUntil([] { return g_marker; }, "the marker");
    };
    ASSERT_TRUE(drain());
    // Dropping the reports of the opening makes index 0 below the first change made by the person.
    sink.volumes.clear();
    sink.mutes.clear();

    // Opening left the monitor muted, so 0 is a real change and not a repeat of the current value.
    ASSERT_EQ(m_card.mixer->SetFromOutside(m_card.monitorMute, {0}), MMSYSERR_NOERROR);
    ASSERT_TRUE(KwTestPumpUntil([&] { return !sink.mutes.empty(); }, "the mute's report"));
    EXPECT_EQ(sink.mutes[0].type, 0);
    EXPECT_EQ(sink.mutes[0].line, "Mic Monitor");
    EXPECT_EQ(sink.mutes[0].mute, 0);
    // 39321 is 60 percent of 65535, reported as type 1, the microphone, with 60.
    ASSERT_EQ(m_card.mixer->SetFromOutside(m_card.micLevel, {39321}), MMSYSERR_NOERROR);
    ASSERT_TRUE(KwTestPumpUntil([&] { return !sink.volumes.empty(); }, "the level's report"));
    EXPECT_EQ(sink.volumes.back(), std::make_pair(1, 60));

    ASSERT_EQ(engine->CreateRecordChannel(3), 0);
    ASSERT_EQ(engine->Start(0), 0);
    // Counted after the start, so that reports caused by starting itself are not taken for the
    // change made next.
    size_t reports = sink.mutes.size() + sink.volumes.size();
    ASSERT_EQ(m_card.mixer->SetFromOutside(m_card.monitorMute, {1}), MMSYSERR_NOERROR);
    // A message posted after the change is handled after it: by then the change was passed over.
    ASSERT_TRUE(drain());
    EXPECT_EQ(sink.mutes.size() + sink.volumes.size(), reports);
    engine->Stop(0);
    engine->Destroy();
    SoundEngine_SetNotifyWindowForTesting(nullptr);
}

} // namespace
