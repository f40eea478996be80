// Encoding time of our H.263 encoder and of libavcodec's h263 encoder (through its API, one thread) on the same
// synthetic pictures at equal PSNR. Ours runs under its rate control at the bitrate the capture channel gives it;
// libavcodec takes the fixed quantiser whose PSNR comes closest to ours. Each picture is coded by both, one after
// the other (the order alternating), and each call is timed on its own. Both streams are decoded by libavcodec's
// h263 decoder, which must find no error in ours; PSNR and bitrate of both are counters beside the times.
//
// --h263-form=N makes our encoder take kernel form N (H263Kernels.h) instead of the processor's choice.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "Encodec.h"
#include "KwTestRfc2190.h"
#include "KwTestVideoFrames.h"

namespace {

int g_nForm = -1; // the processor's choice

struct Clip
{
    int width = 0, height = 0, pictures = 0, bitrate = 0;
    std::vector<std::vector<uint8_t>> frames; // encoder layout
    std::vector<std::vector<uint8_t>> i420; // the same pictures for libavcodec
    // From one untimed pass of each encoder.
    bool calibrated = false;
    std::string error;
    int refQp = 0;
    double oursPsnr = 0, oursKbps = 0, refPsnr = 0, refKbps = 0;
};

size_t PictureBytes(const Clip& aClip)
{
    return static_cast<size_t>(aClip.width) * aClip.height * 3 / 2;
}

// libavcodec's h263 encoder at a fixed quantiser, intra period 40 as ours.
class RefEncoder
{
public:
    ~RefEncoder() { Close(); }
    bool Open(int aWidth, int aHeight, int aQp)
    {
        Close();
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H263);
        m_pContext = codec ? avcodec_alloc_context3(codec) : nullptr;
        m_pFrame = av_frame_alloc();
        m_pPacket = av_packet_alloc();
        if (m_pContext == nullptr || m_pFrame == nullptr || m_pPacket == nullptr)
            return false;
        m_pContext->width = aWidth;
        m_pContext->height = aHeight;
        m_pContext->pix_fmt = AV_PIX_FMT_YUV420P;
        m_pContext->time_base = {1, 15};
        m_pContext->framerate = {15, 1};
        m_pContext->gop_size = 40;
        m_pContext->max_b_frames = 0;
        m_pContext->thread_count = 1;
        m_pContext->flags |= AV_CODEC_FLAG_QSCALE;
        m_pContext->global_quality = FF_QP2LAMBDA * aQp;
        if (avcodec_open2(m_pContext, codec, nullptr) < 0)
            return false;
        m_pFrame->width = aWidth;
        m_pFrame->height = aHeight;
        m_pFrame->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(m_pFrame, 32) < 0)
            return false;
        m_nQuality = m_pContext->global_quality;
        m_nPts = 0;
        return true;
    }
    // Copies the I420 picture into libavcodec's frame; not part of the coding time.
    bool Load(const uint8_t* aI420)
    {
        if (av_frame_make_writable(m_pFrame) < 0)
            return false;
        int w = m_pContext->width, h = m_pContext->height;
        const uint8_t* src = aI420;
        for (int p = 0; p < 3; ++p) {
            int pw = p == 0 ? w : w / 2, ph = p == 0 ? h : h / 2;
            for (int y = 0; y < ph; ++y)
                std::memcpy(m_pFrame->data[p] + y * m_pFrame->linesize[p], src + y * pw, static_cast<size_t>(pw));
            src += static_cast<size_t>(pw) * ph;
        }
        m_pFrame->pts = m_nPts++;
        m_pFrame->quality = m_nQuality;
        m_pFrame->pict_type = AV_PICTURE_TYPE_NONE;
        return true;
    }
    // Codes the loaded picture; the packet stays until the next call.
    bool Encode()
    {
        av_packet_unref(m_pPacket);
        return avcodec_send_frame(m_pContext, m_pFrame) >= 0 && avcodec_receive_packet(m_pContext, m_pPacket) >= 0;
    }
    const AVPacket* Packet() const { return m_pPacket; }
    void Close()
    {
        av_packet_free(&m_pPacket);
        av_frame_free(&m_pFrame);
        avcodec_free_context(&m_pContext);
    }

private:
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    int m_nQuality = 0;
    int64_t m_nPts = 0;
};

