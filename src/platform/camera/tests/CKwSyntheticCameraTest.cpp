// The synthetic camera on the manual clock: pacing, formats, stopping and unplugging.
#include <gtest/gtest.h>

#include "CKwSyntheticCamera.h"
#include "KwCameraRegistry.h"
#include "KwCameraTestKit.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundDeviceNotify.h"

namespace {

// Runs the synthetic USB camera on the manual clock, so that frames fall due only as a test
// advances time, and checks its pacing, format rules, injected faults and removal. A test starts
// the camera into m_sink, moves the clock by about a period and waits on the sink for the frame.
// The unplugging test also goes through the device registry and a notification window, whose
// procedure records the messages in a global list.
class CKwSyntheticCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        m_camera = CKwSyntheticCamera::MakeUsb("Test Camera");
    }
    void TearDown() override { KwPlatformClockSetManual(false); }

    std::shared_ptr<CKwSyntheticCamera> m_camera;
    CKwCameraTestSink m_sink;
};

TEST_F(CKwSyntheticCameraTest, OneFramePerPeriodOfTheClockEachCarryingItsNumber)
{
    ASSERT_EQ(S_OK, m_camera->SetFormat({KwCameraPixel::I420, 320, 240, 333333}));
    ASSERT_EQ(S_OK, m_camera->Start(&m_sink));
    ASSERT_TRUE(m_sink.WaitFor(1)); // frame 0 is due at once
    for (size_t i = 1; i < 6; ++i) {
        // 34 ms is just over the period of 33.3333 ms. Five steps make 170 ms, past frame 5 (166.7
        // ms) and short of frame 6 (200 ms), so exactly six frames come.
        KwPlatformClockAdvance(34);
        ASSERT_TRUE(m_sink.WaitFor(i + 1));
    }
    m_camera->Stop();
    const auto frames = m_sink.Frames();
    ASSERT_EQ(6u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(i, frames[i].m_sequence);
        EXPECT_EQ(int(i), frames[i].m_number);
        EXPECT_EQ(320 * 240 * 3 / 2u, frames[i].m_size);
    }
    // Periods count 100 ns units and frame times microseconds, hence the division: 5 * 333333 / 10
    // = 166666. The times follow the camera's schedule, not the clock steps, which would give
    // 170000.
    EXPECT_EQ(frames[0].m_timeUs + 5 * 333333 / 10, frames[5].m_timeUs);
    // Stopped: the clock moves, nothing comes.
    KwPlatformClockAdvance(1000);
    EXPECT_EQ(6u, m_sink.Frames().size());
    EXPECT_FALSE(m_camera->IsStreaming());
}

TEST_F(CKwSyntheticCameraTest, AStreamFarBehindSkipsToThePresent)
{
    ASSERT_EQ(S_OK, m_camera->Start(&m_sink));
    ASSERT_TRUE(m_sink.WaitFor(1));
    KwPlatformClockAdvance(1000); // 30 periods at once
    ASSERT_TRUE(m_sink.WaitFor(2));
    KwPlatformClockAdvance(34);
    ASSERT_TRUE(m_sink.WaitFor(3));
    m_camera->Stop();
    const auto frames = m_sink.Frames();
    // At most a few of the owed frames, then the present's.
    EXPECT_LE(frames.size(), 7u);
    // 30 periods take 999.9999 ms, so frame 30 is due after the jump. Reaching it with at most
    // seven frames delivered proves that owed frames were skipped.
    EXPECT_GE(frames.back().m_sequence, 30u);
}

