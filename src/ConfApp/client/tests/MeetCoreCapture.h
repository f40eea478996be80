#pragma once
// tshark on the loopback server of a client core test: the capture of the server's port, which CI requires and a
// machine elsewhere may deny.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KwTestCapture.h"
#include "KwTestMeetingHost.h"
#include "KwTestTool.h"

// Starts capturing the host's server port in its folder: "" once it captures, else why not; aPort is the port.
inline std::string KwMeetCoreStartCapture(CKwTestMeetingHost& aHost, CKwTestCapture& aCapture, int& aPort)
{
    const std::string controller = aHost.Controller();
    const std::string port = controller.substr(controller.find(':') + 1);
    aPort = std::stoi(port);
    std::string why = aCapture.Start(aHost.Folder(), "tcp port " + port);
    return why.empty() ? aCapture.WaitCapturing() : why;
}

// Under CI the capture is part of the test; elsewhere a machine may deny the right to capture.
#define KW_MEETCORE_REQUIRE_CAPTURE(aHost, aCapture, aPort)                                     \
    KW_TEST_REQUIRE_TOOL("tshark");                                                             \
    if (const std::string why = KwMeetCoreStartCapture(aHost, aCapture, aPort); !why.empty()) { \
        if (std::getenv("CI") != nullptr) {                                                     \
            FAIL() << "no capture: " << why;                                                    \
        }                                                                                       \
        GTEST_SKIP() << "no capture: " << why;                                                  \
    }
