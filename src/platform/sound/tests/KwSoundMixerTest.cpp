// The mixer calls over a test card's mixer: lines, controls, values, lists and the change messages.
#include <gtest/gtest.h>

#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwSoundMixer.h"
#include "KwSoundTestKit.h"
#include "KwSoundTestMixer.h"

namespace {

// Reads and changes one test card through the mixer calls, the card being shared by a microphone
// and a speaker while a third device has none. The fixture builds the card and plugs the devices
// before each test, and the tests address lines and controls by the ids left in m_card. One test
// walks the query calls and then sets values through the shared get and set helpers. The other
// lets a window procedure collect change messages in a global vector, which fills only while the
// test pumps its queue.
class KwSoundMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwSoundUseTestDevices();
        KwSoundTestMixerLayout layout;
        layout.m_microphones = {"Front Mic", "Rear Mic"};
        // An index into the card's inputs: the two microphones take 0 and 1, so 2 is line-in and 3
        // the CD. The list values read later, {0, 0, 1, 0}, come from this choice.
        layout.m_selected = 2; // line-in
        m_card = KwSoundTestMakeMixer(layout);
        KwSoundTestDevice mic = KwSoundDevice("mic", true);
        // Microphone and speaker get the same model, which is why the tests count one mixer and
        // not two.
        mic.m_mixer = m_card.m_model;
        KwSoundTestDevice speaker = KwSoundDevice("speaker", false);
        speaker.m_mixer = m_card.m_model;
        // The plug order gives the device numbers: "mic" is capture device 0 and "no mixer"
        // capture device 1, while "speaker" is counted apart as playback device 0.
        ASSERT_TRUE(KwSoundTestPlug(mic));
        ASSERT_TRUE(KwSoundTestPlug(speaker));
        ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("no mixer", true)));
    }

    // Index 0 exists whatever the call answers, because the helper sizes its result for one
    // channel by default. A failed read is reported inside the helper.
    static LONG Value(HMIXER aMixer, DWORD aControl) { return KwSoundMixerGet(aMixer, aControl)[0]; }

    KwSoundTestMixer m_card;
};

TEST_F(KwSoundMixerTest, AWaveDevicesMixerShowsItsLinesControlsAndRecordingSources)
{
    ASSERT_EQ(1u, mixerGetNumDevs());
    HMIXER mixer = nullptr;
    EXPECT_EQ(MMSYSERR_NODRIVER, mixerOpen(&mixer, 1, 0, 0, MIXER_OBJECTF_WAVEIN)); // a device without one
    // The mapper stands in for a wave device number here and leads to the device that has the
    // card.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&mixer, WAVE_MAPPER, 0, 0, MIXER_OBJECTF_WAVEIN));
    // Starts at a wrong value so that the 0 expected below can only have been written by the call.
    UINT id = 7;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetID(reinterpret_cast<HMIXEROBJ>(mixer), &id, MIXER_OBJECTF_HMIXER));
    EXPECT_EQ(0u, id);
    MIXERCAPSA caps{};
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCapsA(0, &caps, sizeof(caps)));
    EXPECT_STREQ("Test Mixer", caps.szPname);
    EXPECT_EQ(2u, caps.cDestinations);

    auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = 1;
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION));
    EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, line.dwComponentType);
    EXPECT_EQ(MIXERLINE_TARGETTYPE_WAVEIN, line.Target.dwType);
    // The two microphones, line-in and the CD.
    EXPECT_EQ(4u, line.cConnections);
    EXPECT_EQ(1u, line.cControls); // only the list: no level of its own
    EXPECT_EQ(MIXERLINE_LINEF_ACTIVE, line.fdwLine);
    // Sources count from 0 within a destination. The structure still names destination 1, so
    // source 1 is the second microphone.
    line.dwSource = 1;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE));
    EXPECT_STREQ("Rear Mic", line.szName);
    EXPECT_EQ(MIXERLINE_LINEF_ACTIVE | MIXERLINE_LINEF_SOURCE, line.fdwLine);
    EXPECT_EQ(m_card.m_inputs[1], line.dwLineID);
    // The destination has sources 0 to 3, so 9 names no line.
    line.dwSource = 9;
    EXPECT_EQ(MIXERR_INVALLINE, mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE));
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
    EXPECT_EQ(m_card.m_speakers, line.dwLineID);

    // The microphone's controls, all of them and one by type; a control by id names its line.
    std::vector<MIXERCONTROLA> controls(3);
    MIXERLINECONTROLSA ask{};
    ask.cbStruct = sizeof(ask);
    ask.dwLineID = m_card.m_inputs[0];
    ask.cControls = 3;
    ask.cbmxctrl = sizeof(MIXERCONTROLA);
    ask.pamxctrl = controls.data();
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControlsA(object, &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL));
    EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_VOLUME, controls[0].dwControlType);
    EXPECT_EQ(65535, controls[0].Bounds.lMaximum);
    EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_MUTE, controls[1].dwControlType);
    EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_ONOFF, controls[2].dwControlType);
    // The count must match the line: room for 2 of its 3 controls is refused, not partly filled.
    ask.cControls = 2;
    EXPECT_EQ(MMSYSERR_INVALPARAM,
              mixerGetLineControlsA(object, &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL));
    ask.dwLineID = m_card.m_recording;
    ask.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    ask.cControls = 1;
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineControlsA(object, &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE));
    EXPECT_EQ(m_card.m_source, controls[0].dwControlID);
    EXPECT_EQ(4u, controls[0].cMultipleItems);
    // The recording line carries the list alone, so asking it for a level finds nothing.
    ask.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    EXPECT_EQ(MIXERR_INVALCONTROL,
              mixerGetLineControlsA(object, &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE));
    // The control id and the control type share storage in this structure, so this replaces the
    // type set above. The line id is output for this query: it still holds the recording line and
    // comes back as the second microphone's.
    ask.dwControlID = m_card.m_boosts[1];
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineControlsA(object, &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID));
    EXPECT_EQ(m_card.m_inputs[1], ask.dwLineID);

    // The recording source: item texts name the lines, line-in is on; a MUX takes exactly one item.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(4);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = m_card.m_source;
    details.cChannels = 1;
    details.cMultipleItems = 4;
    // The size of one element, not of the array. The call fills channels times items of them, here
    // 1 * 4.
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    details.paDetails = texts.data();
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetControlDetailsA(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT));
    EXPECT_EQ(m_card.m_inputs[3], texts[3].dwParam1);
    EXPECT_STREQ("CD Audio", texts[3].szName);
    std::vector<LONG> on(4);
    // Only the element size and the target change between the two reads; control, channel count
    // and item count stay as set.
    details.cbDetails = sizeof(LONG);
    details.paDetails = on.data();
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetControlDetailsA(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE));
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 0}), on);
    // Two items on at once is refused for a MUX; the next call moves the choice from line-in to
    // the first microphone.
    EXPECT_EQ(MIXERR_INVALVALUE, KwSoundMixerSet(mixer, m_card.m_source, {1, 0, 1, 0}, 4));
    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(mixer, m_card.m_source, {1, 0, 0, 0}, 4));

    // Levels per channel, one value for both, bounds kept.
    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(mixer, m_card.m_master, {1000, 2000}));
    EXPECT_EQ((std::vector<LONG>{1000, 2000}), KwSoundMixerGet(mixer, m_card.m_master, 2));
    // One value makes the helper pass a channel count of 1, which sets the level as a whole.
    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(mixer, m_card.m_master, {62258}));
    EXPECT_EQ(62258, Value(mixer, m_card.m_master));
    // A value past the maximum is refused, not clamped to it.
    EXPECT_EQ(MIXERR_INVALVALUE, KwSoundMixerSet(mixer, m_card.m_master, {70000}));
    EXPECT_EQ(MIXERR_INVALCONTROL, KwSoundMixerSet(mixer, 999, {1}));
    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(mixer));
    // The first close ended the handle, so a second one must be told apart from success.
    EXPECT_EQ(MMSYSERR_INVALHANDLE, mixerClose(mixer));
}

