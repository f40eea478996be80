// The engine's cameras behind its capture channels: binding and switching, the start sequence with the format
// that fits the parameters, the capture properties, plug-outs, dialogs and the frame rate under processor load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CaptureNode.h"
#include "KwCameraRegistry.h"
#include "KwPlatformClock.h"
#include "KwPlatformSysInfo.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureTestKit.h"
#include "VDVideoFilter.h"
#include "VideoCaptureChannel.h"
#include "VideoEngine.h"
#include "ZrPixmapAccess.h"
#include "ZrTestLogCapture.h"

namespace {

// Two synthetic cameras, each with three sizes, stand behind a real engine, and the tests drive
// its capture channels through binding, previewing, sending, switching and unplugging. The fixture
// sets the clock by hand and plugs the cameras in before Initialize, so frames come as
// WaitForPictures moves time on. BoundChannel goes through the order the channels need: create,
// give a camera, set parameters. Outcomes are read from the sinks, the cameras' delivery counts
// and the engine's capture node. The load tests add a processor statistics file of their own, so
// that the load is chosen by the test.
class DeviceEngineSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override { ++m_packets; }
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int aChannel, int aState) override { m_changes.emplace_back(aChannel, aState); }
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
    // Atomic because the count rises as the engine sends while the test polls it.
    std::atomic<int> m_packets{0};
    std::vector<std::pair<int, int>> m_changes;
};

class PreviewSink : public ZrCaptureDataSink
{
public:
    void OnCapturePicForLocalDisplay(int, ZrPixmap* aPicture) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
        m_width = aPicture->width;
        m_height = aPicture->height;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_count;
    }
    std::pair<int, int> Size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return {m_width, m_height};
    }

private:
    std::mutex m_lock;
    size_t m_count = 0;
    int m_width = 0;
    int m_height = 0;
};

// The size matching, the caps counts and the preview sizes in the tests all rest on these three
// sizes. The period 333333, in units of 100 ns, is 30 pictures a second.
std::shared_ptr<CKwSyntheticCamera> ThreeSizeCamera(const std::string& aName, int aProduct)
{
    return VDTestCamera(aName, VDUsbDisplay(aProduct),
                        {{KwCameraPixel::Yuy2, 160, 120, 333333},
                         {KwCameraPixel::Yuy2, 320, 240, 333333},
                         {KwCameraPixel::Yuy2, 640, 480, 333333}});
}

// Codec, size and rate are what the tests vary; the other settings are the same for each channel,
// and fields not named stay zero.
VIDEO_PARAMETER_SETTING Parameters(int aCodec, int aWidth, int aHeight, int aFps)
{
    VIDEO_PARAMETER_SETTING p{};
    p.codec = aCodec;
    p.width = aWidth;
    p.height = aHeight;
    p.fps = aFps;
    p.keyFrameInterval = 30;
    p.refeFrame = 1;
    p.bitrate = 256000;
    p.iFramePeriod = 1;
    return p;
}

class VideoEngineDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        m_cameraA = ThreeSizeCamera("Alpha", 825);
        m_cameraB = ThreeSizeCamera("Beta", 826);
        KwCameraPlug(m_cameraA, false);
        KwCameraPlug(m_cameraB, false);
        m_engine = new VideoEngine();
        ASSERT_EQ(VE_OK, m_engine->Initialize(&m_sink));
        ASSERT_EQ(2, m_engine->GetCatureDeviceCount());
    }
    void TearDown() override
    {
        // The engine goes while its cameras are still plugged in, and the clock is given back
        // last.
        while (m_engine->Destroy() > 0) {
        }
        KwCameraUnplugAll();
        KwPlatformClockSetManual(false);
    }

    // Looks the index up anew on each call, since it can change when cameras come and go; -1 when
    // the camera is not listed. The space added to the name keeps one name from matching a longer
    // one that begins with it.
    int DeviceOf(const std::string& aName)
    {
        for (int i = 0; i < m_engine->GetCatureDeviceCount(); ++i)
            if (std::string(m_engine->GetDeviceName(i)).rfind(aName + " ", 0) == 0)
                return i;
        return -1;
    }
    // A channel bound to the named camera, with parameters set.
    int BoundChannel(const std::string& aName, const VIDEO_PARAMETER_SETTING& aParameters)
    {
        int id = -1;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // do not compile in a function that returns one.
        EXPECT_EQ(VE_OK, m_engine->CreateCaptureChannel(&id, 0x1234));
        EXPECT_EQ(VE_OK, m_engine->SetCaptureDevice(id, DeviceOf(aName)));
        // The engine takes a pointer it may write through, so it is given a copy.
        VIDEO_PARAMETER_SETTING p = aParameters;
        EXPECT_EQ(VE_OK, m_engine->SetCaptureParameter(id, 0x1234, &p));
        return id;
    }
    // Moves the clock a frame at a time until the sink has seen aCount pictures.
    static bool WaitForPictures(PreviewSink& aSink, size_t aCount)
    {
        // 34 ms is just over the camera's 33.3 ms, so each step makes a frame due. Up to 100 ms of
        // real time a step lets it come through, and 300 steps bound the wait at about half a
        // minute.
        for (int step = 0; step < 300 && aSink.Count() < aCount; ++step) {
            KwPlatformClockAdvance(34);
            for (int wait = 0; wait < 100 && aSink.Count() < aCount; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return aSink.Count() >= aCount;
    }
    bool GraphActive(int aChannel)
    {
        // A channel without a node or without a driver counts as inactive, so this can also be
        // asked of an unbound one.
        CaptureNode* node = m_engine->FindCaptureNode(aChannel);
        return node != nullptr && node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive();
    }

    std::shared_ptr<CKwSyntheticCamera> m_cameraA;
    std::shared_ptr<CKwSyntheticCamera> m_cameraB;
    DeviceEngineSink m_sink;
    VideoEngine* m_engine = nullptr;
};

TEST_F(VideoEngineDeviceTest, CaptureIdsAreTheLowestFreeOfFour)
{
    // Filled with 9 so that the -1 expected after the refused fifth creation must have been
    // written by the engine.
    int ids[5] = {9, 9, 9, 9, 9};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(VE_OK, m_engine->CreateCaptureChannel(&ids[i], 100 + i));
        EXPECT_EQ(i, ids[i]);
    }
    EXPECT_EQ(VE_INVALID_CHANNEL, m_engine->CreateCaptureChannel(&ids[4], 104));
    EXPECT_EQ(-1, ids[4]);
    EXPECT_EQ(VE_OK, m_engine->DeleteChannel(1));
    EXPECT_EQ(VE_INVALID_CHANNEL, m_engine->DeleteChannel(1));
    ASSERT_EQ(VE_OK, m_engine->CreateCaptureChannel(&ids[4], 105));
    EXPECT_EQ(1, ids[4]);
    // Without a camera there is nothing to start or to ask.
    EXPECT_EQ(VE_INVALID_CHANNEL, m_engine->StartPreview(2));
    EXPECT_EQ(0, m_engine->GetNumberOfDeviceSupportedCaps(2));
    int w = 0;
    int h = 0;
    EXPECT_EQ(VE_NO_DEVICE, m_engine->GetDeviceSupportedCaps(2, 0, &w, &h));
    // A known channel with an unknown camera and an unknown channel with a known camera give
    // different codes.
    EXPECT_EQ(VE_NO_CAPTURE_SYSTEM, m_engine->SetCaptureDevice(2, 7));
    EXPECT_EQ(VE_NO_DEVICE, m_engine->SetCaptureDevice(6, 0));
}

