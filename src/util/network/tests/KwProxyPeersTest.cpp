// Connections of lower type 0x8000 through real proxies started on 127.0.0.1 (tinyproxy and squid CONNECT, danted
// SOCKS 4, microsocks SOCKS 5) to a kwpeer echo server: from this process through the connection manager, and
// from a kwpeer client that reads its proxy from the browser settings in its registry file or, without any, from
// its environment. Also the proxies' refusals: squid's 503 for a closed port (20008, the proxy is kept), its ACL's
// 403 (10001, the next proxy), a SOCKS rule's refusal (20001); and squid's Basic challenge answered through the
// credentials prompt or the credentials of the environment's proxy URL.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "proxy/KwHttpAuthInfoGetter.h"
#include "KwHttpPeers.h"
#include "KwHttpProxyTestUtil.h"
#include "KwNetworkError.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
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

// kwpeer's arguments for 64 KiB through a word of lower type 0x8000 (never direct) to the echo server at aPort.
// The client ends by itself once its bytes have come back from the echo server: by then the server has every one,
// however long the proxy took.
std::vector<std::string> ConnectArgs(WORD aPort)
{
    std::vector<std::string> args = {"--connect", "8000", "127.0.0.1:" + std::to_string(aPort), "--show-peer"};
    args.insert(args.end(), {"--mode", "send", "--bytes", "65536", "--count", "65536"});
    args.insert(args.end(), {"--timeout", "30000", "--ignore-stdin"});
    return args;
}

// A kwpeer client with the environment given connects through its proxy, with the server as its peer, and the
// server gets every byte.
void ExpectKwpeerThroughItsProxy(CEchoServer& aServer, const std::vector<std::string>& aEnv)
{
    CKwPeerProcess client;
    ASSERT_TRUE(client.Start(ConnectArgs(aServer.Port()), "kwpeer", aEnv));
    EXPECT_EQ("CONNECTED type=0x1", client.ReadLine());
    EXPECT_EQ("PEER 127.0.0.1:" + std::to_string(aServer.Port()), client.ReadLine());
    client.Finish();
    std::string strCounters = aServer.Finish();
    EXPECT_NE(std::string::npos, strCounters.find("rx_bytes=65536")) << strCounters;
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
        ExpectKwpeerThroughItsProxy(server, {"KW_REGISTRY_FILE=" + strRegistry});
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

KwPlatformDialogSteps TypedAnswer(int aButton)
{
    KwPlatformDialogSteps answer;
    answer.m_Typed = {{kEditUserName, u"alice"}, {kEditPassword, u"secret"}};
    answer.m_Button = aButton;
    return answer;
}

// The prompts shown since aFirst records were kept.
std::vector<KwPlatformDialogBoxRecord> PromptsSince(size_t aFirst)
{
    std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
    records.erase(records.begin(), records.begin() + static_cast<long>(std::min(aFirst, records.size())));
    return records;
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
    KwPlatformDialogClearSteps();
    size_t nBefore = KwPlatformDialogBoxRecords().size();
    {
        CInstalledProxyManager manager(ManualEntry("http", squid.m_Daemon.Port()));
        KwPlatformDialogPushSteps(TypedAnswer(IDCANCEL));
        {
            CAttempt attempt(server.Port());
            EXPECT_EQ(KW_ERROR_NETWORK_PROXY_REFUSED, attempt.Result());
        }
        EXPECT_EQ(strSquid, manager.Current()) << "a refusal keeps the proxy";
        KwPlatformDialogPushSteps(TypedAnswer(IDOK));
        {
            CAttempt attempt(server.Port());
            ASSERT_EQ(KW_OK, attempt.Result());
            EXPECT_TRUE(attempt.Echoes("through the authenticated tunnel"));
        }
        {
            CAttempt attempt(server.Port());
            ASSERT_EQ(KW_OK, attempt.Result());
        }
        std::vector<KwPlatformDialogBoxRecord> records = PromptsSince(nBefore);
        ASSERT_EQ(2u, records.size());
        for (const KwPlatformDialogBoxRecord& record : records) {
            EXPECT_EQ(26501u, record.m_Template);
            EXPECT_EQ("Authentication", record.m_Caption);
            EXPECT_TRUE(record.m_bScripted);
            EXPECT_EQ(strSquid, record.m_Texts.at(kTextFirewall));
            EXPECT_EQ("kwbasic", record.m_Texts.at(kTextRealm));
        }
        EXPECT_EQ(2, (int)records[0].m_Result);
        EXPECT_EQ(1, (int)records[1].m_Result);
    }
    nBefore = KwPlatformDialogBoxRecords().size();
    {
        CInstalledProxyManager manager(ManualEntry("http", squid.m_Daemon.Port()));
        CKwHttpAuthInfoGetterWin32* pGetter = CKwHttpAuthInfoGetterWin32::Instance();
        ASSERT_NE(nullptr, pGetter);
        KwPlatformDialogSteps answer = TypedAnswer(IDOK);
        answer.m_Ready = [pGetter] { return pGetter->GetWaiterCount() == 1; };
        KwPlatformDialogPushSteps(answer);
        CAttempt first(server.Port());
        ASSERT_TRUE(KwPlatformPumpUntil([] { return FindWindowA("#32770", "Authentication") != nullptr; }, 20000));
        CAttempt second(server.Port());
        EXPECT_EQ(KW_OK, first.Result());
        EXPECT_EQ(KW_OK, second.Result());
        EXPECT_TRUE(second.Echoes("second"));
        EXPECT_EQ(1u, PromptsSince(nBefore).size());
        EXPECT_EQ(0u, KwPlatformDialogPendingSteps());
    }
    KwPlatformDialogClearSteps();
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
    ExpectKwpeerThroughItsProxy(server, {"KW_REGISTRY_FILE=" + strRegistry, "KW_APPDATA_DIR=" + strAppData});
}

namespace {

// The environment of a kwpeer on a machine without browser settings: a registry and an application-data folder
// (where its log goes) of the test's, and the proxy variables given. The lower-case ones the case does not name
// in either case are set empty, so that the test's own environment does not leak in.
std::vector<std::string> NoBrowserEnvironment(const std::string& aFolder,
                                              const std::vector<std::pair<std::string, std::string>>& aVars)
{
    std::vector<std::string> env = {"KW_REGISTRY_FILE=" + aFolder + "/registry.txt",
                                    "KW_APPDATA_DIR=" + aFolder + "/appdata"};
    for (const char* szName : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
        std::string strUpper = szName;
        for (char& c : strUpper)
            c = (char)toupper((unsigned char)c);
        bool bNamed = false;
        for (const auto& var : aVars)
            bNamed = bNamed || var.first == szName || var.first == strUpper;
        if (!bNamed)
            env.push_back(std::string(szName) + "=");
    }
    for (const auto& var : aVars)
        env.push_back(var.first + "=" + var.second);
    return env;
}

// Every file under a folder, one after the other.
std::string TextOfFolder(const std::string& aFolder)
{
    std::string strText;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(aFolder, error))
        if (entry.is_regular_file())
            strText += ReadWholeFile(entry.path().string());
    return strText;
}

} // namespace

