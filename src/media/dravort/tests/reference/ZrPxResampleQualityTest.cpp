// Resampling quality beside two outside scalers on the same pictures: swscale and Pillow. Linear, cubic and
// Lanczos3, down 3:1 and up 2x, on a natural picture (ImageMagick's built-in wizard, in grey) and a synthetic one
// (smooth waves). The PSNR floors were set from a first run, a little below what it gave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "ZrPxGraphBuilder.h"

namespace {

// Rows are packed without padding, so the row stride is w and pixels holds w x h bytes, one grey
// sample each.
struct Picture
{
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
};

Picture Natural()
{
    Picture p;
    // The gray: output is bare samples without a header, so the size can't be read from it. The
    // fixed 480 x 640 is checked by the byte count below: 307200.
    const KwTestCommandResult r =
        KwTestRunCommand({"convert", "wizard:", "-colorspace", "gray", "-depth", "8", "gray:-"});
    EXPECT_EQ(r.status, 0);
    p.w = 480;
    p.h = 640;
    p.pixels.assign(r.output.begin(), r.output.end());
    EXPECT_EQ(p.pixels.size(), size_t(p.w) * p.h);
    return p;
}

Picture Synthetic()
{
    Picture p;
    p.w = 480;
    p.h = 360;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            // The waves add at most 60 + 40 to either side of 128, so the values stay within 28 to
            // 228 and the cast to a byte never wraps.
            p.pixels.push_back(uint8_t(
                std::lround(128 + 60 * std::sin(x / 17.0) * std::cos(y / 23.0) + 40 * std::sin((x + 2 * y) / 41.0))));
        }
    }
    return p;
}

// Pixel centres: output i at source position (i + 0.5) x step.
std::vector<uint8_t> Ours(const Picture& aIn, int32_t aW, int32_t aH, int32_t aKind, float aSharpness)
{
    const ZrPxCode grey = ZrPxCode_Make(4, 1, 5);
    ZrPxGraphBuilder b;
    b.PushPlaneSource(0, aIn.w, aIn.h, grey, aIn.w);
    // The step is source pixels per output pixel. Going from 480 to 160 gives step 3 and a first
    // centre at 1.5, the middle of source pixels 0 to 2; going from 480 to 960 gives step 0.5 and
    // a first centre at 0.25.
    const float sx = float(aIn.w) / float(aW), sy = float(aIn.h) / float(aH);
    // Only the cubic (kind 2) takes the sharpness; linear and Lanczos3 get 0 whatever the caller
    // passes.
    b.ResampleH(0.5f * sx, sx, aW, aKind, aKind == 2 ? aSharpness : 0.0f, 0.0f);
    b.ResampleV(0.5f * sy, sy, aH, aKind, aKind == 2 ? aSharpness : 0.0f, 0.0f);
    ZrPxConverter* conv = b.Compile();
    EXPECT_NE(conv, nullptr);
    std::vector<uint8_t> out(size_t(aW) * aH);
    ZrPixmap src{}, dst{};
    src.width = aIn.w;
    src.height = aIn.h;
    src.pitch = aIn.w;
    src.format = ZR_PIXMAP_Y8;
    // The pixmap's data pointer is not const, hence the cast; the picture is handed over only as
    // the source.
    src.data = const_cast<uint8_t*>(aIn.pixels.data());
    dst.width = aW;
    dst.height = aH;
    dst.pitch = aW;
    dst.format = ZR_PIXMAP_Y8;
    dst.data = out.data();
    // EXPECT_NE above records a failure but goes on, so a null converter must be skipped here. The
    // result then stays all zero.
    if (conv) {
        EXPECT_TRUE(conv->ConvertAll(&dst, &src));
        conv->Destroy(1);
    }
    return out;
}

std::vector<uint8_t> Swscale(const Picture& aIn, int32_t aW, int32_t aH, int32_t aKind)
{
    // Indexed by kind, which runs from 1 to 3; slot 0 only fills the gap.
    const int flags[4] = {0, SWS_BILINEAR, SWS_BICUBIC, SWS_LANCZOS};
    // Both sizes and formats are fixed in the context. The last three nulls mean no extra source
    // or destination filter and swscale's default kernel parameters, which is where its cubic gets
    // C = 0.6.
    SwsContext* ctx = sws_getContext(aIn.w, aIn.h, AV_PIX_FMT_GRAY8, aW, aH, AV_PIX_FMT_GRAY8,
                                     flags[aKind] | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    EXPECT_NE(ctx, nullptr);
    std::vector<uint8_t> out(size_t(aW) * aH);
    // Grey has one plane, so the other three pointers and strides stay zero.
    const uint8_t* srcPlanes[4] = {aIn.pixels.data()};
    const int srcStride[4] = {aIn.w};
    uint8_t* dstPlanes[4] = {out.data()};
    const int dstStride[4] = {aW};
    sws_scale(ctx, srcPlanes, srcStride, 0, aIn.h, dstPlanes, dstStride);
    sws_freeContext(ctx);
    return out;
}

std::vector<uint8_t> Pillow(const Picture& aIn, int32_t aW, int32_t aH, int32_t aKind, const std::string& aFolder)
{
    const std::string file = aFolder + "/in.gray";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Python opens the file. Each call overwrites the same file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(aIn.pixels.data()), std::streamsize(aIn.pixels.size()));
    // With -c, Python puts "-c" in argv[0], so the file is argv[1] and the five numbers are
    // argv[2] to argv[6]. The kind counts from 1, hence k - 1. The result comes back as bare bytes
    // on standard output.
    const char* script = "import sys\n"
                         "from PIL import Image\n"
                         "w, h, W, H, k = map(int, sys.argv[2:7])\n"
                         "f = [Image.BILINEAR, Image.BICUBIC, Image.LANCZOS][k - 1]\n"
                         "im = Image.frombytes('L', (w, h), open(sys.argv[1], 'rb').read())\n"
                         "sys.stdout.buffer.write(im.resize((W, H), f).tobytes())\n";
    const KwTestCommandResult r =
        KwTestRunCommand({"/usr/bin/python3", "-c", script, file, std::to_string(aIn.w), std::to_string(aIn.h),
                          std::to_string(aW), std::to_string(aH), std::to_string(aKind)});
    EXPECT_EQ(r.status, 0);
    return std::vector<uint8_t>(r.output.begin(), r.output.end());
}

