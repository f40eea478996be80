// The engine's camera list and capture property table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "KwCameraRegistry.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundDeviceNotify.h"
#include "VDCaptureTestKit.h"
#include "VideoEngine.h"
#include "VideoEngineModule.h"
#include "ZrTestLogCapture.h"

namespace {

// These tests hold the engine to its list of cameras and its fixed table of capture properties,
// without a capture channel. Cameras are plugged into a registry, and the engine learns of them at
// Initialize or through a device change message, given by hand or sent to a notify window. Results
// are read from return codes, from the state changes reported to the sink and from captured log
// lines, so the log texts are part of what is checked. Each test destroys its engine by calling
// Destroy until the result is no longer positive.
class VideoEngineCaptureSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
};

TEST(VideoEngineCaptureTest, TheEngineListsTheCamerasItFoundAtInitialize)
{
    // Plugged in first yet expected at index 1 below: the list does not follow the order of
    // plugging.
    KwCameraPlug(VDTestCamera("Board", "@device:pnp:\\\\?\\pci#ven_109e", {{KwCameraPixel::Yuy2, 320, 240, 333333}}),
                 false);
    KwCameraPlug(VDTestCamera("Webcam", VDUsbDisplay(825), {{KwCameraPixel::Yuy2, 320, 240, 333333}}), false);
    VideoEngineCaptureSink sink;
    auto* engine = new VideoEngine();
    ZrTestLogCapture log;
    // Asked before Initialize, the engine answers 0 and logs why instead of failing.
    EXPECT_EQ(0, engine->GetCatureDeviceCount());
    EXPECT_EQ(1u, log.Count("VideoEngine::GetCatureDeviceCount: m_pCapSystem is null"));
    ASSERT_EQ(VE_OK, engine->Initialize(&sink));
    EXPECT_EQ(2, engine->GetCatureDeviceCount());
    ASSERT_NE(nullptr, engine->GetDeviceName(0));
    // rfind with position 0 is a prefix test; the engine's name goes on after the camera's name
    // and a space.
    EXPECT_EQ(0, std::string(engine->GetDeviceName(0)).rfind("Webcam ", 0));
    EXPECT_EQ(0, std::string(engine->GetDeviceName(1)).rfind("Board ", 0));
    EXPECT_EQ(nullptr, engine->GetDeviceName(2));
    EXPECT_EQ(nullptr, engine->GetDeviceName(-1));
    EXPECT_EQ(1u, log.Count("VideoEngine::GetCatureDeviceCount: device count is 2"));
    while (engine->Destroy() > 0) {
    }
    KwCameraUnplugAll();
}

TEST(VideoEngineCaptureTest, CapturePropertiesAndTheirRanges)
{
    VideoEngine* engine = new VideoEngine();
    // Minimum, maximum, step and default, indexed by property id.
    const int rows[8][4] = {{0, 64, 1, 16},    {-255, 255, 1, 0}, {0, 32, 1, 16}, {-180, 180, 1, 0},
                            {-100, 100, 1, 0}, {0, 64, 1, 0},     {0, 1, 1, 0},   {0, 2, 1, 0}};
    for (int id = 0; id < 8; ++id) {
        EXPECT_EQ(VE_OK, engine->IsCapturePropertySupported(id));
        // Prefilled with 9, a value found nowhere in the table, so an output left unwritten shows.
        int info[4] = {9, 9, 9, 9};
        ASSERT_EQ(VE_OK, engine->GetCapturePropertyInfo(id, &info[0], &info[1], &info[2], &info[3]));
        EXPECT_EQ(std::vector<int>(rows[id], rows[id] + 4), std::vector<int>(info, info + 4)) << id;
    }
    ZrTestLogCapture log;
    int value = 0;
    EXPECT_EQ(VE_BAD_PROPERTY, engine->IsCapturePropertySupported(8));
    EXPECT_EQ(VE_BAD_PROPERTY, engine->IsCapturePropertySupported(-1));
    EXPECT_EQ(VE_BAD_ARGUMENT, engine->GetCapturePropertyInfo(8, &value, &value, &value, &value));
    EXPECT_EQ(1u, log.Count("VideoEngine::IsCapturePropertySupported: capPropId:8"));
    EXPECT_EQ(1u, log.Count("VideoEngine::GetCapturePropertyInfo: capPropId:8"));
    while (engine->Destroy() > 0) {
    }
}

class VideoEngineSourceSink : public VideoEngineCaptureSink
{
public:
    void OnVideoSrcChanged(int aChannel, int aState) override { m_changes.emplace_back(aChannel, aState); }
    std::vector<std::pair<int, int>> m_changes;
};

