// The software V4L2 devices.
#include "CKwSoftV4l2Bus.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "KwCameraFormat.h"
#include "KwCameraPattern.h"
#include "KwPlatformClock.h"

namespace {

// Plays V4L2 capture devices in memory behind a table of functions shaped like the system calls:
// open, close, ioctl, mmap, munmap, poll and two file lookups. Add puts a node at a path, open
// gives a descriptor that shares it, and ioctls change its state. No thread makes frames: poll and
// VIDIOC_DQBUF work out from the platform clock which frames are due and fill queued buffers with
// them. One mutex guards the nodes, descriptors and buffers, and clock advances, stream changes
// and unplugging wake waiting polls.
constexpr uint32_t kMaxBuffers = 8;
// Buffer 2 gets offset 0x200000, which mmap divides back to 2. The step only tells buffers apart
// and does not limit their size.
constexpr uint32_t kOffsetStep = 0x100000u; // mmap cookies of the buffers
// Frames a node may owe before Pump skips to the newest one.
constexpr uint64_t kSoftMaxBehind = 4;

// A buffer goes from Idle to Queued by VIDIOC_QBUF, to Filled by Pump and back to Idle by
// VIDIOC_DQBUF; VIDIOC_STREAMOFF returns it to Idle from any state.
struct SoftBuffer
{
    // mmap hands out a pointer into this vector, so it must not be resized or destroyed while
    // m_maps is above 0.
    std::vector<uint8_t> m_bytes;
    enum class State
    {
        Idle,
        Queued,
        Filled
    } m_state = State::Idle;
    uint32_t m_used = 0;
    // The frame number within the stream; lost frames leave gaps in it.
    uint32_t m_sequence = 0;
    uint64_t m_order = 0; // fill order, so frames leave as they came
    int m_maps = 0;
};

// State belongs to the node and not to the descriptor: two opens of one path share mode, buffers
// and stream.
struct SoftNode
{
    KwSoftV4l2Setup m_setup;
    bool m_gone = false;
    // Index into m_setup.m_modes; the pixel format, size and list of rates follow from it.
    size_t m_mode = 0;
    int m_rate = 30;
    std::vector<SoftBuffer> m_buffers;
    bool m_streaming = false;
    // The clock's milliseconds at stream start; frame n is due n periods later.
    uint64_t m_t0 = 0;
    uint64_t m_next = 0;
    uint64_t m_fills = 0;
    uint64_t m_dequeued = 0;
    // Holds only controls that were set; for the others VIDIOC_G_CTRL answers the default.
    std::map<uint32_t, int> m_values;
    uint32_t m_input = 0;
    // 0 means not tuned yet.
    uint32_t m_frequency = 0;
};

// MJPEG gives None, as its frames come from the setup's m_jpeg function and not from the pattern.
KwCameraPixel PatternPixel(uint32_t aFormat)
{
    return aFormat == V4L2_PIX_FMT_YUYV     ? KwCameraPixel::Yuy2
           : aFormat == V4L2_PIX_FMT_YUV420 ? KwCameraPixel::I420
                                            : KwCameraPixel::None;
}

uint32_t ImageBytes(const KwSoftV4l2Setup::Mode& aMode)
{
    if (aMode.m_pixelFormat == V4L2_PIX_FMT_MJPEG) {
        // Room for a compressed frame at two bytes a pixel, 614400 for 640x480; Pump loses a JPEG
        // that is larger.
        return uint32_t(aMode.m_width) * uint32_t(aMode.m_height) * 2;
    }
    return uint32_t(KwCameraFrameBytes(PatternPixel(aMode.m_pixelFormat), aMode.m_width, aMode.m_height));
}

// The names under which a failure can be injected for one kind of request; requests not listed
// share one name.
const char* StepName(unsigned long aRequest)
{
    switch (aRequest) {
    case VIDIOC_QUERYCAP:
        return "VIDIOC_QUERYCAP";
    case VIDIOC_ENUM_FMT:
        return "VIDIOC_ENUM_FMT";
    case VIDIOC_ENUM_FRAMESIZES:
        return "VIDIOC_ENUM_FRAMESIZES";
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return "VIDIOC_ENUM_FRAMEINTERVALS";
    case VIDIOC_G_FMT:
        return "VIDIOC_G_FMT";
    case VIDIOC_S_FMT:
        return "VIDIOC_S_FMT";
    case VIDIOC_G_PARM:
        return "VIDIOC_G_PARM";
    case VIDIOC_S_PARM:
        return "VIDIOC_S_PARM";
    case VIDIOC_REQBUFS:
        return "VIDIOC_REQBUFS";
    case VIDIOC_QUERYBUF:
        return "VIDIOC_QUERYBUF";
    case VIDIOC_QBUF:
        return "VIDIOC_QBUF";
    case VIDIOC_DQBUF:
        return "VIDIOC_DQBUF";
    case VIDIOC_STREAMON:
        return "VIDIOC_STREAMON";
    case VIDIOC_STREAMOFF:
        return "VIDIOC_STREAMOFF";
    case VIDIOC_QUERYCTRL:
        return "VIDIOC_QUERYCTRL";
    case VIDIOC_G_CTRL:
        return "VIDIOC_G_CTRL";
    case VIDIOC_S_CTRL:
        return "VIDIOC_S_CTRL";
    case VIDIOC_ENUMINPUT:
        return "VIDIOC_ENUMINPUT";
    case VIDIOC_G_INPUT:
        return "VIDIOC_G_INPUT";
    case VIDIOC_S_INPUT:
        return "VIDIOC_S_INPUT";
    case VIDIOC_G_TUNER:
        return "VIDIOC_G_TUNER";
    case VIDIOC_G_FREQUENCY:
        return "VIDIOC_G_FREQUENCY";
    case VIDIOC_S_FREQUENCY:
        return "VIDIOC_S_FREQUENCY";
    default:
        return "ioctl";
    }
}

int Fail(int aError)
{
    // Answers as a system call does, -1 with the reason in errno, so callers need no special case
    // for these devices.
    errno = aError;
    return -1;
}

} // namespace

