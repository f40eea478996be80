// The capture driver's device controls: crossbar sources, tuner bounds, amplifier ranges, dialogs and
// "Crossbar.ini".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CKwSoftV4l2Bus.h"
#include "CKwV4l2Camera.h"
#include "KwCameraRegistry.h"
#include "KwPlatformErrors.h"
#include "KwPlatformProfile.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureTestKit.h"
#include "ZrTestLogCapture.h"

namespace {

constexpr int kTuner = KW_CAMERA_VIDEO_TUNER;
constexpr int kComposite = KW_CAMERA_VIDEO_COMPOSITE;
constexpr int kSVideo = KW_CAMERA_VIDEO_SVIDEO;

// Each test gets one synthetic camera and a folder of its own. Card puts a crossbar and a driver
// on that camera, and Routed asks the camera which input is connected, so tests can compare the
// driver's answer with the hardware side.
class VDCaptureControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the test's name, so a "Crossbar.ini" left by one test is not read by
        // another.
        m_folder = std::filesystem::path(testing::TempDir()) /
                   ("vdcapture-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_folder);
        m_camera = VDTestCamera("Card", "@device:pnp:\\\\?\\pci#ven_109e", {{KwCameraPixel::Yuy2, 320, 240, 333333}});
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // A crossbar with these video inputs (and audio tuner, audio line), routed as given, behind the driver.
    std::unique_ptr<VDCaptureDriverDS> Card(std::vector<CKwCameraCrossbar::Pin> aInputs, int aRouted,
                                            bool aAudio = false)
    {
        // The audio pins go behind the video pins, so a caller's list positions are also the
        // crossbar's pin numbers. With three video inputs the audio tuner is pin 3 and the audio
        // line pin 4.
        aInputs.push_back({KW_CAMERA_AUDIO_TUNER});
        aInputs.push_back({KW_CAMERA_AUDIO_LINE});
        // Output 0 is the video decoder and output 1 the audio decoder; the tests route and query
        // output 0.
        auto crossbar = std::make_unique<CKwCameraCrossbar>(
            aInputs, std::vector<int>{KW_CAMERA_VIDEO_DECODER, KW_CAMERA_AUDIO_DECODER});
        // Routed before the driver exists, so Init finds this state as if the card had been left
        // in it. -1 stands for no input.
        crossbar->Route(0, aRouted);
        // This replaces the crossbar of the shared camera, so after a second Card call Routed
        // reports on the newer one.
        m_camera->SetCrossbar(std::move(crossbar));
        auto driver = std::make_unique<VDCaptureDriverDS>(m_camera);
        // Set before Init, because Init routes the input remembered in this file.
        driver->SetCrossbarFile((m_folder / "Crossbar.ini").string());
        // Must come before Init as well, which decides by this switch whether audio sources are
        // looked for.
        if (aAudio) {
            driver->SetAudioCaptureOn(true);
        }
        return driver;
    }

    int Routed()
    {
        // -2 is neither a pin number nor the -1 of a disconnected output, so a call that leaves it
        // unset stands out.
        int input = -2;
        EXPECT_EQ(S_OK, m_camera->Crossbar()->Routed(0, &input));
        return input;
    }

    std::filesystem::path m_folder;
    std::shared_ptr<CKwSyntheticCamera> m_camera;
};

TEST_F(VDCaptureControlsTest, TheCompositeInputIsPreferredOverTheTunerAndSVideoIsKept)
{
    struct Row
    {
        std::vector<CKwCameraCrossbar::Pin> m_inputs;
        int m_routed;
        int m_source; // the current source after Init
        int m_routedAfter;
        // The log text expected from Init, or null when the row does not check the log; m_logs is
        // how often it must appear.
        const char* m_log;
        size_t m_logs;
    };
    // m_source is a position in the driver's list and m_routedAfter a crossbar pin. They differ
    // once a pin is not routable: in the last row pin 0 drops out of the list, so source 0 is pin
    // 1.
    const Row rows[] = {
        // The tuner routed: each composite input is routed in turn and the last one wins.
        {{{kTuner}, {kComposite}, {kSVideo}, {kComposite}}, 0, 3, 3, "curr crossbar input type:Video Composite. A", 2},
        // S-Video routed: kept.
        {{{kTuner}, {kComposite}, {kSVideo}}, 2, 2, 2, "curr crossbar input type:Video SVideo. B", 1},
        // Nothing routed: the first routable input.
        {{{kTuner, false}, {kSVideo}, {kComposite}}, -1, 0, 1, nullptr, 0},
    };
    for (const Row& row : rows) {
        // A new capture for each row, so the counts cover that row's Init alone.
        ZrTestLogCapture log;
        auto driver = Card(row.m_inputs, row.m_routed);
        ASSERT_TRUE(driver->Init(nullptr, 0));
        EXPECT_EQ(row.m_source, driver->GetVideoSource()) << row.m_routed;
        EXPECT_EQ(row.m_routedAfter, Routed()) << row.m_routed;
        if (row.m_log != nullptr) {
            EXPECT_EQ(row.m_logs, log.Count(row.m_log));
        }
    }
    // Two inputs give sources 0 and 1; index 2 is the first one outside and has no name.
    auto driver = Card({{kTuner}, {kComposite}}, 1);
    ASSERT_TRUE(driver->Init(nullptr, 0));
    EXPECT_STREQ("Video Composite", driver->GetVideoSourceName(1));
    EXPECT_EQ(nullptr, driver->GetVideoSourceName(2));
    EXPECT_TRUE(driver->SetVideoSource(0));
    EXPECT_EQ(0, Routed());
    EXPECT_FALSE(driver->SetVideoSource(2));
    // -1 disconnects, accepted even with an empty list.
    EXPECT_TRUE(driver->SetVideoSource(-1));
    EXPECT_EQ(-1, Routed());
    // The only video input cannot be routed, so the list is empty: index 0 is refused, while
    // disconnecting still works.
    auto empty = Card({{kTuner, false}}, -1);
    ASSERT_TRUE(empty->Init(nullptr, 0));
    EXPECT_EQ(0, empty->GetVideoSourceCount());
    EXPECT_TRUE(empty->SetVideoSource(-1));
    EXPECT_FALSE(empty->SetVideoSource(0));
}

TEST_F(VDCaptureControlsTest, AudioSourcesFollowTheVideoSourcesKind)
{
    // The last argument turns audio on. The third video input has a kind beyond the decoder
    // constants, for which no audio source matches.
    auto driver = Card({{kTuner}, {kSVideo}, {KW_CAMERA_VIDEO_DECODER + 1}}, 1, true);
    ASSERT_TRUE(driver->Init(nullptr, 0));
    // Audio sources are numbered in a list of their own: 0 is the tuner (pin 3) and 1 the line
    // (pin 4).
    ASSERT_EQ(2, driver->GetAudioSourceCount());
    EXPECT_STREQ("Audio Line", driver->GetAudioSourceName(1));
    EXPECT_EQ(1, driver->GetAudioSourceForVideoSource(1)); // S-Video -> the first "Audio Line"
    EXPECT_EQ(0, driver->GetAudioSourceForVideoSource(0)); // tuner -> "Audio Tuner"
    EXPECT_EQ(-2, driver->GetAudioSourceForVideoSource(2)); // an encoder input has no audio
    // Past the end of the video list the answer is -2, the same as for no match. -1, meaning no
    // video source, comes back as -1.
    EXPECT_EQ(-2, driver->GetAudioSourceForVideoSource(3));
    EXPECT_EQ(-1, driver->GetAudioSourceForVideoSource(-1));
    // Without audio the audio crossbar is not looked for.
    auto silent = Card({{kTuner}, {kSVideo}}, 1);
    // The crossbar still has both audio pins here, so the count of 0 comes from audio being off.
    ASSERT_TRUE(silent->Init(nullptr, 0));
    EXPECT_EQ(0, silent->GetAudioSourceCount());
}

// Covers the two controls that pass values through to the device, tuner and amplifier, with their
// limits and with the answers given when an id or the tuner itself is missing.
TEST_F(VDCaptureControlsTest, TunerBoundsAndAmplifierRanges)
{
    m_camera->SetTuner(std::make_unique<CKwCameraTuner>(CKwCameraTuner::Setup{}));
    auto amplifier = std::make_unique<CKwCameraAmplifier>();
    // Property 1 with minimum -10, maximum 10, step 2 and default 0; then 3 for automatic and
    // manual both possible, the current value 4, and 1 for automatic being on.
    amplifier->Add(1, {-10, 10, 2, 0, 3, 4, 1});
    m_camera->SetAmplifier(std::move(amplifier));
    VDCaptureDriverDS driver(m_camera);
    // One above the highest accepted frequency. The driver refuses it itself, as the tuner's write
    // count stays at 0; the limit itself passes.
    EXPECT_FALSE(driver.SetTunerFrequency(958000001));
    EXPECT_EQ(0, m_camera->Tuner()->Writes());
    EXPECT_TRUE(driver.SetTunerFrequency(958000000));
    EXPECT_EQ(958000000, driver.GetTunerFrequency());
    long min = 0, max = 0;
    ASSERT_TRUE(driver.GetTunerChannelRange(&min, &max));
    EXPECT_EQ(69, max);
    EXPECT_TRUE(driver.SetTunerChannel(5));
    EXPECT_EQ(5, driver.GetTunerChannel());
    EXPECT_EQ(62500, driver.GetTunerGranularity());
    EXPECT_EQ(1, driver.GetTunerInputType());
    driver.SetTunerInputType(2);
    EXPECT_EQ(2, driver.GetTunerInputType());

    // Starting values that no expected answer shares, so the check proves that an unknown id has
    // its outputs overwritten.
    int lo = 7, hi = 7, step = 7, def = 7;
    bool canAuto = true, canManual = true;
    driver.GetPropertyRange(11, &lo, &hi, &step, &def, &canAuto, &canManual);
    // For an unknown id the range is empty but the step is 1, not 0.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), (std::vector<int>{lo, hi, step, def}));
    EXPECT_FALSE(canAuto || canManual);
    driver.GetPropertyRange(1, &lo, &hi, &step, &def, &canAuto, &canManual);
    EXPECT_EQ((std::vector<int>{-10, 10, 2, 0}), (std::vector<int>{lo, hi, step, def}));
    EXPECT_TRUE(canAuto && canManual);
    bool isAuto = false;
    EXPECT_EQ(4, driver.GetProperty(1, &isAuto));
    EXPECT_TRUE(isAuto);
    // A manual value inside the range and on the step grid: -10 + 2 * 2 = -6. Writing it also
    // turns automatic off.
    driver.SetProperty(1, -6, false);
    EXPECT_EQ(-6, driver.GetProperty(1, &isAuto));
    EXPECT_FALSE(isAuto);
    EXPECT_FALSE(driver.IsPropertySupported(2));
    EXPECT_TRUE(driver.IsPropertySupported(1));
    // Set to true beforehand, since the call is expected to leave the flag alone. That differs
    // from GetPropertyRange, which clears its flags for the same id.
    isAuto = true;
    EXPECT_EQ(0, driver.GetProperty(11, &isAuto));
    EXPECT_TRUE(isAuto); // untouched for an unknown id

    // No tuner: the failure answers.
    VDCaptureDriverDS none(VDTestCamera("Cam", "@device:pnp:x", {{KwCameraPixel::Yuy2, 320, 240, 333333}}));
    // The values differ by call: -1 for the channel, since 0 could be taken for a channel, and 0
    // for frequency and input type.
    EXPECT_EQ(-1, none.GetTunerChannel());
    EXPECT_FALSE(none.SetTunerChannel(3));
    EXPECT_EQ(0, none.GetTunerFrequency());
    EXPECT_EQ(0, none.GetTunerInputType());
}

// Follows the routed input through its whole way: the dialog changes it, the driver writes it to
// the file and tells the sink, and a new driver reads it back at Init.
TEST_F(VDCaptureControlsTest, TheCrossbarDialogWritesTheRoutedInputWhichInitRoutesAgain)
{
    auto driver = Card({{kTuner}, {kComposite}, {kSVideo}}, 2);
    m_camera->Dialogs().SetPages("crossbar", {"{crossbar page}"});
    m_camera->Dialogs().SetPages("capture pin", {"{05EA6F6B-3B1E-4958-A68D-A37F0B6A2995}"});
    m_camera->Dialogs().SetPages("capture filter", {"{filter page}"});
    // Only the first VfW dialog is offered, which makes type 0 the one supported among the VfW
    // types.
    m_camera->Dialogs().SetVfwDialogs(0x1);
    ASSERT_TRUE(driver->Init(nullptr, 0));
    // Indexed by dialog type. Type 6 is the crossbar dialog used in the rest of this test.
    const bool supported[] = {true, false, false, false, false, true, true, false, false, false};
    for (int type = 0; type < 10; ++type) {
        EXPECT_EQ(supported[type], driver->IsDriverDialogSupported(type)) << type;
    }
    // Nothing changed in the dialog: the routed input is written anyway.
    driver->DisplayDriverDialog(nullptr, 6);
    const std::string file = (m_folder / "Crossbar.ini").string();
    // The default 9 is returned when the key is missing. The card has pins 0 to 4 only, so a 2
    // must have been written.
    EXPECT_EQ(2u, GetPrivateProfileIntA("CROSSBAR", "VINPUTIDX", 9, file.c_str()));
    // The user picks composite in the dialog.
    HWND window = reinterpret_cast<HWND>(1);
    // The script runs while the dialog is open and stands in for the user: it moves the route from
    // S-Video to composite and reports success.
    m_camera->Dialogs().SetScript([&](const std::string& aDialog) {
        if (aDialog == "pages of crossbar") {
            m_camera->Crossbar()->Route(0, 1);
        }
        return S_OK;
    });
    VDTestCaptureSink sink;
    // Registered before the dialog opens, or the event about the new source would have no
    // receiver.
    driver->SetCallback(&sink);
    driver->DisplayDriverDialog(window, 6);
    EXPECT_EQ(1u, GetPrivateProfileIntA("CROSSBAR", "VINPUTIDX", 9, file.c_str()));
    // The changed source reached the sink.
    const std::vector<int> events = sink.Events();
    // The event list is copied to a local first, so begin and end belong to the same vector.
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), VD_CAP_EVENT_VIDEO_SOURCE));
    EXPECT_EQ(1, driver->GetVideoSource());
    // Two calls for type 6, but one entry: the call with a null window wrote the file without
    // bringing up the pages.
    EXPECT_EQ((std::vector<std::string>{"pages of crossbar"}), m_camera->Dialogs().Shown());
    // A new driver routes the remembered input at Init.
    m_camera->Crossbar()->Route(0, 0);
    auto again = std::make_unique<VDCaptureDriverDS>(m_camera);
    again->SetCrossbarFile(file);
    ASSERT_TRUE(again->Init(nullptr, 0));
    EXPECT_EQ(1, Routed());
    // An input the crossbar cannot route is logged and left.
    WritePrivateProfileStringA("CROSSBAR", "VINPUTIDX", "7", file.c_str());
    // Opened just before this Init, so the single message counted belongs to it.
    ZrTestLogCapture log;
    auto bad = std::make_unique<VDCaptureDriverDS>(m_camera);
    bad->SetCrossbarFile(file);
    // Pin 7 lies outside the card's pins 0 to 4. Init logs that and still succeeds, so a stale
    // file does not keep the card from starting.
    ASSERT_TRUE(bad->Init(nullptr, 0));
    EXPECT_EQ(1u, log.Count("DShow Init: Crossbar route failed,InputPinIndex=7"));
}