TEST_F(VideoEngineDeviceTest, RequestedSizesAndRatesAreMatchedToTheCamera)
{
    int id = -1;
    ASSERT_EQ(VE_OK, m_engine->CreateCaptureChannel(&id, 1));
    ASSERT_EQ(VE_OK, m_engine->SetCaptureDevice(id, DeviceOf("Alpha")));
    ASSERT_EQ(3, m_engine->GetNumberOfDeviceSupportedCaps(id));
    // Requested size and rate, codec, then what must be stored and the code returned. In the first
    // case 352 * 288 = 101376 lies between 320 * 240 = 76800 and 640 * 480 = 307200, so 320x240 is
    // taken. In the third, 10000 is below even 160 * 120 = 19200, so the smallest size is used.
    struct Case
    {
        int m_width, m_height, m_fps;
        int m_codec;
        int m_wantWidth, m_wantHeight, m_wantFps;
        int m_code;
    } cases[] = {
        {352, 288, 15, 0, 320, 240, 15, VE_OK}, // the largest not above the area
        {1280, 720, 30, 0, 640, 480, 25, VE_OK}, // fps kept to 25 at most
        // The smallest not below, fps at least 3; the H.264 coder takes no 120 rows.
        {100, 100, 1, 0, 160, 120, 3, VE_EXCEPTION},
        {320, 240, 10, 0, 320, 240, 10, VE_OK}, // offered as it is
        {352, 288, 15, 1, 352, 288, 15, VE_OK}, // H.263 codes the requested size from the matched camera size
    };
    for (const Case& c : cases) {
        VIDEO_PARAMETER_SETTING p = Parameters(c.m_codec, c.m_width, c.m_height, c.m_fps);
        EXPECT_EQ(c.m_code, m_engine->SetCaptureParameter(id, 1, &p)) << c.m_width;
        // Read after the refused case as well: the matched size and rate are stored even when the
        // call returns VE_EXCEPTION.
        const VIDEO_PARAMETER_SETTING* stored = m_engine->GetCaptureParameter(id);
        EXPECT_EQ(c.m_wantWidth, stored->width) << c.m_width;
        EXPECT_EQ(c.m_wantHeight, stored->height) << c.m_width;
        EXPECT_EQ(c.m_wantFps, stored->fps) << c.m_width;
        EXPECT_EQ(c.m_wantFps, m_engine->FindCaptureNode(id)->m_nRequestFps.load());
    }
}

