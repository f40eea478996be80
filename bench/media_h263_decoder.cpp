// The H.263 decoder wrapper beside libavcodec's h263 decoder driven directly, on the same 30 CIF pictures (a moving
// pattern) coded once by libavcodec's h263 encoder, one intra picture every 30: pictures per second. Both decode
// with the same codec, so their pictures are the same (equal PSNR); the wrapper adds its damage rule and the copy
// of the picture out as Y, U, V.
//   BM_H263Wrapper      CH263Decoder::DecodeFrame, the picture copied out;
//   BM_H263PlainAvcodec libavcodec's send/receive on the same pictures, the picture left in its frame.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "H263Decoder.h"
#include "media_h26x_plain.h"

namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kPictures = 30;

std::vector<std::vector<uint8_t>> CodedPictures()
{
    std::vector<std::vector<uint8_t>> coded;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H263);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (context == nullptr || frame == nullptr || packet == nullptr) {
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
        return coded;
    }
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 15};
    context->gop_size = kPictures;
    context->max_b_frames = 0;
    context->bit_rate = 384000;
    context->thread_count = 1;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    if (avcodec_open2(context, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
        for (int k = 0; k < kPictures; ++k) {
            av_frame_make_writable(frame);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    frame->data[0][y * frame->linesize[0] + x] =
                        static_cast<uint8_t>(((x + 2 * k) * (y + k) / 7) & 255);
            for (int plane = 1; plane < 3; ++plane)
                for (int y = 0; y < kHeight / 2; ++y)
                    for (int x = 0; x < kWidth / 2; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(128 + plane * 10);
            frame->pts = k;
            if (avcodec_send_frame(context, frame) != 0)
                break;
            while (avcodec_receive_packet(context, packet) == 0) {
                coded.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return coded;
}

void BM_H263Wrapper(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> pictures = CodedPictures();
    IVideoDecoder* decoder = nullptr;
    if (pictures.empty() || CreateH263Decoder(&decoder) != 1) {
        state.SkipWithError("no decoder");
        return;
    }
    decoder->SetOutputFormat(VIDEO_DECODER_OUTPUT_I420);
    size_t k = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& picture = pictures[k++ % pictures.size()];
        int32_t length = static_cast<int32_t>(picture.size());
        uint8_t* out = nullptr;
        int32_t outLength = 0, w = 0, h = 0;
        uint32_t flag = 0;
        shown += decoder->DecodeFrame(picture.data(), length, &out, &outLength, &w, &h, flag) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    DestroyH263Decoder(decoder);
}
BENCHMARK(BM_H263Wrapper)->Unit(benchmark::kMillisecond);

void BM_H263PlainAvcodec(benchmark::State& state)
{
    RunPlainAvcodecDecoder(state, AV_CODEC_ID_H263, CodedPictures());
}
BENCHMARK(BM_H263PlainAvcodec)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
