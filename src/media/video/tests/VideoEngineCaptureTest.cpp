// The engine's camera list and capture property table.
#include <gtest/gtest.h>

#include <string>

#include "KwCameraRegistry.h"
#include "VDCaptureTestKit.h"
#include "VideoEngine.h"
#include "ZrTestLogCapture.h"

namespace {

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
    KwCameraPlug(VDTestCamera("Board", "@device:pnp:\\\\?\\pci#ven_109e", {{KwCameraPixel::Yuy2, 320, 240, 333333}}),
                 false);
    KwCameraPlug(VDTestCamera("Webcam", VDUsbDisplay(825), {{KwCameraPixel::Yuy2, 320, 240, 333333}}), false);
    VideoEngineCaptureSink sink;
    auto* engine = new VideoEngine();
    ZrTestLogCapture log;
    EXPECT_EQ(0, engine->GetCatureDeviceCount());
    EXPECT_EQ(1u, log.Count("VideoEngine::GetCatureDeviceCount: m_pCapSystem is null"));
    ASSERT_EQ(VE_OK, engine->Initialize(&sink));
    EXPECT_EQ(2, engine->GetCatureDeviceCount());
    ASSERT_NE(nullptr, engine->GetDeviceName(0));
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
    const int rows[8][4] = {{0, 64, 1, 16},    {-255, 255, 1, 0}, {0, 32, 1, 16}, {-180, 180, 1, 0},
                            {-100, 100, 1, 0}, {0, 64, 1, 0},     {0, 1, 1, 0},   {0, 2, 1, 0}};
    for (int id = 0; id < 8; ++id) {
        EXPECT_EQ(VE_OK, engine->IsCapturePropertySupported(id));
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

} // namespace