TEST_F(VideoEngineDeviceTest, PreviewShowsTheCameraAndStartSendsItsPackets)
{
    const int id = BoundChannel("Alpha", Parameters(0, 352, 288, 15));
    PreviewSink preview;
    // Set before the preview starts, so the first picture already reaches the sink.
    ASSERT_EQ(VE_OK, m_engine->SetCaptureDataSink(id, &preview));
    ASSERT_EQ(VE_OK, m_engine->StartPreview(id));
    EXPECT_TRUE(GraphActive(id));
    EXPECT_EQ(VE_ALREADY_CAPTURING, m_engine->StartPreview(id));
    ASSERT_TRUE(WaitForPictures(preview, 2));
    // The camera gives 320x240, the channel zooms it to the parameters' size.
    EXPECT_EQ((std::pair<int, int>(320, 240)), preview.Size());
    // A preview alone sends nothing; packets begin with Start.
    EXPECT_EQ(0, m_sink.m_packets.load());

    ASSERT_EQ(VE_OK, m_engine->Start(id));
    EXPECT_TRUE(m_engine->FindCaptureNode(id)->m_pChannel.load()->IsActive());
    const size_t seen = preview.Count();
    ASSERT_TRUE(WaitForPictures(preview, seen + 6));
    // Coding runs apart from the preview, so the packets may lag behind the pictures. This waits
    // up to five seconds of real time without moving the clock.
    for (int wait = 0; wait < 5000 && m_sink.m_packets.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(m_sink.m_packets.load(), 0);

    // Without shutdown only the coding stops; the camera keeps feeding the preview.
    EXPECT_EQ(VE_OK, m_engine->Stop(id, 0));
    EXPECT_TRUE(GraphActive(id));
    const size_t later = preview.Count();
    EXPECT_TRUE(WaitForPictures(preview, later + 2));
    EXPECT_EQ(VE_OK, m_engine->Stop(id, 1));
    EXPECT_FALSE(GraphActive(id));
    // The preview sink is local to the test and the engine lives on until TearDown, so the engine
    // must let go of it here.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureDataSink(-1, nullptr));
}

TEST_F(VideoEngineDeviceTest, SwitchingCamerasMovesThePreviewAndAnUnknownOneUnbinds)
{
    const int id = BoundChannel("Alpha", Parameters(0, 320, 240, 15));
    PreviewSink preview;
    m_engine->SetCaptureDataSink(id, &preview);
    ASSERT_EQ(VE_OK, m_engine->StartPreview(id));
    ASSERT_TRUE(WaitForPictures(preview, 1));
    // Read before the switch, to show afterwards that the first camera has fallen silent.
    const uint64_t alphaBefore = m_cameraA->Delivered();
    ZrTestLogCapture log;
    // Switching to the camera already bound succeeds and changes nothing but the log.
    EXPECT_EQ(VE_OK, m_engine->SwitchCamera(id, DeviceOf("Alpha")));
    EXPECT_EQ(1u, log.Count("dst driver is the original driver,so need not change"));
    ASSERT_EQ(VE_OK, m_engine->SwitchCamera(id, DeviceOf("Beta")));
    EXPECT_TRUE(GraphActive(id));
    EXPECT_FALSE(m_cameraA->IsStreaming());
    const uint64_t betaBefore = m_cameraB->Delivered();
    ASSERT_TRUE(WaitForPictures(preview, preview.Count() + 2));
    EXPECT_GT(m_cameraB->Delivered(), betaBefore);
    // Leaves room for one frame that was on its way when the count was read.
    EXPECT_GE(alphaBefore + 1, m_cameraA->Delivered());
    // The call fails and still takes the old camera away: the channel then has no sizes to offer
    // and the second camera stops streaming.
    EXPECT_EQ(VE_BAD_PROPERTY, m_engine->SwitchCamera(id, 5));
    EXPECT_EQ(0, m_engine->GetNumberOfDeviceSupportedCaps(id));
    EXPECT_FALSE(m_cameraB->IsStreaming());
    m_engine->SetCaptureDataSink(-1, nullptr);
}

TEST_F(VideoEngineDeviceTest, APluggedOutCameraStopsOnlyItsChannel)
{
    const int first = BoundChannel("Alpha", Parameters(0, 320, 240, 15));
    const int second = BoundChannel("Beta", Parameters(0, 320, 240, 15));
    ASSERT_EQ(VE_OK, m_engine->StartPreview(second));
    KwCameraUnplug(m_cameraB, false);
    m_engine->OnVideoSrcChanged(false);
    // A removal is reported for each channel, with state 1 where the camera is still there and 0
    // where it is gone.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{first, 1}, {second, 0}}), m_sink.m_changes);
    EXPECT_EQ(0, m_engine->GetNumberOfDeviceSupportedCaps(second));
    EXPECT_EQ(3, m_engine->GetNumberOfDeviceSupportedCaps(first));
    // The channel still exists but has lost its camera, so Start refuses with the code for a
    // missing device.
    EXPECT_EQ(VE_NO_DEVICE, m_engine->Start(second));
    // Plugged back in, it is in the list again; the unbound channel waits to be given it.
    KwCameraPlug(m_cameraB, false);
    m_engine->OnVideoSrcChanged(true);
    // An arrival is reported once, as channel 0 with state 2, however many channels exist.
    EXPECT_EQ((std::pair<int, int>(0, 2)), m_sink.m_changes.back());
    EXPECT_EQ(VE_OK, m_engine->SetCaptureDevice(second, DeviceOf("Beta")));
}

TEST_F(VideoEngineDeviceTest, PropertiesMakeTheirOwnFilters)
{
    const int id = BoundChannel("Alpha", Parameters(0, 320, 240, 15));
    CaptureNode* node = m_engine->FindCaptureNode(id);
    int value = 9;
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 0, &value));
    EXPECT_EQ(16, value); // the default without a filter
    EXPECT_EQ(VE_BAD_ARGUMENT, m_engine->GetCapturePropertyInt(id, 8, &value));
    // The last argument switches the property on or off. The second property gets a filter beside
    // the first, which makes two.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 1, 50, 1));
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 2, 20, 1));
    EXPECT_EQ(2u, node->FilterCount());
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 2, &value));
    EXPECT_EQ(20, value);
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 7, 1, 1));
    // A second value for the same property changes its filter instead of adding one; the count of
    // 4 below, for properties 1, 2, 7 and 0, depends on this.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 7, 2, 1));
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 7, &value));
    EXPECT_EQ(2, value);
    // Noise reduction goes first in the chain.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 0, 10, 1));
    EXPECT_EQ(4u, node->FilterCount());
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 6, 1, 1));
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 6, &value));
    EXPECT_EQ(1, value);
    // Switched off, the property reads 0 although the value passed is 1.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 6, 1, 0));
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 6, &value));
    EXPECT_EQ(0, value);
    // Setting an unknown id is accepted without effect, whereas reading one is refused.
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 9, 1, 1)); // ignored
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 7, 0, 0));
    EXPECT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 0, 0, 0));
    // Properties 7 and 0 have taken their filters with them and 1 and 2 remain; property 6 leaves
    // no mark on this count.
    EXPECT_EQ(2u, node->FilterCount());
}

