// The mixer control over a test card's mixer (wave-out level in series with the speakers' master level) and over a
// recording endpoint volume: the two-fader arithmetic both ways, the change notifications, and the endpoint
// notifications that carry the control's own context.
#include "MixerControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "KwSoundTestDevices.h"
#include "KwSoundTestMixer.h"

namespace {

// Mutes are kept as 0 and levels as 1 in one list, so a test can check the order between the two
// sorts of call as well as their values.
class CRecordingSink : public IMixerControlSink
{
public:
    void OnMuteChanged(int aKind, BOOL aMuted) override { m_Calls.push_back({0, aKind, aMuted}); }
    void OnVolumeChanged(int aKind, int aLevel) override { m_Calls.push_back({1, aKind, aLevel}); }
    struct CCall
    {
        int m_nWhat, m_nKind, m_nValue;
        bool operator==(const CCall& aOther) const
        {
            return m_nWhat == aOther.m_nWhat && m_nKind == aOther.m_nKind && m_nValue == aOther.m_nValue;
        }
    };
    std::vector<CCall> m_Calls;
};

// The mixer handle and the two line ids are put into the control by hand, so these tests exercise
// its arithmetic and notifications and not its search for a device.
class WizardMixerTest : public ::testing::Test
{
protected:
    WizardMixerTest()
    {
        KwSoundUseTestDevices();
        m_Card = KwSoundTestMakeMixer(KwSoundTestMixerLayout{});
        KwSoundTestDevice speaker;
        speaker.m_name = "Speakers";
        speaker.m_capture = false;
        speaker.m_mixer = m_Card.m_model;
        // Plugged before mixerOpen, which asks for device 0 and so needs the speakers to be there.
        KwSoundTestPlug(speaker);
        EXPECT_EQ(::mixerOpen(&m_Mixer.m_hPlaybackMixer, 0, 0, 0, MIXER_OBJECTF_WAVEOUT), MMSYSERR_NOERROR);
        m_Mixer.m_dwPlaybackMainLine = m_Card.m_wave;
        m_Mixer.m_dwPlaybackPartnerLine = m_Card.m_speakers;
        m_Mixer.m_pSink = &m_Sink;
    }
    // Closed in the destructor's body, while the sink is still alive: m_Sink is declared after
    // m_Mixer and would be destroyed before it.
    ~WizardMixerTest() override { m_Mixer.Close(); }

    // Reads the fader through the mixer API and not through CMixerControl, so an error in the
    // control's own reading cannot hide one in its writing. One channel in the details means that
    // all channels are treated alike.
    DWORD Get(DWORD aControl)
    {
        MIXERCONTROLDETAILS_UNSIGNED value{};
        MIXERCONTROLDETAILS details{sizeof(details), aControl, 1, {}, sizeof(value), &value};
        EXPECT_EQ(::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m_Mixer.m_hPlaybackMixer), &details,
                                            MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
                  MMSYSERR_NOERROR);
        return value.dwValue;
    }
    void Put(DWORD aControl, DWORD aValue)
    {
        MIXERCONTROLDETAILS_UNSIGNED value{aValue};
        MIXERCONTROLDETAILS details{sizeof(details), aControl, 1, {}, sizeof(value), &value};
        EXPECT_EQ(::mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m_Mixer.m_hPlaybackMixer), &details,
                                           MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
                  MMSYSERR_NOERROR);
    }

    KwSoundTestMixer m_Card;
    CMixerControl m_Mixer;
    CRecordingSink m_Sink;
};