// The helpers Injected, Node, Pump and HasFilled take no lock themselves; callers hold m_lock.
// Advanced and Ioctl take it.
struct CKwSoftV4l2Bus::Impl
{
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<SoftNode>> m_nodes;
    // Shares ownership of the node, so one that is unplugged lives on, answering ENODEV, until its
    // last descriptor is closed.
    std::map<int, std::shared_ptr<SoftNode>> m_open;
    // Only counts up, so the number of a closed descriptor does not come to mean another node.
    int m_nextFd = 1000;
    int m_hook = 0;
    CKwCameraFaults m_faults;

    static void Advanced(void* aImpl)
    {
        auto* impl = static_cast<Impl*>(aImpl);
        // A poll holds this lock from its check for frames until it waits, so taking it here keeps
        // the wake-up from falling between the two.
        std::lock_guard<std::mutex> guard(impl->m_lock);
        impl->m_changed.notify_all();
    }

    int Injected(const char* aStep)
    {
        // The injected result is used as an errno value as it stands, so a failure for this bus is
        // given as EIO, for example, and not as an HRESULT code.
        const HRESULT error = m_faults.Check(aStep);
        return error == 0 ? 0 : static_cast<int>(error);
    }

    std::shared_ptr<SoftNode> Node(int aFd)
    {
        auto it = m_open.find(aFd);
        return it == m_open.end() ? nullptr : it->second;
    }