// The graph has to run again after a VfW dialog, both when the dialog succeeds and when it leaves
// a format that the graph cannot connect.
TEST_F(VDCaptureControlsTest, VfwDialogsStopTheGraphAndRebuildWhenTheyCannotConnect)
{
    // Bits 0 to 2 offer all three VfW dialogs; types 0 and 1 are opened below.
    m_camera->Dialogs().SetVfwDialogs(0x7);
    m_camera->Dialogs().SetScript(
        [](const std::string& aDialog) { return aDialog == "vfw format" ? VFW_E_CANNOT_CONNECT : S_OK; });
    VDCaptureDriverDS driver(m_camera);
    ASSERT_TRUE(driver.Init(nullptr, 0));
    VDTestCaptureSink sink;
    driver.SetCallback(&sink);
    driver.Restart();
    // Checked first, because the driver returns the graph to the state it had before the dialog.
    ASSERT_TRUE(driver.IsGraphActive());
    driver.DisplayDriverDialog(nullptr, 0);
    EXPECT_TRUE(driver.IsGraphActive()); // running before: running after
    // Type 1 is the format dialog, for which the script returns the connection error, so this call
    // takes the failure path.
    driver.DisplayDriverDialog(nullptr, 1);
    EXPECT_TRUE(driver.IsGraphActive());
    EXPECT_EQ((std::vector<std::string>{"vfw source", "vfw format"}), m_camera->Dialogs().Shown());
    // The sink is declared after the driver and so destroyed before it. Taking the graph down here
    // ends the streaming while the callback target is still alive.
    driver.TearDownGraph();
}

} // namespace

