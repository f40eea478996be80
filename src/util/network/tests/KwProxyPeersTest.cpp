// Connections of lower type 0x8000 through real proxies started on 127.0.0.1 (tinyproxy and squid CONNECT, danted
// SOCKS 4, microsocks SOCKS 5) to a kwpeer echo server: from this process through the connection manager, and
// from a kwpeer client that reads its proxy from the browser settings in its registry file. Also the proxies'
// refusals: squid's 503 for a closed port (20008, the proxy is kept), its ACL's 403 (10001, the next proxy), a
// SOCKS rule's refusal (20001); and squid's Basic challenge answered through the credentials prompt.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "KwHttpAuthInfoGetter.h"
#include "KwHttpPeers.h"
#include "KwHttpProxyTestUtil.h"
#include "KwNetworkError.h"
#include "KwPlatformDialog.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTimeValue.h"

using namespace kwcntest;
using namespace kwhttptest;

namespace {

// One proxy daemon in a folder of its own.
struct CProxyDaemon
{
    std::string m_strFolder;
    CKwHttpDaemon m_Daemon;
    ~CProxyDaemon()
    {
        m_Daemon.Stop();
        if (!m_strFolder.empty())
            KwTestRemoveTree(m_strFolder);
    }
};

enum EProxyKind
{
    TINYPROXY,
    SQUID,
    DANTED,
    MICROSOCKS
};

// Starts the daemon of a kind; aBlockedPort is refused by squid's ACL or danted's rule.
bool StartProxy(CProxyDaemon& aProxy, EProxyKind aKind, WORD aBlockedPort = 0)
{
    aProxy.m_strFolder = KwTestMakeTempDir("kwproxy-");
    if (aProxy.m_strFolder.empty())
        return false;
    switch (aKind) {
    case TINYPROXY:
        return StartTinyproxy(aProxy.m_Daemon, aProxy.m_strFolder);
    case SQUID:
        return StartSquid(aProxy.m_Daemon, aProxy.m_strFolder, "none", aBlockedPort);
    case DANTED:
        return StartDanted(aProxy.m_Daemon, aProxy.m_strFolder, aBlockedPort);
    case MICROSOCKS:
        return StartMicrosocks(aProxy.m_Daemon, aProxy.m_strFolder);
    }
    return false;
}

#define REQUIRE_PROXY_TOOL(aKind)                           \
    KW_TEST_REQUIRE_TOOL((aKind) == TINYPROXY ? "tinyproxy" \
                         : (aKind) == SQUID   ? "squid"     \
                         : (aKind) == DANTED  ? "danted"    \
                                              : "microsocks")

std::string ManualEntry(const char* aKey, WORD aPort)
{
    return std::string(aKey) + "=127.0.0.1:" + std::to_string(aPort);
}

// A kwpeer echo server on a free port.
class CEchoServer
{
public:
    bool Start()
    {
        if (!m_Peer.Start({"--listen", "1", "127.0.0.1:0", "--mode", "echo"}))
            return false;
        m_wPort = m_Peer.ReadListenPort();
        return m_wPort != 0;
    }
    WORD Port() const { return m_wPort; }
    std::string Finish() { return m_Peer.Finish(); }

private:
    CKwPeerProcess m_Peer;
    WORD m_wPort = 0;
};

// Counts what comes back on the network thread.
class CCountingSink : public IKwTransportSink
{
public:
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        m_strData += aData.FlattenChained();
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override {}
    void OnDisconnect(int aReason, IKwTransport*) override { m_nReason = aReason; }
    std::string m_strData;
    int m_nReason = 0;
};

// One attempt of this process through the installed manager, on the network thread.
class CAttempt
{
public:
    explicit CAttempt(WORD aDestPort)
    {
        m_Sink.m_pOpenWith = &m_Data;
        OnNetworkVoid([&] {
            ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(KW_CONN_TCP_PROXY, m_pConnector));
            CKwTimeValue timeout(30L);
            EXPECT_EQ(KW_OK, m_pConnector->AsycConnect(&m_Sink, Loopback(aDestPort), &timeout, NULL));
        });
    }
    ~CAttempt()
    {
        OnNetworkVoid([&] {
            m_Sink.ReleaseAll();
            if (m_pConnector)
                m_pConnector->ReleaseReference();
        });
    }
    int Result()
    {
        if (!KwPlatformPumpUntil([&] { return m_Sink.Count() > 0; }, 40000))
            return -1;
        return m_Sink.At(0).m_nReason;
    }
    // Sends the text and waits for it to come back.
    bool Echoes(const std::string& aText)
    {
        IKwTransport* pTrpt = m_Sink.At(0).m_pTrpt;
        OnNetworkVoid([&] {
            COwnedBlock mb(aText);
            EXPECT_EQ(KW_OK, pTrpt->SendData(mb.Get()));
        });
        return WaitOnNetwork([&] { return m_Data.m_strData.size() >= aText.size(); }, 15000) &&
               OnNetwork([&] { return m_Data.m_strData == aText ? 1 : 0; }) == 1;
    }
    CKwInetAddr Peer()
    {
        CKwInetAddr addr;
        OnNetworkVoid([&] { m_Sink.At(0).m_pTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr); });
        return addr;
    }

