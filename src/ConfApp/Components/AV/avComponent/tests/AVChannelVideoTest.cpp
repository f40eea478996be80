// The video channel over the recording engine: cameras assigned from the seeded settings, packets sent as video
// units, the wizard's hold on the cameras and the PTZ camera on a serial line; the camera channel's tables.
#include <arpa/inet.h>

#include <fstream>
#include <sstream>

#include "AVVideoKit.h"
#include "KWPTZInterface.h"
#include "KwPlatformSerial.h"
#include "KwTestFakeCamera.h"

namespace {

// What one camera slot should hold. An index of -1 stands for an empty, disabled slot, whose name
// is not compared.
struct SlotWant
{
    int cameraIndex;
    std::string name; // as text; the slot holds it as UTF-16LE bytes
};

// One start of the channel: the devices present, the settings written before it, and the slots
// expected after it. A device's place in the list is its camera index.
struct AssignmentRow
{
    const char* title;
    std::vector<std::string> devices;
    std::vector<std::pair<std::string, std::string>> avSettings; // key, value of "AVsetting"
    std::vector<std::string> enabledBefore; // devices with "cameraEnable" 1 before the engine loads
    std::vector<SlotWant> slots; // the four slots
    int captureChannels;
};

TEST_F(AVVideoTest, CamerasTakeSlotsFromTheSeededSettings)
{
    // Without "UsingSignleCamera" set to 0 a single camera is used: it takes slot 0 and has an
    // empty name. With 0, the enabled devices fill the slots in order. 65537 is 0x10001, whose low
    // 16 bits give camera 1.
    const AssignmentRow rows[] = {
        {"no device", {}, {}, {}, {{-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}}, 0},
        {"one device", {"Cam A"}, {}, {}, {{0, ""}, {-1, ""}, {-1, ""}, {-1, ""}}, 1},
        {"three devices, single camera 1",
         {"Cam A", "Cam B", "Cam C"},
         {{"CurrentDrvieIndex", "1"}},
         {},
         {{1, ""}, {-1, ""}, {-1, ""}, {-1, ""}},
         3},
        {"single camera index in the low 16 bits",
         {"Cam A", "Cam B"},
         {{"CurrentDrvieIndex", "65537"}},
         {},
         {{1, ""}, {-1, ""}, {-1, ""}, {-1, ""}},
         2},
        {"two devices, several cameras, both enabled",
         {"Cam A", "Cam B"},
         {{"UsingSignleCamera", "0"}},
         {"Cam A", "Cam B"},
         {{0, "_1"}, {1, "_2"}, {-1, ""}, {-1, ""}},
         2},
        {"several cameras, none enabled: the first is",
         {"Cam A", "Cam B", "Cam C"},
         {{"UsingSignleCamera", "0"}},
         {},
         {{0, "_1"}, {-1, ""}, {-1, ""}, {-1, ""}},
         3},
    };
    for (const AssignmentRow& row : rows) {
        SCOPED_TRACE(row.title);
        m_channel.reset();
        // Seeding happens once per process, so each row has to undo it and drop the settings file,
        // or it would see the devices as the row before left them.
        CVideoChannel::ResetSeeding();
        std::remove(m_settings.c_str());
        for (const auto& setting : row.avSettings) {
            Write(setting.first.c_str(), setting.second);
        }
        for (const std::string& device : row.enabledBefore) {
            WriteIn(device, "cameraEnable", "1");
        }
        CVideoChannel& channel = Make(row.devices);
        // Each device gets a capture channel, whether or not it takes a slot: three devices with a
        // single camera still make three.
        EXPECT_EQ(static_cast<int>(Engine().Calls("CreateCaptureChannel").size()), row.captureChannels);
        for (int slot = 0; slot < KW_VIDEO_CAMERA_SLOTS; ++slot) {
            EXPECT_EQ(channel.Slot(slot).m_nCameraIndex, row.slots[slot].cameraIndex) << "slot " << slot;
            EXPECT_EQ(channel.Slot(slot).m_bEnable, row.slots[slot].cameraIndex >= 0 ? TRUE : FALSE);
            if (row.slots[slot].cameraIndex >= 0) {
                EXPECT_EQ(channel.Slot(slot).m_strName, AVUtf16(row.slots[slot].name)) << "slot " << slot;
            }
        }
        // Seeding numbers the devices from 1 under "friendName"; the slot names "_1" and "_2" are
        // these numbers after an underscore.
        for (size_t i = 0; i < row.devices.size(); ++i) {
            EXPECT_EQ(ReadIn(row.devices[i], "friendName"), static_cast<int>(i + 1));
        }
    }
}

TEST_F(AVVideoTest, DeviceSettingsAreSeededOncePerProcess)
{
    // Several cameras are needed here so that "Cam B" gets slot 1, whose name and size are checked
    // at the end.
    Write("UsingSignleCamera", "0");
    Write("resolution", "3");
    Write("netbandwidth", "4");
    WriteIn("Cam A", "cameraEnable", "1");
    WriteIn("Cam B", "cameraEnable", "1");
    Make({"Cam A", "Cam B"});
    EXPECT_EQ(ReadIn("Cam B", "resolution"), 3);
    EXPECT_EQ(ReadIn("Cam B", "netbandwidth"), 4);

    // A second channel in the same process: the devices keep their own settings, a renamed camera shows.
    Write("resolution", "5");
    WriteIn("Cam B", "friendName", "Desk");
    // The component's resolution is now 5, but "Cam B" keeps the 3 that the first start copied to
    // it, and 3 is 640 x 480. Its new name is read afresh and reaches the slot.
    CVideoChannel& second = Make({"Cam A", "Cam B"});
    EXPECT_EQ(ReadIn("Cam B", "resolution"), 3);
    EXPECT_EQ(ReadIn("Cam B", "friendName", 0), 0) << "friendName is no longer a number";
    EXPECT_EQ(second.Slot(1).m_strName, AVUtf16("_Desk"));
    EXPECT_EQ(second.Slot(1).m_videoParam.width, 640);
}

// The characters ], CR, LF and [ each turn into an underscore, four in a row. Written as they are,
// they would close the device's section and open one called "AVsetting", the component's own.
TEST_F(AVVideoTest, DeviceNamesBecomeSectionsWithoutBreakingTheFile)
{
    Make({"Cam]\r\n[AVsetting"});
    std::ifstream file(m_settings);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("[Cam____AVsetting]"), std::string::npos) << text.str();
    EXPECT_EQ(Read("friendName"), -12345) << "a device's key reached the component's own section";
    EXPECT_EQ(ReadIn("Cam____AVsetting", "friendName"), 1);
}

