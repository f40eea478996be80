#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestTool.h"
#include "KwUserWindows.h"
#include "PtzTestFixture.h"

namespace {

using CKwBytes = CKwTestFakeCamera::CKwBytes;

TEST_F(CPtzTest, OneAdapterCountsItsHoldersAndIsBuiltAfreshAfterTheLast)
{
    IKWPTZInterface* second = CreateKWPTZInstance();
    EXPECT_EQ(second, m_Ptz);
    EXPECT_EQ(Bridge().m_nRefCount, 2);
    PTZSerialSettings changed{19200, 7, 2, 2};
    m_Ptz->Open(1, kPort, &changed);
    second->Release();
    ASSERT_EQ(CPtzBridge::s_pInstance, m_Ptz) << "one holder left: still there";
    m_Ptz->PanTilt(4, 1);
    EXPECT_EQ(m_Camera.WaitBytes(7).size(), 7u) << "and still working";
    KwPlatformClockSetSpeed(20);
    m_Ptz->Release();
    EXPECT_EQ(CPtzBridge::s_pInstance, nullptr);
    m_Ptz = CreateKWPTZInstance();
    ASSERT_NE(m_Ptz, nullptr);
    PTZSerialSettings fresh{};
    m_Ptz->GetSerialSettings(&fresh);
    EXPECT_EQ(fresh.nBaudRate, 9600);
    EXPECT_EQ(fresh.nDataBits, 8);
    EXPECT_EQ(fresh.nParity, 0);
    EXPECT_EQ(fresh.nStopBits, 0);
    EXPECT_EQ(Bridge().m_nPort, -1);
    EXPECT_EQ(Bridge().m_nProtocol, -1);
}

TEST_F(CPtzTest, OpenWithTheSameProtocolAndPortDoesNothing)
{
    m_Ptz->Open(1, kPort, nullptr);
    HANDLE thread = Bridge().m_serialPort.ThreadHandle();
    ASSERT_NE(thread, nullptr);
    PTZSerialSettings other{38400, 7, 1, 1};
    m_Ptz->Open(1, kPort, &other);
    EXPECT_EQ(Bridge().m_serialPort.ThreadHandle(), thread) << "not reopened";
    PTZSerialSettings stored{};
    m_Ptz->GetSerialSettings(&stored);
    EXPECT_EQ(stored.nBaudRate, 9600) << "settings of such a call are not stored";
}

TEST_F(CPtzTest, ReopeningWithVisca)
{
    CKwTestClockHeld held;
    m_Ptz->Open(1, kPort, nullptr);
    ASSERT_TRUE(Bridge().m_serialPort.IsOpen());
    ASSERT_NE(Bridge().m_dlg.m_hWnd, nullptr) << "the hidden dialog comes with the first frame protocol";
    EXPECT_FALSE(IsWindowVisible(Bridge().m_dlg.m_hWnd));

    // Open with VISCA on the same port closes the frame port first, waiting for its thread to end and not for the
    // held clock; the address set is answered at once by the camera, so VISCA's open needs no time either.
    m_Ptz->Open(5, kPort, nullptr);
    EXPECT_EQ(m_Camera.Packets().back(), kPtzAddressSet);
    EXPECT_FALSE(Bridge().m_serialPort.IsThreadAlive());
    EXPECT_EQ(Bridge().m_pProtocol, &Bridge().m_visca);
    EXPECT_EQ(Bridge().m_visca.m_nPanSpeed, 12);
    EXPECT_EQ(Bridge().m_visca.Link().m_nBaudRate, 9600);
}

TEST_F(CPtzTest, CloseOnAClosedAdapterReturnsAtOnce)
{
    CKwTestClockHeld held; // a wait of the clock would never end
    m_Ptz->Close();
    m_Ptz->PanTilt(4, 1); // nothing selected: nothing happens
    m_Ptz->SetSpeed(1, 1);
    EXPECT_EQ(Bridge().m_pProtocol, nullptr);
    m_Ptz->Open(9, kPort, nullptr); // unknown protocol: no object, but the pair is stored
    EXPECT_EQ(Bridge().m_pProtocol, nullptr);
    EXPECT_EQ(Bridge().m_nProtocol, 9);
}

TEST_F(CPtzTest, AfterCloseTheLastProtocolWritesNothing)
{
    KwPlatformClockSetSpeed(20);
    m_Ptz->Open(1, kPort, nullptr);
    m_Ptz->Close();
    EXPECT_EQ(Bridge().m_pProtocol, &Bridge().m_pelcoD) << "stays selected";
    EXPECT_EQ(Bridge().m_nPort, -1);
    m_Ptz->PanTilt(4, 1);
    m_Ptz->Open(1, kPort, nullptr);
    const uint8_t sentinel[] = {0x5E, 0x17};
    Bridge().m_serialPort.SendFrame(sentinel, 2);
    EXPECT_EQ(m_Camera.WaitBytes(2), (CKwBytes{0x5E, 0x17}));
}

TEST_F(CPtzTest, AddressesAreLoweredForPelcoPAndHyOnly)
{
    KwPlatformClockSetSpeed(20);
    struct Case
    {
        int m_Protocol;
        size_t m_AddressByte;
        uint8_t m_Address;
    } cases[] = {{1, 1, 1}, {2, 1, 0}, {3, 1, 0}, {4, 10, 1}, {0, 0, 0x81}, {5, 0, 0x81}};
    for (const Case& c : cases) {
        m_Ptz->Open(c.m_Protocol, kPort, nullptr);
        m_Camera.Clear();
        m_Ptz->PanTilt(4, 1);
        CKwBytes got = m_Camera.WaitBytes(c.m_AddressByte + 1);
        ASSERT_GT(got.size(), c.m_AddressByte) << c.m_Protocol;
        EXPECT_EQ(got[c.m_AddressByte], c.m_Address) << "protocol " << c.m_Protocol;
    }
    // An out-of-range code still sets the address.
    m_Ptz->PanTilt(77, 5);
    EXPECT_EQ(Bridge().m_visca.m_nAddress, 5);
}

TEST_F(CPtzTest, BytesFromTheCameraReachTheHiddenDialog)
{
    m_Ptz->Open(1, kPort, nullptr);
    HWND dialog = Bridge().m_dlg.m_hWnd;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KwTestPumpUntil([&] { return Bridge().m_serialPort.IsThreadWaiting(); }, "the port thread waits"));
    ASSERT_TRUE(m_Camera.Send({0x12, 0x34, 0xFF}));
    auto bytes = [&] {
        std::vector<CPtzControlDlg::CNotification> got;
        for (const auto& n : Bridge().m_dlg.m_notifications)
            if (n.m_message == WM_USER + 7)
                got.push_back(n);
        return got;
    };
    ASSERT_TRUE(KwTestPumpUntil([&] { return bytes().size() == 3; }, "three bytes posted to the dialog"));
    std::vector<WPARAM> values;
    for (const auto& n : bytes()) {
        values.push_back(n.m_wParam);
        EXPECT_EQ(n.m_lParam, kPort);
    }
    EXPECT_EQ(values, (std::vector<WPARAM>{0x12, 0x34, 0xFF}));
    // With the mask EV_RXCHAR | EV_CTS every port event posts WM_USER+2 before its bytes.
    const auto& all = Bridge().m_dlg.m_notifications;
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().m_message, WM_USER + 2);
    EXPECT_EQ(all.front().m_wParam, 0u);
    for (const auto& n : all)
        EXPECT_TRUE(n.m_message == WM_USER + 2 || n.m_message == WM_USER + 7) << n.m_message;
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 9, 0, 0), 0);
}

