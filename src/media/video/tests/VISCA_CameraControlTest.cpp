// The camera control tool against a camera at the far end of a pseudo-terminal: the bytes of every operation, the
// argument checks, and replies that are errors or never come (time-outs on the platform clock).
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "KwPlatformSerial.h"
#include "KwTestClockHeld.h"
#include "KwTestFakeCamera.h"
#include "KwTestPump.h"
#include "visca/VISCA_CameraControl.h"
#include "ZrTestLogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class VISCA_CameraControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_camera.Ok());
        KwPlatformSerialSetPortPath(2, m_camera.Path().c_str());
        m_control = VISCA_CameraControl::Instance();
        ASSERT_NE(m_control, nullptr);
    }
    void TearDown() override
    {
        if (m_control != nullptr)
            m_control->Delete();
        KwPlatformSerialSetPortPath(2, nullptr);
    }
    // The last packet the camera got, once aCount packets came.
    Bytes Packet(size_t aCount)
    {
        std::vector<Bytes> packets;
        KwTestPumpUntil(
            [&] {
                packets = m_camera.Packets();
                return packets.size() >= aCount;
            },
            "the packet reached the camera");
        return packets.empty() ? Bytes{} : packets.back();
    }

    CKwTestClockHeld m_clock;
    CKwTestFakeCamera m_camera;
    VISCA_CameraControl* m_control = nullptr;
};

} // namespace

TEST_F(VISCA_CameraControlTest, OpenAddressesTheCameraThroughTheUpperCasedDevicePath)
{
    ZrTestLogCapture log;
    EXPECT_EQ(m_control->IsOpen(), 0);
    EXPECT_EQ(m_control->Close(), 0);
    m_camera.Script({0x88, 0x30, 0x02, 0xFF});
    m_camera.Script({0x88, 0x01, 0x00, 0x01, 0xFF});
    m_camera.Script({0x90, 0x50, 0x00, 0x20, 0x04, 0x0D, 0x01, 0x02, 0x03, 0xFF});
    ASSERT_EQ(m_control->Open("com2"), 1); // "\\.\COM2", the second port
    EXPECT_EQ(m_control->IsOpen(), 1);
    EXPECT_EQ(m_control->Vendor(), 0x20);
    EXPECT_EQ(m_control->Model(), 0x040D);
    std::vector<Bytes> packets = m_camera.Packets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], (Bytes{0x88, 0x30, 0x01, 0xFF}));
    EXPECT_EQ(packets[1], (Bytes{0x88, 0x01, 0x00, 0x01, 0xFF}));
    EXPECT_EQ(packets[2], (Bytes{0x81, 0x09, 0x00, 0x02, 0xFF}));
    EXPECT_EQ(log.Count("Camera initialisation successful."), 1u);
    EXPECT_EQ(m_control->Close(), 1);
    EXPECT_EQ(m_control->IsOpen(), 0);
}

TEST_F(VISCA_CameraControlTest, OpenFailuresLeaveThePortClosed)
{
    ZrTestLogCapture log;
    KwPlatformSerialSetPortPath(9, "/nonexistent/tty");
    EXPECT_EQ(m_control->Open("COM9"), 0);
    KwPlatformSerialSetPortPath(9, nullptr);
    EXPECT_EQ(log.Count("VISCA_CameraControl::Open: unable to open serial device: \"COM9\""), 1u);
    EXPECT_EQ(m_control->IsOpen(), 0);

    // A camera that never answers the address command.
    m_camera.SetVisca(false);
    std::atomic<int> result{-1};
    std::thread opener([&] { result = m_control->Open("COM2"); });
    KwTestPumpUntil([] { return KwPlatformSerialWaitingCalls() > 0; }, "the read waits for the reply");
    KwPlatformClockAdvance(600);
    opener.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(m_control->IsOpen(), 0);
}

