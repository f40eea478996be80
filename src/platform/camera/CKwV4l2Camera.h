#pragma once
// A V4L2 capture device over a system-call table (KwV4l2Calls.h): its formats (YUYV and YUV 4:2:0 as they come,
// Motion-JPEG decoded to I420 where the device has no raw format of that size), the format and frame period set with
// VIDIOC_S_FMT and VIDIOC_S_PARM, mmap streaming on a thread of its own, the picture controls as its amplifier, and
// its inputs as a crossbar with tuner 0 as its tuner (when it has more than one input or a tuner's).
// Unplugged while streaming (ENODEV), the stream ends and the sink is not called again.
// Threads as CKwCameraDevice.h says.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CKwCameraDevice.h"
#include "KwV4l2Calls.h"

class CKwMjpegDecoder;

class KW_CAMERA_EXPORT CKwV4l2Camera : public CKwCameraDevice
{
public:
    // Null with errno's value in aError when the node cannot be opened or is no streaming capture device (EINVAL).
    static std::shared_ptr<CKwV4l2Camera> Open(const KwV4l2Calls& aCalls, const std::string& aPath,
                                               int* aError = nullptr);
    ~CKwV4l2Camera() override;

    std::vector<KwCameraFormat> Formats() const override;
    HRESULT SetFormat(const KwCameraFormat& aFormat) override;
    KwCameraFormat CurrentFormat() const override;
    HRESULT Start(IKwCameraSink* aSink) override;
    void Stop() override;
    bool IsStreaming() const override;
    void MarkGone() override;

    const std::string& Path() const { return m_path; }
    // The V4L2 pixel format a format is captured in.
    uint32_t NativeFormat(const KwCameraFormat& aFormat) const;

    struct Mode
    {
        KwCameraFormat m_format;
        uint32_t m_native;
    };
    struct Buffer
    {
        void* m_address;
        size_t m_length;
    };

    CKwV4l2Camera(const KwV4l2Calls& aCalls, const std::string& aPath, int aFd, KwCameraIdentity aIdentity);

private:
    void ReadModes();
    void ReadControls();
    void ReadInputs();
    void Loop();
    void ReleaseBuffers();
    HRESULT Failed(const char* aStep) const;

    KwV4l2Calls m_calls;
    std::string m_path;
    int m_fd;
    std::vector<Mode> m_modes;
    mutable std::mutex m_lock;
    Mode m_current{};
    IKwCameraSink* m_sink = nullptr;
    std::vector<Buffer> m_buffers;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::unique_ptr<CKwMjpegDecoder> m_decoder;
    std::vector<uint8_t> m_decoded;
    uint64_t m_sequence = 0;
};
