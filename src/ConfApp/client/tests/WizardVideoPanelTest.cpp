// The settings wizard's video page over the recording video engine that the media runtime loads: the engine
// reference rule, no camera, a stored camera beyond the count, the tabs' order and activity, one or several cameras,
// the preview path from a capture thread and the order of closing; and the preview over the real engine.
#include "WizardVideoPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CKwSyntheticCamera.h"
#include "KwCameraRegistry.h"
#include "KwControlsStandard.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwTestLogProbe.h"
#include "MeetCoreWindowKit.h"
#include "WizardTestKit.h"
#include "WizardVideoName.h"
#include "WizardVideoParam.h"

using namespace MeetCoreWindowKit;
using namespace WizardTestKit;

namespace {

// Drives the wizard's video page inside a parent window and checks it from three sides: the engine
// calls kept as text, the page's tabs and controls, and the values written to the settings file.
// The first fixture puts the recording engine in place and drops its earlier calls; a test then
// stores its settings, opens the page and takes the calls made since the last Take. Settings and
// the camera list must be prepared before the page is created, because opening it already acts on
// them. The second fixture loads the real engine over a synthetic camera and steps the clock by
// hand.
class WizardVideoPanelTest : public CWizardFixture
{
protected:
    WizardVideoPanelTest()
    {
        m_pVideo = UseFakeVideo();
        m_pVideo->Take();
    }
    ~WizardVideoPanelTest() override
    {
        // Closes the page for tests that leave it open, including those that a failed ASSERT ended
        // early, while the page and its parent are both still whole.
        if (m_Page.m_hWnd != nullptr) {
            m_Page.DestroyWindow();
        }
    }
    void Open()
    {
        // A failed ASSERT_TRUE returns from Open only, not from the test that called it.
        ASSERT_TRUE(m_Page.CreatePage(m_Parent.m_hWnd));
        m_Page.MoveWindow(0, 0, 680, 400, TRUE);
        m_Page.ShowWindow(SW_SHOW);
        Pump();
    }
    std::vector<DWORD> Tabs() { return m_Page.TabIds(); }
    // Compares the whole text, arguments included, wherever the call stands in the list; order has
    // to be checked by position.
    bool Called(const std::vector<std::string>& aCalls, const std::string& aCall)
    {
        return std::find(aCalls.begin(), aCalls.end(), aCall) != aCalls.end();
    }

    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{700, 420};
    CWizardFakeVideoState* m_pVideo = nullptr;
    CWizardVideoPanel m_Page;
};

TEST_F(WizardVideoPanelTest, TheOnlyUserMakesTheCaptureChannelAndPreviewsTheChosenCamera)
{
    Set("AVsetting", "CurrentDrvieIndex", 1);
    Open();
    const std::vector<std::string> calls = m_pVideo->Take();
    // Clamped to the list's length, so that fewer than two calls give a failed comparison and not
    // an iterator beyond the end.
    const std::vector<std::string> head(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), 2));
    EXPECT_EQ(head, (std::vector<std::string>{"CreateCaptureChannel 123", "Attach 320 240 2"}));
    // A call that was not made gets the position calls.size(). The chain of EXPECT_LT ends with
    // StartPreview being below that size, so it proves that all three calls were made as well as
    // their order.
    auto at = [&](const std::string& aCall) { return std::find(calls.begin(), calls.end(), aCall) - calls.begin(); };
    EXPECT_LT(at("SetCaptureDataSink 0 1"), at("SwitchCamera 0 1"));
    EXPECT_LT(at("SwitchCamera 0 1"), at("StartPreview 0"));
    EXPECT_LT(at("StartPreview 0"), static_cast<long>(calls.size()));
    EXPECT_TRUE(Called(calls, "SetCaptureProperty 0 0 16 1")) << "camera 1's properties after the preview starts";
    EXPECT_TRUE(m_Page.IsUsable());
    EXPECT_EQ(m_Page.GetCurrentCamera(), 1);
    EXPECT_EQ(m_Page.CameraCount(), 2);
    EXPECT_EQ(m_Page.ParamTabs().size(), 2u);
    m_Page.DestroyWindow();
    const std::vector<std::string> closing = m_pVideo->Take();
    // The sink goes first, so that no picture can reach a page whose view is being taken down; the
    // engine's own Destroy comes last, after the view made from it is gone.
    EXPECT_EQ(closing, (std::vector<std::string>{"SetCaptureDataSink 0 0", "Detach", "Destroy view", "Destroy"}));
    EXPECT_EQ(m_pVideo->m_nReferences, 0);
}

