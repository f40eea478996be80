/*
 * Checks the H.264 encoder from its parameters to its stream. The first tests look at return
 * values, start codes and the sequence parameter set; the H264EncoderFiles tests write the units
 * to a file, let ffmpeg decode it and compare the pictures with their source. An encoder is used
 * in one order throughout: Init, then one Encode per picture, with key picture requests and loss
 * reports placed just before the picture they should affect. H264Param and Encode serve both
 * groups.
 */
#include "H264Encoder.h"
#include "H264Syntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "H264TestPictures.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

using namespace h264test;

namespace {

VideoEncoderInitParam H264Param(int aFormat = 24, int aQp = 26, int aKeyInterval = 10)
{
    VideoEncoderInitParam p{};
    p.nWidth = kWidth;
    p.nHeight = kHeight;
    p.nKeyFrameInterval = aKeyInterval;
    p.nReferenceFrames = 1;
    p.nFrameRate = 15;
    p.nInputFormat = aFormat;
    p.nQp = aQp;
    p.nBitrate = 256000;
    p.nFramePeriod = 1;
    return p;
}

struct CCoded
{
    // What Encode returned: 0 for a picture that was left out, 1 for an IDR picture, 3 for one
    // between them.
    int result = 0;
    std::vector<std::vector<uint8_t>> units; // with start codes
};

CCoded Encode(IVideoEncoder* aEncoder, const std::vector<uint8_t>& aPicture)
{
    uint8_t* payloads[1000] = {};
    int32_t sizes[1000] = {};
    uint8_t kind = 0;
    CCoded c;
    c.result = aEncoder->Encode(aPicture.data(), payloads, sizes, &kind);
    // The list ends at the first size of zero, so a picture that was left out gives no units.
    for (int i = 0; i < 1000 && sizes[i] != 0; ++i)
        c.units.emplace_back(payloads[i], payloads[i] + sizes[i]);
    return c;
}

struct CEncoder
{
    IVideoEncoder* p = nullptr;
    CEncoder() { EXPECT_EQ(CreateH264Encoder(&p), 1); }
    ~CEncoder() { DestroyH264Encoder(p); }
};

class H264EncoderFiles : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = KwTestMakeTempDir("kwh264"); }
    void TearDown() override { KwTestRemoveTree(m_dir); }
    std::string Path(const std::string& aName) const { return m_dir + "/" + aName; }
    void Write(const std::string& aName, const std::vector<CCoded>& aPictures) const
    {
        std::ofstream out(Path(aName), std::ios::binary);
        // The units carry their start codes, so writing them one after another already makes a
        // byte stream that ffmpeg can read.
        for (const CCoded& c : aPictures)
            for (const auto& u : c.units)
                out.write(reinterpret_cast<const char*>(u.data()), static_cast<std::streamsize>(u.size()));
    }
    // The stream decoded by ffmpeg into 4:2:0 pictures.
    std::vector<uint8_t> Decode(const std::string& aName) const
    {
        KwTestCommandResult r =
            KwTestRunCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "h264", "-i", Path(aName), "-f",
                              "rawvideo", "-pix_fmt", "yuv420p", Path(aName + ".yuv")});
        EXPECT_EQ(r.status, 0);
        std::string bytes = KwTestReadFile(Path(aName + ".yuv"));
        // String iterators do not convert to uint8_t, so the braces choose the constructor that
        // copies the range.
        return {bytes.begin(), bytes.end()};
    }
    std::string m_dir;
};

} // namespace

