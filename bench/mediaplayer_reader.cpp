// The media player's demultiplexer reading a whole Flash video file (H.264, 5 s at 25 pictures a second, made by
// ffmpeg in a folder of its own) into RGB24 pictures, beside what ffmpeg does with the same file: pictures per
// second, no clock.
//   BM_XSplitter        CXSplitter::GetVideoFrame until the end;
//   BM_ReaderGraph      the file reader's graph (splitter, pins, renderer, sink) with the clock out of the way;
//   BM_PlainDecode      libavformat and libavcodec decoding to nothing (ffmpeg -f null);
//   BM_PlainConvert     that loop plus libswscale to BGR24 (ffmpeg -f rawvideo -pix_fmt bgr24).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "CStreamReader.h"
#include "CXSplitter.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"

namespace {

// Reads one generated clip per size through three routes: the splitter alone, the whole reader
// graph, and a plain libavformat and libavcodec loop with or without conversion. Files supplies
// the clip, made on first request and shared by the benches. An iteration covers opening, reading
// to the end and closing, and the pictures counted over all iterations become the item rate. The
// splitter and plain loops pull pictures on the bench's own thread, while the graph pushes them
// into CCountingSink and the bench waits there for the end of the video.
constexpr int kPictures = 125;

// Owns a temporary folder for the clips and removes it with everything in it on destruction.
class CBenchFiles
{
public:
    CBenchFiles()
    {
        // A writable array, because mkdtemp replaces the six X characters in place. On failure
        // m_folder stays empty, which turns off both the making of clips and the removal.
        char folder[] = "/tmp/kwmpbenchXXXXXX";
        if (mkdtemp(folder) != nullptr)
            m_folder = folder;
    }
    ~CBenchFiles()
    {
        std::error_code error;
        // The form with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    // Made once a size.
    std::string File(int aWidth, int aHeight)
    {
        const std::string path = m_folder + "/" + std::to_string(aWidth) + "x" + std::to_string(aHeight) + ".flv";
        // The existence test makes the file on disk the cache: four benches at two sizes, each
        // possibly entered several times while the library settles its iteration count, cost two
        // encodes. At 25 pictures a second, 125 pictures make the 5 s clip.
        if (!m_folder.empty() && !std::filesystem::exists(path)) {
            KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "testsrc2=size=" + std::to_string(aWidth) + "x" + std::to_string(aHeight) + ":rate=25",
                              "-frames:v", std::to_string(kPictures), "-c:v", "libx264", "-preset", "veryfast",
                              "-pix_fmt", "yuv420p", path});
        }
        return path;
    }

private:
    std::string m_folder;
};

CBenchFiles& Files()
{
    // Built at the first call and destroyed at normal exit, so the clips last through all benches.
    static CBenchFiles files;
    return files;
}