// Sends one packet of each engine type through the slot's capture channel.
std::vector<CAVVideoTestComponent::Sent> SendEveryType(CVideoChannel& aChannel, CAVVideoTestComponent& aComponent,
                                                       const std::string& aPacket)
{
    // The engine names a capture channel by the number that the slot keeps as m_nEncodeId, not by
    // the slot or the channel id.
    const int channel = aChannel.Slot(0).m_nEncodeId;
    for (int type = 0; type <= 6; ++type) {
        aChannel.OnSendDataIndication(channel, reinterpret_cast<const uint8_t*>(aPacket.data()),
                                      static_cast<int>(aPacket.size()), type);
    }
    // The component's record accumulates over the test, so a later call returns the earlier
    // packets too.
    return aComponent.SentData();
}

// Packets go in with a foreign SSRC and must come out with the channel id in its place and one
// byte, 0x0E, in front: 60 bytes become 61.
TEST_F(AVVideoTest, PacketsLeaveAsVideoUnitsWithTheChannelIdAsSsrc)
{
    CVideoChannel& channel = Make({"Cam A"});
    channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, AVUtf16("_1"));
    ASSERT_EQ(channel.StartSend(TRUE, kAVLocalCamera), 0);
    const std::string packet = AVRtp(0x11223344, 60);
    std::vector<CAVVideoTestComponent::Sent> sent = SendEveryType(channel, m_component, packet);

    // Engine types 0, 1, 2, 3 and 5 travel with data flags 7, 4, 8, 5 and 6; type 4 and unknown types stay.
    const DWORD flags[] = {7, 4, 8, 5, 6};
    // An ASSERT, because the loop below indexes flags with the position in sent.
    ASSERT_EQ(sent.size(), 5u);
    std::string stamped = packet;
    // An RTP header holds the SSRC in bytes 8 to 11 in network byte order, so the expected packet
    // is stamped the same way.
    const uint32_t ssrc = htonl(kAVLocalCamera);
    memcpy(stamped.data() + 8, &ssrc, 4);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].m_flag, flags[i]);
        EXPECT_EQ(sent[i].m_dst, kAVLocalCamera);
        EXPECT_EQ(sent[i].m_bytes, std::string(1, '\x0e') + stamped);
    }

    // Send kinds straight to SendPacket: 2 gives flag 8, an unknown kind flag 5.
    channel.SendPacket(CQuenSID(kAVLocalCamera), 2, reinterpret_cast<const uint8_t*>(stamped.data()), 60);
    channel.SendPacket(CQuenSID(kAVLocalCamera), 9, reinterpret_cast<const uint8_t*>(stamped.data()), 60);
    sent = m_component.SentData();
    // The five packets from before and the two just sent.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[5].m_flag, 8u);
    EXPECT_EQ(sent[6].m_flag, 5u);
}

