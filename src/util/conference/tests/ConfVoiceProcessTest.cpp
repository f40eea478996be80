// Two clients in two processes open the meeting's voice session and its document-sharing session through the
// conference server in a third: the voice units one sends reach the other whole and in order, over the data
// connections, and the block one shares to the server is retrieved by the other with the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ConfServerProcess.h"

namespace {

// The fields after aPrefix of the first line of aText that begins with it, or "".
std::string FieldsOf(const std::string& aText, const std::string& aPrefix)
{
    std::istringstream in(aText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(aPrefix, 0) == 0) {
            return line.substr(aPrefix.size());
        }
    }
    return std::string();
}

} // namespace

TEST(CConfVoiceProcessTest, VoiceAndASharedBlockReachTheOtherClient)
{
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
    const std::string dir = KwTestMakeTempDir("kwconfvoice");
    ASSERT_FALSE(dir.empty());
    CKwTestProcess server;
    std::string serverOut;
    const int port = ConfStartServerProcess(server, bin, dir, serverOut);
    ASSERT_NE(port, 0) << serverOut << KwTestReadFile(dir + "/server.out");
    const std::string controller = "127.0.0.1:" + std::to_string(port);

    constexpr int kUnits = 50;
    // More than four pieces of the shared-data protocol, the last one short.
    constexpr int kBlock = 20000;
    const char* names[2] = {"Ann", "Ben"};
    CKwTestProcess clients[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args = {bin + "/kwconfclient", "--controller", controller, "--conf",   "V1", "--user",
                                         std::to_string(1 + i), "--name",       names[i],   "--expect", "2"};
        // Ann speaks and shares, Ben listens and retrieves; Ann stays until Ben is done and has left.
        if (i == 0) {
            args.insert(args.end(), {"--voice-send", std::to_string(kUnits), "--voice-recv", "0", "--share-send",
                                     std::to_string(kBlock), "--wait-removal"});
        } else {
            args.insert(args.end(), {"--voice-send", "0", "--voice-recv", std::to_string(kUnits), "--share-recv"});
        }
        clients[i].SetEnv("KW_CACHE_DRIVES", dir + "/" + names[i]);
        ASSERT_TRUE(clients[i].Start(args, 0, dir + "/" + names[i] + ".out"));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(clients[i].Wait(60000)) << names[i];
        EXPECT_EQ(clients[i].ExitCode(), 0) << names[i] << ":\n" << KwTestReadFile(dir + "/" + names[i] + ".out");
    }
    std::string expected;
    for (int i = 0; i < kUnits; ++i) {
        expected += "VOICE voice-" + std::to_string(i) + "\n";
    }
    const std::string ann = KwTestReadFile(dir + "/Ann.out");
    const std::string ben = KwTestReadFile(dir + "/Ben.out");
    const size_t first = ben.find("VOICE voice-");
    ASSERT_NE(first, std::string::npos) << ben;
    EXPECT_EQ(ben.substr(first, expected.size()), expected) << ben;
    EXPECT_NE(ann.find("VOICE ENROLLED\n"), std::string::npos);

    // "<file> <block> <length> <sha256>": what Ann shared is what Ben got.
    const std::string shared = FieldsOf(ann, "SHARED ");
    ASSERT_FALSE(shared.empty()) << ann;
    EXPECT_NE(shared.find(" " + std::to_string(kBlock) + " "), std::string::npos) << shared;
    EXPECT_EQ(FieldsOf(ben, "RETRIEVED "), shared) << ben;
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
}
