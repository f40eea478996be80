#pragma once
// A sink that keeps what a camera delivers, and waits on its progress.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "CKwCameraDevice.h"
#include "KwCameraPattern.h"
#include "KwCameraRegistry.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundDeviceNotify.h"

// A window of the calling thread with aProcedure, registered for video device-interface changes; null when either
// fails. The caller unregisters aHandle and destroys the window.
inline HWND KwCameraNotifyWindow(const char* aClass, WNDPROC aProcedure, HDEVNOTIFY* aHandle)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = aProcedure;
    windowClass.lpszClassName = aClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, aClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_VIDEO;
    *aHandle = window != nullptr ? RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE) : nullptr;
    return *aHandle != nullptr ? window : nullptr;
}

class CKwCameraTestSink : public IKwCameraSink
{
public:
    struct Seen
    {
        uint64_t m_sequence;
        int m_number; // the pattern's frame number, -1 when unreadable
        int64_t m_timeUs;
        KwCameraFormat m_format;
        size_t m_size;
    };

    void OnFrame(const KwCameraFrame& aFrame) override
    {
        Seen seen{aFrame.m_sequence, KwCameraPatternNumber(aFrame), aFrame.m_timeUs, aFrame.m_format, aFrame.m_size};
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(seen);
        m_last.assign(aFrame.m_data, aFrame.m_data + aFrame.m_size);
        m_changed.notify_all();
    }

    // Waits until aCount frames came; the time-out only keeps a broken build from hanging.
    bool WaitFor(size_t aCount)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_seen.size() >= aCount; });
    }

    std::vector<Seen> Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

    std::vector<uint8_t> Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::vector<uint8_t> m_last;
};
