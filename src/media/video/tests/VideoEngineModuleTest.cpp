#include "VideoEngineModule.h"

#include <gtest/gtest.h>

#include <string>

#include "CRenderImage.h"
#include "CVideoViewBase.h"
#include "DrCpuInfo.h"
#include "KwGdiObjects.h"
#include "VDFilterKernels.h"
#include "VideoEngine.h"
#include "visca/VISCA_CameraControl.h"
#include "ZrTestLogCapture.h"

namespace moduletest {
namespace {

class NullSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
};

int g_lastQuality = -1;

TEST(VideoEngineModuleTest, TheProductTextJoinsNameVersionAndDate)
{
    struct Row
    {
        VideoEngineVersionRecord record;
        bool hasRecord;
        const char* text;
    } rows[] = {
        {{"Vantorel Video Engine", "4115, 805, 0, 1", "2010-08-05"},
         true,
         "Vantorel Video Engine 4115.805.0.1 Build Date: 2010-08-05"},
        {{"Cam", "1 ,, 2-3", "d"}, true, "Cam 1.2.3 Build Date: d"},
        {{nullptr, nullptr, nullptr}, true, "Vantorel Video Engine  4115.805.0.1 Build Date: 2010-08-05"},
        {{"", "7", ""}, true, " 7 Build Date: "},
        {{}, false, "Vantorel Video Engine 4115.805.0.1 Build Date: 2010-08-05"},
    };
    for (const Row& row : rows) {
        VideoEngine_BuildProductText(row.hasRecord ? &row.record : nullptr);
        EXPECT_STREQ(VideoEngine_GetProductText(), row.text);
    }
}

TEST(VideoEngineModuleTest, GetEngineHandsOutOneCountedEngine)
{
    auto* engine = static_cast<ZrVideoEngine*>(DravoVideo_GetEngine());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetRefCount(), 1);
    EXPECT_EQ(DravoVideo_GetEngine(), engine);
    EXPECT_EQ(engine->GetRefCount(), 2);
    EXPECT_EQ(engine->Destroy(), 1);
    EXPECT_EQ(engine->Destroy(), 0);
    EXPECT_EQ(VideoEngine_GetInstance(), nullptr);
}

TEST(VideoEngineModuleTest, SubToolsAreNewViewsOrTheOneCameraControlAndUnknownIdsGiveNone)
{
    auto* first = static_cast<VideoView*>(DravoVideo_CreateSubTool(DRAVO_TOOL_VIDEO_VIEW));
    auto* second = static_cast<VideoView*>(DravoVideo_CreateSubTool(DRAVO_TOOL_VIDEO_VIEW));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->Destroy();
    second->Destroy();
    void* control = DravoVideo_CreateSubTool(DRAVO_TOOL_VIDEO_CAMERA_CONTROL);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(DravoVideo_CreateSubTool(DRAVO_TOOL_VIDEO_CAMERA_CONTROL), control);
    static_cast<VISCA_CameraControl*>(control)->Delete();
    for (uint32_t id : {0x10002u, 0x10000u, 0u})
        EXPECT_EQ(DravoVideo_CreateSubTool(id), nullptr) << id;
    // Without a maker there is no tool.
    VideoEngine_SetSubToolFactory(DRAVO_TOOL_VIDEO_VIEW, nullptr);
    EXPECT_EQ(DravoVideo_CreateSubTool(DRAVO_TOOL_VIDEO_VIEW), nullptr);
    VideoEngine_SetSubToolFactory(DRAVO_TOOL_VIDEO_VIEW, [] { return static_cast<void*>(CreateVideoView()); });
}

TEST(VideoEngineModuleTest, NotifyMessagesWaitForAnInitialisedEngine)
{
    ZrTestLogCapture log;
    VideoEngine_SetStretchQualityHandler([](int aQuality) { g_lastQuality = aQuality; });
    // No engine, then an engine not yet initialised: nothing is done, a device change included.
    DravoVideo_OnNotify(kVideoMsgStretchQuality, 3, 0);
    auto* engine = static_cast<ZrVideoEngine*>(DravoVideo_GetEngine());
    for (UINT message : {kVideoMsgDeviceChange, kVideoMsgRecoverTimer, kVideoMsgStretchQuality})
        DravoVideo_OnNotify(message, 3, 0);
    EXPECT_EQ(g_lastQuality, -1);
    EXPECT_EQ(log.Count("RecoverTimer()"), 0u);
    EXPECT_EQ(log.Count("OnDeviceChannged"), 0u);
    NullSink sink;
    ASSERT_EQ(engine->Initialize(&sink), VE_OK);
    DravoVideo_OnNotify(kVideoMsgStretchQuality, 2, 0);
    EXPECT_EQ(g_lastQuality, 2);
    DravoVideo_OnNotify(kVideoMsgRecoverTimer, 0, 0);
    EXPECT_EQ(log.Count("RecoverTimer():display timer thread  exit singularly, so recover it now"), 1u);
    EXPECT_TRUE(static_cast<VideoEngine*>(engine)->IsDisplayTimerRunning());
    EXPECT_EQ(engine->Destroy(), 0);
    VideoEngine_SetStretchQualityHandler(VD_SetStretchQuality);
}

TEST(VideoEngineModuleTest, RegistrationChoosesTheFilterFormsAndUnloadFreesTheDcCache)
{
    VDFilterKernels_Use(0);
    ASSERT_TRUE(VideoEngine_Attach(nullptr));
    EXPECT_EQ(VDFilterKernels_Current(), VDFilterKernels_For(Zr_GetCpuInfo()->features, Zr_GetCpuVectorRecord()));

    CRenderImage::FreeDcCache();
    HDC cached = nullptr;
    {
        CRenderImage image;
        ASSERT_TRUE(image.CreateEx(4, 4, 32, BI_RGB, nullptr));
        cached = image.GetDC();
        image.ReleaseDC();
    }
    ASSERT_EQ(CRenderImage::CachedDcs(), 1);
    VideoEngine_Detach();
    EXPECT_EQ(CRenderImage::CachedDcs(), 0);
    EXPECT_EQ(GetObjectType(cached), 0u) << "the cached DC is deleted, not just forgotten";
    EXPECT_EQ(VideoEngine_GetNotifyWindow(), nullptr);
}

} // namespace
} // namespace moduletest
