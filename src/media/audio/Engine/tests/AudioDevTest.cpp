/*
 * Checks device numbering, change detection and format search in AudioDev against simulated sound
 * devices, and then the device manager on top of the running engine. AudioDevTest installs the
 * test backend before each test; tests plug in devices, whose order decides their wave numbers,
 * and query an AudioDev about them. Error paths are checked through the captured debug log as well
 * as the return value. The manager test uses SoundEngineFixture instead, because the manager works
 * on the engine's shared device record.
 */
#include "AudioDev.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioDevManager.h"
#include "KwPlatformDebug.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "SoundEngineModule.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineTestKit.h"

namespace {

// Sets only name and direction; tests adjust formats, channels or the preferred mark on the
// returned copy before plugging it in.
KwSoundTestDevice Device(const std::string& aName, bool aCapture)
{
    KwSoundTestDevice device;
    device.m_name = aName;
    device.m_capture = aCapture;
    return device;
}

// The last two fields must agree with the first ones: mono at 16000 Hz gives a block of 2 bytes
// and 32000 bytes per second.
WAVEFORMATEX Pcm(WORD aChannels, DWORD aRate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = aChannels;
    format.nSamplesPerSec = aRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(aChannels * 2);
    format.nAvgBytesPerSec = aRate * format.nBlockAlign;
    return format;
}

// The backend, the system flags and the log capture are process-wide. SetUp sets the flags to (1,
// 1) each time, so a test that ends with (1, 0) does not affect the next one on this fixture.
// TearDown stops the capture and takes the test backend out again.
class AudioDevTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwSoundUseTestDevices();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        KwPlatformDebugCaptureStop();
        KwSoundSetBackend(nullptr);
    }
};

TEST_F(AudioDevTest, NumbersCountTheMapperFirstAndOutOfRangeIsTheMapper)
{
    // Device numbers are the wave number plus one, with 0 for the mapper. Mic A is wave device 0
    // and number 1; Mic B is wave device 1 and number 2. The counts include the mapper, hence 3
    // inputs for two microphones.
    ASSERT_TRUE(KwSoundTestPlug(Device("Mic A", true)));
    KwSoundTestDevice preferred = Device("Mic B", true);
    preferred.m_preferred = true;
    ASSERT_TRUE(KwSoundTestPlug(preferred));
    ASSERT_TRUE(KwSoundTestPlug(Device("Speaker", false)));

    AudioDev device;
    ASSERT_EQ(device.Init(), 0);
    EXPECT_EQ(device.InputNumber(), 2) << "the preferred device, one past its wave number";
    EXPECT_EQ(device.InputDeviceId(), 1);
    EXPECT_EQ(device.OutputNumber(), 1);
    EXPECT_EQ(device.DeviceRate(), 16000);
    EXPECT_EQ(device.GetDeviceCount(AUDIODEV_KIND_RECORD), 3);
    EXPECT_EQ(device.GetDeviceCount(AUDIODEV_KIND_PLAYBACK), 2);
    EXPECT_EQ(device.GetDeviceCount(3), 0);

    AudioDeviceInfo info = device.GetDeviceInfo(AUDIODEV_KIND_RECORD, 2);
    EXPECT_STREQ(info.name, "Mic B");
    EXPECT_EQ(info.kind, AUDIODEV_KIND_RECORD);
    EXPECT_EQ(info.current, 1);
    info = device.GetDeviceInfo(AUDIODEV_KIND_RECORD, 1);
    EXPECT_STREQ(info.name, "Mic A");
    EXPECT_EQ(info.current, 0);
    EXPECT_EQ(device.GetDeviceInfo(AUDIODEV_KIND_RECORD, 0).kind, AUDIODEV_KIND_RECORD) << "the mapper's entry";
    // Empties the log, so that the searches below see only what the two failing calls write.
    KwPlatformDebugCaptureTake();
    // A failed lookup returns the empty record, recognisable by kind 0. The mapper's entry is a
    // real one and carries the kind asked for.
    EXPECT_EQ(device.GetDeviceInfo(AUDIODEV_KIND_RECORD, 7).kind, 0);
    EXPECT_EQ(device.GetDeviceInfo(5, 1).kind, 0);
    std::string log = KwPlatformDebugCaptureTake();
    EXPECT_NE(log.find("Error: AudioDev::GetDeviceInfo(Record, 7): failed to get DevCaps, err = 2"), std::string::npos);
    EXPECT_NE(log.find("Error: AudioDev::GetDeviceInfo(Unknown, 1): Invalid parameter."), std::string::npos);

    // An out-of-range number is no error: the call returns 0 and falls back to the mapper, whose
    // device id is -1. Input and output are judged separately, so 9 sends the input to the mapper
    // here and -3 does the same for the output below.
    EXPECT_EQ(device.SetDefaultAudioDevice(9, 1), 0);
    EXPECT_EQ(device.InputNumber(), 0);
    EXPECT_EQ(device.InputDeviceId(), -1) << "the wave mapper";
    EXPECT_EQ(device.SetDefaultAudioDevice(2, -3), 0);
    EXPECT_EQ(device.InputDeviceId(), 1);
    EXPECT_EQ(device.OutputNumber(), 0);

    // The flags are changed before the second AudioDev is created and initialised, and that object
    // then reports 48000 instead of 16000.
    SoundEngine_SetSystemFlagsForTesting(1, 0);
    AudioDev older;
    ASSERT_EQ(older.Init(), 0);
    EXPECT_EQ(older.DeviceRate(), 48000);
}