void BM_XSplitter(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::string path = Files().File(width, height);
    // Widens character by character, which is right only for ASCII; the path made above is ASCII.
    const std::u16string wide(path.begin(), path.end());
    std::vector<BYTE> picture(static_cast<size_t>(width) * height * 3);
    int64_t pictures = 0;
    for (auto _ : state) {
        CXSplitter splitter;
        if (splitter.Load(wide.c_str()) != S_OK) {
            state.SkipWithError("no file");
            return;
        }
        // Goes in as the room in the buffer and comes back as the bytes written, so it is set
        // again before the next call. A call that succeeds with length 0 moves the loop on but is
        // not counted as a picture.
        int length = static_cast<int>(picture.size());
        LONGLONG time = 0;
        while (splitter.GetVideoFrame(picture.data(), &length, &time)) {
            pictures += length > 0;
            length = static_cast<int>(picture.size());
        }
    }
    // A total over all iterations: three rounds of 125 pictures give 375.
    state.SetItemsProcessed(pictures);
}
// Wall time is the measure, since decoding may run on threads whose processor time the bench's own
// thread would not show.
BENCHMARK(BM_XSplitter)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader's whole graph over the same file: the splitter's pin, the catching renderer and the owner's sink,
// with the clock held and moved past the file's end, so that no picture waits for its time.
class CCountingSink : public IStreamReaderSink
{
public:
    void OnSample(const StreamSample* aSample) override
    {
        if (aSample->sampleType == kStreamSampleVideo && aSample->length > 0)
            ++m_pictures;
    }
    void OnStreamEnd(int aType) override
    {
        // The wait is for the video alone; the end of another stream must not release it early.
        if (aType != kStreamSampleVideo)
            return;
        // The flag changes under the lock the waiter holds while testing it, so the wake-up cannot
        // slip in between its test and its sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
        m_changed.notify_all();
    }
    void OnStreamFlush(int) override {}
    void WaitForTheEnd()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate covers an end that arrived before the wait began. The flag is then
        // cleared, as the same sink serves the next iteration's reader.
        m_changed.wait(lock, [&] { return m_ended; });
        m_ended = false;
    }
    // Atomic because it is raised from the reader's callbacks outside the lock. It is not reset
    // between iterations and so ends as the total for the rate.
    std::atomic<int64_t> m_pictures{0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

void BM_ReaderGraph(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::string path = Files().File(width, height);
    const std::u16string wide(path.begin(), path.end());
    // Sink and clock stand outside the loop and are declared before any reader, so they outlive
    // the readers that use them.
    CCountingSink sink;
    CKwTestClockHeld clock;
    for (auto _ : state) {
        std::unique_ptr<IStreamReader> reader(CreateStreamReader(&sink));
        if (reader->OpenFile(wide.c_str()) != kOpenFileReady || !reader->Run()) {
            state.SkipWithError("no graph");
            return;
        }
        // The held clock jumps 3600 * 1000 = 3,600,000 ms, far beyond a 5 s clip, so the pictures
        // are all due at once and the loop measures work rather than playing time.
        KwPlatformClockAdvance(3600 * 1000);
        sink.WaitForTheEnd();
        reader->CloseFile();
    }
    state.SetItemsProcessed(sink.m_pictures);
}
BENCHMARK(BM_ReaderGraph)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// ffmpeg's loop over the same file: every picture decoded, and converted when asked.
void PlainLoop(benchmark::State& state, bool aConvert)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::string path = Files().File(width, height);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
    int64_t pictures = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("no file");
            return;
        }
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        // Set before the decoder is opened, when threading is fixed. Slice threads split a single
        // picture, so they add no delay of whole pictures as frame threads do.
        context->thread_type = FF_THREAD_SLICE;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        // Empties the decoder after a packet, since one packet may yield no picture, or several.
        // The loop ends when the decoder asks for more input or reports its end.
        auto take = [&]() {
            while (avcodec_receive_frame(context, frame) == 0) {
                if (aConvert) {
                    // Created at the first picture, when its size and pixel format are known, and
                    // reused while they stay the same. In the decode-only run it stays null, which
                    // sws_freeContext accepts.
                    scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                                  static_cast<AVPixelFormat>(frame->format), width, height,
                                                  AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
                    uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
                    // BGR24 is packed, so one plane is enough, with rows of width * 3 bytes: 1,920
                    // for 640 pixels.
                    int strides[4] = {width * 3, 0, 0, 0};
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                }
                ++pictures;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                avcodec_send_packet(context, packet);
                take();
            }
            av_packet_unref(packet);
        }
        // A null packet starts the drain. Pictures held back for reordering come out only now, and
        // without the second take they would be missing from the count.
        avcodec_send_packet(context, nullptr);
        take();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.SetItemsProcessed(pictures);
}

void BM_PlainDecode(benchmark::State& state)
{
    PlainLoop(state, false);
}
BENCHMARK(BM_PlainDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainConvert(benchmark::State& state)
{
    // The same loop with conversion switched on, so the gap to BM_PlainDecode is the price of the
    // swscale step.
    PlainLoop(state, true);
}
BENCHMARK(BM_PlainConvert)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
