// The engine's reactions to sound devices that come and go, and to the system's volume.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AudioDev.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundBackend.h"
#include "KwSoundDeviceNotify.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "MixingChannel.h"
#include "RecordChannel.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

// Stands for the runtime's notify window: device changes go on to the engine.
LRESULT CALLBACK ForwardProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // Only device changes are passed on. Other messages, those of window creation included, need
    // the default handling.
    if (aMessage == WM_DEVICECHANGE)
        return SoundEngine_NotifyProc(aMessage, aWParam, aLParam);
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// An engine on the test devices: a microphone, a speaker and a headset microphone that the tests unplug.
class SoundEngineEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwSoundUseTestDevices();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ForwardProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SoundEngineEventsTestWindow";
        // Each test registers the class again and the result is not looked at: a class left by an
        // earlier test serves as well, and the check on the window below catches a real failure.
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, "SoundEngineEventsTestWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
        // The window has to be in place before Initialize, so that the engine's registration for
        // device changes goes to it.
        SoundEngine_SetNotifyWindowForTesting(m_window);
        KwSoundTestDevice mic;
        mic.m_name = "mic";
        mic.m_source = KwSoundTestDevice::Source::Tone;
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        KwSoundTestDevice headset;
        headset.m_name = "headset";
        ASSERT_TRUE(KwSoundTestPlug(mic));
        ASSERT_TRUE(KwSoundTestPlug(speaker));
        ASSERT_TRUE(KwSoundTestPlug(headset));
        // Capturing starts before the engine exists; tests drop the lines they do not want by
        // calling TakeEngineLines before the step they examine.
        KwPlatformDebugCaptureStart();
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, SE_CODEC_PCMA, 1, 0}), 0);
    }
    void TearDown() override
    {
        // The engine goes first, while its window and the test devices are still there.
        if (SoundEngine_GetInstance())
            m_engine->Destroy();
        KwPlatformDebugCaptureStop();
        SoundEngine_SetNotifyWindowForTesting(nullptr);
        DestroyWindow(m_window);
        KwSoundSetBackend(nullptr);
    }
    SoundEngine* Engine() { return static_cast<SoundEngine*>(m_engine); }

    CKwTestClockHeld m_clock;
    HWND m_window = nullptr;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

TEST_F(SoundEngineEventsTest, RemovalWhileCapturingAndPlayingStopsReopensAndRestartsAll)
{
    int result = 0;
    ASSERT_EQ(m_engine->CreateRecordChannel(7), 0);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 2);
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 3);
    ASSERT_EQ(m_engine->Start(0), 0);
    ASSERT_EQ(m_engine->Start(1), 0);
    // Channel 3 is created but left idle, so the test can tell a restart of the playing channels
    // from a restart of all that exist.
    ASSERT_EQ(m_engine->Start(2), 0);
    // Forgets the three starts above, so that the list holds only what the re-opening reports.
    m_sink.started.clear();
    TakeEngineLines();

    // The removal reaches the engine through its registration for the audio device class.
    ASSERT_TRUE(KwSoundTestUnplug("headset", true));
    std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(CountLines(lines, "SoundEngine::OnAudioSrcChanged(PlugIn = 0)"), 1);
    // Stops and starts are reported differently: capture stops as 0 and all playback as a single
    // -2, while each restarted channel is named on its own.
    EXPECT_EQ(m_sink.stopped, (std::vector<int>{0, -2}));
    EXPECT_EQ(m_sink.started, (std::vector<int>{0, 1, 2})) << "capture and the two playing channels, not 3";
    EXPECT_EQ(m_engine->GetChannelStatus(0), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(1), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(2), SE_STATUS_RUNNING);
    EXPECT_EQ(m_engine->GetChannelStatus(3), SE_STATUS_NOT_RUNNING);
    // A count of 2 would mean that the re-opening took the device without releasing it, which
    // would keep it open after the engine lets go.
    EXPECT_EQ(SoundEngine_GetDevice()->References(), 1) << "the re-opening's own use given back";

    m_sink.started.clear();
    m_sink.stopped.clear();
    KwSoundTestDevice headset;
    headset.m_name = "headset";
    ASSERT_TRUE(KwSoundTestPlug(headset, true));
    lines = TakeEngineLines();
    EXPECT_EQ(CountLines(lines, "SoundEngine::OnAudioSrcChanged(PlugIn = 1)"), 1);
    EXPECT_TRUE(m_sink.started.empty() && m_sink.stopped.empty()) << "an arrival changes nothing";
}