TEST_F(AVVideoTest, NothingIsSentWhileTheCameraOnlyPreviewsOrForShortPackets)
{
    CVideoChannel& channel = Make({"Cam A"});
    channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, CKwString());
    // FALSE starts only the preview: the engine runs and delivers packets, but none may reach the
    // component.
    ASSERT_EQ(channel.StartSend(FALSE, kAVLocalCamera), 0);
    EXPECT_EQ(Engine().Calls("StartPreview").size(), 1u);
    EXPECT_TRUE(SendEveryType(channel, m_component, AVRtp(1, 60)).empty());

    ASSERT_EQ(channel.StartSend(TRUE, kAVLocalCamera), 0);
    // The SSRC ends at byte 11, so a packet needs at least 12 bytes to be stamped; 11 is the
    // longest that must be dropped.
    EXPECT_TRUE(SendEveryType(channel, m_component, AVRtp(1, 11)).empty()) << "no room for an SSRC";
    channel.StopSend(FALSE, kAVLocalCamera);
    EXPECT_TRUE(SendEveryType(channel, m_component, AVRtp(1, 60)).empty());
}

// While the wizard is open, starting and stopping report success but do not touch the engine, so
// callers cannot tell from the result that nothing happened.
TEST_F(AVVideoTest, CamerasStayAsTheyAreWhileTheWizardIsOpen)
{
    CVideoChannel& channel = Make({"Cam A"});
    channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, CKwString());
    channel.EnterWizard();
    EXPECT_EQ(channel.StartSend(TRUE, kAVLocalCamera), 0);
    EXPECT_EQ(channel.StopSend(TRUE, static_cast<DWORD>(-1)), 0);
    EXPECT_TRUE(Engine().Calls("Start").empty());
    EXPECT_TRUE(Engine().Calls("Stop").empty());
    channel.LeaveWizard();
    EXPECT_EQ(channel.StartSend(TRUE, kAVLocalCamera), 0);
    // The entries carry their arguments and are matched by their beginning; the trailing space
    // keeps "StartPreview" out. Without the space, the check made while the wizard was open covers
    // previews as well.
    EXPECT_EQ(Engine().Calls("Start "), std::vector<std::string>{"Start 0"});
}

