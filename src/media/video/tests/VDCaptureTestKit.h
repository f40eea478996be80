/*
 * Feeds capture tests from both ends: one part builds a synthetic camera from plain values, the
 * other stands in for the sink that receives frames and events. The sink takes one lock for its
 * lists and last pixmap, so a test can read them while callbacks arrive. Starts and stops are
 * atomics outside that lock.
 */
#pragma once
// Cameras with the identity and formats a capture test needs, and a sink that records what the driver reports.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CKwSyntheticCamera.h"
#include "VDCaptureSink.h"

inline std::shared_ptr<CKwSyntheticCamera> VDTestCamera(const std::string& aName, const std::string& aDisplay,
                                                        std::vector<KwCameraFormat> aFormats, bool aAnySize = false)
{
    KwPacedCameraSetup setup;
    setup.m_identity.m_friendlyName = aName;
    setup.m_identity.m_displayName = aDisplay;
    setup.m_formats = std::move(aFormats);
    setup.m_anySize = aAnySize;
    return std::make_shared<CKwSyntheticCamera>(setup);
}

// The number goes in as decimal digits behind a fixed zero, so 825 gives pid_0825.
inline std::string VDUsbDisplay(int aProduct)
{
    return "@device:pnp:\\\\?\\usb#vid_046d&pid_0" + std::to_string(aProduct) + "&mi_00#{65e8773d}\\global";
}

class VDTestCaptureSink : public VDCaptureSink
{
public:
    void CapStarted(uint32_t, uint32_t) override { ++m_started; }
    void CapStopped() override { ++m_stopped; }
    int CapEvent(int aCode, intptr_t) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(aCode);
        return 1;
    }
    void CapProcessData(ZrPixmap* aPixmap, uint32_t aCaptureTimeMs, bool) override
    {
        // Guards the time and the pixmap together, so the frame count and the last pixmap advance
        // as one step.
        std::lock_guard<std::mutex> guard(m_lock);
        m_times.push_back(aCaptureTimeMs);
        // Assigns the ZrPixmap itself; no pixel rows are copied here.
        m_last = *aPixmap;
    }
    std::vector<int> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    size_t Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times.size();
    }
    ZrPixmap Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last;
    }

    std::atomic<int> m_started{0};
    std::atomic<int> m_stopped{0};

private:
    std::mutex m_lock;
    std::vector<int> m_events;
    std::vector<uint32_t> m_times;
    ZrPixmap m_last{};
};
