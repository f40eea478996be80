// The settings wizard's audio page over a recording voice engine and the sound layer's test devices: the engine
// rule, the device lists with a device whose capabilities cannot be read, the tests on the manual clock with their
// limits, the level meter's bars, and Apply then Cancel; and a recording over the real voice engine read back by sox.
#include "WizardAudioPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "IVoiceEngine.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwPlatformClock.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSox.h"
#include "MeetCoreWindowKit.h"
#include "WizardTestKit.h"

using namespace MeetCoreWindowKit;
using namespace WizardTestKit;

namespace {

// The plugged devices fix the numbers the tests use: microphones 0 Desk Mic and 1 Headset Mic,
// outputs 0 Speakers, 1 Headphones and 2 HDMI. m_Page has a window only after Open; tests that
// vary the engine before creation make pages of their own.
class WizardAudioPanelTest : public CWizardFixture
{
protected:
    WizardAudioPanelTest()
    {
        // The switch to test devices comes before the plugs, and the order of the plugs gives each
        // device its index.
        KwSoundUseTestDevices();
        for (const char* name : {"Desk Mic", "Headset Mic"}) {
            KwSoundTestDevice mic;
            mic.m_name = name;
            KwSoundTestPlug(mic);
        }
        for (const char* name : {"Speakers", "Headphones", "HDMI"}) {
            KwSoundTestDevice out;
            out.m_name = name;
            // The microphones keep the default of m_capture; an output has to clear it to land in
            // the other list.
            out.m_capture = false;
            KwSoundTestPlug(out);
        }
    }
    ~WizardAudioPanelTest() override
    {
        // Tests that never call Open leave m_Page without a window, and a derived fixture may
        // already have destroyed it.
        if (m_Page.m_hWnd != nullptr) {
            m_Page.DestroyWindow();
        }
    }

