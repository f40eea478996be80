// Three clients in three processes meet on the conference server in a fourth: each sees the other two, a message to
// the all-users channel reaches both others, and when one leaves the others see it go.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <set>

#include "../../network/tests/KwConnectorTestUtil.h"
#include "ConfServerProcess.h"
#include "KwTestSanitizers.h"

namespace {

size_t Count(const std::string& aText, const std::string& aLine)
{
    size_t n = 0;
    for (size_t pos = aText.find(aLine); pos != std::string::npos; pos = aText.find(aLine, pos + 1)) {
        ++n;
    }
    return n;
}

// The distinct names of the "ROSTER + " lines.
std::set<std::string> Added(const std::string& aText)
{
    std::set<std::string> names;
    const std::string mark = "ROSTER + ";
    for (size_t pos = aText.find(mark); pos != std::string::npos; pos = aText.find(mark, pos + 1)) {
        const size_t end = aText.find('\n', pos);
        names.insert(
            aText.substr(pos + mark.size(), end == std::string::npos ? std::string::npos : end - pos - mark.size()));
    }
    return names;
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

// A hundred client processes join one meeting at once: every one gets in and sees all hundred. Joins that arrive
// together must not leave anyone to the ping's time-outs.
TEST(CConfMeetingProcessTest, HundredClientsJoinAtOnceAndEachSeesAll)
{
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
#if defined(KW_TEST_TSAN)
    // Under the thread sanitizer every client runs several times slower: a crowd that fits a 2-core machine's time
    // there still has its joins arrive together.
    constexpr int kClients = 16;
#else
    constexpr int kClients = 100;
#endif
    // The server holds a command and a data connection per client, and the test a pipe per child.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t need = 4 * kClients + 64;
    if (files.rlim_cur < need) {
        ASSERT_GE(files.rlim_max, need) << "descriptor limit too low for the test";
        files.rlim_cur = need;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    const std::string dir = KwTestMakeTempDir("kwconfcrowd");
    ASSERT_FALSE(dir.empty());
    CKwTestProcess server;
    std::string serverOut;
    const WORD port = static_cast<WORD>(ConfStartServerProcess(server, bin, dir, serverOut));
    ASSERT_NE(port, 0) << serverOut;

    std::vector<CKwTestProcess> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        const std::string name = "P" + std::to_string(i);
        ASSERT_TRUE(clients[i].Start({bin + "/kwconfclient", "--controller", "127.0.0.1:" + std::to_string(port),
                                      "--conf", "CROWD", "--user", std::to_string(1000 + i), "--name", name, "--expect",
                                      std::to_string(kClients), "--messages", "0", "--timeout", "50000"},
                                     0, dir + "/" + name + ".out"));
    }
    int in = 0;
    for (int i = 0; i < kClients; ++i) {
        const std::string name = "P" + std::to_string(i);
        // Bounded by the client's own time-out.
        EXPECT_TRUE(clients[i].Wait(55000)) << name;
        const std::string out = KwTestReadFile(dir + "/" + name + ".out");
        const bool ok = clients[i].ExitCode() == 0 && Added(out).size() == static_cast<size_t>(kClients);
        EXPECT_TRUE(ok) << name << ":\n" << out;
        in += ok ? 1 : 0;
    }
    EXPECT_EQ(in, kClients);
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
}