// The two failures are told apart by their codes: no engine gives KW_ERROR_NOT_INITIALIZED, an
// engine whose Initialize fails gives KW_ERROR_FAILURE. In the second case setup stops before a
// capture channel is made.
TEST_F(AVVideoTest, EngineMissingOrRefusingFailsTheChannel)
{
    Engine().Reset({"Cam A"});
    Engine().SetNoEngine(true);
    CVideoChannel missing;
    EXPECT_EQ(missing.Initlize(&m_component, nullptr), KW_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(missing.CloseDevice(), KW_ERROR_NULL_POINTER);

    Engine().SetNoEngine(false);
    Engine().SetResult("Initialize", 1);
    CVideoChannel refused;
    EXPECT_EQ(refused.Initlize(&m_component, nullptr), KW_ERROR_FAILURE);
    EXPECT_TRUE(Engine().Calls("CreateCaptureChannel").empty());
}

// The PTZ camera on a pseudo-terminal behind COM3, as "CommIndex" 2 names it.
class AVVideoCameraControl : public AVVideoTest
{
public:
    void SetUp() override
    {
        AVVideoTest::SetUp();
        // The port's thread has 2 s of the platform clock to stop when a channel goes; at the fast clock of the other
        // video tests that is 2 ms, which a loaded machine misses, and the next channel then finds the port held.
        KwPlatformClockSetSpeed(1.0);
        ASSERT_TRUE(m_camera.Ok());
        KwPlatformSerialSetPortPath(3, m_camera.Path().c_str());
        Write("CommIndex", "2");
        Write("CloudType", "0");
        // The address the camera answers to; it appears as the second byte of each expected frame.
        WriteIn("Cam A", "CloudAddress", "3");
    }
    void TearDown() override
    {
        // The channel goes first, so that it lets go of the port while COM3 still leads to the
        // pseudo-terminal.
        m_channel.reset();
        KwPlatformSerialSetPortPath(3, nullptr);
        AVVideoTest::TearDown();
    }

    CKwTestFakeCamera m_camera{false};
};

TEST_F(AVVideoCameraControl, ActionsDriveTheCameraAtTheStoredBaudRate)
{
    // The baud index is bounded: an index from the file past the adapter's rates does not overflow the shift.
    const struct
    {
        const char* baud;
        int rate;
    } rows[] = {{"2", 9600}, {"40", 38400}, {"-3", 2400}};
    // The expected rates follow 2400 << index with the index held to 0 to 4: 2 gives 9600, 40
    // counts as 4 and gives 38400, -3 counts as 0 and gives 2400.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.baud);
        Write("BaudRate", row.baud);
        // Drops the bytes of the row before, since each row expects the same frame and could
        // otherwise pass on an old one.
        m_camera.Clear();
        CVideoChannel& channel = Make({"Cam A"});
        channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, CKwString());
        channel.CloudCtrlCamera(5, kAVLocalCamera);
        // Pelco-D, camera 3, zoom wide.
        EXPECT_EQ(m_camera.WaitBytes(7), (CKwTestFakeCamera::CKwBytes{0xFF, 0x03, 0x00, 0x40, 0x00, 0x00, 0x43}));
        IKWPTZInterface* ptz = CreateKWPTZInstance();
        ASSERT_NE(ptz, nullptr);
        PTZSerialSettings settings{};
        ptz->GetSerialSettings(&settings);
        EXPECT_EQ(settings.nBaudRate, row.rate);
        // Released before the channel is reset, so that the test's own reference does not outlast
        // the row.
        ptz->Release();
        m_channel.reset();
    }
}

// Slot 1 has no device and the second id belongs to no slot, so both zoom commands must vanish.
// Nothing has to be waited out to show it: had either one reached the line, its frame would come
// ahead of the stop in the first seven bytes.
TEST_F(AVVideoCameraControl, UnknownChannelsAndSlotsWithoutDeviceMoveNothing)
{
    CVideoChannel& channel = Make({"Cam A"});
    channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 1, CKwString());
    channel.CloudCtrlCamera(5, kAVLocalCamera);
    channel.CloudCtrlCamera(5, 0x01200999);
    channel.SetCameraSsrcId(CQuenSID(kAVLocalCamera), 0, CKwString());
    channel.CloudCtrlCamera(7, kAVLocalCamera);
    // Only the stop: Pelco-D, camera 3, no motion.
    EXPECT_EQ(m_camera.WaitBytes(7), (CKwTestFakeCamera::CKwBytes{0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x03}));
}

// A local camera of the recording engine with its device "Cam A".
class AVCameraChannelTest : public AVVideoTest
{
public:
    // Sets up the fields by hand, without a CVideoChannel. Each call resets the engine and
    // replaces the camera, so an earlier reference is dead afterwards. The settings file is left
    // as it is, and values from an earlier call in the same test stay in it.
    CameraChannel& Camera()
    {
        Engine().Reset({"Cam A"});
        m_camera = std::make_unique<CameraChannel>();
        m_camera->m_pEngine = &Engine();
        m_camera->m_nCameraIndex = 0;
        m_camera->m_nEncodeId = 0;
        m_camera->m_ssrcId = CQuenSID(kAVLocalCamera);
        return *m_camera;
    }
    void TearDown() override
    {
        // The camera holds a bare pointer to the engine, so it goes before the base class tears
        // down.
        m_camera.reset();
        AVVideoTest::TearDown();
    }

    std::unique_ptr<CameraChannel> m_camera;
};