// libavcodec's h263 decoder, stopping at the first bitstream error.
class RefDecoder
{
public:
    RefDecoder()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
        m_pContext = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (m_pContext != nullptr) {
            m_pContext->thread_count = 1;
            m_pContext->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
            if (avcodec_open2(m_pContext, codec, nullptr) < 0)
                avcodec_free_context(&m_pContext);
        }
        m_pFrame = av_frame_alloc();
        m_pPacket = av_packet_alloc();
    }
    ~RefDecoder()
    {
        av_packet_free(&m_pPacket);
        av_frame_free(&m_pFrame);
        avcodec_free_context(&m_pContext);
    }
    // One coded picture in, the decoded I420 picture out; false on any error.
    bool Decode(const std::vector<uint8_t>& aCoded, std::vector<uint8_t>* aI420)
    {
        if (m_pContext == nullptr || m_pFrame == nullptr || m_pPacket == nullptr)
            return false;
        std::vector<uint8_t> padded(aCoded);
        padded.resize(aCoded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_pPacket->data = padded.data();
        m_pPacket->size = static_cast<int>(aCoded.size());
        bool ok = avcodec_send_packet(m_pContext, m_pPacket) >= 0 && avcodec_receive_frame(m_pContext, m_pFrame) >= 0 &&
                  m_pFrame->decode_error_flags == 0;
        m_pPacket->data = nullptr;
        m_pPacket->size = 0;
        if (!ok)
            return false;
        int w = m_pFrame->width, h = m_pFrame->height;
        aI420->resize(static_cast<size_t>(w) * h * 3 / 2);
        uint8_t* dst = aI420->data();
        for (int p = 0; p < 3; ++p) {
            int pw = p == 0 ? w : w / 2, ph = p == 0 ? h : h / 2;
            for (int y = 0; y < ph; ++y)
                std::memcpy(dst + y * pw, m_pFrame->data[p] + y * m_pFrame->linesize[p], static_cast<size_t>(pw));
            dst += static_cast<size_t>(pw) * ph;
        }
        av_frame_unref(m_pFrame);
        return true;
    }

private:
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
};

// Our encoder with the payload arrays its caller owns (zeroed before every picture, as the encoder asks).
struct Ours
{
    Encodec core;
    std::vector<uint8_t*> pointers = std::vector<uint8_t*>(H263_MAX_PAYLOADS, nullptr);
    std::vector<int32_t> sizes = std::vector<int32_t>(H263_MAX_PAYLOADS, 0);

    Ours()
    {
        core.Init();
        if (g_nForm >= 0)
            core.SetKernelForm(g_nForm);
    }
    void Start(const Clip& aClip)
    {
        core.SetSize(aClip.width, aClip.height);
        core.Configure(0, aClip.bitrate, 15, 40);
    }
    void Clear()
    {
        std::fill(pointers.begin(), pointers.end(), nullptr);
        std::fill(sizes.begin(), sizes.end(), 0);
    }
    // The H.263 stream of the picture just coded, as a receiver puts it together from the payloads.
    std::vector<uint8_t> Stream() const
    {
        KwTestH263Stream stream;
        for (int k = 0; k < H263_MAX_PAYLOADS && sizes[static_cast<size_t>(k)] > 0; ++k)
            stream.AddPayload(pointers[static_cast<size_t>(k)], sizes[static_cast<size_t>(k)]);
        return stream.Bytes();
    }
};

// PSNR (luma and chroma together) of the decoded stream against the source, and its bitrate at 15 pictures/s.
struct Quality
{
    double psnr = 0, kbps = 0;
    bool ok = true;
};

Quality Measure(const Clip& aClip, const std::vector<std::vector<uint8_t>>& aCoded)
{
    Quality q;
    RefDecoder decoder;
    std::vector<uint8_t> decoded;
    double bytes = 0;
    for (size_t i = 0; i < aCoded.size(); ++i) {
        bytes += static_cast<double>(aCoded[i].size());
        if (!decoder.Decode(aCoded[i], &decoded) || decoded.size() != PictureBytes(aClip)) {
            q.ok = false;
            return q;
        }
        q.psnr += KwTestPsnr(decoded.data(), aClip.i420[i].data(), decoded.size());
    }
    q.psnr /= static_cast<double>(aCoded.size());
    q.kbps = bytes * 8 * 15 / static_cast<double>(aCoded.size()) / 1000;
    return q;
}

Quality RefQuality(const Clip& aClip, int aQp)
{
    RefEncoder ref;
    std::vector<std::vector<uint8_t>> coded;
    if (!ref.Open(aClip.width, aClip.height, aQp))
        return Quality{0, 0, false};
    for (const auto& picture : aClip.i420) {
        if (!ref.Load(picture.data()) || !ref.Encode())
            return Quality{0, 0, false};
        coded.emplace_back(ref.Packet()->data, ref.Packet()->data + ref.Packet()->size);
    }
    return Measure(aClip, coded);
}

