/*
 * Has ffmpeg make one-second clips in a range of container types, opens them through IStreamReader
 * and holds the description it gives against what ffprobe says of the same file. The first test
 * then plays the clip into a CountingSink, waits for the streams to end, closes the reader and
 * checks how much arrived. The sink counts under its lock, and the test reads the counts after
 * CloseFile. The second test plays nothing: it opens two clips without sound and tells from the
 * log which demultiplexer took them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CStreamReader.h"
#include "KwTestChild.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "MediaPlayerTestKit.h"

namespace {

// One row of kTypes: how ffmpeg makes the clip, and what the reader must report for it.
struct TypeCase
{
    // Also the last part of the gtest name, so it must be unique in kTypes and hold nothing but
    // letters, digits and underscores.
    const char* m_name;
    const char* m_file;
    std::vector<std::string> m_codecs; // ffmpeg's output options
    int m_type;
    bool m_video;
    bool m_stereo = false; // FAAD2 and liba52 give two sides of any sound
};

// gtest finds this by argument-dependent lookup and shows the short name in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const TypeCase& aCase, std::ostream* aOut)
{
    *aOut << aCase.m_name;
}

// Counts what arrives until both streams have ended.
class CountingSink : public IStreamReaderSink
{
public:
    void OnSample(const StreamSample* aSample) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Whatever is not marked as video is added to the sound bytes.
        if (aSample->sampleType == kStreamSampleVideo)
            ++m_pictures;
        else
            m_soundBytes += static_cast<size_t>(aSample->length);
        m_changed.notify_all();
    }
    void OnStreamEnd(int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_ends;
        m_changed.notify_all();
    }
    void OnStreamFlush(int) override {}
    // Waits until aEnds streams have ended, and gives false after 60 seconds so that a stalled
    // reader fails the test instead of hanging it. The predicate covers ends that came before the
    // wait began, as well as wakes caused by a mere sample.
    bool WaitForEnds(int aEnds)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_ends >= aEnds; });
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_pictures = 0;
    size_t m_soundBytes = 0;
    int m_ends = 0;
};

class StreamReaderTypeTest : public testing::TestWithParam<TypeCase>
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwmptypes");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
    }
    void TearDown() override { KwTestRemoveTree(m_folder); }
    std::string m_folder;
};

TEST_P(StreamReaderTypeTest, OpensAsFfprobeDescribesItAndPlaysToTheEnd)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    KW_TEST_REQUIRE_TOOL("ffprobe");
    const TypeCase& c = GetParam();
    const std::string path = m_folder + "/" + c.m_file;
    // Both inputs are generated: 176x144 pictures at 25 a second and a 440 Hz tone. The -t 1
    // stands after the inputs, so it limits the output to one second.
    std::vector<std::string> argv = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=176x144:rate=25",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=44100",
                                     "-t",
                                     "1"};
    // ffmpeg applies options to the next file named, so the row's codecs have to come after the
    // inputs and right before the path.
    argv.insert(argv.end(), c.m_codecs.begin(), c.m_codecs.end());
    argv.push_back(path);
    ASSERT_EQ(0, KwTestRunCommand(argv).status);

    // Declared before the reader, which is given its address, so that the sink is destroyed after
    // the reader.
    CountingSink sink;
    std::unique_ptr<IStreamReader> reader(CreateStreamReader(&sink));
    ASSERT_EQ(kOpenFileReady, reader->OpenFile(Wide(path).c_str()));
    MediaFileDesc desc = {};
    ASSERT_TRUE(reader->GetMediaDesc(&desc));
    const auto probe = KwTestFfprobe({"-show_format", "-show_streams", path});
    // Gives a numeric field of the first stream of the wanted type among the first four ffprobe
    // lists. With no such stream it records a failure and returns 0, so the test goes on to its
    // other checks.
    auto stream = [&](const std::string& aType, const std::string& aKey) {
        for (int i = 0; i < 4; ++i) {
            const std::string prefix = "streams.stream." + std::to_string(i) + ".";
            if (probe.count(prefix + "codec_type") != 0 && probe.at(prefix + "codec_type") == aType)
                return std::stoi(probe.at(prefix + aKey));
        }
        ADD_FAILURE() << "ffprobe shows no " << aType;
        return 0;
    };
    EXPECT_EQ(c.m_type, desc.fileType);
    // ffprobe gives seconds and the reader milliseconds; the 40 allowed is the length of one
    // picture at 25 a second.
    EXPECT_NEAR(std::stod(probe.at("format.duration")) * 1000, desc.duration, 40);
    EXPECT_EQ(1, desc.seekable);
    EXPECT_EQ(c.m_video ? 1 : 0, desc.hasVideo);
    if (c.m_video) {
        EXPECT_EQ(stream("video", "width"), desc.width);
        // The reader reports the height negated, the usual sign for rows stored top-down: a clip
        // 144 high must give -144.
        EXPECT_EQ(-stream("video", "height"), desc.height);
        EXPECT_EQ(24, desc.bitCount);
    }
    EXPECT_EQ(1, desc.hasAudio);
    EXPECT_EQ(16, desc.bitsPerSample);
    EXPECT_EQ(static_cast<uint32_t>(stream("audio", "sample_rate")), desc.samplesPerSec);
    // More than two channels are expected to come out as two, and a mono stream as one, unless the
    // row says that its decoder makes stereo of it.
    EXPECT_EQ(c.m_stereo ? 2 : std::min(2, stream("audio", "channels")), desc.channels);

    // Played with the clock at real speed: a second of pictures and sound, then both ends.
    ASSERT_TRUE(reader->Run());
    // One end is due for each stream: two with pictures and sound, one for sound alone.
    ASSERT_TRUE(sink.WaitForEnds(c.m_video ? 2 : 1));
    // Closed before the counts are read, since the checks below look at the sink's fields without
    // taking its lock.
    EXPECT_TRUE(reader->CloseFile());
    if (c.m_video) {
        EXPECT_NEAR(25, sink.m_pictures, 1);
    }
    // A sample is 16 bits, hence the 2: mono at 44100 makes 88200 bytes a second, and the tenth
    // allowed is 8820.
    const double second = static_cast<double>(desc.samplesPerSec) * desc.channels * 2;
    EXPECT_NEAR(second, static_cast<double>(sink.m_soundBytes), 0.1 * second);
}

// Rows that leave out the last field get m_stereo = false. The vob row has its extension in
// capitals, so that spelling is tried as well.
const TypeCase kTypes[] = {
    {"wmv", "clip.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}, kMediaFileAsf, true},
    {"asf", "clip.asf", {"-c:v", "wmv2", "-c:a", "wmav2"}, kMediaFileAsf, true},
    {"wma", "clip.wma", {"-vn", "-c:a", "wmav2"}, kMediaFileWma, false},
    {"mp3", "clip.mp3", {"-vn", "-c:a", "libmp3lame"}, kMediaFileMp3, false},
    {"avi", "clip.avi", {"-c:v", "mpeg4", "-c:a", "mp2"}, kMediaFileAvi, true},
    {"mpg", "clip.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}, kMediaFileMpeg, true},
    {"vob", "clip.VOB", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, kMediaFileMpeg, true},
    {"wav", "clip.wav", {"-vn", "-c:a", "pcm_s16le"}, kMediaFileWave, false},
    {"rm", "clip.rm", {"-c:v", "rv10", "-c:a", "ac3"}, kMediaFileReal, true, true},
    {"flv", "clip.flv", {"-c:v", "flv1", "-c:a", "aac"}, kMediaFileFlv, true, true},
};

// Names each instance after its row, as in Types/StreamReaderTypeTest.…/wmv, in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Types, StreamReaderTypeTest, testing::ValuesIn(kTypes),
                         [](const testing::TestParamInfo<TypeCase>& aInfo) { return aInfo.param.m_name; });

TEST(StreamReaderMpegTest, AProgramStreamOfMpeg2OpensThroughTheMpeg2Demultiplexer)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwmpvob");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // The MPEG-1 clip is the counter-check: it must open without either log line, while the MPEG-2
    // clip must give both.
    for (const bool mpeg2 : {false, true}) {
        const std::string path = folder + (mpeg2 ? "/clip.vob" : "/clip.mpeg");
        ASSERT_EQ(
            0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t",
                                 "1", "-c:v", mpeg2 ? "mpeg2video" : "mpeg1video", "-f", mpeg2 ? "vob" : "mpeg", path})
                   .status);
        CountingSink sink;
        std::unique_ptr<IStreamReader> reader(CreateStreamReader(&sink));
        // Made anew in each round and before OpenFile, so that the counts below belong to this
        // clip.
        CKwTestLogProbe log;
        EXPECT_EQ(kOpenFileReady, reader->OpenFile(Wide(path).c_str()));
        // Logged when the MPEG-1 splitter could not be connected; for MPEG-2 this is the expected
        // first step and no failure of OpenFile, which still has to answer kOpenFileReady.
        const size_t fallback =
            log.Count("info: MediaPlayer::CStreamReader::OpenMPG(), Using MPEG1 Splitter ConnectPin Error.");
        const size_t demultiplexer =
            log.Count("info: MediaPlayer::CStreamReader::OpenMPG(), Using MPEG2Demultiplexer ConnectPin Success.");
        EXPECT_EQ(mpeg2 ? 1u : 0u, fallback) << path;
        EXPECT_EQ(mpeg2 ? 1u : 0u, demultiplexer) << path;
        MediaFileDesc desc = {};
        ASSERT_TRUE(reader->GetMediaDesc(&desc));
        EXPECT_EQ(1, desc.hasVideo);
        // ffmpeg got no sound input here, so the clip has a single stream.
        EXPECT_EQ(0, desc.hasAudio);
    }
    KwTestRemoveTree(folder);
}

} // namespace