// Peak signal-to-noise ratio in dB, with 255 as the peak. If every second sample is off by one,
// the mean square error is 0.5 and the result 51.14 dB, just above the lowest floor in the test.
double Psnr(const std::vector<uint8_t>& aA, const std::vector<uint8_t>& aB)
{
    // A missing or wrongly sized result scores 0 dB, which is below all the floors, so it fails
    // the comparison instead of being read out of bounds.
    if (aA.size() != aB.size() || aA.empty()) {
        return 0.0;
    }
    double sum = 0;
    for (size_t i = 0; i < aA.size(); ++i) {
        const double d = double(aA[i]) - double(aB[i]);
        sum += d * d;
    }
    // Equal pictures would divide by zero; they score 99, which is why 99 appears among the
    // first-run values.
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(aA.size()) / sum);
}

TEST(ZrPxResampleQualityTest, LinearCubicLanczosBesideSwscaleAndPillow)
{
    KW_TEST_REQUIRE_TOOL("convert");
    KW_TEST_REQUIRE_TOOL("/usr/bin/python3");
    const std::string folder = KwTestMakeTempDir("zrpx-quality-");
    ASSERT_FALSE(folder.empty());
    struct Floor
    {
        double swscale, pillow;
    };
    // [picture][kind - 1][0 down 3:1, 1 up 2x]
    // First run: natural 61.9/69.2, 59.6/99 (linear), 61.4/67.8, 59.5/97.3 (cubic), 60.8/65.0, 59.2/70.0 (Lanczos3);
    // synthetic 60.1/69.7, 54.3/99, 65.2/75.3, 54.4/80.0, 65.2/72.8, 54.3/64.7 (down, then up; swscale/Pillow).
    const Floor floors[2][3][2] = {
        {{{59, 66}, {56.5, 96}}, {{58.5, 64.5}, {56.5, 94}}, {{57.5, 62}, {56, 67}}},
        {{{57, 66.5}, {51, 96}}, {{62, 72}, {51, 77}}, {{62, 69.5}, {51, 61.5}}},
    };
    const Picture pictures[2] = {Natural(), Synthetic()};
    const char* names[2] = {"natural", "synthetic"};
    const char* kinds[3] = {"linear", "cubic", "Lanczos3"};
    for (int p = 0; p < 2; ++p) {
        const Picture& in = pictures[p];
        // This has to stop the test: the scalers take a bare pointer and read w x h bytes, so a
        // short picture would be read past its end.
        ASSERT_EQ(in.pixels.size(), size_t(in.w) * in.h);
        for (int kind = 1; kind <= 3; ++kind) {
            for (int dir = 0; dir < 2; ++dir) {
                // Integer division: the natural picture's 640 rows become 213, a vertical step of
                // about 3.005 rather than exactly 3. The synthetic one divides evenly, to 160 x
                // 120.
                const int32_t w = dir == 0 ? in.w / 3 : in.w * 2, h = dir == 0 ? in.h / 3 : in.h * 2;
                // swscale's bicubic is Keys' with C = 0.6, Pillow's with a = -0.5.
                const double vsSws = Psnr(Ours(in, w, h, kind, -0.6f), Swscale(in, w, h, kind));
                // Ours runs again because the cubic sharpness must match the scaler beside it. For
                // linear and Lanczos3 both runs use the same parameters.
                const double vsPil = Psnr(Ours(in, w, h, kind, -0.5f), Pillow(in, w, h, kind, folder));
                std::printf("%-9s %-8s %s: PSNR %.2f dB beside swscale, %.2f dB beside Pillow\n", names[p],
                            kinds[kind - 1], dir == 0 ? "down 3:1" : "up 2x  ", vsSws, vsPil);
                // EXPECT rather than ASSERT, so one low value does not hide the rest of the twelve
                // combinations.
                EXPECT_GE(vsSws, floors[p][kind - 1][dir].swscale) << names[p] << " " << kinds[kind - 1] << " " << dir;
                EXPECT_GE(vsPil, floors[p][kind - 1][dir].pillow) << names[p] << " " << kinds[kind - 1] << " " << dir;
            }
        }
    }
    KwTestRemoveTree(folder);
}

} // namespace
