#include "SoundEngineLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "AudioDev.h"
#include "KwPlatformDebug.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundBackend.h"
#include "KwSoundMixerModel.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwUserWindows.h"
#include "Mixer_Api.h"
#include "Mixer_Vista.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"
#include "ZrLog.h"

namespace {

std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The library loaded under a system version profile and unloaded after each case; the engine objects' own state
// (flags, window, factory, text) is put back for the other tests of this program.
class SoundEngineLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nt = SoundEngine_IsNT();
        m_vista = SoundEngine_IsVistaOrLater();
        m_window = SoundEngine_GetNotifyWindow();
        SoundEngine_SetNotifyWindowForTesting(nullptr);
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        if (SoundEngine* engine = SoundEngine_GetInstance())
            engine->Destroy();
        SoundEngineLibrary_Detach();
        KwPlatformDebugCaptureStop();
        AudioDev_SetMixerFactory(nullptr);
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
        SoundEngine_SetSystemFlagsForTesting(m_nt, m_vista);
        SoundEngine_SetNotifyWindowForTesting(m_window);
        SoundEngine_BuildDescription(nullptr);
    }
    static void Load(DWORD aPlatform, DWORD aMajor, DWORD aMinor)
    {
        KwPlatformSetVersionProfile(aPlatform, aMajor, aMinor, 2600, "");
        SoundEngine_SetSystemFlagsForTesting(0, 0);
        SoundEngineLibrary_Attach();
    }

    int m_nt = 0;
    int m_vista = 0;
    HWND m_window = nullptr;
};

