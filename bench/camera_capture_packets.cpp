// One camera picture (YUY2 640x480, the synthetic camera's moving pattern) to RTP packets, per picture, coded as
// CIF H.264 at 384 kbit/s with an IDR picture every 30:
//   BM_CaptureChannel  the capture channel: zoom to 352x288 in XRGB, conversion into the encoder's layout, the
//                      H.264 wrapper, the packetiser and the RTP session's send to a sink that counts bytes;
//   BM_PlainReference  libyuv YUY2ToI420 and I420Scale (no filter) to 352x288, then x264_encoder_encode on the
//                      wrapper's settings, the NAL units left where x264 put them.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <vector>

#include "CaptureNode.h"
#include "KwCameraPattern.h"
#include "VDVideoFilter.h"
#include "VideoCaptureChannel.h"
#include "ZrPixmapAccess.h"
#include "media_x264_plain.h"

namespace {

// Thirty pictures of the pattern are drawn before the clock starts and then replayed in a circle,
// so neither benchmark times the drawing. The channel route feeds each picture to the capture
// channel and runs its coding task on the same thread, with the packets ending in a sink that adds
// up lengths. The reference route does the conversion, scaling and coding by direct library calls
// on buffers it owns. Both report the average number of bytes per picture, which shows whether the
// two coded comparable output.
constexpr int kCameraWidth = 640;
constexpr int kCameraHeight = 480;
constexpr int kWidth = 352;
constexpr int kHeight = 288;
// Also the distance between IDR pictures. The reference codes iterations 0, 30 and 60 as IDR,
// exactly where the replay jumps from picture 29 back to picture 0, so that jump is never coded as
// a P picture.
constexpr int kPictures = 30;

std::vector<std::vector<uint8_t>> CameraPictures()
{
    std::vector<std::vector<uint8_t>> out;
    const KwCameraFormat format{KwCameraPixel::Yuy2, kCameraWidth, kCameraHeight, 333333};
    for (int k = 0; k < kPictures; ++k) {
        std::vector<uint8_t> p(KwCameraFrameBytes(format.m_pixel, kCameraWidth, kCameraHeight));
        KwCameraPatternFill(uint64_t(k), format, p.data());
        out.push_back(std::move(p));
    }
    return out;
}

class ByteSink : public ZrVideoEngineSink
{
public:
    // The total is a plain integer without a lock, so packets have to arrive on the thread that
    // later reads it.
    void OnSendDataIndication(int, const uint8_t*, int aLength, int) override { m_bytes += aLength; }
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
    int64_t m_bytes = 0;
};

// Coded on the bench's thread, as the worker would.
class BenchChannel : public VideoCaptureChannel
{
public:
    // The callable handed to the base does no work and only answers true; the measuring loop calls
    // DoThreadTask itself.
    explicit BenchChannel(ZrVideoEngineSink* aSink) : VideoCaptureChannel(aSink, [] { return true; }) {}
    void OnActiveStateChannged(int) override {}
};

void BM_CaptureChannel(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> pictures = CameraPictures();
    ByteSink sink;
    CaptureNode node;
    // Declared after the sink and the node because it is given pointers to both: destruction runs
    // in reverse order, so the channel goes first.
    BenchChannel channel(&sink);
    VIDEO_PARAMETER_SETTING p{};
    p.width = kWidth;
    p.height = kHeight;
    p.fps = 15;
    p.keyFrameInterval = kPictures;
    p.refeFrame = 1;
    // Bits per second here, while OpenPlainX264 below is given the same rate as 384.
    p.bitrate = 384000;
    p.iFramePeriod = 1;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kCameraWidth;
    header.biHeight = kCameraHeight;
    header.biPlanes = 1;
    header.biBitCount = 16;
    // The code is stored with its first letter in the lowest byte: 0x59 'Y', 0x55 'U', 0x59 'Y',
    // 0x32 '2'.
    header.biCompression = 0x32595559; // YUY2
    if (!channel.Init(0, 0x5150, &node)) {
        state.SkipWithError("no channel");
        return;
    }
    node.m_pChannel.store(&channel);
    node.m_parameters = p;
    if (channel.ApplyParameters(p) != VE_OK || !channel.TakeCaptureFormat(&header, nullptr)) {
        state.SkipWithError("no encoder");
        return;
    }
    channel.SetState(1);
    // The layout holds only the shape of a picture, with no pixel address; each iteration combines
    // it with the bytes of one prepared picture. The height is negative, which in the bitmap
    // convention marks rows stored top-down.
    ZrPixmapLayout layout{};
    ZrPixmap_CreateBitmapLayout(&layout, kCameraWidth, -kCameraHeight, ZR_PIXMAP_YUYV, 0, nullptr);
    size_t k = 0;
    for (auto _ : state) {
        ZrPixmap picture = VDLayoutPixmap(layout, pictures[k % kPictures].data());
        // Handing over the picture and running the task are timed together, in this order, so an
        // iteration covers the work of both sides without a thread switch.
        channel.CapProcessData(&picture, uint32_t(k), false);
        channel.DoThreadTask();
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(sink.m_bytes) / double(state.iterations());
    // The node lets go of the channel before the channel is stopped and destroyed.
    node.m_pChannel.store(nullptr);
    channel.StopChannel(1);
}
BENCHMARK(BM_CaptureChannel)->Unit(benchmark::kMillisecond);

void BM_PlainReference(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> pictures = CameraPictures();
    x264_t* h = OpenPlainX264(kWidth, kHeight, kPictures, 384);
    if (h == nullptr) {
        state.SkipWithError("x264 does not open");
        return;
    }
    const int cameraLuma = kCameraWidth * kCameraHeight;
    // Holds I420 at camera size: 307200 bytes of luma and two chroma planes of 76800, 460800 in
    // all. U therefore starts at 307200 and V at 384000. The smaller buffer below is divided the
    // same way.
    std::vector<uint8_t> full(size_t(cameraLuma) * 3 / 2);
    const int luma = kWidth * kHeight;
    std::vector<uint8_t> cif(size_t(luma) * 3 / 2);
    int64_t bytes = 0;
    size_t k = 0;
    for (auto _ : state) {
        const uint8_t* yuy2 = pictures[k % kPictures].data();
        uint8_t* fy = full.data();
        uint8_t* fu = fy + cameraLuma;
        uint8_t* fv = fu + cameraLuma / 4;
        libyuv::YUY2ToI420(yuy2, kCameraWidth * 2, fy, kCameraWidth, fu, kCameraWidth / 2, fv, kCameraWidth / 2,
                           kCameraWidth, kCameraHeight);
        uint8_t* cy = cif.data();
        uint8_t* cu = cy + luma;
        uint8_t* cv = cu + luma / 4;
        libyuv::I420Scale(fy, kCameraWidth, fu, kCameraWidth / 2, fv, kCameraWidth / 2, kCameraWidth, kCameraHeight, cy,
                          kWidth, cu, kWidth / 2, cv, kWidth / 2, kWidth, kHeight, libyuv::kFilterNone);
        x264_picture_t in;
        // The structure is uninitialised on the stack, so this call has to come before the fields
        // are set. The planes point into the buffer above rather than into memory from x264, so
        // there is no picture to clean up afterwards.
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_I420;
        in.img.i_plane = 3;
        in.img.plane[0] = cy;
        in.img.plane[1] = cu;
        in.img.plane[2] = cv;
        in.img.i_stride[0] = kWidth;
        in.img.i_stride[1] = kWidth / 2;
        in.img.i_stride[2] = kWidth / 2;
        in.i_type = k % kPictures == 0 ? X264_TYPE_IDR : X264_TYPE_P;
        // The increment belongs on this last use of k, after the picture and its type were chosen
        // from the old value. The timestamp keeps rising while the picture index wraps: at k = 31
        // it is 31, with picture 1.
        in.i_pts = static_cast<int64_t>(k++);
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t out;
        // The return value is the size of the coded NAL units, 0 when no picture comes out. Their
        // memory belongs to the encoder, so nothing is freed here.
        bytes += x264_encoder_encode(h, &nals, &count, &in, &out);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(bytes) / double(state.iterations());
    x264_encoder_close(h);
}
BENCHMARK(BM_PlainReference)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
