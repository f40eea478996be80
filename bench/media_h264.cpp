// The H.264 encoder wrapper beside libx264 driven directly with the settings the wrapper gives it, on the same
// CIF pictures (a moving pattern, YV12), one IDR picture every 30: pictures per second.
//   BM_Wrapper       CH264Encoder::Encode, the NAL units copied out with start codes;
//   BM_PlainX264     x264_encoder_encode on the same parameters, the NAL units left where x264 put them;
//   BM_Decoder       CH264Decoder::DecodeFrame on those 30 pictures coded once, the picture copied out as Y, U, V;
//   BM_PlainAvcodec  libavcodec's send/receive on the same access units, the picture left in its frame.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <x264.h>
}

#include "H264Decoder.h"
#include "H264Encoder.h"
#include "media_h26x_plain.h"
#include "media_x264_plain.h"

namespace {

// Times H.264 encoding and decoding through the wrappers and through the plain libraries on one
// short synthetic clip. Pictures makes the raw input for both encoders; the decoders get the clip
// as AccessUnits coded it with the wrapper, so they read the same kind of stream. Generating,
// coding and opening happen before the timed loops, which then walk the clip round and round with
// a counter taken modulo its length. The clip length is also the key-frame interval, so a wrap to
// the first picture falls on an IDR picture.
constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kPictures = 30;

std::vector<std::vector<uint8_t>> Pictures()
{
    std::vector<std::vector<uint8_t>> out;
    const size_t luma = static_cast<size_t>(kWidth) * kHeight;
    for (int k = 0; k < kPictures; ++k) {
        // Y takes 352 * 288 = 101376 bytes and both chroma planes together half of that, 152064 in
        // all. Chroma stays at the neutral 128, so only luma moves.
        std::vector<uint8_t> p(luma * 3 / 2, 128);
        // Each picture moves the pattern two columns left and one row up. At x = 10, y = 6, k = 2
        // the value is 14 * 8 / 7 = 16; larger results wrap at 256.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                p[y * kWidth + x] = static_cast<uint8_t>(((x + 2 * k) * (y + k) / 7) & 255);
        out.push_back(std::move(p));
    }
    return out;
}

VideoEncoderInitParam Settings()
{
    VideoEncoderInitParam p{};
    p.nWidth = kWidth;
    p.nHeight = kHeight;
    p.nKeyFrameInterval = kPictures;
    p.nReferenceFrames = 1;
    p.nFrameRate = 15;
    p.nInputFormat = 24;
    // Must stay in step with the 384 given to OpenPlainX264, which is a thousandth of this value,
    // or the two encoders no longer do equal work.
    p.nBitrate = 384000;
    p.nFramePeriod = 1;
    return p;
}

void BM_Wrapper(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> pictures = Pictures();
    IVideoEncoder* encoder = nullptr;
    CreateH264Encoder(&encoder);
    VideoEncoderInitParam p = Settings();
    if (encoder == nullptr || encoder->Init(&p, 0) != 0) {
        state.SkipWithError("no encoder");
        DestroyH264Encoder(encoder);
        return;
    }
    // Nothing here reads these arrays back, so they are left unfilled, unlike those in
    // AccessUnits.
    uint8_t* payloads[1000];
    int32_t sizes[1000];
    uint8_t kind = 0;
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder->Encode(pictures[k++ % kPictures].data(), payloads, sizes, &kind));
    state.SetItemsProcessed(state.iterations());
    DestroyH264Encoder(encoder);
}
BENCHMARK(BM_Wrapper)->Unit(benchmark::kMillisecond);

void BM_PlainX264(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> pictures = Pictures();
    x264_t* h = OpenPlainX264(kWidth, kHeight, kPictures, 384);
    if (h == nullptr) {
        state.SkipWithError("x264 does not open");
        return;
    }
    const size_t luma = static_cast<size_t>(kWidth) * kHeight;
    size_t k = 0;
    for (auto _ : state) {
        uint8_t* frame = pictures[k % kPictures].data();
        x264_picture_t in;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_YV12;
        in.img.i_plane = 3;
        in.img.plane[0] = frame;
        // YV12 stores V before U: V starts at 101376 and U a quarter of the luma size later, at
        // 126720.
        in.img.plane[1] = frame + luma;
        in.img.plane[2] = frame + luma * 5 / 4;
        in.img.i_stride[0] = kWidth;
        in.img.i_stride[1] = kWidth / 2;
        in.img.i_stride[2] = kWidth / 2;
        // The type is forced by position, so k = 0, 30, 60 give IDR pictures and the rest P.
        in.i_type = k % kPictures == 0 ? X264_TYPE_IDR : X264_TYPE_P;
        // The timestamp keeps rising while the picture index wraps, since x264 expects increasing
        // values. The increment sits here so that the picture, its type and its timestamp all use
        // the same k.
        in.i_pts = static_cast<int64_t>(k++);
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t out;
        benchmark::DoNotOptimize(x264_encoder_encode(h, &nals, &count, &in, &out));
    }
    state.SetItemsProcessed(state.iterations());
    x264_encoder_close(h);
}
BENCHMARK(BM_PlainX264)->Unit(benchmark::kMillisecond);

// The 30 pictures coded once by the wrapper, one access unit each.
std::vector<std::vector<uint8_t>> AccessUnits()
{
    std::vector<std::vector<uint8_t>> pictures = Pictures();
    std::vector<std::vector<uint8_t>> units;
    IVideoEncoder* encoder = nullptr;
    CreateH264Encoder(&encoder);
    VideoEncoderInitParam p = Settings();
    if (encoder == nullptr || encoder->Init(&p, 0) != 0) {
        DestroyH264Encoder(encoder);
        // An empty result means failure; both decoder benchmarks test for it before decoding.
        return units;
    }
    for (const auto& picture : pictures) {
        // The zeroed sizes give the loop below its end mark: sizes 10, 5, 900, 0 join into one
        // unit of 915 bytes.
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        encoder->Encode(picture.data(), payloads, sizes, &kind);
        std::vector<uint8_t> unit;
        for (int i = 0; i < 1000 && sizes[i] != 0; ++i)
            unit.insert(unit.end(), payloads[i], payloads[i] + sizes[i]);
        units.push_back(std::move(unit));
    }
    DestroyH264Encoder(encoder);
    return units;
}

void BM_Decoder(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> units = AccessUnits();
    IVideoDecoder* decoder = nullptr;
    // Success is 1 here, while the encoder's Init reports it as 0. With no units the decoder is
    // not even created.
    if (units.empty() || CreateH264Decoder(&decoder) != 1) {
        state.SkipWithError("no decoder");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& unit = units[k++ % units.size()];
        int32_t length = static_cast<int32_t>(unit.size());
        uint8_t* out = nullptr;
        int32_t outLength = 0, w = 0, h = 0;
        uint32_t flag = 0;
        benchmark::DoNotOptimize(decoder->DecodeFrame(unit.data(), length, &out, &outLength, &w, &h, flag));
    }
    state.SetItemsProcessed(state.iterations());
    DestroyH264Decoder(decoder);
}
BENCHMARK(BM_Decoder)->Unit(benchmark::kMillisecond);

void BM_PlainAvcodec(benchmark::State& state)
{
    // The argument is evaluated before the call, so the encoding stays outside the timed loop.
    RunPlainAvcodecDecoder(state, AV_CODEC_ID_H264, AccessUnits());
}
BENCHMARK(BM_PlainAvcodec)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