TEST_F(SoundEngineLibraryTest, EntryPointsWindowMixerChoiceAndVersionText)
{
    const std::string folder = [] {
        std::string pattern = ::testing::TempDir() + "soundengine-XXXXXX";
        return std::string(mkdtemp(pattern.data()));
    }();
    struct Case
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"one engine, a banner per call, the hidden window",
         [] {
             Load(VER_PLATFORM_WIN32_NT, 6, 1);
             ISoundEngine* first = SoundEngineLibrary_GetEngine();
             ISoundEngine* second = SoundEngineLibrary_GetEngine();
             ASSERT_NE(nullptr, first);
             EXPECT_EQ(first, second);
             EXPECT_EQ(2, CountLines(TakeEngineLines(),
                                     "+------------------SoundEngine API: GetISoundEngine------------------+"));
             HWND window = SoundEngine_GetNotifyWindow();
             ASSERT_TRUE(IsWindow(window));
             char name[32] = {};
             GetClassNameA(window, name, sizeof(name));
             EXPECT_STREQ("IRDADEGNTY", name);
             // Destroy forgets the engine: the next call makes a new one in the same window.
             first->Destroy();
             EXPECT_EQ(nullptr, SoundEngine_GetInstance());
             EXPECT_NE(nullptr, SoundEngineLibrary_GetEngine());
             EXPECT_EQ(window, SoundEngine_GetNotifyWindow());
             SoundEngineLibrary_Detach();
             EXPECT_FALSE(IsWindow(window));
             EXPECT_EQ(nullptr, SoundEngine_GetNotifyWindow());
         }},
        {"no memory for the mixer",
         [] {
             Load(VER_PLATFORM_WIN32_NT, 5, 1);
             AudioDev_SetMixerFactory([]() -> AudioMixer* { return nullptr; });
             EXPECT_EQ(nullptr, SoundEngineLibrary_GetEngine());
             EXPECT_EQ(nullptr, SoundEngine_GetInstance());
             EXPECT_EQ(nullptr, SoundEngine_GetDevice());
             EXPECT_EQ(1, CountLines(TakeEngineLines(), "API: GetISoundEngine: insufficient memory."));
             AudioDev_SetMixerFactory(SoundEngineLibrary_MakeMixer);
             EXPECT_NE(nullptr, SoundEngineLibrary_GetEngine());
         }},
        {"the mixer by system version",
         [] {
             struct Profile
             {
                 DWORD platform, major, minor;
                 int nt, vista;
                 bool endpoints;
             } profiles[] = {
                 {VER_PLATFORM_WIN32_NT, 5, 1, 1, 0, false},
                 {VER_PLATFORM_WIN32_NT, 6, 0, 1, 1, true},
                 {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, 0, false},
             };
             for (const Profile& p : profiles) {
                 SCOPED_TRACE(p.major * 100 + p.minor);
                 Load(p.platform, p.major, p.minor);
                 EXPECT_EQ(p.nt, SoundEngine_IsNT());
                 EXPECT_EQ(p.vista, SoundEngine_IsVistaOrLater());
                 AudioMixer* mixer = SoundEngineLibrary_MakeMixer();
                 ASSERT_NE(nullptr, mixer);
                 EXPECT_EQ(p.endpoints, dynamic_cast<Mixer_Vista*>(mixer) != nullptr);
                 EXPECT_EQ(!p.endpoints, dynamic_cast<Mixer_Api*>(mixer) != nullptr);
                 delete mixer;
             }
             // Neither version record readable: both flags stay 0.
             KwPlatformSetVersionFails(true, true);
             KwPlatformSetVersionFails(false, true);
             Load(VER_PLATFORM_WIN32_NT, 6, 1);
             KwPlatformSetVersionFails(true, false);
             KwPlatformSetVersionFails(false, false);
             EXPECT_EQ(0, SoundEngine_IsNT());
             EXPECT_EQ(0, SoundEngine_IsVistaOrLater());
         }},
        {"trace on, replaced, off",
         [&folder] {
             const std::string first = folder + "/first.log";
             const std::string second = folder + "/second.log";
             EXPECT_TRUE(SoundEngineLibrary_SetTraceFileName(first.c_str()));
             ZR_LOG_WRITE_A(ZrLogLevelInfo, "line-one");
             EXPECT_TRUE(SoundEngineLibrary_SetTraceFileName(second.c_str()));
             ZR_LOG_WRITE_A(ZrLogLevelInfo, "line-two");
             SoundEngineLibrary_SetTraceFileName(nullptr);
             ZR_LOG_WRITE_A(ZrLogLevelInfo, "line-three");
             const std::string a = ReadFile(first);
             const std::string b = ReadFile(second);
             EXPECT_NE(std::string::npos, a.find("line-one"));
             EXPECT_EQ(std::string::npos, a.find("line-two"));
             EXPECT_NE(std::string::npos, b.find("line-two"));
             EXPECT_EQ(std::string::npos, a.find("line-three"));
             EXPECT_EQ(std::string::npos, b.find("line-three"));
         }},
        {"version text with and without a record",
         [] {
             Load(VER_PLATFORM_WIN32_NT, 6, 1);
             EXPECT_STREQ("Vantorel Sound Engine 2.0.0.106 Build Date: 2009-01-06", SoundEngine_GetDescription());
             ISoundEngine* engine = SoundEngineLibrary_GetEngine();
             ASSERT_NE(nullptr, engine);
             EXPECT_STREQ(SoundEngine_GetDescription(), engine->GetVersion());
             const SoundEngineVersionRecord defaults = {kSoundEngineLibraryName, kSoundEngineLibraryVersion,
                                                        kSoundEngineLibraryBuildDate};
             const SoundEngineVersionRecord missing = {nullptr, nullptr, nullptr};
             const SoundEngineVersionRecord spaced = {"Host", "2, 0, 0, 106", "2012-03-04"};
             const std::string longName(200, 'n');
             const SoundEngineVersionRecord longer = {longName.c_str(), "1", "d"};
             SoundEngine_BuildDescriptionFrom(nullptr, defaults);
             EXPECT_STREQ("Vantorel Sound Engine 2.0.0.106 Build Date: 2009-01-06", SoundEngine_GetDescription());
             SoundEngine_BuildDescriptionFrom(&missing, defaults);
             EXPECT_STREQ("Vantorel Sound Engine  2.0.0.106 Build Date: 2009-01-06", SoundEngine_GetDescription());
             SoundEngine_BuildDescriptionFrom(&spaced, defaults);
             EXPECT_STREQ("Host 2.0.0.106 Build Date: 2012-03-04", SoundEngine_GetDescription());
             SoundEngine_BuildDescriptionFrom(&longer, defaults);
             EXPECT_EQ(std::string(longName, 0, 127), SoundEngine_GetDescription());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        if (SoundEngine* engine = SoundEngine_GetInstance())
            engine->Destroy();
        SoundEngineLibrary_Detach();
        AudioDev_SetMixerFactory(nullptr);
        (void)TakeEngineLines();
    }
    std::remove((folder + "/first.log").c_str());
    std::remove((folder + "/second.log").c_str());
    std::remove(folder.c_str());
}

// A window procedure whose windows cannot be made, as with no memory left.
LRESULT CALLBACK RefusingProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_CREATE) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(SoundEngineLibraryTest, ANotifyWindowThatCannotBeMadeGivesNoEngineAndOneApiErrorLine)
{
    Load(VER_PLATFORM_WIN32_NT, 6, 1);
    // The class is there already, with a procedure that refuses: the library's own registration fails quietly.
    WNDCLASSW refusing{};
    refusing.lpfnWndProc = RefusingProc;
    refusing.hInstance = GetModuleHandleA(nullptr);
    refusing.lpszClassName = u"IRDADEGNTY";
    ASSERT_NE(0, RegisterClassW(&refusing));
    (void)TakeEngineLines();
    EXPECT_EQ(nullptr, SoundEngineLibrary_GetEngine());
    EXPECT_EQ(nullptr, SoundEngine_GetNotifyWindow());
    EXPECT_EQ(nullptr, SoundEngine_GetInstance());
    const std::vector<std::string> lines = TakeEngineLines();
    EXPECT_EQ(1, CountLines(lines, "\"SoundEngine_CreateInternalNotifyWnd\" failed with error 0x80070008"))
        << ::testing::PrintToString(lines);
    // With the class the library's own again, the next call makes the window and the engine.
    ASSERT_NE(0, UnregisterClassW(u"IRDADEGNTY", GetModuleHandleA(nullptr)));
    EXPECT_NE(nullptr, SoundEngineLibrary_GetEngine());
    EXPECT_TRUE(IsWindow(SoundEngine_GetNotifyWindow()));
}

