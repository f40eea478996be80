// The recorder's two hot paths, each beside its outside reference in the same run:
// - WriteSample: ten seconds of a recording's encoded samples (1024x768 WMV2 at 5 frames a second, 16 kHz mono
//   WMA 2 in 125 ms blocks, interleaved by time) written as a file by the ASF writer, beside libavformat's asf muxer
//   writing the same packets; and the writer's free-space query alone, once per packet it writes, for its share.
// - a 1024x768 bottom-up RGB32 frame through the recorder's video encoder (the media object: the frame copied in,
//   libyuv's ARGBToI420 and libavcodec's wmv2, the packet copied out), beside ARGBToI420 and libavcodec alone.
//   HOME=build/tmp-home taskset -c 11 build/bin/recorder_asf
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "CAudioEncoder.h"
#include "CVideoEncoder.h"
#include "IAsfWriter.h"
#include "KwPlatformFiles.h"

namespace {

// The generated pictures, both encoders and both stream descriptions take their size from these
// two, so each benchmark and its reference handle the same picture. One frame is 1024 * 768 * 4 =
// 3,145,728 bytes.
constexpr DWORD kWidth = 1024;
constexpr DWORD kHeight = 768;

// One encoded packet with what a container needs to store it. m_stream is 1 for video and 2 for
// audio, m_time is in milliseconds, and m_key can be true for video packets only.
struct Sample
{
    int m_stream;
    std::vector<BYTE> m_bytes;
    DWORD m_time;
    bool m_key;
};

// Frames that move, so that every one codes to something.
std::vector<std::vector<BYTE>> Frames(int aCount)
{
    std::vector<std::vector<BYTE>> frames;
    for (int f = 0; f < aCount; ++f) {
        // The vector starts zeroed, so the fourth byte of each pixel, which the loop does not
        // write, stays 0.
        std::vector<BYTE> frame(kWidth * kHeight * 4);
        for (DWORD y = 0; y < kHeight; ++y)
            for (DWORD x = 0; x < kWidth; ++x) {
                BYTE* p = &frame[(y * kWidth + x) * 4];
                // The casts keep the low 8 bits, so the shades wrap instead of saturating: x = 250
                // in frame 1 gives 258 - 256 = 2. The terms with f shift the pattern from frame to
                // frame.
                p[0] = static_cast<BYTE>(x + f * 8);
                p[1] = static_cast<BYTE>(y + f * 3);
                p[2] = static_cast<BYTE>((x ^ y) + f);
            }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The input that the writer benchmarks replay. It is also the audio encoder's sink: packets gather
// in m_audio first, and TenSeconds then merges them with the video into m_samples, the list the
// benchmarks read.
struct Recording : IAudioDataSink
{
    std::vector<BYTE> m_videoCodecData;
    std::vector<BYTE> m_audioCodecData;
    WAVEFORMATEX m_audioFormat{};
    std::vector<Sample> m_samples;
    std::vector<Sample> m_audio;

    void OnAudioData(const BYTE* aData, DWORD aLength, DWORD aTime) override
    {
        // The vector is built from the pointer range, so the packet owns its bytes and does not
        // depend on the encoder's buffer once the call returns.
        m_audio.push_back({2, std::vector<BYTE>(aData, aData + aLength), aTime, false});
    }
};

// Builds the recording on the first call and returns the same object afterwards. Callers fetch it
// before their timed loop, so the encoding is not part of any measurement.
const Recording& TenSeconds()
{
    static Recording* s_recording = [] {
        auto* recording = new Recording;
        CVideoEncoder video(CODEC_WMV2);
        video.Create(kWidth, kHeight, 5);
        recording->m_videoCodecData = video.CodecData();
        std::vector<std::vector<BYTE>> frames = Frames(50);
        std::vector<Sample> videoSamples;
        // 50 frames at 200 ms each make the ten seconds, in step with the 5 frames a second given
        // to Create.
        for (int i = 0; i < 50; ++i) {
            std::vector<CVideoEncoder::Output> outputs;
            video.Encode(frames[i].data(), static_cast<DWORD>(frames[i].size()), &outputs);
            // One Encode call may hand back any number of packets, none included. Each takes the
            // time of the frame that was just fed in: frame 3 gives 600.
            for (CVideoEncoder::Output& o : outputs)
                videoSamples.push_back({1, std::move(o.m_bytes), static_cast<DWORD>(i * 200), o.m_key});
        }
        // The recording is passed as the sink, so the encoded blocks arrive through OnAudioData
        // and not as a result of Encode. The merge below therefore has to follow the audio loop.
        CAudioEncoder audio(recording);
        audio.Create(1, 16, 16000);
        recording->m_audioFormat = audio.Format();
        recording->m_audioCodecData = audio.CodecData();
        // 125 ms at 16,000 samples a second is 2,000 samples, or 4,000 bytes of 16-bit mono. 80
        // such blocks make ten seconds.
        std::vector<int16_t> block(2000);
        for (int b = 0; b < 80; ++b) {
            // A 440 Hz tone of amplitude 8000, well inside the 16-bit range. The index runs on
            // through the blocks, and as 2000 * 440 / 16000 = 55 whole cycles fit in one block,
            // there is no jump where two blocks meet.
            for (int i = 0; i < 2000; ++i)
                block[i] = static_cast<int16_t>(8000 * std::sin((b * 2000 + i) * 2 * M_PI * 440 / 16000));
            audio.Encode(reinterpret_cast<const BYTE*>(block.data()), 4000, static_cast<DWORD>(b * 125));
        }
        size_t v = 0;
        size_t a = 0;
        while (v < videoSamples.size() || a < recording->m_audio.size()) {
            // On equal times the video goes first. The order of the tests also guards the
            // indexing: m_audio[a] is read only while audio is left, and once it has run out the
            // loop condition guarantees that a video packet remains.
            bool takeVideo = a == recording->m_audio.size() ||
                             (v < videoSamples.size() && videoSamples[v].m_time <= recording->m_audio[a].m_time);
            recording->m_samples.push_back(takeVideo ? videoSamples[v++] : recording->m_audio[a++]);
        }
        return recording;
    }();
    return *s_recording;
}

// Creates the folder on the first call and returns the same path from then on, so the benchmarks
// and the clean-up in main agree on it. mkdtemp replaces the X's in place, which is why the
// pattern is a writable array.
std::string Folder()
{
    static std::string s_folder = [] {
        char pattern[] = "/tmp/recorder_asf_XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return s_folder;
}

// Sums the packets' own bytes, without what a container adds around them. Both writers thus report
// their throughput over the same amount, whatever the size of their files.
size_t Bytes(const Recording& aRecording)
{
    size_t bytes = 0;
    for (const Sample& s : aRecording.m_samples)
        bytes += s.m_bytes.size();
    return bytes;
}

void BM_AsfWriter(benchmark::State& aState)
{
    const Recording& recording = TenSeconds();
    const std::string path = Folder() + "/ours.asf";
    // Widening character by character is right for ASCII only, which this path is.
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : aState) {
        // The writer's whole life is timed, from creation to DestroyAsfWriter, so work done on
        // closing counts here as the trailer and the close do for libavformat.
        IAsfWriter* writer = nullptr;
        CreateAsfWriter(&writer);
        writer->SetFileName(wide.c_str());
        AsfStreamDesc video{};
        video.dwType = ASF_STREAM_VIDEO;
        video.pCodecData = recording.m_videoCodecData.data();
        video.dwCodecDataSize = static_cast<DWORD>(recording.m_videoCodecData.size());
        video.video.dwCompression = KwMakeFourCC('W', 'M', 'V', '2');
        video.video.dwWidth = kWidth;
        video.video.dwHeight = kHeight;
        video.video.wBitCount = 32;
        AsfStreamDesc audio{};
        audio.dwType = ASF_STREAM_AUDIO;
        audio.pCodecData = recording.m_audioCodecData.data();
        audio.dwCodecDataSize = static_cast<DWORD>(recording.m_audioCodecData.size());
        audio.audio.wFormatTag = recording.m_audioFormat.wFormatTag;
        audio.audio.nChannels = recording.m_audioFormat.nChannels;
        audio.audio.nSamplesPerSec = recording.m_audioFormat.nSamplesPerSec;
        audio.audio.wBitsPerSample = recording.m_audioFormat.wBitsPerSample;
        audio.audio.nBlockAlign = recording.m_audioFormat.nBlockAlign;
        audio.audio.nAvgBytesPerSec = recording.m_audioFormat.nAvgBytesPerSec;
        int number = 0;
        // Video is added first and audio second, in the order of the stream numbers 1 and 2 that
        // the samples carry. What comes back in number is not read.
        writer->AddStream(&video, &number);
        writer->AddStream(&audio, &number);
        for (const Sample& s : recording.m_samples)
            writer->WriteSample(s.m_stream, s.m_bytes.data(), static_cast<DWORD>(s.m_bytes.size()), s.m_time, 0,
                                s.m_key ? 1 : 0);
        DestroyAsfWriter(writer);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * Bytes(recording)));
    aState.counters["samples"] = static_cast<double>(recording.m_samples.size());
}

void BM_LibavformatAsf(benchmark::State& aState)
{
    const Recording& recording = TenSeconds();
    const std::string path = Folder() + "/theirs.asf";
    for (auto _ : aState) {
        AVFormatContext* format = nullptr;
        avformat_alloc_output_context2(&format, nullptr, "asf", path.c_str());
        AVStream* video = avformat_new_stream(format, nullptr);
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_WMV2;
        video->codecpar->width = kWidth;
        video->codecpar->height = kHeight;
        // The codec parameters own their extradata and free it with av_free, so it must be a copy
        // from av_mallocz and not a pointer into the recording. The zeroed padding is there
        // because libavcodec's readers may run past the end of the data.
        video->codecpar->extradata =
            static_cast<uint8_t*>(av_mallocz(recording.m_videoCodecData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(video->codecpar->extradata, recording.m_videoCodecData.data(), recording.m_videoCodecData.size());
        video->codecpar->extradata_size = static_cast<int>(recording.m_videoCodecData.size());
        // With a time base of 1/1000 the recording's millisecond times can be used as timestamps
        // without scaling.
        video->time_base = AVRational{1, 1000};
        AVStream* audio = avformat_new_stream(format, nullptr);
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = AV_CODEC_ID_WMAV2;
        audio->codecpar->sample_rate = static_cast<int>(recording.m_audioFormat.nSamplesPerSec);
        av_channel_layout_default(&audio->codecpar->ch_layout, recording.m_audioFormat.nChannels);
        audio->codecpar->block_align = recording.m_audioFormat.nBlockAlign;
        audio->codecpar->bit_rate = recording.m_audioFormat.nAvgBytesPerSec * 8;
        audio->codecpar->extradata =
            static_cast<uint8_t*>(av_mallocz(recording.m_audioCodecData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(audio->codecpar->extradata, recording.m_audioCodecData.data(), recording.m_audioCodecData.size());
        audio->codecpar->extradata_size = static_cast<int>(recording.m_audioCodecData.size());
        audio->time_base = AVRational{1, 1000};
        // The header is written through pb, so the file has to be open before
        // avformat_write_header.
        avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (avformat_write_header(format, nullptr) < 0) {
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            aState.SkipWithError("the muxer refused the streams");
            break;
        }
        AVPacket* packet = av_packet_alloc();
        for (const Sample& s : recording.m_samples) {
            av_new_packet(packet, static_cast<int>(s.m_bytes.size()));
            std::memcpy(packet->data, s.m_bytes.data(), s.m_bytes.size());
            // The samples count streams from 1, libavformat from 0.
            packet->stream_index = s.m_stream - 1;
            packet->pts = packet->dts = s.m_time;
            // The condition groups as (key or stream 2), so audio packets are flagged as key
            // packets although their m_key is false.
            packet->flags = s.m_key || s.m_stream == 2 ? AV_PKT_FLAG_KEY : 0;
            // The samples are already merged by time, so the call that does no interleaving of its
            // own is enough. It leaves the packet's reference with the caller, hence the unref
            // before the packet is filled again.
            av_write_frame(format, packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // The trailer still goes through pb, so it comes before the close. avformat_free_context
        // does not close pb itself.
        av_write_trailer(format);
        avio_closep(&format->pb);
        avformat_free_context(format);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * Bytes(recording)));
}

// The query the writer makes before each packet, as many times as it writes packets for the recording.
void BM_FreeSpaceQueries(benchmark::State& aState)
{
    const Recording& recording = TenSeconds();
    // The division rounds down and the added one covers the remainder: 10,000 bytes would give 2 +
    // 1 = 3 queries.
    const size_t packets = Bytes(recording) / 4000 + 1;
    std::string folder = Folder();
    const std::u16string wide(folder.begin(), folder.end());
    for (auto _ : aState) {
        // One iteration makes the queries for the whole recording, so its time can be read
        // directly against one iteration of BM_AsfWriter.
        for (size_t i = 0; i < packets; ++i) {
            ULARGE_INTEGER free{};
            GetDiskFreeSpaceExW(wide.c_str(), nullptr, nullptr, &free);
            benchmark::DoNotOptimize(free);
        }
    }
    aState.counters["queries"] = static_cast<double>(packets);
}

void BM_RecorderVideoEncoder(benchmark::State& aState)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the frames from being drawn again.
    static const std::vector<std::vector<BYTE>> frames = Frames(10);
    CVideoEncoder video(CODEC_WMV2);
    video.Create(kWidth, kHeight, 5);
    size_t i = 0;
    for (auto _ : aState) {
        std::vector<CVideoEncoder::Output> outputs;
        // The ten frames are used in turn: after frame 9 comes frame 0 again. The encoder itself
        // runs on without a restart.
        const std::vector<BYTE>& frame = frames[i++ % frames.size()];
        video.Encode(frame.data(), static_cast<DWORD>(frame.size()), &outputs);
        benchmark::DoNotOptimize(outputs.data());
    }
}

void BM_LibyuvAndLibavcodec(benchmark::State& aState)
{
    static const std::vector<std::vector<BYTE>> frames = Frames(10);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps count frames: each step of 1 in pts is a fifth of a second.
    context->time_base = AVRational{1, 5};
    context->framerate = AVRational{5, 1};
    context->bit_rate = 1000000;
    context->gop_size = 50;
    context->max_b_frames = 0;
    avcodec_open2(context, codec, nullptr);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kWidth;
    picture->height = kHeight;
    // The buffer's size comes from the format, width and height, so these must be set first. The 0
    // leaves the alignment to the library.
    av_frame_get_buffer(picture, 0);
    AVPacket* packet = av_packet_alloc();
    int64_t pts = 0;
    size_t i = 0;
    for (auto _ : aState) {
        const std::vector<BYTE>& frame = frames[i++ % frames.size()];
        // The encoder may still hold a reference to the picture sent last. In that case this call
        // gives the frame a new buffer, so the plane pointers must be read after it, as the
        // conversion below does.
        av_frame_make_writable(picture);
        // The negative height tells libyuv that the source is bottom-up, so the picture is turned
        // upright while it is converted.
        libyuv::ARGBToI420(frame.data(), kWidth * 4, picture->data[0], picture->linesize[0], picture->data[1],
                           picture->linesize[1], picture->data[2], picture->linesize[2], kWidth,
                           -static_cast<int>(kHeight));
        picture->pts = pts++;
        avcodec_send_frame(context, picture);
        // A non-zero result ends the loop; normally it means that the encoder wants another frame
        // before it can give more.
        while (avcodec_receive_packet(context, packet) == 0) {
            benchmark::DoNotOptimize(packet->data);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
}

} // namespace

BENCHMARK(BM_AsfWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavformatAsf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeSpaceQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecorderVideoEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibyuvAndLibavcodec)->Unit(benchmark::kMillisecond);
// A main of its own, in place of the library's macro, leaves room to remove the files after the
// last benchmark.
int main(int aArgc, char** aArgv)
{
    benchmark::Initialize(&aArgc, aArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The files written go with their folder.
    const std::string folder = Folder();
    // rmdir removes only an empty folder, so the files go first. If a filter left one of the
    // benchmarks out, its unlink fails without harm.
    unlink((folder + "/ours.asf").c_str());
    unlink((folder + "/theirs.asf").c_str());
    rmdir(folder.c_str());
    return 0;
}