TEST_F(VISCA_CameraControlTest, EveryOperationSendsItsCommand)
{
    ASSERT_EQ(m_control->Open("COM2"), 1);
    VISCA_CameraControl* c = m_control;
    struct Case
    {
        const char* name;
        std::function<int()> call;
        Bytes bytes; // after the address byte, before the terminator
    } cases[] = {
        {"ShutterUp", [&] { return c->ShutterUp(); }, {0x01, 0x04, 0x0A, 0x02}},
        {"ShutterDown", [&] { return c->ShutterDown(); }, {0x01, 0x04, 0x0A, 0x03}},
        {"ShutterReset", [&] { return c->ShutterReset(); }, {0x01, 0x04, 0x0A, 0x00}},
        {"SetShutter", [&] { return c->SetShutter(27); }, {0x01, 0x04, 0x4A, 0x00, 0x00, 0x01, 0x0B}},
        {"PanTiltUp", [&] { return c->PanTiltUp(24, 20); }, {0x01, 0x06, 0x01, 24, 20, 0x03, 0x01}},
        {"PanTiltDown", [&] { return c->PanTiltDown(1, 1); }, {0x01, 0x06, 0x01, 1, 1, 0x03, 0x02}},
        {"PanTiltLeft", [&] { return c->PanTiltLeft(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x01, 0x03}},
        {"PanTiltRight", [&] { return c->PanTiltRight(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x02, 0x03}},
        {"PanTiltUpLeft", [&] { return c->PanTiltUpLeft(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x01, 0x01}},
        {"PanTiltUpRight", [&] { return c->PanTiltUpRight(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x02, 0x01}},
        {"PanTiltDownLeft", [&] { return c->PanTiltDownLeft(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x01, 0x02}},
        {"PanTiltDownRight", [&] { return c->PanTiltDownRight(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x02, 0x02}},
        {"PanTiltStop", [&] { return c->PanTiltStop(5, 6); }, {0x01, 0x06, 0x01, 5, 6, 0x03, 0x03}},
        {"PanTiltAbsolute",
         [&] { return c->PanTiltAbsolute(3, 4, -879, 300); },
         {0x01, 0x06, 0x02, 3, 4, 0x0F, 0x0C, 0x09, 0x01, 0x00, 0x01, 0x02, 0x0C}},
        {"PanTiltRelative",
         [&] { return c->PanTiltRelative(3, 4, 880, -299); },
         {0x01, 0x06, 0x03, 3, 4, 0x00, 0x03, 0x07, 0x00, 0x0F, 0x0E, 0x0D, 0x05}},
        {"PanTiltHome", [&] { return c->PanTiltHome(); }, {0x01, 0x06, 0x04}},
        {"PanTiltReset", [&] { return c->PanTiltReset(); }, {0x01, 0x06, 0x05}},
        {"SetLimitUpRight",
         [&] { return c->SetLimitUpRight(16, 1); },
         {0x01, 0x06, 0x07, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"SetLimitDownLeft",
         [&] { return c->SetLimitDownLeft(-1, 0); },
         {0x01, 0x06, 0x07, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00}},
        {"ClearLimitDownLeft",
         [&] { return c->ClearLimitDownLeft(); },
         {0x01, 0x06, 0x07, 0x01, 0x00, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F}},
        {"ClearLimitUpRight",
         [&] { return c->ClearLimitUpRight(); },
         {0x01, 0x06, 0x07, 0x01, 0x01, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F}},
        {"IrisUp", [&] { return c->IrisUp(); }, {0x01, 0x04, 0x0B, 0x02}},
        {"IrisDown", [&] { return c->IrisDown(); }, {0x01, 0x04, 0x0B, 0x03}},
        {"IrisReset", [&] { return c->IrisReset(); }, {0x01, 0x04, 0x0B, 0x00}},
        {"SetIris", [&] { return c->SetIris(17); }, {0x01, 0x04, 0x4B, 0x00, 0x00, 0x01, 0x01}},
        {"ZoomTele", [&] { return c->ZoomTele(); }, {0x01, 0x04, 0x07, 0x02}},
        {"ZoomWide", [&] { return c->ZoomWide(); }, {0x01, 0x04, 0x07, 0x03}},
        {"ZoomStop", [&] { return c->ZoomStop(); }, {0x01, 0x04, 0x07, 0x00}},
        {"ZoomTeleSpeed", [&] { return c->ZoomTeleSpeed(7); }, {0x01, 0x04, 0x07, 0x27}},
        {"ZoomWideSpeed", [&] { return c->ZoomWideSpeed(2); }, {0x01, 0x04, 0x07, 0x32}},
        {"SetZoom", [&] { return c->SetZoom(1023); }, {0x01, 0x04, 0x47, 0x00, 0x03, 0x0F, 0x0F}},
        {"SetZoomAndFocus",
         [&] { return c->SetZoomAndFocus(0, 0x9FFF); },
         {0x01, 0x04, 0x47, 0x00, 0x00, 0x00, 0x00, 0x09, 0x0F, 0x0F, 0x0F}},
        {"FocusFar", [&] { return c->FocusFar(); }, {0x01, 0x04, 0x08, 0x02}},
        {"FocusNear", [&] { return c->FocusNear(); }, {0x01, 0x04, 0x08, 0x03}},
        {"FocusStop", [&] { return c->FocusStop(); }, {0x01, 0x04, 0x08, 0x00}},
        {"FocusFarSpeed", [&] { return c->FocusFarSpeed(1023); }, {0x01, 0x04, 0x08, 0x27}},
        {"FocusNearSpeed", [&] { return c->FocusNearSpeed(9); }, {0x01, 0x04, 0x08, 0x31}},
        {"SetFocus", [&] { return c->SetFocus(1000); }, {0x01, 0x04, 0x48, 0x00, 0x03, 0x0E, 0x08}},
        {"SetAutoFocus", [&] { return c->SetAutoFocus(5); }, {0x01, 0x04, 0x38, 0x02}},
        {"SetAutoFocusOff", [&] { return c->SetAutoFocus(0); }, {0x01, 0x04, 0x38, 0x03}},
        {"GetShutter", [&] { return c->GetShutter(nullptr); }, {0x09, 0x04, 0x4A}},
        {"GetMaxSpeed", [&] { return c->GetMaxSpeed(nullptr, nullptr); }, {0x09, 0x06, 0x11}},
        {"GetPanTiltPosition", [&] { return c->GetPanTiltPosition(nullptr, nullptr); }, {0x09, 0x06, 0x12}},
        {"GetIris", [&] { return c->GetIris(nullptr); }, {0x09, 0x04, 0x4B}},
        {"GetZoom", [&] { return c->GetZoom(nullptr); }, {0x09, 0x04, 0x47}},
        {"GetFocus", [&] { return c->GetFocus(nullptr); }, {0x09, 0x04, 0x48}},
        {"GetAutoFocus", [&] { return c->GetAutoFocus(nullptr); }, {0x09, 0x04, 0x38}},
    };
    size_t count = m_camera.Packets().size();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.bytes[0] == 0x09)
            m_camera.Script({0x90, 0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF});
        EXPECT_EQ(k.call(), 1);
        Bytes want = {0x81};
        want.insert(want.end(), k.bytes.begin(), k.bytes.end());
        want.push_back(0xFF);
        EXPECT_EQ(Packet(++count), want);
    }
}

TEST_F(VISCA_CameraControlTest, OutOfRangeArgumentsSendNothing)
{
    ASSERT_EQ(m_control->Open("COM2"), 1);
    const size_t count = m_camera.Packets().size();
    VISCA_CameraControl* c = m_control;
    EXPECT_EQ(c->PanTiltUp(25, 10), 0);
    EXPECT_EQ(c->PanTiltStop(0, 10), 0);
    EXPECT_EQ(c->PanTiltLeft(10, 21), 0);
    EXPECT_EQ(c->PanTiltAbsolute(1, 1, 881, 0), 0);
    EXPECT_EQ(c->PanTiltRelative(1, 1, 0, -300), 0);
    EXPECT_EQ(c->SetLimitUpRight(-880, 0), 0);
    EXPECT_EQ(c->SetFocus(999), 0);
    EXPECT_EQ(c->SetFocus(0xA000), 0);
    EXPECT_EQ(c->SetZoom(1024), 0);
    EXPECT_EQ(c->SetZoomAndFocus(-1, 1000), 0);
    EXPECT_EQ(c->SetShutter(28), 0);
    EXPECT_EQ(c->SetIris(-1), 0);
    EXPECT_EQ(c->ZoomTeleSpeed(1), 0);
    EXPECT_EQ(c->ZoomWideSpeed(8), 0);
    EXPECT_EQ(c->FocusFarSpeed(1024), 0);
    EXPECT_EQ(m_camera.Packets().size(), count);
    // The edges of the ranges are sent.
    EXPECT_EQ(c->PanTiltUp(24, 20), 1);
    EXPECT_EQ(c->SetFocus(1000), 1);
    EXPECT_EQ(m_camera.Packets().size(), count + 2);
    c->Close();
    EXPECT_EQ(c->ZoomTele(), 0) << "a closed port";
}

TEST_F(VISCA_CameraControlTest, InquiriesReadTheirValues)
{
    ASSERT_EQ(m_control->Open("COM2"), 1);
    int a = -1, b = -1;
    // An acknowledgement and a stray from another address before the completion are passed over.
    m_camera.Script({0x90, 0x41, 0xFF, 0xA0, 0x50, 0x01, 0xFF, 0x90, 0x50, 0x0F, 0x0F, 0x0F, 0x0E, 0xFF});
    EXPECT_EQ(m_control->GetZoom(&a), 1);
    EXPECT_EQ(a, 0xFFFE) << "widened without sign";
    m_camera.Script({0x90, 0x50, 0x18, 0x14, 0xFF});
    EXPECT_EQ(m_control->GetMaxSpeed(&a, &b), 1);
    EXPECT_EQ(a, 0x18);
    EXPECT_EQ(b, 0x14);
    m_camera.Script({0x90, 0x50, 0x00, 0x01, 0x02, 0x03, 0x0F, 0x0F, 0x0F, 0x0F, 0xFF});
    EXPECT_EQ(m_control->GetPanTiltPosition(&a, &b), 1);
    EXPECT_EQ(a, 0x0123);
    EXPECT_EQ(b, 0xFFFF);
    for (auto [reply, want] : {std::pair<uint8_t, int>{0x02, 1}, {0x03, 0}}) {
        m_camera.Script({0x90, 0x50, reply, 0xFF});
        EXPECT_EQ(m_control->GetAutoFocus(&a), 1);
        EXPECT_EQ(a, want);
    }
    // An error reply: nothing is stored, the port stays open.
    a = 77;
    m_camera.Script({0x90, 0x60, 0x02, 0xFF});
    EXPECT_EQ(m_control->GetFocus(&a), 0);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(m_control->IsOpen(), 1);
}

TEST_F(VISCA_CameraControlTest, SilentCameraTimesOutOnThePlatformClockWithThePortOpen)
{
    ASSERT_EQ(m_control->Open("COM2"), 1);
    m_camera.SetVisca(false);
    std::atomic<int> result{-1};
    std::thread caller([&] { result = m_control->ZoomTele(); });
    KwTestPumpUntil([] { return KwPlatformSerialWaitingCalls() > 0; }, "the command waits for its reply");
    KwPlatformClockAdvance(599);
    EXPECT_EQ(result.load(), -1) << "still within 300 ms + 300 ms per byte";
    KwPlatformClockAdvance(1);
    caller.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(m_control->IsOpen(), 1);
    m_camera.SetVisca(true);
    EXPECT_EQ(m_control->ZoomWide(), 1) << "the next command goes through";
}