TEST_F(SoundEngineLibraryTest, MixingThreadNoticesReachTheEngineOnlyWithItInWParam)
{
    CKwTestClockHeld clock;
    KwSoundUseTestDevices();
    for (bool capture : {true, false}) {
        KwSoundTestDevice device;
        device.m_name = capture ? "mic" : "speaker";
        device.m_capture = capture;
        ASSERT_TRUE(KwSoundTestPlug(device));
    }
    Load(VER_PLATFORM_WIN32_NT, 6, 1);
    auto* engine = static_cast<SoundEngine*>(SoundEngineLibrary_GetEngine());
    ASSERT_NE(nullptr, engine);
    RecordingSink sink;
    ASSERT_EQ(0, engine->Initialize({&sink, SE_CODEC_PCMA, 1, 0}));
    HWND window = SoundEngine_GetNotifyWindow();
    const WPARAM self = reinterpret_cast<WPARAM>(static_cast<ISoundEngine*>(engine));
    struct Case
    {
        UINT message;
        WPARAM wParam;
        int restarts; // a notice of the mixing thread's failure starts the mixing again
    } cases[] = {
        {SE_WM_MIXING_THREAD_EXCEPT, self, 1},     {SE_WM_MIXING_THREAD_EXCEPT, 0, 0},
        {SE_WM_MIXING_THREAD_EXCEPT, self + 8, 0}, {SE_WM_MIXING_THREAD_EXCEPT - 1, self, 0},
        {SE_WM_INDICATE_THREAD_EXCEPT, self, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.message << " " << (c.wParam == self));
        (void)TakeEngineLines();
        EXPECT_EQ(0, SendMessageA(window, c.message, c.wParam, 0));
        EXPECT_EQ(c.restarts, CountLines(TakeEngineLines(), "MixingChannel::DoInitialize"));
        EXPECT_NE(nullptr, engine->Mixing());
    }
    engine->Destroy();
    SoundEngineLibrary_Detach();
    KwSoundSetBackend(nullptr);
}

// A card whose microphone is the recording source, for the gain control's volume messages.
struct MicCard
{
    std::shared_ptr<CKwSoundMixerModel> mixer = std::make_shared<CKwSoundMixerModel>("Card");
    DWORD micLevel = 0;

    MicCard()
    {
        DWORD record =
            mixer->AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", 2, MIXERLINE_TARGETTYPE_WAVEIN, 0);
        DWORD mic = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1);
        micLevel = mixer->AddControl(mic, MIXERCONTROL_CONTROLTYPE_VOLUME, "Mic Volume", 0, 65535, 20000, true);
        (void)mixer->AddList(record, MIXERCONTROL_CONTROLTYPE_MUX, "Source", {mic}, {true});
        DWORD speakers =
            mixer->AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", 2, MIXERLINE_TARGETTYPE_WAVEOUT, 0);
        (void)mixer->AddControl(speakers, MIXERCONTROL_CONTROLTYPE_VOLUME, "Master", 0, 65535, 65535);
        for (DWORD id : {record, mic, speakers})
            mixer->SetLineFlags(id, MIXERLINE_LINEF_ACTIVE);
    }
    LONG Level() const
    {
        std::vector<LONG> values;
        EXPECT_EQ(mixer->Get(micLevel, &values), MMSYSERR_NOERROR);
        return values.empty() ? -1 : values[0];
    }
};

TEST_F(SoundEngineLibraryTest, GainControlVolumeReachesTheMixerOnlyWhenItDiffersFromTheRememberedOne)
{
    KwSoundUseTestDevices();
    MicCard card;
    for (bool capture : {true, false}) {
        KwSoundTestDevice device;
        device.m_name = capture ? "mic" : "speaker";
        device.m_capture = capture;
        device.m_mixer = card.mixer;
        ASSERT_TRUE(KwSoundTestPlug(device));
    }
    Load(VER_PLATFORM_WIN32_NT, 5, 1);
    auto* engine = static_cast<SoundEngine*>(SoundEngineLibrary_GetEngine());
    ASSERT_NE(nullptr, engine);
    ASSERT_NE(nullptr, dynamic_cast<Mixer_Api*>(SoundEngine_GetDevice()->Mixer()));
    // Opening set the microphone to 95 and told the engine so.
    ASSERT_EQ(95, engine->InputVolume());
    HWND window = SoundEngine_GetNotifyWindow();
    ASSERT_EQ(MMSYSERR_NOERROR, card.mixer->Set(card.micLevel, {1000}));
    EXPECT_EQ(0, SendMessageA(window, WM_APP + 0x128, 95, 0));
    EXPECT_EQ(1000, card.Level());
    EXPECT_EQ(0, SendMessageA(window, WM_APP + 0x128, 40, 0));
    EXPECT_EQ(static_cast<LONG>(40 * 655.35), card.Level());
    engine->Destroy();
    SoundEngineLibrary_Detach();
    KwSoundSetBackend(nullptr);
}

} // namespace