TEST_F(AudioDevTest, TheSameDeviceUnderAnotherNumberIsNoChangeOnVistaAndLater)
{
    ASSERT_TRUE(KwSoundTestPlug(Device("USB headset", true)));
    KwSoundTestDevice mic = Device("Microphone", true);
    mic.m_preferred = true;
    ASSERT_TRUE(KwSoundTestPlug(mic));
    AudioDev device;
    ASSERT_EQ(device.Init(), 0);
    ASSERT_EQ(device.InputNumber(), 2);
    // The headset leaves: the microphone is device 1 now.
    ASSERT_TRUE(KwSoundTestUnplug("USB headset"));
    // Number 1 now means the same microphone that was number 2, so a changed number alone does not
    // count.
    EXPECT_FALSE(device.InputChanges(1));
    ASSERT_TRUE(KwSoundTestPlug(Device("Webcam", true)));
    // Number 2 is the number the microphone had at Init, yet it now names the webcam and must
    // count as a change. A true result also records the new device, so asking twice gives a
    // different answer and the call cannot be used as a plain query.
    EXPECT_TRUE(device.InputChanges(2));
    EXPECT_FALSE(device.InputChanges(2)) << "the change was recorded";

    SoundEngine_SetSystemFlagsForTesting(1, 0);
    AudioDev older;
    ASSERT_EQ(older.Init(), 0);
    EXPECT_TRUE(older.InputChanges(2)) << "before Vista only the numbers count";
    EXPECT_FALSE(older.InputChanges(older.InputNumber()));
}

