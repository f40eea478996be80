// Two clients in two processes open the meeting's voice session through the conference server in a third: the
// voice units one sends reach the other whole and in order, over the data connections.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace {

std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(CConfVoiceProcessTest, VoiceFromOneClientReachesTheOtherInOrder)
{
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
    const std::string dir = KwTestMakeTempDir("kwconfvoice");
    ASSERT_FALSE(dir.empty());
    CKwTestProcess server;
    ASSERT_TRUE(server.Start({bin + "/kwconfserver", "--port", "0", "--ignore-stdin"}, 0, dir + "/server.out"));
    for (int i = 0; i < 100 && ReadFile(dir + "/server.out").find("PORT ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string serverOut = ReadFile(dir + "/server.out");
    const size_t at = serverOut.find("PORT ");
    ASSERT_NE(at, std::string::npos) << serverOut;
    const std::string controller = "127.0.0.1:" + std::to_string(std::atoi(serverOut.c_str() + at + 5));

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
        EXPECT_EQ(clients[i].ExitCode(), 0) << names[i] << ":\n" << ReadFile(dir + "/" + names[i] + ".out");
    }
    std::string expected;
    for (int i = 0; i < kUnits; ++i) {
        expected += "VOICE voice-" + std::to_string(i) + "\n";
    }
    const std::string ben = ReadFile(dir + "/Ben.out");
    const size_t first = ben.find("VOICE voice-");
    ASSERT_NE(first, std::string::npos) << ben;
    EXPECT_EQ(ben.substr(first, expected.size()), expected) << ben;
    EXPECT_NE(ReadFile(dir + "/Ann.out").find("VOICE ENROLLED\n"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
}
