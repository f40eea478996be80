// The synthetic camcorder's DV frames, and the splitter and decoder that turn them back into pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CKwDvDecoder.h"
#include "CKwDvSplitter.h"
#include "CKwSyntheticCamera.h"
#include "KwCameraTestKit.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"

namespace {

// Checks the way from the synthetic camcorder's DV frames through splitter and decoder to I420
// pictures. The parameterised fixture runs the whole chain for the 60 Hz and the 50 Hz system,
// with the manual clock deciding when frames fall due; the plain tests feed splitter and decoder
// by hand. A chain is built from its end backwards: first the test sink, then the decoder that
// writes to it, then the splitter that writes to the decoder.
class CKwDvCameraTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { KwPlatformClockSetManual(true); }
    void TearDown() override { KwPlatformClockSetManual(false); }

    // Streams aFrames frames of the camcorder into aSink, one period of the clock each.
    void Stream(CKwCameraDevice& aCamera, IKwCameraSink& aSink, CKwCameraTestSink& aLast, size_t aFrames,
                size_t aExpected)
    {
        ASSERT_EQ(S_OK, aCamera.Start(&aSink));
        for (size_t i = 1; i < aFrames; ++i) {
            // 41 ms covers a period of either system (33.4 or 40 ms), and frame 0 needs no step.
            // For three frames the clock moves 82 ms, past frame 2 of both systems (66.7 and 80
            // ms) and short of frame 3.
            KwPlatformClockAdvance(41);
        }
        // aSink is the head of the chain and aLast its end, so this waits until the pictures have
        // come through every stage before the camera stops.
        ASSERT_TRUE(aLast.WaitFor(aExpected));
        aCamera.Stop();
    }
};

TEST_P(CKwDvCameraTest, DvFramesDecodeToThePatternWithItsNumberAndColours)
{
    const bool fiftyHz = GetParam();
    auto camera = CKwSyntheticCamera::MakeDv("DV Camcorder", fiftyHz);
    ASSERT_TRUE(camera->IsDv());
    const KwCameraFormat format = camera->CurrentFormat();
    EXPECT_EQ(KwCameraPixel::Dv, format.m_pixel);
    EXPECT_EQ(fiftyHz ? 576 : 480, format.m_height);
    // Periods count 100 ns units: 400000 is 25 frames a second, 333667 is 30000/1001.
    EXPECT_EQ(fiftyHz ? 400000 : 333667, format.m_framePeriod);

    // The coded frames themselves: a DV25 frame is 120000 bytes at 60 Hz, 144000 at 50.
    CKwCameraTestSink coded;
    ASSERT_EQ(S_OK, camera->Start(&coded));
    ASSERT_TRUE(coded.WaitFor(1));
    camera->Stop();
    EXPECT_EQ(fiftyHz ? 144000u : 120000u, coded.Frames()[0].m_size);

    CKwCameraTestSink pictures;
    CKwDvDecoder decoder(&pictures);
    CKwDvSplitter splitter(&decoder);
    Stream(*camera, splitter, pictures, 3, 3);
    const auto frames = pictures.Frames();
    for (const auto& frame : frames) {
        EXPECT_EQ((KwCameraFormat{KwCameraPixel::I420, 720, format.m_height, format.m_framePeriod}), frame.m_format);
        // Sequence and picture number must agree, so each sequence has to travel through the chain
        // together with its own picture.
        EXPECT_EQ(int(frame.m_sequence), frame.m_number);
    }
    EXPECT_EQ(0u, decoder.Undecodable());
    // The red patch is still red after coding, the white one white.
    const std::vector<uint8_t> last = pictures.Last();
    KwCameraFrame picture{frames.back().m_format, last.data(), last.size(), 720};
    // (180, height / 4) is the centre of the top left quadrant and (540, height * 3 / 4) that of
    // the bottom right one. Limits instead of exact values leave room for coding loss.
    const KwCameraRgb red = KwCameraPixelAt(picture, 180, format.m_height / 4);
    EXPECT_GT(red.m_r, 200);
    EXPECT_LT(red.m_g, 50);
    EXPECT_LT(red.m_b, 50);
    const KwCameraRgb white = KwCameraPixelAt(picture, 540, format.m_height * 3 / 4);
    EXPECT_GT(std::min({white.m_r, white.m_g, white.m_b}), 200);
}

INSTANTIATE_TEST_SUITE_P(Systems, CKwDvCameraTest, ::testing::Values(false, true),
                         [](const auto& aInfo) { return aInfo.param ? "FiftyHz" : "SixtyHz"; });

