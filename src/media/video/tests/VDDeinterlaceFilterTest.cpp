// The deinterlace filter in every form, its two field routines on their own, and libpostproc's blend beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "VDDeinterlaceFilter.h"
#include "VDFilterTestFrames.h"

namespace {

// Runs a fresh filter over the frame and returns a copy of its bytes, row padding included, so
// comparing two results also catches writes past a row. The frame itself is changed, so a caller
// that needs the input must copy it first.
std::vector<uint8_t> Deinterlace(VDTestFrame& aFrame, int32_t aMode = 1)
{
    VDDeinterlaceFilter filter;
    EXPECT_TRUE(filter.Configure(aFrame.Layout()));
    EXPECT_TRUE(filter.SetParams(&aMode));
    ZrPixmap* px = &aFrame.px;
    filter.Process(&px, false);
    // A filter may answer by pointing px at another pixmap; this one has to work in place and
    // leave the pointer alone.
    EXPECT_EQ(px, &aFrame.px);
    return aFrame.bytes;
}

} // namespace

TEST(VDDeinterlaceFilterTest, TwoRowsBothBecomeTheTruncatingAverage)
{
    for (const VDTestForm& form : kVDTestForms) {
        SCOPED_TRACE(form.name);
        VDTestUseForm use(form);
        VDTestFrame frame(9, 2);
        frame.FillScene(11);
        // The copy has its own bytes, so it keeps the input after the frame is overwritten.
        VDTestFrame before(frame);
        Deinterlace(frame);
        for (int32_t x = 0; x < 9; ++x)
            for (int b = 0; b < 4; ++b) {
                // Each byte is halved before the sum, so two odd values lose one: 5 and 7 give 2 +
                // 3 = 5, not 6.
                uint8_t want = static_cast<uint8_t>((before.At(x, 0)[b] >> 1) + (before.At(x, 1)[b] >> 1));
                ASSERT_EQ(frame.At(x, 0)[b], want);
                ASSERT_EQ(frame.At(x, 1)[b], want);
            }
    }
}

TEST(VDDeinterlaceFilterTest, WhiteAndBlackRowsRoundByForm)
{
    for (const VDTestForm& form : kVDTestForms) {
        SCOPED_TRACE(form.name);
        VDTestUseForm use(form);
        VDTestFrame frame(10, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x)
                frame.Set(x, y, y % 2 == 0 ? 0xFFFFFFFFu : 0);
        Deinterlace(frame);
        // An inner row weighs the row above, itself and the row below as 1/4, 1/2, 1/4.
        // Truncating, a white row between black ones gives 255 >> 1 = 127, and a black row between
        // white ones gives 63 + 63 = 126. The rounding forms reach 128 for both.
        const uint8_t even = form.averaging ? 128 : 127, odd = form.averaging ? 128 : 126;
        for (int32_t y = 0; y < 8; ++y) {
            // The first and last rows have a single neighbour and take the truncating average of
            // two rows, 127 + 0, in every form.
            uint8_t want = y == 0 || y == 7 ? 127 : (y % 2 == 0 ? even : odd);
            // The multiplication repeats the byte in all four positions of the pixel.
            for (int32_t x = 0; x < 10; ++x)
                ASSERT_EQ(frame.Get(x, y), want * 0x01010101u) << x << "," << y;
        }
    }
}

TEST(VDDeinterlaceFilterTest, FormsAgreeInPairsAndModesDoNotChangeTheOutput)
{
    std::vector<std::vector<uint8_t>> out;
    for (const VDTestForm& form : kVDTestForms) {
        VDTestUseForm use(form);
        VDTestFrame frame(37, 9);
        frame.FillScene(21);
        out.push_back(Deinterlace(frame));
        // The default mode 1 supplied the reference just stored in out; the other two modes must
        // reproduce it.
        for (int32_t mode : {0, 2}) {
            // A new frame with the same seed, because the earlier one already holds filtered rows.
            VDTestFrame again(37, 9);
            again.FillScene(21);
            EXPECT_EQ(Deinterlace(again, mode), out.back()) << form.name << " mode " << mode;
        }
    }
    // The indexes follow the order of kVDTestForms: 0 and 1 are truncating forms, 2 and 3 rounding
    // ones. Reordering that table changes what is compared here.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[2], out[3]);
    // Truncating each quarter loses up to 2 against the rounding form, never more, never the other way.
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_TRUE(out[2][i] - out[0][i] >= 0 && out[2][i] - out[0][i] <= 2) << i;
}