// Global because a window procedure receives no pointer to the test.
std::vector<MSG> g_messages;
LRESULT CALLBACK RecordMixerMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // Other window messages, such as those of the window's creation, go to the default procedure
    // and so don't disturb the count.
    if (aMessage == MM_MIXM_CONTROL_CHANGE || aMessage == MM_MIXM_LINE_CHANGE) {
        g_messages.push_back(MSG{aWindow, aMessage, aWParam, aLParam, 0, {}});
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(KwSoundMixerTest, EveryChangeWhoeverMadeItIsPostedToTheWindowsOfOpenMixers)
{
    HWND window = KwSoundTestWindow("KwSoundMixerTest", &RecordMixerMessage);
    ASSERT_NE(nullptr, window);
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL));
    HMIXER watched = nullptr;
    HMIXER other = nullptr;
    // The flag makes the call read its second argument as an open playback handle, not as a mixer
    // number.
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerOpen(&watched, static_cast<UINT>(reinterpret_cast<UINT_PTR>(out)),
                        reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW | MIXER_OBJECTF_HWAVEOUT));
    // Opened without a window, this handle makes changes but receives no messages, so each one
    // recorded must carry the watched handle.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&other, 0, 0, 0, MIXER_OBJECTF_MIXER));

    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(other, m_card.m_waveMute, {1}));
    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(other, m_card.m_waveMute, {1})); // no change, no message
    // This change and the next go straight to the model, past the mixer calls, and must be
    // reported all the same. The flags of 0 take the active bit from the microphone's line.
    ASSERT_EQ(MMSYSERR_NOERROR, m_card.m_model->SetFromOutside(m_card.m_master, {100, 100}));
    m_card.m_model->LineChangedFromOutside(m_card.m_inputs[0], 0);
    ASSERT_TRUE(KwTestPumpUntil([] { return g_messages.size() >= 3; }, "three change messages"));
    struct Expected
    {
        UINT message;
        DWORD id;
    } expected[] = {{MM_MIXM_CONTROL_CHANGE, m_card.m_waveMute},
                    {MM_MIXM_CONTROL_CHANGE, m_card.m_master},
                    {MM_MIXM_LINE_CHANGE, m_card.m_inputs[0]}};
    // The wait above is content with three or more; the exact count and the order below would show
    // a message for the repeated mute.
    ASSERT_EQ(3u, g_messages.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].message, g_messages[i].message);
        EXPECT_EQ(reinterpret_cast<WPARAM>(watched), g_messages[i].wParam);
        EXPECT_EQ(static_cast<LPARAM>(expected[i].id), g_messages[i].lParam);
    }
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwLineID = m_card.m_inputs[0];
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(watched), &line,
                                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID));
    EXPECT_EQ(MIXERLINE_LINEF_SOURCE, line.fdwLine); // no longer active

    // A closed mixer hears nothing more.
    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(watched));
    // Mute goes from 1 to 0, a real change, so silence here is due to the closed handle.
    EXPECT_EQ(MMSYSERR_NOERROR, KwSoundMixerSet(other, m_card.m_waveMute, {0}));
    KwTestPumpUntil([] { return true; }, "a pass of the loop");
    EXPECT_EQ(3u, g_messages.size());
    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(other));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
    DestroyWindow(window);
}

} // namespace
