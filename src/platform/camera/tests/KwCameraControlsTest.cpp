// The control models: crossbar routing by kind, tuner bounds, amplifier ranges, dialogs and injected faults.
#include <gtest/gtest.h>

#include "KwCameraControls.h"
#include "KwPlatformErrors.h"

namespace {

TEST(KwCameraControlsTest, CrossbarRoutesInputsOnlyToOutputsOfTheirKind)
{
    CKwCameraCrossbar crossbar(
        {{KW_CAMERA_VIDEO_TUNER}, {KW_CAMERA_VIDEO_COMPOSITE}, {KW_CAMERA_VIDEO_SVIDEO, false}, {KW_CAMERA_AUDIO_LINE}},
        {KW_CAMERA_VIDEO_DECODER, KW_CAMERA_AUDIO_DECODER});
    int routed = 7;
    ASSERT_EQ(S_OK, crossbar.Routed(0, &routed));
    EXPECT_EQ(-1, routed);
    EXPECT_TRUE(crossbar.CanRoute(0, 1));
    EXPECT_FALSE(crossbar.CanRoute(0, 2)); // not routable
    EXPECT_FALSE(crossbar.CanRoute(0, 3)); // audio to video
    EXPECT_FALSE(crossbar.CanRoute(1, 0));
    EXPECT_TRUE(crossbar.CanRoute(1, 3));
    EXPECT_EQ(E_INVALIDARG, crossbar.Route(0, 3));
    EXPECT_EQ(E_INVALIDARG, crossbar.Route(2, 0));
    ASSERT_EQ(S_OK, crossbar.Route(0, 1));
    ASSERT_EQ(S_OK, crossbar.Routed(0, &routed));
    EXPECT_EQ(1, routed);
    ASSERT_EQ(S_OK, crossbar.Route(0, -1));
    ASSERT_EQ(S_OK, crossbar.Routed(0, &routed));
    EXPECT_EQ(-1, routed);
    EXPECT_EQ(E_INVALIDARG, crossbar.Routed(5, &routed));
}

TEST(KwCameraControlsTest, TunerAndAmplifierKeepTheirBounds)
{
    CKwCameraTuner tuner({});
    EXPECT_EQ(E_INVALIDARG, tuner.SetFrequency(958000001));
    EXPECT_EQ(E_INVALIDARG, tuner.SetChannel(70));
    EXPECT_EQ(0, tuner.Writes());
    EXPECT_EQ(S_OK, tuner.SetFrequency(958000000));
    EXPECT_EQ(1, tuner.Writes());

    CKwCameraAmplifier amplifier;
    amplifier.Add(1, {-64, 64, 1, 0, 3, 0, 2});
    long min = 0, max = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, amplifier.Range(11, &min, &max, &step, &def, &caps));
    ASSERT_EQ(S_OK, amplifier.Range(1, &min, &max, &step, &def, &caps));
    EXPECT_EQ(-64, min);
    EXPECT_EQ(3, caps);
    EXPECT_EQ(E_INVALIDARG, amplifier.Set(1, 65, 2));
    ASSERT_EQ(S_OK, amplifier.Set(1, -10, 1));
    ASSERT_EQ(S_OK, amplifier.Get(1, &value, &flags));
    EXPECT_EQ(-10, value);
    EXPECT_EQ(1, flags);
}

TEST(KwCameraControlsTest, DialogsAreRecordedAndAnsweredByTheScript)
{
    CKwCameraDialogs dialogs;
    dialogs.SetVfwDialogs(0x5);
    EXPECT_TRUE(dialogs.HasVfwDialog(0));
    EXPECT_FALSE(dialogs.HasVfwDialog(1));
    EXPECT_TRUE(dialogs.HasVfwDialog(2));
    EXPECT_FALSE(dialogs.HasVfwDialog(3));
    EXPECT_EQ(S_OK, dialogs.Show("vfw source"));
    dialogs.SetScript([](const std::string& aDialog) { return aDialog == "vfw format" ? VFW_E_CANNOT_CONNECT : S_OK; });
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, dialogs.Show("vfw format"));
    EXPECT_EQ((std::vector<std::string>{"vfw source", "vfw format"}), dialogs.Shown());

    CKwCameraFaults faults;
    faults.Inject("Start", E_OUTOFMEMORY, 2);
    faults.Inject("Stop", E_FAIL);
    EXPECT_EQ(E_OUTOFMEMORY, faults.Check("Start"));
    EXPECT_EQ(E_OUTOFMEMORY, faults.Check("Start"));
    EXPECT_EQ(S_OK, faults.Check("Start"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(E_FAIL, faults.Check("Stop"));
    }
    faults.Clear();
    EXPECT_EQ(S_OK, faults.Check("Stop"));
}

} // namespace