TEST(CKwDvFilterTest, TheSplitterDiscardsAlternateFramesOnlyWhenAsked)
{
    CKwCameraTestSink sink;
    CKwDvSplitter splitter(&sink);
    // One byte is enough as a coded frame here, since the test only looks at which sequences come
    // through.
    const uint8_t byte = 0;
    auto feed = [&](uint64_t aFrom, uint64_t aTo) {
        for (uint64_t i = aFrom; i < aTo; ++i) {
            splitter.OnFrame({{KwCameraPixel::Dv, 720, 480, 333667}, &byte, 1, 0, i, 0});
        }
    };
    splitter.DiscardAlternateVideoFrames(true);
    feed(0, 6);
    splitter.DiscardAlternateVideoFrames(false);
    feed(6, 8);
    // Not DV: nothing passes.
    splitter.OnFrame({{KwCameraPixel::I420, 2, 2, 333667}, &byte, 1, 0, 8, 0});
    std::vector<uint64_t> sequences;
    for (const auto& frame : sink.Frames()) {
        sequences.push_back(frame.m_sequence);
    }
    // Of 0 to 5 every second frame passes (0, 2, 4); with discarding off both 6 and 7 do, and the
    // I420 frame 8 does not.
    EXPECT_EQ((std::vector<uint64_t>{0, 2, 4, 6, 7}), sequences);
}

TEST(CKwDvFilterTest, DisplayResolutionsShrinkThePictureAndBadFramesAreDropped)
{
    KwPlatformClockSetManual(true);
    auto camera = CKwSyntheticCamera::MakeDv("DV Camcorder");
    CKwCameraTestSink coded;
    ASSERT_EQ(S_OK, camera->Start(&coded));
    ASSERT_TRUE(coded.WaitFor(1));
    camera->Stop();
    KwPlatformClockSetManual(false);
    // The frame below only points at these bytes, so the copy has to live as long as the frame is
    // used.
    const std::vector<uint8_t> dv = coded.Last();
    const KwCameraFrame frame{camera->CurrentFormat(), dv.data(), dv.size(), 0, 0, 0};

    struct Row
    {
        long m_display;
        int m_width;
        int m_height;
    };
    for (const Row& row :
         {Row{KW_DV_DISPLAY_FULL, 720, 480}, Row{KW_DV_DISPLAY_HALF, 360, 240}, Row{KW_DV_DISPLAY_QUARTER, 180, 120}}) {
        CKwCameraTestSink sink;
        CKwDvDecoder decoder(&sink);
        ASSERT_EQ(S_OK, decoder.put_IPDisplay(row.m_display));
        decoder.OnFrame(frame);
        ASSERT_EQ(1u, sink.Frames().size()) << row.m_display;
        const auto seen = sink.Frames()[0];
        EXPECT_EQ(row.m_width, seen.m_format.m_width);
        EXPECT_EQ(row.m_height, seen.m_format.m_height);
        // I420 is a full luma plane and two chroma planes of a quarter its size: 180 x 120 x 3 / 2
        // = 32400 bytes.
        EXPECT_EQ(size_t(row.m_width) * row.m_height * 3 / 2, seen.m_size);
        // The number blocks, 36 by 30 pixels at full size, are about 9 by 7 in the smallest
        // picture and must still be readable.
        EXPECT_EQ(0, seen.m_number) << row.m_display;
    }

    CKwCameraTestSink sink;
    CKwDvDecoder decoder(&sink);
    // A refused value must leave the setting as it was, here the full size.
    EXPECT_EQ(E_INVALIDARG, decoder.put_IPDisplay(1003));
    EXPECT_EQ(KW_DV_DISPLAY_FULL, decoder.get_IPDisplay());
    // A torn frame and a frame of noise: dropped and counted, nothing reaches the sink.
    std::vector<uint8_t> noise(dv.size());
    for (size_t i = 0; i < noise.size(); ++i) {
        // The product is formed first, then shifted; the cast keeps its bits 24 to 31. The bytes
        // are scattered but the same on every run.
        noise[i] = uint8_t(i * 2654435761u >> 24);
    }
    decoder.OnFrame({frame.m_format, dv.data(), 100, 0, 0, 0});
    decoder.OnFrame({frame.m_format, noise.data(), noise.size(), 0, 0, 0});
    EXPECT_EQ(2u, decoder.Undecodable());
    EXPECT_TRUE(sink.Frames().empty());
}

} // namespace
