// Three clients in three processes meet on the conference server in a fourth: each sees the other two, a message to
// the all-users channel reaches both others, and when one leaves the others see it go.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../network/tests/KwConnectorTestUtil.h"
#include "ConfServerProcess.h"

namespace {

size_t Count(const std::string& aText, const std::string& aLine)
{
    size_t n = 0;
    for (size_t pos = aText.find(aLine); pos != std::string::npos; pos = aText.find(aLine, pos + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(CConfMeetingProcessTest, ThreeClientsMeetTalkAndSeeOneLeave)
{
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
    const std::string dir = KwTestMakeTempDir("kwconfmeeting");
    ASSERT_FALSE(dir.empty());
    CKwTestProcess server;
    std::string serverOut;
    const WORD port = static_cast<WORD>(ConfStartServerProcess(server, bin, dir, serverOut));
    ASSERT_NE(port, 0) << serverOut;

    const char* names[3] = {"Ann", "Ben", "Cid"};
    CKwTestProcess clients[3];
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> args = {bin + "/kwconfclient",
                                         "--controller",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--conf",
                                         "M1",
                                         "--user",
                                         std::to_string(1 + i),
                                         "--name",
                                         names[i],
                                         "--expect",
                                         "3",
                                         "--say",
                                         std::string("hi from ") + names[i],
                                         "--messages",
                                         "3"};
        // Cid leaves as soon as it heard everybody; the other two wait until they see someone go.
        if (i < 2) {
            args.push_back("--wait-removal");
        }
        ASSERT_TRUE(clients[i].Start(args, 0, dir + "/" + names[i] + ".out"));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(clients[i].Wait(30000)) << names[i];
        EXPECT_EQ(clients[i].ExitCode(), 0) << names[i] << ":\n" << KwTestReadFile(dir + "/" + names[i] + ".out");
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string out = KwTestReadFile(dir + "/" + names[i] + ".out");
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(Count(out, std::string("ROSTER + ") + names[j] + "\n"), 1u) << out;
            if (j != i) {
                EXPECT_EQ(Count(out, std::string("MESSAGE ") + names[j] + ": hi from " + names[j] + "\n"), 1u) << out;
            }
        }
        EXPECT_EQ(Count(out, "ROSTER - Cid\n"), i < 2 ? 1u : 0u) << out;
        EXPECT_EQ(Count(out, "LEFT\n"), 1u) << out;
    }
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
}