TEST_F(AudioDevTest, FormatSearchFallsBackOnChannelsThenRatesOfTheDeviceAskedFor)
{
    // Each row describes a simulated device and the format the search must settle on. In the first
    // row the capabilities say 1 channel and the hardware count says 2, and the hardware count
    // wins. In the last row the query takes any channel count at 16000 Hz, and mono is found
    // although the capabilities say 2.
    struct Case
    {
        const char* what;
        DWORD formats;
        WORD channels;
        DWORD maxChannels;
        DWORD acceptedRate; // the only rate the format query takes, 0 for any
        WORD acceptedChannels;
        DWORD rate;
        WORD found;
    } cases[] = {
        // Rate 1: the query takes nothing, only the capabilities answer.
        {"hardware channels first", WAVE_FORMAT_48M16 | WAVE_FORMAT_48S16, 1, 2, 1, 0, 48000, 2},
        {"the capabilities' channels without a hardware count", WAVE_FORMAT_48M16 | WAVE_FORMAT_48S16, 1, 0, 1, 0,
         48000, 1},
        {"stereo when the capabilities say 0", WAVE_FORMAT_48S16, 0, 0, 1, 0, 48000, 2},
        {"44.1 kHz from the capabilities", WAVE_FORMAT_4M16, 1, 0, 1, 0, 44100, 1},
        {"queried when no bit settles it", 0, 2, 0, 32000, 2, 32000, 2},
        {"mono asked before stereo", 0, 2, 0, 16000, 0, 16000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both searches ask for device 0, so each case starts with a fresh device list.
        KwSoundUseTestDevices();
        // An input and an output device get the same rules, so both searches must reach the same
        // answer.
        for (bool capture : {true, false}) {
            KwSoundTestDevice device = Device(capture ? "in" : "out", capture);
            device.m_formats = c.formats;
            device.m_channels = c.channels;
            device.m_maxChannels = c.maxChannels;
            // The predicate is stored with the device and may run after this iteration's names are
            // gone, so it captures its own copy of the case.
            Case rule = c;
            device.m_accepts = [rule](const WAVEFORMATEX& aFormat) {
                return (rule.acceptedRate == 0 || aFormat.nSamplesPerSec == rule.acceptedRate) &&
                       (rule.acceptedChannels == 0 || aFormat.nChannels == rule.acceptedChannels);
            };
            ASSERT_TRUE(KwSoundTestPlug(device));
        }
        AudioDev dev;
        WAVEFORMATEX in{};
        WAVEFORMATEX out{};
        ASSERT_TRUE(dev.FindInputFormat(&in, 0));
        ASSERT_TRUE(dev.FindOutputFormat(&out, 0));
        // The block size is checked too, since it must follow the channel count that was found: 2
        // bytes for mono, 4 for stereo.
        for (const WAVEFORMATEX* found : {&in, &out}) {
            EXPECT_EQ(found->nSamplesPerSec, c.rate);
            EXPECT_EQ(found->nChannels, c.found);
            EXPECT_EQ(found->wBitsPerSample, 16);
            EXPECT_EQ(found->nBlockAlign, c.found * 2);
        }
    }
}

// The output search once asked the input device of the same number.
TEST_F(AudioDevTest, OutputFormatSearchAsksTheOutputDevice)
{
    KwSoundTestDevice in = Device("in", true);
    // Without capability bits the search has to query the device. Both devices are number 0 of
    // their direction but accept different rates, so the rate found tells which one was asked.
    in.m_formats = 0;
    in.m_accepts = [](const WAVEFORMATEX& aFormat) { return aFormat.nSamplesPerSec == 16000; };
    KwSoundTestDevice out = Device("out", false);
    out.m_formats = 0;
    out.m_accepts = [](const WAVEFORMATEX& aFormat) { return aFormat.nSamplesPerSec == 32000; };
    ASSERT_TRUE(KwSoundTestPlug(in));
    ASSERT_TRUE(KwSoundTestPlug(out));
    AudioDev dev;
    WAVEFORMATEX found{};
    ASSERT_TRUE(dev.FindOutputFormat(&found, 0));
    EXPECT_EQ(found.nSamplesPerSec, 32000u);
    ASSERT_TRUE(dev.FindInputFormat(&found, 0));
    EXPECT_EQ(found.nSamplesPerSec, 16000u);

    KwPlatformDebugCaptureTake();
    // 16000 Hz is a rate the input device takes and the output device does not, so this fails only
    // if the output is asked. The next call uses an accepted format on a device id that does not
    // exist, and the log must give that different reason.
    EXPECT_FALSE(dev.QueryOutputFormatSupported(Pcm(1, 16000), 0));
    EXPECT_FALSE(dev.QueryInputFormatSupported(Pcm(1, 16000), 5));
    std::string log = KwPlatformDebugCaptureTake();
    EXPECT_NE(log.find("Error: AudioDev::QueryOutputFormatSupported(Rate = 16000, ChannelNum = 1, BitsPerSample = 16): "
                       "Attempted to open with an unsupported waveform-audio format."),
              std::string::npos);
    EXPECT_NE(log.find("Error: AudioDev::QueryInputFormatSupported(Rate = 16000, ChannelNum = 1, BitsPerSample = 16): "
                       "Specified device identifier is out of range."),
              std::string::npos);
}

using AudioDevManagerTest = SoundEngineFixture;

TEST_F(AudioDevManagerTest, ManagerWorksOnTheOneDeviceRecordWithoutAMixer)
{
    // The manager is created and used before Initialize, so volume, microphone and option calls
    // must cope with an engine that has not been initialised.
    auto* manager = static_cast<IAudioDevManager*>(CreateAudioDevManager(0x10000));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetVolume(1), 95);
    EXPECT_EQ(manager->GetVolume(0), 95);
    EXPECT_EQ(manager->GetDeviceMicphoneCount(), 0);
    EXPECT_EQ(manager->SelectDefaultMicphone(0), 8200);
    // Options 4 and 5 set the input-off and output-off marks in the record that
    // SoundEngine_GetDevice returns, which shows that the manager keeps no copy of its own. Here a
    // non-zero result means accepted, and the unknown option 6 gives 0.
    EXPECT_TRUE(manager->SetOption(4, 1));
    EXPECT_TRUE(SoundEngine_GetDevice()->InputOff());
    EXPECT_TRUE(manager->SetOption(5, 1));
    EXPECT_TRUE(SoundEngine_GetDevice()->OutputOff());
    EXPECT_TRUE(manager->SetOption(4, 0));
    EXPECT_FALSE(SoundEngine_GetDevice()->InputOff());
    EXPECT_FALSE(manager->SetOption(6, 1));
    ASSERT_EQ(Initialize(), 0);
    EXPECT_EQ(manager->SetDefaultAudioDevice(0, 0), 0);
    // The manager holds a reference on the engine until this call, so it comes after the last use
    // of the manager.
    manager->Release();
}

} // namespace
