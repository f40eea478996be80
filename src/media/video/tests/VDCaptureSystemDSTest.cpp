// Camera enumeration: order, names and the test that skips cameras.
#include "VDCaptureSystemDS.h"

#include <gtest/gtest.h>

#include "KwCameraRegistry.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureTestKit.h"
#include "ZrTestLogCapture.h"

namespace {

const std::string kSpaces(62, ' ');

class VDCaptureSystemDSTest : public ::testing::Test
{
protected:
    void TearDown() override { KwCameraUnplugAll(); }

    std::shared_ptr<CKwSyntheticCamera> Plug(const std::string& aName, const std::string& aDisplay)
    {
        auto camera = VDTestCamera(aName, aDisplay, {{KwCameraPixel::Yuy2, 320, 240, 333333}});
        KwCameraPlug(camera, false);
        return camera;
    }
};

TEST_F(VDCaptureSystemDSTest, UsbCamerasComeFirstInReverseAndEveryNameCarriesItsId)
{
    Plug("USB A", VDUsbDisplay(801));
    Plug("USB B", VDUsbDisplay(802));
    Plug("VFW C", "@device:cm:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\video");
    Plug("Board [PCI]", "@device:pnp:\\\\?\\pci#ven_109e&dev_036e");
    std::unique_ptr<VDCaptureSystemDS> system(CreateCaptureSystem());
    ASSERT_NE(nullptr, system);
    ZrTestLogCapture log;
    ASSERT_EQ(system.get(), system->Enumerate(1));
    ASSERT_EQ(4, system->GetDeviceCount());
    EXPECT_STREQ(("USB B" + kSpaces + "--ID:{" + VDUsbDisplay(802) + "}").c_str(), system->GetDeviceName(0)->c_str());
    EXPECT_STREQ(("USB A" + kSpaces + "--ID:{" + VDUsbDisplay(801) + "}").c_str(), system->GetDeviceName(1)->c_str());
    EXPECT_STREQ(
        ("VFW C (VFW->DirectShow)" + kSpaces + "--ID:{@device:cm:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\video}")
            .c_str(),
        system->GetDeviceName(2)->c_str());
    EXPECT_STREQ(("Board PCI" + kSpaces + "--ID:{@device:pnp:\\\\?\\pci#ven_109e&dev_036e}").c_str(),
                 system->GetDeviceName(3)->c_str());
    EXPECT_EQ(1u, log.Count("Enumerate: enter."));
    EXPECT_EQ(1u, log.Count("Enumerate: end"));
    // Out of range: an empty name, never null; no driver.
    ASSERT_NE(nullptr, system->GetDeviceName(4));
    EXPECT_STREQ("", system->GetDeviceName(4)->c_str());
    EXPECT_STREQ("", system->GetDeviceName(-1)->c_str());
    EXPECT_EQ(nullptr, system->CreateDriver(4));
    std::unique_ptr<VDCaptureDriverDS> driver(system->CreateDriver(3));
    ASSERT_NE(nullptr, driver);
    EXPECT_FALSE(driver->IsInited());
}

TEST_F(VDCaptureSystemDSTest, TheTestRenderSkipsCamerasOnlyWhenAsked)
{
    KwPacedCameraSetup setup;
    setup.m_identity = {"Broken", VDUsbDisplay(803), true, true, false};
    setup.m_formats = {{KwCameraPixel::Yuy2, 320, 240, 333333}};
    KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
    setup.m_identity = {"Unbindable", VDUsbDisplay(804), true, false, true};
    KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
    setup.m_identity = {"No bag", VDUsbDisplay(805), false, true, true};
    KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
    setup.m_identity = {"", VDUsbDisplay(806), true, true, true};
    KwCameraPlug(std::make_shared<CKwSyntheticCamera>(setup), false);
    VDCaptureSystemDS system;
    ZrTestLogCapture log;
    EXPECT_EQ(nullptr, system.Enumerate(1));
    EXPECT_EQ(0, system.GetDeviceCount());
    EXPECT_EQ(1u, log.Count("Enumerate:test render camera's stream return error, name:Broken"));
    ASSERT_EQ(&system, system.Enumerate(0));
    ASSERT_EQ(1, system.GetDeviceCount());
    EXPECT_EQ(0, std::string(system.GetDeviceName(0)->c_str()).rfind("Broken ", 0));
}

TEST(VDCaptureConnectorTest, ConnectorNamesByPhysicalType)
{
    const std::pair<long, std::u16string> rows[] = {
        {1, u"Video Tuner"},    {2, u"Video Composite"}, {3, u"Video SVideo"},     {12, u"Video Decoder"},
        {14, u"Video SCART"},   {4096, u"Audio Tuner"},  {4097, u"Audio Line"},    {4105, u"Audio Decoder"},
        {0, u"(Unknown type)"}, {15, u"(Unknown type)"}, {4106, u"(Unknown type)"}};
    for (const auto& [type, name] : rows) {
        EXPECT_EQ(name, GetConnectorName(type)) << type;
    }
}

} // namespace
