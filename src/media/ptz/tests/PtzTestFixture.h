#pragma once
// The adapter with a fake camera on a pseudo-terminal behind COM3 (the frame protocols' "COM3", VISCA's "\\.\COM3").
#include <gtest/gtest.h>

#include "KWPTZInterface.h"
#include "KwPlatformClock.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "KwPlatformSerial.h"
#include "KwTestFakeCamera.h"
#include "PtzBridge.h"

// VISCA's broadcast address set, which every VISCA open sends first.
inline const CKwTestFakeCamera::CKwBytes kPtzAddressSet = {0x88, 0x30, 0x01, 0xFF};

class CPtzTest : public ::testing::Test
{
protected:
    static constexpr int kPort = 3;

    void SetUp() override
    {
        ASSERT_TRUE(m_Camera.Ok());
        KwPlatformSerialSetPortPath(kPort, m_Camera.Path().c_str());
        KwPlatformMessageBoxClearRecords();
        m_Ptz = CreateKWPTZInstance();
        ASSERT_NE(m_Ptz, nullptr);
    }
    void TearDown() override
    {
        if (m_Ptz != nullptr)
            m_Ptz->Release();
        KwPlatformSerialSetPortPath(kPort, nullptr);
        KwPlatformSerialFailNext("", 0);
        KwPlatformMessageBoxSetObserver({});
    }

    CPtzBridge& Bridge() { return *static_cast<CPtzBridge*>(m_Ptz); }

    CKwTestFakeCamera m_Camera;
    IKWPTZInterface* m_Ptz = nullptr;
};