TEST_F(WizardMixerTest, ALevelIsSplitOverTheTwoFadersInSeries)
{
    // The wanted total is level * 65535 / 100, and the two faders multiply. Level 50 wants
    // 32767.5: with the partner at 65535 the main fader takes 32768. With the partner at 16384 the
    // main fader would need about 131068, so it stops at 65535 and the partner is raised to 32768.
    // Level 1 wants 655.35 and gives 655.
    struct
    {
        DWORD m_Partner;
        int m_nLevel;
        DWORD m_Main, m_PartnerAfter;
    } const kCases[] = {
        {65535, 50, 32768, 65535}, // t / 65535
        {16384, 50, 65535, 32768}, // the main control would pass its top: the partner takes the rest
        {40000, 0, 0, 0},          {65535, 100, 65535, 65535}, {65535, 1, 655, 65535},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nLevel);
        Put(m_Card.m_master, c.m_Partner);
        EXPECT_TRUE(m_Mixer.SetLevel(CMixerControl::kPlayback, c.m_nLevel));
        EXPECT_EQ(Get(m_Card.m_waveLevel), c.m_Main);
        EXPECT_EQ(Get(m_Card.m_master), c.m_PartnerAfter);
        EXPECT_EQ(m_Mixer.GetLevel(CMixerControl::kPlayback), c.m_nLevel);
    }
    EXPECT_EQ(m_Mixer.GetLevel(7), 0);
    EXPECT_TRUE(m_Mixer.SetLevel(7, 30)) << "another kind does nothing";
}

TEST_F(WizardMixerTest, AControlChangeReportsTheLevelOfBothFaders)
{
    // The level is 100 * main / 65535 * partner / 65535, rounded. 6554 with a full partner gives
    // 10.0008, so 10; either fader at 32768 with the other full gives 50.
    struct
    {
        DWORD m_Main, m_Partner;
        int m_nLevel;
    } const kCases[] = {{65535, 65535, 100}, {32768, 65535, 50}, {65535, 32768, 50}, {0, 65535, 0}, {6554, 65535, 10}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.m_Main) + "/" + std::to_string(c.m_Partner));
        Put(m_Card.m_master, c.m_Partner);
        Put(m_Card.m_waveLevel, c.m_Main);
        // Cleared after both Puts, so that the one call expected below can come only from the
        // direct OnMixerControlChange.
        m_Sink.m_Calls.clear();
        EXPECT_EQ(m_Mixer.OnMixerControlChange(m_Mixer.m_hPlaybackMixer, m_Card.m_waveLevel), 1);
        ASSERT_EQ(m_Sink.m_Calls.size(), 1u);
        EXPECT_EQ(m_Sink.m_Calls[0], (CRecordingSink::CCall{1, 0, c.m_nLevel}));
        EXPECT_EQ(m_Mixer.GetLevel(CMixerControl::kPlayback), c.m_nLevel);
    }
    m_Sink.m_Calls.clear();
    // The result tells whether the control was one of the faders: 1 above, 0 for the mute and for
    // an unknown id, and then the sink hears nothing.
    EXPECT_EQ(m_Mixer.OnMixerControlChange(m_Mixer.m_hPlaybackMixer, m_Card.m_masterMute), 0) << "a mute is no fader";
    EXPECT_EQ(m_Mixer.OnMixerControlChange(m_Mixer.m_hPlaybackMixer, 0xFFFF), 0);
    EXPECT_TRUE(m_Sink.m_Calls.empty());
    m_Mixer.m_bPlaybackSingle = TRUE;
    // In series a partner at 1000 would bring the level down to about 0.8, so the 50 expected
    // below shows that it was left out.
    Put(m_Card.m_master, 1000);
    Put(m_Card.m_waveLevel, 32768);
    m_Mixer.OnMixerControlChange(m_Mixer.m_hPlaybackMixer, m_Card.m_waveLevel);
    ASSERT_EQ(m_Sink.m_Calls.size(), 1u);
    EXPECT_EQ(m_Sink.m_Calls[0].m_nValue, 50) << "a single line ignores its partner";
}

TEST_F(WizardMixerTest, ALineChangeReportsThePlaybackMute)
{
    Put(m_Card.m_waveMute, 1);
    // The result is 0 even though the mute is reported, unlike a fader change, which answers 1.
    // The recorded call reads as mute, playback, on.
    EXPECT_EQ(m_Mixer.OnMixerLineChange(m_Mixer.m_hPlaybackMixer), 0);
    ASSERT_EQ(m_Sink.m_Calls.size(), 1u);
    EXPECT_EQ(m_Sink.m_Calls[0], (CRecordingSink::CCall{0, 0, 1}));
}