TEST(VDDeinterlaceFilterTest, InPlaceGivesTheBlendIntoAnotherPixmap)
{
    for (const VDTestForm& form : kVDTestForms) {
        VDTestUseForm use(form);
        // 45 pixels: 64-byte, 32-byte and byte columns.
        for (int32_t rows : {2, 3, 4, 9}) {
            SCOPED_TRACE(::testing::Message() << form.name << ", " << rows << " rows");
            VDTestFrame frame(45, rows);
            frame.FillScene(static_cast<uint32_t>(rows));
            // Copied from the source so that the padding matches as well; the blend then
            // overwrites the rows.
            VDTestFrame want(frame);
            // Has to run before Deinterlace, which destroys the source rows. A row is 180 bytes:
            // two blocks of 64, one of 32 and 20 single bytes.
            VDDeinterlace_Blend(want.bytes.data(), want.pitch, frame.bytes.data(), frame.pitch, 45 * 4, rows, 0);
            EXPECT_EQ(Deinterlace(frame, 2), want.bytes);
        }
    }
}

TEST(VDDeinterlaceFilterTest, OtherFormatsAndModesAreRefused)
{
    VDDeinterlaceFilter filter;
    int32_t mn, mx, def;
    // The outputs are filled in although the call returns false.
    EXPECT_FALSE(filter.GetParamRange(&mn, &mx, &def));
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 2);
    EXPECT_EQ(def, 1);
    EXPECT_EQ(*static_cast<const int32_t*>(filter.GetParams()), 1);
    for (int32_t bad : {-1, 3})
        EXPECT_FALSE(filter.SetParams(&bad));
    // From here a refused layout must leave the filter inactive, and Process must then not touch a
    // byte.
    VDTestFrame frame(6, 6);
    frame.FillScene(3);
    ZrPixmapLayout l = frame.Layout();
    l.format = ZR_PIXMAP_RGB888;
    EXPECT_FALSE(filter.Configure(l));
    EXPECT_FALSE(filter.IsActive());
    VDTestFrame before(frame);
    ZrPixmap* px = &frame.px;
    filter.Process(&px, false);
    EXPECT_EQ(frame.bytes, before.bytes);
    ASSERT_TRUE(filter.Configure(frame.Layout()));
    // Refusing a layout also switches off a filter that was active before. The && guarantees that
    // Configure runs before IsActive is asked.
    ASSERT_TRUE(filter.Configure(l) == false && !filter.IsActive());
}

TEST(VDDeinterlaceFilterTest, LineAverageWritesOnlyTheOtherField)
{
    for (const VDTestForm& form : kVDTestForms) {
        VDTestUseForm use(form);
        for (int32_t keep : {0, 1}) {
            SCOPED_TRACE(std::string(form.name) + " keep " + std::to_string(keep));
            // The fill value marks bytes that the routine leaves alone.
            VDTestFrame src(9, 7), dst(9, 7, 0x5A5A5A5Au);
            src.FillScene(8);
            VDDeinterlace_LineAverage(dst.bytes.data(), dst.pitch, src.bytes.data(), src.pitch, 36, 7, keep);
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 9; ++x)
                    for (int b = 0; b < 4; ++b) {
                        // With keep 0, rows 2 and 4 are interpolated, row 0 is copied, and rows 1,
                        // 3, 5 and 6 retain the fill. With keep 1, rows 1, 3 and 5 are
                        // interpolated, row 6 is copied, and rows 0, 2 and 4 retain it.
                        bool written = y % 2 == (keep == 0 ? 0 : 1) && y > 0 && y < 6;
                        bool copied = keep == 0 ? y == 0 : y == 6;
                        // The average rounds up: neighbours 5 and 6 give (5 + 6 + 1) / 2 = 6.
                        int want = written ? (src.At(x, y - 1)[b] + src.At(x, y + 1)[b] + 1) / 2
                                           : (copied ? src.At(x, y)[b] : 0x5A);
                        ASSERT_EQ(dst.At(x, y)[b], want) << x << "," << y;
                    }
        }
    }
}

