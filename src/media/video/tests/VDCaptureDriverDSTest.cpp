// The capture driver: its size list, format choice, frame periods, the graph's lock and state waits, and frame-rate
// thinning on the manual clock.
#include "VDCaptureDriverDS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "VDCaptureTestKit.h"
#include "VideoEngineModule.h"
#include "ZrMempool.h"
#include "ZrTestLogCapture.h"

namespace {

using Sizes = std::vector<std::pair<int, int>>;

Sizes SizesOf(const VDCaptureDriverDS& aDriver)
{
    Sizes sizes;
    for (int i = 0; i < aDriver.GetSizeCount(); ++i) {
        int w = 0, h = 0;
        EXPECT_TRUE(aDriver.GetSize(i, &w, &h));
        sizes.emplace_back(w, h);
    }
    return sizes;
}

std::unique_ptr<VDCaptureDriverDS> Driver(std::vector<KwCameraFormat> aFormats, bool aAnySize = false)
{
    return std::make_unique<VDCaptureDriverDS>(VDTestCamera("Cam", VDUsbDisplay(825), std::move(aFormats), aAnySize));
}

TEST(VDCaptureDriverDSTest, InitFailsOnAZeroFramePeriodOrWithoutFormats)
{
    ZrTestLogCapture log;
    auto zero = Driver({{KwCameraPixel::Yuy2, 640, 480, 333333}, {KwCameraPixel::Yuy2, 320, 240, 0}});
    EXPECT_FALSE(zero->Init(nullptr, 0));
    EXPECT_EQ(1u, log.Count("VDCaptureDriverDS::Init, AvgTimePerFrame=0!"));
    auto none = Driver({});
    EXPECT_FALSE(none->Init(nullptr, 0));
    // A step that fails logs its text with the result and tears the graph down.
    auto faulty = Driver({{KwCameraPixel::Yuy2, 640, 480, 333333}});
    faulty->Device().Faults().Inject("add capture filter", E_OUTOFMEMORY, 1);
    EXPECT_FALSE(faulty->Init(nullptr, 0));
    EXPECT_FALSE(faulty->IsInited());
    EXPECT_EQ(1u, log.Count("DShowFailed while Init: add capture filter: [8007000e]"));
    EXPECT_TRUE(faulty->Init(nullptr, 0));
}

TEST(VDCaptureDriverDSTest, SizesAreMultiplesOfEightWithin1920x1088WithProbedAndScaledEntries)
{
    // A device that takes only what it lists: the standard sizes are refused, the large ones come scaled from the
    // larger listed ones (which themselves do not stay).
    auto listed = Driver({{KwCameraPixel::Yuy2, 640, 480, 333333},
                          {KwCameraPixel::Yuy2, 642, 480, 333333},
                          {KwCameraPixel::Yuy2, 1920, 1200, 333333},
                          {KwCameraPixel::Yuy2, 2048, 1536, 333333},
                          {KwCameraPixel::Yuy2, 320, 240, 333333}});
    ASSERT_TRUE(listed->Init(nullptr, 0));
    EXPECT_EQ((Sizes{{320, 240}, {640, 480}, {1024, 768}, {1280, 1024}, {1920, 1080}}), SizesOf(*listed));
    // A device that takes any multiple of 8: every standard and large size is its own.
    auto any = Driver({{KwCameraPixel::I420, 640, 480, 333333}}, true);
    ASSERT_TRUE(any->Init(nullptr, 0));
    EXPECT_EQ(
        (Sizes{{176, 144}, {320, 240}, {352, 288}, {640, 480}, {720, 576}, {1024, 768}, {1280, 1024}, {1920, 1080}}),
        SizesOf(*any));
    int w = 0, h = 0;
    EXPECT_FALSE(any->GetSize(8, &w, &h));
}

TEST(VDCaptureDriverDSTest, TheClosestResolutionAndItsTemplate)
{
    auto driver = Driver({{KwCameraPixel::Yuy2, 320, 240, 333333}, {KwCameraPixel::Yuy2, 640, 480, 333333}});
    ASSERT_TRUE(driver->Init(nullptr, 0));
    ASSERT_EQ((Sizes{{320, 240}, {640, 480}}), SizesOf(*driver));
    const int rows[][4] = {{400, 300, 320, 240}, {100, 100, 320, 240}, {4000, 4000, 640, 480}, {640, 480, 640, 480}};
    for (const auto& row : rows) {
        int w = row[0], h = row[1];
        VDFormatBuffer format;
        ASSERT_TRUE(driver->MakeClosestResolution(&w, &h, &format));
        EXPECT_EQ(row[2], w);
        EXPECT_EQ(row[3], h);
        EXPECT_EQ(row[2], format.header->biWidth);
        EXPECT_EQ(uint32_t(row[2] * 2 * row[3]), format.header->biSizeImage);
        EXPECT_TRUE(driver->SetVideoFormat(format.header, format.length));
        Zr_MempoolFree(nullptr, format.header);
    }
    // Refuses 1024x768 but delivers 1280x1024: the scaled entry hands out the native template unchanged.
    auto scaled = Driver({{KwCameraPixel::Rgb24, 640, 480, 333333}, {KwCameraPixel::Rgb24, 1280, 1024, 333333}});
    ASSERT_TRUE(scaled->Init(nullptr, 0));
    ASSERT_EQ((Sizes{{640, 480}, {1024, 768}, {1280, 1024}}), SizesOf(*scaled));
    int w = 1024, h = 768;
    VDFormatBuffer format;
    ASSERT_TRUE(scaled->MakeClosestResolution(&w, &h, &format));
    EXPECT_EQ(1024, w);
    EXPECT_EQ(1280, format.header->biWidth);
    EXPECT_EQ(1024, format.header->biHeight);
    Zr_MempoolFree(nullptr, format.header);
    // Nothing to choose from.
    auto empty = Driver({});
    w = 320;
    EXPECT_FALSE(empty->MakeClosestResolution(&w, &h, &format));
}

TEST(VDCaptureDriverDSTest, SubtypesOfBitmapHeaders)
{
    struct Row
    {
        uint32_t m_compression;
        int m_bits;
        uint32_t m_masks[4];
        uint32_t m_length;
        const char* m_subtype; // null: none of the table's
    };
    const Row rows[] = {
        {0, 24, {}, 40, "RGB24"},
        {0, 32, {}, 40, "RGB32"},
        {0, 16, {}, 40, "RGB555"},
        {0, 8, {}, 40, "RGB8"},
        {0, 12, {}, 40, nullptr},
        {3, 16, {0x7C00, 0x03E0, 0x001F, 0}, 52, "RGB555"},
        {3, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 108, "ARGB1555"},
        {3, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 52, "RGB555"}, // too short to carry the alpha mask
        {3, 16, {0xF800, 0x07E0, 0x001F, 0}, 52, "RGB565"},
        {3, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 52, "RGB24"},
        {3, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 108, "ARGB32"},
        {3, 32, {0xFF0000, 0xFF00, 0xFF, 0}, 108, "RGB32"},
        {3, 32, {0xFF, 0xFF00, 0xFF0000, 0}, 52, nullptr},
        {KwMakeFourCC('Y', 'U', 'Y', '2'), 16, {}, 40, "YUY2"},
        {KwMakeFourCC('I', 'Y', 'U', 'V'), 12, {}, 40, "IYUV"},
        {KwMakeFourCC('Y', 'V', '1', '2'), 12, {}, 40, "YV12"},
        {KwMakeFourCC('M', 'J', 'P', 'G'), 24, {}, 40, nullptr},
    };
    for (const Row& row : rows) {
        uint8_t bytes[124] = {};
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
        header->biSize = row.m_length;
        header->biWidth = 320;
        header->biHeight = 240;
        header->biPlanes = 1;
        header->biBitCount = WORD(row.m_bits);
        header->biCompression = row.m_compression;
        header->biSizeImage = 12345;
        std::memcpy(bytes + 40, row.m_masks, 12);
        std::memcpy(bytes + 52, &row.m_masks[3], 4);
        VDMediaSubtype subtype{};
        const bool found = VDSubtypeOfHeader(header, row.m_length, &subtype);
        ASSERT_EQ(row.m_subtype != nullptr, found) << row.m_compression << "/" << row.m_bits;
        if (found) {
            EXPECT_STREQ(row.m_subtype, subtype.name);
            EXPECT_TRUE(subtype.fixedSize);
            EXPECT_FALSE(subtype.temporal);
            EXPECT_EQ(12345u, subtype.sampleSize);
        }
    }
}

TEST(VDCaptureDriverDSTest, FramePeriodsOfTheCurrentFormat)
{
    auto driver = Driver({{KwCameraPixel::Yuy2, 640, 480, 400000},
                          {KwCameraPixel::Dv, 720, 576, 400000},
                          {KwCameraPixel::Dv, 720, 480, 333667}});
    EXPECT_EQ(400000, driver->GetFramePeriod());
    ASSERT_EQ(S_OK, driver->Device().SetFormat({KwCameraPixel::Dv, 720, 576, 0}));
    EXPECT_EQ(400000, driver->GetFramePeriod());
    ASSERT_EQ(S_OK, driver->Device().SetFormat({KwCameraPixel::Dv, 720, 480, 0}));
    EXPECT_EQ(333667, driver->GetFramePeriod());
    auto none = Driver({});
    EXPECT_EQ(666666, none->GetFramePeriod());
}

class VDCaptureGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        m_driver = Driver({{KwCameraPixel::I420, 320, 240, 333333}});
        ASSERT_TRUE(m_driver->Init(nullptr, 2));
    }
    void TearDown() override
    {
        m_driver.reset();
        KwPlatformClockSetManual(false);
    }

    // The engine's start sequence.
    void StartAsTheEngineDoes(int aPeriod)
    {
        m_driver->LockUpdate();
        m_driver->SetCallback(&m_sink);
        m_driver->SetDisplayMode(0);
        m_driver->SetFramePeriod(aPeriod);
        m_driver->SetCaptureRunOption(1);
        m_driver->UnlockUpdate();
    }

    std::unique_ptr<VDCaptureDriverDS> m_driver;
    VDTestCaptureSink m_sink;
};

