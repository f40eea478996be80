// Two clients in two processes open the meeting's voice session through the conference server in a third: the
// voice units one sends reach the other whole and in order, over the data connections.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConfServerProcess.h"

TEST(CConfVoiceProcessTest, VoiceFromOneClientReachesTheOtherInOrder)
{
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
    const std::string dir = KwTestMakeTempDir("kwconfvoice");
    ASSERT_FALSE(dir.empty());
    CKwTestProcess server;
    std::string serverOut;
    const int port = ConfStartServerProcess(server, bin, dir, serverOut);
    ASSERT_NE(port, 0) << serverOut;
    const std::string controller = "127.0.0.1:" + std::to_string(port);

    constexpr int kUnits = 50;
    const char* names[2] = {"Ann", "Ben"};
    CKwTestProcess clients[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args = {bin + "/kwconfclient", "--controller", controller, "--conf",   "V1", "--user",
                                         std::to_string(1 + i), "--name",       names[i],   "--expect", "2"};
        // Ann speaks, Ben listens; Ann stays until Ben has heard everything and left.
        if (i == 0) {
            args.insert(args.end(), {"--voice-send", std::to_string(kUnits), "--voice-recv", "0", "--wait-removal"});
        } else {
            args.insert(args.end(), {"--voice-send", "0", "--voice-recv", std::to_string(kUnits)});
        }
        ASSERT_TRUE(clients[i].Start(args, 0, dir + "/" + names[i] + ".out"));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(clients[i].Wait(40000)) << names[i];
        EXPECT_EQ(clients[i].ExitCode(), 0) << names[i] << ":\n" << KwTestReadFile(dir + "/" + names[i] + ".out");
    }
    std::string expected;
    for (int i = 0; i < kUnits; ++i) {
        expected += "VOICE voice-" + std::to_string(i) + "\n";
    }
    const std::string ben = KwTestReadFile(dir + "/Ben.out");
    const size_t first = ben.find("VOICE voice-");
    ASSERT_NE(first, std::string::npos) << ben;
    EXPECT_EQ(ben.substr(first, expected.size()), expected) << ben;
    EXPECT_NE(KwTestReadFile(dir + "/Ann.out").find("VOICE ENROLLED\n"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
}