// kwpeer to kwpeer with no browser settings at all: the proxy is named only by http_proxy or all_proxy (either
// case) in the client's environment. A word of lower type 0x8000 never connects directly, so CONNECTED says the
// proxy carried it; squid's log shows the tunnel. A destination in no_proxy is not sent to the proxy.
TEST(CKwProxyPeersTest, KwpeerThroughAProxyNamedOnlyByItsEnvironment)
{
    StartFramework();
    struct Case
    {
        const char* m_szName;
        EProxyKind m_Kind;
        const char* m_szVariable;
        const char* m_szScheme;
    } cases[] = {
        {"squid by http_proxy", SQUID, "http_proxy", "http://"},
        {"squid by ALL_PROXY without a scheme", SQUID, "ALL_PROXY", ""},
        {"danted by all_proxy, SOCKS 5", DANTED, "all_proxy", "socks5://"},
        {"danted by ALL_PROXY, SOCKS 4", DANTED, "ALL_PROXY", "socks4://"},
        {"danted by http_proxy, SOCKS 5", DANTED, "http_proxy", "socks5h://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        REQUIRE_PROXY_TOOL(c.m_Kind);
        CProxyDaemon proxy;
        ASSERT_TRUE(StartProxy(proxy, c.m_Kind)) << proxy.m_Daemon.Output();
        CEchoServer server;
        ASSERT_TRUE(server.Start());
        const std::string strProxy = std::string(c.m_szScheme) + "127.0.0.1:" + std::to_string(proxy.m_Daemon.Port());
        ExpectKwpeerThroughItsProxy(
            server, NoBrowserEnvironment(proxy.m_strFolder,
                                         {{c.m_szVariable, strProxy}, {"no_proxy", "localhost,.example.com"}}));
        if (c.m_Kind == SQUID) {
            proxy.m_Daemon.Stop();
            std::string strLog = ReadWholeFile(proxy.m_strFolder + "/access.log");
            EXPECT_NE(std::string::npos, strLog.find("CONNECT 127.0.0.1:" + std::to_string(server.Port()))) << strLog;
        }
    }
    KW_TEST_REQUIRE_TOOL("squid");
    CProxyDaemon squid;
    ASSERT_TRUE(StartProxy(squid, SQUID)) << squid.m_Daemon.Output();
    CEchoServer server;
    ASSERT_TRUE(server.Start());
    CKwPeerProcess client;
    ASSERT_TRUE(client.Start(
        ConnectArgs(server.Port()), "kwpeer",
        NoBrowserEnvironment(squid.m_strFolder, {{"http_proxy", "127.0.0.1:" + std::to_string(squid.m_Daemon.Port())},
                                                 {"no_proxy", "example.com, 127.0.0.1"}})));
    EXPECT_EQ(0u, client.ReadLine().rfind("CONNECT FAILED", 0)) << "direct, which a proxy word does not do";
    client.Finish();
    squid.m_Daemon.Stop();
    EXPECT_EQ(std::string::npos, ReadWholeFile(squid.m_strFolder + "/access.log").find("CONNECT"));
}

// squid asks for Basic credentials and kwpeer's environment names the proxy: credentials in the URL answer it
// without a prompt and appear in no log; refused ones open the prompt, which the test's script answers; without
// any the prompt opens for the proxy the environment named.
TEST(CKwProxyPeersTest, KwpeerAnswersAProxyChallengeFromItsEnvironmentOrThePrompt)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("squid");
    KW_TEST_REQUIRE_TOOL("htpasswd");
    struct Case
    {
        const char* m_szName;
        const char* m_szCredentials;
        const char* m_szAnswer; // the prompt's script, "" for none
        bool m_bConnects;
        int m_nPromptResult; // 0: no prompt
    } cases[] = {
        {"credentials in the URL", "alice:secr%65t@", "", true, 0},
        {"refused credentials, the prompt answers", "alice:wr0ngpw@", "alice:secret", true, 1},
        {"none, the prompt is cancelled", "", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CProxyDaemon squid;
        squid.m_strFolder = KwTestMakeTempDir("kwproxy-");
        ASSERT_TRUE(StartSquid(squid.m_Daemon, squid.m_strFolder, "basic")) << squid.m_Daemon.Output();
        CEchoServer server;
        ASSERT_TRUE(server.Start());
        const std::string strSquid = "127.0.0.1:" + std::to_string(squid.m_Daemon.Port());
        std::vector<std::string> args = ConnectArgs(server.Port());
        if (*c.m_szAnswer) {
            args.push_back("--answer-prompt");
            args.push_back(c.m_szAnswer);
        }
        CKwPeerProcess client;
        ASSERT_TRUE(client.Start(
            args, "kwpeer",
            NoBrowserEnvironment(squid.m_strFolder,
                                 {{"http_proxy", "http://" + std::string(c.m_szCredentials) + strSquid + "/"}})));
        std::string strFirst = client.ReadLine();
        std::string strRest = client.Finish();
        if (c.m_bConnects) {
            EXPECT_EQ("CONNECTED type=0x1", strFirst);
            std::string strCounters = server.Finish();
            EXPECT_NE(std::string::npos, strCounters.find("rx_bytes=65536")) << strCounters;
        } else {
            EXPECT_EQ("CONNECT FAILED 20008", strFirst);
        }
        const std::string strPrompt =
            "PROMPT firewall=" + strSquid + " realm=kwbasic result=" + std::to_string(c.m_nPromptResult);
        EXPECT_EQ(c.m_nPromptResult ? 1u : 0u, CountOf(strRest, "PROMPT ")) << strRest;
        if (c.m_nPromptResult) {
            EXPECT_NE(std::string::npos, strRest.find(strPrompt)) << strRest;
        }
        squid.m_Daemon.Stop();
        if (c.m_bConnects) {
            std::string strLog = ReadWholeFile(squid.m_strFolder + "/access.log");
            EXPECT_NE(std::string::npos,
                      strLog.find("CONNECT " + std::string("127.0.0.1:") + std::to_string(server.Port()) + " alice "))
                << strLog;
        }
        std::string strLogs = TextOfFolder(squid.m_strFolder + "/appdata");
        EXPECT_FALSE(strLogs.empty()) << "kwpeer's log";
        for (const char* szSecret : {"secret", "secr%65t", "wr0ngpw"})
            EXPECT_EQ(std::string::npos, (strLogs + strFirst + strRest).find(szSecret)) << szSecret;
    }
}