private:
    CConnectSink m_Sink;
    CCountingSink m_Data;
    IKwConnector* m_pConnector = NULL;
};

struct CProxyCase
{
    const char* m_szName;
    EProxyKind m_Kind;
    const char* m_szKey; // the manual setting's key
};

const CProxyCase kProxyCases[] = {
    {"tinyproxy CONNECT", TINYPROXY, "http"},
    {"squid CONNECT", SQUID, "http"},
    {"danted SOCKS 4", DANTED, "socks"},
    {"microsocks SOCKS 5", MICROSOCKS, "socks5"},
};

// The registry file of a kwpeer whose browser is Internet Explorer with a manual proxy.
std::string WriteIeRegistry(const std::string& aFolder, const std::string& aProxyServer)
{
    std::string strFile = aFolder + "/registry.txt";
    WriteWholeFile(strFile, "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n"
                            "@=\"\\\"C:\\\\Program Files\\\\Internet Explorer\\\\iexplore.exe\\\" -nohome\"\n"
                            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\n"
                            "\"ProxyEnable\"=dword:00000001\n"
                            "\"ProxyServer\"=\"" +
                                aProxyServer + "\"\n");
    return strFile;
}

} // namespace

TEST(CKwProxyPeersTest, ThroughEachProxyToAKwpeer)
{
    StartFramework();
    for (const CProxyCase& c : kProxyCases) {
        SCOPED_TRACE(c.m_szName);
        REQUIRE_PROXY_TOOL(c.m_Kind);
        CProxyDaemon proxy;
        ASSERT_TRUE(StartProxy(proxy, c.m_Kind)) << proxy.m_Daemon.Output();
        CEchoServer server;
        ASSERT_TRUE(server.Start());
        CInstalledProxyManager manager(ManualEntry(c.m_szKey, proxy.m_Daemon.Port()));
        CAttempt attempt(server.Port());
        ASSERT_EQ(KW_OK, attempt.Result());
        EXPECT_EQ("127.0.0.1", attempt.Peer().GetIpDisplayName());
        EXPECT_EQ(server.Port(), attempt.Peer().GetPort());
        EXPECT_TRUE(attempt.Echoes(Pattern(100000)));
    }
}

// kwpeer to kwpeer: the client finds the proxy in its own registry file (Internet Explorer's manual proxy).
TEST(CKwProxyPeersTest, KwpeerFindsTheProxyInItsBrowserSettings)
{
    StartFramework();
    const CProxyCase cases[] = {{"tinyproxy CONNECT", TINYPROXY, "http"}, {"danted SOCKS 4", DANTED, "socks"}};
    for (const CProxyCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        REQUIRE_PROXY_TOOL(c.m_Kind);
        CProxyDaemon proxy;
        ASSERT_TRUE(StartProxy(proxy, c.m_Kind)) << proxy.m_Daemon.Output();
        CEchoServer server;
        ASSERT_TRUE(server.Start());
        std::string strRegistry = WriteIeRegistry(proxy.m_strFolder, ManualEntry(c.m_szKey, proxy.m_Daemon.Port()));
        CKwPeerProcess client;
        ASSERT_TRUE(client.Start({"--connect", "8000", "127.0.0.1:" + std::to_string(server.Port()), "--mode", "send",
                                  "--bytes", "65536", "--show-peer", "--timeout", "30000"},
                                 "kwpeer", {"KW_REGISTRY_FILE=" + strRegistry}));
        EXPECT_EQ("CONNECTED type=0x1", client.ReadLine());
        EXPECT_EQ("PEER 127.0.0.1:" + std::to_string(server.Port()), client.ReadLine());
        KwPlatformPumpFor(300);
        std::string strCounters = server.Finish();
        EXPECT_NE(std::string::npos, strCounters.find("rx_bytes=65536")) << strCounters;
        client.Finish();
    }
}

