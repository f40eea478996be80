#pragma once
// The capture driver's frame callback: thins the device's frame rate down to the requested one (re-measured once a
// second, announced to the engine's notify window as message 1040) and hands every kept frame to the sink as a
// ZrPixmap over the device's buffer.
// Frames come on the device's streaming thread; the driver changes the settings only while the callback is blocked
// (the graph stopped), except the counters StartGraph resets.
#include <atomic>
#include <cstdint>

#include "CKwCameraDevice.h"
#include "VDCaptureSink.h"

class VDVideoGrabberCallback : public IKwCameraSink
{
public:
    VDVideoGrabberCallback() = default;

    void SetSink(VDCaptureSink* aSink) { m_captureSink = aSink; }
    // The layout of the frames and the bytes it covers (both the driver's, read at each frame).
    void SetLayout(const ZrPixmapLayout* aLayout, const uint32_t* aBytes)
    {
        m_layout = aLayout;
        m_layoutBytes = aBytes;
    }
    void SetChannelIndex(int aIndex) { m_channelIndex = aIndex; }
    void SetTargetFps(int aFps) { m_targetFps = aFps; }
    int TargetFps() const { return m_targetFps; }
    void SetCaptureRunOption(int aOption) { m_captureRunOption = aOption; }
    void Block(bool aBlocked) { m_blocked = aBlocked; }
    bool IsBlocked() const { return m_blocked; }
    // The frame counters and the measurement start, as the graph starts.
    void ResetCounters(uint32_t aNowMs);
    int DeliveredFps() const { return m_deliveredFps; }
    int PacingMode() const { return m_pacingMode; }
    int PacingPeriod() const { return m_pacingPeriod; }

    // The sample callback: aTime the sample's time, aSync a sync point.
    HRESULT SampleCB(double aTime, const uint8_t* aBuffer, size_t aLength, bool aSync);
    void OnFrame(const KwCameraFrame& aFrame) override;

private:
    std::atomic<bool> m_blocked{true};
    uint32_t m_lastMeasureMs = 0;
    std::atomic<uint32_t> m_frames{0};
    uint32_t m_framesAtMeasure = 0;
    VDCaptureSink* m_captureSink = nullptr;
    const ZrPixmapLayout* m_layout = nullptr;
    const uint32_t* m_layoutBytes = nullptr;
    int m_channelIndex = 0;
    int m_targetFps = 15;
    int m_pacingMode = 1;
    int m_pacingPeriod = 1;
    int m_deliveredFps = 0;
    int m_counter = 0;
    int m_captureRunOption = 0;
};
