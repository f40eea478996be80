// The conversion stages at 1080p beside ffmpeg in the same run: XRGB8888 to YCbCr 4:4:4 (BT.601) and back beside
// swscale, v210 packing and unpacking beside ffmpeg's v210 encoder and decoder. Our side pulls every row of every
// output port and copies it to the destination plane, as a converter does.
//   media_stages --benchmark_min_time=0.3
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "ZrPxMatrixStages.h"
#include "ZrPxV210Stages.h"

namespace {

// Times colour conversion and v210 packing or unpacking on full frames held in memory, with an
// ffmpeg counterpart for each. The stage benchmarks bind random planes to source nodes, link them
// to one stage, request rows and then, in each iteration, prepare the stage and take its rows from
// top to bottom. Rows either are fetched by port and copied, or are rendered straight into the
// destination. The ffmpeg benchmarks open their context outside the timed loop and run a whole
// frame per iteration. All of them report pixels, so the rates are comparable.
constexpr int kW = 1920, kH = 1080;

// Takes the low byte of each generator draw. The same seed gives the same bytes in every run, and
// callers pass different seeds so that planes do not repeat each other.
std::vector<uint8_t> Noise(size_t aBytes, uint32_t aSeed)
{
    std::mt19937 rng(aSeed);
    std::vector<uint8_t> v(aBytes);
    for (auto& b : v) {
        b = static_cast<uint8_t>(rng());
    }
    return v;
}

// Every row of each listed port of aOutput into aPlanes (aRowBytes each).
void PullFrame(ZrPxNode* aOutput, const std::vector<int32_t>& aPorts, std::vector<std::vector<uint8_t>>& aPlanes,
               const std::vector<int64_t>& aRowBytes)
{
    // Rows are the outer loop, so all the listed ports are read for row y before any of them moves
    // on to row y + 1.
    for (int32_t y = 0; y < kH; ++y) {
        for (size_t p = 0; p < aPorts.size(); ++p) {
            // The row is copied before the next GetRow call, so nothing here depends on an earlier
            // row pointer staying valid.
            std::memcpy(aPlanes[p].data() + aRowBytes[p] * y, aOutput->GetRow(y, aPorts[p]), size_t(aRowBytes[p]));
        }
    }
}

void RgbToYcc(benchmark::State& aState, int32_t aForm)
{
    const std::vector<uint8_t> rgb = Noise(size_t(4) * kW * kH, 1);
    ZrPxPlaneSource plane(kW, kH, ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB));
    plane.Bind(rgb.data(), 4 * kW, nullptr);
    ZrPxRgbToYcc601Stage stage(aForm);
    stage.Link(&plane, 0);
    stage.RequestRows(0, 0);
    // Rows are requested before the first Prepare. This extra call is outside the loop, so
    // whatever only a first call has to do is not timed.
    stage.Prepare();
    std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(size_t(kW) * kH));
    for (auto _ : aState) {
        stage.Prepare();
        // Ports map to planes by position: port 1 fills out[0], port 2 fills out[1] and port 0
        // fills out[2]. Each row is 1920 bytes, one byte per pixel.
        PullFrame(&stage, {1, 2, 0}, out, {kW, kW, kW});
        benchmark::DoNotOptimize(out[0].data());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

void YccToRgb(benchmark::State& aState, int32_t aForm)
{
    const std::vector<uint8_t> y = Noise(size_t(kW) * kH, 2), cb = Noise(size_t(kW) * kH, 3),
                               cr = Noise(size_t(kW) * kH, 4);
    const ZrPxCode code = ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_YCC601);
    ZrPxPlaneSource py(kW, kH, code), pcb(kW, kH, code), pcr(kW, kH, code);
    py.Bind(y.data(), kW, nullptr);
    pcb.Bind(cb.data(), kW, nullptr);
    pcr.Bind(cr.data(), kW, nullptr);
    ZrPxYcc601ToXrgbStage stage(aForm);
    // Inputs are node and port pairs in the order Y, Cb, Cr. The v210 packing stage below takes
    // its inputs in another order.
    stage.Link(&py, 0, &pcb, 0, &pcr, 0);
    stage.RequestRows(0, 0);
    std::vector<uint8_t> out(size_t(4) * kW * kH);
    for (auto _ : aState) {
        stage.Prepare();
        // The last stage of a chain renders straight into the destination.
        for (int32_t row = 0; row < kH; ++row) {
            stage.ReadRow(out.data() + size_t(4) * kW * row, row);
        }
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

// Serves both directions, and aSrc alone decides which: BGRA means one packed source and three
// destination planes, anything else means three source planes and one packed destination.
void SwscaleConvert(benchmark::State& aState, AVPixelFormat aSrc, AVPixelFormat aDst)
{
    // Source and destination have equal size, so the call converts the format and does not resize.
    SwsContext* sws = sws_getContext(kW, kH, aSrc, kW, kH, aDst, SWS_POINT, nullptr, nullptr, nullptr);
    const bool packedSource = aSrc == AV_PIX_FMT_BGRA;
    std::vector<std::vector<uint8_t>> src(3), dst(3);
    int srcStride[4] = {}, dstStride[4] = {};
    const uint8_t* srcPlanes[4] = {};
    uint8_t* dstPlanes[4] = {};
    // Entries beyond the planes in use keep their null pointer and zero stride.
    for (int p = 0; p < (packedSource ? 1 : 3); ++p) {
        srcStride[p] = packedSource ? 4 * kW : kW;
        // Seeds 5, 6 and 7 give planar sources three different planes.
        src[p] = Noise(size_t(srcStride[p]) * kH, 5 + p);
        srcPlanes[p] = src[p].data();
    }
    for (int p = 0; p < (packedSource ? 3 : 1); ++p) {
        dstStride[p] = packedSource ? kW : 4 * kW;
        dst[p].resize(size_t(dstStride[p]) * kH);
        dstPlanes[p] = dst[p].data();
    }
    for (auto _ : aState) {
        sws_scale(sws, srcPlanes, srcStride, 0, kH, dstPlanes, dstStride);
        benchmark::DoNotOptimize(dstPlanes[0]);
    }
    sws_freeContext(sws);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

// v210 stores 48 pixels in 128 bytes and pads each row to a whole group. For 1920 pixels, (1920 +
// 47) / 48 = 40 groups, or 5120 bytes. This is the stride for the frame, the unpacking source and
// the packing destination.
constexpr int32_t kV210Row = (kW + 47) / 48 * 128;

std::vector<uint8_t> V210Frame()
{
    std::mt19937 rng(8);
    std::vector<uint8_t> v210(size_t(kV210Row) * kH);
    for (size_t i = 0; i + 4 <= v210.size(); i += 4) {
        // Three 10-bit samples sit at bits 0, 10 and 20, and the top two bits stay zero. C++ does
        // not fix which draw lands in which field, which is harmless here because all three have
        // the same range.
        const uint32_t word = (rng() & 0x3FF) | (rng() & 0x3FF) << 10 | (rng() & 0x3FF) << 20;
        // memcpy writes the word into the byte vector without an alignment or aliasing problem.
        std::memcpy(&v210[i], &word, 4);
    }
    return v210;
}

void V210Unpack(benchmark::State& aState)
{
    const std::vector<uint8_t> v210 = V210Frame();
    ZrPxPlaneSource plane(kW, kH, ZrPxCode_Make(ZR_PX_LAYOUT_V210, 2, ZR_PX_SPACE_YCC709));
    plane.Bind(v210.data(), kV210Row, nullptr);
    ZrPxV210UnpackStage stage;
    stage.Link(&plane, 0);
    stage.RequestRows(0, 0);
    // The sizes follow 4:2:2 with four bytes per sample: port 1 gets 7680 bytes per row for 1920
    // samples, and ports 0 and 2 get 3840 bytes for 960 samples. They must agree with the row
    // sizes given to PullFrame.
    std::vector<std::vector<uint8_t>> out{std::vector<uint8_t>(size_t(2) * kW * kH),
                                          std::vector<uint8_t>(size_t(4) * kW * kH),
                                          std::vector<uint8_t>(size_t(2) * kW * kH)};
    for (auto _ : aState) {
        stage.Prepare();
        PullFrame(&stage, {0, 1, 2}, out, {2 * kW, 4 * kW, 2 * kW});
        benchmark::DoNotOptimize(out[1].data());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

void V210Pack(benchmark::State& aState)
{
    std::mt19937 rng(6);
    std::vector<float> y(size_t(kW) * kH), cb(size_t(kW / 2) * kH), cr(size_t(kW / 2) * kH);
    for (auto* plane : {&y, &cb, &cr}) {
        for (auto& v : *plane) {
            // Spreads 1024 levels over 0.0 to 1.0 with both ends reachable: 0 gives 0.0 and 1023
            // gives 1.0.
            v = float(rng() % 1024) / 1023.0f;
        }
    }
    const ZrPxCode code = ZrPxCode_Make(ZR_PX_LAYOUT_FLOAT, 2, ZR_PX_SPACE_YCC709);
    ZrPxPlaneSource py(kW, kH, code), pcb(kW / 2, kH, code), pcr(kW / 2, kH, code);
    py.Bind(reinterpret_cast<const uint8_t*>(y.data()), 4 * kW, nullptr);
    // The stride is in bytes: 960 floats of 4 bytes are 3840, which equals 2 * kW.
    pcb.Bind(reinterpret_cast<const uint8_t*>(cb.data()), 2 * kW, nullptr);
    pcr.Bind(reinterpret_cast<const uint8_t*>(cr.data()), 2 * kW, nullptr);
    ZrPxV210PackStage stage;
    // The order is Cr, Y, Cb, so the full-width plane comes second. Swapping arguments would hand
    // the stage a plane of the wrong width or exchange the two chroma planes.
    stage.Link(&pcr, 0, &py, 0, &pcb, 0);
    stage.RequestRows(0, 0);
    std::vector<uint8_t> out(size_t(kV210Row) * kH);
    for (auto _ : aState) {
        stage.Prepare();
        for (int32_t row = 0; row < kH; ++row) {
            stage.ReadRow(out.data() + size_t(kV210Row) * row, row);
        }
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

// Returns an opened context that the caller must free, or null when the codec is not built in,
// allocation fails or opening fails.
AVCodecContext* OpenV210(bool aEncoder)
{
    const AVCodec* codec = aEncoder ? avcodec_find_encoder(AV_CODEC_ID_V210) : avcodec_find_decoder(AV_CODEC_ID_V210);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (context == nullptr) {
        return nullptr;
    }
    context->width = kW;
    context->height = kH;
    context->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    // ffmpeg refuses to open a video encoder without a time base. The rate itself does not change
    // the work per frame.
    context->time_base = {1, 25};
    if (avcodec_open2(context, codec, nullptr) < 0) {
        // This call also sets the pointer to null, so the return below reports the failure.
        avcodec_free_context(&context);
    }
    return context;
}

void FfmpegV210Encode(benchmark::State& aState)
{
    AVCodecContext* context = OpenV210(true);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!context || !frame || !packet) {
        aState.SkipWithError("no v210 encoder");
        return;
    }
    frame->width = kW;
    frame->height = kH;
    frame->format = AV_PIX_FMT_YUV422P10LE;
    av_frame_get_buffer(frame, 32);
    std::mt19937 rng(6);
    for (int p = 0; p < 3; ++p) {
        for (int row = 0; row < kH; ++row) {
            // linesize is in bytes and can be larger than the row because of alignment, so the
            // offset is added before the cast to 16-bit samples.
            auto* samples = reinterpret_cast<uint16_t*>(frame->data[p] + size_t(frame->linesize[p]) * row);
            for (int x = 0; x < (p ? kW / 2 : kW); ++x) {
                // Gives values from 4 to 1019, which leaves out the codes at both ends of the
                // 10-bit range that serial digital video reserves for timing.
                samples[x] = static_cast<uint16_t>(4 + rng() % 1016);
            }
        }
    }
    for (auto _ : aState) {
        // Each frame sent must yield its packet at once. Any negative result, including a request
        // for more input, stops the benchmark with an error.
        if (avcodec_send_frame(context, frame) < 0 || avcodec_receive_packet(context, packet) < 0) {
            aState.SkipWithError("v210 encoding failed");
            break;
        }
        benchmark::DoNotOptimize(packet->data);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

void FfmpegV210Decode(benchmark::State& aState)
{
    AVCodecContext* context = OpenV210(false);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!context || !frame || !packet) {
        aState.SkipWithError("no v210 decoder");
        return;
    }
    const std::vector<uint8_t> v210 = V210Frame();
    // ffmpeg decoders may read past the end of the data, so the input needs this much zeroed
    // padding. packet->size below still gives the length without it.
    std::vector<uint8_t> padded(v210.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), v210.data(), v210.size());
    for (auto _ : aState) {
        // The packet only points at the vector and owns nothing, so padded has to outlive the
        // loop.
        packet->data = padded.data();
        packet->size = static_cast<int>(v210.size());
        if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0) {
            aState.SkipWithError("v210 decoding failed");
            break;
        }
        benchmark::DoNotOptimize(frame->data[0]);
        av_frame_unref(frame);
    }
    // Detaches the packet from the vector's memory before the packet is freed.
    packet->data = nullptr;
    packet->size = 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    aState.SetItemsProcessed(int64_t(aState.iterations()) * kW * kH);
}

// The same stage is registered in its SIMD and plain forms, with the swscale conversion of the
// same direction next to them.
BENCHMARK_CAPTURE(RgbToYcc, dravort_sse2, ZR_PX_STAGE_FORM_SIMD)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RgbToYcc, dravort_plain, ZR_PX_STAGE_FORM_PLAIN)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SwscaleConvert, bgra_to_yuv444p, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV444P)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(YccToRgb, dravort_mmx, ZR_PX_STAGE_FORM_SIMD)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(YccToRgb, dravort_plain, ZR_PX_STAGE_FORM_PLAIN)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SwscaleConvert, yuv444p_to_bgra, AV_PIX_FMT_YUV444P, AV_PIX_FMT_BGRA)->Unit(benchmark::kMicrosecond);
BENCHMARK(V210Pack)->Unit(benchmark::kMicrosecond);
BENCHMARK(FfmpegV210Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(V210Unpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(FfmpegV210Decode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