TEST_F(SoundEngineEventsTest, OtherDeviceMessagesOnlyLog)
{
    DEV_BROADCAST_DEVICEINTERFACE_W audio{};
    audio.dbcc_size = sizeof(audio);
    audio.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    audio.dbcc_classguid = KSCATEGORY_AUDIO;
    DEV_BROADCAST_DEVICEINTERFACE_W other = audio;
    // One flipped bit makes a class id that is not the audio one, while the rest of the record
    // stays valid.
    other.dbcc_classguid.Data1 ^= 1;
    // A bare header whose device type is not DBT_DEVTYP_DEVICEINTERFACE, so there is no class id
    // behind it to read.
    DEV_BROADCAST_HDR port{sizeof(DEV_BROADCAST_HDR), 3, 0};
    struct Case
    {
        WPARAM event;
        const void* record;
        const char* line;
    };
    // Each case fails a different check: an event without a record, a record of another type,
    // another class id, and an audio record whose event is neither arrival nor removal. The 32772
    // in the second line is DBT_DEVICEREMOVECOMPLETE, 0x8004, in decimal.
    const Case cases[] = {
        {DBT_DEVNODES_CHANGED, nullptr,
         "SoundEngine::OnDeviceChannged: message's type is not right, wParam is DBT_DEVNODES_CHANGED."},
        {DBT_DEVICEREMOVECOMPLETE, &port,
         "SoundEngine::OnDeviceChannged: message's type is not right, wParam:32772, lParam:"},
        {DBT_DEVICEREMOVECOMPLETE, &other, "SoundEngine::OnDeviceChannged: message's class id is not match."},
        {0x8001, &audio, "SoundEngine::OnDeviceChannged: message's type is not device plus in or out."},
    };
    ASSERT_EQ(m_engine->CreateRecordChannel(7), 0);
    ASSERT_EQ(m_engine->Start(0), 0);
    // The start of channel 0 is dropped here, so the lists must still be empty after all the
    // messages.
    m_sink.started.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Empties the captured lines, so the count below covers this message only.
        TakeEngineLines();
        // SendMessageA returns after the window procedure has run, so the engine's line is already
        // there to be taken.
        SendMessageA(m_window, WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(c.record));
        std::vector<std::string> lines = TakeEngineLines();
        ASSERT_EQ(lines.size(), 1u);
        // The expected text must begin at the first "SoundEngine::" of the line, which allows a
        // prefix before it. If neither were found the two positions would be equal as well, so the
        // next check is needed too.
        EXPECT_EQ(lines[0].find(c.line), lines[0].find("SoundEngine::"));
        EXPECT_NE(lines[0].find(c.line), std::string::npos);
    }
    EXPECT_TRUE(m_sink.started.empty() && m_sink.stopped.empty());
    EXPECT_EQ(m_engine->GetChannelStatus(0), SE_STATUS_RUNNING);
}

TEST_F(SoundEngineEventsTest, MicrophoneVolumeFromTheSystemSeedsTheGainControl)
{
    // Called directly, because the test window forwards only device changes. The first argument
    // selects the microphone with 1 and the output with 0, the second is the volume.
    SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 1, 30);
    EXPECT_EQ(Engine()->InputVolume(), 30);
    SoundEngine_NotifyProc(SE_WM_SYS_VOLUME, 0, 70);
    EXPECT_EQ(Engine()->InputVolume(), 30) << "the output's volume is not the microphone's";
    // Indexing from the end allows for volumes reported before these two; with fewer than two
    // entries size() - 2 would wrap around.
    ASSERT_GE(m_sink.volumes.size(), 2u);
    EXPECT_EQ(m_sink.volumes[m_sink.volumes.size() - 2], std::make_pair(1, 30));
    EXPECT_EQ(m_sink.volumes.back(), std::make_pair(0, 70));
}

} // namespace
