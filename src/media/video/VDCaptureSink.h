#pragma once
// What the capture driver reports to its capture channel. Events and starts come on the driver's owning thread;
// CapProcessData comes on the device's streaming thread and must do its own locking.
#include <cstdint>

#include "ZrPixmap.h"

// CapEvent codes.
constexpr int VD_CAP_EVENT_STARTING = 1; // data null; nonzero lets the capture start
constexpr int VD_CAP_EVENT_FORMAT = 3; // data a VDCaptureFormatData
constexpr int VD_CAP_EVENT_FRAME_PERIOD = 4; // data null; bit 0 of the answer accepts
constexpr int VD_CAP_EVENT_VIDEO_SOURCE = 7; // data the new crossbar source index
constexpr int VD_CAP_EVENT_AUDIO_SOURCE = 8;

// A new video format: a copy of its bitmap header with whatever followed it in the format block.
struct VDCaptureFormatData
{
    uint32_t length;
    const void* header;
};

class VDCaptureSink
{
public:
    virtual void CapStarted(uint32_t aFirst, uint32_t aSecond) = 0;
    virtual void CapStopped() = 0;
    virtual int CapEvent(int aCode, intptr_t aData) = 0;
    // aPixmap points into the device's buffer and is valid only during the call.
    virtual void CapProcessData(ZrPixmap* aPixmap, uint32_t aCaptureTimeMs, bool aIsKey) = 0;

protected:
    VDCaptureSink() = default;
    virtual ~VDCaptureSink() = default;
};
