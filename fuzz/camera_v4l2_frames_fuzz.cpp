// A V4L2 device that reports arbitrary formats, sizes, strides and frame lengths (the fuzz input): the back end
// opens it, picks a format and streams until the bytes run out; every frame it hands on lies inside its buffer and
// has its format's size.
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CKwV4l2Camera.h"
#include "KwFuzzCheck.h"
#include "KwPlatformErrors.h"

namespace {

// Turns the input into a sequence of numbers. Every simulated device answer draws from the same
// cursor, so the order of the calls decides which bytes each one gets.
class CKwFuzzBytes
{
public:
    CKwFuzzBytes(const uint8_t* aData, size_t aSize) : m_data(aData), m_size(aSize) {}
    // Joins up to four bytes, high byte first, whatever the limit; a limit of 0 returns the full
    // 32-bit value. If only 01 02 remain, the value is 258 and Take(4) gives 2. Once the input is
    // used up, the result is 0.
    uint32_t Take(uint32_t aLimit)
    {
        uint32_t value = 0;
        for (int i = 0; i < 4 && m_at < m_size; ++i) {
            value = value << 8 | m_data[m_at++];
        }
        return aLimit == 0 ? value : value % aLimit;
    }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class CKwFuzzSink : public IKwCameraSink
{
public:
    void OnFrame(const KwCameraFrame& aFrame) override
    {
        KwFuzzCheck(aFrame.m_size ==
                    KwCameraFrameBytes(aFrame.m_format.m_pixel, aFrame.m_format.m_width, aFrame.m_format.m_height));
        unsigned sum = 0;
        for (size_t i = 0; i < aFrame.m_size; i += 61) {
            sum += aFrame.m_data[i];
        }
        // Steps of 61 can miss the end of the frame: 100 bytes are read at 0 and 61, then here at
        // 99. Touching the last byte exposes a frame that runs past its buffer.
        m_sum += sum + aFrame.m_data[aFrame.m_size - 1];
    }
    unsigned m_sum = 0;
};

const uint32_t kFormats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_RGB24};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CKwFuzzBytes bytes(aData, aSize);
    std::vector<std::vector<uint8_t>> buffers;
    // These functions stand in for the system calls. They capture the byte source and the buffers
    // by reference, so both are declared before the camera and outlive it.
    KwV4l2Calls calls;
    calls.m_open = [](const std::string&) { return 3; };
    calls.m_close = [](int) { return 0; };
    calls.m_readLine = [](const std::string&) { return std::string(); };
    calls.m_list = [](const std::string&) { return std::vector<std::string>(); };
    calls.m_ioctl = [&](int, unsigned long aRequest, void* aArgument) -> int {
        switch (aRequest) {
        case VIDIOC_QUERYCAP: {
            auto* caps = static_cast<v4l2_capability*>(aArgument);
            std::memset(caps, 0, sizeof(*caps));
            caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* description = static_cast<v4l2_fmtdesc*>(aArgument);
            // EINVAL is how V4L2 ends an enumeration. A drawn 0 ends it early, possibly before the
            // first format, and exhausted input does so too.
            if (description->index >= 3 || bytes.Take(4) == 0) {
                errno = EINVAL;
                return -1;
            }
            description->pixelformat = kFormats[bytes.Take(4)];
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* size = static_cast<v4l2_frmsizeenum*>(aArgument);
            if (size->index >= 3) {
                errno = EINVAL;
                return -1;
            }
            size->type = bytes.Take(2) == 0 ? V4L2_FRMSIZE_TYPE_DISCRETE : V4L2_FRMSIZE_TYPE_STEPWISE;
            size->stepwise.min_width = size->discrete.width = bytes.Take(700);
            size->stepwise.min_height = size->discrete.height = bytes.Take(600);
            // Limits are drawn independently, so a stepwise range may have a maximum below its
            // minimum, such as 640 to 10.
            size->stepwise.max_width = bytes.Take(5000);
            size->stepwise.max_height = bytes.Take(5000);
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* interval = static_cast<v4l2_frmivalenum*>(aArgument);
            if (interval->index >= 2) {
                errno = EINVAL;
                return -1;
            }
            // The result is 1 to 3, which covers the discrete, continuous and stepwise interval
            // types.
            interval->type = bytes.Take(3) + 1;
            interval->discrete = {bytes.Take(0), bytes.Take(0)};
            interval->stepwise.min = interval->discrete;
            return 0;
        }
        case VIDIOC_G_FMT:
        case VIDIOC_S_FMT: {
            auto* format = static_cast<v4l2_format*>(aArgument);
            // About one answer in eight replaces the width and height; otherwise those in the
            // caller's structure stand. Stride and image size are arbitrary each time, so they
            // need not fit the picture.
            if (bytes.Take(8) == 0) {
                format->fmt.pix.width = bytes.Take(0);
                format->fmt.pix.height = bytes.Take(0);
            }
            format->fmt.pix.bytesperline = bytes.Take(0);
            format->fmt.pix.sizeimage = bytes.Take(0);
            return 0;
        }
        case VIDIOC_S_PARM:
        case VIDIOC_G_PARM: {
            auto* parameters = static_cast<v4l2_streamparm*>(aArgument);
            parameters->parm.capture.timeperframe = {bytes.Take(0), bytes.Take(0)};
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(aArgument);
            // A request for 0 buffers releases them and stays 0. Any other gets 0 to 5, which may
            // be fewer or more than asked for.
            request->count = request->count == 0 ? 0 : bytes.Take(6);
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(aArgument);
            // Lengths stay below 2 MiB and may be 0. The offset only needs to be filled in, since
            // the mapping function ignores it.
            buffer->length = bytes.Take(1 << 21);
            buffer->m.offset = buffer->index;
            return 0;
        }
        case VIDIOC_DQBUF: {
            // Failing once the input is used up is what lets a run finish, as every later draw
            // would otherwise succeed with 0.
            if (bytes.Empty()) {
                errno = ENODEV;
                return -1;
            }
            auto* buffer = static_cast<v4l2_buffer*>(aArgument);
            // Indexes reach 7 although at most 5 buffers are granted, so 5 to 7 never name a real
            // one. The used length and the flags are arbitrary too.
            buffer->index = bytes.Take(8);
            buffer->bytesused = bytes.Take(0);
            buffer->flags = bytes.Take(0);
            return 0;
        }
        case VIDIOC_QBUF:
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF:
            return 0;
        default:
            // ENOTTY is the usual answer for a request that a device does not implement.
            errno = ENOTTY;
            return -1;
        }
    };
    calls.m_mmap = [&](int, size_t aLength, long) -> void* {
        // Each mapping is a heap block of exactly the requested length, so a memory checker can
        // notice reads beyond it. Unmapping releases nothing; the blocks last until the run ends.
        buffers.emplace_back(aLength);
        for (size_t i = 0; i < aLength; i += 97) {
            buffers.back()[i] = static_cast<uint8_t>(i);
        }
        return buffers.back().data();
    };
    calls.m_munmap = [](void*, size_t) { return 0; };
    calls.m_poll = [&](int, int) -> int {
        if (bytes.Empty()) {
            errno = ENODEV;
            return -1;
        }
        return 1;
    };
    buffers.reserve(64);
    auto camera = CKwV4l2Camera::Open(calls, "/dev/video0");
    if (!camera) {
        return 0;
    }
    const std::vector<KwCameraFormat> formats = camera->Formats();
    if (!formats.empty()) {
        // The list is not empty here, which matters because a limit of 0 would make Take return an
        // unbounded index. The result is ignored, so Start is also tried after a refused format.
        camera->SetFormat(formats[bytes.Take(uint32_t(formats.size()))]);
    }
    CKwFuzzSink sink;
    if (SUCCEEDED(camera->Start(&sink))) {
        // The loop only waits. It ends when IsStreaming turns false, after the poll and dequeue
        // functions begin to fail with ENODEV.
        while (camera->IsStreaming()) {
        }
        camera->Stop();
    }
    // The mask makes the result 0 for any sum, while the expression still uses the bytes read by
    // the sink.
    return static_cast<int>(sink.m_sum & 0);
}