TEST(VDDeinterlaceFilterTest, EdgeDirectedFollowsADiagonal)
{
    // Row 0 dark from x = 6 on, row 2 from x = 4: the slanted edge crosses row 1 at x = 5 (offset +1), where the
    // line average would give a mid grey.
    VDTestFrame src(12, 3, 0x00C8C8C8u), dst(12, 3, 0x11111111u);
    for (int32_t x = 4; x < 12; ++x) {
        src.Set(x, 2, 0x00101010u);
        if (x >= 6)
            src.Set(x, 0, 0x00101010u);
    }
    VDDeinterlace_EdgeDirected(dst.bytes.data(), dst.pitch, src.bytes.data(), src.pitch, 48, 3, 1);
    // Along the slant, x = 6 in row 0 and x = 4 in row 2 are both 0x10, so the result is dark.
    // Straight up and down it would be (200 + 16 + 1) / 2 = 108.
    EXPECT_EQ(dst.Get(5, 1), 0x00101010u);
    // At both ends of the row the pixels above and below agree, so the value is theirs whatever
    // direction is taken.
    EXPECT_EQ(dst.Get(0, 1), 0x00C8C8C8u);
    EXPECT_EQ(dst.Get(11, 1), 0x00101010u);
    EXPECT_EQ(dst.Get(5, 0), 0x11111111u) << "the kept field is not written";
    EXPECT_EQ(dst.Get(4, 2), 0x00101010u) << "the last row is copied";

    // A flat row pair gives the rounded-up average, like the line average.
    VDTestFrame a(7, 5), b(7, 5, 0), c(7, 5, 0);
    a.FillScene(2);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            a.Set(x, y, (y * 40u) * 0x00010101u);
    // Both targets start from the same zeros, so rows that neither routine writes compare equal
    // too. Row 2 comes from rows 1 and 3: (40 + 120 + 1) / 2 = 80.
    VDDeinterlace_EdgeDirected(b.bytes.data(), b.pitch, a.bytes.data(), a.pitch, 28, 5, 0);
    VDDeinterlace_LineAverage(c.bytes.data(), c.pitch, a.bytes.data(), a.pitch, 28, 5, 0);
    EXPECT_EQ(b.bytes, c.bytes);
}

TEST(VDDeinterlaceFilterTest, BlendIsWithinOneOfLibpostprocLinearBlend)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string dir = KwTestMakeTempDir("deinterlace");
    ASSERT_FALSE(dir.empty());
    const int32_t w = 640, h = 480;
    VDTestFrame frame(w, h);
    // A camera-like interlaced picture: a moving edge in alternate fields over gradients and noise.
    frame.FillScene(42);
    // The altered stretch starts at x = 201 on even rows and at 213 on odd ones and ends at 419.
    // The new value is at most 127 + 100, so it cannot wrap.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x > 200 + (y % 2) * 12 && x < 420)
                frame.At(x, y)[1] = static_cast<uint8_t>(frame.At(x, y)[1] / 2 + 100);
    // libpostproc filters planes; every byte of the XRGB rows is one sample of a grey plane four times as wide.
    std::string in = dir + "/in.gray", out = dir + "/out.gray";
    {
        // The inner scope closes the file, which flushes it, before ffmpeg opens it.
        std::ofstream f(in, std::ios::binary);
        // Written row by row to leave out the padding, since the command declares rows of exactly
        // 4 * w bytes.
        for (int32_t y = 0; y < h; ++y)
            f.write(reinterpret_cast<const char*>(frame.At(0, y)), 4 * w);
    }
    std::string cmd = "ffmpeg -nostdin -loglevel error -y -f rawvideo -s " + std::to_string(4 * w) + "x" +
                      std::to_string(h) + " -pix_fmt gray -i " + in + " -vf pp=lb -f rawvideo -pix_fmt gray " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> ref((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(ref.size(), static_cast<size_t>(4 * w) * h);
    for (const VDTestForm& form : kVDTestForms) {
        SCOPED_TRACE(form.name);
        VDTestUseForm use(form);
        // Each form starts from the untouched picture, as the filter overwrites its input.
        VDTestFrame ours(frame);
        Deinterlace(ours);
        // The inner rows: the rounding forms within one; the truncating ones up to two below, never above.
        int below = 0, above = 0;
        for (int32_t y = 1; y + 1 < h; ++y)
            for (int32_t i = 0; i < 4 * w; ++i) {
                // Our rows have padding and the reference has none, hence the two ways of
                // addressing the same byte.
                int d = ours.At(0, y)[i] - ref[static_cast<size_t>(y) * 4 * w + i];
                below = std::max(below, -d);
                above = std::max(above, d);
            }
        EXPECT_LE(above, 1);
        EXPECT_LE(below, form.averaging ? 1 : 2);
    }
}