TEST_F(VideoEngineDeviceTest, DisabledBrightnessBesideContrastNoLongerBrightens)
{
    const int id = BoundChannel("Alpha", Parameters(0, 320, 240, 15));
    CaptureNode* node = m_engine->FindCaptureNode(id);
    ASSERT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 1, 50, 1));
    // 16 is the contrast property's default, so this filter should leave the pixels alone and a
    // change could only come from the brightness.
    ASSERT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 2, 16, 1));
    ASSERT_EQ(VE_OK, m_engine->SetCaptureProperty(id, 1, 0, 0));
    node->ReinitFilters();
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 320, 240, 4);
    ASSERT_NE(nullptr, picture);
    // One even grey, 0x64 in each channel, so the first pixel can speak for the whole picture
    // below.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            reinterpret_cast<uint32_t*>(picture->data + y * picture->pitch)[x] = 0x00646464;
    ZrPixmap* out = node->Preprocess(picture, nullptr, false);
    EXPECT_EQ(0x00646464u, reinterpret_cast<uint32_t*>(out->data)[0] & 0xFFFFFF);
    int value = 9;
    ASSERT_EQ(VE_OK, m_engine->GetCapturePropertyInt(id, 1, &value));
    EXPECT_EQ(0, value);
    ZrPixmap_DestroyLinear(picture);
}

TEST_F(VideoEngineDeviceTest, DriverDialogsAndTheirCodes)
{
    const int alpha = DeviceOf("Alpha");
    EXPECT_EQ(VE_BAD_ARGUMENT, m_engine->DisplayDriverDialog(nullptr, 3, alpha));
    EXPECT_EQ(VE_NO_CAPTURE_SYSTEM, m_engine->DisplayDriverDialog(nullptr, 0, 7));
    // A camera index that is not listed still gets a yes for dialog 0, although showing that
    // dialog has just failed for the same pair.
    EXPECT_TRUE(m_engine->IsDriverSupportedDialog(nullptr, 0, 7));
    EXPECT_FALSE(m_engine->IsDriverSupportedDialog(nullptr, 3, alpha));
    // Asked through a temporary driver, and through the one a channel holds.
    const bool supported = m_engine->IsDriverSupportedDialog(nullptr, 0, alpha) != FALSE;
    const int shown = m_engine->DisplayDriverDialog(nullptr, 0, alpha);
    // Whether the driver has this dialog is not assumed; the two calls just have to agree.
    EXPECT_EQ(supported ? VE_OK : VE_FORMAT_REFUSED, shown);
    BoundChannel("Alpha", Parameters(0, 320, 240, 15));
    EXPECT_EQ(supported, m_engine->IsDriverSupportedDialog(nullptr, 0, alpha) != FALSE);
    EXPECT_EQ(shown, m_engine->DisplayDriverDialog(nullptr, 0, alpha));
}