    // Fills queued buffers with the frames that are due; frames due while none is queued are lost.
    void Pump(SoftNode& aNode)
    {
        if (!aNode.m_streaming || aNode.m_gone) {
            return;
        }
        const uint64_t now = GetTickCount64();
        // 33333 microseconds at 30 frames a second. The lower bound of 1 keeps a rate of 0 from
        // dividing by zero.
        const uint64_t periodUs = 1000000u / uint64_t(std::max(1, aNode.m_rate));
        // Counts frame 0 as due at once: 100 ms into a stream at 30 a second, 100000 / 33333 + 1 =
        // 4, so frames 0 to 3 are due.
        const uint64_t owed = (now - aNode.m_t0) * 1000 / periodUs + 1;
        // With frame 4 next and 20 owed, 20 > 4 + 4, so only frame 19 is still made and 4 to 18
        // are lost.
        if (owed > aNode.m_next + kSoftMaxBehind) {
            aNode.m_next = owed - 1;
        }
        const KwSoftV4l2Setup::Mode& mode = aNode.m_setup.m_modes[aNode.m_mode];
        while (aNode.m_next < owed) {
            // Takes the queued buffer with the lowest index, whatever order they were queued in;
            // m_order keeps the frames in sequence.
            auto queued = std::find_if(aNode.m_buffers.begin(), aNode.m_buffers.end(), [](const SoftBuffer& aBuffer) {
                return aBuffer.m_state == SoftBuffer::State::Queued;
            });
            // The number moves on before a buffer is known to be there, so a lost frame shows as a
            // gap and the loop still ends.
            const uint64_t frame = aNode.m_next++;
            if (queued == aNode.m_buffers.end()) {
                continue;
            }
            uint32_t used = 0;
            if (mode.m_pixelFormat == V4L2_PIX_FMT_MJPEG) {
                const std::vector<uint8_t> jpeg =
                    aNode.m_setup.m_jpeg ? aNode.m_setup.m_jpeg(frame, mode) : std::vector<uint8_t>();
                // Without a usable JPEG the frame is lost, but the buffer stays queued for the
                // next one.
                if (jpeg.empty() || jpeg.size() > queued->m_bytes.size()) {
                    continue;
                }
                std::memcpy(queued->m_bytes.data(), jpeg.data(), jpeg.size());
                used = uint32_t(jpeg.size());
            } else {
                KwCameraPatternFill(frame, {PatternPixel(mode.m_pixelFormat), mode.m_width, mode.m_height, 0},
                                    queued->m_bytes.data());
                used = ImageBytes(mode);
            }
            queued->m_state = SoftBuffer::State::Filled;
            queued->m_used = used;
            queued->m_sequence = uint32_t(frame);
            // Grows over the node's whole life, so the oldest filled buffer is the one with the
            // smallest value.
            queued->m_order = aNode.m_fills++;
        }
    }

    bool HasFilled(const SoftNode& aNode) const
    {
        return std::any_of(aNode.m_buffers.begin(), aNode.m_buffers.end(),
                           [](const SoftBuffer& aBuffer) { return aBuffer.m_state == SoftBuffer::State::Filled; });
    }

    int Ioctl(int aFd, unsigned long aRequest, void* aArgument);
};

