/*
 * Checks the ASF writer's recordings with outside tools: real WMV2 and WMA streams are encoded,
 * written to a file and read back by ffprobe, ffmpeg and, where it can be used, mediainfo. Encode
 * drives the two encoders through Feed and Pull and merges their output by time; WriteFile passes
 * those samples to a writer and returns it still open. One test destroys the writer first, so the
 * tools see a finished file. The other kills a forked child in the middle of a recording, so they
 * see a file that was never closed.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CMediaBuffer.h"
#include "IAsfWriter.h"
#include "KwDmo.h"
#include "KwTestChild.h"
#include "KwTestFfprobe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// One compressed video frame or audio block as WriteSample takes it: stream 1 is video, stream 2
// is audio, and the time is in milliseconds.
struct EncodedSample
{
    int m_stream;
    std::vector<BYTE> m_bytes;
    DWORD m_time;
    bool m_key;
};

struct EncodedStreams
{
    std::vector<BYTE> m_videoCodecData;
    std::vector<BYTE> m_audioFormat; // WAVEFORMATEX and its codec data
    std::vector<EncodedSample> m_samples; // in time order
    // In milliseconds. The tools are expected to report this start time of the latest sample as
    // the duration, with nothing added for the length of that sample.
    DWORD m_largestTime = 0;
};

// Output of one ProcessInput, whole packets.
std::vector<EncodedSample> Pull(IMediaObject* aObject, int aStream)
{
    std::vector<EncodedSample> samples;
    IMediaBuffer* out = nullptr;
    // One buffer of 1,000,000 bytes serves every output, so each sample is copied out before the
    // next ProcessOutput writes over it.
    CMediaBuffer::Create(1000000, &out);
    for (;;) {
        out->SetLength(0);
        DMO_OUTPUT_DATA_BUFFER buffer{out, 0, 0, 0};
        DWORD status = 0;
        // S_FALSE, which means no output for now, ends the loop just as an error does. An encoder
        // that is still holding its input therefore gives an empty list, which is no failure.
        if (aObject->ProcessOutput(0, 1, &buffer, &status) != S_OK)
            break;
        BYTE* data = nullptr;
        DWORD length = 0;
        out->GetBufferAndLength(&data, &length);
        // The encoder counts in units of 100 ns, the writer in milliseconds: 2,000,000 becomes
        // 200.
        samples.push_back({aStream, std::vector<BYTE>(data, data + length),
                           static_cast<DWORD>(buffer.rtTimestamp / 10000),
                           (buffer.dwStatus & DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT) != 0});
    }
    out->Release();
    return samples;
}

// Hands one block to an encoder with its start time in units of 100 ns. The data goes into a new
// buffer for each call and only this function's own reference is released, so the encoder can keep
// the buffer for later by holding a reference to it.
void Feed(IMediaObject* aObject, const BYTE* aData, size_t aLength, REFERENCE_TIME aTime)
{
    IMediaBuffer* in = nullptr;
    CMediaBuffer::Create(static_cast<DWORD>(aLength), &in);
    BYTE* data = nullptr;
    DWORD length = 0;
    in->GetBufferAndLength(&data, &length);
    std::memcpy(data, aData, aLength);
    in->SetLength(static_cast<DWORD>(aLength));
    EXPECT_EQ(S_OK, aObject->ProcessInput(0, in, DMO_INPUT_DATA_BUFFERF_TIME, aTime, 0));
    in->Release();
}

// aSeconds of a moving 320x240 picture at 5 frames a second (WMV2) and a 440 Hz tone at 16 kHz mono (WMA 2), as
// the recorder's encoders make them.
EncodedStreams Encode(double aSeconds)
{
    EncodedStreams streams;
    const LONG width = 320;
    const LONG height = 240;
    IMediaObject* video = nullptr;
    CoCreateInstance(CLSID_CWMV8EncMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                     reinterpret_cast<void**>(&video));
    IMediaObject* audio = nullptr;
    CoCreateInstance(CLSID_CWMAEncMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject,
                     reinterpret_cast<void**>(&audio));
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and the streams go back empty.
    if (video == nullptr || audio == nullptr) {
        ADD_FAILURE() << "no encoder";
        return streams;
    }
    DMO_MEDIA_TYPE type{};
    MoInitMediaType(&type, sizeof(VIDEOINFOHEADER));
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB32;
    type.formattype = FORMAT_VideoInfo;
    auto* format = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    // 200 ms in units of 100 ns; the frame loop below must step by the same time.
    format->AvgTimePerFrame = 2000000;
    format->bmiHeader = {40, width, height, 1, 32, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(S_OK, video->SetInputType(0, &type, 0));
    MoFreeMediaType(&type);
    EXPECT_EQ(S_OK, video->GetOutputType(0, 0, &type));
    IWMCodecPrivateData* codecData = nullptr;
    video->QueryInterface(IID_IWMCodecPrivateData, reinterpret_cast<void**>(&codecData));
    // The private data depends on the output type, so the type is handed over before the data is
    // asked for. The first GetPrivateData call only gives the size, the second fills the vector.
    codecData->SetPartialOutputType(&type);
    ULONG size = 0;
    codecData->GetPrivateData(nullptr, &size);
    streams.m_videoCodecData.resize(size);
    codecData->GetPrivateData(streams.m_videoCodecData.data(), &size);
    codecData->Release();
    EXPECT_EQ(S_OK, video->SetOutputType(0, &type, 0));
    MoFreeMediaType(&type);

    // Goes through the formats the encoder offers until one is mono at 16 kHz; the call stops
    // returning S_OK after the last one. Each type owns its format block, so it is freed both on a
    // match and on a miss.
    for (DWORD i = 0; audio->GetOutputType(0, i, &type) == S_OK; ++i) {
        auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        if (wave->nChannels == 1 && wave->nSamplesPerSec == 16000) {
            EXPECT_EQ(S_OK, audio->SetOutputType(0, &type, 0));
            // Kept whole, because WriteFile needs the codec data that follows the structure as
            // well as the structure itself.
            streams.m_audioFormat.assign(type.pbFormat, type.pbFormat + type.cbFormat);
            MoFreeMediaType(&type);
            break;
        }
        MoFreeMediaType(&type);
    }
    // Asked for after the output type is set, so that the input offered suits the chosen format.
    EXPECT_EQ(S_OK, audio->GetInputType(0, 0, &type));
    EXPECT_EQ(S_OK, audio->SetInputType(0, &type, 0));
    MoFreeMediaType(&type);

    std::vector<BYTE> frame(width * height * 4);
    // 2,000 samples at 16,000 a second last 125 ms, which is the step of the audio loop.
    std::vector<int16_t> block(2000);
    size_t toneAt = 0;
    std::vector<EncodedSample> videoSamples;
    std::vector<EncodedSample> audioSamples;
    // Four seconds give 20 frames, at 0 to 3,800 ms. An encoder may give its output later than the
    // frame it belongs to, so the tests count the samples collected here and not the frames fed.
    for (DWORD ms = 0; ms < aSeconds * 1000; ms += 200) {
        // Blue, green and red get the same value, which makes a grey diagonal pattern. ms / 10
        // grows by 20 a frame, so the pattern moves by 20 pixels each time; the cast to BYTE wraps
        // the brightness at 256.
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                std::memset(&frame[(y * width + x) * 4], static_cast<BYTE>((x + y + ms / 10) * 3), 3);
        Feed(video, frame.data(), frame.size(), static_cast<REFERENCE_TIME>(ms) * 10000);
        for (EncodedSample& s : Pull(video, 1))
            videoSamples.push_back(std::move(s));
    }
    for (DWORD ms = 0; ms < aSeconds * 1000; ms += 125) {
        for (int16_t& sample : block)
            sample = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * toneAt++ / 16000));
        Feed(audio, reinterpret_cast<const BYTE*>(block.data()), block.size() * 2,
             static_cast<REFERENCE_TIME>(ms) * 10000);
        for (EncodedSample& s : Pull(audio, 2))
            audioSamples.push_back(std::move(s));
    }
    video->Release();
    audio->Release();
    // Interleaved in time order, as the recorder's two threads produce them.
    size_t v = 0;
    size_t a = 0;
    while (v < videoSamples.size() || a < audioSamples.size()) {
        // Video goes first when the times are equal. Each list is checked for its end before its
        // next element is read, so one may run out long before the other.
        bool takeVideo =
            a == audioSamples.size() || (v < videoSamples.size() && videoSamples[v].m_time <= audioSamples[a].m_time);
        EncodedSample& s = takeVideo ? videoSamples[v++] : audioSamples[a++];
        streams.m_largestTime = std::max(streams.m_largestTime, s.m_time);
        streams.m_samples.push_back(std::move(s));
    }
    return streams;
}

class AsfWriterPlayersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("asfplayers");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        m_path = m_dir + "/rec.asf";
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }

    // Writes the first aCount samples (all when negative) through a writer; with aKill the process ends by SIGKILL
    // before the writer is destroyed.
    IAsfWriter* WriteFile(const EncodedStreams& aStreams, long aCount)
    {
        // The caller gets the writer still open and decides how the recording ends:
        // DestroyAsfWriter finishes the file, a kill leaves it as it stands.
        IAsfWriter* writer = nullptr;
        EXPECT_EQ(ASF_OK, CreateAsfWriter(&writer));
        // Widened byte by byte, which is enough for a path in plain ASCII.
        std::u16string path(m_path.begin(), m_path.end());
        EXPECT_EQ(ASF_OK, writer->SetFileName(path.c_str()));
        AsfStreamDesc video{};
        video.dwType = ASF_STREAM_VIDEO;
        video.pCodecData = aStreams.m_videoCodecData.data();
        video.dwCodecDataSize = static_cast<DWORD>(aStreams.m_videoCodecData.size());
        // The bytes of "WMV2" read as a little-endian number.
        video.video.dwCompression = 0x32564D57;
        video.video.dwWidth = 320;
        video.video.dwHeight = 240;
        video.video.wBitCount = 32;
        int number = 0;
        EXPECT_EQ(ASF_OK, writer->AddStream(&video, &number));
        WAVEFORMATEX wave;
        std::memcpy(&wave, aStreams.m_audioFormat.data(), sizeof(wave));
        AsfStreamDesc audio{};
        audio.dwType = ASF_STREAM_AUDIO;
        // The codec data begins right after the fixed structure and is cbSize bytes long. The
        // pointer leads into aStreams, which has to outlive the AddStream call.
        audio.pCodecData = aStreams.m_audioFormat.data() + sizeof(WAVEFORMATEX);
        audio.dwCodecDataSize = wave.cbSize;
        audio.audio.wFormatTag = wave.wFormatTag;
        audio.audio.nChannels = wave.nChannels;
        audio.audio.nSamplesPerSec = wave.nSamplesPerSec;
        audio.audio.wBitsPerSample = wave.wBitsPerSample;
        audio.audio.nBlockAlign = wave.nBlockAlign;
        audio.audio.nAvgBytesPerSec = wave.nAvgBytesPerSec;
        EXPECT_EQ(ASF_OK, writer->AddStream(&audio, &number));
        long written = 0;
        for (const EncodedSample& s : aStreams.m_samples) {
            // With aCount 2 the counter is 0 and 1 for the first two samples and equals aCount at
            // the third, which is not written. With 0 nothing is written.
            if (aCount >= 0 && written++ == aCount)
                break;
            EXPECT_EQ(ASF_OK, writer->WriteSample(s.m_stream, s.m_bytes.data(), static_cast<DWORD>(s.m_bytes.size()),
                                                  s.m_time, 0, s.m_key ? 1 : 0));
        }
        return writer;
    }

    std::string m_dir;
    std::string m_path;
};

size_t CountOf(const EncodedStreams& aStreams, int aStream)
{
    size_t count = 0;
    for (const EncodedSample& s : aStreams.m_samples)
        count += s.m_stream == aStream;
    return count;
}

} // namespace

TEST_F(AsfWriterPlayersTest, FfprobeAndMediainfoReadEverySampleAtTheDeclaredFormat)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    EncodedStreams streams = Encode(4.0);
    // Without enough samples the comparisons below would prove little, and this also stops the
    // test when Encode found no encoder.
    ASSERT_GT(streams.m_samples.size(), 40u);
    DestroyAsfWriter(WriteFile(streams, -1));

    // A field that ffprobe does not report reads as an empty string through operator[], so it
    // fails its comparison instead of passing unseen.
    std::map<std::string, std::string> info = KwTestFfprobe(
        {"-count_packets", "-show_entries",
         "format=format_name,duration:stream=codec_name,codec_tag_string,width,height,sample_rate,channels,"
         "nb_read_packets",
         m_path});
    EXPECT_EQ("asf", info["format.format_name"]);
    EXPECT_EQ("wmv2", info["streams.stream.0.codec_name"]);
    EXPECT_EQ("WMV2", info["streams.stream.0.codec_tag_string"]);
    EXPECT_EQ("320", info["streams.stream.0.width"]);
    EXPECT_EQ("240", info["streams.stream.0.height"]);
    EXPECT_EQ("wmav2", info["streams.stream.1.codec_name"]);
    EXPECT_EQ("16000", info["streams.stream.1.sample_rate"]);
    EXPECT_EQ("1", info["streams.stream.1.channels"]);
    // -count_packets makes ffprobe read the whole file, and one of its packets is one sample here,
    // so a lost or doubled sample shows up as a wrong count.
    EXPECT_EQ(std::to_string(CountOf(streams, 1)), info["streams.stream.0.nb_read_packets"]);
    EXPECT_EQ(std::to_string(CountOf(streams, 2)), info["streams.stream.1.nb_read_packets"]);
    EXPECT_NEAR(streams.m_largestTime / 1000.0, std::stod(info["format.duration"]), 0.002);

    // Every payload reassembles into frames the decoders take.
    EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-i", m_path, "-f", "null", "-"}).status);
    // A seek to 3 s lands at the key frame before it or later.
    std::map<std::string, std::string> seek = KwTestFfprobe(
        {"-read_intervals", "3%+0.5", "-select_streams", "v", "-show_entries", "packet=pts_time", m_path});
    // Checked first because std::stod throws on the empty string that a missing packet would give.
    ASSERT_TRUE(seek.count("packets.packet.0.pts_time"));
    EXPECT_LE(std::stod(seek["packets.packet.0.pts_time"]), 3.0);
    EXPECT_EQ(
        0, KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-ss", "3", "-i", m_path, "-f", "null", "-"}).status);

    if (KwTestUseTool("mediainfo")) {
        KwTestCommandResult media = KwTestRunCommand({"mediainfo", "--Output=JSON", m_path});
        ASSERT_EQ(0, media.status);
        EXPECT_NE(std::string::npos, media.output.find("\"Format\": \"Windows Media\""));
        EXPECT_NE(std::string::npos, media.output.find("\"CodecID\": \"WMV2\""));
        // The audio format tag 0x161, which mediainfo prints in hexadecimal.
        EXPECT_NE(std::string::npos, media.output.find("\"CodecID\": \"161\""));
        char duration[32];
        // A largest time of 3,800 ms is looked for as "3.800".
        std::snprintf(duration, sizeof(duration), "\"Duration\": \"%.3f\"", streams.m_largestTime / 1000.0);
        EXPECT_NE(std::string::npos, media.output.find(duration)) << media.output.substr(0, 600);
    }
}

TEST_F(AsfWriterPlayersTest, ARecordingKilledMidwayIsReadableUpToItsLastWholePacket)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    EncodedStreams streams = Encode(4.0);
    const long half = static_cast<long>(streams.m_samples.size() / 2);
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        WriteFile(streams, half); // never destroyed: the header keeps its first counts
        // SIGKILL runs no destructors and no exit handlers, so the file holds just what the writer
        // had already passed to the system.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // Fails if the child got as far as _exit, since the file would then not come from a killed
    // process.
    ASSERT_TRUE(WIFSIGNALED(status));
    // A failed EXPECT in the child is not counted in this process, so the result is judged by the
    // file alone.
    std::map<std::string, std::string> info =
        KwTestFfprobe({"-count_packets", "-show_entries", "stream=codec_name,nb_read_packets", m_path});
    EXPECT_EQ("wmv2", info["streams.stream.0.codec_name"]);
    EXPECT_EQ("wmav2", info["streams.stream.1.codec_name"]);
    // Most of what was written is in whole packets.
    long read =
        std::stol(info["streams.stream.0.nb_read_packets"]) + std::stol(info["streams.stream.1.nb_read_packets"]);
    // If 40 samples were written, 21 to 40 must come back: those in the packet that was still
    // being filled may be missing, but none may appear twice.
    EXPECT_GT(read, half / 2);
    EXPECT_LE(read, half);
    EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-i", m_path, "-f", "null", "-"}).status);
}
