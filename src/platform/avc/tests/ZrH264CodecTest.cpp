/*
 * Tests the encoder and decoder libraries through their exported functions, mostly by coding
 * generated pictures and decoding them again. The Encoder and Decoder wrappers own one library
 * object each and copy its output at once, because the libraries reuse their buffers on the next
 * call. They also preset the outputs to values the libraries would not give, so that an output
 * left unwritten shows. Two tests bring in ffprobe and ffmpeg as independent judges of the stream
 * and of the colours.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "KwAvcPictures.h"
#include "KwTestFfprobe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "ZrH264Decoder.h"
#include "ZrH264Encoder.h"

namespace {

// The refusal cases below fill this by position, so the field order matters: width, height, frame
// rate, bit rate, key interval.
struct EncoderParams
{
    int m_width = 64;
    int m_height = 48;
    int m_fps = 25;
    int m_bitRate = 2000000;
    int m_keyInterval = 60;
};

// Builds the 14 words Init expects. It reads words 0, 1, 2, 4 and 8; the rest are filler to it.
// The order differs from that of EncoderParams, so the fields are placed one by one.
std::vector<int32_t> ParamRecord(const EncoderParams& aParams)
{
    // The record the media player builds: height first, then width.
    return {aParams.m_height,
            aParams.m_width,
            aParams.m_keyInterval,
            1,
            aParams.m_fps,
            1,
            1,
            0,
            aParams.m_bitRate,
            0,
            0,
            0,
            0,
            0};
}

// Creates and initialises an encoder for one scope. Without aInit a failed Init fails the test;
// with it the result goes to the caller, so that refusals can be checked.
struct Encoder
{
    IZrH264Encoder* m_object = nullptr;
    explicit Encoder(const EncoderParams& aParams, int* aInit = nullptr)
    {
        EXPECT_NE(0, Zr_CreateH264Encoder(&m_object));
        const std::vector<int32_t> record = ParamRecord(aParams);
        const int init = m_object->Init(record.data(), 1);
        if (aInit != nullptr)
            *aInit = init;
        else
            EXPECT_EQ(0, init);
    }
    ~Encoder() { Zr_DestroyH264Encoder(m_object); }

    // The coded frame and the encoder's result.
    int Encode(const std::vector<uint8_t>& aPicture, std::vector<uint8_t>* aFrame, uint8_t* aKey = nullptr)
    {
        uint8_t* out = nullptr;
        int length = -1;
        // Neither 0 nor 1, so a flag the encoder did not write would stand out in the comparison.
        uint8_t key = 9;
        const int result = m_object->Encode(aPicture.data(), &out, &length, &key);
        // A failed call leaves out null; the length is then taken as 0 and the frame comes back
        // empty.
        aFrame->assign(out, out + (out != nullptr ? length : 0));
        if (aKey != nullptr)
            *aKey = key;
        return result;
    }
};

// A decoder's answer with its own copy of the pixels, still valid after later Decode calls.
struct Picture
{
    int m_result = 0;
    std::vector<uint8_t> m_rgb;
    int m_width = 0;
    int m_height = 0;
    uint8_t m_key = 0;
    bool m_outputsCleared = false;
};

struct Decoder
{
    IZrH264Decoder* m_object = nullptr;
    Decoder()
    {
        EXPECT_NE(0, Zr_CreateH264Decoder(&m_object));
        EXPECT_EQ(0, m_object->Init(1));
    }
    ~Decoder() { Zr_DestroyH264Decoder(m_object); }

    // The length is taken by value because the library wants its address.
    Picture Decode(const uint8_t* aData, int aLength)
    {
        Picture picture;
        // A non-null start value and a length of -1 make m_outputsCleared true only if the decoder
        // itself wrote null and 0.
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        int length = -1;
        picture.m_result =
            m_object->Decode(aData, &aLength, &out, &length, &picture.m_width, &picture.m_height, &picture.m_key);
        picture.m_outputsCleared = out == nullptr && length == 0;
        if (out != nullptr)
            picture.m_rgb.assign(out, out + length);
        return picture;
    }
    Picture Decode(const std::vector<uint8_t>& aFrame)
    {
        return Decode(aFrame.data(), static_cast<int>(aFrame.size()));
    }
};

// Mean of all bytes in one row, the three colours together: a rough brightness that survives lossy
// coding.
double RowMean(const std::vector<uint8_t>& aRgb, int aWidth, int aRow)
{
    double sum = 0;
    for (int i = 0; i < aWidth * 3; ++i)
        sum += aRgb[static_cast<size_t>(aRow) * aWidth * 3 + i];
    return sum / (aWidth * 3);
}

struct RoundTripCase
{
    int m_width;
    int m_height;
};

class ZrH264RoundTripTest : public testing::TestWithParam<RoundTripCase>
{};

// Eight pictures go through one encoder and one decoder, so frames predicted from earlier ones are
// covered as well as the key frame at the start.
TEST_P(ZrH264RoundTripTest, PicturesComeBackAtTheirSizeInTheirRowOrder)
{
    EncoderParams params;
    params.m_width = GetParam().m_width;
    params.m_height = GetParam().m_height;
    Encoder encoder(params);
    Decoder decoder;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<uint8_t> source = KwAvcTestPicture(params.m_width, params.m_height, frame);
        std::vector<uint8_t> coded;
        ASSERT_NE(kZrH264EncodeFailed, encoder.Encode(source, &coded));
        ASSERT_FALSE(coded.empty());
        // Annex B: a start code first.
        EXPECT_EQ(0, coded[0]);
        EXPECT_EQ(0, coded[1]);
        const Picture picture = decoder.Decode(coded);
        ASSERT_EQ(1, picture.m_result);
        EXPECT_EQ(params.m_width, picture.m_width);
        EXPECT_EQ(params.m_height, picture.m_height);
        ASSERT_EQ(source.size(), picture.m_rgb.size());
        // 32 dB allows a mean squared error of about 41, or some 6 levels a byte: room for coding
        // loss, but not for swapped colours or shifted rows.
        EXPECT_GT(KwAvcPsnr(source.data(), picture.m_rgb.data(), source.size()), 32.0);
        // The bright rows went in first and come out first.
        EXPECT_GT(RowMean(picture.m_rgb, params.m_width, 0),
                  RowMean(picture.m_rgb, params.m_width, params.m_height - 1) + 80);
    }
}

// Whole macroblocks, sides that are not, and a wide one.
INSTANTIATE_TEST_SUITE_P(Sizes, ZrH264RoundTripTest,
                         testing::Values(RoundTripCase{64, 48}, RoundTripCase{98, 70}, RoundTripCase{320, 240},
                                         RoundTripCase{176, 144}),
                         [](const testing::TestParamInfo<RoundTripCase>& aInfo) {
                             // Gives names such as 98x70; gtest wants them unique and made of
                             // letters, digits and underscores.
                             return std::to_string(aInfo.param.m_width) + "x" + std::to_string(aInfo.param.m_height);
                         });

// With an interval of 5, frames 0 and 5 are key frames. The reset before frame 7 makes that one a
// key frame and restarts the count, so the next comes at 12 and not at 10.
TEST(ZrH264EncoderTest, KeyFramesComeAtTheIntervalAndAfterAReset)
{
    EncoderParams params;
    params.m_keyInterval = 5;
    Encoder encoder(params);
    Decoder decoder;
    std::vector<int> results;
    std::vector<int> flags;
    std::vector<int> decodedKeys;
    for (int frame = 0; frame < 14; ++frame) {
        if (frame == 7) {
            EXPECT_EQ(0, encoder.m_object->Reset());
        }
        std::vector<uint8_t> coded;
        uint8_t key = 9;
        results.push_back(encoder.Encode(KwAvcTestPicture(params.m_width, params.m_height, frame), &coded, &key));
        flags.push_back(key);
        decodedKeys.push_back(decoder.Decode(coded).m_key);
    }
    EXPECT_EQ((std::vector<int>{1, 3, 3, 3, 3, 1, 3, 1, 3, 3, 3, 3, 1, 3}), results);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}), flags);
    // The decoder reads its flag from the stream, so this checks that the frames really are what
    // the encoder reported.
    EXPECT_EQ(flags, decodedKeys);
}

// Each case spoils one value and leaves the others valid, so a refusal can be put down to that
// value. 8194 is even, so it is refused for its size and not for being odd.
TEST(ZrH264EncoderTest, InitRefusesWhatItCannotCodeAndASecondInit)
{
    struct Case
    {
        const char* m_what;
        EncoderParams m_params;
    };
    const Case cases[] = {
        {"odd width", {63, 48, 25, 1000000, 60}},  {"odd height", {64, 47, 25, 1000000, 60}},
        {"no width", {0, 48, 25, 1000000, 60}},    {"negative height", {64, -48, 25, 1000000, 60}},
        {"too wide", {8194, 48, 25, 1000000, 60}}, {"no frame rate", {64, 48, 0, 1000000, 60}},
        {"no bit rate", {64, 48, 25, 0, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        int init = 0;
        Encoder encoder(c.m_params, &init);
        EXPECT_NE(0, init);
        std::vector<uint8_t> coded;
        // After a refused Init the object still answers calls: Encode fails and gives no bytes.
        EXPECT_EQ(kZrH264EncodeFailed, encoder.Encode(std::vector<uint8_t>(64 * 48 * 3), &coded));
        EXPECT_TRUE(coded.empty());
    }
    // A second Init is refused with a good record and with null alike, and the first set-up stays
    // usable: the picture coded afterwards is still the opening key frame.
    Encoder encoder(EncoderParams{});
    const std::vector<int32_t> record = ParamRecord(EncoderParams{});
    EXPECT_NE(0, encoder.m_object->Init(record.data(), 1));
    EXPECT_NE(0, encoder.m_object->Init(nullptr, 1));
    std::vector<uint8_t> coded;
    EXPECT_EQ(kZrH264EncodeKeyFrame, encoder.Encode(KwAvcTestPicture(64, 48, 0), &coded));
}

// One decoder goes through all the bad inputs and then gets a good key frame, so the last part
// also shows that none of them left it stuck.
TEST(ZrH264DecoderTest, DamagedOrIncompleteDataGivesNoPictureAndTheNextKeyFrameDecodes)
{
    Encoder encoder(EncoderParams{});
    std::vector<uint8_t> key;
    ASSERT_EQ(kZrH264EncodeKeyFrame, encoder.Encode(KwAvcTestPicture(64, 48, 0), &key));
    // The parameter sets alone: everything before the first slice (NAL type 5).
    size_t slice = 0;
    // Looks for the start code 0, 0, 1 followed by a unit whose low five bits are 5; a header byte
    // of 0x65 gives 0x65 & 0x1F = 5. The bound i + 3 keeps the header byte inside the frame.
    for (size_t i = 0; i + 3 < key.size(); ++i) {
        if (key[i] == 0 && key[i + 1] == 0 && key[i + 2] == 1 && (key[i + 3] & 0x1F) == 5) {
            slice = i;
            break;
        }
    }
    // Zero would mean that no such slice was found or that nothing stood before it, and the
    // parameter set case would then test nothing.
    ASSERT_GT(slice, 0u);
    // A fixed formula gives the same bytes on every run. Neighbours differ by 73 modulo 256, so
    // two zeros never meet and the data holds no start code.
    std::vector<uint8_t> noise(500);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 73 + 11);
    Decoder decoder;
    struct Case
    {
        const char* m_what;
        const uint8_t* m_data;
        int m_length;
    };
    // The empty, negative and null cases are turned away by Decode's own checks; the noise and the
    // parameter sets get as far as libavcodec.
    const Case cases[] = {
        {"noise", noise.data(), static_cast<int>(noise.size())},
        {"no bytes", key.data(), 0},
        {"negative length", key.data(), -5},
        {"no data", nullptr, 10},
        {"parameter sets alone", key.data(), static_cast<int>(slice)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        const Picture picture = decoder.Decode(c.m_data, c.m_length);
        EXPECT_EQ(0, picture.m_result);
        EXPECT_TRUE(picture.m_outputsCleared);
    }
    const Picture picture = decoder.Decode(key);
    EXPECT_EQ(1, picture.m_result);
    EXPECT_EQ(64, picture.m_width);
    EXPECT_EQ(1, picture.m_key);
}

// Three encoders in turn feed one decoder. Each starts with a key frame carrying its own parameter
// sets, from which the decoder learns the new size. Going back to 64x48 covers a shrinking picture
// as well as a growing one.
TEST(ZrH264DecoderTest, AStreamThatChangesSizeIsFollowed)
{
    Decoder decoder;
    const int sizes[][2] = {{64, 48}, {96, 64}, {64, 48}};
    for (const auto& size : sizes) {
        EncoderParams params;
        params.m_width = size[0];
        params.m_height = size[1];
        Encoder encoder(params);
        // The second frame checks that prediction works at the new size too.
        for (int frame = 0; frame < 2; ++frame) {
            const std::vector<uint8_t> source = KwAvcTestPicture(size[0], size[1], frame);
            std::vector<uint8_t> coded;
            ASSERT_NE(kZrH264EncodeFailed, encoder.Encode(source, &coded));
            const Picture picture = decoder.Decode(coded);
            ASSERT_EQ(1, picture.m_result);
            EXPECT_EQ(size[0], picture.m_width);
            EXPECT_EQ(size[1], picture.m_height);
            ASSERT_EQ(source.size(), picture.m_rgb.size());
            EXPECT_GT(KwAvcPsnr(source.data(), picture.m_rgb.data(), source.size()), 32.0);
        }
    }
}

TEST(ZrH264EncoderTest, FfprobeReadsTheStreamWithTheSameKeyFrames)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    const std::string folder = KwTestMakeTempDir("kwavc");
    // Checked before anything is written, since the whole folder is removed at the end.
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string path = folder + "/stream.h264";
    EncoderParams params;
    params.m_width = 160;
    params.m_height = 120;
    params.m_keyInterval = 4;
    std::vector<int> keys;
    {
        // The inner scope closes the file, and so flushes it, before ffprobe opens it.
        Encoder encoder(params);
        std::ofstream file(path, std::ios::binary);
        for (int frame = 0; frame < 10; ++frame) {
            std::vector<uint8_t> coded;
            const int result = encoder.Encode(KwAvcTestPicture(params.m_width, params.m_height, frame), &coded);
            ASSERT_NE(kZrH264EncodeFailed, result);
            keys.push_back(result == kZrH264EncodeKeyFrame ? 1 : 0);
            // Annex B units carry their own start codes, so frames written one after another form
            // a complete stream.
            file.write(reinterpret_cast<const char*>(coded.data()), static_cast<std::streamsize>(coded.size()));
        }
    }
    auto values = KwTestFfprobe(
        {"-show_streams", "-show_frames", "-show_entries", "stream=codec_name,width,height:frame=key_frame", path});
    EXPECT_EQ("h264", values["streams.stream.0.codec_name"]);
    EXPECT_EQ("160", values["streams.stream.0.width"]);
    EXPECT_EQ("120", values["streams.stream.0.height"]);
    std::vector<int> probed;
    // Frames are numbered from 0, and the first number without an entry ends the loop. A missing
    // or extra frame makes the lists differ in length and fails the comparison.
    for (int frame = 0; values.count("frames.frame." + std::to_string(frame) + ".key_frame") != 0; ++frame)
        probed.push_back(std::stoi(values["frames.frame." + std::to_string(frame) + ".key_frame"]));
    EXPECT_EQ(keys, probed);
    // Ten frames at an interval of 4 have key frames at 0, 4 and 8.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0}), keys);
    KwTestRemoveTree(folder);
}

} // namespace

namespace {

// A 4:4:4 picture of a width that is no multiple of 8 (a row's end is where a fast conversion goes wrong): equal to
// ffmpeg's own RGB24 of the same frame.
TEST(ZrH264DecoderTest, AStreamOfAnotherFormatIsConvertedFromItsOwnFormat)
{
    // 4:4:4 frames take the libswscale branch of Convert, which the streams of this library's
    // 4:2:0 encoder do not reach. The width of 98 is 12 * 8 + 2, so two pixels of each row lie
    // past the last group of eight.
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwavc");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string stream = folder + "/frame.h264";
    const std::string rgb = folder + "/frame.rgb";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=98x70:rate=5",
                                   "-frames:v", "1", "-pix_fmt", "yuv444p", "-c:v", "libx264", "-tune", "zerolatency",
                                   "-qp", "10", stream})
                     .status);
    ASSERT_EQ(
        0,
        KwTestRunCommand({"ffmpeg", "-v", "error", "-i", stream, "-f", "rawvideo", "-pix_fmt", "bgr24", rgb}).status);
    const std::string coded = KwTestReadFile(stream);
    const std::string expected = KwTestReadFile(rgb);
    Decoder decoder;
    // The file holds a single frame, so all of it is passed as one access unit. The length comes
    // from size() because coded data contains zero bytes.
    const Picture picture =
        decoder.Decode(reinterpret_cast<const uint8_t*>(coded.data()), static_cast<int>(coded.size()));
    ASSERT_EQ(1, picture.m_result);
    EXPECT_EQ(98, picture.m_width);
    EXPECT_EQ(70, picture.m_height);
    ASSERT_EQ(expected.size(), picture.m_rgb.size());
    // 45 dB allows a mean squared error of about 2: rounding may differ, but unwritten row ends
    // would not pass.
    EXPECT_GT(KwAvcPsnr(reinterpret_cast<const uint8_t*>(expected.data()), picture.m_rgb.data(), expected.size()),
              45.0);
    KwTestRemoveTree(folder);
}

} // namespace
