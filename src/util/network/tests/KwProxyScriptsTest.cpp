// The proxy manager over automatic configuration files served by nginx on 127.0.0.1: a PAC script fetched and
// evaluated, its entries offered in order until they are used up; an INS file that points at the script; a script
// address that answers 404, fetched six times in all with one notice to the manager's observer; a script that
// loops, stopped at the time budget.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>

#include "KwConnectorTestUtil.h"
#include "KwHttpPeers.h"
#include "KwHttpProxyTestUtil.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

using namespace kwcntest;
using namespace kwhttptest;

namespace {

class CCountingObserver : public IKwObserver
{
public:
    void OnObserve(const char* aTopic, void* aData) override
    {
        (void)aData;
        m_strTopic = aTopic ? aTopic : "";
        ++m_nCount;
    }
    std::atomic<int> m_nCount{0};
    std::string m_strTopic;
};

// nginx serving <folder>/files, and a manager whose automatic configuration address is one of its paths; the
// manager is made, asked and destroyed on the network thread, where the fetch runs.
class CScriptFixture
{
public:
    bool Start()
    {
        m_strFolder = KwTestMakeTempDir("kwpac-");
        if (m_strFolder.empty() || !StartNginx(m_Nginx, m_strFolder))
            return false;
        return true;
    }
    ~CScriptFixture()
    {
        OnNetworkVoid([&] { m_pManager.reset(); });
        m_Nginx.Stop();
        if (!m_strFolder.empty())
            KwTestRemoveTree(m_strFolder);
    }
    std::string Url(const std::string& aPath) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Nginx.Port()) + aPath;
    }
    void Serve(const std::string& aName, const std::string& aText)
    {
        WriteWholeFile(m_strFolder + "/files/" + aName, aText);
        ::chmod((m_strFolder + "/files/" + aName).c_str(), 0644);
    }
    // Makes the manager and waits for its observer's one notice.
    bool Fetch(const std::string& aAutoConfig)
    {
        OnNetworkVoid([&] {
            m_pManager = std::make_unique<CInstalledProxyManager>("", aAutoConfig);
            EXPECT_EQ("pending", m_pManager->Current("dest.example", 80));
            m_pManager->Get().AddObserver(&m_Observer);
        });
        return WaitOnNetwork([&] { return m_Observer.m_nCount > 0; }, 30000);
    }
    std::string Current()
    {
        std::string s;
        OnNetworkVoid([&] { s = m_pManager->Current("dest.example", 80); });
        return s;
    }
    int Restart()
    {
        return OnNetwork([&] { return m_pManager->Get().RestartProxyInfo("dest.example", 80); });
    }
    size_t Requests(const std::string& aPath)
    {
        return CountOf(ReadWholeFile(m_strFolder + "/access.log"), "GET " + aPath + " ");
    }

    CCountingObserver m_Observer;

private:
    std::string m_strFolder;
    CKwHttpDaemon m_Nginx;
    std::unique_ptr<CInstalledProxyManager> m_pManager;
};

const char kScript[] = "function FindProxyForURL(url, host) {\n"
                       "  if (isPlainHostName(host)) return \"DIRECT\";\n"
                       "  return \"PROXY 127.0.0.1:9001; SOCKS 127.0.0.1:9002; DIRECT\";\n"
                       "}\n";

} // namespace

// The script's answer gives the HTTP proxy, the SOCKS proxy, then a direct connection, and then nothing more
// (the manager starts over).
TEST(CKwProxyScriptsTest, ScriptFromNginxIsEvaluatedEntryByEntry)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("nginx");
    CScriptFixture f;
    ASSERT_TRUE(f.Start());
    f.Serve("proxy.pac", kScript);
    ASSERT_TRUE(f.Fetch(f.Url("/files/proxy.pac")));
    EXPECT_EQ(1, f.m_Observer.m_nCount.load());
    EXPECT_EQ("HttpProxyManager", f.m_Observer.m_strTopic);
    EXPECT_EQ("127.0.0.1:9001", f.Current());
    EXPECT_EQ(10012, f.Restart());
    EXPECT_EQ("127.0.0.1:9002", f.Current());
    EXPECT_EQ(10012, f.Restart());
    EXPECT_EQ("DIRECT", f.Current());
    EXPECT_EQ(0, f.Restart()) << "every entry used";
    EXPECT_EQ(1u, f.Requests("/files/proxy.pac")) << "fetched once";
}

// An INS file names the script: the manager gets the script's proxies, and its observer hears once.
TEST(CKwProxyScriptsTest, InsFilePointsAtTheScript)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("nginx");
    CScriptFixture f;
    ASSERT_TRUE(f.Start());
    f.Serve("proxy.pac", kScript);
    f.Serve("proxy.ins", "[URL]\r\nAutoConfig=1\r\nAutoConfigJSURL=" + f.Url("/files/proxy.pac") + "\r\n");
    ASSERT_TRUE(f.Fetch(f.Url("/files/proxy.ins")));
    KwPlatformPumpFor(100);
    EXPECT_EQ(1, f.m_Observer.m_nCount.load());
    EXPECT_EQ("127.0.0.1:9001", f.Current());
    EXPECT_EQ(1u, f.Requests("/files/proxy.ins"));
    EXPECT_EQ(1u, f.Requests("/files/proxy.pac"));
}

// A script address that answers 404 is fetched six times in all; then the getter fails, the observer is told
// once, and the manager has nothing to offer.
TEST(CKwProxyScriptsTest, MissingScriptIsFetchedSixTimesThenGivenUp)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("nginx");
    CScriptFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(f.Fetch(f.Url("/missing")));
    KwPlatformPumpFor(300);
    EXPECT_EQ(1, f.m_Observer.m_nCount.load());
    EXPECT_EQ(6u, f.Requests("/missing"));
    EXPECT_EQ("none", f.Current());
}

// A script that never returns is stopped at the engine's time budget: the manager has no proxy from it and goes on.
TEST(CKwProxyScriptsTest, LoopingScriptIsStoppedAtTheBudget)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("nginx");
    CScriptFixture f;
    ASSERT_TRUE(f.Start());
    f.Serve("loop.pac", "function FindProxyForURL(url, host) { for (;;) { try { for (;;) {} } catch (e) {} } }\n");
    ASSERT_TRUE(f.Fetch(f.Url("/files/loop.pac")));
    EXPECT_EQ("none", f.Current());
}