TEST_F(CKwSyntheticCameraTest, FormatsAreTheListedOnesAndSizesInStepsOfEight)
{
    struct Row
    {
        KwCameraFormat m_format;
        HRESULT m_result;
    };
    // 642 is refused because it is no multiple of 8. 1928 is one (8 x 241) and is refused all the
    // same, while 1920 passes, so the width is bounded too.
    const Row rows[] = {
        {{KwCameraPixel::Yuy2, 640, 480, 333333}, S_OK},
        {{KwCameraPixel::Rgb24, 1024, 768, 0}, S_OK}, // not listed, a multiple of 8
        {{KwCameraPixel::Rgb32, 1920, 1088, 0}, S_OK},
        {{KwCameraPixel::I420, 642, 480, 0}, E_FAIL},
        {{KwCameraPixel::I420, 1928, 1080, 0}, E_FAIL},
        {{KwCameraPixel::Mjpeg, 640, 480, 0}, E_FAIL}, // a pixel format it does not list
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.m_result, m_camera->SetFormat(row.m_format)) << row.m_format.m_width;
    }
    // A size taken without a period runs at its format's listed one.
    ASSERT_EQ(S_OK, m_camera->SetFormat({KwCameraPixel::Rgb24, 1024, 768, 0}));
    EXPECT_EQ(333333, m_camera->CurrentFormat().m_framePeriod);
    // Not while streaming, and an injected fault by its step name.
    ASSERT_EQ(S_OK, m_camera->Start(&m_sink));
    EXPECT_EQ(E_FAIL, m_camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 333333}));
    m_camera->Stop();
    // The count of 1 lets the fault strike a single call: the next SetFormat fails with the
    // injected code and the one after it succeeds.
    m_camera->Faults().Inject("SetFormat", E_OUTOFMEMORY, 1);
    EXPECT_EQ(E_OUTOFMEMORY, m_camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 333333}));
    EXPECT_EQ(S_OK, m_camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 333333}));
    m_camera->Faults().Inject("Start", E_FAIL);
    EXPECT_EQ(E_FAIL, m_camera->Start(&m_sink));
}

// Holds the wParam and device name of each recorded message, as a plain window procedure has no
// pointer to the test. Nothing clears it, and the check for exactly two entries relies on its
// starting empty.
std::vector<std::pair<WPARAM, std::u16string>> g_changes;

LRESULT CALLBACK RecordDeviceChange(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_DEVICECHANGE && aLParam != 0) {
        auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
        if (IsEqualGUID(record->dbcc_classguid, KSCATEGORY_VIDEO)) {
            // The name is copied into the string, because the record need not outlive the handling
            // of the message.
            g_changes.emplace_back(aWParam, record->dbcc_name);
        }
        return TRUE;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(CKwSyntheticCameraTest, UnpluggedWhileStreamingItStopsAndItsRemovalIsAnnounced)
{
    HDEVNOTIFY handle = nullptr;
    HWND window = KwCameraNotifyWindow("KwCameraNotifyTest", &RecordDeviceChange, &handle);
    ASSERT_NE(nullptr, window);

    KwCameraPlug(m_camera);
    ASSERT_EQ(1u, KwCameraDevices().size());
    ASSERT_EQ(S_OK, m_camera->Start(&m_sink));
    ASSERT_TRUE(m_sink.WaitFor(1));
    ASSERT_TRUE(KwCameraUnplug(m_camera));
    // The device is already off the list, so the second call answers false and must not announce
    // again; the count of two messages below confirms it.
    EXPECT_FALSE(KwCameraUnplug(m_camera));
    EXPECT_TRUE(KwCameraDevices().empty());
    // Counted after the unplugging, so frames delivered before it do not matter. The 500 ms that
    // follow would otherwise bring about 15 more.
    const size_t before = m_sink.Frames().size();
    KwPlatformClockAdvance(500);
    EXPECT_EQ(before, m_sink.Frames().size());
    EXPECT_EQ(KW_CAMERA_E_GONE, m_camera->Start(&m_sink));
    EXPECT_EQ(KW_CAMERA_E_GONE, m_camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 333333}));

    // The test runs no message loop of its own and expects both records to be there once the plug
    // and unplug calls have returned.
    ASSERT_EQ(2u, g_changes.size());
    EXPECT_EQ(WPARAM(DBT_DEVICEARRIVAL), g_changes[0].first);
    EXPECT_EQ(WPARAM(DBT_DEVICEREMOVECOMPLETE), g_changes[1].first);
    EXPECT_NE(std::u16string::npos, g_changes[1].second.find(u"vid_046d&pid_0825"));
    // The registration is ended while the window it names still exists.
    UnregisterDeviceNotification(handle);
    DestroyWindow(window);
}

} // namespace