// squid answers a CONNECT to a closed port with 503: 20008, and the same proxy serves the next attempt. Its ACL's
// 403 gives 10001 and moves the manager on to the next proxy, danted, which refuses a port by rule: 20001.
TEST(CKwProxyPeersTest, ProxyRefusals)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("squid");
    KW_TEST_REQUIRE_TOOL("danted");
    CRefusedPort closed;
    CEchoServer blocked;
    ASSERT_TRUE(blocked.Start());
    CProxyDaemon squid;
    ASSERT_TRUE(StartProxy(squid, SQUID, blocked.Port())) << squid.m_Daemon.Output();
    CProxyDaemon danted;
    ASSERT_TRUE(StartProxy(danted, DANTED, blocked.Port())) << danted.m_Daemon.Output();
    CInstalledProxyManager manager(ManualEntry("http", squid.m_Daemon.Port()) + ";" +
                                   ManualEntry("socks", danted.m_Daemon.Port()));
    const std::string strSquid = "127.0.0.1:" + std::to_string(squid.m_Daemon.Port());
    const std::string strDanted = "127.0.0.1:" + std::to_string(danted.m_Daemon.Port());
    {
        CAttempt attempt(closed.Port());
        EXPECT_EQ(KW_ERROR_NETWORK_PROXY_REFUSED, attempt.Result());
        EXPECT_EQ(strSquid, manager.Current());
    }
    {
        CAttempt attempt(blocked.Port());
        EXPECT_EQ(KW_ERROR_FAILURE, attempt.Result());
        EXPECT_EQ(strDanted, manager.Current());
    }
    {
        CAttempt attempt(blocked.Port());
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, attempt.Result());
    }
}

namespace {

// The prompt's edit fields and its texts (host:port, realm).
constexpr int kEditUserName = 26514;
constexpr int kEditPassword = 26515;
constexpr int kTextFirewall = 26511;
constexpr int kTextRealm = 26512;

KwPlatformDialogAnswer TypedAnswer(int aButton)
{
    KwPlatformDialogAnswer answer;
    answer.m_typed = {{kEditUserName, "alice"}, {kEditPassword, "secret"}};
    answer.m_button = aButton;
    return answer;
}

} // namespace

// squid asks for Basic credentials on the CONNECT and no credentials are known: the proxy manager's prompt opens.
// Cancel gives 20008; OK with alice/secret gets the tunnel, and the proxy's description keeps them, so the next
// attempt asks nobody. A second attempt whose challenge comes while the prompt is open waits, is told once, and
// connects with what was typed.
TEST(CKwProxyPeersTest, ProxyCredentialsFromThePrompt)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("squid");
    KW_TEST_REQUIRE_TOOL("htpasswd");
    CProxyDaemon squid;
    squid.m_strFolder = KwTestMakeTempDir("kwproxy-");
    ASSERT_TRUE(StartSquid(squid.m_Daemon, squid.m_strFolder, "basic")) << squid.m_Daemon.Output();
    CEchoServer server;
    ASSERT_TRUE(server.Start());
    const std::string strSquid = "127.0.0.1:" + std::to_string(squid.m_Daemon.Port());
    KwPlatformDialogClearScript();
    KwPlatformDialogClearRecords();
    {
        CInstalledProxyManager manager(ManualEntry("http", squid.m_Daemon.Port()));
        KwPlatformDialogPushAnswer(TypedAnswer(IDCANCEL));
        {
            CAttempt attempt(server.Port());
            EXPECT_EQ(KW_ERROR_NETWORK_PROXY_REFUSED, attempt.Result());
        }
        EXPECT_EQ(strSquid, manager.Current()) << "a refusal keeps the proxy";
        KwPlatformDialogPushAnswer(TypedAnswer(IDOK));
        {
            CAttempt attempt(server.Port());
            ASSERT_EQ(KW_OK, attempt.Result());
            EXPECT_TRUE(attempt.Echoes("through the authenticated tunnel"));
        }
        {
            CAttempt attempt(server.Port());
            ASSERT_EQ(KW_OK, attempt.Result());
        }
        std::vector<KwPlatformDialogRecord> records = KwPlatformDialogRecords();
        ASSERT_EQ(2u, records.size());
        for (const KwPlatformDialogRecord& record : records) {
            EXPECT_EQ(26501, record.m_template);
            EXPECT_TRUE(record.m_bScripted);
            EXPECT_EQ(strSquid, record.m_texts.at(kTextFirewall));
            EXPECT_EQ("kwbasic", record.m_texts.at(kTextRealm));
        }
        EXPECT_EQ(2, (int)records[0].m_result);
        EXPECT_EQ(1, (int)records[1].m_result);
    }
    KwPlatformDialogClearRecords();
    {
        CInstalledProxyManager manager(ManualEntry("http", squid.m_Daemon.Port()));
        CKwHttpAuthInfoGetterWin32* pGetter = CKwHttpAuthInfoGetterWin32::Instance();
        ASSERT_NE(nullptr, pGetter);
        KwPlatformDialogAnswer answer = TypedAnswer(IDOK);
        answer.m_ready = [pGetter] { return pGetter->GetWaiterCount() == 1; };
        KwPlatformDialogPushAnswer(answer);
        CAttempt first(server.Port());
        ASSERT_TRUE(KwPlatformPumpUntil([] { return KwPlatformDialogOpenCount() == 1; }, 20000));
        CAttempt second(server.Port());
        EXPECT_EQ(KW_OK, first.Result());
        EXPECT_EQ(KW_OK, second.Result());
        EXPECT_TRUE(second.Echoes("second"));
        EXPECT_EQ(1u, KwPlatformDialogRecords().size());
        EXPECT_EQ(0u, KwPlatformDialogPendingAnswers());
    }
    KwPlatformDialogClearScript();
}