TEST_F(WizardVideoPanelTest, ASecondUserMakesNoChannel)
{
    // This reference is taken before the page opens, so the page finds the engine already in use.
    // The count goes from 1 to 2 with the page, back to 1 when it closes, and the final Destroy
    // answers 0.
    ZrVideoEngine* other = static_cast<ZrVideoEngine*>(GetDravoToolkit()->GetEngine(DRAVO_ENGINE_VIDEO));
    ASSERT_NE(other, nullptr);
    Open();
    EXPECT_FALSE(Called(m_pVideo->Take(), "CreateCaptureChannel 123"));
    EXPECT_EQ(m_pVideo->m_nReferences, 2);
    m_Page.DestroyWindow();
    EXPECT_EQ(other->Destroy(), 0);
}

TEST_F(WizardVideoPanelTest, WithoutACameraThePageIsDisabledAndItsWorkDoesNothing)
{
    // The engine counts its cameras from this list, so it has to be empty before Open.
    m_pVideo->m_Cameras.clear();
    Set("AVsetting", "CurrentDrvieIndex", 3);
    Open();
    EXPECT_FALSE(m_Page.IsUsable());
    EXPECT_FALSE(::IsWindowEnabled(m_Page.m_hWnd));
    EXPECT_EQ(m_pVideo->m_nReferences, 0) << "no engine reference is kept";
    ASSERT_EQ(m_Page.NameTabs().size(), 1u);
    EXPECT_EQ(m_Page.NameTabs()[0]->m_nCameraIndex, -1);
    ::DeleteFileA(Ini().c_str());
    // The settings file has just been deleted, so a write by Apply or Undo would bring the key
    // back; the empty answer below shows that neither wrote it.
    m_Page.Apply();
    m_Page.Undo();
    EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "");
}

TEST_F(WizardVideoPanelTest, AStoredCameraBeyondTheCountFallsBackToTheFirst)
{
    // With two cameras the valid indices are 0 and 1. The page replaces 7 by 0, and Apply then
    // stores the 0, so the stale index does not survive.
    Set("AVsetting", "CurrentDrvieIndex", 7);
    Open();
    EXPECT_EQ(m_Page.GetCurrentCamera(), 0);
    EXPECT_EQ(::SendDlgItemMessageA(m_Page.m_hWnd, CWizardVideoPanel::kCameraList, CB_GETCURSEL, 0, 0), 0);
    m_Page.Apply();
    EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "0");
}

TEST_F(WizardVideoPanelTest, TheTabsFollowTheSettingsInOrderAndActivity)
{
    // Read across the rows: cloud 1 adds tab 3961 and two cloud tabs; multi 1 with single 0 puts
    // 3958 last and makes it active; in the other rows 3959 is active. The last row shows that
    // single 0 alone does not bring 3958.
    struct
    {
        int m_nCloud, m_nMulti, m_nSingle;
        std::vector<DWORD> m_Tabs;
        DWORD m_Active;
        size_t m_nCloudTabs;
    } const kCases[] = {
        {1, 1, 1, {3959, 3960, 3961}, 3959, 2},
        {1, 1, 0, {3959, 3960, 3961, 3958}, 3958, 2},
        {0, 1, 0, {3959, 3960, 3958}, 3958, 0},
        {1, 0, 0, {3959, 3960, 3961}, 3959, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.m_nCloud) + std::to_string(c.m_nMulti) + std::to_string(c.m_nSingle));
        // The settings file outlives each round, so every row writes all three keys; otherwise a
        // value of the previous row would leak in.
        Set("AVsetting", "cloudEnable", c.m_nCloud);
        Set("AVsetting", "MultiCameraEnable", c.m_nMulti);
        Set("AVsetting", "UsingSignleCamera", c.m_nSingle);
        CWizardVideoPanel page;
        ASSERT_TRUE(page.CreatePage(m_Parent.m_hWnd));
        EXPECT_EQ(page.TabIds(), c.m_Tabs);
        EXPECT_EQ(page.SelectedTab(), c.m_Active);
        EXPECT_EQ(page.CloudTabs().size(), c.m_nCloudTabs);
        // IsWindowVisible also looks at the parents, and this page is never shown explicitly, so
        // the control's visibility is expected only as far as the page itself is visible.
        EXPECT_EQ(::IsWindowVisible(page.GetDlgItem(CWizardVideoPanel::kSingle)) != FALSE,
                  c.m_nMulti != 0 && ::IsWindowVisible(page.m_hWnd) != FALSE);
        if (c.m_nMulti == 0) {
            EXPECT_EQ(Crudini("Cam A", "cameraEnable"), "1");
            EXPECT_EQ(Crudini("Cam B", "cameraEnable"), "0");
        }
        page.DestroyWindow();
    }
}