// The same driver on a V4L2 device in place of the synthetic camera. The results are read from the
// bus, which shows that they reached the device and not just the driver's own state.
TEST_F(VDCaptureControlsTest, AV4l2CaptureCardGetsItsCompositeInputAndTunerFrequencyOnTheDevice)
{
    // Declared first and so destroyed last: the card works through the calls this bus hands out.
    CKwSoftV4l2Bus bus;
    KwSoftV4l2Setup setup;
    setup.m_card = "Soft Capture Card";
    setup.m_modes = {{KwCameraFourcc('Y', 'U', 'Y', 'V'), 320, 240, {30}}};
    // S-Video and Composite1 have the same input type 2, so the type alone does not tell them
    // apart; the names do.
    setup.m_inputs = {{"Television", 1}, {"S-Video", 2}, {"Composite1", 2}}; // the tuner's selected
    const char* const node = "/dev/kwsoft/video7";
    bus.Add(node, setup);
    auto card = CKwV4l2Camera::Open(bus.Calls(), node);
    ASSERT_NE(nullptr, card);
    VDCaptureDriverDS driver(card);
    driver.SetCrossbarFile((m_folder / "Crossbar.ini").string());
    ASSERT_TRUE(driver.Init(nullptr, 0));
    // Init leaves the selected tuner for the composite input at index 2, as it does with a
    // crossbar.
    EXPECT_EQ(2, driver.GetVideoSource());
    EXPECT_EQ(2, bus.Input(node));
    EXPECT_TRUE(driver.SetVideoSource(1));
    EXPECT_EQ(1, bus.Input(node));
    EXPECT_TRUE(driver.SetTunerFrequency(175250000));
    // The device counts in units of 62.5 kHz: 175250000 / 62500 = 2804.
    EXPECT_EQ(2804u, bus.Frequency(node));
    EXPECT_FALSE(driver.SetTunerFrequency(958000001));
    // The refused frequency leaves the earlier one on the device.
    EXPECT_EQ(2804u, bus.Frequency(node));
}