TEST(H264EncoderTest, InitRefusesFormatsSizesAndQuantisersOutsideItsRange)
{
    struct Row
    {
        const char* what;
        int format, width, height, qp;
        int result;
    };
    // Each refused row breaks one rule only: 1936 = 121 x 16 and 1104 = 69 x 16 are multiples of
    // 16 and fail just for being too large. A bad size gives 5, a bad format or quantiser 1.
    const Row rows[] = {
        {"YV12", 24, 176, 144, 26, 0},
        {"I420", 23, 176, 144, 0, 0},
        {"BGRA", 6, 176, 144, 26, 0},
        {"unknown format", 7, 176, 144, 26, 1},
        {"width not a multiple of 16", 24, 170, 144, 26, 5},
        {"wider than 1920", 24, 1936, 144, 26, 5},
        {"higher than 1088", 24, 176, 1104, 26, 5},
        {"qp above 51", 24, 176, 144, 52, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CEncoder e;
        VideoEncoderInitParam p = H264Param(row.format, row.qp);
        p.nWidth = row.width;
        p.nHeight = row.height;
        EXPECT_EQ(e.p->Init(&p, 0), row.result);
    }
    CEncoder e;
    VideoEncoderInitParam p = H264Param();
    ASSERT_EQ(e.p->Init(&p, 0), 0);
    // 96 is a multiple of 16 but 100 is not. 352 x 288 is 22 x 16 by 18 x 16 and is accepted after
    // Init.
    EXPECT_FALSE(e.p->SetSize(100, 96));
    EXPECT_TRUE(e.p->SetSize(kWidth, kHeight)) << "an unchanged size is accepted";
    EXPECT_TRUE(e.p->SetSize(352, 288));
    EXPECT_FALSE(e.p->SetInputFormat(7));
    EXPECT_TRUE(e.p->SetInputFormat(23));
}

TEST(H264EncoderTest, PicturesComeAsBaselineNalUnitsWithFourByteStartCodesAndTheIdrPattern)
{
    CEncoder e;
    VideoEncoderInitParam p = H264Param(24, 26, 4);
    ASSERT_EQ(e.p->Init(&p, 0), 0);
    std::vector<int> results;
    for (int i = 0; i < 10; ++i) {
        // Asked for before picture 6 is coded, between the key pictures 4 and 8 that the interval
        // of 4 would give.
        if (i == 6)
            EXPECT_TRUE(e.p->RequestKeyFrame());
        CCoded c = Encode(e.p, Picture(i));
        results.push_back(c.result);
        ASSERT_FALSE(c.units.empty());
        for (const auto& u : c.units) {
            // Four bytes of start code and at least the NAL header.
            ASSERT_GE(u.size(), 5u);
            EXPECT_EQ(u[0] | u[1] | u[2], 0);
            EXPECT_EQ(u[3], 1);
        }
        if (c.result == 1) {
            // The reader takes the unit without its start code, hence the 4 bytes skipped.
            H264SequenceInfo info;
            ASSERT_TRUE(H264ReadSequenceInfo(c.units[0].data() + 4, c.units[0].size() - 4, info))
                << "an IDR picture starts with its sequence parameter set";
            EXPECT_EQ(info.nProfile, 66) << "baseline: CAVLC only";
        }
    }
    // Every fourth from the start, and again from the key picture asked for.
    EXPECT_EQ(results, (std::vector<int>{1, 3, 3, 3, 1, 3, 1, 3, 3, 3}));
}

TEST(H264EncoderTest, TheFramePeriodCodesEveryNthPicture)
{
    CEncoder e;
    VideoEncoderInitParam p = H264Param();
    p.nFramePeriod = 3;
    ASSERT_EQ(e.p->Init(&p, 0), 0);
    std::vector<int> coded;
    // With a period of 3 pictures 0, 3 and 6 are coded, and the calls between them return 0.
    for (int i = 0; i < 7; ++i)
        coded.push_back(Encode(e.p, Picture(i)).result != 0 ? 1 : 0);
    EXPECT_EQ(coded, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
}

// Decoded by an independent decoder: the stream is valid, and the planes keep their order (the red square stays red).
TEST_F(H264EncoderFiles, FfmpegDecodesTheStreamWithItsColoursAndQuality)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    for (int format : {24, 23}) {
        SCOPED_TRACE(format);
        CEncoder e;
        VideoEncoderInitParam p = H264Param(format, 20, 30);
        ASSERT_EQ(e.p->Init(&p, 0), 0);
        std::vector<CCoded> coded;
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> picture = Picture(i);
            // Picture() gives Y, V, U. Swapping the two quarter-size planes makes Y, U, V, so both
            // formats describe the same colours and must decode alike.
            if (format == 23) // I420: the chroma planes the other way round
                std::swap_ranges(picture.begin() + kWidth * kHeight, picture.begin() + kWidth * kHeight * 5 / 4,
                                 picture.begin() + kWidth * kHeight * 5 / 4);
            coded.push_back(Encode(e.p, picture));
        }
        Write("out.264", coded);
        std::vector<uint8_t> decoded = Decode("out.264");
        const size_t frame = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
        // Exactly eight pictures: the decoder has neither dropped nor added one.
        ASSERT_EQ(decoded.size(), frame * 8);
        const size_t luma = static_cast<size_t>(kWidth) * kHeight;
        for (int i = 0; i < 8; ++i) {
            const uint8_t* d = decoded.data() + i * frame;
            std::vector<uint8_t> source = Picture(i);
            EXPECT_GT(Psnr(d, source.data(), luma), 35.0) << i;
            const uint8_t* u = d + luma; // decoders give Y, U, V
            const uint8_t* v = u + luma / 4;
            // Row 32, column 32 of the chroma planes, inside the red square. Swapped planes would
            // put 240 in U and 90 in V and fail both checks.
            const int at = 32 * (kWidth / 2) + 32;
            EXPECT_NEAR(u[at], 90, 6) << i;
            EXPECT_NEAR(v[at], 240, 6) << i;
        }
    }
}

// A receiver lost pictures 6 and 7 and said so: picture 8 refers to none of them, so a stream without them decodes
// picture 8 as it was coded.
TEST_F(H264EncoderFiles, AfterALostReferenceReportTheNextPictureNeedsNoneOfTheLostOnes)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // The run without a report is the control: it shows that picture 8 does depend on a lost one,
    // so the good result of the other run comes from the report.
    for (bool report : {true, false}) {
        SCOPED_TRACE(report);
        CEncoder e;
        VideoEncoderInitParam p = H264Param(24, 24, 300);
        // A second reference lets the encoder hold a picture besides the latest one. The key
        // interval of 300 keeps an ordinary key picture from repairing the stream.
        p.nReferenceFrames = 2;
        ASSERT_EQ(e.p->Init(&p, 0), 0);
        std::vector<CCoded> kept;
        for (int i = 0; i < 10; ++i) {
            // Bit 16 marks the loss and the low bits name picture 6, the first one lost. The
            // report has to come before picture 8 is coded, as that is the picture it should
            // change.
            if (i == 8 && report)
                EXPECT_TRUE(e.p->MarkLostReference(0x10000u | 6));
            CCoded c = Encode(e.p, Picture(i));
            ASSERT_NE(c.result, 0);
            // Pictures 6 and 7 are coded like the rest, so the encoder's state moves on, but they
            // never reach the file. What remains is 0 to 5, then 8 and 9.
            if (i != 6 && i != 7)
                kept.push_back(c);
        }
        Write("lossy.264", kept);
        std::vector<uint8_t> decoded = Decode("lossy.264");
        const size_t frame = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
        ASSERT_GE(decoded.size(), frame * 7);
        // The seventh decoded picture is picture 8.
        const double psnr = Psnr(decoded.data() + 6 * frame, Picture(8).data(), static_cast<size_t>(kWidth) * kHeight);
        if (report)
            EXPECT_GT(psnr, 35.0);
        else
            EXPECT_LT(psnr, 35.0) << "without the report picture 8 leans on a lost one";
    }
}