// The bit rate is the stored bandwidth times 131072: 3 gives 393216 and 10 gives 1310720. The
// edges differ: 0 gives half a unit, 65536; -1 gives two units, 262144; and 99999999 is held to 64
// units, 8388608. Resolutions 12, 13 and -1 all come out as 352 x 288.
TEST_F(AVCameraChannelTest, SizesAndBitRatesFollowTheDeviceSettings)
{
    const struct
    {
        const char* resolution;
        const char* bandwidth;
        int width;
        int height;
        int bitRate;
    } rows[] = {
        {"0", "1", 176, 144, 131072},   {"11", "3", 1920, 1080, 393216}, {"12", "0", 352, 288, 65536},
        {"13", "-1", 352, 288, 262144}, {"-1", "10", 352, 288, 1310720}, {"7", "99999999", 1280, 720, 8388608},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.resolution) + " " + row.bandwidth);
        WriteIn("Cam A", "resolution", row.resolution);
        WriteIn("Cam A", "netbandwidth", row.bandwidth);
        CameraChannel& camera = Camera();
        camera.InitParam();
        EXPECT_EQ(camera.m_videoParam.width, row.width);
        EXPECT_EQ(camera.m_videoParam.height, row.height);
        EXPECT_EQ(camera.m_videoParam.bitrate, row.bitRate);
        EXPECT_EQ(camera.m_nViewWidth, row.width);
        EXPECT_EQ(ReadIn("Cam A", "nCodecType"), 0);
        // Loading after InitParam must arrive at the same size and bit rate, so the two ways of
        // reading the settings agree.
        camera.LoadCaptureParam();
        EXPECT_EQ(camera.m_videoParam.width, row.width);
        EXPECT_EQ(camera.m_videoParam.bitrate, row.bitRate);
    }
}

TEST_F(AVCameraChannelTest, CaptureParametersReadBackWithDefaultsAndCodes)
{
    CameraChannel& camera = Camera();
    VideoCaptureParam param{};
    // A value that no row of the table gives, so the checks can tell a written code from an
    // untouched word.
    param.nResolution = 77;
    camera.GetCaptureParam(&param, TRUE);
    EXPECT_EQ(param.nFps, 15);
    EXPECT_EQ(param.nBitRate, 262144);
    EXPECT_EQ(param.nResolution, 0) << "0 x 0 is code 0";

    camera.m_videoParam.width = 352;
    camera.m_videoParam.height = 288;
    camera.GetCaptureParam(&param, TRUE);
    EXPECT_EQ(param.nResolution, 3);
    // Only the width changes: 333 x 288 matches no row, although the height alone would.
    camera.m_videoParam.width = 333;
    param.nResolution = 77;
    camera.GetCaptureParam(&param, TRUE);
    EXPECT_EQ(param.nResolution, 77) << "no row matches: the word stays";
}

