// The synthetic picture in every drawable format: its number and patches read back, rows in the format's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwCameraPattern.h"

namespace {

struct PatternCase
{
    KwCameraPixel m_pixel;
    int m_width;
    int m_height;
};

class KwCameraPatternTest : public ::testing::TestWithParam<PatternCase>
{};

bool Near(const KwCameraRgb& aSeen, const KwCameraRgb& aWanted, int aSlack)
{
    return std::abs(aSeen.m_r - aWanted.m_r) <= aSlack && std::abs(aSeen.m_g - aWanted.m_g) <= aSlack &&
           std::abs(aSeen.m_b - aWanted.m_b) <= aSlack;
}

TEST_P(KwCameraPatternTest, NumberAndPatchesReadBackInTheFormatsOwnLayout)
{
    const PatternCase c = GetParam();
    const KwCameraFormat format{c.m_pixel, c.m_width, c.m_height, 333333};
    std::vector<uint8_t> buffer(KwCameraFrameBytes(c.m_pixel, c.m_width, c.m_height));
    ASSERT_FALSE(buffer.empty());
    for (uint64_t number : {0u, 1u, 0xA5C3u, 0x1FFFFu}) {
        ASSERT_TRUE(KwCameraPatternFill(number, format, buffer.data()));
        KwCameraFrame frame;
        frame.m_format = format;
        frame.m_data = buffer.data();
        frame.m_size = buffer.size();
        frame.m_stride = KwCameraRowBytes(c.m_pixel, c.m_width);
        EXPECT_EQ(int(number & 0xFFFF), KwCameraPatternNumber(frame)) << KwCameraPixelName(c.m_pixel);
        // Patch centres, counted from the top whatever the row order.
        const int w = c.m_width, h = c.m_height;
        EXPECT_TRUE(Near(KwCameraPixelAt(frame, w / 4, h / 4), {220, 20, 20}, 12));
        EXPECT_TRUE(Near(KwCameraPixelAt(frame, 3 * w / 4, h / 4), {20, 200, 20}, 12));
        EXPECT_TRUE(Near(KwCameraPixelAt(frame, w / 4, 3 * h / 4), {20, 20, 220}, 12));
        EXPECT_TRUE(Near(KwCameraPixelAt(frame, 3 * w / 4, 3 * h / 4), {235, 235, 235}, 12));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KwCameraPatternTest,
                         ::testing::Values(PatternCase{KwCameraPixel::Rgb24, 320, 240},
                                           PatternCase{KwCameraPixel::Rgb24, 174, 144}, // rows padded to 4 bytes
                                           PatternCase{KwCameraPixel::Rgb32, 352, 288},
                                           PatternCase{KwCameraPixel::Yuy2, 640, 480},
                                           PatternCase{KwCameraPixel::I420, 176, 144}),
                         [](const ::testing::TestParamInfo<PatternCase>& aInfo) {
                             return std::string(KwCameraPixelName(aInfo.param.m_pixel)) + "_" +
                                    std::to_string(aInfo.param.m_width) + "x" + std::to_string(aInfo.param.m_height);
                         });

TEST(KwCameraPatternRowsTest, RgbRowsAreBottomUpAndYuvRowsTopDown)
{
    const int w = 64, h = 64;
    // The red patch lies in the top half: its first picture row is row h/8 from the top.
    std::vector<uint8_t> rgb(KwCameraFrameBytes(KwCameraPixel::Rgb24, w, h));
    ASSERT_TRUE(KwCameraPatternFill(7, {KwCameraPixel::Rgb24, w, h, 0}, rgb.data()));
    const uint8_t* top = rgb.data() + size_t(h - 1 - h / 4) * KwCameraRowBytes(KwCameraPixel::Rgb24, w) + w / 4 * 3;
    EXPECT_EQ(220, top[2]); // R of the red patch, stored in the lower half of the buffer
    std::vector<uint8_t> yuv(KwCameraFrameBytes(KwCameraPixel::I420, w, h));
    ASSERT_TRUE(KwCameraPatternFill(7, {KwCameraPixel::I420, w, h, 0}, yuv.data()));
    uint8_t y, u, v;
    KwCameraRgbToYuv({220, 20, 20}, &y, &u, &v);
    EXPECT_EQ(y, yuv[size_t(h / 4) * w + w / 4]);
}

TEST(KwCameraPatternSizesTest, UndrawableFormatsAndSizesAreRefused)
{
    std::vector<uint8_t> buffer(1 << 16);
    EXPECT_FALSE(KwCameraPatternFill(0, {KwCameraPixel::Mjpeg, 64, 64, 0}, buffer.data()));
    EXPECT_FALSE(KwCameraPatternFill(0, {KwCameraPixel::I420, 63, 64, 0}, buffer.data()));
    EXPECT_EQ(0u, KwCameraFrameBytes(KwCameraPixel::Yuy2, 0, 480));
    EXPECT_EQ(0u, KwCameraFrameBytes(KwCameraPixel::Rgb32, 9000, 8));
    // Too small to carry the number.
    ASSERT_TRUE(KwCameraPatternFill(3, {KwCameraPixel::Rgb32, 16, 16, 0}, buffer.data()));
    KwCameraFrame frame;
    frame.m_format = {KwCameraPixel::Rgb32, 16, 16, 0};
    frame.m_data = buffer.data();
    frame.m_stride = 64;
    EXPECT_EQ(-1, KwCameraPatternNumber(frame));
    // The bitmap header's codes both ways.
    for (KwCameraPixel pixel : {KwCameraPixel::Rgb24, KwCameraPixel::Rgb32, KwCameraPixel::Yuy2, KwCameraPixel::I420,
                                KwCameraPixel::Mjpeg, KwCameraPixel::Dv}) {
        EXPECT_EQ(pixel, KwCameraPixelOf(KwCameraCompression(pixel), KwCameraBitCount(pixel)));
    }
    EXPECT_EQ(KwCameraPixel::None, KwCameraPixelOf(0, 16));
}

} // namespace
