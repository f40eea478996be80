// The media player's H.264 encoder beside libx264 called directly, on the same RGB24 pictures (a moving pattern),
// 640 x 480 at 25 pictures a second and 1 Mbit/s: pictures per second.
//   BM_VideoCodec  CVideoCodec::Encode (equal sizes: no scaling), through avcenc2;
//   BM_PlainX264   libyuv's RGB24 to I420 and x264_encoder_encode with the settings avcenc2 uses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <libyuv/convert.h>

extern "C" {
#include <x264.h>
}

#include "CVideoCodec.h"

namespace {

// Encodes the same 50 generated pictures through CVideoCodec and through libx264 itself, and
// reports pictures per second for both. Pictures builds the input before the timed loop, and both
// benches walk it in a ring, one picture an iteration, so their item rates compare directly.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPictures = 50;
constexpr int kBitRate = 1000000;

std::vector<std::vector<uint8_t>> Pictures()
{
    std::vector<std::vector<uint8_t>> out;
    for (int k = 0; k < kPictures; ++k) {
        std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight * 3);
        // The product is taken before the integer division by 9, and k shifts the pattern so that
        // successive pictures differ. For k = 1, x = 6, y = 9, c = 2 the value is 9 * 10 / 9 + 80
        // = 90.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    p[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
                        static_cast<uint8_t>(((x + 3 * k) * (y + k) / 9 + c * 40) & 255);
        out.push_back(std::move(p));
    }
    return out;
}

void BM_VideoCodec(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pictures = Pictures();
    CVideoCodec codec(true);
    if (!codec.Open(kWidth, kHeight, kWidth, kHeight, 25, kBitRate)) {
        state.SkipWithError("no encoder");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        BYTE* out = nullptr;
        int length = 0;
        BYTE key = 0;
        const std::vector<uint8_t>& picture = pictures[k++ % kPictures];
        benchmark::DoNotOptimize(codec.Encode(picture.data(), static_cast<int>(picture.size()), &out, &length, &key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VideoCodec)->Unit(benchmark::kMillisecond);

void BM_PlainX264(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pictures = Pictures();
    x264_param_t param;
    // Fills the whole structure, so it has to come before the single settings below. The
    // zerolatency tune drops lookahead and B pictures, so a call codes the picture it was given
    // instead of queueing it.
    x264_param_default_preset(&param, "veryfast", "zerolatency");
    param.i_log_level = X264_LOG_NONE;
    param.i_csp = X264_CSP_I420;
    param.i_width = kWidth;
    param.i_height = kHeight;
    param.i_fps_num = 25;
    param.i_fps_den = 1;
    param.i_keyint_max = 60;
    param.i_scenecut_threshold = 0;
    param.rc.i_rc_method = X264_RC_ABR;
    // x264 counts in kilobits, so 1,000,000 becomes 1000. The buffer of 1000 kbit holds one second
    // at the top rate.
    param.rc.i_bitrate = kBitRate / 1000;
    param.rc.i_vbv_max_bitrate = kBitRate / 1000;
    param.rc.i_vbv_buffer_size = kBitRate / 1000;
    param.b_repeat_headers = 1;
    param.b_annexb = 1;
    // Applied last, since it limits the settings already made to what the profile allows.
    x264_param_apply_profile(&param, "high");
    x264_t* encoder = x264_encoder_open(&param);
    x264_picture_t picture;
    if (encoder == nullptr || x264_picture_alloc(&picture, X264_CSP_I420, kWidth, kHeight) < 0) {
        state.SkipWithError("no x264");
        // Either step may have failed, so the encoder is closed only if it did open.
        if (encoder != nullptr)
            x264_encoder_close(encoder);
        return;
    }
    int64_t pts = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& rgb = pictures[pts % kPictures];
        x264_image_t& image = picture.img;
        // Kept inside the timed loop because the codec bench is handed RGB as well. One picture's
        // planes serve for the whole run, as x264 copies its input during the call.
        libyuv::RGB24ToI420(rgb.data(), kWidth * 3, image.plane[0], image.i_stride[0], image.plane[1],
                            image.i_stride[1], image.plane[2], image.i_stride[2], kWidth, kHeight);
        // Times must rise from picture to picture; the counter goes on growing while its remainder
        // by 50 picks the input.
        picture.i_pts = pts++;
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t coded;
        benchmark::DoNotOptimize(x264_encoder_encode(encoder, &nals, &count, &picture, &coded));
    }
    state.SetItemsProcessed(state.iterations());
    x264_picture_clean(&picture);
    x264_encoder_close(encoder);
}
BENCHMARK(BM_PlainX264)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