TEST_F(WizardVideoPanelTest, OneCameraRemovesTheNameTabAndSeveralAppendItInactive)
{
    Set("AVsetting", "UsingSignleCamera", 0);
    Open();
    ASSERT_EQ(Tabs(), (std::vector<DWORD>{3959, 3960, 3961, 3958}));
    ::SendMessageA(m_Page.m_hWnd, WM_COMMAND, MAKEWPARAM(CWizardVideoPanel::kSingle, BN_CLICKED), 0);
    // The click was sent, not posted, so the page has handled it by the time SendMessage returns
    // and no pumping is needed.
    EXPECT_EQ(Tabs(), (std::vector<DWORD>{3959, 3960, 3961}));
    EXPECT_EQ(m_Page.SelectedTab(), 3959u);
    EXPECT_EQ(Crudini("AVsetting", "UsingSignleCamera"), "1");
    ::SendMessageA(m_Page.m_hWnd, WM_COMMAND, MAKEWPARAM(CWizardVideoPanel::kSeveral, BN_CLICKED), 0);
    EXPECT_EQ(Tabs(), (std::vector<DWORD>{3959, 3960, 3961, 3958}));
    EXPECT_EQ(m_Page.SelectedTab(), 3959u) << "appended, not made active";
    EXPECT_EQ(Crudini("AVsetting", "UsingSignleCamera"), "0");
}

TEST_F(WizardVideoPanelTest, ChoosingACameraSwitchesItAndCancelWritesTheOldIndexBack)
{
    Open();
    // Drops the calls of the opening, so that calls[0] below is the first call caused by the
    // choice.
    m_pVideo->Take();
    ::SendDlgItemMessageA(m_Page.m_hWnd, CWizardVideoPanel::kCameraList, CB_SETCURSEL, 1, 0);
    ::SendMessageA(m_Page.m_hWnd, WM_COMMAND, MAKEWPARAM(CWizardVideoPanel::kCameraList, CBN_SELCHANGE), 0);
    // CB_SETCURSEL sends no notification of its own, which is why CBN_SELCHANGE was sent by hand.
    const std::vector<std::string> calls = m_pVideo->Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "SwitchCamera 0 1");
    EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "1");
    EXPECT_EQ(Crudini("Cam B", "cameraEnable"), "1");
    EXPECT_EQ(Crudini("Cam A", "cameraEnable"), "0");
    // Undo restores the stored index only: the setting returns to 0 while the engine stays on
    // camera 1.
    m_Page.Undo();
    EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "0");
    EXPECT_FALSE(Called(m_pVideo->Take(), "SwitchCamera 0 0")) << "the page does not switch back";
}

TEST_F(WizardVideoPanelTest, PicturesFromTheCaptureThreadResizeTheViewOncePerSizeChange)
{
    Open();
    ZrCaptureDataSink* sink = m_pVideo->m_pSink;
    // The cast matters: the sink is one base of the page, and its address may differ from that of
    // the page object.
    ASSERT_EQ(sink, static_cast<ZrCaptureDataSink*>(&m_Page));
    // The view starts at 320x240, so the first two pictures need no resize. The changes to
    // 640x480, to 352x288 and back to 640x480 make three resizes, while all eight pictures are
    // drawn. The null picture sent afterwards adds to neither count.
    const std::pair<int, int> kSizes[] = {{320, 240}, {320, 240}, {640, 480}, {640, 480},
                                          {640, 480}, {352, 288}, {352, 288}, {640, 480}};
    std::thread capture([&] {
        for (const auto& size : kSizes) {
            ZrPixmap picture{};
            picture.width = size.first;
            picture.height = size.second;
            sink->OnCapturePicForLocalDisplay(0, &picture);
        }
        sink->OnCapturePicForLocalDisplay(0, nullptr);
    });
    // This thread pumps no messages while it waits, so the picture path has to finish on the
    // capture thread alone. The join also makes the counters readable without the lock.
    capture.join();
    EXPECT_EQ(m_pVideo->m_nResizes, 3);
    EXPECT_EQ(m_pVideo->m_nBlts, 8);
}