TEST_F(VDCaptureGraphTest, TheEngineStartSequenceRunsTheGraphAtItsUnlock)
{
    m_driver->LockUpdate(); // an outer lock: the inner unlock only counts down
    StartAsTheEngineDoes(666666);
    EXPECT_FALSE(m_driver->IsGraphActive());
    m_driver->UnlockUpdate();
    ASSERT_TRUE(m_driver->IsGraphActive());
    EXPECT_EQ(15, m_driver->FrameCallback().TargetFps());
    // The format was announced with its layout: top-down I420.
    const std::vector<int> events = m_sink.Events();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), VD_CAP_EVENT_FORMAT));
    EXPECT_EQ(320, m_driver->Layout().width);
    EXPECT_EQ(ZR_PIXMAP_YUV420, m_driver->Layout().format);
    // The device runs at the period set (15 a second); before the first measurement every second frame is kept.
    auto& camera = static_cast<CKwPacedCamera&>(m_driver->Device());
    for (uint64_t i = 1; i <= 8; ++i) {
        for (int wait = 0; wait < 5000 && camera.Delivered() < i; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(i, camera.Delivered());
        KwPlatformClockAdvance(67);
    }
    for (int wait = 0; wait < 5000 && camera.Delivered() < 9; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_driver->CaptureStop();
    EXPECT_FALSE(m_driver->IsGraphActive());
    const size_t frames = m_sink.Frames();
    EXPECT_EQ(4u, frames);
    ZrTestLogCapture log;
    EXPECT_TRUE(m_driver->StopGraph());
    EXPECT_EQ(1u, log.Count("VDCaptureDriverDS::StopGraph: mbGraphActive is false."));
}

TEST_F(VDCaptureGraphTest, StateTransitionsAreWaitedForInSecondSteps)
{
    m_driver->SetCallback(&m_sink);
    ASSERT_TRUE(m_driver->Build());
    m_driver->Device().Faults().Inject("GetState run", VFW_S_STATE_INTERMEDIATE, 3);
    std::atomic<bool> done{false};
    std::thread starter([&] {
        EXPECT_TRUE(m_driver->StartGraph());
        done = true;
    });
    const ULONGLONG start = GetTickCount64();
    while (!done) {
        KwPlatformClockAdvance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    starter.join();
    EXPECT_GE(GetTickCount64() - start, 3000u);
    EXPECT_TRUE(m_driver->IsGraphActive());
    // A graph that never settles counts as running after 30 waits, with a log line.
    ASSERT_TRUE(m_driver->StopGraph());
    m_driver->Device().Faults().Inject("GetState run", VFW_S_STATE_INTERMEDIATE);
    ZrTestLogCapture log;
    done = false;
    std::thread again([&] {
        EXPECT_TRUE(m_driver->StartGraph());
        done = true;
    });
    while (!done) {
        KwPlatformClockAdvance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    again.join();
    EXPECT_EQ(1u, log.Count("CapDShow: Filter graph took more than 30 seconds to transition state."));
    EXPECT_TRUE(m_driver->IsGraphActive());
    m_driver->Device().Faults().Clear();
}

TEST(VDCaptureDriverDSTest, ADriverDestroyedWhileItsUnbuiltGraphRunsStopsTheDevice)
{
    KwPlatformClockSetManual(true);
    auto camera = VDTestCamera("Cam", VDUsbDisplay(825), {{KwCameraPixel::I420, 320, 240, 333333}});
    {
        VDCaptureDriverDS driver(camera);
        ASSERT_TRUE(driver.Init(nullptr, 0));
        driver.SetFramePeriod(666666); // outside a lock: the graph runs unbuilt
        ASSERT_TRUE(driver.IsGraphActive());
    }
    EXPECT_FALSE(camera->IsStreaming());
    KwPlatformClockSetManual(false);
}

TEST(VDCaptureDvTest, ACamcorderIsCapturedThroughTheSplitterAndTheDecoder)
{
    KwPlatformClockSetManual(true);
    auto camera = CKwSyntheticCamera::MakeDv("DV Camcorder");
    VDCaptureDriverDS driver(camera);
    ZrTestLogCapture log;
    ASSERT_TRUE(driver.Init(nullptr, 0));
    EXPECT_EQ(1u, log.Count("DShow::Init: detect DV device."));
    ASSERT_TRUE(driver.IsDv());
    ASSERT_NE(nullptr, driver.DvSplitter());
    // The decoder's output is the format; asking for a smaller width halves or quarters the decoded picture.
    const Sizes sizes = SizesOf(driver);
    EXPECT_NE(sizes.end(), std::find(sizes.begin(), sizes.end(), std::make_pair(720, 480)));
    struct Row
    {
        int m_width;
        long m_level;
        int m_outWidth;
    };
    log.Clear();
    for (const Row& row :
         {Row{320, KW_DV_DISPLAY_HALF, 360}, Row{160, KW_DV_DISPLAY_QUARTER, 180}, Row{720, KW_DV_DISPLAY_FULL, 720}}) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = row.m_width;
        header.biHeight = row.m_width * 3 / 4;
        header.biPlanes = 1;
        header.biBitCount = 12;
        header.biCompression = KwCameraFourcc('I', '4', '2', '0');
        ASSERT_TRUE(driver.SetVideoFormat(&header, sizeof(header)));
        EXPECT_EQ(row.m_level, driver.DvDecoder()->get_IPDisplay());
        VDFormatBuffer format;
        ASSERT_TRUE(driver.GetVideoFormat(&format));
        EXPECT_EQ(row.m_outWidth, format.header->biWidth);
        Zr_MempoolFree(nullptr, format.header);
    }
    EXPECT_EQ(1u, log.Count("VideoLog_DV capture level: 1002"));

    // 10 a second asked: the splitter takes every second frame, the callback aims at the camcorder's rate.
    VDTestCaptureSink sink;
    driver.LockUpdate();
    driver.SetCallback(&sink);
    driver.SetFramePeriod(1000000);
    driver.SetCaptureRunOption(1);
    driver.UnlockUpdate();
    ASSERT_TRUE(driver.IsGraphActive());
    EXPECT_TRUE(driver.DvSplitter()->DiscardsAlternateVideoFrames());
    EXPECT_EQ(29, driver.FrameCallback().TargetFps());
    EXPECT_EQ(720, driver.Layout().width);
    EXPECT_EQ(ZR_PIXMAP_YUV420, driver.Layout().format);
    for (uint64_t i = 1; i <= 8; ++i) {
        for (int wait = 0; wait < 5000 && camera->Delivered() < i; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(i, camera->Delivered());
        KwPlatformClockAdvance(34);
    }
    for (int wait = 0; wait < 5000 && sink.Frames() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    driver.CaptureStop();
    // Eight or nine frames: half pass the splitter, half of those the callback before its first measurement.
    EXPECT_GE(sink.Frames(), 2u);
    EXPECT_LE(sink.Frames(), 3u);
    EXPECT_EQ(720, sink.Last().width);
    EXPECT_EQ(480, sink.Last().height);
    driver.Shutdown();
    KwPlatformClockSetManual(false);
}

TEST(VDCaptureDvTest, MissingDvFiltersAreLoggedAndWithoutADecoderInitFails)
{
    auto camera = CKwSyntheticCamera::MakeDv("DV Camcorder", true);
    {
        camera->Faults().Inject("create DV splitter", E_FAIL, 1);
        VDCaptureDriverDS driver(camera);
        ZrTestLogCapture log;
        ASSERT_TRUE(driver.Init(nullptr, 0));
        EXPECT_EQ(1u, log.Count("DShow::Init: can't create DVSplitter."));
        EXPECT_EQ(nullptr, driver.DvSplitter());
        EXPECT_EQ(400000, driver.GetFramePeriod());
        driver.SetFramePeriod(1000000);
        EXPECT_EQ(1u, log.Count("DShow::SetFramePeriod: QI IDVSplitter failed."));
    }
    {
        camera->Faults().Inject("create DV decoder", E_FAIL, 1);
        VDCaptureDriverDS driver(camera);
        ZrTestLogCapture log;
        EXPECT_FALSE(driver.Init(nullptr, 0));
        EXPECT_EQ(1u, log.Count("DShow::Init: can't create DVDecoder."));
        EXPECT_FALSE(driver.IsDv());
        EXPECT_EQ(0, driver.GetSizeCount());
    }
    {
        camera->Faults().Inject("connect capture -> dv decoder.", E_FAIL, 1);
        VDCaptureDriverDS driver(camera);
        ZrTestLogCapture log;
        EXPECT_FALSE(driver.Init(nullptr, 0));
        EXPECT_EQ(1u, log.Count("DShowFailed while Init: connect capture -> dv decoder.: [80004005]"));
    }
}

struct ThinningCase
{
    int m_deviceFps;
    int m_deliveredInASecond;
    int m_announced;
};

class VDVideoGrabberCallbackTest : public ::testing::TestWithParam<ThinningCase>
{};

TEST_P(VDVideoGrabberCallbackTest, TheDeviceRateIsThinnedToTheTargetAndAnnounced)
{
    const ThinningCase c = GetParam();
    KwPlatformClockSetManual(true);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "VDGrabberTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "VDGrabberTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    const HWND before = VideoEngine_GetNotifyWindow();
    VideoEngine_SetNotifyWindow(window);

    VDTestCaptureSink sink;
    ZrPixmapLayout layout{};
    layout.width = 16;
    layout.height = -16;
    layout.pitch = 16;
    layout.format = ZR_PIXMAP_Y8;
    const uint32_t bytes = 256;
    std::vector<uint8_t> frame(bytes);
    VDVideoGrabberCallback callback;
    callback.SetSink(&sink);
    callback.SetLayout(&layout, &bytes);
    callback.SetChannelIndex(1);
    const ULONGLONG t0 = GetTickCount64();
    callback.ResetCounters(timeGetTime());
    callback.Block(false);
    // Three seconds of frames at the device's rate.
    size_t deliveredInThird = 0;
    for (int i = 0; i < 3 * c.m_deviceFps; ++i) {
        const ULONGLONG due = t0 + ULONGLONG(i) * 1000 / c.m_deviceFps + 1;
        KwPlatformClockAdvance(LONGLONG(due - GetTickCount64()));
        const size_t seen = sink.Frames();
        callback.SampleCB(0, frame.data(), frame.size(), true);
        if (i >= 2 * c.m_deviceFps) {
            deliveredInThird += sink.Frames() - seen;
        }
        if (i == 1) {
            EXPECT_EQ(1u, sink.Frames()) << "alternate frames before the first measurement";
        }
    }
    EXPECT_NEAR(c.m_deliveredInASecond, int(deliveredInThird), 1);
    EXPECT_EQ(c.m_announced, callback.DeliveredFps());
    MSG message;
    int announced = -1;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        if (message.message == kVideoMsgCaptureFps) {
            announced = int(message.wParam);
        }
    }
    EXPECT_EQ(1 * 256 + c.m_announced, announced);
    // A short frame is not read.
    const size_t seen = sink.Frames();
    for (int i = 0; i < 8; ++i) {
        callback.SampleCB(0, frame.data(), 100, true);
    }
    EXPECT_EQ(seen, sink.Frames());
    VideoEngine_SetNotifyWindow(before);
    DestroyWindow(window);
    KwPlatformClockSetManual(false);
}

INSTANTIATE_TEST_SUITE_P(Rates, VDVideoGrabberCallbackTest,
                         ::testing::Values(ThinningCase{60, 15, 15}, ThinningCase{25, 17, 16},
                                           ThinningCase{17, 17, 17}),
                         [](const ::testing::TestParamInfo<ThinningCase>& aInfo) {
                             return std::to_string(aInfo.param.m_deviceFps) + "fps";
                         });

} // namespace