void Calibrate(Clip& aClip)
{
    aClip.calibrated = true;
    Ours ours;
    ours.Start(aClip);
    std::vector<std::vector<uint8_t>> coded;
    for (const auto& f : aClip.frames) {
        ours.Clear();
        ours.core.EncodeFrame(f.data(), ours.pointers.data(), ours.sizes.data());
        coded.push_back(ours.Stream());
    }
    // A fingerprint of our stream, so that runs of different builds show whether the bytes changed.
    uint64_t fingerprint = 1469598103934665603ull;
    for (const auto& picture : coded)
        for (uint8_t b : picture)
            fingerprint = (fingerprint ^ b) * 1099511628211ull;
    std::fprintf(stderr, "our %dx%d stream: %zu pictures, FNV-1a %016llx\n", aClip.width, aClip.height, coded.size(),
                 static_cast<unsigned long long>(fingerprint));
    Quality mine = Measure(aClip, coded);
    if (!mine.ok) {
        aClip.error = "libavcodec's decoder found an error in our stream";
        return;
    }
    aClip.oursPsnr = mine.psnr;
    aClip.oursKbps = mine.kbps;
    double bestGap = 1e9;
    for (int qp = 2; qp <= 31; ++qp) {
        Quality q = RefQuality(aClip, qp);
        if (!q.ok) {
            aClip.error = "libavcodec's h263 encoder is not usable";
            return;
        }
        if (std::fabs(q.psnr - mine.psnr) < bestGap) {
            bestGap = std::fabs(q.psnr - mine.psnr);
            aClip.refQp = qp;
            aClip.refPsnr = q.psnr;
            aClip.refKbps = q.kbps;
        }
    }
}

Clip& GetClip(int aWidth, int aHeight)
{
    static std::map<int, Clip> clips;
    Clip& c = clips[aWidth];
    if (!c.frames.empty())
        return c;
    c.width = aWidth;
    c.height = aHeight;
    c.pictures = aWidth >= 704 ? 30 : 60;
    c.bitrate = aWidth >= 704 ? 1536000 : 384000;
    for (int i = 0; i < c.pictures; ++i) {
        c.frames.push_back(KwTestMovingPicture(aWidth, aHeight, i));
        c.i420.push_back(KwTestSwapChroma(c.frames.back().data(), aWidth, aHeight));
    }
    Calibrate(c);
    return c;
}

double Since(std::chrono::steady_clock::time_point aStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

// Manual time is ours; the counters carry libavcodec's time and the ratio, per picture.
void BM_H263EqualPsnr(benchmark::State& aState)
{
    Clip& c = GetClip(static_cast<int>(aState.range(0)), static_cast<int>(aState.range(1)));
    if (!c.error.empty()) {
        aState.SkipWithError(c.error.c_str());
        return;
    }
    Ours ours;
    RefEncoder ref;
    double oursTotal = 0, refTotal = 0;
    for (auto _ : aState) {
        ours.Start(c);
        if (!ref.Open(c.width, c.height, c.refQp)) {
            aState.SkipWithError("libavcodec's h263 encoder did not open");
            return;
        }
        double oursTime = 0, refTime = 0;
        for (int i = 0; i < c.pictures; ++i) {
            ours.Clear();
            ref.Load(c.i420[static_cast<size_t>(i)].data());
            for (int turn = 0; turn < 2; ++turn) {
                auto start = std::chrono::steady_clock::now();
                if ((turn + i) % 2 == 0) {
                    ours.core.EncodeFrame(c.frames[static_cast<size_t>(i)].data(), ours.pointers.data(),
                                          ours.sizes.data());
                    oursTime += Since(start);
                } else {
                    ref.Encode();
                    refTime += Since(start);
                }
            }
            benchmark::DoNotOptimize(ours.sizes.data());
        }
        aState.SetIterationTime(oursTime);
        oursTotal += oursTime;
        refTotal += refTime;
    }
    double pictures = static_cast<double>(c.pictures) * static_cast<double>(aState.iterations());
    aState.counters["ours_ms"] = oursTotal / pictures * 1000;
    aState.counters["ref_ms"] = refTotal / pictures * 1000;
    aState.counters["ratio"] = refTotal > 0 ? oursTotal / refTotal : 0;
    aState.counters["ours_psnr"] = c.oursPsnr;
    aState.counters["ref_psnr"] = c.refPsnr;
    aState.counters["ours_kbps"] = c.oursKbps;
    aState.counters["ref_kbps"] = c.refKbps;
    aState.counters["ref_qp"] = c.refQp;
}

bool TakeForm(int& aArgc, char** aArgv)
{
    constexpr const char* kFlag = "--h263-form=";
    for (int i = 1; i < aArgc; ++i) {
        if (std::strncmp(aArgv[i], kFlag, std::strlen(kFlag)) != 0)
            continue;
        g_nForm = std::atoi(aArgv[i] + std::strlen(kFlag));
        if (H263_GetKernels(g_nForm) == nullptr) {
            std::fprintf(stderr, "kernel form %d does not run on this processor\n", g_nForm);
            return false;
        }
        for (int j = i; j + 1 < aArgc; ++j)
            aArgv[j] = aArgv[j + 1];
        --aArgc;
        --i;
    }
    return true;
}

} // namespace

BENCHMARK(BM_H263EqualPsnr)
    ->Args({352, 288})
    ->Args({704, 576})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int aArgc, char** aArgv)
{
    if (!TakeForm(aArgc, aArgv))
        return 1;
    benchmark::Initialize(&aArgc, aArgv);
    if (benchmark::ReportUnrecognizedArguments(aArgc, aArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
