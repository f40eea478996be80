// A camcorder's 525-line DV frame to I420 at the three display sizes: the camera layer's splitter and decoder beside
// plain libavcodec and libswscale on the same frame, in one run.
//   BM_DvDecoder/N  CKwDvSplitter and CKwDvDecoder at display N (1000 full, 1001 half, 1002 quarter), to a sink;
//   BM_PlainDv/N    avcodec_send_packet / avcodec_receive_frame and sws_scale to yuv420p at the same size.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "CKwDvDecoder.h"
#include "CKwDvSplitter.h"
#include "KwCameraPattern.h"

namespace {

// A single DV frame is coded before timing and then decoded again and again, so both benchmarks
// work on identical input. One pushes it through the splitter and the decoder into a counting
// sink; the other sends it through a libavcodec context and a scaler into one planar buffer. Each
// run first checks that the coded frame has the expected 120000 bytes and skips with an error
// otherwise. One byte from the middle of each result is read so that the output counts as used.
constexpr int kWidth = 720;
constexpr int kHeight = 480;

// The pattern's first frame as libavcodec's DV encoder codes it (4:1:1, 30000/1001).
std::vector<uint8_t> DvFrame()
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    // Failures are not reported one by one: each later step runs only if the earlier ones
    // succeeded, and an empty vector tells the caller that no frame was made.
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (context != nullptr && frame != nullptr && packet != nullptr) {
        context->width = kWidth;
        context->height = kHeight;
        context->pix_fmt = AV_PIX_FMT_YUV411P;
        context->time_base = {1001, 30000};
        frame->format = AV_PIX_FMT_YUV411P;
        frame->width = kWidth;
        frame->height = kHeight;
        std::vector<uint8_t> i420(size_t(kWidth) * kHeight * 3 / 2);
        // The order matters: the codec must be open before a frame is sent, and the frame's planes
        // exist only after av_frame_get_buffer has used the format and size set above.
        if (avcodec_open2(context, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0 &&
            KwCameraPatternFill(0, {KwCameraPixel::I420, kWidth, kHeight, 0}, i420.data())) {
            for (int y = 0; y < kHeight; ++y) {
                // Copied row by row because linesize may be larger than the 720 visible bytes.
                std::memcpy(frame->data[0] + y * frame->linesize[0], i420.data() + size_t(y) * kWidth, kWidth);
                for (int plane = 1; plane <= 2; ++plane) {
                    // U starts at 345600 * 4 / 4 = 345600 and V at 345600 * 5 / 4 = 432000. The
                    // source has 240 chroma rows and 4:1:1 needs 480, so y / 2 uses each row
                    // twice: rows 0 and 1 both read source row 0.
                    const uint8_t* in = i420.data() + size_t(kWidth) * kHeight * (plane == 1 ? 4 : 5) / 4 +
                                        size_t(y / 2) * (kWidth / 2);
                    // 4:1:1 has 180 chroma samples in a row against 360 in the source, so every
                    // second one is taken, without averaging.
                    for (int x = 0; x < kWidth / 4; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x] = in[x * 2];
                }
            }
            // One packet is expected straight after one frame, without draining the encoder; DV
            // codes each frame on its own.
            if (avcodec_send_frame(context, frame) == 0 && avcodec_receive_packet(context, packet) == 0)
                out.assign(packet->data, packet->data + packet->size);
        }
    }
    // These calls accept null pointers, so this one exit serves the complete and the failed cases
    // alike.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

class CountingSink : public IKwCameraSink
{
public:
    void OnFrame(const KwCameraFrame& aFrame) override
    {
        m_sum += aFrame.m_data[aFrame.m_size / 2];
        ++m_frames;
    }
    unsigned m_sum = 0;
    uint64_t m_frames = 0;
};

int Divisor(long aDisplay)
{
    return aDisplay == KW_DV_DISPLAY_QUARTER ? 4 : aDisplay == KW_DV_DISPLAY_HALF ? 2 : 1;
}

void BM_DvDecoder(benchmark::State& aState)
{
    const std::vector<uint8_t> dv = DvFrame();
    CountingSink sink;
    CKwDvDecoder decoder(&sink);
    // The chain is built from its end, since each stage takes a pointer to the next one; the
    // splitter is destroyed first.
    CKwDvSplitter splitter(&decoder);
    if (dv.size() != 120000 || FAILED(decoder.put_IPDisplay(long(aState.range(0))))) {
        aState.SkipWithError("no DV frame");
        return;
    }
    KwCameraFrame frame;
    frame.m_format = {KwCameraPixel::Dv, kWidth, kHeight, 333667};
    frame.m_data = dv.data();
    frame.m_size = dv.size();
    for (auto _ : aState) {
        splitter.OnFrame(frame);
        // The same bytes are sent each time; only the sequence number tells one frame from the
        // next.
        ++frame.m_sequence;
    }
    // Checks for exactly one picture per pushed frame, so a drop, a duplicate or a delivery still
    // pending fails the run.
    if (sink.m_frames != uint64_t(aState.iterations()))
        aState.SkipWithError("frames were not decoded");
    benchmark::DoNotOptimize(sink.m_sum);
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_DvDecoder)->Arg(KW_DV_DISPLAY_FULL)->Arg(KW_DV_DISPLAY_HALF)->Arg(KW_DV_DISPLAY_QUARTER);

void BM_PlainDv(benchmark::State& aState)
{
    const std::vector<uint8_t> dv = DvFrame();
    const int divisor = Divisor(long(aState.range(0)));
    const int width = kWidth / divisor, height = kHeight / divisor;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Needed at full size too, because it also turns 4:1:1 chroma into 4:2:0.
    SwsContext* scale = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV411P, width, height, AV_PIX_FMT_YUV420P,
                                       SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    // At quarter size the picture is 180x120: 32400 bytes, with U at 21600 and V at 27000. Rows
    // are packed without padding, so the strides equal the plane widths.
    std::vector<uint8_t> picture(size_t(width) * height * 3 / 2);
    uint8_t* planes[3] = {picture.data(), picture.data() + size_t(width) * height,
                          picture.data() + size_t(width) * height * 5 / 4};
    const int strides[3] = {width, width / 2, width / 2};
    if (dv.size() != 120000 || context == nullptr || frame == nullptr || packet == nullptr || scale == nullptr ||
        avcodec_open2(context, codec, nullptr) != 0) {
        aState.SkipWithError("no DV decoder");
    } else {
        for (auto _ : aState) {
            // Allocated anew in each iteration, with the padding behind the data that libavcodec's
            // decoders require; the allocation and the copy are part of the measured time.
            if (av_new_packet(packet, int(dv.size())) < 0)
                break;
            std::memcpy(packet->data, dv.data(), dv.size());
            avcodec_send_packet(context, packet);
            // The packet is reference counted, so the caller's reference can be dropped here even
            // if the decoder still holds its own.
            av_packet_unref(packet);
            if (avcodec_receive_frame(context, frame) == 0) {
                sws_scale(scale, frame->data, frame->linesize, 0, kHeight, planes, strides);
                av_frame_unref(frame);
            }
            benchmark::DoNotOptimize(picture[picture.size() / 2]);
        }
        aState.SetItemsProcessed(aState.iterations());
    }
    // Reached after a skipped run as well, so whatever was created before the failure is released.
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}
BENCHMARK(BM_PlainDv)->Arg(KW_DV_DISPLAY_FULL)->Arg(KW_DV_DISPLAY_HALF)->Arg(KW_DV_DISPLAY_QUARTER);

} // namespace

BENCHMARK_MAIN();