TEST_F(CPtzTest, AFailedOpenStartsNoThreadAndDropsFrames)
{
    KwPlatformSerialSetPortPath(7, "/nonexistent/frame-port");
    m_Ptz->Open(2, 7, nullptr);
    EXPECT_FALSE(Bridge().m_serialPort.IsOpen());
    EXPECT_EQ(Bridge().m_serialPort.ThreadHandle(), nullptr);
    m_Ptz->PanTilt(4, 1); // dropped
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty()) << "nothing is shown";
    KwPlatformSerialSetPortPath(7, nullptr);
}

// A configuration step that fails is shown; the port stays open and frames still go out.
TEST_F(CPtzTest, AFailingConfigurationStepIsShownAndThePortStaysOpen)
{
    struct Case
    {
        const char* m_Call;
        const char* m_Shown;
    } cases[] = {{"SetCommTimeouts", "SetCommTimeouts()"},
                 {"SetCommMask", "SetCommMask()"},
                 {"GetCommState", "GetCommState()"},
                 {"BuildCommDCB", "BuildCommDCB()"},
                 {"SetCommState", "SetCommState()"}};
    KwPlatformClockSetSpeed(20);
    for (const Case& c : cases) {
        KwPlatformMessageBoxClearRecords();
        KwPlatformSerialFailNext(c.m_Call, ERROR_GEN_FAILURE);
        m_Ptz->Open(1, kPort, nullptr);
        auto boxes = KwPlatformMessageBoxRecords();
        ASSERT_EQ(boxes.size(), 1u) << c.m_Call;
        EXPECT_EQ(boxes[0].m_text, std::string("WARNING:  ") + c.m_Shown +
                                       " Failed with the following error: \nA device attached to the system is not "
                                       "functioning.\nPort: 3\n");
        EXPECT_EQ(boxes[0].m_caption, "Application Error");
        EXPECT_EQ(boxes[0].m_type & MB_ICONSTOP, MB_ICONSTOP);
        EXPECT_TRUE(Bridge().m_serialPort.IsOpen()) << c.m_Call;
        m_Camera.Clear();
        m_Ptz->PanTilt(4, 1);
        EXPECT_EQ(m_Camera.WaitBytes(7).size(), 7u) << c.m_Call;
        m_Ptz->Close();
    }
}

TEST_F(CPtzTest, SttyShowsTheLineSettingsAfterOpen)
{
    KW_TEST_REQUIRE_TOOL("stty");
    KwPlatformClockSetSpeed(20);
    struct Case
    {
        int m_Protocol;
        PTZSerialSettings m_Settings;
        const char* m_Speed;
    } cases[] = {{1, {9600, 8, 0, 0}, "speed 9600 baud"},
                 {4, {19200, 8, 2, 2}, "speed 19200 baud"}, // the stored parity and stop bits are not used
                 {5, {38400, 8, 0, 0}, "speed 38400 baud"}};
    for (const Case& c : cases) {
        PTZSerialSettings settings = c.m_Settings;
        m_Ptz->Open(c.m_Protocol, kPort, &settings);
        KwTestCommandResult stty = KwTestRunCommand({KwTestFindProgram("stty"), "-F", m_Camera.Path(), "-a"}, 20000);
        ASSERT_EQ(stty.status, 0) << stty.output;
        std::string words = " " + stty.output;
        for (char& ch : words)
            if (ch == '\n' || ch == ';')
                ch = ' ';
        words += " ";
        for (const char* expected : {c.m_Speed, " cs8 ", " -parenb ", " -cstopb ", " -echo ", " -icanon ", " -opost "})
            EXPECT_NE(words.find(expected), std::string::npos)
                << "protocol " << c.m_Protocol << ": " << expected << " in " << stty.output;
    }
}

} // namespace
