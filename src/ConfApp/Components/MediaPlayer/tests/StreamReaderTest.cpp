/*
 * Drives a stream reader and its two catching renderers end to end and checks what they hand over.
 * The reader tests build small clips with ffmpeg in a scratch folder, open them through the
 * fixture's reader, and collect samples, ends and flushes in a recording sink that the test thread
 * waits on. Playback tests hold the platform clock and advance it by hand, so the clock has to be
 * held before Run for the arrival times to mean anything. Log lines serve as further evidence,
 * mostly where a result code alone cannot tell which step was reached. The last tests call the
 * renderers directly and compare the whole sequence of calls they make.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CSourceRender.h"
#include "CStreamReader.h"
#include "KwDshowBase.h"
#include "KwTestChild.h"
#include "MediaPlayerTestKit.h"
#include "KwTestClockHeld.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

struct Caught
{
    // 1 for a picture and 2 for sound, the same numbers that come with ends and flushes.
    int m_type;
    // An own copy of the bytes, so a test can compare them long after the callback has returned.
    std::vector<BYTE> m_data;
    // In units of 100 ns, so picture 3 of a 25 per second clip starts at 3 * 400000 = 1200000.
    LONGLONG m_start;
    LONGLONG m_clock; // the monotonic clock when it came
    int m_width;
    // Negative when the top row comes first: a clip 120 rows high gives -120.
    int m_height;
};

// Records what the reader hands over; the test waits on it for progress, with a real-time guard against a hang.
class RecordingSink : public IStreamReaderSink
{
public:
    void OnSample(const StreamSample* aSample) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The clock is read as the sample is recorded, so with a held clock m_clock is exactly the
        // step at which the sample was let through.
        m_samples.push_back({aSample->sampleType, std::vector<BYTE>(aSample->data, aSample->data + aSample->length),
                             aSample->startTime, KwDshowNow(), aSample->width, aSample->height});
        m_changed.notify_all();
    }
    void OnStreamEnd(int aType) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ends.push_back(aType);
        m_changed.notify_all();
    }
    void OnStreamFlush(int aType) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_flushes.push_back(aType);
        m_changed.notify_all();
    }

    // aDone runs with m_lock held, so it may read the vectors and call Count, but not Samples,
    // which would lock the same non-recursive mutex again. It is looked at on entry and after each
    // callback; a change elsewhere, such as a new log line, does not wake it. Returns false if
    // aDone still does not hold when aWait has run out.
    bool WaitFor(const std::function<bool()>& aDone, std::chrono::milliseconds aWait = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, aWait, aDone);
    }
    // Takes no lock, because it is meant for conditions inside WaitFor, where the lock is already
    // held.
    size_t Count(int aType)
    {
        size_t count = 0;
        for (const Caught& sample : m_samples)
            count += sample.m_type == aType;
        return count;
    }
    // Locks for itself and returns a copy in order of arrival, so the result stays fixed while the
    // reader goes on delivering. Call it outside WaitFor conditions.
    std::vector<Caught> Samples(int aType)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Caught> samples;
        for (const Caught& sample : m_samples)
            if (sample.m_type == aType)
                samples.push_back(sample);
        return samples;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    // Pictures and sound mixed, in the order they came.
    std::vector<Caught> m_samples;
    // One entry for each stream that ended, holding its type; two entries mean that both are done,
    // in either order.
    std::vector<int> m_ends;
    std::vector<int> m_flushes;
};

// Gives each test its own scratch folder, sink and reader, so counts start from zero and no file
// of one test is seen by another.
class StreamReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwmpreader");
        // A fatal failure here keeps the test body from running, so no clip is written to a folder
        // that does not pass the check.
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        m_reader.reset(CreateStreamReader(&m_sink));
    }
    void TearDown() override
    {
        // The reader goes first, while the sink it calls is still alive and before the folder with
        // its clip is removed.
        m_reader.reset();
        KwTestRemoveTree(m_folder);
    }

    // Runs ffmpeg with aArgs and the output path as the last argument, and returns that path. The
    // check is EXPECT because gtest's ASSERT macros need a void function, so after a failed run
    // the path still comes back and the test goes on to fail at its open.
    std::string Make(const std::string& aName, const std::vector<std::string>& aArgs)
    {
        const std::string path = m_folder + "/" + aName;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        argv.push_back(path);
        EXPECT_EQ(0, KwTestRunCommand(argv).status) << aName;
        return path;
    }
    // Makes 25 pictures per second with a mono tone. The "-g 10" puts a key frame at least every
    // tenth picture, which the seek test's picture counts depend on; one second gives 25 pictures,
    // three give 75.
    std::string MakeClip(const std::string& aName, double aSeconds = 2)
    {
        return Make(aName, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100", "-t", std::to_string(aSeconds), "-c:v", "flv1",
                            "-g", "10", "-c:a", "aac"});
    }

    std::string m_folder;
    // Declared before m_reader, which holds a pointer to it: members are destroyed in reverse
    // order, so the sink outlives the reader.
    RecordingSink m_sink;
    std::unique_ptr<IStreamReader> m_reader;
};

TEST_F(StreamReaderTest, FlashVideoIsDescribedAsFfprobeSeesIt)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    KW_TEST_REQUIRE_TOOL("ffprobe");
    const std::string path = MakeClip("clip.flv");
    CKwTestLogProbe log;
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
    MediaFileDesc desc = {};
    ASSERT_TRUE(m_reader->GetMediaDesc(&desc));
    const auto probe = KwTestFfprobe({"-show_format", "-show_streams", path});
    // Finds the first stream of the wanted type among indexes 0 to 3, as the order of video and
    // audio is not taken for granted. The count test comes first because at() throws on a missing
    // key. If nothing matches, a failure is recorded and 0 returned, so the test still runs on.
    auto stream = [&](const std::string& aType, const std::string& aKey) {
        for (int i = 0; i < 4; ++i) {
            const std::string prefix = "streams.stream." + std::to_string(i) + ".";
            if (probe.count(prefix + "codec_type") != 0 && probe.at(prefix + "codec_type") == aType)
                return std::stoi(probe.at(prefix + aKey));
        }
        ADD_FAILURE() << "ffprobe shows no " << aType;
        return 0;
    };
    EXPECT_EQ(kMediaFileFlv, desc.fileType);
    // ffprobe gives seconds and the reader milliseconds; 40 ms of slack is one picture at 25 per
    // second.
    EXPECT_NEAR(std::stod(probe.at("format.duration")) * 1000, desc.duration, 40);
    EXPECT_EQ(1, desc.seekable);
    EXPECT_EQ(1, desc.hasVideo);
    EXPECT_EQ(stream("video", "width"), desc.width);
    // Top row first, as the splitter gives them.
    EXPECT_EQ(-stream("video", "height"), desc.height);
    EXPECT_EQ(24, desc.bitCount);
    EXPECT_EQ(25, desc.framesPerSecond);
    EXPECT_EQ(1, desc.hasAudio);
    EXPECT_EQ(16, desc.bitsPerSample);
    EXPECT_EQ(static_cast<uint32_t>(stream("audio", "sample_rate")), desc.samplesPerSec);
    // FAAD2 gives the mono tone as two sides.
    EXPECT_EQ(2, desc.channels);
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Get Video Info W = 160 H = -120 D = 24"));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Get Audio Info C = 2 B = 16 S = 44100"));

    // The first close succeeds; from then on the description, a second close, Run and SeekTo all
    // have to report failure, as nothing is open.
    EXPECT_TRUE(m_reader->CloseFile());
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::CloseFile()"));
    EXPECT_FALSE(m_reader->GetMediaDesc(&desc));
    EXPECT_FALSE(m_reader->CloseFile());
    EXPECT_FALSE(m_reader->Run());
    EXPECT_FALSE(m_reader->SeekTo(0));
}

TEST_F(StreamReaderTest, SamplesComeAtTheirTimesWithFfmpegsPicturesAndEndBothStreams)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path = MakeClip("play.flv", 1);
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
    // Held before the start time is read and before Run, so no time passes between them and the
    // arrival times below can be compared exactly.
    CKwTestClockHeld clock;
    const LONGLONG started = KwDshowNow();
    ASSERT_TRUE(m_reader->Run());
    // The clock stands: only what is due at 0 comes.
    ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.Count(1) >= 1 && m_sink.Count(2) >= 1; }));
    // Picture 0 is already there, so after step n there must be n + 1 pictures; the 24 steps end
    // at 960 ms, where picture 24 is due. Waiting after each step ties every arrival to its own
    // clock value; one big jump would hide a picture that was handed over too early.
    for (size_t picture = 1; picture < 25; ++picture) {
        KwPlatformClockAdvance(40);
        ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.Count(1) >= picture + 1; })) << picture;
    }
    // Goes past the end of the one-second clip, from 960 to 1160 ms, so that what is left of the
    // sound becomes due and both streams can end.
    KwPlatformClockAdvance(200);
    ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.m_ends.size() == 2; }));
    EXPECT_TRUE(m_reader->Stop());

    const std::vector<Caught> pictures = m_sink.Samples(1);
    ASSERT_EQ(25u, pictures.size());
    for (const Caught& sample : m_sink.m_samples)
        EXPECT_LE(sample.m_start, sample.m_clock - started) << "handed over before its time";
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(static_cast<LONGLONG>(i) * 400000, pictures[i].m_start);
        EXPECT_EQ(160, pictures[i].m_width);
        EXPECT_EQ(-120, pictures[i].m_height);
    }
    const std::string raw = m_folder + "/pictures.rgb";
    // With passthrough ffmpeg neither repeats nor drops pictures, so picture i of the raw file
    // matches sample i. The bgr24 layout is the byte order of an RGB24 bitmap, and a row of 160 *
    // 3 = 480 bytes is a multiple of four, so it carries no padding on either side.
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                                   "-pix_fmt", "bgr24", raw})
                     .status);
    const std::string all = KwTestReadFile(raw);
    const size_t size = 160 * 120 * 3;
    ASSERT_EQ(25 * size, all.size());
    // The raw file holds the pictures back to back, 57600 bytes each, so picture 2 starts at byte
    // 115200. A signal-to-noise floor is used in place of equality, which leaves room for small
    // rounding differences in the colour conversion.
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_GE(Psnr(all.substr(i * size, size), pictures[i].m_data), 45.0) << "picture " << i;

    // The sound: ffmpeg's s16 decode of the same stream, one second of it.
    size_t bytes = 0;
    for (const Caught& sound : m_sink.Samples(2))
        bytes += sound.m_data.size();
    // One second of two 16-bit channels is 44100 * 4 = 176400 bytes. The 5 percent of slack, 8820
    // bytes, allows for whole codec frames at the ends.
    EXPECT_NEAR(44100.0 * 4, static_cast<double>(bytes), 44100.0 * 4 * 0.05);
    // Sorted because video and sound may end in either order.
    std::vector<int> ends = m_sink.m_ends;
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ((std::vector<int>{1, 2}), ends);
}

TEST_F(StreamReaderTest, ASeekFlushesBothPinsAndTheStreamStartsAgainAtZero)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path = MakeClip("seek.flv", 3);
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
    CKwTestClockHeld clock;
    ASSERT_TRUE(m_reader->Run());
    ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.Count(1) >= 1 && m_sink.Count(2) >= 1; }));
    KwPlatformClockAdvance(200);
    // 200 ms on the held clock make the pictures at 0, 40, 80, 120, 160 and 200 ms due, which is
    // six.
    ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.Count(1) >= 6; }));
    // These counts mark where the old run ends in the sink, which is not emptied by a seek; what
    // comes later is told apart by its position.
    const size_t before = m_sink.Samples(1).size();
    const size_t soundBefore = m_sink.Samples(2).size();
    // Set up just before the seek, so that the start lines counted below belong to the restart and
    // not to the first Run.
    CKwTestLogProbe log;
    ASSERT_TRUE(m_reader->SeekTo(2000));
    // Samples already on their way may arrive after the flush: wait for both pins to have started again.
    const char* videoStart = "info: MediaPlayer::CXVideoOutPin::OnThreadStartPlay() m_Start = 2000";
    const char* soundStart = "info: MediaPlayer::CXAudioOutPin::OnThreadStartPlay() m_Start = 2000";
    // The log lines wake no one: the condition is looked at again every 50 ms, for a minute at most.
    bool restarted = false;
    for (int i = 0; i < 1200 && !restarted; ++i) {
        restarted = m_sink.WaitFor(
            [&] {
                // Both flushes alone are not enough, since an old sample could still raise a
                // count; the start lines show that each pin has begun again at 2000 ms.
                return m_sink.m_flushes.size() == 2 && m_sink.Count(1) > before && m_sink.Count(2) > soundBefore &&
                       log.Count(videoStart) >= 1 && log.Count(soundStart) >= 1;
            },
            std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(restarted);
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CXVideoOutPin::ChangeStart()"));
    EXPECT_EQ(1u, log.Count(videoStart));
    EXPECT_EQ(1u, log.Count(soundStart));
    std::vector<int> flushes = m_sink.m_flushes;
    std::sort(flushes.begin(), flushes.end());
    EXPECT_EQ((std::vector<int>{1, 2}), flushes);
    // From a key frame at or before 2 s (every tenth picture) to the end, timed from 0.
    KwPlatformClockAdvance(1500);
    ASSERT_TRUE(m_sink.WaitFor([&] { return m_sink.m_ends.size() == 2; }));
    const std::vector<Caught> pictures = m_sink.Samples(1);
    std::vector<Caught> after(pictures.begin() + static_cast<long>(before), pictures.end());
    // The clip has 75 pictures. Starting at the key frame at picture 50, exactly 2 s, leaves 25;
    // starting at the one before, picture 40, leaves 35. Both are accepted, but no number in
    // between.
    ASSERT_TRUE(after.size() == 25u || after.size() == 35u) << after.size();
    // Times count from 0 again after the seek, so the first picture of the new run has start 0 and
    // not 20000000.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(static_cast<LONGLONG>(i) * 400000, after[i].m_start);
}

TEST_F(StreamReaderTest, FilesThatCannotBeReadAreRefusedWithTheirResult)
{
    // A WAVE file of a format tag no decoder knows, under a RealMedia name: the demultiplexer reads what it is.
    const std::string unknown = m_folder + "/unknown.rm";
    {
        // The four underscores hold the place of the RIFF size, which is known only when the file
        // is complete.
        std::string file = "RIFF____WAVEfmt ";
        // Appends the low aBytes bytes of aValue, lowest first, as RIFF wants them: 16000 in four
        // bytes becomes 80 3E 00 00.
        auto put = [&](uint32_t aValue, int aBytes) {
            for (int i = 0; i < aBytes; ++i)
                file.push_back(static_cast<char>(aValue >> (8 * i)));
        };
        // The fmt chunk: its size of 16, then the tag, one channel, 8000 samples per second, 16000
        // bytes per second, 2 bytes per block and 16 bits. Apart from the tag the fields agree
        // with each other, so the tag is what the refusal turns on.
        for (auto [value, bytes] : std::vector<std::pair<uint32_t, int>>{
                 {16, 4}, {0x7777, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
            put(value, bytes);
        file += "data";
        put(16000, 4);
        file += std::string(16000, '\x01');
        // The size leaves out the first 8 bytes, the "RIFF" mark and the size itself: 44 bytes of
        // headers and 16000 of data give 16044 - 8 = 16036.
        const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
        std::memcpy(&file[4], &riff, 4);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it.
        std::ofstream(unknown, std::ios::binary) << file;
    }
    // The cases fail at different stages but return the same result code, so m_line, the log line
    // expected exactly once, is what shows which stage refused the file.
    struct Case
    {
        const char* m_name;
        std::string m_path;
        const char* m_line;
    };
    const Case cases[] = {
        {"no extension", m_folder + "/clip", "info: MediaPlayer::CStreamReader::Create Source Filter Error."},
        {"missing file", m_folder + "/missing.rm", "info: MediaPlayer::CXSplitter::Load(), av_open_input_file Error."},
        {"audio codec without a decoder", unknown, "info: MediaPlayer::CXSplitter::Can not Find Audio Codec ID = 0"},
    };
    for (const Case& c : cases) {
        // A new probe for each case keeps the lines of the case before out of the counts of one.
        CKwTestLogProbe log;
        EXPECT_EQ(kOpenFileNoSource, m_reader->OpenFile(Wide(c.m_path).c_str())) << c.m_name;
        MediaFileDesc desc = {};
        EXPECT_FALSE(m_reader->GetMediaDesc(&desc)) << c.m_name;
        EXPECT_EQ(1u, log.Count(c.m_line)) << c.m_name;
        EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Release() Out")) << c.m_name;
        EXPECT_FALSE(m_reader->CloseFile()) << c.m_name;
    }
}

TEST_F(StreamReaderTest, AnAviOfNeitherPicturesNorSoundIsNotConnected)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // A picture stream's header retyped from "vids" to "dats": libavformat reads one data stream and nothing else.
    const std::string pictures =
        Make("pictures.avi", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "mpeg4"});
    std::string file = KwTestReadFile(pictures);
    const size_t type = file.find("vids");
    // Without this stop, replace would throw on npos.
    ASSERT_NE(std::string::npos, type);
    // Old and new type are both four characters long, so all sizes and offsets in the AVI stay
    // valid.
    file.replace(type, 4, "dats");
    const std::string data = m_folder + "/data.avi";
    std::ofstream(data, std::ios::binary) << file;
    CKwTestLogProbe log;
    // A different result from the refused files above: here the source is created, and it is the
    // connecting that fails for want of a video or audio stream.
    EXPECT_EQ(kOpenFileNotConnected, m_reader->OpenFile(Wide(data).c_str()));
    MediaFileDesc desc = {};
    EXPECT_FALSE(m_reader->GetMediaDesc(&desc));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Stream Source Has No Vdieo And Audio."));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Connect Filter Error."));
    EXPECT_FALSE(m_reader->CloseFile());
}

TEST_F(StreamReaderTest, AnOpenFileOnAnOpenReaderFailsAndReleasesTheGraph)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path = MakeClip("twice.flv", 1);
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
    CKwTestLogProbe log;
    // The second open does not just fail, it also takes down the graph of the first: the
    // description is gone afterwards, and the third open succeeds because the reader is empty
    // again.
    EXPECT_EQ(kOpenFileNoGraph, m_reader->OpenFile(Wide(path).c_str()));
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CStreamReader::Graph Builder Already Exist."));
    MediaFileDesc desc = {};
    EXPECT_FALSE(m_reader->GetMediaDesc(&desc));
    EXPECT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
}

TEST_F(StreamReaderTest, SoundOnlyFlashVideoHasNoVideo)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string path =
        Make("tone.flv", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1", "-c:a", "adpcm_swf"});
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(Wide(path).c_str()));
    MediaFileDesc desc = {};
    ASSERT_TRUE(m_reader->GetMediaDesc(&desc));
    EXPECT_EQ(0, desc.hasVideo);
    EXPECT_EQ(1, desc.hasAudio);
    // One channel here, while the AAC clip with the same kind of mono tone gives two: the channel
    // count is what the decoder puts out.
    EXPECT_EQ(1, desc.channels);
    EXPECT_EQ(22050u, desc.samplesPerSec);
    EXPECT_EQ(1, desc.seekable);
}

TEST_F(StreamReaderTest, AFlashMovieHasFixedInformationAndNoGraph)
{
    // No such file exists, so the answer can rest only on the name, and the mixed-case extension
    // has to be recognised too.
    ASSERT_EQ(kOpenFileReady, m_reader->OpenFile(u"/nowhere/Movie.Swf"));
    MediaFileDesc desc = {};
    ASSERT_TRUE(m_reader->GetMediaDesc(&desc));
    EXPECT_EQ(kMediaFileSwf, desc.fileType);
    EXPECT_EQ(0, desc.seekable);
    EXPECT_EQ(1, desc.hasVideo);
    EXPECT_EQ(320, desc.width);
    // Positive here, unlike the negative height of a decoded clip.
    EXPECT_EQ(240, desc.height);
    EXPECT_EQ(24, desc.bitCount);
    EXPECT_EQ(1, desc.hasAudio);
    EXPECT_EQ(2, desc.channels);
    EXPECT_EQ(16, desc.bitsPerSample);
    EXPECT_EQ(16000u, desc.samplesPerSec);
    EXPECT_EQ(0, desc.duration);
    EXPECT_EQ(0, desc.framesPerSecond);
    // The controls report success although there is nothing to play, so a caller need not treat a
    // movie as a special case; after a close the same calls on a clip fail.
    EXPECT_TRUE(m_reader->Run());
    EXPECT_TRUE(m_reader->Pause());
    EXPECT_TRUE(m_reader->SeekTo(1000));
    EXPECT_TRUE(m_reader->Stop());
    EXPECT_TRUE(m_reader->CloseFile());
}

// The catching renderers on their own: what they accept, and what they pass on.
class RecordingRenderSink : public IStreamRenderSink
{
public:
    void OnVideoFormat(int aWidth, int aHeight, int aBitCount) override
    {
        m_calls.push_back("video format " + std::to_string(aWidth) + "x" + std::to_string(aHeight) + "x" +
                          std::to_string(aBitCount));
    }
    void OnVideoSample(const BYTE*, int aLength, LONGLONG aStart) override
    {
        m_calls.push_back("video " + std::to_string(aLength) + " at " + std::to_string(aStart));
    }
    void OnAudioFormat(WORD aChannels, WORD aBits, DWORD aRate) override
    {
        m_calls.push_back("audio format " + std::to_string(aChannels) + "/" + std::to_string(aBits) + "/" +
                          std::to_string(aRate));
    }
    void OnAudioSample(const BYTE*, int aLength, LONGLONG aStart) override
    {
        m_calls.push_back("audio " + std::to_string(aLength) + " at " + std::to_string(aStart));
    }
    void OnVideoEndOfStream() override { m_calls.push_back("video end"); }
    void OnAudioEndOfStream() override { m_calls.push_back("audio end"); }
    void OnVideoEndFlush() override { m_calls.push_back("video flush"); }
    void OnAudioEndFlush() override { m_calls.push_back("audio flush"); }
    std::vector<std::string> m_calls;
};

// Builds a 64 by 48, 24-bit picture type with the top row first. Subtype and format type are
// passed separately so a test can make a type whose parts do not fit together; the block itself is
// a VIDEOINFOHEADER whatever aFormat says.
CMediaType PictureType(const GUID& aSubtype, const GUID& aFormat)
{
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = aSubtype;
    type.formattype = aFormat;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormat(sizeof(VIDEOINFOHEADER)));
    info->bmiHeader.biWidth = 64;
    info->bmiHeader.biHeight = -48;
    info->bmiHeader.biBitCount = 24;
    return type;
}

// Builds 16 kHz stereo PCM with a valid format block; varying aMajor or aSubtype then leaves just
// that one field as the reason for a refusal.
CMediaType SoundType(const GUID& aMajor, const GUID& aSubtype)
{
    CMediaType type;
    type.majortype = aMajor;
    type.subtype = aSubtype;
    type.formattype = FORMAT_WaveFormatEx;
    auto* format = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormat(sizeof(WAVEFORMATEX)));
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = 2;
    format->wBitsPerSample = 16;
    format->nSamplesPerSec = 16000;
    return type;
}

TEST(SourceRenderTest, OnlyRgb24PicturesAndPcmSoundAreTakenAndEachAcceptedFormatIsReported)
{
    RecordingRenderSink sink;
    // Renderers and samples are reference-counted, so they are given up with Release and not with
    // delete. The sink stands on the stack ahead of them and outlives both.
    auto* video = new CSourceVideoRender(&sink);
    auto* audio = new CSourceAudioRender(&sink);
    const CMediaType rgb24 = PictureType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo);
    const CMediaType rgb32 = PictureType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo);
    const CMediaType wrongFormat = PictureType(MEDIASUBTYPE_RGB24, FORMAT_WaveFormatEx);
    const CMediaType pcm = SoundType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    const CMediaType wma = SoundType(MEDIATYPE_Audio, MEDIASUBTYPE_WMAUDIO2);
    const CMediaType wrongMajor = SoundType(MEDIATYPE_Video, MEDIASUBTYPE_PCM);
    // Acceptance is also what reports the format: S_OK comes with a callback, S_FALSE without one.
    // The codes are compared exactly because S_FALSE counts as success for the SUCCEEDED macro.
    EXPECT_EQ(S_OK, video->CheckMediaType(&rgb24));
    EXPECT_EQ(S_FALSE, video->CheckMediaType(&rgb32));
    EXPECT_EQ(S_FALSE, video->CheckMediaType(&wrongFormat));
    EXPECT_EQ(S_FALSE, video->CheckMediaType(&pcm));
    // The same type again: it is reported a second time, hence the two equal video lines in the
    // expected list.
    EXPECT_EQ(S_OK, video->CheckMediaType(&rgb24));
    EXPECT_EQ(S_OK, audio->CheckMediaType(&pcm));
    EXPECT_EQ(S_FALSE, audio->CheckMediaType(&wma));
    EXPECT_EQ(S_FALSE, audio->CheckMediaType(&wrongMajor));
    EXPECT_EQ((std::vector<std::string>{"video format 64x-48x24", "video format 64x-48x24", "audio format 2/16/16000"}),
              sink.m_calls);
    video->Release();
    audio->Release();
}

TEST(SourceRenderTest, APrerollSampleIsNotPassedOnAndEndsAndFlushesAreReported)
{
    RecordingRenderSink sink;
    auto* video = new CSourceVideoRender(&sink);
    auto* audio = new CSourceAudioRender(&sink);
    auto* sample = new CMediaSample(16);
    // Less than the 16 the sample was made with, so the expected "10" shows that the actual data
    // length is passed on.
    sample->SetActualDataLength(10);
    // The values stand on both sides of the border: -1 is the last start that is dropped as
    // preroll, 0 the first that is passed on, and 400000 an ordinary later one.
    for (REFERENCE_TIME start : {-1LL, 0LL, 400000LL}) {
        REFERENCE_TIME end = start + 1;
        sample->SetTime(&start, &end);
        video->DoRenderSample(sample);
        audio->DoRenderSample(sample);
    }
    // One call on each renderer, so the list also shows that an end or a flush is reported for its
    // own stream and not for the other.
    video->EndOfStream();
    audio->EndFlush();
    EXPECT_EQ((std::vector<std::string>{"video 10 at 0", "audio 10 at 0", "video 10 at 400000", "audio 10 at 400000",
                                        "video end", "audio flush"}),
              sink.m_calls);
    sample->Release();
    video->Release();
    audio->Release();
}

} // namespace