namespace {

// A WAVEFORMATEX block of aTag with aExtra bytes after it, aTail more bytes beyond what cbSize says.
std::vector<uint8_t> WaveFormat(uint16_t aTag, uint32_t aRate, uint16_t aExtra, size_t aTail = 0)
{
    // 18 bytes is the size of the format header. The 0xEE filler marks the extra and tail bytes,
    // so a copy that loses or invents some of them compares unequal.
    std::vector<uint8_t> block(18 + aExtra + aTail, 0xEE);
    // Mono with 16 bits makes 2 bytes per sample frame, hence the rate times 2 below: 48000 gives
    // 96000 bytes per second.
    const uint16_t channels = 1, align = 2, bits = 16;
    const uint32_t bytesPerSecond = aRate * 2;
    std::memcpy(block.data(), &aTag, 2);
    std::memcpy(block.data() + 2, &channels, 2);
    std::memcpy(block.data() + 4, &aRate, 4);
    std::memcpy(block.data() + 8, &bytesPerSecond, 4);
    std::memcpy(block.data() + 12, &align, 2);
    std::memcpy(block.data() + 14, &bits, 2);
    // cbSize counts aExtra only. The tail is in the block but not announced, like surplus bytes
    // from a device.
    std::memcpy(block.data() + 16, &aExtra, 2);
    return block;
}

} // namespace

