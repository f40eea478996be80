// The V4L2 back end's dequeue path on the software device beside a plain mmap loop over the same system-call
// table, per 640x480 YUYV frame; the clock runs fast enough that a frame is always due.
//   BM_CameraStream   CKwV4l2Camera streaming to a sink, one delivered frame per iteration (its thread's poll,
//                     dequeue, checks, sink call and requeue, and the hand-over to the benchmark's thread);
//   BM_PlainMmapLoop  poll, VIDIOC_DQBUF, a read of the mapped frame and VIDIOC_QBUF on the benchmark's thread;
//   BM_PatternDraw    the software device's drawing of a frame, which both include.
#include <benchmark/benchmark.h>

#include <linux/videodev2.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "CKwSoftV4l2Bus.h"
#include "CKwV4l2Camera.h"
#include "KwCameraPattern.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"

namespace {

const char* const kNode = "/dev/kwbench/video0";

KwSoftV4l2Setup DeviceSetup()
{
    KwSoftV4l2Setup setup;
    setup.m_modes = {{V4L2_PIX_FMT_YUYV, 640, 480, {30}}};
    return setup;
}

class CKwCountingSink : public IKwCameraSink
{
public:
    void OnFrame(const KwCameraFrame& aFrame) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sum += aFrame.m_data[aFrame.m_size / 2];
        ++m_frames;
        m_changed.notify_one();
    }
    void WaitFor(uint64_t aFrames)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_frames >= aFrames; });
    }
    uint64_t Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_frames = 0;
    unsigned m_sum = 0;
};

void BM_CameraStream(benchmark::State& aState)
{
    KwPlatformClockSetSpeed(10000.0);
    CKwSoftV4l2Bus bus;
    bus.Add(kNode, DeviceSetup());
    auto camera = CKwV4l2Camera::Open(bus.Calls(), kNode);
    CKwCountingSink sink;
    if (!camera || FAILED(camera->Start(&sink))) {
        aState.SkipWithError("the software camera does not stream");
        return;
    }
    uint64_t wanted = sink.Frames();
    for (auto _ : aState) {
        sink.WaitFor(++wanted);
    }
    camera->Stop();
    aState.SetItemsProcessed(aState.iterations());
    KwPlatformClockSetSpeed(1.0);
}
BENCHMARK(BM_CameraStream)->UseRealTime();

void BM_PlainMmapLoop(benchmark::State& aState)
{
    KwPlatformClockSetSpeed(10000.0);
    CKwSoftV4l2Bus bus;
    bus.Add(kNode, DeviceSetup());
    const KwV4l2Calls& calls = bus.Calls();
    const int fd = calls.m_open(kNode);
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix = {640, 480, V4L2_PIX_FMT_YUYV, V4L2_FIELD_NONE, 0, 0, 0, 0, 0, 0, 0, 0};
    calls.m_ioctl(fd, VIDIOC_S_FMT, &format);
    v4l2_requestbuffers request{4, V4L2_BUF_TYPE_VIDEO_CAPTURE, V4L2_MEMORY_MMAP, 0, 0, {}};
    calls.m_ioctl(fd, VIDIOC_REQBUFS, &request);
    std::vector<std::pair<void*, size_t>> maps;
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        calls.m_ioctl(fd, VIDIOC_QUERYBUF, &buffer);
        maps.emplace_back(calls.m_mmap(fd, buffer.length, long(buffer.m.offset)), buffer.length);
        calls.m_ioctl(fd, VIDIOC_QBUF, &buffer);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    calls.m_ioctl(fd, VIDIOC_STREAMON, &type);
    unsigned sum = 0;
    for (auto _ : aState) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        while (calls.m_poll(fd, 50) != 1 || calls.m_ioctl(fd, VIDIOC_DQBUF, &buffer) != 0) {
        }
        sum += static_cast<const uint8_t*>(maps[buffer.index].first)[buffer.bytesused / 2];
        calls.m_ioctl(fd, VIDIOC_QBUF, &buffer);
    }
    benchmark::DoNotOptimize(sum);
    calls.m_ioctl(fd, VIDIOC_STREAMOFF, &type);
    for (const auto& map : maps) {
        calls.m_munmap(map.first, map.second);
    }
    calls.m_close(fd);
    aState.SetItemsProcessed(aState.iterations());
    KwPlatformClockSetSpeed(1.0);
}
BENCHMARK(BM_PlainMmapLoop)->UseRealTime();

void BM_PatternDraw(benchmark::State& aState)
{
    std::vector<uint8_t> frame(640 * 480 * 2);
    uint64_t n = 0;
    for (auto _ : aState) {
        KwCameraPatternFill(n++, {KwCameraPixel::Yuy2, 640, 480, 0}, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PatternDraw);

} // namespace

BENCHMARK_MAIN();
