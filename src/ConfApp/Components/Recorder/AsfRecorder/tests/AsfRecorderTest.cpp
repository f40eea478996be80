/*
 * Records short ASF files with the real recorder, a simulated microphone and a clock that moves
 * only when a test advances it, then checks the files with ffprobe and ffmpeg. The fixture sets up
 * the device, a scratch folder and the parameters; Run moves time on step by step and waits for
 * the recorder's threads to catch up. The tests cover picture and sound content, pausing, the
 * answers in each state, failing Init, a missing device, a full disk, stopping during a tick and
 * the debug wave copy. A file is probed only after UnInit has completed it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CAsfRecorder.h"
#include "KwPlatformClock.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwSoundDirectSound.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestFfprobe.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// The recorder's answer to a call that its state does not allow, and to an Init that fails.
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);
constexpr DWORD kWidth = 320;
constexpr DWORD kHeight = 240;

// The presentation times (ms) of one stream's packets.
std::vector<long> PacketTimes(const std::string& aPath, const char* aStream)
{
    // ASF streams count time in milliseconds, so pts needs no conversion.
    std::map<std::string, std::string> packets =
        KwTestFfprobe({"-select_streams", aStream, "-show_entries", "packet=pts", aPath});
    std::vector<long> times;
    // The packets are numbered from 0; the first number without a pts ends the list.
    for (size_t i = 0; packets.count("packets.packet." + std::to_string(i) + ".pts"); ++i)
        times.push_back(std::stol(packets["packets.packet." + std::to_string(i) + ".pts"]));
    return times;
}

// A picture whose top and bottom differ: a horizontal gradient, a light band in the top quarter.
std::vector<BYTE> Upright()
{
    std::vector<BYTE> picture(kWidth * kHeight * 4);
    for (DWORD y = 0; y < kHeight; ++y) {
        for (DWORD x = 0; x < kWidth; ++x) {
            BYTE* p = &picture[(y * kWidth + x) * 4];
            // Rows 0 to 59 are the light band; below it the level climbs from 30 at the left edge
            // to 189 at the right, so no value overflows a byte.
            BYTE level = y < kHeight / 4 ? 220 : static_cast<BYTE>(30 + x / 2);
            p[0] = level;
            p[1] = static_cast<BYTE>(level / 2 + y / 4);
            p[2] = static_cast<BYTE>(255 - level);
            p[3] = 0;
        }
    }
    return picture;
}

// Row 0 of the result is row 239 of the picture, the order PutVideoFrame expects.
std::vector<BYTE> BottomUp(const std::vector<BYTE>& aUpright)
{
    std::vector<BYTE> flipped(aUpright.size());
    for (DWORD y = 0; y < kHeight; ++y)
        std::memcpy(&flipped[y * kWidth * 4], &aUpright[(kHeight - 1 - y) * kWidth * 4], kWidth * 4);
    return flipped;
}

// The fixture for all tests here. The held clock is its first member, so it is in place before the
// recorder is made and outlives it.
class AsfRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test devices come before the recorder, so that it can find no sound hardware but
        // this microphone.
        KwSoundUseTestDevices();
        KwSoundTestDevice mic;
        mic.m_name = "Mic";
        mic.m_source = KwSoundTestDevice::Source::Tone;
        mic.m_frequency = 440.0;
        mic.m_amplitude = 8000.0;
        ASSERT_TRUE(KwSoundTestPlug(mic));
        m_dir = KwTestMakeTempDir("asfrecorder");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        // The same file under two names: a native path for the tools and one with a backslash for
        // the recorder.
        m_path = m_dir + "/rec.asf";
        std::string windows = m_dir + "\\rec.asf";
        // Widening char by char is enough for an ASCII path. The array starts zeroed, which ends
        // the string.
        for (size_t i = 0; i < windows.size(); ++i)
            m_param.szFileName[i] = static_cast<WCHAR>(windows[i]);
        m_param.dwWidth = kWidth;
        m_param.dwHeight = kHeight;
        // The defaults would not do: neither the screen codec nor 8-bit sound can be encoded here,
        // and Init would fail.
        m_param.dwCodecType = CODEC_WMV2;
        m_param.dwSampleRate = 16000;
        m_param.dwBitsPerSample = 16;
        // The cast is needed for the progress counters, which IAsfRecorder does not have.
        m_recorder = static_cast<CAsfRecorder*>(CreateAsfRecorder());
        ASSERT_NE(nullptr, m_recorder);
    }
    void TearDown() override
    {
        // The recorder goes first, while the sound backend and the folder it writes to still
        // exist. The rest is undone here and not in the tests, so that it also happens after a
        // failed ASSERT.
        DeleteAsfRecorder(m_recorder);
        KwPlatformSetDiskFreeSpace(m_dir.c_str(), -1);
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_dir);
    }

    // Moves the clock aMs in steps of 250 ms, each time until the timer has ticked and, when asked, encoded a frame
    // and the captured sound has caught up with it. A paused step has only the tick to show for it.
    void Run(DWORD aMs, bool aFrames = true, bool aSound = true)
    {
        // Time is rounded up to whole steps: 4000 ms makes 16 of them, 1100 ms would make 5.
        for (DWORD done = 0; done < aMs; done += 250) {
            // The goals are read before the clock moves. Read afterwards, they could already
            // include the new tick, and the wait would be for one that cannot come while the clock
            // stands still.
            DWORD frames = m_recorder->FramesEncoded() + (aFrames ? 1 : 0);
            // A step of 250 ms is two capture blocks at the default 8 blocks a second.
            DWORD sound = m_recorder->SoundClock() + (aSound ? 250 : 0);
            DWORD ticks = m_recorder->Ticks() + 1;
            KwPlatformClockAdvance(250);
            ASSERT_TRUE(KwTestWaitWhileProgressing(
                [&] {
                    return m_recorder->FramesEncoded() >= frames && m_recorder->SoundClock() >= sound &&
                           m_recorder->Ticks() >= ticks;
                },
                [&] {
                    // The sum grows with any of the three counters, so slow encoding still counts
                    // as progress. A failed ASSERT leaves only Run; the test itself goes on.
                    return static_cast<long long>(m_recorder->FramesEncoded()) + m_recorder->SoundClock() +
                           m_recorder->Ticks();
                }))
                << "at " << done << " ms: frames " << m_recorder->FramesEncoded() << "/" << frames << ", sound "
                << m_recorder->SoundClock() << "/" << sound << ", ticks " << m_recorder->Ticks() << "/" << ticks;
        }
    }

    CKwTestClockHeld m_clock;
    std::string m_dir;
    std::string m_path;
    AsfRecordParam m_param;
    CAsfRecorder* m_recorder = nullptr;
};

} // namespace

TEST_F(AsfRecorderTest, TheCapturedToneAndTheBottomUpPictureComeOutAsTheyWentIn)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    m_param.dwFrameRate = 4; // a frame every 250 ms
    ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
    std::vector<BYTE> upright = Upright();
    std::vector<BYTE> frame = BottomUp(upright);
    // One frame is put before Start and never replaced, so each tick encodes the same picture and
    // even the first packet can be compared with it.
    ASSERT_EQ(S_OK, m_recorder->PutVideoFrame(frame.data(), static_cast<DWORD>(frame.size())));
    ASSERT_EQ(S_OK, m_recorder->Start());
    Run(4000);
    ASSERT_EQ(S_OK, m_recorder->UnInit());
    EXPECT_EQ(0, m_recorder->GetWriteResult());

    std::map<std::string, std::string> info =
        KwTestFfprobe({"-count_packets", "-show_entries",
                       "stream=codec_name,width,height,sample_rate,channels,nb_read_packets", m_path});
    EXPECT_EQ("wmv2", info["streams.stream.0.codec_name"]);
    EXPECT_EQ("320", info["streams.stream.0.width"]);
    EXPECT_EQ("wmav2", info["streams.stream.1.codec_name"]);
    EXPECT_EQ("16000", info["streams.stream.1.sample_rate"]);
    // 4000 ms at a frame every 250 ms makes 16 ticks; one frame fewer is tolerated.
    EXPECT_GE(std::stoi(info["streams.stream.0.nb_read_packets"]), 15);

    // The tone: 440 Hz from its zero crossings.
    KwTestCommandResult sound =
        KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-i", m_path, "-map", "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(0, sound.status);
    std::vector<int16_t> samples(sound.output.size() / 2);
    std::memcpy(samples.data(), sound.output.data(), samples.size() * 2);
    // At least 3 of the 4 seconds must have come through; this also keeps the trimmed range below
    // from wrapping.
    ASSERT_GT(samples.size(), 16000u * 3);
    size_t crossings = 0;
    double energy = 0;
    // A quarter of a second is left out at each end, where the codec's start and padding could
    // disturb the count.
    const size_t from = 4000;
    const size_t to = samples.size() - 4000;
    for (size_t i = from + 1; i < to; ++i) {
        // A sine changes sign twice in each period, so 440 Hz gives 880 crossings a second; hence
        // the division by 2 below.
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    const double seconds = (to - from) / 16000.0;
    EXPECT_NEAR(440.0, crossings / 2.0 / seconds, 5.0);
    // The level is checked as well, since faint noise could cross zero often enough too.
    EXPECT_GT(std::sqrt(energy / (to - from)), 2000.0); // about 8000 / sqrt(2)

    // The picture upright: PSNR against the upright source.
    const std::string reference = m_dir + "/reference.bgra";
    std::ofstream(reference, std::ios::binary).write(reinterpret_cast<const char*>(upright.data()), upright.size());
    const std::string stats = m_dir + "/psnr.log";
    // Both sides are converted to yuv420p first, so that the chroma lost by subsampling is not
    // held against the codec. Only the first frame is compared; upside down, the light band would
    // lie at the wrong end and spoil the match.
    ASSERT_EQ(
        0,
        KwTestRunCommand(
            {"ffmpeg",      "-v",       "error",
             "-i",          m_path,     "-f",
             "rawvideo",    "-pix_fmt", "bgra",
             "-video_size", "320x240",  "-i",
             reference,     "-lavfi",   "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr=stats_file=" + stats,
             "-frames:v",   "1",        "-f",
             "null",        "-"})
            .status);
    std::string log = KwTestReadFile(stats);
    size_t at = log.find("psnr_avg:");
    ASSERT_NE(std::string::npos, at) << log;
    // The number starts right behind the 9 characters of "psnr_avg:".
    EXPECT_GT(std::stod(log.substr(at + 9)), 30.0) << log;
}

TEST_F(AsfRecorderTest, FrameTimesStepAtTheRateAndAPauseIsCutOut)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    m_param.dwFrameRate = 4;
    ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
    // No picture was put: the ticks encode the frame buffer as it stands.
    ASSERT_EQ(S_OK, m_recorder->Start());
    Run(1000);
    ASSERT_EQ(S_OK, m_recorder->Pause(1));
    EXPECT_EQ(kAccessDenied, m_recorder->PutAudioData(reinterpret_cast<const BYTE*>("xx"), 2));
    const DWORD soundBefore = m_recorder->SoundClock();
    // 40 steps in which the timer goes on ticking, but neither a frame nor sound is waited for.
    Run(10000, false, false);
    EXPECT_EQ(soundBefore, m_recorder->SoundClock()); // no sound while paused
    ASSERT_EQ(S_OK, m_recorder->Pause(0));
    Run(1000, true, false);
    ASSERT_EQ(S_OK, m_recorder->UnInit());
    std::vector<long> times = PacketTimes(m_path, "v");
    // Four frames from the second before the pause and four from the one after it.
    ASSERT_GE(times.size(), 8u);
    // The pair on either side of the pause is checked like the others; with the pause counted it
    // would lie more than 10 seconds apart.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(250, times[i] - times[i - 1]) << i; // the paused span leaves no gap
    std::vector<long> sound = PacketTimes(m_path, "a");
    ASSERT_FALSE(sound.empty());
    // About 2 seconds were recorded, and the bound leaves half a second of slack. Sound stamped
    // with the paused time included would end beyond 10000.
    EXPECT_LT(sound.back(), 2500);
}

TEST_F(AsfRecorderTest, CallsAnswerAsTheStateAllows)
{
    EXPECT_EQ(kAccessDenied, m_recorder->PutVideoFrame(reinterpret_cast<const BYTE*>("x"), 1)); // idle
    ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
    EXPECT_EQ(kAccessDenied, m_recorder->PutAudioData(reinterpret_cast<const BYTE*>("xx"), 2)); // paused
    ASSERT_EQ(S_OK, m_recorder->Start());
    EXPECT_EQ(E_INVALIDARG, m_recorder->PutAudioData(nullptr, 2));
    EXPECT_EQ(E_INVALIDARG, m_recorder->PutAudioData(reinterpret_cast<const BYTE*>("xx"), 0));
    // 100 ms of sound, the length PutAudioData assumes: 1600 mono samples of 2 bytes at 16 kHz.
    std::vector<BYTE> pcm(3200);
    EXPECT_EQ(S_OK, m_recorder->PutAudioData(pcm.data(), static_cast<DWORD>(pcm.size())));
    struct Mute
    {
        int m_mute;
        HRESULT m_result;
    };
    // The calls build on each other. Only the change from sound to mute gives S_OK; muting again,
    // unmuting and calls that find the sound already on give E_FAIL.
    const Mute mutes[] = {{0, E_FAIL}, {1, S_OK}, {1, E_FAIL}, {0, E_FAIL}, {0, E_FAIL}};
    for (const Mute& m : mutes)
        EXPECT_EQ(m.m_result, m_recorder->SetVolume(m.m_mute, 50)) << m.m_mute;
    // Starting from 7 shows that both values are really written.
    DWORD audio = 7;
    DWORD video = 7;
    EXPECT_EQ(S_OK, m_recorder->GetBufferRemain(&audio, &video));
    EXPECT_EQ(0u, audio + video);
    AudioDeviceEntry devices[4];
    DWORD found = 0;
    EXPECT_EQ(S_OK, m_recorder->GetAudioDevices(devices, 4, &found));
    ASSERT_EQ(1u, found); // the primary entry is left out
    EXPECT_EQ(std::u16string(u"Mic"), std::u16string(devices[0].szDescription));

    // Init on a recorder that runs tears it down.
    {
        CKwTestLogProbe probe;
        EXPECT_EQ(kAccessDenied, m_recorder->Init(&m_param, nullptr));
        EXPECT_TRUE(probe.CountContaining("CAsfRecorder::Init() Already Running") > 0);
    }
    // Refused just as before the first Init: the recorder is idle again.
    EXPECT_EQ(kAccessDenied, m_recorder->PutVideoFrame(reinterpret_cast<const BYTE*>("x"), 1));
}

TEST_F(AsfRecorderTest, InitFailsWithoutAnEncoderForTheCodecOrTheSoundFormat)
{
    EXPECT_EQ(0, IsCodecAvailable(CODEC_MSS2)); // no screen encoder here
    EXPECT_EQ(1, IsCodecAvailable(CODEC_WMV2));
    EXPECT_EQ(0, IsCodecAvailable(static_cast<_CodecType>(2)));
    struct Case
    {
        DWORD m_codec;
        DWORD m_bits;
        DWORD m_rate;
    };
    // Each case spoils one thing only: the video codec, the sample size, the sample rate. The same
    // recorder serves all three, so a failed Init must leave it fit for the next.
    const Case cases[] = {{CODEC_MSS2, 16, 16000}, {CODEC_WMV2, 8, 16000}, {CODEC_WMV2, 16, 12345}};
    for (const Case& c : cases) {
        CKwTestLogProbe probe;
        m_param.dwCodecType = c.m_codec;
        m_param.dwBitsPerSample = c.m_bits;
        m_param.dwSampleRate = c.m_rate;
        EXPECT_EQ(kAccessDenied, m_recorder->Init(&m_param, nullptr)) << c.m_codec << " " << c.m_bits;
        EXPECT_TRUE(probe.CountContaining("CAsfRecorder::CreateEncoder() Failed") > 0);
    }
}

TEST_F(AsfRecorderTest, ACaptureDeviceThatCannotOpenLeavesAnEmptySoundStream)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    m_param.guidCaptureDevice.Data1 = 0x1234; // no such device
    CKwTestLogProbe probe;
    // Init succeeds all the same: a device that does not open is logged, and the sound stream
    // stays in the file without packets.
    ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
    EXPECT_TRUE(probe.CountContaining("CAsfRecorder::ASf Record ConnetFilter failed") > 0);
    ASSERT_EQ(S_OK, m_recorder->Start());
    // Sound must not be waited for here, as its clock never moves without a capture device.
    Run(1000, true, false);
    ASSERT_EQ(S_OK, m_recorder->UnInit());
    std::map<std::string, std::string> info =
        KwTestFfprobe({"-count_packets", "-show_entries", "stream=codec_name,nb_read_packets", m_path});
    EXPECT_EQ("wmav2", info["streams.stream.1.codec_name"]);
    const std::string audioPackets = info["streams.stream.1.nb_read_packets"];
    // For a stream without packets ffprobe may print either form.
    EXPECT_TRUE(audioPackets == "0" || audioPackets == "N/A") << audioPackets;
    EXPECT_NE("0", info["streams.stream.0.nb_read_packets"]);
}

// Writer failures were only logged, sample after sample, while the recording seemed to go on.
TEST_F(AsfRecorderTest, AFullDiskStopsTheRecordingWithOneReport)
{
    ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
    ASSERT_EQ(S_OK, m_recorder->Start());
    // A second of good recording first, so that the disk fills in the middle of a running file and
    // not at its creation.
    Run(1000);
    CKwTestLogProbe probe;
    KwPlatformSetDiskFreeSpace(m_dir.c_str(), 0);
    // Until the first packet that must go out finds no room.
    for (int i = 0; i < 200 && m_recorder->GetWriteResult() == 0; ++i) {
        DWORD frames = m_recorder->FramesEncoded();
        KwPlatformClockAdvance(250);
        // The result is not checked: a round may end with a new frame or with the failed write,
        // and the loop condition tells which.
        KwTestWaitWhileProgressing([&] { return m_recorder->FramesEncoded() > frames || m_recorder->GetWriteResult(); },
                                   [&] { return static_cast<long long>(m_recorder->FramesEncoded()); });
    }
    EXPECT_EQ(ASF_E_DISK_FULL, m_recorder->GetWriteResult());
    const size_t size = KwTestReadFile(m_path).size();
    // Another 2 seconds pass after the failure. Neither they nor Stop may add a byte to the file
    // or a second report to the log.
    KwPlatformClockAdvance(2000);
    EXPECT_EQ(kAccessDenied, m_recorder->PutAudioData(reinterpret_cast<const BYTE*>("xx"), 2)); // stopped
    ASSERT_EQ(S_OK, m_recorder->Stop());
    EXPECT_EQ(size, KwTestReadFile(m_path).size());
    EXPECT_EQ(1u, probe.CountContaining("Stream Failed."));
}

TEST_F(AsfRecorderTest, AStopAsATickBeginsEndsWithoutADeadlock)
{
    // The first tick is due at once after each advance; the stop comes after a spin of varying length, so that in
    // some rounds it meets a tick that has begun but not yet taken the timer's lock. A deadlock hangs the test.
    for (unsigned i = 0; i < 150; ++i) {
        ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
        ASSERT_EQ(S_OK, m_recorder->Start());
        KwPlatformClockAdvance(100);
        // The factor 37 shares no divisor with 101, so the first 101 rounds meet every remainder
        // once, in scattered order: 0, then 11100, then 22200 turns, up to 30000. The volatile
        // counter keeps the empty loop from being optimised away.
        for (volatile unsigned spin = 0; spin < i * 37 % 101 * 300; ++spin) {
        }
        // UnInit comes without a Stop before it, so it has to end the timer itself. The next
        // round's Init also shows that the recorder can be used again.
        ASSERT_EQ(S_OK, m_recorder->UnInit());
    }
}

namespace {

// A registry of the test's own for the setting (the log folder is the test run's, in the build folder).
class AsfRecorderDebugCopyTest : public AsfRecorderTest
{
protected:
    void SetUp() override
    {
        m_home = KwTestMakeTempDir("asfrecorderhome");
        ASSERT_TRUE(KwTestIsScratchFolder(m_home));
        // Set before the base SetUp makes the recorder, so that the setting is looked up in this
        // file and not in a registry shared with other tests.
        setenv("KW_REGISTRY_FILE", (m_home + "/registry.txt").c_str(), 1);
        AsfRecorderTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the recorder is gone before its registry's folder is
        // removed.
        AsfRecorderTest::TearDown();
        KwTestRemoveTree(m_home);
    }
    std::string m_home;
};

} // namespace

// Every recording's sound was also left in a fixed file at the root for anyone to read.
TEST_F(AsfRecorderDebugCopyTest, TheDebugWaveCopyIsKeptOnlyWithTheUsersSettingBesideTheLog)
{
    const std::string log = CKwLog::Instance()->GetFileName();
    // The path is built the same way as in CAudioEncoder::OpenWaveCopy; the two must stay in step,
    // or the test looks at another file.
    const size_t cut = log.find_last_of("\\/");
    ASSERT_NE(std::string::npos, cut) << "no log file: " << log;
    const std::string copy = KwPlatformToNativePath((log.substr(0, cut) + "\\Recorder.wav").c_str());
    // The log folder outlives a single test, so a copy left by an earlier run would spoil the
    // first check.
    std::remove(copy.c_str());
    // UnInit belongs to the recording: the sizes in the wave header are filled in only when the
    // encoder is destroyed.
    auto record = [&] {
        ASSERT_EQ(S_OK, m_recorder->Init(&m_param, nullptr));
        ASSERT_EQ(S_OK, m_recorder->Start());
        Run(1000);
        ASSERT_EQ(S_OK, m_recorder->UnInit());
    };
    record();
    // Without the setting there must be nothing to read.
    EXPECT_TRUE(KwTestReadFile(copy).empty());
    EXPECT_TRUE(KwTestReadFile("/Recorder.wav").empty());

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Recorder", 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    DWORD on = 1;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, "DebugWaveCopy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on)));
    // The same recorder picks up the new value, because the setting is read afresh whenever the
    // audio encoder is created.
    record();
    // The setting and the file are removed before the checks, so that a failed ASSERT leaves
    // neither behind.
    RegDeleteValueA(key, "DebugWaveCopy");
    RegCloseKey(key);
    const std::string wave = KwTestReadFile(copy);
    std::remove(copy.c_str());
    // 44 bytes would be a header without any sound.
    ASSERT_GT(wave.size(), 44u);
    uint32_t riff = 0;
    uint32_t data = 0;
    std::memcpy(&riff, &wave[4], 4);
    std::memcpy(&data, &wave[40], 4);
    // The RIFF size leaves out the 8 bytes up to its own end, the data size the whole header: a
    // full second of 32000 bytes makes a file of 32044, with 32036 at offset 4 and 32000 at offset
    // 40.
    EXPECT_EQ(wave.size() - 8, riff);
    EXPECT_EQ(wave.size() - 44, data);
    EXPECT_GE(data, 32000u * 3 / 4); // most of the second of 16 kHz 16-bit sound
}