// The page over the real video engine, as the session component leaves it: initialised, with capture channel 0.
class WizardRealVideoTest : public CWizardFixture
{
protected:
    // Receives the engine's callbacks and drops them. As a member it outlives the destructor's
    // body, in which the engine's references are released.
    class QuietSink : public ZrVideoEngineSink
    {
    public:
        void OnSendDataIndication(int, const uint8_t*, int, int) override {}
        void OnSendRtcpIndication(int, const uint8_t*, int) override {}
        void OnVideoSrcChanged(int, int) override {}
        void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
    };

    WizardRealVideoTest()
    {
        // One size only: the page's 320x240 is matched to it, so the pictures come at the camera's size.
        KwPacedCameraSetup setup;
        setup.m_identity.m_friendlyName = "Wizard Cam";
        setup.m_identity.m_displayName = "@device:pnp:\\\\?\\usb#vid_046d&pid_0825&mi_00#{65e8773d}\\global";
        setup.m_formats = {{KwCameraPixel::Yuy2, 640, 480, 666666}};
        KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
        // getenv may give null, from which no std::string can be built, hence the fallback to the
        // current folder.
        const char* bin = std::getenv("KW_TEST_BIN_DIR");
        const std::string runtime = std::string(bin != nullptr ? bin : ".") + "/libdravort.so";
        RuntimePath().assign(runtime.begin(), runtime.end());
        EXPECT_TRUE(Zr_InitModuleFolder(FolderQuery));
        EXPECT_TRUE(GetDravoToolkit()->LoadEngine(DRAVO_ENGINE_VIDEO));
        m_pEngine = static_cast<ZrVideoEngine*>(GetDravoToolkit()->GetEngine(DRAVO_ENGINE_VIDEO));
    }
    ~WizardRealVideoTest() override
    {
        if (m_Page.m_hWnd != nullptr) {
            m_Page.DestroyWindow();
        }
        // Null when loading failed. Destroy answers the number of references left, so the loop
        // gives back the fixture's own and those that an interrupted test left behind, and the
        // pointer is not used after that.
        if (m_pEngine != nullptr) {
            m_pEngine->SetCaptureDataSink(-1, nullptr);
            while (m_pEngine->Destroy() > 0) {
            }
        }
        KwCameraUnplugAll();
        // A test that stopped halfway may have left the clock in manual mode, which would hold up
        // the waits of later tests.
        KwPlatformClockSetManual(false);
    }

    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{700, 420};
    CWizardVideoPanel m_Page;
    QuietSink m_Sink;
    ZrVideoEngine* m_pEngine = nullptr;
};

TEST_F(WizardRealVideoTest, ThePreviewGetsTheCamerasPicturesFromTheEngine)
{
    ASSERT_NE(m_pEngine, nullptr);
    // The fixture already holds a reference, so the page is not the only user and makes no capture
    // channel itself; the test has to provide channel 0.
    ASSERT_EQ(m_pEngine->Initialize(&m_Sink), 0);
    int channel = -1;
    ASSERT_EQ(m_pEngine->CreateCaptureChannel(&channel, 123), 0);
    ASSERT_EQ(channel, 0);
    // A first opening binds the camera; parameters are matched to a bound camera's sizes only.
    {
        CWizardVideoPanel first;
        ASSERT_TRUE(first.CreatePage(m_Parent.m_hWnd));
        first.DestroyWindow();
    }
    CKwTestLogProbe log;
    ASSERT_TRUE(m_Page.CreatePage(m_Parent.m_hWnd));
    m_Page.ShowWindow(SW_SHOW);
    Pump();
    ASSERT_TRUE(m_Page.IsUsable());
    // The camera's pace from here on; the pages' own waits (the PTZ port's) ran on the real clock.
    KwPlatformClockSetManual(true);
    const std::string resized = "resize view buffer: 640x480";
    // Each advance lets a picture fall due, and the short real sleep gives the other threads time
    // to deliver it. The 300 steps bound the wait to little more than 600 ms of sleeping; if the
    // line never comes, the count check below fails.
    for (int step = 0; step < 300 && log.CountContaining(resized) == 0; ++step) {
        KwPlatformClockAdvance(34);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    KwPlatformClockSetManual(false);
    EXPECT_EQ(log.CountContaining(resized), 1u);
    m_Page.DestroyWindow();
    EXPECT_EQ(log.CountContaining("pxData is NULL"), 0u);
}

} // namespace