// kwpeer to kwpeer through microsocks: the client's default browser is Firefox, whose profiles.ini (in the
// client's application-data folder) names the profile whose prefs.js sets a manual SOCKS 5 proxy.
TEST(CKwProxyPeersTest, KwpeerFindsASocks5ProxyInFirefoxPreferences)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("microsocks");
    CProxyDaemon proxy;
    ASSERT_TRUE(StartProxy(proxy, MICROSOCKS)) << proxy.m_Daemon.Output();
    CEchoServer server;
    ASSERT_TRUE(server.Start());
    const std::string strAppData = proxy.m_strFolder + "/appdata";
    const std::string strFirefox = strAppData + "/Mozilla/firefox";
    ASSERT_EQ(0, std::system(("mkdir -p '" + strFirefox + "/Profiles/kw.default'").c_str()));
    WriteWholeFile(strFirefox + "/profiles.ini",
                   "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                   "Path=Profiles/kw.default\n");
    WriteWholeFile(strFirefox + "/Profiles/kw.default/prefs.js", "# Mozilla User Preferences\n"
                                                                 "user_pref(\"network.proxy.socks\", \"127.0.0.1\");\n"
                                                                 "user_pref(\"network.proxy.socks_port\", " +
                                                                     std::to_string(proxy.m_Daemon.Port()) +
                                                                     ");\n"
                                                                     "user_pref(\"network.proxy.socks_version\", 5);\n"
                                                                     "user_pref(\"network.proxy.type\", 1);\n");
    std::string strRegistry = proxy.m_strFolder + "/registry.txt";
    WriteWholeFile(strRegistry,
                   "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n"
                   "@=\"\\\"C:\\\\Program Files\\\\Mozilla Firefox\\\\firefox.exe\\\" -url \\\"%1\\\"\"\n");
    CKwPeerProcess client;
    ASSERT_TRUE(client.Start({"--connect", "8000", "127.0.0.1:" + std::to_string(server.Port()), "--mode", "send",
                              "--bytes", "65536", "--show-peer", "--timeout", "30000"},
                             "kwpeer", {"KW_REGISTRY_FILE=" + strRegistry, "KW_APPDATA_DIR=" + strAppData}));
    EXPECT_EQ("CONNECTED type=0x1", client.ReadLine());
    EXPECT_EQ("PEER 127.0.0.1:" + std::to_string(server.Port()), client.ReadLine());
    KwPlatformPumpFor(300);
    std::string strCounters = server.Finish();
    EXPECT_NE(std::string::npos, strCounters.find("rx_bytes=65536")) << strCounters;
    client.Finish();
}
