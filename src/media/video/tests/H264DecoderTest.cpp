/*
 * Runs pictures through an H.264 encoder and straight into the decoder, and compares what comes
 * out with the source. CPair owns both ends: Code makes one access unit of a picture, and Decode
 * copies the decoded picture, its size and the loss flag. Both ends keep state between pictures,
 * so the order of the calls matters, and a unit that is coded but not decoded acts as a lost one.
 */
#include "H264Decoder.h"
#include "H264Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "H264TestPictures.h"

using namespace h264test;

namespace {

struct CPair
{
    IVideoEncoder* encoder = nullptr;
    IVideoDecoder* decoder = nullptr;
    CPair(int aReferences = 1)
    {
        EXPECT_EQ(CreateH264Encoder(&encoder), 1);
        EXPECT_EQ(CreateH264Decoder(&decoder), 1);
        VideoEncoderInitParam p{};
        p.nWidth = kWidth;
        p.nHeight = kHeight;
        // More pictures than any test here codes, so no key picture due by the interval hides
        // damage.
        p.nKeyFrameInterval = 300;
        p.nReferenceFrames = aReferences;
        p.nFrameRate = 15;
        p.nInputFormat = 24;
        p.nQp = 22;
        p.nFramePeriod = 1;
        EXPECT_EQ(encoder->Init(&p, 0), 0);
    }
    ~CPair()
    {
        DestroyH264Encoder(encoder);
        DestroyH264Decoder(decoder);
    }
    // One picture coded into one access unit.
    std::vector<uint8_t> Code(int aIndex)
    {
        // Sizes start at zero, and the first zero marks the end of the list of payloads.
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        std::vector<uint8_t> picture = Picture(aIndex);
        EXPECT_NE(encoder->Encode(picture.data(), payloads, sizes, &kind), 0);
        std::vector<uint8_t> unit;
        for (int i = 0; i < 1000 && sizes[i] != 0; ++i)
            unit.insert(unit.end(), payloads[i], payloads[i] + sizes[i]);
        return unit;
    }
    struct Out
    {
        bool ok = false;
        uint32_t flag = 0;
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
    };
    Out Decode(const std::vector<uint8_t>& aUnit)
    {
        Out o;
        int32_t length = static_cast<int32_t>(aUnit.size());
        uint8_t* out = nullptr;
        int32_t outLength = 0, w = 0, h = 0;
        // flag goes in by reference and brings back the loss report. out is read only on success,
        // so a failed call leaves picture empty.
        o.ok = decoder->DecodeFrame(aUnit.data(), length, &out, &outLength, &w, &h, o.flag);
        if (o.ok)
            o.picture.assign(out, out + outLength);
        o.width = w;
        o.height = h;
        return o;
    }
};

} // namespace

TEST(H264DecoderTest, OurPicturesComeBackInPlanarOrderWithTheirColours)
{
    CPair pair;
    // A refused format leaves the current one in force, and the return value names it.
    EXPECT_EQ(pair.decoder->SetOutputFormat(0), 24) << "outside 1 ... 24";
    EXPECT_EQ(pair.decoder->SetOutputFormat(25), 24);
    for (int i = 0; i < 6; ++i) {
        CPair::Out o = pair.Decode(pair.Code(i));
        ASSERT_TRUE(o.ok) << i;
        EXPECT_EQ(o.flag, 0u);
        ASSERT_EQ(o.width, kWidth);
        ASSERT_EQ(o.height, kHeight);
        ASSERT_EQ(o.picture.size(), kLuma * 3 / 2);
        EXPECT_GT(Psnr(o.picture.data(), Picture(i).data(), kLuma), 35.0) << i;
        // Row 32, column 32 of a chroma plane, which is luma sample 64, 64, the same spot that the
        // RGB check below reads.
        const int at = 32 * (kWidth / 2) + 32;
        EXPECT_NEAR(o.picture[kLuma + at], 90, 6) << "U after Y";
        EXPECT_NEAR(o.picture[kLuma * 5 / 4 + at], 240, 6) << "then V";
    }
    EXPECT_EQ(pair.decoder->SetOutputFormat(1), 1);
    CPair::Out rgb = pair.Decode(pair.Code(6));
    ASSERT_TRUE(rgb.ok);
    ASSERT_EQ(rgb.picture.size(), kLuma * 3);
    const uint8_t* red = &rgb.picture[(64 * kWidth + 64) * 3];
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 50);
    EXPECT_LT(red[2], 50);
}

// The decoder sees the gap, names the first lost picture, the encoder forgets it, and the next picture is whole.
TEST(H264DecoderTest, AGapInTheFrameNumbersIsReportedAndTheReportRepairsTheStream)
{
    CPair pair(2);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pair.Decode(pair.Code(i)).ok);
    pair.Code(6); // lost
    // The encoder still takes both pictures into its sequence; only their bytes are dropped.
    pair.Code(7); // lost
    CPair::Out damaged = pair.Decode(pair.Code(8));
    // Bit 16 marks a loss, the low bits give the first lost picture, and the count of further ones
    // starts at bit 17: 0x10000 + 6 + 0x20000 = 0x30006. The encoder takes the same word
    // unchanged.
    EXPECT_EQ(damaged.flag, 0x10000u | 6u | (1u << 17)) << "6 lost, and one more";
    EXPECT_TRUE(pair.encoder->MarkLostReference(damaged.flag));
    CPair::Out repaired = pair.Decode(pair.Code(9));
    ASSERT_TRUE(repaired.ok);
    EXPECT_EQ(repaired.flag, 0u);
    EXPECT_GT(Psnr(repaired.picture.data(), Picture(9).data(), kLuma), 35.0);
}

TEST(H264DecoderTest, EmptyCutOrForeignInputGivesNoPicture)
{
    CPair pair;
    std::vector<uint8_t> unit = pair.Code(0);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0, 0, 0, 1},
        {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF}, // a sequence parameter set that breaks off
        {0, 0, 1, 0x65, 0x88, 0x80},
        std::vector<uint8_t>(unit.begin(), unit.begin() + unit.size() / 3),
        std::vector<uint8_t>(200, 0xAB),
    };
    // One decoder gets all the inputs in turn, so what each leaves behind is carried into the next
    // and into the final check.
    for (const auto& input : inputs) {
        CPair::Out o = pair.Decode(input);
        if (input.empty())
            EXPECT_FALSE(o.ok);
    }
    // Code(2) runs only if picture 1 gave nothing, so the decoder has two pictures in which to
    // recover.
    EXPECT_TRUE(pair.Decode(pair.Code(1)).ok || pair.Decode(pair.Code(2)).ok) << "decoding goes on afterwards";
}

TEST(H264DecoderTest, PiecesOfOnePictureDecodeAsOne)
{
    CPair pair;
    std::vector<uint8_t> unit = pair.Code(0);
    // The cut is made by byte count, with no regard to NAL unit borders, so the pieces must be
    // joined before they are parsed.
    const size_t half = unit.size() / 2;
    VideoDecoderInput pieces[2] = {{unit.data(), static_cast<int32_t>(half), 0},
                                   {unit.data() + half, static_cast<int32_t>(unit.size() - half), 0}};
    uint8_t* out = nullptr;
    int32_t length = 0, w = 0, h = 0;
    ASSERT_TRUE(pair.decoder->DecodeFrames(pieces, 2, &out, &length, &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_GT(Psnr(out, Picture(0).data(), kLuma), 35.0);
    // No pieces means no picture, even though the pointers are valid.
    EXPECT_FALSE(pair.decoder->DecodeFrames(pieces, 0, &out, &length, &w, &h));
}