int CKwSoftV4l2Bus::Impl::Ioctl(int aFd, unsigned long aRequest, void* aArgument)
{
    // Held for the whole request, so each ioctl sees and leaves the node in one piece.
    std::lock_guard<std::mutex> guard(m_lock);
    std::shared_ptr<SoftNode> node = Node(aFd);
    if (!node) {
        return Fail(EBADF);
    }
    if (node->m_gone) {
        return Fail(ENODEV);
    }
    // Looked up only for an open descriptor on a present node; EBADF and ENODEV come first.
    if (int error = Injected(StepName(aRequest))) {
        return Fail(error);
    }
    SoftNode& n = *node;
    const auto& modes = n.m_setup.m_modes;
    switch (aRequest) {
    case VIDIOC_QUERYCAP: {
        auto* caps = static_cast<v4l2_capability*>(aArgument);
        std::memset(caps, 0, sizeof(*caps));
        // The copy stops one byte short of the zeroed field, so a name that is too long is cut and
        // still ends in a zero.
        std::strncpy(reinterpret_cast<char*>(caps->driver), "kwsoftv4l2", sizeof(caps->driver) - 1);
        std::strncpy(reinterpret_cast<char*>(caps->card), n.m_setup.m_card.c_str(), sizeof(caps->card) - 1);
        std::strncpy(reinterpret_cast<char*>(caps->bus_info), n.m_setup.m_bus.c_str(), sizeof(caps->bus_info) - 1);
        // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in.
        caps->capabilities = n.m_setup.m_caps | V4L2_CAP_DEVICE_CAPS;
        caps->device_caps = n.m_setup.m_caps;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* description = static_cast<v4l2_fmtdesc*>(aArgument);
        std::vector<uint32_t> formats;
        for (const auto& mode : modes) {
            // Modes repeat a pixel format for each size, but the index counts distinct formats, in
            // order of first appearance.
            if (std::find(formats.begin(), formats.end(), mode.m_pixelFormat) == formats.end()) {
                formats.push_back(mode.m_pixelFormat);
            }
        }
        // EINVAL for an index past the last one is how a caller learns that the list has ended;
        // the other enumerations end the same way.
        if (description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || description->index >= formats.size()) {
            return Fail(EINVAL);
        }
        description->pixelformat = formats[description->index];
        description->flags = description->pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(aArgument);
        uint32_t index = 0;
        for (const auto& mode : modes) {
            // The index moves only on modes of the asked pixel format. With YUYV 640x480, MJPEG
            // 1280x720 and YUYV 320x240, index 1 for YUYV gives 320x240.
            if (mode.m_pixelFormat == size->pixel_format && index++ == size->index) {
                size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                size->discrete.width = uint32_t(mode.m_width);
                size->discrete.height = uint32_t(mode.m_height);
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* interval = static_cast<v4l2_frmivalenum*>(aArgument);
        for (const auto& mode : modes) {
            if (mode.m_pixelFormat == interval->pixel_format && uint32_t(mode.m_width) == interval->width &&
                uint32_t(mode.m_height) == interval->height) {
                // The first mode with this format and size decides; later ones like it are not
                // looked at.
                if (interval->index >= mode.m_rates.size()) {
                    return Fail(EINVAL);
                }
                interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                // An interval is the inverse of a rate: 30 frames a second is 1/30.
                interval->discrete = {1, uint32_t(mode.m_rates[interval->index])};
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(aArgument);
        if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_S_FMT) {
            // Buffers are sized for the current mode, so the caller has to free them with a
            // VIDIOC_REQBUFS count of 0 before changing it.
            if (!n.m_buffers.empty()) {
                return Fail(EBUSY);
            }
            // The nearest listed size of the pixel format, else the current mode, as drivers answer.
            long best = -1;
            for (size_t i = 0; i < modes.size(); ++i) {
                if (modes[i].m_pixelFormat != format->fmt.pix.pixelformat) {
                    continue;
                }
                // The sum of the differences in width and height: for 600x400, 640x480 is 40 + 80
                // = 120 away and 320x240 is 280 + 160 = 440, so 640x480 wins.
                const long distance = std::labs(long(modes[i].m_width) - long(format->fmt.pix.width)) +
                                      std::labs(long(modes[i].m_height) - long(format->fmt.pix.height));
                // The test of best comes first, so modes is not indexed with -1. On a tie the mode
                // listed first stays.
                if (best < 0 || distance < std::labs(long(modes[best].m_width) - long(format->fmt.pix.width)) +
                                               std::labs(long(modes[best].m_height) - long(format->fmt.pix.height))) {
                    best = long(i);
                }
            }
            if (best >= 0) {
                n.m_mode = size_t(best);
                // The old rate may not exist in the new mode, so a format change goes back to the
                // mode's first rate.
                n.m_rate = modes[n.m_mode].m_rates.empty() ? 30 : modes[n.m_mode].m_rates.front();
            }
        }
        const auto& mode = modes[n.m_mode];
        // The caller's request is overwritten with the mode in force. A size or pixel format that
        // was not met is no error, so callers have to read the answer.
        std::memset(&format->fmt.pix, 0, sizeof(format->fmt.pix));
        format->fmt.pix.width = uint32_t(mode.m_width);
        format->fmt.pix.height = uint32_t(mode.m_height);
        format->fmt.pix.pixelformat = mode.m_pixelFormat;
        format->fmt.pix.field = V4L2_FIELD_NONE;
        format->fmt.pix.bytesperline = uint32_t(KwCameraRowBytes(PatternPixel(mode.m_pixelFormat), mode.m_width));
        format->fmt.pix.sizeimage = ImageBytes(mode);
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parameters = static_cast<v4l2_streamparm*>(aArgument);
        if (parameters->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_S_PARM) {
            const v4l2_fract asked = parameters->parm.capture.timeperframe;
            // An interval with numerator 0 is taken as a huge rate, which picks the fastest one
            // listed.
            const double rate = asked.numerator == 0 ? 1e9 : double(asked.denominator) / asked.numerator;
            int chosen = n.m_rate;
            double distance = -1;
            for (int each : modes[n.m_mode].m_rates) {
                // The nearest rate wins, the first listed on a tie: 1001/30000 asks for 29.97 and
                // gets 30 from a list of 15 and 30.
                if (distance < 0 || std::abs(each - rate) < distance) {
                    distance = std::abs(each - rate);
                    chosen = each;
                }
            }
            n.m_rate = chosen;
        }
        std::memset(&parameters->parm.capture, 0, sizeof(parameters->parm.capture));
        parameters->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        // Reports the rate chosen, which may differ from the one asked for.
        parameters->parm.capture.timeperframe = {1, uint32_t(n.m_rate)};
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* request = static_cast<v4l2_requestbuffers*>(aArgument);
        if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP) {
            return Fail(EINVAL);
        }
        if (n.m_streaming) {
            return Fail(EBUSY);
        }
        for (const SoftBuffer& buffer : n.m_buffers) {
            // Freeing the vector would leave the caller's mapped pointers dangling.
            if (buffer.m_maps > 0) {
                return Fail(EBUSY); // mapped buffers stay until unmapped
            }
        }
        n.m_buffers.clear();
        // The granted count goes back to the caller, who may get fewer than asked: 12 becomes 8. A
        // count of 0 just frees the buffers.
        request->count = std::min(request->count, kMaxBuffers);
        n.m_buffers.resize(request->count);
        for (SoftBuffer& buffer : n.m_buffers) {
            buffer.m_bytes.assign(ImageBytes(modes[n.m_mode]), 0);
        }
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(aArgument);
        if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_DQBUF) {
            // Makes the frames that came due since the last call, so VIDIOC_DQBUF also works
            // without a poll before it.
            Pump(n);
            SoftBuffer* first = nullptr;
            for (SoftBuffer& each : n.m_buffers) {
                if (each.m_state == SoftBuffer::State::Filled && (first == nullptr || each.m_order < first->m_order)) {
                    first = &each;
                }
            }
            if (first == nullptr) {
                // Doesn't wait for a frame, like a descriptor opened non-blocking; waiting is the
                // job of poll.
                return Fail(EAGAIN);
            }
            // From here the caller has the bytes: Pump fills only queued buffers, so they stay
            // unchanged until the buffer is queued again.
            first->m_state = SoftBuffer::State::Idle;
            ++n.m_dequeued;
            buffer->index = uint32_t(first - n.m_buffers.data());
            buffer->bytesused = first->m_used;
            buffer->sequence = first->m_sequence;
            buffer->flags = V4L2_BUF_FLAG_MAPPED;
            buffer->length = uint32_t(first->m_bytes.size());
            buffer->m.offset = buffer->index * kOffsetStep;
            return 0;
        }
        if (buffer->index >= n.m_buffers.size()) {
            return Fail(EINVAL);
        }
        SoftBuffer& each = n.m_buffers[buffer->index];
        if (aRequest == VIDIOC_QBUF) {
            // A buffer that is already queued, or filled and not yet taken, can't be queued.
            if (each.m_state != SoftBuffer::State::Idle) {
                return Fail(EINVAL);
            }
            each.m_state = SoftBuffer::State::Queued;
            return 0;
        }
        buffer->length = uint32_t(each.m_bytes.size());
        // The offset to pass to mmap for this buffer.
        buffer->m.offset = buffer->index * kOffsetStep;
        buffer->flags = each.m_maps > 0 ? V4L2_BUF_FLAG_MAPPED : 0;
        return 0;
    }
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        if (*static_cast<int*>(aArgument) != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_STREAMON) {
            if (n.m_buffers.empty()) {
                return Fail(EINVAL);
            }
            // A repeated VIDIOC_STREAMON succeeds but does not restart the clock or the frame
            // numbers.
            if (!n.m_streaming) {
                n.m_streaming = true;
                n.m_t0 = GetTickCount64();
                n.m_next = 0;
            }
        } else {
            n.m_streaming = false;
            // Queued buffers and frames not yet taken are dropped; the buffers and their mappings
            // stay, and each must be queued again before the next stream can fill it.
            for (SoftBuffer& each : n.m_buffers) {
                each.m_state = SoftBuffer::State::Idle;
            }
        }
        // Frame 0 is due as soon as the stream is on, so a poll already waiting must look again.
        m_changed.notify_all();
        return 0;
    }
    case VIDIOC_QUERYCTRL:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        // The request decides which structure the argument is, and the id is read before the query
        // structure is cleared below.
        const uint32_t id = aRequest == VIDIOC_QUERYCTRL ? static_cast<v4l2_queryctrl*>(aArgument)->id
                                                         : static_cast<v4l2_control*>(aArgument)->id;
        auto control = std::find_if(n.m_setup.m_controls.begin(), n.m_setup.m_controls.end(),
                                    [&](const KwSoftV4l2Setup::Control& aControl) { return aControl.m_id == id; });
        if (control == n.m_setup.m_controls.end()) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_QUERYCTRL) {
            auto* query = static_cast<v4l2_queryctrl*>(aArgument);
            std::memset(query, 0, sizeof(*query));
            query->id = id;
            query->type = V4L2_CTRL_TYPE_INTEGER;
            query->minimum = control->m_min;
            query->maximum = control->m_max;
            query->step = control->m_step;
            query->default_value = control->m_default;
            return 0;
        }
        auto* value = static_cast<v4l2_control*>(aArgument);
        if (aRequest == VIDIOC_G_CTRL) {
            auto it = n.m_values.find(id);
            value->value = it == n.m_values.end() ? control->m_default : it->second;
            return 0;
        }
        // A value out of range is refused and not clamped; the control's step is not checked.
        if (value->value < control->m_min || value->value > control->m_max) {
            return Fail(ERANGE);
        }
        n.m_values[id] = value->value;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(aArgument);
        // Saved because the structure is cleared before the answer is written.
        const uint32_t index = input->index;
        std::vector<KwSoftV4l2Setup::Input> inputs = n.m_setup.m_inputs;
        if (inputs.empty()) {
            // A setup without inputs shows one camera input, and VIDIOC_S_INPUT accepts index 0
            // for it.
            inputs.push_back({"Camera 1", V4L2_INPUT_TYPE_CAMERA});
        }
        if (index >= inputs.size()) {
            return Fail(EINVAL);
        }
        std::memset(input, 0, sizeof(*input));
        input->index = index;
        std::strncpy(reinterpret_cast<char*>(input->name), inputs[index].m_name.c_str(), sizeof(input->name) - 1);
        input->type = inputs[index].m_type;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(aArgument) = int(n.m_input);
        return 0;
    case VIDIOC_S_INPUT: {
        const int index = *static_cast<int*>(aArgument);
        if (index < 0 || size_t(index) >= std::max<size_t>(1, n.m_setup.m_inputs.size())) {
            return Fail(EINVAL);
        }
        if (n.m_streaming) {
            return Fail(EBUSY);
        }
        n.m_input = uint32_t(index);
        return 0;
    }
    case VIDIOC_G_TUNER:
    case VIDIOC_G_FREQUENCY:
    case VIDIOC_S_FREQUENCY: {
        // Any input of tuner type will do; it need not be the selected one.
        const bool hasTuner = std::any_of(n.m_setup.m_inputs.begin(), n.m_setup.m_inputs.end(),
                                          [](const auto& aInput) { return aInput.m_type == V4L2_INPUT_TYPE_TUNER; });
        if (!hasTuner) {
            return Fail(ENOTTY);
        }
        if (aRequest == VIDIOC_G_TUNER) {
            auto* tuner = static_cast<v4l2_tuner*>(aArgument);
            if (tuner->index != 0) {
                return Fail(EINVAL);
            }
            std::memset(tuner, 0, sizeof(*tuner));
            std::strncpy(reinterpret_cast<char*>(tuner->name), "Television", sizeof(tuner->name) - 1);
            tuner->type = V4L2_TUNER_ANALOG_TV;
            tuner->rangelow = n.m_setup.m_tunerLow;
            tuner->rangehigh = n.m_setup.m_tunerHigh;
            return 0;
        }
        auto* frequency = static_cast<v4l2_frequency*>(aArgument);
        if (frequency->tuner != 0) {
            return Fail(EINVAL);
        }
        if (aRequest == VIDIOC_G_FREQUENCY) {
            frequency->type = V4L2_TUNER_ANALOG_TV;
            // Before anything is tuned, the answer is the low end of the range.
            frequency->frequency = n.m_frequency != 0 ? n.m_frequency : n.m_setup.m_tunerLow;
            return 0;
        }
        // Drivers clamp to the tuner's range.
        n.m_frequency = std::clamp(frequency->frequency, n.m_setup.m_tunerLow, n.m_setup.m_tunerHigh);
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

CKwSoftV4l2Bus::CKwSoftV4l2Bus() : m_impl(std::make_unique<Impl>())
{
    // The functions below capture this bare pointer, so the call table and any copy of it must not
    // be used once the bus is destroyed.
    Impl* impl = m_impl.get();
    m_impl->m_hook = KwPlatformClockAddHook(&Impl::Advanced, impl);
    m_calls.m_open = [impl](const std::string& aPath) {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        if (int error = impl->Injected("open")) {
            return Fail(error);
        }
        auto it = impl->m_nodes.find(aPath);
        if (it == impl->m_nodes.end()) {
            return Fail(ENOENT);
        }
        const int fd = impl->m_nextFd++;
        impl->m_open[fd] = it->second;
        return fd;
    };
    m_calls.m_close = [impl](int aFd) {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        // Drops only this descriptor's share of the node; buffers and stream state belong to the
        // node and are not touched here.
        return impl->m_open.erase(aFd) == 1 ? 0 : Fail(EBADF);
    };
    m_calls.m_ioctl = [impl](int aFd, unsigned long aRequest, void* aArgument) {
        return impl->Ioctl(aFd, aRequest, aArgument);
    };
    m_calls.m_mmap = [impl](int aFd, size_t aLength, long aOffset) -> void* {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        std::shared_ptr<SoftNode> node = impl->Node(aFd);
        if (!node || node->m_gone) {
            // A known descriptor without a device gives ENODEV, an unknown one EBADF.
            errno = node ? ENODEV : EBADF;
            return MAP_FAILED;
        }
        if (int error = impl->Injected("mmap")) {
            errno = error;
            return MAP_FAILED;
        }
        const size_t index = size_t(aOffset) / kOffsetStep;
        // Only an exact offset from VIDIOC_QUERYBUF is taken: 0x200000 is buffer 2, 0x200010 is
        // refused. The length may be shorter than the buffer but not longer.
        if (size_t(aOffset) % kOffsetStep != 0 || index >= node->m_buffers.size() ||
            aLength > node->m_buffers[index].m_bytes.size()) {
            errno = EINVAL;
            return MAP_FAILED;
        }
        // Each mapping is counted, so VIDIOC_REQBUFS refuses to free the buffer until each one has
        // been unmapped.
        ++node->m_buffers[index].m_maps;
        return node->m_buffers[index].m_bytes.data();
    };
    // The address alone finds the buffer and the length is ignored. Returning at the first match
    // lowers the count once, though a node may be reached by its path and by several descriptors.
    m_calls.m_munmap = [impl](void* aAddress, size_t) {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        for (auto& [path, node] : impl->m_nodes) {
            for (SoftBuffer& buffer : node->m_buffers) {
                if (buffer.m_bytes.data() == aAddress && buffer.m_maps > 0) {
                    --buffer.m_maps;
                    return 0;
                }
            }
        }
        for (auto& [fd, node] : impl->m_open) {
            for (SoftBuffer& buffer : node->m_buffers) {
                if (buffer.m_bytes.data() == aAddress && buffer.m_maps > 0) {
                    --buffer.m_maps; // a node unplugged since it was mapped
                    return 0;
                }
            }
        }
        return Fail(EINVAL);
    };
    m_calls.m_poll = [impl](int aFd, int aTimeoutMs) {
        std::unique_lock<std::mutex> guard(impl->m_lock);
        if (int error = impl->Injected("poll")) {
            return Fail(error);
        }
        // This copy keeps the node alive while the wait gives up the lock, even if another thread
        // unplugs it and closes the descriptor.
        std::shared_ptr<SoftNode> node = impl->Node(aFd);
        if (!node) {
            return Fail(EBADF);
        }
        // The deadline runs on real time while frames come due on the platform clock, so a poll
        // can time out although that clock stands still.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        for (;;) {
            // Checked after every wake-up, so unplugging ends a waiting poll with ENODEV.
            if (node->m_gone) {
                return Fail(ENODEV);
            }
            impl->Pump(*node);
            if (impl->HasFilled(*node)) {
                return 1;
            }
            // The deadline is fixed, so a wake-up that brings no frame goes round again without
            // lengthening the wait.
            if (impl->m_changed.wait_until(guard, until) == std::cv_status::timeout) {
                return 0;
            }
        }
    };
    m_calls.m_list = [impl](const std::string& aFolder) {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        std::vector<std::string> nodes;
        for (const auto& [path, node] : impl->m_nodes) {
            // A test for the prefix: /dev finds /dev/video0. The paths come in the map's text
            // order, so video10 stands before video2.
            if (path.rfind(aFolder + "/video", 0) == 0) {
                nodes.push_back(path);
            }
        }
        return nodes;
    };
    m_calls.m_readLine = [impl](const std::string& aPath) {
        std::lock_guard<std::mutex> guard(impl->m_lock);
        for (const auto& [path, node] : impl->m_nodes) {
            const size_t slash = path.rfind('/');
            // For /dev/video0 this is /sys/class/video4linux/video0/device/../ and it is compared
            // as text, so the caller must spell the path just so, dots included.
            const std::string prefix = "/sys/class/video4linux/" + path.substr(slash + 1) + "/device/../";
            if (aPath == prefix + "idVendor") {
                return node->m_setup.m_vendor;
            }
            if (aPath == prefix + "idProduct") {
                return node->m_setup.m_product;
            }
        }
        return std::string();
    };
}

CKwSoftV4l2Bus::~CKwSoftV4l2Bus()
{
    // The hook holds a pointer to m_impl, so it is removed before that is destroyed.
    KwPlatformClockRemoveHook(m_impl->m_hook);
}

void CKwSoftV4l2Bus::Add(const std::string& aPath, const KwSoftV4l2Setup& aSetup)
{
    auto node = std::make_shared<SoftNode>();
    node->m_setup = aSetup;
    // A new node starts in mode 0, so it takes that mode's first rate; without one it stays at 30.
    if (!aSetup.m_modes.empty() && !aSetup.m_modes.front().m_rates.empty()) {
        node->m_rate = aSetup.m_modes.front().m_rates.front();
    }
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    // Replaces a node already at this path; descriptors open on the old one go on using it.
    m_impl->m_nodes[aPath] = node;
}

void CKwSoftV4l2Bus::Unplug(const std::string& aPath)
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    auto it = m_impl->m_nodes.find(aPath);
    if (it == m_impl->m_nodes.end()) {
        return;
    }
    // Open descriptors see the flag and answer ENODEV, while a new open no longer finds the path
    // and gets ENOENT.
    it->second->m_gone = true;
    m_impl->m_nodes.erase(it);
    m_impl->m_changed.notify_all();
}