    void Open()
    {
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_Page.CreatePage(m_Parent.m_hWnd));
        m_Page.MoveWindow(0, 0, 520, 330, FALSE);
        m_Page.ShowWindow(SW_SHOW);
        Pump();
        // Drops the engine calls made while opening, so that a test's first Take holds only what
        // its own actions caused.
        m_Voice.Take();
    }
    // A click of the page's button as the user makes it.
    void Click(int aId)
    {
        HWND button = m_Page.GetDlgItem(aId);
        // Checked first because a disabled button ignores the mouse, and the test would then fail
        // later with a less obvious message.
        ASSERT_TRUE(::IsWindowEnabled(button)) << aId;
        MouseAt(button, KW_MOUSE_LEFT_DOWN, 4, 4);
        MouseAt(button, KW_MOUSE_LEFT_UP, 4, 4);
    }
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
    // sent by hand.
    void Choose(int aList, int aLine)
    {
        ::SendDlgItemMessageA(m_Page.m_hWnd, aList, CB_SETCURSEL, aLine, 0);
        ::SendMessageA(m_Page.m_hWnd, WM_COMMAND, MAKEWPARAM(aList, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(m_Page.GetDlgItem(aList)));
    }
    // One level-timer period on the manual clock, until the page has handled its tick.
    void Tick()
    {
        // Read before the clock moves. Read afterwards, the count could already include the new
        // tick, and the loop would wait for another that is not due.
        const int before = m_Page.TickCount();
        KwPlatformClockAdvance(100);
        // The timer thread posts in real time: bounded only to catch a hang.
        for (int i = 0; i < 10000 && m_Page.TickCount() == before; ++i) {
            KwPlatformSettle({}, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The loop gives up after 10,000 rounds of at least 1 ms; this turns giving up into a
        // failure.
        ASSERT_GT(m_Page.TickCount(), before);
    }
    bool Enabled(int aId) { return ::IsWindowEnabled(m_Page.GetDlgItem(aId)) != FALSE; }

    // Members are destroyed in reverse order: the page before its parent and resources, and the
    // clock is let go last.
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{540, 360};
    CWizardAudioPanel m_Page;
};

TEST_F(WizardAudioPanelTest, WithoutAVoiceUserThePageIsDisabledAndHoldsNoEngine)
{
    struct
    {
        bool m_bEngine;
        // The user count as the page finds it with itself included: 1 means nobody else holds the
        // engine, so the page must release it and do without.
        int m_nUsers;
        int m_nDestroyed;
        const char* m_pszWarning;
    } const kCases[] = {
        {false, 0, 0, "WARN: CWizardAudioPanel::OnInitDialog, Error can not create the voice enginer. "},
        {true, 1, 1, nullptr}, // the page would be its first user: released at once
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nUsers);
        m_Voice.m_nUsers = c.m_nUsers;
        m_Voice.m_nDestroyed = 0;
        VoiceDouble() = c.m_bEngine ? &m_Voice : nullptr;
        // The probe has to exist before CreatePage, because the warning is logged while the page
        // is being created.
        CKwTestLogProbe log;
        CWizardAudioPanel page;
        ASSERT_TRUE(page.CreatePage(m_Parent.m_hWnd));
        EXPECT_FALSE(page.HasEngine());
        EXPECT_EQ(m_Voice.m_nDestroyed, c.m_nDestroyed);
        for (int id : {3601, 3603, 3612, 3783, 3784, 3505, 3610, 3838}) {
            EXPECT_FALSE(::IsWindowEnabled(page.GetDlgItem(id))) << id;
        }
        if (c.m_pszWarning != nullptr) {
            EXPECT_EQ(log.CountContaining(c.m_pszWarning), 1u);
        }
        // Apply on a page without an engine must not record a device choice: the change mark reads
        // 0 and no microphone name is stored.
        page.Apply();
        EXPECT_EQ(Crudini("AVsetting", "AudioSettingChanged"), "0");
        EXPECT_EQ(Crudini("AVsetting", "CurrentWaveInName"), "");
        page.DestroyWindow();
        EXPECT_EQ(m_Voice.m_nDestroyed, c.m_nDestroyed) << "nothing more to release";
    }
}

TEST_F(WizardAudioPanelTest, DeviceLinesMoveTheEngineToTheDeviceTheyShow)
{
    // Stored before Open because the page reads them when it is created: output 2 is HDMI,
    // microphone 1 is Headset Mic.
    Set("AVsetting", "CurrentWaveOutIndex", 2);
    Set("AVsetting", "CurrentWaveInIndex", 1);
    Open();
    EXPECT_EQ(::SendDlgItemMessageA(m_Page.m_hWnd, 3601, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendDlgItemMessageA(m_Page.m_hWnd, 3603, CB_GETCURSEL, 0, 0), 1);
    Choose(3601, 2); // the line already chosen: the engine is left alone
    EXPECT_TRUE(m_Voice.Take().empty());
    Choose(3601, 0);
    // IVESetSoundDevices takes the microphone first and the output second, so "1 0" keeps Headset
    // Mic and moves to Speakers. Playout is stopped before the switch and started again afterwards
    // on 0 to 3.
    const std::vector<std::string> expected = {"IVEStopPlayout -1", "IVESetSoundDevices 1 0", "IVEStartPlayout 0",
                                               "IVEStartPlayout 1", "IVEStartPlayout 2",      "IVEStartPlayout 3"};
    EXPECT_EQ(m_Voice.Take(), expected);
    m_Page.Apply();
    // The file gets both index and name of each device. The microphone was not touched in this
    // test, yet its name is written too.
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveOutIndex"), "0");
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveOutName"), "Speakers");
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveInName"), "Headset Mic");
    EXPECT_EQ(Crudini("AVsetting", "AudioSettingChanged"), "1");
}

TEST_F(WizardAudioPanelTest, ADeviceWithoutALineNeverMovesTheEngineToTheWrongDevice)
{
    KwSoundTestDevice unnamed;
    unnamed.m_name = "";
    unnamed.m_capture = false;
    // All three outputs go, so that the unnamed device takes index 0 and line numbers and device
    // numbers drift apart by one.
    ASSERT_TRUE(KwSoundTestUnplug("Speakers"));
    ASSERT_TRUE(KwSoundTestUnplug("Headphones"));
    ASSERT_TRUE(KwSoundTestUnplug("HDMI"));
    ASSERT_TRUE(KwSoundTestPlug(unnamed)); // device 0: no name, no line
    KwSoundTestDevice headphones;
    headphones.m_name = "Headphones";
    headphones.m_capture = false;
    ASSERT_TRUE(KwSoundTestPlug(headphones)); // device 1, on line 0
    Open();
    ASSERT_EQ(::SendDlgItemMessageA(m_Page.m_hWnd, 3601, CB_GETCOUNT, 0, 0), 1);
    Choose(3601, 0);
    const std::vector<std::string> calls = m_Voice.Take();
    // calls[1] is read next; calls[0] is the stop that comes before the switch.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], "IVESetSoundDevices 0 1") << "line 0 shows device 1";
    m_Page.Apply();
    // The stored index is the device's, 1, not the line's, 0. Storing the line would pick the
    // unnamed device at the next opening.
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveOutIndex"), "1");
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveOutName"), "Headphones");
}

TEST_F(WizardAudioPanelTest, ApplyThenCancelGoesBackToTheDevicesAndSettingsFoundAtOpening)
{
    // No settings are stored first, so the page opens on its defaults, and those are what Undo has
    // to bring back.
    Open();
    Choose(3603, 1);
    Choose(3831, 2);
    ::CheckDlgButton(m_Page.m_hWnd, 3835, BST_CHECKED);
    ::SendMessageA(m_Page.m_hWnd, WM_COMMAND, MAKEWPARAM(3835, BN_CLICKED), 0);
    m_Page.Apply();
    EXPECT_EQ(Crudini("AVsetting", "audioquality"), "2");
    EXPECT_EQ(Crudini("AVsetting", "Voip_SetAGC"), "1");
    EXPECT_EQ(Crudini("AVsetting", "CurrentWaveInIndex"), "1");
    // Drops the calls made by the choices and by Apply, leaving only those of Undo.
    m_Voice.Take();
    // Undo goes back to the values found at opening, not to those last applied: audioquality from
    // 2 to 1, Voip_SetAGC from 1 to 0, the microphone from 1 to 0.
    m_Page.Undo();
    const std::vector<std::string> calls = m_Voice.Take();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[1], "IVESetSoundDevices 0 0");
    for (const char* call : {"IVESetVolume 120 1", "IVESetVolume 200 0", "IVESetQuality 1", "IVESetAvSync 1",
                             "IVESetAGCStatus 0", "IVESetNRStatus 1", "IVESetECStatus 1", "IVESetVADStatus 0"}) {
        // Only the presence of these calls is checked, not their order; the device switch above is
        // the one call with a fixed place.
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    }
    // The file must agree with what the engine was told, including settings this test did not
    // touch, such as the volumes 120 and 200. The change mark returns to 0 as well.
    const std::map<std::string, std::string> kKeys = {{"CurrentWaveInIndex", "0"},
                                                      {"CurrentWaveOutIndex", "0"},
                                                      {"CurrentWaveInName", "Desk Mic"},
                                                      {"CurrentWaveOutName", "Speakers"},
                                                      {"AudioSettingChanged", "0"},
                                                      {"Voip_VolumeIn", "120"},
                                                      {"Voip_VolumeOut", "200"},
                                                      {"audioquality", "1"},
                                                      {"Voip_AVSync", "1"},
                                                      {"Voip_SetAGC", "0"},
                                                      {"Voip_SetDenoise", "1"},
                                                      {"Voip_SetEC", "1"},
                                                      {"Voip_SetVAD", "0"}};
    for (const auto& [key, value] : kKeys) {
        EXPECT_EQ(Crudini("AVsetting", key), value) << key;
    }
}

TEST_F(WizardAudioPanelTest, RecordingStopsAtTheFirstTickFrom15001MsAndThePlayButtonComesOn)
{
    Open();
    // There is nothing to play until the record button has been used.
    EXPECT_FALSE(Enabled(3784));
    Click(3783);
    ASSERT_TRUE(m_Page.IsRecording());
    EXPECT_EQ(m_Voice.Take(), std::vector<std::string>{"IVEStartRecordMicrophone " + m_strFolder + "/RecDate.dat"});
    EXPECT_FALSE(Enabled(3784)) << "not while recording";
    EXPECT_FALSE(Enabled(3612));
    // 150 ticks of 100 ms bring the elapsed time to exactly 15,000 ms, which is not yet past the
    // limit.
    for (int i = 0; i < 150; ++i) {
        Tick(); // 15,000 ms
    }
    EXPECT_TRUE(m_Page.IsRecording());
    // With this 1 ms and the 100 ms inside the next Tick, the clock ends at 15,101 ms.
    KwPlatformClockAdvance(1); // 15,001 ms: the next tick stops it
    Tick();
    EXPECT_FALSE(m_Page.IsRecording());
    EXPECT_EQ(m_Voice.Take(), std::vector<std::string>{"IVEStopRecordMicrophone"});
    EXPECT_TRUE(Enabled(3784));
}

TEST_F(WizardAudioPanelTest, APlaybackLastsTheFilesBytesOver320Times10Ms)
{
    KW_TEST_REQUIRE_TOOL("sox");
    const std::string wave = m_strFolder + "/wave.dll";
    // Raw output has no header, so the size follows from the sound alone: 1.2 s x 16,000 samples x
    // 2 bytes = 38,400 bytes.
    ASSERT_EQ(KwTestRunCommand({"sox", "-n", "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1", wave,
                                "synth", "1.2", "sine", "440"})
                  .status,
              0);
    const auto bytes = static_cast<int>(KwTestReadFile(wave).size());
    ASSERT_EQ(bytes, 38400); // 19,200 samples
    // The page takes the play call's result as a byte count. 320 bytes are 160 samples, or 10 ms;
    // 38,719 / 320 gives 120 whole blocks, hence 1,200 ms. With 320 more bytes instead of 319 it
    // would be 1,210.
    m_Voice.m_nPlayResult = bytes + 319; // a part of 10 ms counts for nothing
    Open();
    Click(3612);
    ASSERT_TRUE(m_Page.IsSpeakerTest());
    EXPECT_EQ(m_Page.PlaybackLength(), 1200u);
    // The record button stays off while the speaker test runs, so the two cannot overlap.
    EXPECT_FALSE(Enabled(3783));
    for (int i = 0; i < 12; ++i) {
        Tick();
    }
    EXPECT_TRUE(m_Page.IsSpeakerTest()) << "the tick at exactly 1,200 ms is not past the length";
    // The thirteenth tick, at 1,300 ms, is the first one past the length.
    Tick();
    EXPECT_FALSE(m_Page.IsSpeakerTest());
    EXPECT_EQ(m_Voice.Take().back(), "IVEStopPlayPCM 0");
}

TEST_F(WizardAudioPanelTest, AFailedPlaybackCountsAsRunningForOneTick)
{
    // Taken as a byte count this would be 31 blocks, or 310 ms. The page treats it as an error
    // instead, so the length is 0 and the first tick ends the playback; a wrong reading would
    // still be running after that tick.
    m_Voice.m_nPlayResult = 10001;
    Open();
    Click(3783); // a recording started ...
    // Under the manual clock no time passes between two clicks, so without this step the second
    // would count as a double click.
    KwPlatformClockAdvance(1000); // not a double click
    Click(3783); // ... and stopped
    ASSERT_TRUE(Enabled(3784)) << "the play button counts the use of the record button";
    // Created only now, so that it sees just the play attempt's log lines.
    CKwTestLogProbe log;
    Click(3784);
    EXPECT_TRUE(m_Page.IsPlayingRecording());
    EXPECT_EQ(m_Page.PlaybackLength(), 0u);
    EXPECT_EQ(log.CountContaining("ERROR: ClickMicPlay error."), 1u);
    // 100 ms is already past a length of 0, so the ordinary end-of-playback check clears the
    // state.
    Tick();
    EXPECT_FALSE(m_Page.IsPlayingRecording());
}

TEST_F(WizardAudioPanelTest, TheMeterLightsBarsByLevelAndAnyLevelOutside0To9IsFull)
{
    Open();
    Click(3783);
    HWND meter = m_Page.GetDlgItem(3518);
    RECT area{};
    ::GetWindowRect(meter, &area);
    ::MapWindowPoints(nullptr, m_Page.m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    const int w = area.right - area.left;
    // Three pixels above the lower edge, a row that crosses the bars whatever their colour.
    const int y = area.bottom - 3;
    // The colour of the bar n (from the left) after a level is drawn.
    auto bars = [&](int aLevel) {
        // Draws the level and then reads back one pixel per bar. Bars repeat every 6 pixels,
        // starting 1 pixel inside the meter, and x + 2 is the middle of each. The result is one
        // letter per bar, with a dot for an unlit one.
        m_Page.DrawLevel(aLevel);
        std::string text;
        HDC dc = ::GetDC(m_Page.m_hWnd);
        for (int x = area.left + 1; x + 4 < area.left + w - 1; x += 6) {
            const COLORREF c = ::GetPixel(dc, x + 2, y);
            text += c == RGB(0, 255, 0) ? 'g' : c == RGB(255, 255, 0) ? 'y' : c == RGB(255, 0, 0) ? 'r' : '.';
        }
        ::ReleaseDC(m_Page.m_hWnd, dc);
        return text;
    };
    const std::string empty = bars(0);
    // A meter too narrow for one bar would give an empty string, and the checks that follow would
    // pass without testing anything.
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.find_first_not_of('.'), std::string::npos);
    size_t lastLit = 0;
    for (int level = 1; level <= 9; ++level) {
        const std::string lit = bars(level);
        // The lit bars form one run from the left, so the first dot is their number; without a dot
        // all are lit.
        const size_t count = lit.find('.') == std::string::npos ? lit.size() : lit.find('.');
        // The lit width is w x level / 9, cut to whole pixels, and a bar that has begun counts as
        // lit. With w = 100 and level 5 that is 55 pixels and (55 + 5) / 6 = 10 bars. At level 9
        // it gives 17, more than the 16 that fit, hence the min.
        const int expected = (static_cast<int>(static_cast<float>(w * level) * 0.11111111f) + 5) / 6;
        EXPECT_EQ(count, std::min(lit.size(), static_cast<size_t>(expected))) << level << " " << lit;
        EXPECT_GE(count, lastLit);
        lastLit = count;
        // Green covers the first six tenths of the width. With w = 100 that is (60 - 1 + 5) / 6 =
        // 10 bars, so at level 5 all the lit bars are green and from level 6 on other colours
        // follow.
        EXPECT_EQ(lit.find_first_not_of('g'), std::min(count, static_cast<size_t>((6 * w / 10 - 1 + 5) / 6)))
            << "green first: " << lit;
    }
    const std::string full = bars(9);
    EXPECT_EQ(bars(12), full);
    EXPECT_EQ(bars(-1), full);
    // The comparisons with level 9 show that the out-of-range levels light the same bars; this
    // shows that the full meter reaches red.
    EXPECT_EQ(full.back(), 'r');
}

TEST_F(WizardAudioPanelTest, TwoMicrophonesCheckTheSelectedOneOrNone)
{
    struct
    {
        // The first pair is the selection the engine reports for each microphone, the second the
        // check state expected of its button.
        DWORD m_First, m_Second;
        UINT m_First1, m_Second1;
    } const kCases[] = {
        {1, 0, BST_CHECKED, BST_UNCHECKED}, {0, 1, BST_UNCHECKED, BST_CHECKED}, {0, 0, BST_UNCHECKED, BST_UNCHECKED}};
    m_Voice.m_nMics = 2;
    for (const auto& c : kCases) {
        // Set before CreatePage, as the page takes the selection from the engine while it is
        // created. A new page is made for each case for the same reason.
        m_Voice.m_dwSelected[0] = c.m_First;
        m_Voice.m_dwSelected[1] = c.m_Second;
        CWizardAudioPanel page;
        ASSERT_TRUE(page.CreatePage(m_Parent.m_hWnd));
        EXPECT_TRUE(page.HasTwoMics());
        EXPECT_EQ(::IsDlgButtonChecked(page.m_hWnd, 3789), c.m_First1);
        EXPECT_EQ(::IsDlgButtonChecked(page.m_hWnd, 3790), c.m_Second1);
        // A child of a hidden window counts as not visible, so the button is judged only when the
        // page itself is shown.
        EXPECT_TRUE(::IsWindowVisible(page.GetDlgItem(3790)) || !::IsWindowVisible(page.m_hWnd));
        page.DestroyWindow();
    }
}

// The page over the real voice engine, started as the voice component leaves it in a meeting (its devices chosen, the
// record channel sending), with a microphone that hears a tone.
class WizardRealVoiceTest : public WizardAudioPanelTest
{
protected:
    WizardRealVoiceTest()
    {
        // The base fixture has already plugged a Desk Mic; plugging the same name again gives that
        // device a 500 Hz tone with a peak of 8000.
        KwSoundTestDevice mic;
        mic.m_name = "Desk Mic";
        mic.m_source = KwSoundTestDevice::Source::Tone;
        mic.m_frequency = 500.0;
        mic.m_amplitude = 8000.0;
        KwSoundTestPlug(mic);
        const char* bin = std::getenv("KW_TEST_BIN_DIR");
        const std::string runtime = std::string(bin != nullptr ? bin : ".") + "/libdravort.so";
        RuntimePath().assign(runtime.begin(), runtime.end());
        EXPECT_TRUE(Zr_InitModuleFolder(FolderQuery));
        // Takes the recording double away, so that the page gets its engine the way it does in the
        // program.
        KwWizardSetVoiceEngineForTesting(nullptr, nullptr);
    }
    ~WizardRealVoiceTest() override
    {
        // The page uses the engine, so its window has to go before the engine is terminated. The
        // base destructor would do it too late, as it runs after this one.
        if (m_Page.m_hWnd != nullptr) {
            m_Page.DestroyWindow();
        }
        // Null when the test ended before the engine was created. The rest undoes the set-up in
        // reverse: sending, channel, engine.
        if (m_pEngine != nullptr) {
            m_pEngine->IVEStopSend(m_nRecord);
            m_pEngine->IVEDeleteRecordChannel(m_nRecord);
            m_pEngine->IVETerminate();
            DestroyIVoiceEngine(m_pEngine);
        }
    }
    // One level tick, and the mic's stream moved on by it: the engine's capture keeps up with the clock.
    void TickHeard()
    {
        // Read before the tick for the same reason as in Tick. If the stream does not move, the
        // loop ends without a failure of its own, and the missing sound shows up as too short a
        // recording.
        const uint64_t before = KwSoundTestFrames("Desk Mic");
        Tick();
        for (int i = 0; i < 10000 && KwSoundTestFrames("Desk Mic") == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    IVoiceEngine* m_pEngine = nullptr;
    int m_nRecord = -1;
};

TEST_F(WizardRealVoiceTest, TheRecordingHoldsFifteenSecondsOfWhatTheMicrophoneHeard)
{
    KW_TEST_REQUIRE_TOOL("sox");
    // This call reports success as 1, whereas the engine's own methods below return 0. Creating
    // the engine here, before Open, makes the test its first user; a page that found itself the
    // only user would release it.
    ASSERT_EQ(CreateIVoiceEngine(nullptr, &m_pEngine), 1);
    ASSERT_EQ(m_pEngine->IVEInit(CODEC_ENGINE_VXWC, nullptr), 0);
    ASSERT_EQ(m_pEngine->IVESetSoundDevices(0, 0), 0);
    // The channel must exist and be sending before the page records, because the microphone's
    // sound reaches the file through the running engine.
    m_nRecord = m_pEngine->IVECreateRecordChannel();
    ASSERT_GE(m_nRecord, 0);
    ASSERT_EQ(m_pEngine->IVEStartSend(m_nRecord), 0);
    ASSERT_EQ(m_pEngine->IVESetRecordStatus(0), 0);
    Open();
    Click(3783);
    ASSERT_TRUE(m_Page.IsRecording());
    for (int i = 0; i < 150; ++i) {
        TickHeard();
    }
    KwPlatformClockAdvance(1);
    Tick();
    ASSERT_FALSE(m_Page.IsRecording());
    // The file has no header, so sox is told the format. The path is handed to the shell as $0
    // rather than pasted into the command, which keeps blanks in it harmless.
    const std::string file = m_strFolder + "/RecDate.dat";
    // sox writes its figures to the error stream.
    const KwTestCommandResult stat =
        KwTestRunCommand({"sh", "-c", "sox -t raw -r 16000 -e signed -b 16 -c 1 \"$0\" -n stat 2>&1", file});
    ASSERT_EQ(stat.status, 0) << stat.output;
    // Finds a figure by its label in sox's output; the labels must match sox's spelling, inner
    // blanks included. A missing label gives -1, which fails the lower bound on the length and
    // both of the nearness checks.
    auto value = [&](const std::string& aName) {
        const size_t at = stat.output.find(aName + ":");
        return at == std::string::npos ? -1.0 : std::atof(stat.output.c_str() + at + aName.size() + 1);
    };
    // Blocks still on their way when the tick stopped it may be missing; never more than the 15.1 s the clock moved.
    EXPECT_GT(value("Length (seconds)"), 14.5) << stat.output;
    // 150 ticks, 1 ms and one more tick make 15,101 ms.
    EXPECT_LE(value("Length (seconds)"), 15.11) << stat.output;
    // sox only estimates the frequency, hence a tolerance of 25 Hz.
    EXPECT_NEAR(value("Rough   frequency"), 500.0, 25.0) << stat.output;
    // sox gives amplitudes as a fraction of full scale: 8000 / 32768 is about 0.244.
    EXPECT_NEAR(value("Maximum amplitude"), 8000.0 / 32768.0, 0.02) << stat.output;
}

} // namespace