TEST(VideoEngineCaptureTest, CamerasComingAndGoingReachTheHostAndTheList)
{
    VideoEngineSourceSink sink;
    auto* engine = new VideoEngine();
    ASSERT_EQ(VE_OK, engine->Initialize(&sink));
    EXPECT_EQ(0, engine->GetCatureDeviceCount());
    auto camera = VDTestCamera("Webcam", VDUsbDisplay(825), {{KwCameraPixel::Yuy2, 320, 240, 333333}});
    KwCameraPlug(camera, false);
    // Size, device type and class are filled in; the rest of the record stays zero.
    DEV_BROADCAST_DEVICEINTERFACE_W record{};
    record.dbcc_size = sizeof(record);
    record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record.dbcc_classguid = KSCATEGORY_VIDEO;
    // Goes through the module's entry point, which is given no engine and still reaches this one;
    // the removal below calls the engine directly.
    EXPECT_EQ(1, DravoVideo_OnNotify(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(1, engine->GetCatureDeviceCount());
    // Taken out of the registry before the engine is told, so that its new listing finds the
    // camera gone.
    KwCameraUnplug(camera, false);
    EXPECT_EQ(1, engine->OnDeviceChannged(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(0, engine->GetCatureDeviceCount());
    // A removal is told to each capture channel; there is none.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), sink.m_changes);
    // Other classes and messages are logged and left.
    ZrTestLogCapture log;
    record.dbcc_classguid = KSCATEGORY_AUDIO;
    EXPECT_EQ(0, engine->OnDeviceChannged(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&record)));
    record.dbcc_classguid = KSCATEGORY_VIDEO;
    EXPECT_EQ(0, engine->OnDeviceChannged(0x8006, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(0, engine->OnDeviceChannged(DBT_DEVNODES_CHANGED, 0));
    EXPECT_EQ(1u, log.Count("message's class id is not  right."));
    EXPECT_EQ(1u, log.Count("message's type is not device plus in or out."));
    EXPECT_EQ(1u, log.Count("wParam is DBT_DEVNODES_CHANGED."));
    // Still the one change from before: none of the three ignored messages reached the sink.
    EXPECT_EQ(1u, sink.m_changes.size());
    while (engine->Destroy() > 0) {
    }
}

// Passes device changes on and returns the engine's answer. Everything else must go to
// DefWindowProcA, because a window procedure that answers 0 to WM_NCCREATE makes CreateWindowExA
// fail.
LRESULT CALLBACK ForwardToEngine(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_DEVICECHANGE) {
        return DravoVideo_OnNotify(aMessage, aWParam, aLParam);
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST(VideoEngineCaptureTest, TheNotifyWindowHearsOfCamerasOnceInitialised)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ForwardToEngine;
    windowClass.lpszClassName = "VideoEngineNotifyTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "VideoEngineNotifyTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // The notify window belongs to the module, not to an engine, so the earlier one is kept and
    // put back for later tests.
    const HWND before = VideoEngine_GetNotifyWindow();
    // Set before Initialize, which registers for device notices, as the log line checked below
    // shows.
    VideoEngine_SetNotifyWindow(window);
    VideoEngineSourceSink sink;
    auto* engine = new VideoEngine();
    ZrTestLogCapture log;
    ASSERT_EQ(VE_OK, engine->Initialize(&sink));
    EXPECT_EQ(1u, log.Count("VD_RegDeviceNotify end 1."));
    auto camera = VDTestCamera("Webcam", VDUsbDisplay(825), {{KwCameraPixel::Yuy2, 320, 240, 333333}});
    KwCameraPlug(camera); // announced: sent to the window, on this thread
    // The announcement has been handled by the time KwCameraPlug returns, so the list can be read
    // without waiting.
    EXPECT_EQ(1, engine->GetCatureDeviceCount());
    KwCameraUnplug(camera);
    EXPECT_EQ(0, engine->GetCatureDeviceCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), sink.m_changes);
    while (engine->Destroy() > 0) {
    }
    EXPECT_EQ(1u, log.Count("VD_UnRegDeviceNotify end."));
    // Unregistered: a later camera reaches nobody.
    EXPECT_EQ(0, KwSoundAnnounceDeviceInterface(KSCATEGORY_VIDEO, DBT_DEVICEARRIVAL, "x"));
    // Put back before the window is destroyed, so the module does not keep the handle of a dead
    // window.
    VideoEngine_SetNotifyWindow(before);
    DestroyWindow(window);
}

} // namespace
