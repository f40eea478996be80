#pragma once
// libavcodec's decoder driven directly, the reference the decoder wrappers' benches run beside.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Decodes aUnits in turn with libavcodec's aCodec decoder (send/receive, one thread, low delay), the picture left
// in its frame; counts the pictures out per unit in "shown".
inline void RunPlainAvcodecDecoder(benchmark::State& state, AVCodecID aCodec, std::vector<std::vector<uint8_t>> aUnits)
{
    const AVCodec* codec = avcodec_find_decoder(aCodec);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (aUnits.empty() || context == nullptr || frame == nullptr || packet == nullptr) {
        state.SkipWithError("no decoder");
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
        return;
    }
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    size_t k = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        std::vector<uint8_t>& unit = aUnits[k++ % aUnits.size()];
        packet->data = unit.data();
        packet->size = static_cast<int>(unit.size());
        avcodec_send_packet(context, packet);
        shown += avcodec_receive_frame(context, frame) == 0 ? 1 : 0;
        av_frame_unref(frame);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    packet->data = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}