const KwV4l2Calls& CKwSoftV4l2Bus::Calls() const
{
    return m_calls;
}

CKwCameraFaults& CKwSoftV4l2Bus::Faults()
{
    return m_impl->m_faults;
}

uint64_t CKwSoftV4l2Bus::Dequeued(const std::string& aPath) const
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    auto it = m_impl->m_nodes.find(aPath);
    // The count belongs to the node, so it reads 0 once the path is unplugged and starts afresh
    // when a node is added there again.
    return it == m_impl->m_nodes.end() ? 0 : it->second->m_dequeued;
}

int CKwSoftV4l2Bus::Mapped() const
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    int mapped = 0;
    // Goes by descriptors and not by paths, so buffers still mapped on an unplugged node count for
    // as long as it is open.
    for (const auto& [fd, node] : m_impl->m_open) {
        for (const SoftBuffer& buffer : node->m_buffers) {
            mapped += buffer.m_maps;
        }
    }
    return mapped;
}

int CKwSoftV4l2Bus::Control(const std::string& aPath, uint32_t aId) const
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    auto it = m_impl->m_nodes.find(aPath);
    if (it == m_impl->m_nodes.end()) {
        return 0;
    }
    auto value = it->second->m_values.find(aId);
    // Gives 0 for a control that was not set, where VIDIOC_G_CTRL would give its default.
    return value == it->second->m_values.end() ? 0 : value->second;
}

int CKwSoftV4l2Bus::Input(const std::string& aPath) const
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    auto it = m_impl->m_nodes.find(aPath);
    // -1 sets an unknown path apart from input 0.
    return it == m_impl->m_nodes.end() ? -1 : int(it->second->m_input);
}

uint32_t CKwSoftV4l2Bus::Frequency(const std::string& aPath) const
{
    std::lock_guard<std::mutex> guard(m_impl->m_lock);
    auto it = m_impl->m_nodes.find(aPath);
    // The stored value as it is: 0 before any tuning, where VIDIOC_G_FREQUENCY would answer the
    // low end of the range.
    return it == m_impl->m_nodes.end() ? 0 : it->second->m_frequency;
}
