// A client process joins the conference server in another through an HTTP proxy that only its environment names
// (http_proxy): the meeting's address is a name that only the proxy resolves (squid's own hosts file), so the
// client's direct connections cannot reach it and the join goes through the proxy's tunnel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../network/tests/KwHttpPeers.h"
#include "ConfServerProcess.h"
#include "KwTestTool.h"

TEST(CConfProxyProcessTest, ClientJoinsThroughAProxyNamedByItsEnvironment)
{
    KW_TEST_REQUIRE_TOOL("squid");
    const char* binDir = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string bin = binDir;
    const std::string dir = KwTestMakeTempDir("kwconfproxy");
    const std::string squidDir = KwTestMakeTempDir("kwconfsquid");
    ASSERT_FALSE(dir.empty());
    ASSERT_FALSE(squidDir.empty());
    CKwTestProcess server;
    std::string serverOut;
    const WORD port = static_cast<WORD>(ConfStartServerProcess(server, bin, dir, serverOut));
    ASSERT_NE(port, 0) << serverOut;
    kwhttptest::WriteWholeFile(squidDir + "/hosts", "127.0.0.1 kwconf.invalid\n");
    kwhttptest::CKwHttpDaemon squid;
    ASSERT_TRUE(kwhttptest::StartSquid(squid, squidDir, "none", 0, "hosts_file " + squidDir + "/hosts\n"))
        << squid.Output();

    CKwTestProcess client;
    client.SetEnv("KW_REGISTRY_FILE", dir + "/registry.txt");
    client.SetEnv("KW_APPDATA_DIR", dir + "/appdata");
    client.SetEnv("http_proxy", "http://127.0.0.1:" + std::to_string(squid.Port()));
    for (const char* name : {"https_proxy", "all_proxy", "no_proxy"}) {
        client.SetEnv(name, "");
    }
    ASSERT_TRUE(client.Start({bin + "/kwconfclient", "--controller", "kwconf.invalid:" + std::to_string(port), "--conf",
                              "M1", "--user", "1", "--name", "Ann", "--say", "through the proxy", "--timeout", "30000"},
                             0, dir + "/client.out"));
    EXPECT_TRUE(client.Wait(40000));
    const std::string out = KwTestReadFile(dir + "/client.out");
    EXPECT_EQ(client.ExitCode(), 0) << out;
    EXPECT_NE(out.find("JOINED node="), std::string::npos) << out;
    EXPECT_NE(out.find("MESSAGE Ann: through the proxy\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LEFT\n"), std::string::npos) << out;
    squid.Stop();
    const std::string log = KwTestReadFile(squidDir + "/access.log");
    EXPECT_NE(log.find("CONNECT kwconf.invalid:" + std::to_string(port) + " "), std::string::npos) << log;
    EXPECT_EQ(server.Stop(), 0);
    KwTestRemoveTree(dir);
    KwTestRemoveTree(squidDir);
}