// Code 6 is 720 x 576 for a normal camera, but 704 x 576 for the gateway with H.263. Codes outside
// the table, on either side, fall back to 352 x 288, while code 0 is a valid row of 0 x 0. Only
// the gateway keeps the requested codec 1, and it turns the variable bit rate off.
TEST_F(AVCameraChannelTest, SetCaptureParamTakesGatewaySizesAndBadCodesAsCif)
{
    const struct
    {
        const char* title;
        BOOL gateway;
        int gatewayIndex;
        int code;
        int codec;
        int width;
        int height;
        int wantCodec;
    } rows[] = {
        {"gateway, H.263 at 720", TRUE, 5, 6, 1, 704, 576, 1},
        {"normal camera", FALSE, 5, 6, 1, 720, 576, 0},
        {"code past the table", FALSE, 2, 13, 0, 352, 288, 0},
        {"code from a 16-bit field", FALSE, 2, 40000, 0, 352, 288, 0},
        {"negative code", FALSE, 2, -4, 0, 352, 288, 0},
        {"code 0", FALSE, 2, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        KwVideoSetGatewayDefaults(row.gatewayIndex, 1);
        CameraChannel& camera = Camera();
        camera.m_bSend323 = row.gateway;
        VideoCaptureParam param{15, 0, row.code, 0, 0, 524288, 0, row.codec, 1};
        camera.SetCaptureParam(&param, TRUE);
        EXPECT_EQ(camera.m_videoParam.width, row.width);
        EXPECT_EQ(camera.m_videoParam.height, row.height);
        EXPECT_EQ(camera.m_videoParam.codec, row.wantCodec);
        EXPECT_EQ(camera.m_videoParam.IsVBR, row.gateway ? 0 : 1);
    }
    // The gateway defaults are set by a free function and outlast the camera, so they are put back
    // for the tests that follow.
    KwVideoSetGatewayDefaults(2, 1);
    EXPECT_EQ(ReadIn("Cam A", "width"), 0);
    // The last row left code 0. The file stores a resolution as the code less one, so 0 becomes -1
    // and code 3 below becomes 2.
    EXPECT_EQ(ReadIn("Cam A", "resolution"), -1);

    // A peer's frame rate and bit rate are bounded.
    CameraChannel& camera = Camera();
    VideoCaptureParam wild{100000, 0, 3, 0, 0, 0x7FFFFFFF, 0, 0, 1};
    camera.SetCaptureParam(&wild, TRUE);
    EXPECT_EQ(camera.m_videoParam.fps, KW_VIDEO_MAX_FPS);
    EXPECT_EQ(camera.m_videoParam.bitrate, 8388608);
    // The bounded rate is what gets stored: 8388608 / 131072 = 64.
    EXPECT_EQ(ReadIn("Cam A", "netbandwidth"), 64);
    EXPECT_EQ(ReadIn("Cam A", "resolution"), 2);
}

TEST_F(AVCameraChannelTest, SetCaptureParamWithoutApplyOnlyKeepsTheValues)
{
    CameraChannel& camera = Camera();
    VideoCaptureParam param{10, 0, 4, 0, 0, 393216, 0, 0, 0};
    // With FALSE the camera object takes the values, but neither the engine nor the settings file
    // sees them; the second call, with TRUE, reaches both.
    camera.SetCaptureParam(&param, FALSE);
    EXPECT_EQ(camera.m_videoParam.width, 640);
    EXPECT_EQ(camera.m_videoParam.fps, 10);
    EXPECT_TRUE(Engine().Calls("SetCaptureParameter").empty());
    EXPECT_EQ(ReadIn("Cam A", "fps"), -12345);

    camera.SetCaptureParam(&param, TRUE);
    EXPECT_EQ(
        Engine().Calls("SetCaptureParameter"),
        std::vector<std::string>{"SetCaptureParameter 0 " + std::to_string(kAVLocalCamera) + " 0 640x480 10 393216 0"});
    EXPECT_EQ(ReadIn("Cam A", "fps"), 10);
    // Code 4 is stored as 3, and the bit rate as 393216 / 131072 = 3.
    EXPECT_EQ(ReadIn("Cam A", "resolution"), 3);
    EXPECT_EQ(ReadIn("Cam A", "netbandwidth"), 3);
}

// Contrast is stored 16 below the engine's value, so -16 becomes 0. Sharpness is stored 32 below
// it, so 1 becomes 33, except that 0 stays 0. Brightness passes unchanged, and the deinterlace
// mode serves as its own enable flag.
TEST_F(AVCameraChannelTest, FiltersAreConvertedBetweenTheFileAndTheEngine)
{
    const struct
    {
        int type;
        int stored;
        std::string engine; // the SetCaptureProperty call's value and enable flag
    } rows[] = {
        {KW_FILTER_CONTRAST, -16, "0 1"},     {KW_FILTER_SHARPNESS, 0, "0 1"},   {KW_FILTER_SHARPNESS, 1, "33 1"},
        {KW_FILTER_BRIGHTNESS, -40, "-40 1"}, {KW_FILTER_DEINTERLACE, 2, "2 2"}, {KW_FILTER_DEINTERLACE, 0, "0 0"},
    };
    for (const auto& row : rows) {
        CameraChannel& camera = Camera();
        camera.SetVideoFilterParam(row.type, row.stored, TRUE);
        EXPECT_EQ(Engine().Calls("SetCaptureProperty"),
                  std::vector<std::string>{"SetCaptureProperty 0 " + std::to_string(row.type) + " " + row.engine});
        EXPECT_EQ(ReadIn("Cam A", KwVideoFilterKey(row.type)), row.stored);
    }

    // Read back from the device: the engine's contrast 20 and sharpness 40 in their stored forms.
    CameraChannel& camera = Camera();
    // The rows above stored contrast and sharpness for this device; without the file, the values
    // can come only from the engine.
    std::remove(m_settings.c_str());
    Engine().m_properties = {{KW_FILTER_CONTRAST, 20}, {KW_FILTER_SHARPNESS, 40}};
    int value = 0;
    camera.GetVideoFilterParam(KW_FILTER_CONTRAST, &value, TRUE);
    // The offsets run backwards here: 20 - 16 = 4 for contrast and 40 - 32 = 8 for sharpness.
    EXPECT_EQ(value, 4);
    camera.GetVideoFilterParam(KW_FILTER_SHARPNESS, &value, TRUE);
    EXPECT_EQ(value, 8);
    value = 5;
    camera.GetVideoFilterParam(KW_FILTER_COUNT, &value, TRUE);
    EXPECT_EQ(value, 5) << "unknown types are refused";
    // Cleared so that these values do not stay in the engine after the test.
    Engine().m_properties.clear();
}

} // namespace