TEST(VDCaptureAudioTest, AudioDevicesTheirInputsAndFormats)
{
    auto camera = VDTestCamera("Camcorder", VDUsbDisplay(825), {{KwCameraPixel::Yuy2, 320, 240, 333333}});
    // Its own sound: a PCM block with bytes past cbSize, the same again, a coded format with its extra bytes, one
    // whose cbSize runs past the block, and one too short to be a format.
    std::vector<uint8_t> overlong = WaveFormat(2, 22050, 8);
    // The block is cut from 18 + 8 = 26 bytes to 20 while its cbSize still says 8.
    overlong.resize(20);
    camera->SetAudio(std::make_unique<CKwCameraAudio>(
        "Camcorder Audio", std::vector<CKwCameraAudio::Input>{},
        std::vector<std::vector<uint8_t>>{WaveFormat(1, 48000, 0, 4), WaveFormat(1, 48000, 0, 4),
                                          WaveFormat(2, 32000, 2), overlong, std::vector<uint8_t>(10, 0)}));
    // Held by the test too, so its input switches can be read after the driver has changed them.
    auto microphone = std::make_shared<CKwCameraAudio>(
        "USB Microphone", std::vector<CKwCameraAudio::Input>{{"Line", false}, {"Microphone", true}, {"CD", true}},
        std::vector<std::vector<uint8_t>>{WaveFormat(1, 16000, 0)});
    // Plugging in changes a registry outside this test, so the microphone is unplugged again
    // below; otherwise later tests would list it.
    KwCameraPlugAudio(microphone);

    VDCaptureDriverDS driver(camera);
    driver.SetAudioCaptureOn(true);
    ASSERT_TRUE(driver.Init(nullptr, 0));
    // The camera's own sound comes first in the list and the plugged device after it.
    ASSERT_EQ(2, driver.GetAudioDeviceCount());
    EXPECT_STREQ("Camcorder Audio", driver.GetAudioDeviceName(0));
    EXPECT_STREQ("USB Microphone", driver.GetAudioDeviceName(1));
    EXPECT_EQ(nullptr, driver.GetAudioDeviceName(2));
    EXPECT_TRUE(driver.IsAudioDeviceIntegrated(0));
    EXPECT_FALSE(driver.IsAudioDeviceIntegrated(1));
    // Device 0 is chosen at Init: the camera's own pin, without mixer inputs.
    EXPECT_EQ(0, driver.GetAudioDevice());
    EXPECT_EQ(0, driver.GetAudioInputCount());
    EXPECT_EQ(-1, driver.GetAudioInput());
    // Without inputs there is nothing at index 0 to choose, but -1, which chooses none, is
    // accepted.
    EXPECT_FALSE(driver.SetAudioInput(0));
    EXPECT_TRUE(driver.SetAudioInput(-1));
    // Five blocks become two. The first loses its 4 tail bytes, which makes it 18 bytes long, its
    // repeat is dropped, the coded one keeps its 2 extra bytes, and the last two are refused. The
    // first one kept is the current format.
    const std::vector<std::vector<uint8_t>> kept = {WaveFormat(1, 48000, 0), WaveFormat(2, 32000, 2)};
    EXPECT_EQ(kept, driver.AudioFormats());
    EXPECT_EQ(kept[0], driver.AudioFormat());

    // The microphone: its inputs, the first enabled one current; choosing one turns every other off.
    ASSERT_TRUE(driver.SetAudioDevice(1));
    ASSERT_EQ(3, driver.GetAudioInputCount());
    EXPECT_STREQ("CD", driver.GetAudioInputName(2));
    // Input 0 is disabled, so the first enabled one is 1.
    EXPECT_EQ(1, driver.GetAudioInput());
    EXPECT_TRUE(driver.SetAudioInput(2));
    EXPECT_FALSE(microphone->IsEnabled(0));
    EXPECT_FALSE(microphone->IsEnabled(1));
    EXPECT_TRUE(microphone->IsEnabled(2));
    // Choosing none turns off the input that was on.
    EXPECT_TRUE(driver.SetAudioInput(-1));
    EXPECT_FALSE(microphone->IsEnabled(2));
    EXPECT_FALSE(driver.SetAudioInput(3));
    EXPECT_EQ(WaveFormat(1, 16000, 0), driver.AudioFormat());

    // An index outside the list selects none; a device whose filter cannot be made leaves no audio pin.
    EXPECT_TRUE(driver.SetAudioDevice(7));
    // An index outside the list is not an error: the call returns true, and the missing device
    // shows only in these answers.
    EXPECT_EQ(-1, driver.GetAudioDevice());
    EXPECT_TRUE(driver.AudioFormat().empty());
    microphone->Faults().Inject("create audio filter", E_FAIL, 1);
    ZrTestLogCapture log;
    // The call succeeds although the filter cannot be made. Callers see the failure in the log and
    // in the missing inputs.
    EXPECT_TRUE(driver.SetAudioDevice(1));
    // The number is E_FAIL, 0x80004005, printed as a signed 32-bit decimal.
    EXPECT_EQ(1u, log.Count("Failed to create audio filter: -2147467259"));
    EXPECT_EQ(0, driver.GetAudioInputCount());
    EXPECT_EQ(-1, driver.GetAudioInput());
    // With no audio pin even -1 is refused, unlike the camera's own pin, which exists but has no
    // inputs.
    EXPECT_FALSE(driver.SetAudioInput(-1));
    // The driver is shut down before its device leaves the registry.
    driver.Shutdown();
    EXPECT_TRUE(KwCameraUnplugAudio(microphone));

    // Audio not wanted: no list is built.
    VDCaptureDriverDS silent(camera);
    // The camera still has its own sound here, so the count of 0 comes from audio capture not
    // being turned on.
    ASSERT_TRUE(silent.Init(nullptr, 0));
    EXPECT_EQ(0, silent.GetAudioDeviceCount());
}
