// V4L2 nodes arriving in and leaving a watched folder reach the registry and the registered windows.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CKwSoftV4l2Bus.h"
#include "CKwV4l2Watcher.h"
#include "KwCameraTestKit.h"
#include "KwCameraRegistry.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundDeviceNotify.h"

namespace {

std::vector<WPARAM> g_events;

LRESULT CALLBACK RecordVideoChange(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_DEVICECHANGE && aLParam != 0) {
        auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
        if (IsEqualGUID(record->dbcc_classguid, KSCATEGORY_VIDEO)) {
            g_events.push_back(aWParam);
        }
        return TRUE;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Pumps the window's messages until aCount changes came; the bound only keeps a broken build from hanging.
bool PumpUntil(size_t aCount)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_events.size() < aCount && std::chrono::steady_clock::now() < until) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return g_events.size() >= aCount;
}

TEST(CKwV4l2WatcherTest, NodesThatComeAndGoArePluggedAndAnnounced)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "kwcamera-watch";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    HDEVNOTIFY handle = nullptr;
    HWND window = KwCameraNotifyWindow("KwV4l2WatchTest", &RecordVideoChange, &handle);
    ASSERT_NE(nullptr, window);

    CKwSoftV4l2Bus bus;
    KwSoftV4l2Setup setup;
    setup.m_modes = {{V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    const std::string first = (folder / "video0").string();
    const std::string second = (folder / "video1").string();
    bus.Add(first, setup);
    {
        CKwV4l2Watcher watcher(bus.Calls(), folder.string());
        ASSERT_TRUE(watcher.Start());
        EXPECT_EQ(1u, watcher.Count());
        ASSERT_EQ(1u, KwCameraDevices().size());
        // Found at the start: not announced.
        bus.Add(second, setup);
        std::ofstream(second).put('\n');
        ASSERT_TRUE(PumpUntil(1));
        EXPECT_EQ(WPARAM(DBT_DEVICEARRIVAL), g_events[0]);
        EXPECT_EQ(2u, KwCameraDevices().size());
        bus.Unplug(second);
        std::filesystem::remove(second);
        ASSERT_TRUE(PumpUntil(2));
        EXPECT_EQ(WPARAM(DBT_DEVICEREMOVECOMPLETE), g_events[1]);
        EXPECT_EQ(1u, watcher.Count());
        // A file that is no node of the bus is not a camera.
        std::ofstream((folder / "video7").string()).put('\n');
        std::ofstream((folder / "notes.txt").string()).put('\n');
        watcher.Rescan(true);
        EXPECT_EQ(1u, watcher.Count());
    }
    // The watcher takes its cameras with it.
    EXPECT_TRUE(KwCameraDevices().empty());
    UnregisterDeviceNotification(handle);
    DestroyWindow(window);
    std::filesystem::remove_all(folder);
}

} // namespace