// A recording endpoint that keeps its level and tells its callback of every change with the context given.
class CFakeEndpoint : public IAudioEndpointVolume
{
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The count starts at 1 for the test itself and Release never deletes, so the endpoint can
    // live on the stack and its count can be compared after Close.
    ULONG AddRef() override { return ++m_nReferences; }
    ULONG Release() override { return --m_nReferences; }
    // Keeps the bare pointer without AddRef, so the callback's lifetime rests on the references
    // held by the test and the mixer.
    HRESULT RegisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) override
    {
        m_pCallback = aCallback;
        return 0;
    }
    HRESULT UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override
    {
        m_pCallback = nullptr;
        return 0;
    }
    // The level is stored before Tell, so the notification carries the new value. The callback
    // runs inside this call, which means that any report has reached the sink when SetLevel
    // returns.
    HRESULT SetMasterVolumeLevelScalar(float aLevel, const GUID* aContext) override
    {
        m_fLevel = aLevel;
        Tell(*aContext);
        return 0;
    }
    HRESULT GetMasterVolumeLevelScalar(float* aLevel) override
    {
        *aLevel = m_fLevel;
        return 0;
    }
    HRESULT GetMute(BOOL* aMuted) override
    {
        *aMuted = m_bMuted;
        return 0;
    }
    void Tell(const GUID& aContext)
    {
        AUDIO_VOLUME_NOTIFICATION_DATA data{aContext, m_bMuted, m_fLevel, 1, {m_fLevel}};
        if (m_pCallback != nullptr) {
            m_pCallback->OnNotify(&data);
        }
    }
    ULONG m_nReferences = 1;
    IAudioEndpointVolumeCallback* m_pCallback = nullptr;
    float m_fLevel = 0.5f;
    BOOL m_bMuted = FALSE;
};

TEST(WizardMixerEndpointTest, OwnChangesAreNotReportedBackOthersAreRounded)
{
    CRecordingSink sink;
    CFakeEndpoint endpoint;
    CMixerControl mixer;
    mixer.m_bEndpointMode = TRUE;
    mixer.m_pSink = &sink;
    mixer.m_pRecordVolume = &endpoint;
    // Stands for the reference the mixer would hold. Close gives it back, so the count goes from 1
    // to 2 and ends at 1 again.
    endpoint.AddRef();
    // The 0 given here is not the kind the sink sees: the calls checked below carry kind 1.
    mixer.m_pRecordCallback = new CAudioEndpointVolumeCallback(0, &sink);
    endpoint.RegisterControlChangeNotify(mixer.m_pRecordCallback);
    EXPECT_TRUE(mixer.SetLevel(CMixerControl::kRecording, 37));
    EXPECT_FLOAT_EQ(endpoint.m_fLevel, 0.37f);
    EXPECT_TRUE(sink.m_Calls.empty()) << "its own change carries its own context";
    endpoint.m_fLevel = 0.425f;
    endpoint.m_bMuted = TRUE;
    // A context other than the mixer's own, as if another program had moved the level. One
    // notification brings two calls, the mute first and then the volume.
    endpoint.Tell(GUID{1, 2, 3, {4}});
    ASSERT_EQ(sink.m_Calls.size(), 2u);
    EXPECT_EQ(sink.m_Calls[0], (CRecordingSink::CCall{0, 1, 1}));
    EXPECT_EQ(sink.m_Calls[1], (CRecordingSink::CCall{1, 1, 43})) << "42.5 rounds half up";
    EXPECT_EQ(mixer.GetLevel(CMixerControl::kRecording), 37) << "notifications leave the stored level";
    EXPECT_EQ(mixer.m_pRecordCallback->OnNotify(nullptr), E_INVALIDARG);
    void* out = nullptr;
    EXPECT_EQ(mixer.m_pRecordCallback->QueryInterface(IID_IAudioEndpointVolumeCallback, &out), 0);
    EXPECT_EQ(out, static_cast<IAudioEndpointVolumeCallback*>(mixer.m_pRecordCallback));
    // Gives back the reference that a successful QueryInterface adds under COM's rules, so that it
    // does not outlast the mixer's own in Close.
    mixer.m_pRecordCallback->Release();
    EXPECT_TRUE(mixer.Close());
    EXPECT_EQ(endpoint.m_pCallback, nullptr);
    EXPECT_EQ(endpoint.m_nReferences, 1u);
    EXPECT_EQ(mixer.m_pRecordCallback, nullptr);
}

} // namespace