// Replaces the system's processor statistics with a file the test writes, so each second's load is
// exact and does not depend on the machine.
class VideoEngineLoadTest : public VideoEngineDeviceTest
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("kwload" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // The file, its path and the processor count are in place before the base SetUp creates
        // the engine, so the engine finds no real figures.
        WriteIdle(0);
        KwPlatformSysInfoSetStatPath((m_dir / "stat").c_str());
        // With one processor, 100 ticks are the whole of a second, so idle ticks read directly as
        // per cent.
        KwPlatformSysInfoSetProcessorCount(1);
        VideoEngineDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // The engine goes first, while the file still exists; then the real source is restored and
        // the directory removed.
        VideoEngineDeviceTest::TearDown();
        KwPlatformSysInfoSetStatPath(nullptr);
        KwPlatformSysInfoSetProcessorCount(0);
        std::filesystem::remove_all(m_dir);
    }
    void WriteIdle(unsigned long long aTicks)
    {
        // In the layout of /proc/stat the fourth figure is idle time. The others stay zero, so the
        // load has to follow from idle ticks against elapsed time.
        std::ofstream(m_dir / "stat") << "cpu  0 0 0 " << aTicks << " 0 0 0 0 0 0\n";
    }
    // One second with aIdlePercent of it idle, then the check.
    void Second(int aIdlePercent)
    {
        // The figure is a running total, as in the real file: seven seconds at 3 make 21, and one
        // at 80 then makes 101. The engine sees the difference, 80 idle and so 20 in use.
        m_idle += static_cast<unsigned long long>(aIdlePercent); // 100 ticks a second
        WriteIdle(m_idle);
        KwPlatformClockAdvance(1000);
        m_engine->CpuUsageFpsControl(true);
    }

    std::filesystem::path m_dir;
    unsigned long long m_idle = 0;
};

TEST_F(VideoEngineLoadTest, ABusyProcessorLowersTheRateStepByStepAndAnIdleOneRestoresIt)
{
    const int id = BoundChannel("Alpha", Parameters(0, 320, 240, 20));
    ASSERT_EQ(VE_OK, m_engine->StartPreview(id)); // takes the first sample
    CaptureNode* node = m_engine->FindCaptureNode(id);
    // Starts the rate at a known 15, whatever the parameters made of it.
    node->m_nRequestFps.store(15);
    std::vector<int> rates;
    for (int i = 0; i < 7; ++i) {
        Second(3);
        rates.push_back(node->m_nRequestFps.load());
    }
    // 97 per cent in use takes one step down a second, and 2 is the floor, so the seventh check
    // changes nothing.
    EXPECT_EQ((std::vector<int>{10, 8, 6, 4, 3, 2, 2}), rates);
    // The lowered rate reaches the driver too: 5000000 units of 100 ns are half a second, two
    // pictures a second.
    EXPECT_EQ(5000000, node->m_pCapDriver->GetFramePeriod());
    Second(80); // 20 % in use: back to the parameters' rate, at most 15
    // The parameters ask for 20, so 15 here shows the upper limit at work.
    EXPECT_EQ(15, node->m_nRequestFps.load());
    Second(30); // 70 %: neither busy nor idle
    EXPECT_EQ(15, node->m_nRequestFps.load());
}

} // namespace
