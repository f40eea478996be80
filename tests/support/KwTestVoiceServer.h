#pragma once
// The loopback conference server for voice calls between processes, writing every relayed voice packet to a tap
// file; with stalling links, kwfaultrelay in front of it, to which the server sends its members: every piece held
// 60 ms, and a twentieth of the segments taken as lost and sent again 200 ms later.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTapFile.h"
#include "KwTestTool.h"

struct CKwTestVoiceServer
{
    ::testing::AssertionResult Start(const std::string& aTap, bool aStalling)
    {
        m_tap = aTap;
        std::vector<std::string> server = {KwTestBuildProgram("kwconfserver"), "--voice-tap", aTap};
        if (aStalling) {
            if (!m_relay.Start({KwTestBuildProgram("kwfaultrelay"), "--listen", "127.0.0.1:0", "--target",
                                "127.0.0.1:9", "--seed", "7"},
                               CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT |
                                   CKwTestProcess::INHERIT_ERROR)) {
                return ::testing::AssertionFailure() << "kwfaultrelay did not start";
            }
            const std::string listen = m_relay.ReadLine();
            if (listen.rfind("LISTEN ", 0) != 0) {
                return ::testing::AssertionFailure() << "kwfaultrelay: " << listen;
            }
            m_relay.ReadLine(); // SEED
            server.insert(server.end(), {"--advertise-port", listen.substr(7)});
        }
        if (!m_server.Start(server, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT)) {
            return ::testing::AssertionFailure() << "kwconfserver did not start";
        }
        const std::string line = m_server.ReadLine();
        if (line.rfind("PORT ", 0) != 0) {
            return ::testing::AssertionFailure() << "kwconfserver: " << line;
        }
        m_port = line.substr(5);
        if (aStalling) {
            for (const std::string& command :
                 {"target 127.0.0.1:" + m_port, std::string("delay 60"), std::string("stall 5")}) {
                if (m_relay.Command(command).rfind("OK", 0) != 0) {
                    return ::testing::AssertionFailure() << "kwfaultrelay refused " << command;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    void Finish()
    {
        if (m_relay.IsRunning()) {
            m_relay.Finish();
        }
        m_server.Finish();
    }

    // The packets the server relayed so far.
    std::vector<std::vector<uint8_t>> ReadTap() const { return KwTestReadTapFile(m_tap); }

    CKwTestProcess m_server;
    CKwTestProcess m_relay;
    std::string m_port;
    std::string m_tap;
};
