/*
 * Generates short clips with the ffmpeg tool, opens them with CXSplitter and checks what it hands
 * out. Pictures are compared by PSNR with ffmpeg's own decoding of the same file, sound by
 * counting zero crossings, and some paths by the log lines they leave. The fixture gives each test
 * a scratch folder of its own: Make writes a clip there, and ReadPictures and ReadSound then pull
 * from the splitter until it returns false or a call limit is reached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CXSplitter.h"
#include "KwPlatformErrors.h"
#include "KwTestChild.h"
#include "MediaPlayerTestKit.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// The Windows "access denied" code, which Load returns while a file is already open. The cast is
// needed because the literal is unsigned and HRESULT is signed.
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);

// Upward zero crossings a second of one side of interleaved stereo, over its middle half.
double SideFrequency(const std::vector<BYTE>& aPcm, int aSide, int aRate)
{
    // Whole samples only: an odd last byte is dropped here, which also keeps the copy below within
    // both buffers.
    std::vector<int16_t> samples(aPcm.size() / 2);
    std::memcpy(samples.data(), aPcm.data(), samples.size() * 2);
    std::vector<int16_t> side;
    for (size_t i = static_cast<size_t>(aSide); i < samples.size(); i += 2)
        side.push_back(samples[i]);
    // The outer quarters are skipped so that a codec's priming and padding don't disturb the
    // count. With 88200 samples a side the window runs from 22050 to 66150, one second at 44100,
    // so a 440 Hz tone gives about 440 crossings.
    const size_t from = side.size() / 4;
    const size_t to = side.size() * 3 / 4;
    int crossings = 0;
    // Starts one past the window's edge because each step also looks at the sample before it.
    for (size_t i = from + 1; i < to; ++i)
        crossings += side[i - 1] < 0 && side[i] >= 0;
    // An empty window, as from silence of no length, gives 0 instead of a division by zero.
    return to > from ? crossings * static_cast<double>(aRate) / static_cast<double>(to - from) : 0;
}

struct SoundFormat
{
    bool m_ok = false;
    WORD m_channels = 0;
    WORD m_bits = 0;
    DWORD m_rate = 0;
};

// Gathers the three out-values in one object. Check m_ok before trusting the numbers; a file
// without sound is recognised by m_ok alone.
SoundFormat SoundFormatOf(CXSplitter& aSplitter)
{
    SoundFormat format;
    format.m_ok = aSplitter.GetAudioFormat(&format.m_channels, &format.m_bits, &format.m_rate);
    return format;
}

struct SplitPicture
{
    // Three bytes a pixel, compared byte for byte with ffmpeg's bgr24 output, so blue comes first
    // whatever the name suggests.
    std::vector<BYTE> m_rgb;
    LONGLONG m_time;
};

class XSplitterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwmpsplit");
        // A fatal failure in SetUp makes gtest skip the test body, so no clip is written to a
        // folder that isn't a scratch one.
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
    }
    void TearDown() override { KwTestRemoveTree(m_folder); }

    // Writes one clip and returns its path. The path goes last because ffmpeg applies options to
    // the file named after them. A failed run is only a non-fatal failure, so the path comes back
    // either way and the Load that follows fails too.
    std::string Make(const std::string& aName, const std::vector<std::string>& aArgs)
    {
        const std::string path = m_folder + "/" + aName;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        argv.push_back(path);
        EXPECT_EQ(0, KwTestRunCommand(argv).status) << aName;
        return path;
    }

    // ffmpeg's own pictures of the file, as "ffmpeg -f rawvideo -pix_fmt bgr24" gives them.
    std::vector<std::string> FfmpegPictures(const std::string& aPath, int aWidth, int aHeight)
    {
        // One fixed name is enough because a test calls this at most once, in its own folder.
        const std::string raw = m_folder + "/pictures.rgb";
        // Passthrough writes each decoded picture once. Otherwise ffmpeg could repeat or drop
        // pictures to hold a steady rate, and the counts could not be compared.
        EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-i", aPath, "-fps_mode", "passthrough", "-f",
                                       "rawvideo", "-pix_fmt", "bgr24", raw})
                         .status);
        const std::string all = KwTestReadFile(raw);
        // Raw bgr24 has no row padding: 160 by 120 gives 57600 bytes a picture.
        const size_t size = static_cast<size_t>(aWidth) * aHeight * 3;
        std::vector<std::string> pictures;
        for (size_t at = 0; at + size <= all.size(); at += size)
            pictures.push_back(all.substr(at, size));
        return pictures;
    }

    // aMax limits the calls, not the pictures: a call that succeeds with no bytes uses up a turn
    // and adds nothing.
    static std::vector<SplitPicture> ReadPictures(CXSplitter& aSplitter, int aMax = 1000)
    {
        std::vector<SplitPicture> pictures;
        std::vector<BYTE> buffer(1 << 20);
        for (int i = 0; i < aMax; ++i) {
            // The length goes in as the buffer's capacity and comes back as the bytes written, so
            // it must be set again each round, or the last picture's size would become the next
            // one's limit.
            int length = static_cast<int>(buffer.size());
            LONGLONG time = -1;
            if (!aSplitter.GetVideoFrame(buffer.data(), &length, &time))
                break;
            if (length > 0)
                pictures.push_back({std::vector<BYTE>(buffer.begin(), buffer.begin() + length), time});
        }
        return pictures;
    }

    // Joins all blocks into one run of PCM. aTimes, if given, gets one entry for each block that
    // holds data, so it can be shorter than the number of calls.
    static std::vector<BYTE> ReadSound(CXSplitter& aSplitter, std::vector<LONGLONG>* aTimes = nullptr,
                                       int aMax = 100000)
    {
        std::vector<BYTE> pcm;
        std::vector<BYTE> buffer(1 << 20);
        for (int i = 0; i < aMax; ++i) {
            int length = static_cast<int>(buffer.size());
            LONGLONG time = -1;
            if (!aSplitter.GetAudioSamples(buffer.data(), &length, &time))
                break;
            if (length > 0 && aTimes != nullptr)
                aTimes->push_back(time);
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + length);
        }
        return pcm;
    }

    std::string m_folder;
};

TEST_F(XSplitterTest, FlashVideoGivesFfmpegsPicturesAtTheirTimesAndTheTone)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path =
        Make("clip.flv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "flv1", "-c:a", "aac"});
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    // The refused second Load must leave the open file undisturbed, since the rest of the test
    // reads from it.
    EXPECT_EQ(kAccessDenied, splitter.Load(Wide(path).c_str()));
    EXPECT_TRUE(splitter.HasVideoPin());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(splitter.GetVideoSize(&width, &height));
    EXPECT_EQ(160, width);
    EXPECT_EQ(120, height);
    const SoundFormat format = SoundFormatOf(splitter);
    ASSERT_TRUE(format.m_ok);
    // FAAD2 gives the mono stream as two sides: announced as it comes.
    EXPECT_EQ(2, format.m_channels);
    EXPECT_EQ(16, format.m_bits);
    EXPECT_EQ(44100u, format.m_rate);
    auto probe = KwTestFfprobe({"-show_format", path});
    // The duration is in units of 100 ns, so two seconds are 20000000. The tolerance of 400000 is
    // 40 ms, one picture at 25 a second.
    EXPECT_NEAR(std::stod(probe["format.duration"]) * 1e7, static_cast<double>(splitter.GetDuration()), 400000);

    const std::vector<SplitPicture> pictures = ReadPictures(splitter);
    const std::vector<std::string> expected = FfmpegPictures(path, 160, 120);
    // Has to be fatal: the loop below indexes the expected pictures by the splitter's count.
    ASSERT_EQ(expected.size(), pictures.size());
    ASSERT_FALSE(pictures.empty());
    EXPECT_LT(pictures[0].m_time, 100);
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        // Milliseconds, one picture every 40 from the file's start (the muxer delays the pictures by the sound's
        // priming).
        EXPECT_EQ(static_cast<LONGLONG>(i) * 40, pictures[i].m_time - pictures[0].m_time);
        ASSERT_EQ(expected[i].size(), pictures[i].m_rgb.size());
        // 45 dB leaves room for rounding in the colour conversion, but not for a wrong picture or
        // swapped colours.
        EXPECT_GE(Psnr(expected[i], pictures[i].m_rgb), 45.0);
    }
    // The audio packets were queued while the pictures were read.
    std::vector<LONGLONG> times;
    const std::vector<BYTE> pcm = ReadSound(splitter, &times);
    // Two seconds of 44100 frames at 4 bytes each are 352800 bytes; the tolerance is three AAC
    // frames of 1024 samples.
    EXPECT_NEAR(2.0 * 44100 * 4, static_cast<double>(pcm.size()), 3 * 1024 * 4);
    EXPECT_NEAR(440, SideFrequency(pcm, 0, 44100), 4);
    EXPECT_NEAR(440, SideFrequency(pcm, 1, 44100), 4);
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.back(), 2100);
}

// A screen codec's pictures are RGB, not planar 4:2:0: each is converted from its own format.
TEST_F(XSplitterTest, ScreenVideoInFlashVideoIsConvertedFromItsOwnFormat)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path =
        Make("screen.flv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1", "-c:v", "flashsv"});
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    // The clip was made without a sound input, so there is no format to give.
    EXPECT_FALSE(SoundFormatOf(splitter).m_ok);
    const std::vector<SplitPicture> pictures = ReadPictures(splitter);
    const std::vector<std::string> expected = FfmpegPictures(path, 160, 120);
    ASSERT_EQ(10u, pictures.size());
    ASSERT_EQ(expected.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_GE(Psnr(expected[i], pictures[i].m_rgb), 45.0) << i;
}

// Six channels of AC-3 come out of liba52 as stereo: the format says two.
TEST_F(XSplitterTest, SixChannelAc3InRealMediaIsAnnouncedAsTheStereoItDecodesTo)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path =
        Make("six.rm", {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=44100", "-t", "2", "-ac", "6", "-c:v", "rv10", "-c:a", "ac3"});
    CKwTestLogProbe log;
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CXSplitter::Use LibA52."));
    const SoundFormat format = SoundFormatOf(splitter);
    ASSERT_TRUE(format.m_ok);
    EXPECT_EQ(2, format.m_channels);
    EXPECT_EQ(44100u, format.m_rate);
    const std::vector<BYTE> pcm = ReadSound(splitter);
    // A stereo frame of 16-bit samples takes 4 bytes, so a remainder would mean a frame cut in
    // two.
    EXPECT_EQ(0u, pcm.size() % 4);
    EXPECT_GT(pcm.size(), 44100u * 4);
    EXPECT_NEAR(440, SideFrequency(pcm, 0, 44100), 4);
    EXPECT_NEAR(440, SideFrequency(pcm, 1, 44100), 4);
    // With a limit of one, the very first call must deliver a picture; at() throws and fails the
    // test if it doesn't.
    EXPECT_EQ(176u * 144 * 3, ReadPictures(splitter, 1).at(0).m_rgb.size());
}

// (ffmpeg's RealMedia writer keeps only the last of two sound streams, so the file is Matroska.)
TEST_F(XSplitterTest, OfTwoAudioStreamsTheFirstIsPlayed)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path =
        Make("two.mkv", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-f", "lavfi", "-i",
                         "sine=frequency=1000:sample_rate=44100", "-t", "2", "-map", "0", "-map", "1", "-c:a", "ac3"});
    CKwTestLogProbe log;
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    // Spelled as the splitter logs it: correcting the word here alone would bring the count to
    // zero.
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CXSplitter::Aleady Has Audio Stream ID = 0"));
    EXPECT_FALSE(splitter.HasVideoPin());
    const std::vector<BYTE> pcm = ReadSound(splitter);
    // The second stream's tone is 1000 Hz, so 440 shows which one was decoded.
    EXPECT_NEAR(440, SideFrequency(pcm, 0, 44100), 4);
}

// Found by fuzzing: the sound's converter was made for the first frame only, and a later frame of another layout
// was read through it past its planes.
TEST_F(XSplitterTest, SoundThatChangesItsLayoutMidWayComesOutInTheAnnouncedFormat)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string mono = Make("mono.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1",
                                               "-ac", "1", "-c:a", "libmp3lame"});
    const std::string stereo = Make("stereo.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                                                   "1", "-ac", "2", "-c:a", "libmp3lame"});
    const std::string path = m_folder + "/both.mp3";
    // MP3 is a run of separate frames, so two files joined end to end still play, here going from
    // 22050 mono to 44100 stereo after about a second. The temporary stream closes at the end of
    // the statement, before Load opens the file.
    std::ofstream(path, std::ios::binary) << KwTestReadFile(mono) << KwTestReadFile(stereo);
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    const SoundFormat format = SoundFormatOf(splitter);
    ASSERT_TRUE(format.m_ok);
    const std::vector<BYTE> pcm = ReadSound(splitter);
    // Two seconds in the announced format, whichever half it was taken from.
    const double second = static_cast<double>(format.m_rate) * format.m_channels * 2;
    EXPECT_NEAR(2 * second, static_cast<double>(pcm.size()), 0.1 * second);
}

TEST_F(XSplitterTest, FilesThatCannotBeReadFailLoadAndLeaveItFree)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // A WAVE file of a format tag no decoder knows.
    const std::string unknown = m_folder + "/unknown.wav";
    {
        // The four underscores hold the place of the RIFF size, which is known only once the rest
        // is written.
        std::string header = "RIFF____WAVEfmt ";
        // Appends the low aBytes bytes of a value, lowest first, as WAVE files store numbers: 8000
        // in four bytes becomes 40 1F 00 00.
        auto put = [&](uint32_t aValue, int aBytes) {
            for (int i = 0; i < aBytes; ++i)
                header.push_back(static_cast<char>(aValue >> (8 * i)));
        };
        put(16, 4);
        put(0x7777, 2);
        put(1, 2);
        put(8000, 4);
        put(16000, 4);
        put(2, 2);
        put(16, 2);
        header += "data";
        put(16000, 4);
        header += std::string(16000, '\x01');
        // The RIFF size leaves out the tag and the size field itself: 16044 bytes in all give
        // 16036.
        const uint32_t riff = static_cast<uint32_t>(header.size() - 8);
        std::memcpy(&header[4], &riff, 4);
        std::ofstream(unknown, std::ios::binary) << header;
    }
    struct Case
    {
        const char* m_what;
        std::string m_path;
        const char* m_line;
    };
    const Case cases[] = {
        {"no such file", m_folder + "/missing.flv", "info: MediaPlayer::CXSplitter::Load(), av_open_input_file Error."},
        {"unknown audio codec", unknown, "info: MediaPlayer::CXSplitter::Can not Find Audio Codec ID = 0"},
    };
    // One splitter serves both failures and the good file after them. If a failed Load kept
    // anything open, the next would return kAccessDenied.
    CXSplitter splitter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        // A fresh probe each round, so that the count belongs to this case alone.
        CKwTestLogProbe log;
        EXPECT_EQ(E_NOTIMPL, splitter.Load(Wide(c.m_path).c_str()));
        EXPECT_EQ(1u, log.Count(c.m_line));
        EXPECT_EQ(0, splitter.GetDuration());
    }
    const std::string good =
        Make("tone.flv", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1", "-c:a", "adpcm_swf"});
    EXPECT_EQ(S_OK, splitter.Load(Wide(good).c_str()));
    // Stop must free the splitter fully: the duration goes back to 0 and the same file loads
    // again.
    EXPECT_EQ(S_OK, splitter.Stop());
    EXPECT_EQ(0, splitter.GetDuration());
    EXPECT_EQ(S_OK, splitter.Load(Wide(good).c_str()));
}

TEST_F(XSplitterTest, ASeekFlushesBothStreamsToTheNewPosition)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path = Make("seek.flv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                                               "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:v", "flv1", "-g",
                                               "10", "-c:a", "aac"});
    CXSplitter splitter;
    ASSERT_EQ(S_OK, splitter.Load(Wide(path).c_str()));
    // Reading first leaves early pictures and queued sound in the splitter, which the seek then
    // has to discard.
    ASSERT_EQ(10u, ReadPictures(splitter, 10).size());
    CKwTestLogProbe log;
    splitter.SeekTo(2000);
    EXPECT_EQ(1u, log.Count("info: CXSplitter::MediaPlayer::SeekTo() New TimeStamp = 2000 ms"));
    const std::vector<SplitPicture> next = ReadPictures(splitter, 1);
    ASSERT_EQ(1u, next.size());
    // The key frame at or before the new position.
    EXPECT_LE(next[0].m_time, 2000);
    // With a key frame every 10 pictures of 40 ms, the nearest earlier one is at most 400 ms back:
    // 2000 - 400 = 1600.
    EXPECT_GE(next[0].m_time, 1600);
    std::vector<LONGLONG> times;
    ReadSound(splitter, &times, 3);
    ASSERT_FALSE(times.empty());
    // Sound left in the queue from before the seek would carry a time near the start of the file
    // and fail here.
    EXPECT_GE(times[0], 1500);
    EXPECT_LE(times[0], 2100);
}

} // namespace
