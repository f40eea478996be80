#pragma once
// Software V4L2 devices behind a system-call table (KwV4l2Calls.h), so the V4L2 back end runs where no camera is:
// the capability, format, size, interval and control ioctls, VIDIOC_S_FMT choosing the nearest listed size as
// drivers do, mmap buffers and streaming paced by the platform clock (frames drawn by KwCameraPattern.h for YUYV
// and YUV 4:2:0, or given by the test for Motion-JPEG), sysfs USB ids, and unplugging: every call on an unplugged
// node then fails with ENODEV. A step named by its call ("open", "mmap", "poll", "VIDIOC_S_FMT" ...) can be made to
// fail with an errno value.
// All calls may come from any thread; the table lives as long as the bus.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KwCameraControls.h"
#include "KwCameraExport.h"
#include "KwV4l2Calls.h"

struct KwSoftV4l2Setup
{
    struct Mode
    {
        uint32_t m_pixelFormat; // V4L2_PIX_FMT_YUYV, _YUV420 or _MJPEG
        int m_width;
        int m_height;
        std::vector<int> m_rates = {30}; // frames a second, the first the default
    };
    struct Control
    {
        uint32_t m_id;
        int m_min;
        int m_max;
        int m_step;
        int m_default;
    };
    std::string m_card = "Soft Camera";
    std::string m_bus = "usb-0000:00:14.0-1";
    uint32_t m_caps = 0x04000001u; // V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING
    std::string m_vendor = "046d"; // sysfs idVendor / idProduct; empty: not on USB
    std::string m_product = "0825";
    std::vector<Mode> m_modes;
    std::vector<Control> m_controls;
    struct Input
    {
        std::string m_name;
        uint32_t m_type = 2; // V4L2_INPUT_TYPE_CAMERA; 1 a tuner's (tuner 0)
    };
    // VIDIOC_ENUMINPUT's list; empty: one camera input.
    std::vector<Input> m_inputs;
    // Tuner 0's range, in 62.5-kHz steps, when an input is a tuner's.
    uint32_t m_tunerLow = 704;
    uint32_t m_tunerHigh = 15328;
    // Motion-JPEG frame aFrame of a mode; empty leaves the frame out.
    std::function<std::vector<uint8_t>(uint64_t aFrame, const Mode& aMode)> m_jpeg;
};

class KW_CAMERA_EXPORT CKwSoftV4l2Bus
{
public:
    CKwSoftV4l2Bus();
    ~CKwSoftV4l2Bus();
    CKwSoftV4l2Bus(const CKwSoftV4l2Bus&) = delete;
    CKwSoftV4l2Bus& operator=(const CKwSoftV4l2Bus&) = delete;

    // A node at aPath ("<folder>/videoN"), listed by the table's m_list for its folder.
    void Add(const std::string& aPath, const KwSoftV4l2Setup& aSetup);
    // Unplugs the node: it leaves the list, its open descriptors fail with ENODEV, waiting polls wake.
    void Unplug(const std::string& aPath);
    const KwV4l2Calls& Calls() const;
    // Failures by step name; the value Check gives is the errno the call fails with.
    CKwCameraFaults& Faults();
    // Frames dequeued from the node, mappings still held, and the value a control has.
    uint64_t Dequeued(const std::string& aPath) const;
    int Mapped() const;
    int Control(const std::string& aPath, uint32_t aId) const;
    // The input selected (VIDIOC_S_INPUT) and tuner 0's frequency in 62.5-kHz steps.
    int Input(const std::string& aPath) const;
    uint32_t Frequency(const std::string& aPath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    KwV4l2Calls m_calls;
};
